/*
 * Pure functions behind the RectTransform layout: a tolerant comparison that filters out tiny
 * writes, the rect formula, and the choice of steps after a load. They keep no state.
 */
#include "objects/recttransform/RectTransformLayout.h"

#include <cstdlib>
#include <cstring>

namespace
{
bool CompareFloatByULPs(float a, float b, int maxUlps)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if ((ia < 0) != (ib < 0))
        return a == b; // only +0 and -0
    // Widening to 64 bits keeps the mapping and the difference from overflowing. 1.0f (0x3F800000)
    // and 0x3F800001 are one step apart.
    int64_t la = ia, lb = ib;
    if (la < 0)
        la = int64_t(0x80000000LL) - la;
    if (lb < 0)
        lb = int64_t(0x80000000LL) - lb;
    return std::llabs(la - lb) <= maxUlps;
}
} // namespace

bool CompareVector2ByULPs(const Vector2f& a, const Vector2f& b, int maxUlps)
{
    return CompareFloatByULPs(a.x, b.x, maxUlps) && CompareFloatByULPs(a.y, b.y, maxUlps);
}

Rectf ComputeRectInParentSpace(const Rectf& p, const Vector2f& anchorMin, const Vector2f& anchorMax, const Vector2f& anchoredPosition,
                               const Vector2f& sizeDelta, const Vector2f& pivot)
{
    const float minX = p.x + p.width * anchorMin.x;
    const float minY = p.y + p.height * anchorMin.y;
    const float maxX = p.x + p.width * anchorMax.x;
    const float maxY = p.y + p.height * anchorMax.y;
    Rectf r;
    // Parent x 0 and width 200, anchors 0 and 1, delta -20, pivot 0.5 and position 0 give x 10 and
    // width 180.
    r.x = minX + anchoredPosition.x - sizeDelta.x * pivot.x;
    r.y = minY + anchoredPosition.y - sizeDelta.y * pivot.y;
    r.width = maxX - minX + sizeDelta.x;
    r.height = maxY - minY + sizeDelta.y;
    return r;
}

RectAwakeSteps GetRectAwakeSteps(int mode)
{
    const bool anyLoadKind = (mode & (1 | 4 | 8)) != 0;
    RectAwakeSteps steps;
    steps.updateIfTransformChanged = (mode & 8) != 0;
    steps.updateRect = true;
    steps.sendMessages = !anyLoadKind;
    // Mode 8 alone sends it; 9 does not, as another load bit is set.
    steps.sendReapplyDrivenProperties = mode == 8 || !anyLoadKind;
    return steps;
}
