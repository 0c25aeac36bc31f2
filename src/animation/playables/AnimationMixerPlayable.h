#pragma once
// Blends the results of its inputs by their port weights: a weighted average, completed from
// the default values where the weights sum to less than one. One input at full weight is
// passed straight through.
#include "animation/playables/AnimationPlayable.h"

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

private:
    kinetor::ValueArrayWeight* m_Weights = nullptr;
    EvaluationBuffers* m_InputBuffers = nullptr;
    void Evaluate(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output);
};
