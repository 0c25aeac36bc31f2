#pragma once
// TolvaEngine.Time: the frame clock of the engine's time manager. Every member is a binding.
#include "cilnat/Class.h"

namespace TolvaEngine
{
class Time : public System::Object
{
    CIL_CLASS(Time, System::Object)
public:
    Time() {}
    // The frame's scaled time, or the fixed clock while fixed updates run.
    CIL_STATIC_METHOD(public, float, get_time, ());
    // Seconds the last frame took, scaled by the time scale (the fixed step during fixed updates).
    CIL_STATIC_METHOD(public, float, get_deltaTime, ());
    CIL_STATIC_METHOD(public, float, get_unscaledTime, ());
    CIL_STATIC_METHOD(public, float, get_unscaledDeltaTime, ());
    CIL_STATIC_METHOD(public, float, get_fixedDeltaTime, ());
    CIL_STATIC_METHOD(public, float, get_smoothDeltaTime, ());
    CIL_STATIC_METHOD(public, float, get_timeScale, ());
    // The engine keeps the old scale (and logs) for values outside 0 to 100.
    CIL_STATIC_METHOD(public, void, set_timeScale, (float value));
    CIL_STATIC_METHOD(public, int32_t, get_frameCount, ());
    // Real seconds since start-up, independent of pauses and the time scale.
    CIL_STATIC_METHOD(public, float, get_realtimeSinceStartup, ());
    CIL_PROPERTY(time, get_time, );
    CIL_PROPERTY(deltaTime, get_deltaTime, );
    CIL_PROPERTY(unscaledTime, get_unscaledTime, );
    CIL_PROPERTY(unscaledDeltaTime, get_unscaledDeltaTime, );
    CIL_PROPERTY(fixedDeltaTime, get_fixedDeltaTime, );
    CIL_PROPERTY(smoothDeltaTime, get_smoothDeltaTime, );
    CIL_PROPERTY(timeScale, get_timeScale, set_timeScale);
    CIL_PROPERTY(frameCount, get_frameCount, );
    CIL_PROPERTY(realtimeSinceStartup, get_realtimeSinceStartup, );
};
} // namespace TolvaEngine
