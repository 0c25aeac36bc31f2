#pragma once
// The pure arithmetic of the user-interface rectangle layout, shared by the RectTransform
// component: a UI transform describes a rectangle relative to its parent's rectangle with two
// anchor points (fractions of the parent's rect), an anchored position (offset of the pivot
// from the anchor reference point), a size delta (the size beyond the anchors' span) and a
// pivot (the rect's origin as fractions of its size).
#include <cstdint>

#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"

// Per component: components of different signs are equal only when they compare equal as
// floats (+0 and -0); otherwise their bit patterns (negative ones mapped to 0x80000000 - n)
// may differ by at most maxUlps.
bool CompareVector2ByULPs(const Vector2f& a, const Vector2f& b, int maxUlps);

// The rect of a transform in its parent's space from the parent's rect and the layout
// fields (x, y, width, height).
Rectf ComputeRectInParentSpace(const Rectf& parentRect, const Vector2f& anchorMin, const Vector2f& anchorMax,
                               const Vector2f& anchoredPosition, const Vector2f& sizeDelta, const Vector2f& pivot);

// Flags of RectTransform::RecomputeRect.
enum RectRecomputeFlags : int
{
    kRectLocalPositionChanged = 1,
    kRectSizeChanged = 2,
};

// What AwakeAfterLoad does for a load mode (bits 1, 4 and 8 are the load, create and
// activate kinds).
struct RectAwakeSteps
{
    bool updateIfTransformChanged;
    bool updateRect;
    bool sendMessages;
    bool sendReapplyDrivenProperties;
};
RectAwakeSteps GetRectAwakeSteps(int mode);
