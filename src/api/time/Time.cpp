/*
 * Forwards each clock member to the engine through a binding identified by its managed signature.
 * No value is cached on this side, so each read is a fresh call and the engine alone decides what
 * it returns.
 */
#include "api/time/Time.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
namespace
{
using FloatGetter = api::InternalCall<float()>;
} // namespace

float Time::get_time()
{
    // The binding is a function-local static, shared by all calls, and constinit makes the
    // compiler reject it unless it can be initialised at compile time.
    static constinit FloatGetter get("TolvaEngine.Time::get_time()");
    return get();
}
float Time::get_deltaTime()
{
    static constinit FloatGetter get("TolvaEngine.Time::get_deltaTime()");
    return get();
}
float Time::get_unscaledTime()
{
    static constinit FloatGetter get("TolvaEngine.Time::get_unscaledTime()");
    return get();
}
float Time::get_unscaledDeltaTime()
{
    static constinit FloatGetter get("TolvaEngine.Time::get_unscaledDeltaTime()");
    return get();
}
float Time::get_fixedDeltaTime()
{
    static constinit FloatGetter get("TolvaEngine.Time::get_fixedDeltaTime()");
    return get();
}
float Time::get_smoothDeltaTime()
{
    static constinit FloatGetter get("TolvaEngine.Time::get_smoothDeltaTime()");
    return get();
}
float Time::get_timeScale()
{
    static constinit FloatGetter get("TolvaEngine.Time::get_timeScale()");
    return get();
}
void Time::set_timeScale(float value)
{
    // Passes the value on unchanged; any range check happens in the engine.
    static constinit api::InternalCall<void(float)> set("TolvaEngine.Time::set_timeScale(System.Single)");
    set(value);
}
int32_t Time::get_frameCount()
{
    static constinit api::InternalCall<int32_t()> get("TolvaEngine.Time::get_frameCount()");
    return get();
}
float Time::get_realtimeSinceStartup()
{
    static constinit FloatGetter get("TolvaEngine.Time::get_realtimeSinceStartup()");
    return get();
}
} // namespace TolvaEngine
