#include "animation/playables/AnimationMixerPlayable.h"

#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "core/memory/MemLabel.h"

using namespace kinetor;

void AnimationMixerPlayable::ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    Evaluate(AnimationPass::kRootMotion, context, params, output);
}

void AnimationMixerPlayable::ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    Evaluate(AnimationPass::kAnimation, context, params, output);
}

namespace
{
struct ActiveInput
{
    float weight;
    AnimationPlayable* playable;
};

// What a pass leaves in the buffers when no input takes part.
void ClearPassResult(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params, EvaluationBuffers& buffers)
{
    if (pass == AnimationPass::kRootMotion)
    {
        if (context.m_HasRootValues)
            ClearTransformMask(context.RootIndices(), *buffers.m_ValueMask);
        if (params.m_EvaluateValues)
            ClearFloatMask(*buffers.m_ValueMask);
        ClearEvaluationMotion(buffers);
    }
    else
    {
        ClearValueArrayMask(*buffers.m_ValueMask);
        ClearEvaluationHuman(buffers);
    }
}
} // namespace

void AnimationMixerPlayable::Evaluate(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params,
                                      EvaluationOutput& output)
{
    EvaluationBuffers* buffers = output.m_Buffers;
    if (buffers == nullptr)
        return;
    dynamic_array<ActiveInput> active(kMemTempJobAlloc);
    const int32_t count = GetInputCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const float weight = GetInput(i).weight;
        if (!(weight > 0))
            continue;
        AnimationPlayable* input = GetAnimationInput(this, i);
        if (input != nullptr && !(input->GetDelay() > 0))
            active.push_back(ActiveInput{weight, input});
    }

    if (active.empty())
    {
        ClearPassResult(pass, context, params, *buffers);
        return;
    }
    if (active.size() == 1 && active[0].weight == 1.0f)
    {
        RunAnimationPass(pass, *active[0].playable, context, params, output);
        return;
    }

    const bool rootPass = pass == AnimationPass::kRootMotion;
    const bool motionOrHuman = context.HasMotionOrHuman() && buffers->m_Motion != nullptr;
    const bool human = context.m_IsHuman && buffers->m_HumanPose != nullptr;
    const animation::HumanPoseMask& mask = GetHumanMask(params);
    const TransformIndices root = context.RootIndices();
    if (rootPass)
    {
        if (motionOrHuman)
            animation::ClearMotionOutputForBlend(*buffers->m_Motion);
        if (context.m_HasRootValues)
            ClearTransformMask(root, *buffers->m_ValueMask);
        if (params.m_EvaluateValues)
            ClearFloatMask(*buffers->m_ValueMask);
    }
    else
    {
        ClearValueArrayMask(*buffers->m_ValueMask);
        if (human)
        {
            human::ZeroHumanPose(*buffers->m_HumanPose);
            if (buffers->m_SecondHumanPose != nullptr)
                human::ZeroHumanPose(*buffers->m_SecondHumanPose);
        }
    }

    memory::KinetorAllocator scratch(kMemTempJobAlloc);
    ValueArrayWeight* weights = CreateValueArrayWeight(context.m_ValueConstant, scratch);
    EvaluationBuffers* temporary =
        CreateEvaluationBuffers(context.m_ValueConstant, context.m_HasRootMotion, context.m_IsHuman, context.m_OneHumanPose, scratch);
    if (weights == nullptr || temporary == nullptr)
    {
        DestroyValueArrayWeight(weights, scratch);
        FreeEvaluationBuffers(temporary, scratch);
        ClearPassResult(pass, context, params, *buffers);
        return;
    }

    float sum = 0;
    for (const ActiveInput& input : active)
    {
        EvaluationOutput inputOutput{temporary, false};
        RunAnimationPass(pass, *input.playable, context, params, inputOutput);
        const float w = input.weight;
        if (rootPass)
        {
            buffers->m_HasMotion = buffers->m_HasMotion || temporary->m_HasMotion;
            if (motionOrHuman && temporary->m_Motion != nullptr)
                animation::AddMotionOutputWeighted(*buffers->m_Motion, *temporary->m_Motion, context.m_HasRootMotion, context.m_IsHuman, mask, w);
            if (context.m_HasRootValues)
                TransformWeightedAdd(root, *temporary->m_Values, *temporary->m_ValueMask, *buffers->m_Values, *buffers->m_ValueMask, *weights, w);
            if (params.m_EvaluateValues)
                FloatValuesWeightedAdd(*temporary->m_Values, *temporary->m_ValueMask, *buffers->m_Values, *buffers->m_ValueMask, *weights, w);
        }
        else
        {
            ValueArrayWeightedAdd(*temporary->m_Values, *temporary->m_ValueMask, *buffers->m_Values, *buffers->m_ValueMask, *weights, w);
            if (human)
            {
                output.m_FootIK = output.m_FootIK || inputOutput.m_FootIK;
                buffers->m_HumanValid = buffers->m_HumanValid || temporary->m_HumanValid;
                human::AccumulateHumanPose(*buffers->m_HumanPose, *temporary->m_HumanPose, w);
                if (buffers->m_SecondHumanPose != nullptr && temporary->m_SecondHumanPose != nullptr)
                    human::AccumulateHumanPose(*buffers->m_SecondHumanPose, *temporary->m_SecondHumanPose, w);
            }
        }
        sum += w;
    }

    const ValueArray* defaults =
        params.m_Additive ? nullptr : params.m_DefaultValuesOverride != nullptr ? params.m_DefaultValuesOverride : context.m_DefaultValues;
    if (rootPass)
    {
        if (context.m_HasRootValues)
            TransformCompleteWithDefaults(root, defaults, *buffers->m_ValueMask, *weights, *buffers->m_Values);
        if (params.m_EvaluateValues)
            FloatValuesCompleteWithDefaults(defaults, *buffers->m_ValueMask, *weights, *buffers->m_Values);
        if (motionOrHuman)
            animation::NormalizeMotionOutput(*buffers->m_Motion, context.m_HasRootMotion, context.m_IsHuman, mask, sum);
    }
    else
    {
        ValueArrayCompleteWithDefaults(defaults, *buffers->m_ValueMask, *weights, *buffers->m_Values);
        if (human)
        {
            human::FinishHumanPoseAccumulation(*buffers->m_HumanPose, sum);
            if (buffers->m_SecondHumanPose != nullptr)
                human::FinishHumanPoseAccumulation(*buffers->m_SecondHumanPose, sum);
        }
    }
    DestroyValueArrayWeight(weights, scratch);
    FreeEvaluationBuffers(temporary, scratch);
}
