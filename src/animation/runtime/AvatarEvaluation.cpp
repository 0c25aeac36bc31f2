/*
 * Corrects a frame's root motion and then applies it, in two steps that share one MotionOutput.
 * ComputeNextAvatarRoot compares the pivot kept in AvatarMemory with where this frame's feet say
 * it stood, writes the corrected translation back into the motion and stores only a prediction in
 * the scratch. AdvanceAvatarRoot rebuilds its delta from that same motion, so it has to run second
 * to commit the correction. The human steps are reached through a file-wide pointer that is never
 * null.
 */
#include "animation/runtime/AvatarEvaluation.h"

#include <algorithm>
#include <cmath>

#include "animation/runtime/Float4Math.h"
#include "animation/runtime/MotionOutput.h"

namespace kinetor
{
namespace animation
{
namespace
{
const HumanAvatarSteps kNoHumanSteps;
const HumanAvatarSteps* gHumanSteps = &kNoHumanSteps;

float BodyScale(const AvatarConstant& avatar) { return HasHuman(avatar) ? avatar.m_Human->m_Scale : 1.0f; }

math::xform InverseOfRoot(const math::xform& x) { return math::XformInvMul(x, math::xform{}); }

// delta · foot · footDelta⁻¹: where the foot stood before this frame's motion.
math::float4 PreviousFootPosition(const math::xform& delta, const math::xform& foot, const math::xform& footDelta)
{
    return math::XformMul(math::XformMul(delta, foot), InverseOfRoot(footDelta)).t;
}

math::xform RootStep(const math::xform& delta, float scale)
{
    math::xform step;
    step.t = delta.t * scale;
    step.q = delta.q;
    return step;
}
} // namespace

void ComputeNextAvatarRoot(const AvatarConstant& avatar, const AvatarInput&, AvatarMemory& memory, AvatarScratch& scratch,
                           AvatarResult& result)
{
    if (!HasHuman(avatar) || result.m_Motion == nullptr)
        return;
    MotionOutput& motion = *result.m_Motion;
    math::xform delta = VelocitiesToXform(motion);
    const float dt = motion.m_DeltaTime;
    const float left = dt != 0 ? math::Length3(motion.m_LeftFootDeltaX.t) / dt : 0.0f;
    const float right = dt != 0 ? math::Length3(motion.m_RightFootDeltaX.t) / dt : 0.0f;
    // The first evaluation has no remembered pivot to compare with, so the correction waits until
    // m_FirstEval is cleared.
    if (!memory.m_FirstEval)
    {
        const math::float4 pl = PreviousFootPosition(delta, motion.m_LeftFootX, motion.m_LeftFootDeltaX);
        const math::float4 pr = PreviousFootPosition(delta, motion.m_RightFootX, motion.m_RightFootDeltaX);
        const math::float4 pivot = math::SlotCast<math::float4>(memory.m_Pivot);
        math::float4 c = pivot - (pl + (pr - pl) * memory.m_PivotWeight);
        // Only horizontal drift is corrected, scaled by the motion's XZ weight: 0 leaves the
        // motion as it came.
        c.y = 0;
        c.x *= motion.m_MotionXZWeight;
        c.z *= motion.m_MotionXZWeight;
        c.w = 0;
        delta.t = delta.t + math::QuatRotate(delta.q, delta.s * c);
        TranslationToVelocity(motion, delta.t);
    }
    if (left + right > 0)
    {
        // The faster foot pushes the pivot towards the other: left speed 3 and right speed 1 give
        // w = 0.75, three quarters of the way to the right foot. An XZ weight of 0.5 pulls that
        // back to 0.625.
        const float w = std::clamp(left / (left + right), 0.0f, 1.0f);
        memory.m_PivotWeight = 0.5f + (w - 0.5f) * motion.m_MotionXZWeight;
    }
    else
    {
        memory.m_PivotWeight = 0.5f;
    }
    // The correction above needs the old pivot and weight together, so both are replaced only
    // after it.
    const math::float4 pivot = motion.m_LeftFootX.t + (motion.m_RightFootX.t - motion.m_LeftFootX.t) * memory.m_PivotWeight;
    memory.m_Pivot = math::SlotCast<math::float3>(pivot);
    scratch.m_NextRootX = math::XformMul(memory.m_AvatarX, RootStep(delta, BodyScale(avatar)));
}

void AdvanceAvatarRoot(const AvatarConstant& avatar, const AvatarInput&, const AvatarResult& result, AvatarMemory& memory, AvatarScratch&)
{
    if (result.m_Motion == nullptr)
        return;
    memory.m_AvatarX = math::XformMul(memory.m_AvatarX, RootStep(VelocitiesToXform(*result.m_Motion), BodyScale(avatar)));
}

void UpdateFirstEvaluationFlag(AvatarMemory& memory, float deltaTime) { memory.m_FirstEval = memory.m_FirstEval && deltaTime == 0; }

void SetHumanAvatarSteps(const HumanAvatarSteps* steps) { gHumanSteps = steps != nullptr ? steps : &kNoHumanSteps; }
const HumanAvatarSteps& GetHumanAvatarSteps() { return *gHumanSteps; }
} // namespace animation
} // namespace kinetor
