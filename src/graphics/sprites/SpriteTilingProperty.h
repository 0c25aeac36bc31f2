#pragma once
// The tiling record a sprite renderer publishes for its sprite: border and pivot in world
// units, the sprite's size and the renderer's, its draw mode (0 simple, else sliced or
// tiled) and adaptive tiling. Box and polygon colliders keep a copy to follow the sprite.
#include <cmath>
#include <cstdint>

#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"

struct SpriteTilingProperty
{
    static constexpr float kThresholdTolerance = 0.000001f;

    Vector4f border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f pivot{0.0f, 0.0f};
    Vector2f oldSize{0.0f, 0.0f};
    Vector2f newSize{0.0f, 0.0f};
    float adaptiveTilingThreshold = 0.0f;
    int32_t drawMode = 0;
    bool adaptiveTiling = false;

    static const char* GetTypeString() { return "SpriteTilingProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(border, "border");
        transfer.Transfer(pivot, "pivot");
        transfer.Transfer(oldSize, "oldSize");
        transfer.Transfer(newSize, "newSize");
        transfer.Transfer(adaptiveTilingThreshold, "adaptiveTilingThreshold");
        transfer.Transfer(drawMode, "drawMode");
        transfer.Transfer(adaptiveTiling, "adaptiveTiling");
        transfer.Align();
    }

    // Floats compare exactly except the threshold, which may differ by the tolerance.
    bool operator==(const SpriteTilingProperty& o) const
    {
        return border.x == o.border.x && border.y == o.border.y && border.z == o.border.z && border.w == o.border.w &&
               pivot.x == o.pivot.x && pivot.y == o.pivot.y && oldSize.x == o.oldSize.x && oldSize.y == o.oldSize.y &&
               newSize.x == o.newSize.x && newSize.y == o.newSize.y && drawMode == o.drawMode &&
               adaptiveTiling == o.adaptiveTiling &&
               std::fabs(adaptiveTilingThreshold - o.adaptiveTilingThreshold) <= kThresholdTolerance;
    }
    bool operator!=(const SpriteTilingProperty& o) const { return !(*this == o); }
};
