/*
 * Keeps a stored pose in buffers of its own and writes it into the output of whichever evaluation
 * asks for it. CapturePoses fills the buffers from an evaluation's result, and the two Process
 * methods play them back. Bindings have to be allocated before a capture can be served, because
 * without buffers all three return or pass on without copying.
 */
#include "animation/playables/AnimationPosePlayable.h"

#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/ValueArrayKernels.h"

using namespace kinetor;

AnimationPosePlayable::~AnimationPosePlayable() { AnimationPosePlayable::DeallocateBindings(); }

void AnimationPosePlayable::AllocateBindings(const EvaluationContext& context)
{
    // Tested before the base call, so that a repeated call keeps the captured pose instead of
    // replacing its buffers.
    if (!m_BindingsAllocated)
        m_Buffers = CreateEvaluationBuffers(context.m_ValueConstant, context.m_HasRootMotion, context.m_IsHuman, context.m_OneHumanPose,
                                            GetAllocator());
    AnimationPlayable::AllocateBindings(context);
}

void AnimationPosePlayable::DeallocateBindings()
{
    FreeEvaluationBuffers(m_Buffers, GetAllocator());
    m_Buffers = nullptr;
    AnimationPlayable::DeallocateBindings();
}

void AnimationPosePlayable::ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    EvaluationBuffers* buffers = output.m_Buffers;
    if (buffers == nullptr || m_Buffers == nullptr)
        return;
    CopyEvaluationMotion(*m_Buffers, *buffers, context.m_HasRootMotion, context.m_IsHuman, GetHumanMask(params));
    if (context.m_HasRootValues)
    {
        CopyTransformMask(context.RootIndices(), *m_Buffers->m_ValueMask, *buffers->m_ValueMask);
        CopyTransformValues(context.RootIndices(), *m_Buffers->m_Values, *buffers->m_Values);
    }
    if (params.m_EvaluateValues)
    {
        CopyFloatMask(*m_Buffers->m_ValueMask, *buffers->m_ValueMask);
        // The values are filtered by the captured mask, so a float the capture does not hold keeps
        // what the output already had.
        CopyFloatValuesMasked(*m_Buffers->m_Values, *buffers->m_Values, *m_Buffers->m_ValueMask);
    }
    buffers->m_HasMotion = context.m_HasRootMotion;
}

void AnimationPosePlayable::ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    EvaluationBuffers* buffers = output.m_Buffers;
    if (buffers == nullptr || m_Buffers == nullptr)
        return;
    CopyValueArrayMask(*m_Buffers->m_ValueMask, *buffers->m_ValueMask);
    // Has to follow the mask copy, which would bring the root bits back. ProcessRootMotion is the
    // pass that reports the root transform.
    if (context.m_HasRootValues)
        ClearTransformMask(context.RootIndices(), *buffers->m_ValueMask);
    CopyValueArrayMasked(*m_Buffers->m_Values, *buffers->m_Values, *m_Buffers->m_ValueMask);
    if (context.m_IsHuman)
    {
        CopyEvaluationHuman(*m_Buffers, *buffers, GetHumanMask(params));
        buffers->m_HumanValid = true;
        output.m_FootIK = m_CapturedFootIK;
    }
}

void AnimationPosePlayable::CapturePoses(const EvaluationContext& context, EvaluationOutput* output)
{
    if (m_CaptureRequested && m_Buffers != nullptr && output != nullptr && output->m_Buffers != nullptr)
    {
        // Captures with the full human mask, while playback narrows by the mask in its params, so
        // one capture serves different masks later.
        CopyEvaluationBuffers(*output->m_Buffers, *m_Buffers, context.m_HasRootMotion, context.m_IsHuman, human::FullHumanPoseMask());
        if (context.m_HasRootValues)
            SetTransformMask(context.RootIndices(), *m_Buffers->m_ValueMask, true);
        // Cleared only after a copy. If a buffer is missing, the request stays pending for the
        // next call.
        m_CaptureRequested = false;
    }
    AnimationPlayable::CapturePoses(context, output);
}
