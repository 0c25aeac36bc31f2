/*
 * Keeps the game's frame clock and fixed-step clock, both derived from the platform's time since
 * startup. Update advances the frame clock, applying time scale and limits; StepFixedTime then
 * moves the fixed clock towards that frame time, one step per call, and is meant to be repeated
 * until it returns false. Whichever clock moved last is copied into m_ActiveTime, and
 * m_InFixedStep tells which one it is. Resets and level loads set flags that make the next updates
 * ignore the real time that passed.
 */
#include "player/time/TimeManager.h"

#include <cmath>

#include "core/logging/Log.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"
#include "player/init/PlayerApplicationServices.h"
#include "player/platform/PlatformClock.h"

namespace
{
// The step after a pause or a level load ignores the real time that passed.
constexpr float kStepAfterPauseSeconds = 0.02f;
// Real elapsed times below this (a clock that stood still or went backwards) count as this.
constexpr float kMinimumElapsed = 1e-5f;

// The delayed-call manager's clock: the loaded time manager's fixed, frame and current time.
class TimeManagerTimeSource : public DelayedCallTimeSource
{
public:
    double GetFixedTime() override
    {
        // The manager is looked up on each call instead of being cached, so the source stays
        // usable while no time manager is loaded and then reports zero.
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetFixedTime() : 0.0;
    }
    double GetFrameTime() override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetFrameTime() : 0.0;
    }
    double GetCurrentTime() override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetCurTime() : 0.0;
    }
    int32_t GetFrameCount() override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetFrameCount() : 0;
    }
};
// Has static storage, so the pointer installed as the delayed-call source stays valid, and its
// address identifies it on removal.
TimeManagerTimeSource gTimeSource;

// With the class the player's clocks become the engine's: delayed calls read them and pause
// changes reach them.
void InitializeTimeManagerClass()
{
    InstallTimeManagerTimeSource();
    InstallPlayerApplicationServices();
}
void CleanupTimeManagerClass()
{
    // Undoes the two installs in reverse order.
    RemovePlayerApplicationServices();
    RemoveTimeManagerTimeSource();
}
} // namespace

void TimeManager::RegisterClass()
{
    ObjectClassDescription description{"TimeManager", "", kTimeManagerClassID, false, true,
                                       &InitializeTimeManagerClass, nullptr, &CleanupTimeManagerClass};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<TimeManager>(description);
}

void InstallTimeManagerTimeSource() { SetDelayedCallTimeSource(&gTimeSource); }

void RemoveTimeManagerTimeSource()
{
    // Clears the source only if it is still this one, so a source that someone else installed
    // later stays in place.
    if (GetDelayedCallTimeSource() == &gTimeSource)
        SetDelayedCallTimeSource(nullptr);
}

TimeManager* GetTimeManager()
{
    GameManager* manager = GetGameManagerByIndex(kTimeManagerIndex);
    return (manager != nullptr && manager->Is<TimeManager>()) ? static_cast<TimeManager*>(manager) : nullptr;
}

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_FirstFrameAfterReset(true)
    , m_StepAfterPause(true)
    , m_FirstFixedStep(true)
    , m_FrameCount(0)
    , m_RenderFrameCount(0)
    , m_GameTimeOffset(0.0)
    , m_RealZeroTime(0.0)
    , m_LevelLoadOffset(0.0)
    , m_InFixedStep(false)
    , m_TimeScale(1.0f)
    , m_MaximumTimestep(kDefaultMaximumTimestep)
    , m_MaximumParticleTimestep(kDefaultMaximumParticleTimestep)
{
    // Must precede ResetTime, which divides by the fixed step.
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    ResetTime(IsGameWorldRunning());
}

// Restores the four stored settings only. The running clocks and frame counters are left alone;
// ResetTime is what restarts those.
void TimeManager::Reset()
{
    Super::Reset();
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    m_TimeScale = 1.0f;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    float& fixed = m_FixedTime.m_DeltaTime;
    // The negated comparison also catches NaN, which fails every ordered comparison. The fixed
    // step is repaired first because both maxima below are checked against it: with a step of
    // 0.02, a maximum of 0.01 becomes 0.02.
    if (!(fixed >= kMinimumFixedTimestep))
        fixed = kMinimumFixedTimestep;
    else if (fixed > kMaximumFixedTimestep)
        fixed = kMaximumFixedTimestep;
    if (!(m_MaximumTimestep >= fixed))
        m_MaximumTimestep = fixed;
    if (!(m_MaximumParticleTimestep >= fixed))
        m_MaximumParticleTimestep = fixed;
    // A NaN or negative scale would make every fixed step due for ever, like a bad timestep.
    if (std::isnan(m_TimeScale))
        m_TimeScale = 1.0f;
    else if (m_TimeScale < 0.0f)
        m_TimeScale = 0.0f;
    else if (m_TimeScale > kMaximumTimeScale)
        m_TimeScale = kMaximumTimeScale;
}

void TimeManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Has to run before the inverse is taken, so that the division uses the repaired step and not
    // a loaded zero or NaN.
    CheckConsistency();
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
}

void TimeManager::ResetTime(bool worldRunning)
{
    TimeHolder& dynamic = m_DynamicTime;
    dynamic.m_CurFrameTime = dynamic.m_LastFrameTime = dynamic.m_UnscaledTime = 0.0;
    if (worldRunning)
    {
        // Gives a running world a usable first step of 0.02 seconds, with an inverse of 50, before
        // any update has measured one.
        dynamic.m_DeltaTime = dynamic.m_UnscaledDeltaTime = kStepAfterPauseSeconds;
        dynamic.m_InvDeltaTime = 1.0f / kStepAfterPauseSeconds;
    }
    else
    {
        // The unscaled delta keeps its value.
        dynamic.m_DeltaTime = 0.0f;
        dynamic.m_InvDeltaTime = 0.0f;
    }
    dynamic.m_SmoothDeltaTime = 0.0f;
    dynamic.m_SmoothingWeight = 0.0f;

    TimeHolder& fixed = m_FixedTime;
    fixed.m_CurFrameTime = fixed.m_LastFrameTime = fixed.m_UnscaledTime = 0.0;
    // The fixed delta is a setting, not a measurement, so it survives the reset and the other
    // values are derived from it.
    fixed.m_UnscaledDeltaTime = fixed.m_DeltaTime;
    fixed.m_InvDeltaTime = 1.0f / fixed.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;
    m_InFixedStep = false;
    m_FirstFrameAfterReset = true;
    m_StepAfterPause = true;
    m_FirstFixedStep = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    // Both origins are the same instant, so game time and real time both start again from zero.
    m_GameTimeOffset = m_RealZeroTime = GetTimeSinceStartup();
    m_LevelLoadOffset = 0.0;
}

// The first call after a reset only counts the frame and updates the real clock, the second moves
// game time by a set step, and later calls use measured time.
void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double now = GetTimeSinceStartup();
    const double real = now - m_RealZeroTime;
    // Needs the previous unscaled time, so it is computed before that field is overwritten.
    m_DynamicTime.m_UnscaledDeltaTime = float(real - m_DynamicTime.m_UnscaledTime);
    m_DynamicTime.m_UnscaledTime = real;

    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }

    // Products of floats are single precision, then added to the double time.
    const double cur = m_DynamicTime.m_CurFrameTime;
    // The limits apply to real time and the scale comes afterwards: with a maximum of 0.1 and a
    // scale of 2, a stall of 3 seconds moves game time by 0.2. At a scale of 1 the time is read
    // straight from the clock, so rounding to float does not build up over many frames.
    double t;
    if (m_StepAfterPause)
    {
        t = cur + double(kStepAfterPauseSeconds * m_TimeScale);
    }
    else
    {
        // The offset was set to the last clock reading minus the last game time, so this is the
        // real time since then. With a last reading of 10 and game time 4 the offset is 6, and a
        // reading of 10.5 gives 0.5.
        const double elapsed = (now - m_GameTimeOffset) - cur;
        if (elapsed > double(m_MaximumTimestep))
            t = cur + double(m_TimeScale * m_MaximumTimestep);
        else if (elapsed < double(kMinimumElapsed))
            t = cur + double(m_TimeScale * kMinimumElapsed);
        else if (std::fabs(m_TimeScale - 1.0f) <= 1e-6f)
            t = now - m_GameTimeOffset;
        else
            t = cur + double(float(elapsed) * m_TimeScale);
    }

    const float delta = float(t - cur);
    TimeHolder& dynamic = m_DynamicTime;
    // A time scale of 0 gives a delta of 0; the fallback of 1 avoids an infinite inverse.
    dynamic.m_InvDeltaTime = delta > 1e-5f ? 1.0f / delta : 1.0f;
    // From a weight of 0 this gives 0.2, so w is 1 and the average is just the new delta. The next
    // weight is 0.36 and w about 0.56; over time w falls towards 0.2, a steady moving average.
    dynamic.m_SmoothingWeight = dynamic.m_SmoothingWeight * 0.8f + 0.2f;
    const float w = 0.2f / dynamic.m_SmoothingWeight;
    dynamic.m_SmoothDeltaTime = delta * w + dynamic.m_SmoothDeltaTime * (1.0f - w);
    dynamic.m_LastFrameTime = cur;
    dynamic.m_CurFrameTime = t;
    dynamic.m_DeltaTime = delta;
    m_ActiveTime = m_DynamicTime;
    m_InFixedStep = false;
    // Rebasing drops whatever the scale or the limits cut off; otherwise the next frame would
    // measure that time again.
    m_GameTimeOffset = now - t;

    if (m_StepAfterPause)
    {
        // Zeroing the weight below makes the next measured delta replace the average, so the
        // artificial step does not influence smoothing.
        m_StepAfterPause = false;
        // The active copy keeps the weight of this update.
        dynamic.m_SmoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    TimeHolder& fixed = m_FixedTime;
    const double next = fixed.m_CurFrameTime + double(fixed.m_DeltaTime);
    if (next > m_DynamicTime.m_CurFrameTime)
    {
        if (!m_FirstFixedStep)
        {
            // With no step left, the frame clock becomes the active time again for the code that
            // runs after the fixed steps.
            m_ActiveTime = m_DynamicTime;
            m_InFixedStep = false;
            return false;
        }
        // The first fixed step after a reset runs without advancing the fixed clock.
        fixed.m_LastFrameTime = fixed.m_CurFrameTime;
    }
    else
    {
        fixed.m_LastFrameTime = fixed.m_CurFrameTime;
        if (!m_FirstFixedStep)
            fixed.m_CurFrameTime = next;
    }

    // At a scale of 0 the division is impossible, so the unscaled values stay as they were.
    // Otherwise the gap to the frame time is converted to real time: 0.04 behind at a scale of 2
    // is 0.02 real seconds earlier.
    if (m_TimeScale != 0.0f)
    {
        const double unscaled = m_DynamicTime.m_UnscaledTime +
                                (fixed.m_CurFrameTime - m_DynamicTime.m_CurFrameTime) / double(m_TimeScale);
        fixed.m_UnscaledDeltaTime = float(unscaled - fixed.m_UnscaledTime);
        fixed.m_UnscaledTime = unscaled;
    }

    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedStep = false;
    return true;
}

// Asks the same question as StepFixedTime without moving a clock; the two conditions have to be
// kept in agreement.
bool TimeManager::IsFixedStepDue() const
{
    return !(m_FixedTime.m_CurFrameTime + double(m_FixedTime.m_DeltaTime) > m_DynamicTime.m_CurFrameTime) || m_FirstFixedStep;
}

void TimeManager::SetTimeScale(float scale)
{
    // NaN fails both comparisons, so it is rejected like any value out of range and the old scale
    // stays. Zero is accepted and stops game time.
    if (scale >= 0.0f && scale <= kMaximumTimeScale)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

// Reads the clock at the moment of the call, so it keeps growing within a frame. Its origin moves
// in ResetTime and not on a level load.
double TimeManager::GetRealtimeSinceStartup() const
{
    return GetTimeSinceStartup() - m_RealZeroTime;
}

// Stores the negated frame time, so adding it to a later one gives the time since the load: loaded
// at 12.5, a frame time of 15 gives 2.5. The two flags keep the duration of the load from showing
// up as a jump in game time.
void TimeManager::ResetAfterLevelLoad()
{
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
    m_FirstFrameAfterReset = true;
    m_StepAfterPause = true;
}

// A step larger than a maximum also raises that maximum through CheckConsistency. The inverse
// comes last so that it matches the clamped step.
void TimeManager::SetFixedDeltaTime(float timestep)
{
    m_FixedTime.m_DeltaTime = timestep;
    CheckConsistency();
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

// A value below the fixed step is raised to it, so reading the maximum back may give a larger
// number than was set.
void TimeManager::SetMaximumDeltaTime(float maximum)
{
    m_MaximumTimestep = maximum;
    CheckConsistency();
}

void TimeManager::SetMaximumParticleDeltaTime(float maximum)
{
    m_MaximumParticleTimestep = maximum;
    CheckConsistency();
}

// "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale", "Maximum Particle Timestep":
// four floats, no padding. Repairs of bad values happen after loading, not here.
template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsRemapping)
        return;
    // The quoted names, including those with spaces, identify the stored fields and must stay as
    // they are even if the members are renamed.
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(TimeManager)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(TimeManager)
