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
float4 PostRotation(const skeleton::Skeleton& skeleton, int32_t node)
{
    const int32_t axes = skeleton.m_Node.Get()[node].m_AxesId;
    return axes >= 0 ? skeleton.m_AxesArray.Get()[axes].m_PostQ : math::kIdentityRotation;
}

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

float4 ArcRotation(const float4& u, const float4& v)
{
    float4 q = math::Cross(u, v);
    q.w = math::Dot3(u, v) + math::Length3(u) * math::Length3(v);
    return math::QuatNormalize(q);
}

float4 QuatNlerp(const float4& a, const float4& b, float w)
{
    return math::QuatNormalize(a + (math::QuatAlign(b, a) - a) * w);
}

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

void TwoBoneIK(float weight, const skeleton::Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& target,
               skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    math::xform* l = local.m_X.Get();
    math::xform* g = global.m_X.Get();
    const float4 startTop = l[top].q;
    const float4 startMiddle = l[middle].q;
    if (skeleton.m_Node.Get()[middle].m_AxesId >= 0)
    {
        // The middle joint starts from its twist alone, its bend eased by a tenth.
        float muscles[3];
        JointMusclesFromRotation(skeleton, local, middle, muscles);
        const float eased[3] = {muscles[0], 0.0f, 0.9f * muscles[2]};
        JointRotationFromMuscles(skeleton, local, eased, middle);
        RefreshChain(skeleton, local, global, end, middle);
    }
    const float4 upper = g[middle].t - g[top].t;
    const float4 lower = g[end].t - g[middle].t;
    const float4 normal = math::Cross(upper, lower);
    const float normalLength = math::Length3(normal);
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
    const float4 bend = math::QuatAxisAngle(axis.x, axis.y, axis.z, current - wanted);
    g[middle].q = math::QuatNormalize(math::QuatMul(bend, g[middle].q));
    skeleton::GlobalToLocalChain(skeleton, global, local, middle, middle);
    l[middle].q = QuatNlerp(startMiddle, l[middle].q, weight);
    RefreshChain(skeleton, local, global, end, middle);

    g[top].q = math::QuatNormalize(math::QuatMul(ArcRotation(g[end].t - g[top].t, target - g[top].t), g[top].q));
    skeleton::GlobalToLocalChain(skeleton, global, local, top, top);
    const float back = std::pow(1 - weight, 4.0f);
    l[top].q = QuatNlerp(l[top].q, startTop, back);
}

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
    const float strength = mLength > 2 * e ? weight : weight * (1 - (2 * e - mLength) / (2 * e - e));
    const float4 pull = math::QuatWeight(ArcRotation(m, k), strength);
    g[top].q = math::QuatNormalize(math::QuatMul(pull, g[top].q));
    skeleton::GlobalToLocalChain(skeleton, global, local, top, top);
}
} // namespace human
} // namespace kinetor
