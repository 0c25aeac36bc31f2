/*
 * Linear mapping of a number from one range to another.
 */
#include "game/util/MathUtility.h"

#include <algorithm>

namespace Game
{
float MathUtility::Remap(float value, float fromMin, float fromMax, float toMin, float toMax, bool clamp)
{
    const float r = (value - fromMin) / (fromMax - fromMin) * (toMax - toMin) + toMin;
    if (!clamp)
        return r;
    // std::clamp needs its lower bound first, so a reversed target range is put in order here.
    return std::clamp(r, std::min(toMin, toMax), std::max(toMin, toMax));
}
} // namespace Game
