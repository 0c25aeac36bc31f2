/*
 * Turns muscle values into joint rotations on a human's own skeleton, then hangs that skeleton
 * from its centre of mass. HumanPoseToSkeleton places the root and goals in a copy of pose a, sets
 * the joints through ApplyMuscles, rebuilds the global pose and lets BodyTransform measure where
 * the body ended up. The hips are rewritten relative to that body, so the pose's root, stored in
 * node 0, places the mass centre and not the hips. A second pose, when given, replaces the muscles
 * afterwards without the body being measured again.
 */
#include "animation/runtime/HumanSkeleton.h"

#include <cmath>

#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HandPoseOperations.h"
#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/MuscleSpace.h"

namespace kinetor
{
namespace human
{
using namespace math;

namespace
{
// The rotation whose matrix has the columns x, y and z.
float4 QuatFromColumns(const float4& x, const float4& y, const float4& z)
{
    // The columns must be orthonormal. The trace is then 4w² - 1, so a positive one means |w|
    // above 0.5, large enough to divide by. Otherwise the largest diagonal element picks the
    // component to solve first, which keeps s away from 0. A half turn about y has the diagonal
    // -1, 1, -1: the trace is -1, y.y is largest, s is 4 and the result is (0, 1, 0, 0).
    const float trace = x.x + y.y + z.z;
    float4 q;
    if (trace > 0)
    {
        const float s = std::sqrt(trace + 1) * 2;
        q = float4{(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s};
    }
    else if (x.x > y.y && x.x > z.z)
    {
        const float s = std::sqrt(1 + x.x - y.y - z.z) * 2;
        q = float4{0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    }
    else if (y.y > z.z)
    {
        const float s = std::sqrt(1 + y.y - x.x - z.z) * 2;
        q = float4{(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s};
    }
    else
    {
        const float s = std::sqrt(1 + z.z - x.x - y.y) * 2;
        q = float4{(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s};
    }
    return QuatNormalize(q);
}

// A view of a global pose by human bone; it owns nothing. P and Mid do not check the bone's node:
// ask Has first for a bone that may be missing, since -1 would read before the array.
struct BonePositions
{
    const Human& human;
    const xform* g;
    bool Has(int32_t bone) const { return human.m_HumanBoneIndex[bone] != -1; }
    float4 P(int32_t bone) const { return g[human.m_HumanBoneIndex[bone]].t; }
    float4 Mid(int32_t a, int32_t b) const { return (P(a) + P(b)) * 0.5f; }
    bool HasNeckAndShoulders() const { return Has(kNeck) && Has(kLeftShoulder) && Has(kRightShoulder); }
};

// Estimates where a bone's mass sits from the joints around it; the default case takes the bone's
// own joint. In each case the factors sum to 1, so the result moves along with the skeleton.
float4 MassCentre(const BonePositions& b, int32_t bone)
{
    switch (bone)
    {
        case kHips: return (b.P(kLeftUpperLeg) + b.P(kRightUpperLeg) + b.P(kSpine)) * (1.0f / 3);
        case kLeftUpperLeg: return b.Mid(kLeftUpperLeg, kLeftLowerLeg);
        case kRightUpperLeg: return b.Mid(kRightUpperLeg, kRightLowerLeg);
        case kLeftLowerLeg: return b.Mid(kLeftLowerLeg, kLeftFoot);
        case kRightLowerLeg: return b.Mid(kRightLowerLeg, kRightFoot);
        case kLeftShoulder: return b.Mid(kLeftShoulder, kLeftUpperArm);
        case kRightShoulder: return b.Mid(kRightShoulder, kRightUpperArm);
        case kLeftUpperArm: return b.Mid(kLeftUpperArm, kLeftLowerArm);
        case kRightUpperArm: return b.Mid(kRightUpperArm, kRightLowerArm);
        case kLeftLowerArm: return b.Mid(kLeftLowerArm, kLeftHand);
        case kRightLowerArm: return b.Mid(kRightLowerArm, kRightHand);
        case kSpine:
            if (b.Has(kChest))
                return b.Mid(kSpine, kChest);
            // Without a chest the centre is drawn close to the shoulders. With the spine at height
            // 1 and both upper arms at 1.4 it lies at 0.1 + 0.9 · 1.4 = 1.36.
            return b.P(kSpine) * 0.1f + (b.P(kLeftUpperArm) + b.P(kRightUpperArm)) * 0.45f;
        case kChest:
            if (b.Has(kUpperChest))
                return b.Mid(kChest, kUpperChest);
            // The four-point average needs neck and both shoulders; if one is missing, the upper
            // arms, read without a check, take their place.
            if (b.HasNeckAndShoulders())
                return (b.P(kChest) + b.P(kNeck) + b.P(kLeftShoulder) + b.P(kRightShoulder)) * 0.25f;
            return (b.P(kChest) + b.P(kLeftUpperArm) + b.P(kRightUpperArm)) * (1.0f / 3);
        case kUpperChest:
            if (b.HasNeckAndShoulders())
                return (b.P(kUpperChest) + b.P(kNeck) + b.P(kLeftShoulder) + b.P(kRightShoulder)) * 0.25f;
            return (b.P(kUpperChest) + b.P(kLeftUpperArm) + b.P(kRightUpperArm)) * (1.0f / 3);
        case kNeck: return b.Mid(kNeck, kHead);
        default: return b.P(bone);
    }
}

// Missing optional bones hand their muscles on (on the work pose, in this order).
void FoldMissingBoneMuscles(const Human& human, float* m)
{
    auto missing = [&human](int32_t bone) { return human.m_HumanBoneIndex[bone] == -1; };
    // The source is cleared once its share is added, so folding an already folded array changes
    // nothing. What the share leaves out is dropped.
    auto move = [m](int32_t to, int32_t from, float share) {
        m[to] += share * m[from];
        m[from] = 0;
    };
    if (missing(kNeck))
        for (int32_t i = 0; i < 3; ++i)
            move(12 + i, 9 + i, 1.0f);
    // This must run before the chest is tested, so that the upper chest still reaches the spine
    // when both are missing: 0.4 in the upper chest and 0.2 in the chest give 0.2 + 0.5 · 0.4 =
    // 0.4, which then goes whole to the spine.
    if (missing(kUpperChest))
        for (int32_t i = 0; i < 3; ++i)
            move(3 + i, 6 + i, 0.5f);
    if (missing(kChest))
        for (int32_t i = 0; i < 3; ++i)
            move(0 + i, 3 + i, 1.0f);
    if (missing(kLeftShoulder))
    {
        move(39, 37, 0.15f);
        move(40, 38, 0.28125f);
    }
    if (missing(kRightShoulder))
    {
        move(48, 46, 0.15f);
        move(49, 47, 0.28125f);
    }
}

// Adds the translation DoFs to the positions in local, so the joint rotations must be set first
// and each bone must start from its reference position. global is working storage: entries along
// the chains are overwritten, and it has to be rebuilt before it is read as a whole pose.
void ApplyTranslationDoFs(const Human& human, const HumanPose& work, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    const skeleton::Skeleton& sk = *human.m_Skeleton;
    const skeleton::SkeletonNode* nodes = sk.m_Node.Get();
    xform* g = global.m_X.Get();
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        const int32_t bone = TranslationDoFBone(i);
        const int32_t parentBone = HumanBoneParent(bone);
        const int32_t node = human.m_HumanBoneIndex[bone];
        const int32_t parentNode = human.m_HumanBoneIndex[parentBone];
        if (node == -1 || parentNode == -1)
            continue;
        // The chain from the parent bone down, relative to the parent bone's own parent.
        const int32_t above = nodes[parentNode].m_ParentId;
        // Only the bone's local transform is wanted, and whatever lies above the chain cancels out
        // of it, so the identity can replace the true global.
        if (above != -1)
            g[above] = xform{};
        skeleton::LocalToGlobalChain(sk, local, global, node, parentNode);
        const int32_t axesIndex = nodes[parentNode].m_AxesId;
        const float4 post = axesIndex != -1 ? sk.m_AxesArray.Get()[axesIndex].m_PostQ : kIdentityRotation;
        const float4 r = QuatNormalize(QuatMul(g[parentNode].q, post));
        // The DoF is in units of the human's scale, along the parent bone's joint axes: with a
        // scale of 0.9, a value of 0.1 moves the bone by 0.09 before the parent's own scale is
        // applied.
        const float4 offset = SlotCast<float4>(work.m_TDoFArray[i]) * human.m_Scale;
        g[node].t += QuatRotate(r, g[parentNode].s * offset);
        // Only this node returns to local space; its descendants keep their local transforms and
        // move with it.
        skeleton::GlobalToLocalChain(sk, global, local, node, node);
    }
}

// Puts the bones that translation DoFs move back at their reference positions.
void RestoreTranslationDoFBones(const Human& human, skeleton::SkeletonPose& local)
{
    const xform* reference = human.m_SkeletonPose->m_X.Get();
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        const int32_t node = human.m_HumanBoneIndex[TranslationDoFBone(i)];
        if (node != -1)
            local.m_X.Get()[node].t = reference[node].t;
    }
}

// Sets the joints of the mapped bones from bone 1 on. Folding changes work, so it must be a copy
// of the caller's pose. Rotations come before the translation DoFs, whose offsets are turned by
// the parent's new rotation.
void ApplyMuscles(const Human& human, HumanPose& work, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    const skeleton::Skeleton& sk = *human.m_Skeleton;
    FoldMissingBoneMuscles(human, work.m_DoFArray);
    for (int32_t bone = 1; bone < kBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        if (node == -1)
            continue;
        float m[3];
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            const int32_t muscle = BoneMuscle(bone, axis);
            m[axis] = muscle != -1 ? work.m_DoFArray[muscle] : 0.0f;
        }
        JointRotationFromMuscles(sk, local, m, node);
    }
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        ApplyFingerMuscles(*human.m_LeftHand, sk, work.m_LeftHandPose, local);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        ApplyFingerMuscles(*human.m_RightHand, sk, work.m_RightHandPose, local);
    if (human.m_HasTDoF)
        ApplyTranslationDoFs(human, work, local, global);
}
} // namespace

// The position is the mass-weighted mean over the mapped bones, so a missing bone drops out of
// both sums. Hips, upper legs, upper arms and the other joints read without a check must be
// mapped.
xform BodyTransform(const Human& human, const skeleton::SkeletonPose& global)
{
    const BonePositions b{human, global.m_X.Get()};
    float4 sum{0, 0, 0, 0};
    float massSum = 0;
    for (int32_t bone = 0; bone < kBoneCount; ++bone)
    {
        if (!b.Has(bone))
            continue;
        const float mass = human.m_HumanBoneMass[bone];
        sum += MassCentre(b, bone) * mass;
        massSum += mass;
    }
    xform body;
    // Without mass the centre is undefined: the hips stand in for it.
    body.t = massSum > 0 ? sum * (1.0f / massSum) : b.P(kHips);
    body.t.w = 0;

    // Right sums the leg and arm directions, so a twist between pelvis and shoulders is averaged.
    // It need not be perpendicular to up, which is why side is computed again from up and forward.
    const float4 up = Normalize3((b.P(kLeftUpperArm) + b.P(kRightUpperArm)) * 0.5f - (b.P(kLeftUpperLeg) + b.P(kRightUpperLeg)) * 0.5f);
    const float4 right =
        Normalize3((b.P(kRightUpperLeg) - b.P(kLeftUpperLeg)) + (b.P(kRightUpperArm) - b.P(kLeftUpperArm)));
    const float4 forward = Normalize3(Cross(right, up));
    const float4 side = Cross(up, forward);
    // Removing m_RootX's rotation makes it the zero of the orientation: a body frame equal to
    // m_RootX.q gives the identity.
    body.q = QuatNormalize(QuatMul(QuatFromColumns(side, up, forward), QuatConj(human.m_RootX.q)));
    return body;
}

void HumanPoseToSkeleton(const Human& human, const HumanPose& a, const HumanPose* b, const xform& avatarX, HumanPose& work,
                         skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    const skeleton::Skeleton& sk = *human.m_Skeleton;
    const float scale = human.m_Scale;
    CopyHumanPose(work, a);

    // Scaling comes before avatarX, so the avatar's own translation is not scaled: with a scale of
    // 0.9, a root at height 1 under an unrotated, unscaled avatar at height 2 lands at 2.9.
    work.m_RootX.t *= scale;
    work.m_RootX = XformMul(avatarX, work.m_RootX);

    const HumanPose& goals = b != nullptr ? *b : a;
    for (int32_t i = 0; i < kGoalCount; ++i)
    {
        xform goal = goals.m_GoalArray[i].m_X;
        goal.t *= scale;
        goal = XformMul(avatarX, goal);
        if (i == kLeftFootGoal || i == kRightFootGoal)
        {
            // The goal sits at the ankle: move back along the foot by its length.
            const int32_t node = human.m_HumanBoneIndex[GoalBone(i)];
            const int32_t axesIndex = node != -1 ? sk.m_Node.Get()[node].m_AxesId : -1;
            const float length = axesIndex != -1 ? sk.m_AxesArray.Get()[axesIndex].m_Length : 0.0f;
            // With a length of 0.1, no rotation and scale 1, a goal at x = 0.5 moves to 0.4. A
            // foot without axes has length 0 and its goal stays.
            goal.t += QuatRotate(goal.q, goal.s * float4{-length, 0, 0, 0});
        }
        work.m_GoalArray[i].m_X = goal;
    }

    skeleton::CopyPose(*human.m_SkeletonPose, local);
    ApplyMuscles(human, work, local, global);

    skeleton::LocalPoseToGlobal(sk, local, global);
    const xform body = BodyTransform(human, global);

    const int32_t hips = human.m_HumanBoneIndex[kHips];
    const xform& hipsGlobal = global.m_X.Get()[hips];
    xform& hipsLocal = local.m_X.Get()[hips];
    const float4 inverse = QuatConj(body.q);
    // The hips are expressed relative to the measured body, as if node 0, which receives the root
    // below, were their parent. With the mass centre at height 1 and the hips at 0.9, unrotated,
    // the local height is -0.1.
    hipsLocal.t = QuatRotate(inverse, hipsGlobal.t - body.t);
    hipsLocal.q = QuatMul(inverse, hipsGlobal.q);
    hipsLocal.s = hipsGlobal.s;

    if (b != nullptr)
    {
        // Only the values come from b, because the root and goals already placed in work must
        // survive. The hips keep the offset from the mass centre that pose a gave them.
        CopyHumanPose(work, *b, true);
        // A DoF moves its bone from the reference position: B's DoFs replace A's instead of
        // adding to them (B is often A itself, which would move every bone twice).
        if (human.m_HasTDoF)
            RestoreTranslationDoFBones(human, local);
        ApplyMuscles(human, work, local, global);
    }
    // global is not rebuilt after this, so it does not show the final root.
    local.m_X.Get()[0] = work.m_RootX;
}
} // namespace human
} // namespace kinetor
