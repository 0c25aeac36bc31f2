#pragma once
// TimeManager: the project's clocks (manager-table entry 7, class ID 5). Once per frame it
// advances the game time from the platform clock, clamped and scaled; during the player
// loop's fixed-update block it advances a second, fixed-step clock and switches the values
// every reader sees to the fixed ones. Main thread only.
#include <cstdint>

#include "objects/managers/GameManager.h"

// One clock's values.
struct TimeHolder
{
    double m_CurFrameTime = 0.0;  // the clock's time for the current frame
    double m_LastFrameTime = 0.0; // the previous frame's time
    double m_UnscaledTime = 0.0;  // time without the time scale
    float m_DeltaTime = 0.0f;     // current minus last
    float m_UnscaledDeltaTime = 0.0f;
    float m_SmoothDeltaTime = 0.0f; // exponentially smoothed delta
    float m_SmoothingWeight = 0.0f; // grows towards 1
    float m_InvDeltaTime = 0.0f;    // 1 / delta, or 1 for deltas of 1e-5 or less
};

inline constexpr int32_t kTimeManagerClassID = 5;

class TimeManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
public:
    static constexpr float kDefaultFixedTimestep = 0.02f;
    static constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f; // 0.33333334
    static constexpr float kDefaultMaximumParticleTimestep = 0.03f;
    static constexpr float kMinimumFixedTimestep = 1e-4f;
    static constexpr float kMaximumFixedTimestep = 10.0f;
    static constexpr float kMaximumTimeScale = 100.0f;

    TimeManager(MemLabelId label, ObjectCreationMode mode);

    // Loading: the consistency repairs first, so a stored fixed timestep of 0 or NaN can
    // never make every fixed step due; then the fixed clock's derived values.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Fixed timestep into [1e-4, 10] (NaN counts as below), the two maximum timesteps at
    // least the fixed timestep, the time scale into [0, 100] (NaN gives 1).
    void CheckConsistency() override;
    // The four serialized defaults.
    void Reset() override;
    bool SkipReferenceScan() const override { return true; }

    void ResetTime(bool worldRunning);
    // The per-frame update (the player loop's time step).
    void Update();
    // Asked before each pass of the fixed block: true when a fixed step is due and has
    // been entered (the active values are the fixed clock's); false when none is due (the
    // active values are the frame's again).
    bool StepFixedTime();
    bool IsFixedStepDue() const;
    // Refuses values outside [0, 100] and NaN with an error, keeping the old value.
    void SetTimeScale(float scale);
    double GetRealtimeSinceStartup() const;
    // Every pause-state change: the next frame advances by 0.02 times the time scale.
    void MarkStepAfterPause() { m_StepAfterPause = true; }
    // A single-mode scene load has been integrated: the next frame does not advance the
    // game time and the one after it advances by 0.02 times the time scale.
    void ResetAfterLevelLoad();

    // What readers use: the frame's values, or a fixed step's during the fixed block.
    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetUnscaledTime() const { return m_ActiveTime.m_UnscaledTime; }
    float GetUnscaledDeltaTime() const { return m_ActiveTime.m_UnscaledDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    double GetFrameTime() const { return m_DynamicTime.m_CurFrameTime; }
    const TimeHolder& GetFixedClock() const { return m_FixedTime; }
    const TimeHolder& GetDynamicClock() const { return m_DynamicTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsUsingFixedTimeStep() const { return m_InFixedStep; }

    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    void SetFixedDeltaTime(float timestep);
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    void SetMaximumDeltaTime(float maximum);
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }
    void SetMaximumParticleDeltaTime(float maximum);

    // Serialized form (defined in the source file, instantiated there for every back end).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    TimeHolder m_FixedTime;   // delta time = the serialized "Fixed Timestep"
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_StepAfterPause;
    bool m_FirstFixedStep;
    int32_t m_FrameCount;
    int32_t m_RenderFrameCount;
    double m_GameTimeOffset; // platform time minus game time at the last update
    double m_RealZeroTime;   // platform time at the last reset
    double m_LevelLoadOffset; // minus the game time at the last level load
    bool m_InFixedStep;
    float m_TimeScale;
    float m_MaximumTimestep;
    float m_MaximumParticleTimestep;
};

// Entry 7 of the manager table; null when not loaded.
TimeManager* GetTimeManager();

// The delayed-call manager reads its clock from the loaded time manager (every time is 0
// while none is loaded). The class initialisation installs it, together with the player's
// application services (pause and quit); the class clean-up removes both.
void InstallTimeManagerTimeSource();
void RemoveTimeManagerTimeSource();
