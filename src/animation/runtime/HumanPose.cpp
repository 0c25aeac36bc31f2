/*
 * Sets a human pose to its defaults and, when HumanPose::Transfer reads version 1 or below, moves
 * the stored translation DoFs to their present slots.
 */
#include "animation/runtime/HumanPose.h"

#include "animation/runtime/HandPoseOperations.h"

namespace kinetor
{
namespace human
{
void InitHumanPose(HumanPose& pose)
{
    pose.m_RootX = math::xform{};
    pose.m_LookAtPosition = math::float3{};
    pose.m_LookAtWeight = math::float4{};
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = math::xform{};
        goal.m_WeightT = 0;
        goal.m_WeightR = 0;
        goal.m_HintT = math::float3{};
        goal.m_HintWeightT = 0;
    }
    InitHandPose(pose.m_LeftHandPose);
    InitHandPose(pose.m_RightHandPose);
    for (float& muscle : pose.m_DoFArray)
        muscle = 0;
    for (math::float3& tdof : pose.m_TDoFArray)
        tdof = math::float3{};
}

void UpgradeTDoFArray(HumanPose& pose, size_t storedCount)
{
    // Above 20 the array already has all 21 entries; below that, the unread tail is zeroed before
    // slots move.
    if (storedCount > 20)
        return;
    for (size_t i = storedCount; i < size_t(kTDoFCount); ++i)
        pose.m_TDoFArray[i] = math::float3{};
    math::float3* t = pose.m_TDoFArray;
    // Slot 5 must reach slot 9 before slot 4 overwrites it.
    t[17] = t[7];
    t[13] = t[6];
    t[9] = t[5];
    t[5] = t[4];
}
} // namespace human
} // namespace kinetor
