/*
 * Draws random numbers, vectors and rotations by forwarding each call to an engine binding, and
 * keeps no generator state here. Scalars come back as return values, structs through a pointer.
 */
#include "api/math/Random.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
float Random::Range(float min, float max)
{
    static constinit api::InternalCall<float(float, float)> range("TolvaEngine.Random::Range(System.Single,System.Single)");
    return range(min, max);
}

// The integer Range overload lands here too. Unlike the float version it leaves max out: 0 and 3
// can give 0, 1 or 2.
int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    static constinit api::InternalCall<int32_t(int32_t, int32_t)> rangeInt(
        "TolvaEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
    return rangeInt(min, max);
}

float Random::get_value()
{
    static constinit api::InternalCall<float()> value("TolvaEngine.Random::get_value()");
    return value();
}

Vector3 Random::get_insideUnitSphere()
{
    static constinit api::InternalCall<void(Vector3*)> insideUnitSphere(
        "TolvaEngine.Random::INTERNAL_get_insideUnitSphere(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(insideUnitSphere);
}

Quaternion Random::get_rotation()
{
    static constinit api::InternalCall<void(Quaternion*)> rotation("TolvaEngine.Random::INTERNAL_get_rotation(TolvaEngine.Quaternion&)");
    return api::ResultThroughLocal<Quaternion>(rotation);
}
} // namespace TolvaEngine
