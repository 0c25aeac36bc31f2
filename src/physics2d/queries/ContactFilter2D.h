#pragma once
// ContactFilter2D: what a 2D query accepts. Its layout is the one scripts pass by reference
// (28 bytes), so the flags stay bytes in this order.
#include <cstdint>

struct ContactFilter2D
{
    static constexpr float kNormalAngleUpperLimit = 359.9999f;

    uint8_t useTriggers = 0;
    uint8_t useLayerMask = 0;
    uint8_t useDepth = 0;
    uint8_t useOutsideDepth = 0;
    uint8_t useNormalAngle = 0;
    uint8_t useOutsideNormalAngle = 0;
    uint8_t padding[2] = {0, 0};
    int32_t layerMask = 0;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    float minNormalAngle = 0.0f;
    float maxNormalAngle = 0.0f;

    // Infinite depths become the full float range and the depths are ordered; the normal
    // angles are clamped into [0, 359.9999] (NaN counts as unbounded) and ordered.
    void Sanitise();
    // Whether an angle in degrees, already wrapped into [0, 359.9999], passes the normal test.
    bool AcceptsNormalAngle(float degrees) const;
    // Whether a world depth passes the depth test.
    bool AcceptsDepth(float z) const;
    bool AcceptsLayer(uint32_t layer) const;
};
static_assert(sizeof(ContactFilter2D) == 28, "ContactFilter2D is shared with the managed value");
