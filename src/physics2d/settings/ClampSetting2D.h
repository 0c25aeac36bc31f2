#pragma once
// The clamp that the 2D settings and materials apply to loaded values: below the lower
// bound gives the lower bound, above the upper the upper. A NaN, which compares with
// neither, takes the lower bound, so no bad stored value reaches Box2D.
inline float ClampSetting2D(float value, float lower, float upper)
{
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}
