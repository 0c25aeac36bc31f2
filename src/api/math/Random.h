#pragma once
// TolvaEngine.Random: the engine's one process-wide generator, reached through its bindings.
#include "api/math/Quaternion.h"

namespace TolvaEngine
{
class Random : public System::Object
{
    CIL_CLASS(Random, System::Object)
public:
    // Between min and max, both ends included.
    CIL_STATIC_METHOD(public, float, Range, (float min, float max));
    // RandomRangeInt with the same arguments.
    CIL_STATIC_METHOD(public, int32_t, Range, (int32_t min, int32_t max)) { return RandomRangeInt(min, max); }
    // [min, max) when min < max, (max, min] when max < min, min when equal.
    CIL_STATIC_METHOD(public, int32_t, RandomRangeInt, (int32_t min, int32_t max));
    // In [0, 1], both ends included.
    CIL_STATIC_METHOD(public, float, get_value, ());
    CIL_STATIC_METHOD(public, Vector3, get_insideUnitSphere, ());
    CIL_STATIC_METHOD(public, Quaternion, get_rotation, ());

    CIL_PROPERTY(value, get_value, );
    CIL_PROPERTY(insideUnitSphere, get_insideUnitSphere, );
    CIL_PROPERTY(rotation, get_rotation, );

private:
    Random() {}
};
} // namespace TolvaEngine
