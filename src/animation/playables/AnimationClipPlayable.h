#pragma once
// Plays one clip as a leaf of an animation tree: each frame it samples the clip at its local
// time, writes the sampled curves into the evaluation buffers through the animator's clip
// bindings, produces the clip's root motion and, for human clips, the human pose, and reports
// the range of animation events the frame crossed.
#include <cstdint>

#include "animation/clips/ClipMuscleConstant.h"
#include "animation/playables/AnimationPlayable.h"
#include "animation/runtime/ClipBindingRecord.h"
#include "animation/runtime/ClipRootMotion.h"
#include "animation/runtime/ClipSampling.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/MotionOutput.h"

class AnimationClipPlayable final : public AnimationPlayable
{
public:
    // What the playable holds while its bindings are allocated.
    struct Memory
    {
        virtual ~Memory() = default;
        const kinetor::animation::ClipMuscleConstant* m_Constant = nullptr;
        const kinetor::animation::ClipBindingEntry* m_Bindings = nullptr;
        kinetor::animation::ClipSamplingCache* m_Cache = nullptr;
        kinetor::animation::ClipSampleBuffer* m_Buffer = nullptr;
        kinetor::animation::MotionOutput* m_Motion = nullptr; // kept between the two passes
    };

    // Event flags: events at the start time fire; the range stops at the end of the running
    // transition; a plain frame.
    static constexpr int32_t kEventIncludeStart = 1;
    static constexpr int32_t kEventClampToTransition = 2;
    static constexpr int32_t kEventPlainFrame = 128;

    explicit AnimationClipPlayable(PlayableScriptClass managedClass = nullptr) : AnimationPlayable(managedClass) { SetTag(kAnimationClipPlayableTag); }
    ~AnimationClipPlayable() override;
    AnimationPlayableClass GetWrapperClassKind() const override { return kAnimationClipPlayableClass; }

    void SetTime(double time) override;
    void AdvanceLocalTime(double delta) override;

    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectClipPlayables(dynamic_array<AnimationPlayable*>& playables) override;
    void AllocateBindings(const EvaluationContext& context) override;
    void DeallocateBindings() override;
    void ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override;
    void ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override;
    // Values of floats alone, bound as runs, with nothing to correct: projected and added in
    // one walk over the runs.
    void AccumulateAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& scratch,
                             EvaluationBuffers& sum, kinetor::ValueArrayWeight& weights, float w) override;
    void CollectClipEventInfos(dynamic_array<ClipEventInfo>& infos, float weight) override;
    Object* GetAsset() const override;
    void SetEventFlags(int32_t flags) override { m_EventFlags = flags; }

    // A different clip needs new bindings: layout-changed here, subtree-changed on the root.
    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }

    // The sampler's own speed (its sign is the direction), apart from the core's time speed.
    void SetClipSpeed(float speed) { m_ClipSpeed = speed; }
    float GetClipSpeed() const { return m_ClipSpeed; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    // Off: values the clip does not animate keep the layer's base values and count as written.
    void SetWriteDefaults(bool writeDefaults) { m_WriteDefaults = writeDefaults; }
    void SetFootIK(bool footIK) { m_FootIK = footIK; }
    void SetStartRelative(bool startRelative) { m_StartRelative = startRelative; }
    // Normalized times from a state's time parameter; a negative previous time turns it off.
    void SetTimeParameter(float previous, float current)
    {
        m_TimeParameterPrevious = previous;
        m_TimeParameterCurrent = current;
    }
    void SetStateInfo(const AnimatorStateInfo& info) { m_StateInfo = info; }
    AnimatorStateInfo& GetStateInfo() { return m_StateInfo; }
    float GetTimeParameterPrevious() const { return m_TimeParameterPrevious; }
    float GetTimeParameterCurrent() const { return m_TimeParameterCurrent; }
    // The state machine memory of the state this clip plays for (null: not under a state
    // machine): event ranges take its speed multiplier and stop at its transition's end.
    void SetStateMemory(const kinetor::animation::StateMachineMemory* memory) { m_StateMemory = memory; }
    const kinetor::animation::StateMachineMemory* GetStateMemory() const { return m_StateMemory; }
    void SetEventState(int32_t state) { m_EventState = state; }
    // The time of the previous frame, in seconds (the state machine sets it with the time).
    void SetPreviousTime(float seconds) { m_PreviousTime = seconds; }
    int32_t GetEventFlags() const { return m_EventFlags; }
    int32_t GetEventState() const { return m_EventState; }
    float GetPreviousTime() const { return m_PreviousTime; }
    float GetCycleTime() const { return m_CycleTime; }
    bool IsHumanClip() const { return m_HumanClip; }
    bool HasMotionCurves() const { return m_HasMotionCurves; }
    const Memory& GetMemory() const { return m_Memory; }

    // The sampler input of this frame.
    void FillClipInput(const EvaluationContext& context, kinetor::animation::ClipMuscleInput& input) const;

    // What a mixer's plan for its clip inputs asks of a clip (see AnimationMixerPlayable). The
    // stamp changes whenever what FitsMixerPlan found may have changed (the clip, the
    // bindings); stamps are never reused by another playable. FitsPlannedSum: the scratch and
    // the sum hold floats alone, as many everywhere. The planned root pass is the root pass
    // with no values, motion or match target to make (the clip time and the sample); the
    // planned accumulation is the one-walk accumulation, false (nothing done) when this
    // frame's conditions for it do not hold.
    uint32_t GetPlanStamp() const { return m_PlanStamp; }
    bool FitsMixerPlan(const EvaluationBuffers& scratch, const kinetor::ValueArrayWeight& weights) const;
    static bool FitsPlannedSum(const EvaluationBuffers& scratch, const EvaluationBuffers& sum);
    // Its half for one of the buffers: count floats alone, in the values and the flags.
    static bool HoldsPlannedFloats(const EvaluationBuffers& buffers, uint32_t count)
    {
        const kinetor::ValueArray& values = *buffers.m_Values;
        return (values.m_PositionCount | values.m_QuaternionCount | values.m_ScaleCount | values.m_IntCount) == 0 &&
               values.m_FloatCount == count && buffers.m_ValueMask->m_FloatCount == count;
    }
    void PlannedRootPass(EvaluationBuffers& scratch);
    bool PlannedAccumulation(const EvaluationContext& context, const EvaluationParams& params, EvaluationBuffers& scratch,
                             EvaluationBuffers& sum, kinetor::ValueArrayWeight& weights, float w);
    // A clip input of a mixer's plan, with the weight and stamp the plan saw; a plan holds at
    // most kMostPlannedInputs.
    static constexpr int32_t kMostPlannedInputs = 8;
    struct PlannedInput
    {
        AnimationClipPlayable* clip;
        float weight;
        uint32_t stamp;
    };
    // The animation pass of all the planned clips together, when each of them writes every
    // value this frame (its runs all animated, or the unanimated ones written from the
    // defaults): then every value is started by the first clip and has the same weight sum,
    // so the sum, its flags and the completion from completionDefaults (null: none) are made
    // without per-value flags or weights, to the bits of the one-walk accumulations and the
    // completion. False (nothing done) when a clip's conditions for it do not hold.
    static bool PlannedSumOfEveryValue(const PlannedInput* inputs, int32_t count, const EvaluationContext& context, const EvaluationParams& params,
                                       EvaluationBuffers& scratch, EvaluationBuffers& sum, const kinetor::ValueArray* completionDefaults);

private:
    static uint32_t NewPlanStamp();
    float ClipLength() const;
    float NormalizedTime() const;
    // The values the planned accumulation takes for unanimated runs, or null when this
    // frame's conditions for it do not hold (see PlannedAccumulation).
    const kinetor::ValueArray* PlannedDefaults(const EvaluationContext& context, const EvaluationParams& params, const float* sum) const;
    void NoClipRootPass(const EvaluationContext& context, const EvaluationParams& params, EvaluationBuffers& buffers) const;
    void NoClipAnimationPass(const EvaluationContext& context, const EvaluationParams& params, EvaluationBuffers& buffers) const;
    void EvaluateMatchTarget(const EvaluationContext& context, const EvaluationParams& params, EvaluationBuffers& buffers);

    Memory m_Memory;
    // The sample at the previous time, for the root motion; sized when binding.
    kinetor::animation::ClipSampleBuffer* m_PreviousSamples = nullptr;
    // The bindings' float curve indices as runs, when they pay; made when binding.
    kinetor::animation::FloatCurveRuns* m_FloatRuns = nullptr;
    bool m_RunsAnimateEveryFloat = false; // every run of m_FloatRuns reads curves
    float m_CycleTime = 0;
    bool m_RootMotionDone = false;
    // The last root pass sampled the clip into the buffers (false: a cache or buffer that
    // does not fit the clip).
    bool m_ClipSampled = true;
    float m_PreviousTime = 0;
    float m_ClipSpeed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
    bool m_WriteDefaults = true;
    float m_TimeParameterPrevious = -1;
    float m_TimeParameterCurrent = -1;
    int32_t m_EventState = 0;
    int32_t m_EventFlags = kEventPlainFrame;
    AnimatorStateInfo m_StateInfo;
    const kinetor::animation::StateMachineMemory* m_StateMemory = nullptr;
    AnimationClip* m_Clip = nullptr;
    bool m_FootIK = true;
    bool m_StartRelative = false;
    bool m_HumanClip = false;
    bool m_HasMotionCurves = false;
    uint32_t m_PlanStamp = NewPlanStamp();
};

// Which values the clip's curves give, per value type, through one clip's bindings: animated
// values get mask 1, the others the default value and unboundMask. Positions, rotations,
// scales and floats are written only where the selection mask (when given) is set; ints
// always. An int from an object-reference curve is looked up in the bindings' table. The
// float runs of the bindings (when given, for as many floats as the values hold) write the
// floats run by run, without a selection.
void ProjectClipValues(const kinetor::ValueArray& defaults, const float* curves, const kinetor::animation::ClipBindingEntry& bindings,
                       int32_t referenceStride, kinetor::ValueArray& values, kinetor::ValueArrayMask& mask, bool unboundMask,
                       const kinetor::ValueArrayMask* selection, const kinetor::animation::FloatCurveRuns* floatRuns = nullptr);
// The float part of ProjectClipValues.
void ProjectFloatValues(const kinetor::ValueArray& defaults, const float* curves, const kinetor::animation::ClipBindingEntry& bindings,
                        kinetor::ValueArray& values, kinetor::ValueArrayMask& mask, bool unboundMask,
                        const kinetor::ValueArrayMask* selection);
