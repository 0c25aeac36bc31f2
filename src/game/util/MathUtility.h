#pragma once
// Number helpers of the game's scripts.
#include "cilnat/Class.h"

namespace Game
{
class MathUtility : public System::Object
{
    CIL_CLASS(MathUtility, System::Object)
public:
    MathUtility() {}
    // Maps value from [fromMin, fromMax] onto [toMin, toMax]; with clamp the result stays
    // between toMin and toMax, whichever way round they are.
    CIL_STATIC_METHOD(public, float, Remap, (float value, float fromMin, float fromMax, float toMin, float toMax, bool clamp));
};
} // namespace Game
