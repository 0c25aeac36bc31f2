#include "camera/camera/ViewportRects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// The nearest representable integer of the range, 0 for a value that is not a number.
template<class Integer>
Integer ClampedToInteger(double value, double low, double high)
{
    if (!(value == value))
        return Integer(0);
    return Integer(std::clamp(value, low, high));
}
} // namespace

Rectf ClipRect(const Rectf& rect, float width, float height)
{
    const float x = std::max(rect.x, 0.0f);
    const float y = std::max(rect.y, 0.0f);
    const float w = std::max(0.0f, std::min(rect.x + rect.width, width) - x);
    const float h = std::max(0.0f, std::min(rect.y + rect.height, height) - y);
    return Rectf(x, y, w, h);
}

RectInt RoundRectfToRectInt(const Rectf& rect)
{
    const double kIntMin = double(INT32_MIN), kIntMax = double(INT32_MAX);
    const int32_t x = ClampedToInteger<int32_t>(std::floor(double(rect.x + 0.5f)), kIntMin, kIntMax);
    const int32_t y = ClampedToInteger<int32_t>(std::floor(double(rect.y + 0.5f)), kIntMin, kIntMax);
    // Truncation toward zero of a value clamped to 0..INT32_MAX, so the sizes stay positive.
    const uint32_t right = ClampedToInteger<uint32_t>(std::trunc(double(rect.x + rect.width + 0.5f)), 0.0, kIntMax);
    const uint32_t top = ClampedToInteger<uint32_t>(std::trunc(double(rect.y + rect.height + 0.5f)), 0.0, kIntMax);
    return RectInt(x, y, int32_t(right - uint32_t(x)), int32_t(top - uint32_t(y)));
}
