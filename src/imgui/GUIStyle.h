#pragma once
// The native record behind TolvaEngine.GUIStyle: how the immediate-mode GUI draws one kind
// of control. Only data and defaults live here; the textures and the font are held by
// instance ID, so a style can be stored, read and have its references remapped like any
// other serialized value.
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Vector2f.h"
#include "core/strings/String.h"
#include "imgui/RectOffset.h"

// One state of a control (normal, hover, active, focused, and each of them when on).
struct GUIStyleState
{
    int32_t background = 0; // instance ID of a Texture2D, 0 for none
    ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 1.0f};
};

struct GUIStyle
{
    enum StateIndex : int
    {
        kNormal, kHover, kActive, kFocused, kOnNormal, kOnHover, kOnActive, kOnFocused, kStateCount
    };

    core::string name{kMemString};
    GUIStyleState states[kStateCount];
    RectOffsetValue border;
    RectOffsetValue margin;
    RectOffsetValue padding;
    RectOffsetValue overflow;
    int32_t font = 0; // instance ID of a Font, 0 for none
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    int32_t alignment = 0;
    bool wordWrap = false;
    bool richText = true;
    int32_t textClipping = 0;
    int32_t imagePosition = 0;
    Vector2f contentOffset;
    // Added to the content offset where text clipping cuts the content; not saved.
    Vector2f clipOffset;
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    bool stretchWidth = true;
    bool stretchHeight = false;
};
