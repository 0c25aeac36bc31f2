/*
 * Runs the human part of an avatar's evaluation: muscles become a skeleton pose, IK corrects it,
 * and the result is written into the avatar's own skeleton. The steps run in that order and
 * communicate through result.m_HumanPoseB, the work pose carrying the goals, and through the
 * scratch poses, where m_Poses[0] holds the local human pose and m_Poses[1] the global one.
 * AvatarMemory supplies the avatar's placement and receives the foot goals. A step whose inputs
 * are incomplete returns without touching anything.
 */
#include <cstring>

#include "animation/runtime/AvatarEvaluation.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanIK.h"
#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/HumanSkeleton.h"

namespace kinetor
{
namespace animation
{
namespace
{
// Goals, hints and look-at of the work pose act once: the conversion and the IK pass clear them.
void ClearIKWeights(human::HumanPose& pose)
{
    for (human::HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0;
        goal.m_WeightR = 0;
        goal.m_HintWeightT = 0;
    }
    pose.m_LookAtWeight = math::float4{};
}

// The comparisons are strict, so zero, negative and NaN weights all count as inactive.
bool IsIKActive(const human::HumanPose& pose)
{
    const math::float4& look = pose.m_LookAtWeight;
    if (look.x > 0 || look.y > 0 || look.z > 0 || look.w > 0)
        return true;
    for (const human::HumanGoal& goal : pose.m_GoalArray)
        if (goal.m_WeightT > 0 || goal.m_WeightR > 0 || goal.m_HintWeightT > 0)
            return true;
    return false;
}

// Shared precondition of the three steps. The avatar skeleton pose is not tested here because only
// the last step needs it, and that step checks it itself.
bool HumanStepsCanRun(const AvatarConstant& avatar, const AvatarResult& result, const AvatarScratch& scratch)
{
    return HasHuman(avatar) && result.m_HumanPoseA != nullptr && result.m_HumanPoseB != nullptr && scratch.m_Poses[0] != nullptr &&
           scratch.m_Poses[1] != nullptr && scratch.m_Poses[2] != nullptr;
}

// Filled by member name inside a lambda, so the table can be const without depending on the order
// of the fields in HumanAvatarSteps.
const HumanAvatarSteps kHumanAvatarSteps = [] {
    HumanAvatarSteps steps;
    steps.buildHumanSkeletonPose = &BuildHumanSkeletonPose;
    steps.runHumanIKPass = &RunHumanIKPass;
    steps.storeHumanSkeletonInAvatarPose = &StoreHumanSkeletonInAvatarPose;
    return steps;
}();
} // namespace

void BuildHumanSkeletonPose(const AvatarConstant& avatar, AvatarInput& input, AvatarResult& result, AvatarMemory& memory, AvatarScratch& scratch,
                            bool goalsFromPoseB)
{
    if (!HumanStepsCanRun(avatar, result, scratch))
        return;
    const math::xform x = memory.m_AvatarX;
    human::HumanPose& a = *result.m_HumanPoseA;
    human::HumanPose& b = *result.m_HumanPoseB;
    human::HumanPose goalsCopy;
    const human::HumanPose* goals = &a;
    if (goalsFromPoseB)
    {
        human::CopyHumanPose(a, b);
    }
    else
    {
        goalsCopy = b;
        goals = &goalsCopy;
    }
    human::HumanPoseToSkeleton(*avatar.m_Human, a, goals, x, b, *scratch.m_Poses[0], *scratch.m_Poses[1]);
    // Has to come before the foot goals are placed, because clearing afterwards would wipe the
    // weights PlaceFootGoal sets to 1.
    ClearIKWeights(b);
    if (input.m_FeetIK)
    {
        PlaceFootGoal(1, avatar, input, memory, scratch, result);
        PlaceFootGoal(0, avatar, input, memory, scratch, result);
    }
}

// Side 1 is the left foot, any other value the right. The offset is added to the goal's current
// position, so a second call for the same foot before the goals are rebuilt would shift it twice.
void PlaceFootGoal(int32_t side, const AvatarConstant& avatar, const AvatarInput&, const AvatarMemory& memory, AvatarScratch&,
                   AvatarResult& result)
{
    if (!HasHuman(avatar) || result.m_HumanPoseB == nullptr)
        return;
    human::HumanGoal& goal = result.m_HumanPoseB->m_GoalArray[side == 1 ? human::kLeftFootGoal : human::kRightFootGoal];
    goal.m_WeightT = 1;
    goal.m_WeightR = 1;
    const human::Human& h = *avatar.m_Human;
    const float sigma = side == 1 ? -1.0f : 1.0f;
    // Pushes the foot along the goal's own z axis. With scale 1, spacing 0.1 and an unrotated
    // goal, the left foot moves by -0.1 and the right by +0.1.
    math::float4 offset = math::QuatRotate(goal.m_X.q, math::float4{0, 0, sigma * h.m_Scale * h.m_FeetSpacing, 0});
    // Drops the vertical part, so a tilted foot is spread sideways without being raised or
    // lowered.
    offset.y = 0;
    goal.m_X.t = goal.m_X.t + memory.m_AvatarX.s * offset;
}

void RunHumanIKPass(const AvatarConstant& avatar, AvatarInput&, AvatarResult& result, AvatarMemory& memory, AvatarScratch& scratch,
                    bool refreshHints)
{
    if (!HumanStepsCanRun(avatar, result, scratch))
        return;
    const human::Human& h = *avatar.m_Human;
    human::HumanPose& b = *result.m_HumanPoseB;
    skeleton::SkeletonPose& local = *scratch.m_Poses[0];
    skeleton::SkeletonPose& global = *scratch.m_Poses[1];
    const bool active = IsIKActive(b);
    // Done even when no IK is active, since the later store step reads the root from this local
    // pose.
    local.m_X.Get()[0] = b.m_RootX;
    if (active || refreshHints)
    {
        skeleton::LocalPoseToGlobal(*h.m_Skeleton, local, global);
        // Takes the hints from the pose before solving, so that a weighted hint pulls toward the
        // bend the limb had before IK altered it.
        if (refreshHints)
            for (int32_t goal = 0; goal < human::kGoalCount; ++goal)
                b.m_GoalArray[goal].m_HintT = math::SlotCast<math::float3>(human::GoalHintPosition(h, global, goal));
        if (active)
            human::SolveHumanIK(h, b, local, global, *scratch.m_Poses[2]);
    }
    memory.m_LeftFootX = b.m_GoalArray[human::kLeftFootGoal].m_X;
    memory.m_RightFootX = b.m_GoalArray[human::kRightFootGoal].m_X;
    // Comes last because the solver reads these weights; left in place, they would act again on
    // the next pass.
    ClearIKWeights(b);
}

void StoreHumanSkeletonInAvatarPose(const AvatarConstant& avatar, AvatarInput&, AvatarResult& result, AvatarMemory& memory,
                                    AvatarScratch& scratch)
{
    if (!HumanStepsCanRun(avatar, result, scratch) || result.m_AvatarSkeletonPose == nullptr || avatar.m_HumanToAvatarCount == 0 ||
        avatar.m_AvatarSkeletonPose.IsNull())
        return;
    const human::Human& h = *avatar.m_Human;
    const skeleton::Skeleton& humanSkeleton = *h.m_Skeleton;
    const skeleton::Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton;
    const int32_t* humanToAvatar = avatar.m_HumanToAvatar.Get();
    const int32_t d = humanToAvatar[0];
    skeleton::SkeletonPose& pose = *scratch.m_Poses[1];
    skeleton::SkeletonPose& avatarPose = *result.m_AvatarSkeletonPose;
    // Works on a copy, which overwrites the global pose in m_Poses[1] but leaves the solved local
    // pose as it was.
    skeleton::CopyPose(*scratch.m_Poses[0], pose);
    human::DistributeLimbTwist(h, pose, *scratch.m_Poses[2]);
    // Starts from the avatar's stored pose, so nodes that no human bone maps to still get a
    // defined value.
    skeleton::CopyPose(*avatar.m_AvatarSkeletonPose, avatarPose);
    avatarPose.m_X.Get()[0] = memory.m_AvatarX;
    // Without a mapped root or a node 1 there is nothing to re-base; the avatar keeps its stored
    // pose with node 0 at the avatar's placement.
    if (d < 0 || humanSkeleton.m_NodeCount < 2)
        return;
    // The human root takes the avatar-local placement of node d; the human's node 1 keeps its
    // global placement.
    skeleton::LocalToGlobalChain(humanSkeleton, pose, pose, 1, 1);
    skeleton::LocalToGlobalChain(avatarSkeleton, avatarPose, avatarPose, d, 0);
    // The root is global only for the moment, so that node 1 can be expressed relative to it. In
    // heights alone: root 1.0 and node 1 at 0.1 give a global 1.1; if node d stands at 0.9, node 1
    // becomes 0.2 and still ends at 1.1.
    pose.m_X.Get()[0] = avatarPose.m_X.Get()[d];
    skeleton::GlobalToLocalChain(avatarSkeleton, avatarPose, avatarPose, d, 0);
    skeleton::GlobalToLocalChain(humanSkeleton, pose, pose, 1, 1);
    // Now the local placement replaces the global one, because the scatter writes into a pose of
    // local transforms.
    pose.m_X.Get()[0] = avatarPose.m_X.Get()[d];
    skeleton::ScatterPose(pose, avatarPose, avatar.m_HumanToAvatarCount, humanToAvatar);
}

const HumanAvatarSteps& HumanAvatarEvaluationSteps() { return kHumanAvatarSteps; }
} // namespace animation
} // namespace kinetor
