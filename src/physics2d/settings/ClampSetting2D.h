#pragma once
// The clamp that the 2D settings and materials apply to loaded values: below the lower
// bound gives the lower bound, above the upper the upper. A NaN, which compares with
// neither, takes the lower bound, so no bad stored value reaches Box2D.
#include <cmath>

inline float ClampSetting2D(float value, float lower, float upper)
{
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}

// The same clamp for component values whose lower bound is no safe stand-in (a gravity scale
// of -1000000, a force angle of -359.9999): a NaN takes the field's default instead, so
// Box2D never computes NaN poses or forces from it. Infinities clamp to the bounds.
inline float ClampSettingOrDefault2D(float value, float lower, float upper, float fallback)
{
    return std::isnan(value) ? fallback : ClampSetting2D(value, lower, upper);
}
