#pragma once
// Blends the results of its inputs by their port weights: a weighted average, completed from
// the default values where the weights sum to less than one. One input at full weight is
// passed straight through.
#include "animation/playables/AnimationClipPlayable.h"

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    explicit AnimationMixerPlayable(PlayableScriptClass managedClass = nullptr) : AnimationPlayable(managedClass) {}
    ~AnimationMixerPlayable() override;
    AnimationPlayableClass GetWrapperClassKind() const override { return kAnimationMixerPlayableClass; }

    // The accumulation scratch (weights and one input's buffers) is sized here, so that
    // evaluation allocates nothing.
    void AllocateBindings(const EvaluationContext& context) override;
    void DeallocateBindings() override;
    void ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override;
    void ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override;

    AnimationPlayable* ForwardedInput(int32_t& port, int32_t& count) const override;
    // The scratch its inputs evaluate into (null while unbound).
    const EvaluationBuffers* GetInputBuffers() const { return m_InputBuffers; }
    // Off: every pass takes the general road (the plan below and the forwarded input are
    // never used).
    void SetUsesClipPlan(bool uses)
    {
        m_UsesClipPlan = uses;
        m_PlanPortCount = -1;
        m_Forward = nullptr;
    }

private:
    // The clip inputs' plan: when every input that takes part is a clip playable connected
    // straight to its port, ready for the planned passes, the version of the ports seen when it
    // was made, and per clip its stamp. A pass whose ports, stamps or delays differ from it
    // makes it again or goes the general road.
    static constexpr int32_t kPlanPorts = AnimationClipPlayable::kMostPlannedInputs;

    // The input every pass hands on unchanged (the only input of a positive port weight, at
    // weight one, connected straight to its port), found by the general road for the ports of
    // m_ForwardVersion; the pass checks only that the ports are those and that the input has
    // no delay left. Null: none found.
    AnimationPlayable* m_Forward = nullptr;
    uint32_t m_ForwardVersion = 0;
    int32_t m_ForwardPort = 0;
    int32_t m_ForwardPortCount = 0;
    kinetor::ValueArrayWeight* m_Weights = nullptr;
    EvaluationBuffers* m_InputBuffers = nullptr;
    AnimationClipPlayable::PlannedInput m_PlanClips[kPlanPorts];
    int32_t m_PlanPortCount = -1; // -1: no plan made
    int32_t m_PlanClipCount = 0;
    uint32_t m_PlanInputsVersion = 0;
    bool m_PlanFits = false; // false: the ports seen call for the general road
    bool m_PlanSumFits = false; // the scratch holds m_PlanFloatCount floats alone
    uint32_t m_PlanFloatCount = 0;
    bool m_UsesClipPlan = true;

    // The planned passes when the plan holds, else the general road (EvaluateInputs).
    void Evaluate(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output);
    void EvaluateInputs(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output);
    // Whether the plan, made again when the ports or a clip's stamp changed, holds for this pass.
    bool PlanHolds(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params, const EvaluationBuffers& buffers);
    void MakePlan();
    // After the general road found one active input at weight one: kept as the forwarded
    // input when no other port of a positive weight holds a peer (an empty port stays empty
    // until the ports change, a delay may end at any frame).
    void NoteForward(AnimationPlayable& input);
    void EvaluatePlanned(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params, EvaluationBuffers& buffers);
};
