#include "animation/playables/AnimationMixerPlayable.h"

#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "core/memory/MemLabel.h"

using namespace kinetor;

AnimationMixerPlayable::~AnimationMixerPlayable() { AnimationMixerPlayable::DeallocateBindings(); }

void AnimationMixerPlayable::AllocateBindings(const EvaluationContext& context)
{
    if (!m_BindingsAllocated)
    {
        m_Weights = CreateValueArrayWeight(context.m_ValueConstant, GetAllocator());
        m_InputBuffers =
            CreateEvaluationBuffers(context.m_ValueConstant, context.m_HasRootMotion, context.m_IsHuman, context.m_OneHumanPose, GetAllocator());
    }
    AnimationPlayable::AllocateBindings(context);
}

void AnimationMixerPlayable::DeallocateBindings()
{
    DestroyValueArrayWeight(m_Weights, GetAllocator());
    FreeEvaluationBuffers(m_InputBuffers, GetAllocator());
    m_Weights = nullptr;
    m_InputBuffers = nullptr;
    AnimationPlayable::DeallocateBindings();
}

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
    // The active inputs: a positive port weight, an animation input, no delay left.
    const int32_t count = GetInputCount();
    auto activeInput = [&](int32_t i) -> AnimationPlayable* {
        if (!(GetInput(i).weight > 0))
            return nullptr;
        AnimationPlayable* input = GetAnimationInput(this, i);
        return input != nullptr && !(input->GetDelay() > 0) ? input : nullptr;
    };
    int32_t activeCount = 0;
    int32_t first = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        if (activeInput(i) != nullptr)
        {
            first = first < 0 ? i : first;
            ++activeCount;
        }
    }
    if (activeCount == 0)
    {
        ClearPassResult(pass, context, params, *buffers);
        return;
    }
    if (activeCount == 1 && GetInput(first).weight == 1.0f)
    {
        RunAnimationPass(pass, *activeInput(first), context, params, output);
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

    ValueArrayWeight* weights = m_Weights;
    EvaluationBuffers* temporary = m_InputBuffers;
    if (weights == nullptr || temporary == nullptr)
    {
        ClearPassResult(pass, context, params, *buffers);
        return;
    }

    float sum = 0;
    for (int32_t i = first; i < count; ++i)
    {
        AnimationPlayable* input = activeInput(i);
        if (input == nullptr)
            continue;
        EvaluationOutput inputOutput{temporary, false};
        RunAnimationPass(pass, *input, context, params, inputOutput);
        const float w = GetInput(i).weight;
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
}
