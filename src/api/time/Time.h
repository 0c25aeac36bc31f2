#pragma once
// TolvaEngine.Time: the frame's time values, read from the engine's time manager.
#include "cilnat/Class.h"

namespace TolvaEngine
{
class Time : public System::Object
{
    CIL_CLASS(Time, System::Object)
public:
    Time() {}
    // Seconds the last frame took, scaled by the time scale.
    CIL_STATIC_METHOD(public, float, get_deltaTime, ());
    CIL_PROPERTY(deltaTime, get_deltaTime, );
};
} // namespace TolvaEngine
