/*
 * Solves look-at, limb goals, hints and end-bone rotations on a human skeleton. The local pose is
 * the result; the global pose is a working view that each step refreshes along the chain it is
 * about to read, since most steps write only a few nodes and leave those below them out of date.
 * SolveHumanIK drives everything: look-at first, then position and hint for each limb, then the
 * rotations of feet and hands. Global transforms above the hips must already be current on entry.
 */
#include "animation/runtime/HumanIK.h"

#include <algorithm>
#include <cmath>

#include "animation/runtime/Float4Math.h"
#include "animation/runtime/MuscleSpace.h"

namespace kinetor
{
namespace human
{
using math::float4;

namespace
{
// Rotation from the node's own frame to its muscle axes frame; a node without axes gets the
// identity, so callers need no special case.
float4 PostRotation(const skeleton::Skeleton& skeleton, int32_t node)
{
    const int32_t axes = skeleton.m_Node.Get()[node].m_AxesId;
    return axes >= 0 ? skeleton.m_AxesArray.Get()[axes].m_PostQ : math::kIdentityRotation;
}

// Law of cosines: the angle between sides a and b, opposite c. For a = b = 1, a c of 1.414 gives
// 90 degrees, while a c of 3 gives a cosine of -3.5, clamped to -1, which is a straight limb. The
// clamp keeps unreachable targets from producing NaN; a zero-length side gives angle 0.
float InteriorAngle(float a, float b, float c)
{
    const float denominator = 2 * a * b;
    const float cosine = denominator > 0 ? (a * a + b * b - c * c) / denominator : 1.0f;
    return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

void RefreshChain(const skeleton::Skeleton& skeleton, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global, int32_t from, int32_t to)
{
    skeleton::LocalToGlobalChain(skeleton, local, global, from, to);
}
} // namespace

// Shortest rotation taking u's direction to v's. Every term scales with |u||v|, so the inputs need
// not be unit length. For u = (1,0,0) and v = (0,1,0) the sum is (0,0,1,1), normalised to 90
// degrees about z. Exactly opposite or zero vectors give a zero sum, which QuatNormalize turns
// into the identity, meaning no turn.
float4 ArcRotation(const float4& u, const float4& v)
{
    float4 q = math::Cross(u, v);
    q.w = math::Dot3(u, v) + math::Length3(u) * math::Length3(v);
    return math::QuatNormalize(q);
}

// Aligning b first makes the blend take the short way round. The weight is not clamped here.
float4 QuatNlerp(const float4& a, const float4& b, float w)
{
    return math::QuatNormalize(a + (math::QuatAlign(b, a) - a) * w);
}

// An arm uses the elbow position itself. A leg uses the knee shifted by a quarter of the human
// scale against the y axis of the foot's axes frame. The global pose must be current, and the
// bones involved must exist, as their indices are not checked.
float4 GoalHintPosition(const Human& human, const skeleton::SkeletonPose& global, int32_t goal)
{
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    const math::xform* g = global.m_X.Get();
    if (goal >= kLeftHandGoal)
        return g[human.m_HumanBoneIndex[goal == kLeftHandGoal ? kLeftLowerArm : kRightLowerArm]].t;
    const int32_t knee = human.m_HumanBoneIndex[goal == kLeftFootGoal ? kLeftLowerLeg : kRightLowerLeg];
    const int32_t foot = human.m_HumanBoneIndex[goal == kLeftFootGoal ? kLeftFoot : kRightFoot];
    const float4 frame = math::QuatNormalize(math::QuatMul(g[foot].q, PostRotation(skeleton, foot)));
    const float4 y = math::QuatRotate(frame, float4{0, 1, 0, 0});
    return g[knee].t - y * (0.25f * human.m_Scale);
}

// Lengthens both bones as the target nears full reach. With factor 0.1, nothing happens up to r =
// 0.9; r = 1 gives s = 0.5 and k = 1.025; from r = 1.1 on, k stays at 1.1. Squaring s makes the
// onset gradual. Only local translations change, so the caller must refresh the global chain
// afterwards.
void LimbStretch(const skeleton::Skeleton&, int32_t top, int32_t middle, int32_t end, const float4& target, float factor,
                 skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    const math::xform* g = global.m_X.Get();
    const float reach = math::Length3(g[middle].t - g[top].t) + math::Length3(g[end].t - g[middle].t);
    if (reach <= 0 || factor <= 0)
        return;
    const float r = math::Length3(target - g[top].t) / reach;
    if (r <= 1 - factor)
        return;
    const float s = std::clamp((r - (1 - factor)) / (2 * factor), 0.0f, 1.0f);
    const float k = 1 + factor * s * s;
    math::xform* l = local.m_X.Get();
    l[middle].t = l[middle].t * k;
    l[end].t = l[end].t * k;
}

// Bends the middle joint until the top-to-end distance fits the target, then swings the top joint
// to point the limb at it. On return, the global transforms below top are out of date, and the
// global top rotation lacks the final blend, so refresh before reading them.
void TwoBoneIK(float weight, const skeleton::Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& target,
               skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    math::xform* l = local.m_X.Get();
    math::xform* g = global.m_X.Get();
    const float4 startTop = l[top].q;
    const float4 startMiddle = l[middle].q;
    // The middle joint starts from its twist and its bend eased by a tenth, without its
    // sideways turn.
    float muscles[3];
    JointMusclesFromRotation(skeleton, local, middle, muscles);
    const float eased[3] = {muscles[0], 0.0f, 0.9f * muscles[2]};
    JointRotationFromMuscles(skeleton, local, eased, middle);
    RefreshChain(skeleton, local, global, end, middle);
    const float4 upper = g[middle].t - g[top].t;
    const float4 lower = g[end].t - g[middle].t;
    const float4 normal = math::Cross(upper, lower);
    const float normalLength = math::Length3(normal);
    // Written as a negated comparison so that a NaN length also takes this exit.
    if (!(normalLength >= 1e-6f))
    {
        // No bend plane: the limb keeps its rotations.
        l[middle].q = startMiddle;
        RefreshChain(skeleton, local, global, end, middle);
        return;
    }
    const float a = math::Length3(upper);
    const float b = math::Length3(lower);
    const float current = InteriorAngle(a, b, math::Length3(g[end].t - g[top].t));
    const float wanted = InteriorAngle(a, b, math::Length3(target - g[top].t));
    const float4 axis = normal * (1.0f / normalLength);
    // The normal is upper × lower, so a positive angle closes the joint. Going from a current 150
    // degrees to a wanted 90 turns the lower bone by +60.
    const float4 bend = math::QuatAxisAngle(axis.x, axis.y, axis.z, current - wanted);
    g[middle].q = math::QuatNormalize(math::QuatMul(bend, g[middle].q));
    skeleton::GlobalToLocalChain(skeleton, global, local, middle, middle);
    l[middle].q = QuatNlerp(startMiddle, l[middle].q, weight);
    RefreshChain(skeleton, local, global, end, middle);

    // Aims with the end position refreshed after the weighted bend, so the swing fits the limb as
    // it really is.
    g[top].q = math::QuatNormalize(math::QuatMul(ArcRotation(g[end].t - g[top].t, target - g[top].t), g[top].q));
    skeleton::GlobalToLocalChain(skeleton, global, local, top, top);
    // Fades the swing in quickly: at weight 0.5 only 0.0625 of the starting rotation returns, at 0
    // all of it and at 1 none.
    const float back = std::pow(1 - weight, 4.0f);
    l[top].q = QuatNlerp(l[top].q, startTop, back);
}

// Turns the limb about the line from top to end, so the middle joint moves toward the hint while
// the end stays in place. Both offsets are first stripped of their part along that line, which is
// what confines the rotation to this axis.
void PullTowardHint(const skeleton::Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& hint,
                    skeleton::SkeletonPose& local, skeleton::SkeletonPose& global, float weight, float epsilon)
{
    math::xform* g = global.m_X.Get();
    const float4 limb = g[end].t - g[top].t;
    if (math::Length3(limb) <= 0)
        return;
    const float4 u = math::Normalize3(limb);
    const float4 toMiddle = g[middle].t - g[top].t;
    const float4 toHint = hint - g[top].t;
    const float4 m = toMiddle - u * math::Dot3(toMiddle, u);
    const float4 k = toHint - u * math::Dot3(toHint, u);
    const float mLength = math::Length3(m);
    if (mLength <= 0 || math::Length3(k) <= 0)
        return;
    const float e = epsilon * (math::Length3(toMiddle) + math::Length3(g[end].t - g[middle].t));
    if (mLength <= e)
        return;
    // Fades the pull out as the limb straightens, where the bend direction becomes unsteady. With
    // epsilon 0.05 and bones totalling 1, e is 0.05: an offset of 0.075 gets half the weight, and
    // from 0.1 on all of it.
    const float strength = mLength > 2 * e ? weight : weight * (1 - (2 * e - mLength) / (2 * e - e));
    const float4 pull = math::QuatWeight(ArcRotation(m, k), strength);
    g[top].q = math::QuatNormalize(math::QuatMul(pull, g[top].q));
    skeleton::GlobalToLocalChain(skeleton, global, local, top, top);
}

// The rotation is global and is re-expressed relative to the parent, so the parent's global
// rotation must be current.
void SetGoalBoneRotation(const Human& human, const float4& rotation, int32_t goal, skeleton::SkeletonPose& local,
                         skeleton::SkeletonPose& global, skeleton::SkeletonPose& scratch)
{
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    const int32_t end = human.m_HumanBoneIndex[GoalBone(goal)];
    const int32_t parent = skeleton.m_Node.Get()[end].m_ParentId;
    const float4 parentRotation = parent >= 0 ? global.m_X.Get()[parent].q : math::kIdentityRotation;
    local.m_X.Get()[end].q = math::QuatNormalize(math::QuatMul(math::QuatConj(parentRotation), rotation));
    const int32_t middleBone = goal == kLeftFootGoal ? kLeftLowerLeg : goal == kRightFootGoal ? kRightLowerLeg : goal == kLeftHandGoal ? kLeftLowerArm : kRightLowerArm;
    HandOverTwist(human, local, scratch, middleBone, GoalBone(goal), 1, 0.05f);
}

// Finds the point now looked at, at the target's distance along the negative gaze axis, and
// returns the rotation about pivot that brings it in line with the target. When pivot and gaze
// origin differ, one turn can leave a remainder, because the two points lie at different distances
// from the pivot.
float4 AimBone(const float4& pivot, const float4& gazeOrigin, const float4& gazeRotation, const float4& gazeAxis, const float4& target,
               float weight)
{
    const float distance = math::Length3(target - gazeOrigin);
    const float4 gazed = gazeOrigin - math::QuatRotate(gazeRotation, gazeAxis * distance);
    return math::QuatWeight(ArcRotation(gazed - pivot, target - pivot), weight);
}

namespace
{
// Rows follow the goal indices; columns are top, middle and end joint.
constexpr int32_t kLimbBones[kGoalCount][3] = {{kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                               {kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                               {kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                               {kRightUpperArm, kRightLowerArm, kRightHand}};

float Clamp01(float w) { return std::clamp(w, 0.0f, 1.0f); }

struct Gaze
{
    float4 origin;
    float4 rotation;
};

// The look-at bones turn, each by its weight, toward the target from the gaze they see.
void TurnToward(const Human& human, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global, int32_t bone, const float4& target,
                float weight, const Gaze& gaze)
{
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    const int32_t node = human.m_HumanBoneIndex[bone];
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    skeleton::LocalToGlobalChain(skeleton, local, global, node, hips);
    math::xform* g = global.m_X.Get();
    const float4 aim = AimBone(g[node].t, gaze.origin, gaze.rotation, float4{0, 1, 0, 0}, target, weight);
    g[node].q = math::QuatNormalize(math::QuatMul(aim, g[node].q));
    skeleton::GlobalToLocalRotationChain(skeleton, global, local, node, node);
}

// Where the head looks from and how it is turned, on the current global pose.
Gaze HeadGaze(const Human& human, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    const int32_t head = human.m_HumanBoneIndex[kHead];
    skeleton::LocalToGlobalChain(skeleton, local, global, head, human.m_HumanBoneIndex[kHips]);
    const math::xform& g = global.m_X.Get()[head];
    // Fallback origin is the head joint, used unless both eyes and a reference pose are present.
    Gaze gaze{g.t, math::QuatNormalize(math::QuatMul(g.q, PostRotation(skeleton, head)))};
    const int32_t left = human.m_HumanBoneIndex[kLeftEye];
    const int32_t right = human.m_HumanBoneIndex[kRightEye];
    if (left >= 0 && right >= 0 && !human.m_SkeletonPose.IsNull())
    {
        // The eyes' reference positions are relative to the head in the reference pose.
        const math::xform* reference = human.m_SkeletonPose->m_X.Get();
        const float4 middle = (reference[left].t + reference[right].t) * 0.5f;
        gaze.origin = g.t + math::QuatRotate(g.q, g.s * middle);
    }
    return gaze;
}

// A target further from the current gaze than the limit (1 − clamp) × 180 degrees is pulled
// back toward the gaze by the excess angle's share.
float4 ClampedLookAtTarget(const Gaze& gaze, const float4& target, float clampWeight)
{
    const float4 toTarget = target - gaze.origin;
    const float distance = math::Length3(toTarget);
    if (distance <= 0)
        return target;
    const float4 forward = -math::QuatRotate(gaze.rotation, float4{0, 1, 0, 0});
    const float4 aim = ArcRotation(forward, toTarget);
    // Half angles are compared because aim.w is the cosine of half the turn. With a clamp weight
    // of 0.5 the limit is 90 degrees; a target at 120 has an excess of 0.25 and lands near 90. A
    // weight of 1 pulls it straight ahead, and 0 leaves it alone.
    const float halfLimit = 0.5f * (1 - clampWeight) * 3.14159265f;
    const float cosHalf = std::clamp(aim.w, -1.0f, 1.0f);
    if (cosHalf >= std::cos(halfLimit))
        return target;
    const float angle = 2 * std::acos(cosHalf);
    const float excess = (angle - 2 * halfLimit) / angle;
    const float4 pulled = QuatNlerp(aim, math::kIdentityRotation, excess);
    return gaze.origin + math::QuatRotate(pulled, forward) * distance;
}

void SolveLookAt(const Human& human, const HumanPose& work, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    const float clampWeight = Clamp01(work.m_LookAtWeight.x);
    const float bodyWeight = Clamp01(work.m_LookAtWeight.y);
    const float headWeight = Clamp01(work.m_LookAtWeight.z);
    const float eyesWeight = Clamp01(work.m_LookAtWeight.w);
    const int32_t* bones = human.m_HumanBoneIndex;
    // Clamped once, before any bone turns; otherwise the limit would travel along with the head.
    const float4 target = ClampedLookAtTarget(HeadGaze(human, local, global), math::SlotCast<float4>(work.m_LookAtPosition), clampWeight);
    if (bodyWeight > 0)
    {
        // Chains may lack some of these bones. The last one present takes the full body weight and
        // those before it half, each seeing the gaze its predecessors left.
        const int32_t spineBones[3] = {kSpine, kChest, kUpperChest};
        int32_t present[3];
        int32_t count = 0;
        for (int32_t bone : spineBones)
            if (bones[bone] >= 0)
                present[count++] = bone;
        for (int32_t i = 0; i < count; ++i)
            TurnToward(human, local, global, present[i], target, i + 1 < count ? bodyWeight * 0.5f : bodyWeight, HeadGaze(human, local, global));
    }
    if (headWeight > 0)
    {
        if (bones[kNeck] >= 0)
            TurnToward(human, local, global, kNeck, target, headWeight * 0.5f, HeadGaze(human, local, global));
        // Repeated because the eyes sit away from the head joint, so each pass removes part of the
        // remaining error. The weight is squared to make up for the repetition: 0.5 becomes 0.25
        // per pass.
        for (int i = 0; i < 3; ++i)
            TurnToward(human, local, global, kHead, target, headWeight * headWeight, HeadGaze(human, local, global));
    }
    if (eyesWeight > 0)
    {
        const skeleton::Skeleton& skeleton = *human.m_Skeleton;
        for (int32_t eye : {kLeftEye, kRightEye})
        {
            const int32_t node = bones[eye];
            if (node < 0)
                continue;
            // The head may just have turned, so the eye's gaze must be rebuilt from a fresh chain.
            skeleton::LocalToGlobalChain(skeleton, local, global, node, bones[kHips]);
            const math::xform& g = global.m_X.Get()[node];
            TurnToward(human, local, global, eye, target, eyesWeight, Gaze{g.t, math::QuatNormalize(math::QuatMul(g.q, PostRotation(skeleton, node)))});
        }
    }
}
} // namespace

void SolveHumanIK(const Human& human, const HumanPose& work, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global,
                  skeleton::SkeletonPose& scratch)
{
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    const int32_t* bones = human.m_HumanBoneIndex;
    const int32_t hips = bones[kHips];
    // Look-at precedes the limbs because turning the spine carries the arms along and would drag a
    // solved hand off its goal.
    if (Clamp01(work.m_LookAtWeight.x) > 0 && bones[kHead] >= 0)
        SolveLookAt(human, work, local, global);
    for (int32_t goal = 0; goal < kGoalCount; ++goal)
    {
        const int32_t top = bones[kLimbBones[goal][0]];
        const int32_t middle = bones[kLimbBones[goal][1]];
        const int32_t end = bones[kLimbBones[goal][2]];
        const HumanGoal& g = work.m_GoalArray[goal];
        if (g.m_WeightT > 0)
        {
            const float w = Clamp01(g.m_WeightT);
            skeleton::LocalToGlobalChain(skeleton, local, global, end, hips);
            const float4 position = g.m_X.t;
            // The stretch aims at a weighted point, while TwoBoneIK below receives the full goal
            // position since it applies the weight itself.
            const float4 stretchTarget = math::Lerp(global.m_X.Get()[end].t, position, w);
            const float factor = w * (goal < kLeftHandGoal ? human.m_LegStretch : human.m_ArmStretch);
            LimbStretch(skeleton, top, middle, end, stretchTarget, factor, local, global);
            // Needed because LimbStretch changed local translations only.
            skeleton::LocalToGlobalChain(skeleton, local, global, end, top);
            TwoBoneIK(w, skeleton, top, middle, end, position, local, global);
        }
        if (g.m_HintWeightT > 0)
        {
            skeleton::LocalToGlobalChain(skeleton, local, global, end, top);
            PullTowardHint(skeleton, top, middle, end, math::SlotCast<float4>(g.m_HintT), local, global, Clamp01(g.m_HintWeightT), 0.05f);
        }
    }
    // A separate loop after all positions, since bending a limb afterwards would turn its end bone
    // away from the rotation set here.
    for (int32_t goal = 0; goal < kGoalCount; ++goal)
    {
        const HumanGoal& g = work.m_GoalArray[goal];
        if (!(g.m_WeightR > 0))
            continue;
        const int32_t end = bones[kLimbBones[goal][2]];
        skeleton::LocalToGlobalChain(skeleton, local, global, end, hips);
        const float4 post = PostRotation(skeleton, end);
        // Goal rotations are given in the bone's axes frame, so the blend happens there and the
        // conjugate of post takes the result back to the bone's own frame.
        const float4 current = math::QuatNormalize(math::QuatMul(global.m_X.Get()[end].q, post));
        const float4 r = QuatNlerp(current, g.m_X.q, Clamp01(g.m_WeightR));
        SetGoalBoneRotation(human, math::QuatNormalize(math::QuatMul(r, math::QuatConj(post))), goal, local, global, scratch);
    }
}
} // namespace human
} // namespace kinetor
