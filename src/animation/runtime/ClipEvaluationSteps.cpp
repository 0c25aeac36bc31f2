/*
 * Brings a clip's human pose into the evaluation buffers, and moves the parent chain of a generic
 * avatar's root motion node under a given motion transform. The human step reads the motion
 * already in the buffers, so that has to be evaluated first. The generic step works in the
 * caller's local and global poses and writes its result back into the value array.
 */
#include "animation/runtime/ClipEvaluationSteps.h"

#include "animation/runtime/ClipHumanPose.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanPoseOperations.h"

namespace kinetor
{
namespace animation
{
void EvaluateClipHumanPoseIntoBuffers(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const ClipSampleBuffer& values,
                                      EvaluationBuffers& buffers, bool additive)
{
    if (buffers.m_Motion == nullptr || buffers.m_HumanPose == nullptr)
        return;
    human::HumanPose& pose = *buffers.m_HumanPose;
    EvaluateClipHumanPose(constant, input, values, *buffers.m_Motion, pose);
    if (additive)
    {
        human::HumanPose reference;
        GetClipReferenceHumanPose(constant, reference);
        if (constant.m_Mirror)
            human::MirrorHumanPose(reference);
        // The evaluated root is relative to the motion while the reference root comes straight
        // from the clip's channels, so the motion is multiplied back in before subtracting.
        pose.m_RootX = math::XformMul(buffers.m_Motion->m_MotionX, pose.m_RootX);
        human::SubtractHumanPose(pose, pose, reference);
        for (human::HumanGoal& goal : pose.m_GoalArray)
            goal.m_X = math::xform{};
    }
    if (buffers.m_SecondHumanPose != nullptr)
        human::CopyHumanPose(*buffers.m_SecondHumanPose, pose);
}

void ComputeRootNodeTransforms(const AvatarConstant& avatar, const TransformBinding* skeletonValueIndices, const math::xform& motionX,
                               ValueArray& values, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    const skeleton::Skeleton* motion = avatar.m_MotionSkeleton.Get();
    const skeleton::SkeletonPose* avatarPose = avatar.m_AvatarSkeletonPose.Get();
    const int32_t* motionToAvatar = avatar.m_MotionToAvatar.Get();
    if (motion == nullptr || avatarPose == nullptr || motionToAvatar == nullptr || motion->m_NodeCount < 2 ||
        avatar.m_MotionToAvatarCount < motion->m_NodeCount || local.m_Count < motion->m_NodeCount || global.m_Count < motion->m_NodeCount)
        return;
    const int32_t last = int32_t(motion->m_NodeCount) - 1;
    math::xform* localX = local.m_X.Get();

    // The globals are taken from the values before any parent changes; they fix where the last
    // node has to stay.
    ValuesToPoseChain(*motion, *avatarPose, values, skeletonValueIndices, motionToAvatar, local, last, 0);
    skeleton::LocalPoseToGlobal(*motion, local, global);
    localX[0] = motionX;
    if (const skeleton::SkeletonPose* defaults = avatar.m_DefaultPose.Get(); defaults != nullptr && last > 1)
    {
        for (int32_t i = 1; i < last; ++i)
        {
            const int32_t node = motionToAvatar[i];
            if (node >= 0 && uint32_t(node) < defaults->m_Count)
                localX[i] = defaults->m_X.Get()[node];
        }
    }
    if (avatar.m_MotionNodeIndex >= 1)
        skeleton::LocalToGlobalChain(*motion, local, global, last - 1, 0);
    // The last node's global is still the old one while its parents have moved, so its local
    // absorbs the difference. With translations only, global z 5 under a parent now at z 3 becomes
    // local z 2.
    skeleton::GlobalToLocalChain(*motion, global, local, last, last);
    // The root goes back to identity before the write, which keeps motionX itself out of the
    // values.
    localX[0] = math::xform{};
    PoseToValuesChain(*motion, local, skeletonValueIndices, motionToAvatar, values, last, 0);
}
} // namespace animation
} // namespace kinetor
