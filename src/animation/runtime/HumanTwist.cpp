/*
 * Moves twist, the rotation about a bone's own x axis, from one joint of a limb to its neighbour.
 * HandOverTwist and ScaleJointTwist follow the same steps: remember the child's rotation relative
 * to the parent joint's parent, change the parent joint's twist, turn its axis back to the old
 * direction, then derive the child's local rotation anew so that its orientation stays. Results go
 * to local; scratch only carries the chain rotations between the steps.
 */
#include <cmath>

#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanIK.h"
#include "animation/runtime/MuscleSpace.h"

namespace kinetor
{
namespace human
{
using math::float4;

namespace
{
// Null when the node has no axes, which callers must test before they use the result. The node
// index itself is not checked.
const skeleton::SkeletonAxes* AxesOf(const skeleton::Skeleton& skeleton, int32_t node)
{
    const int32_t axes = skeleton.m_Node.Get()[node].m_AxesId;
    return axes >= 0 ? &skeleton.m_AxesArray.Get()[axes] : nullptr;
}

int32_t ParentNode(const skeleton::Skeleton& skeleton, int32_t node) { return skeleton.m_Node.Get()[node].m_ParentId; }

// Rotations of the chain from b up to a, relative to a's parent (identity in the scratch).
void ChainRotations(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& local, skeleton::SkeletonPose& scratch, int32_t a, int32_t b)
{
    const int32_t parent = ParentNode(skeleton, a);
    if (parent >= 0)
        scratch.m_X.Get()[parent].q = math::kIdentityRotation;
    skeleton::LocalToGlobalRotationChain(skeleton, local, scratch, b, a);
}

// Puts b's remembered rotation (relative to a's parent) back after a changed.
void KeepChildOrientation(const skeleton::Skeleton& skeleton, skeleton::SkeletonPose& local, skeleton::SkeletonPose& scratch, int32_t a,
                          int32_t b, const float4& remembered)
{
    // The chain is run again because a has changed, and b's local rotation must be derived against
    // its parent's new rotation. If a gained 20° of twist about an axis it shares with b, b's
    // local rotation loses 20°.
    ChainRotations(skeleton, local, scratch, a, b);
    scratch.m_X.Get()[b].q = remembered;
    skeleton::GlobalToLocalRotationChain(skeleton, scratch, local, b, b);
}

// The direction of the bone's x axis, its twist axis, under the rotation q; post carries the joint
// axes into the node's space.
float4 XAxis(const float4& q, const float4& post) { return math::QuatRotate(math::QuatNormalize(math::QuatMul(q, post)), float4{1, 0, 0, 0}); }
} // namespace

void RestoreBoneAxis(const skeleton::Skeleton& skeleton, const float4& oldRotation, float4& newRotation, int32_t node)
{
    const skeleton::SkeletonAxes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return;
    // Both directions are in the space the rotations map to, so the correcting arc is applied from
    // the left. It changes where the bone points and leaves the new twist about it.
    const float4 a = XAxis(oldRotation, axes->m_PostQ);
    const float4 b = XAxis(newRotation, axes->m_PostQ);
    newRotation = math::QuatNormalize(math::QuatMul(ArcRotation(b, a), newRotation));
}

// Adds the end bone's twist to the middle bone while the end bone keeps its orientation. At a bent
// joint the two twist axes differ and a remainder can be left, so each pass measures again and
// stops below thresholdDegrees. A missing bone or missing axes leave local unchanged.
void HandOverTwist(const Human& human, skeleton::SkeletonPose& local, skeleton::SkeletonPose& scratch, int32_t middleBone, int32_t endBone,
                   int32_t passes, float thresholdDegrees)
{
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    const int32_t a = human.m_HumanBoneIndex[middleBone];
    const int32_t b = human.m_HumanBoneIndex[endBone];
    if (a < 0 || b < 0)
        return;
    const skeleton::SkeletonAxes* axesA = AxesOf(skeleton, a);
    const skeleton::SkeletonAxes* axesB = AxesOf(skeleton, b);
    if (axesA == nullptr || axesB == nullptr)
        return;
    math::xform* l = local.m_X.Get();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        ChainRotations(skeleton, local, scratch, a, b);
        const float4 remembered = scratch.m_X.Get()[b].q;
        const float4 rb = math::QuatMul(math::QuatMul(math::QuatConj(axesB->m_PreQ), l[b].q), axesB->m_PostQ);
        // In joint axes the twist is 2·atan(x / w), which a bend about y and z does not enter: x =
        // 0.5 and w = 0.866 give 60°.
        const float theta = 2 * std::atan(rb.x / math::SafeQuatW(rb.w));
        const float degrees = std::fabs(theta) * 57.29578f;
        if (degrees < thresholdDegrees || (pass >= 2 && degrees > 360))
            return;
        float4 ra = math::QuatMul(math::QuatMul(math::QuatConj(axesA->m_PreQ), l[a].q), axesA->m_PostQ);
        // Multiplied from the right, the turn is about the bone's own x axis and keeps its
        // direction.
        ra = math::QuatMul(ra, math::QuatAxisAngle(1, 0, 0, theta));
        float4 q1 = math::QuatNormalize(math::QuatMul(math::QuatMul(axesA->m_PreQ, ra), math::QuatConj(axesA->m_PostQ)));
        RestoreBoneAxis(skeleton, l[a].q, q1, a);
        l[a].q = q1;
        KeepChildOrientation(skeleton, local, scratch, a, b, remembered);
    }
}

// Keeps share of the twist at boneA and lets boneB take up the rest: with a share of 0.25, a twist
// muscle of 0.8 becomes 0.2. boneB needs no axes, since only its orientation is remembered.
void ScaleJointTwist(const Human& human, skeleton::SkeletonPose& local, skeleton::SkeletonPose& scratch, int32_t boneA, int32_t boneB,
                     float share)
{
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    const int32_t a = human.m_HumanBoneIndex[boneA];
    const int32_t b = human.m_HumanBoneIndex[boneB];
    if (a < 0 || b < 0 || AxesOf(skeleton, a) == nullptr)
        return;
    ChainRotations(skeleton, local, scratch, a, b);
    const float4 remembered = scratch.m_X.Get()[b].q;
    math::xform* l = local.m_X.Get();
    // Taken before JointRotationFromMuscles overwrites the joint: the way through muscle values
    // can shift the bone's direction, and RestoreBoneAxis needs the old one.
    const float4 q0 = l[a].q;
    float muscles[3];
    JointMusclesFromRotation(skeleton, local, a, muscles);
    muscles[0] *= share;
    JointRotationFromMuscles(skeleton, local, muscles, a);
    float4 q1 = l[a].q;
    RestoreBoneAxis(skeleton, q0, q1, a);
    l[a].q = q1;
    KeepChildOrientation(skeleton, local, scratch, a, b, remembered);
}

// Each limb is done from its outer joint inward. The lower arm first passes its excess to the
// hand, then receives the upper arm's. In the other order, twist arriving from the upper arm would
// be scaled again by the lower arm's share and partly passed on to the hand.
void DistributeLimbTwist(const Human& human, skeleton::SkeletonPose& local, skeleton::SkeletonPose& scratch)
{
    ScaleJointTwist(human, local, scratch, kLeftLowerArm, kLeftHand, human.m_ForearmTwist);
    ScaleJointTwist(human, local, scratch, kLeftUpperArm, kLeftLowerArm, human.m_UpperArmTwist);
    ScaleJointTwist(human, local, scratch, kRightLowerArm, kRightHand, human.m_ForearmTwist);
    ScaleJointTwist(human, local, scratch, kRightUpperArm, kRightLowerArm, human.m_UpperArmTwist);
    ScaleJointTwist(human, local, scratch, kLeftLowerLeg, kLeftFoot, human.m_LowerLegTwist);
    ScaleJointTwist(human, local, scratch, kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist);
    ScaleJointTwist(human, local, scratch, kRightLowerLeg, kRightFoot, human.m_LowerLegTwist);
    ScaleJointTwist(human, local, scratch, kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist);
}
} // namespace human
} // namespace kinetor
