// TolvaEngine.Time: the frame clock of the time manager. Without a time manager (before the
// project settings load) every reading is 0 and setting the scale does nothing.
#include "player/time/TimeManager.h"
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
template<class R, R (TimeManager::*Read)() const>
R Get()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? (time->*Read)() : R();
}

// The times are held as doubles; the scripts see floats.
float GetTime() { return float(Get<double, &TimeManager::GetCurTime>()); }
float GetUnscaledTime() { return float(Get<double, &TimeManager::GetUnscaledTime>()); }
float GetRealtimeSinceStartup() { return float(Get<double, &TimeManager::GetRealtimeSinceStartup>()); }

// Out-of-range scales are refused (and reported) by the time manager itself.
void SetTimeScale(float scale)
{
    if (TimeManager* time = GetTimeManager())
        time->SetTimeScale(scale);
}
} // namespace

void RegisterTimeBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Time::get_time", &GetTime);
    registrar.Add("TolvaEngine.Time::get_deltaTime", &Get<float, &TimeManager::GetDeltaTime>);
    registrar.Add("TolvaEngine.Time::get_unscaledTime", &GetUnscaledTime);
    registrar.Add("TolvaEngine.Time::get_unscaledDeltaTime", &Get<float, &TimeManager::GetUnscaledDeltaTime>);
    registrar.Add("TolvaEngine.Time::get_fixedDeltaTime", &Get<float, &TimeManager::GetFixedDeltaTime>);
    registrar.Add("TolvaEngine.Time::get_smoothDeltaTime", &Get<float, &TimeManager::GetSmoothDeltaTime>);
    registrar.Add("TolvaEngine.Time::get_timeScale", &Get<float, &TimeManager::GetTimeScale>);
    registrar.Add("TolvaEngine.Time::set_timeScale", &SetTimeScale);
    registrar.Add("TolvaEngine.Time::get_frameCount", &Get<int32_t, &TimeManager::GetFrameCount>);
    registrar.Add("TolvaEngine.Time::get_realtimeSinceStartup", &GetRealtimeSinceStartup);
}
