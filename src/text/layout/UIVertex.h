#pragma once
// One vertex of UI and text geometry, 76 bytes: position, normal, colour, four uv channels
// and tangent. The text generator and the canvas exchange it byte for byte.
#include "core/math/Color.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"

struct UIVertex
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, -1.0f};
    ColorRGBA32 color{255, 255, 255, 255};
    Vector2f uv0{0.0f, 0.0f};
    Vector2f uv1{0.0f, 0.0f};
    Vector2f uv2{0.0f, 0.0f};
    Vector2f uv3{0.0f, 0.0f};
    Vector4f tangent{1.0f, 0.0f, 0.0f, -1.0f};
};
static_assert(sizeof(UIVertex) == 76, "UIVertex is 76 bytes");
