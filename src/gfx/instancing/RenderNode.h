#pragma once
// One entry of a render loop's node list, as far as instanced drawing reads it. The render
// loops (camera library) fill the list; the instancing code draws batches of it.
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"

class ShaderPropertySheet;

enum RenderNodeKind : uint8_t
{
    kRenderNodeOther = 0,
    kRenderNodeSprite = 1,
};

struct RenderNode
{
    Matrix4x4f objectToWorld;
    // The renderer's own property values; consecutive nodes sharing a sheet share lookups.
    const ShaderPropertySheet* customProperties = nullptr;
    float lodFade = 0.0f;
    // Sprite renderers only.
    ColorRGBAf spriteColor;
    uint8_t spriteFlipX = 0;
    uint8_t spriteFlipY = 0;
    // Nodes of one key can share a draw.
    uint64_t batchKey = 0;
    RenderNodeKind kind = kRenderNodeOther;
    // The transform mirrors an odd number of axes: the front face turns around.
    bool oddNegativeScale = false;
    // Handed to the draw set-up callback.
    void* drawData = nullptr;
};
