/*
 * Rounds GUI points and rectangles to whole pixels, halves going up.
 */
#include "camera/gui/GUIPixelSnapping.h"

#include <cmath>

namespace
{
float Snap(float v) { return std::floor(v + 0.5f); }
} // namespace

Vector2f SnapPointToPixels(const Vector2f& point) { return Vector2f(Snap(point.x), Snap(point.y)); }

Rectf SnapRectToPixels(const Rectf& rect)
{
    // Rounding edges, not the size, keeps neighbours touching: x 0.4 with width 1.2 becomes 0 to
    // 2.
    const float left = Snap(rect.x), top = Snap(rect.y);
    const float right = Snap(rect.x + rect.width), bottom = Snap(rect.y + rect.height);
    return Rectf(left, top, right - left, bottom - top);
}
