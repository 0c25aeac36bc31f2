/*
 * Turns a joint's three muscle values into its local rotation and reads them back. For axes of a
 * type other than 3, the limits scale a muscle to an angle, the tangents of the half angles form a
 * quaternion with w = 1, and the pre- and post-rotations frame it. Type 3 composes Euler angles
 * instead, and a node without axes uses the muscles directly as quaternion parts. Reading back
 * strips the pre- and post-rotation first and applies the limits last.
 */
#include "animation/runtime/MuscleSpace.h"

#include <cmath>

#include "animation/runtime/Float4Math.h"

namespace kinetor
{
namespace human
{
using namespace math;

namespace
{
// A muscle value as an angle of the joint's limits (before the axis sign).
float MuscleToAngle(float m, float min, float max)
{
    // Each side scales by its own limit: with min -40 and max 90, a muscle of -0.5 gives -20 and
    // 0.5 gives 45. A limit of 0 gives 0 on its side.
    if (m < 0)
        return min < 0 ? m * -min : min > 0 ? m : 0.0f;
    return max > 0 ? m * max : max < 0 ? m : 0.0f;
}

float AngleToMuscle(float angle, float min, float max)
{
    // Testing the limit first keeps a 0 out of the division. Nothing is clamped: 60 against a max
    // of 40 gives 1.5.
    if (angle < 0)
        return min < 0 ? -angle / min : min > 0 ? angle : 0.0f;
    return max > 0 ? angle / max : max < 0 ? angle : 0.0f;
}

// tan of half the angle wrapped into [-pi, pi], the half clamped short of a quarter turn.
float HalfTangent(float angle) { return std::tan(WrappedHalfAngle(angle)); }

// 0 counts as positive, so the factor is always 1 or -1 and multiplying by it twice cancels out.
float Sign(float s) { return s < 0 ? -1.0f : 1.0f; }
} // namespace

void JointRotationFromMuscles(const skeleton::Skeleton& skeleton, skeleton::SkeletonPose& local, const float muscles[3], int32_t node)
{
    xform& x = local.m_X.Get()[node];
    const int32_t axesIndex = skeleton.m_Node.Get()[node].m_AxesId;
    if (axesIndex == -1)
    {
        // Normalising scales all four parts alike, so dividing by w recovers the muscles later.
        x.q = QuatNormalize(float4{muscles[0], muscles[1], muscles[2], 1});
        return;
    }
    const skeleton::SkeletonAxes& axes = skeleton.m_AxesArray.Get()[axesIndex];
    float4 r;
    if (axes.m_Type == 3)
    {
        const float4 rx = QuatAxisAngle(1, 0, 0, muscles[0]);
        const float4 ry = QuatAxisAngle(0, 1, 0, muscles[1]);
        const float4 rz = QuatAxisAngle(0, 0, 1, muscles[2]);
        r = QuatMul(rz, QuatMul(ry, rx));
    }
    else
    {
        const float mins[3] = {axes.m_LimitMin.x, axes.m_LimitMin.y, axes.m_LimitMin.z};
        const float maxs[3] = {axes.m_LimitMax.x, axes.m_LimitMax.y, axes.m_LimitMax.z};
        const float signs[3] = {axes.m_Sgn.x, axes.m_Sgn.y, axes.m_Sgn.z};
        float t[3];
        for (int i = 0; i < 3; ++i)
            t[i] = HalfTangent(Sign(signs[i]) * MuscleToAngle(muscles[i], mins[i], maxs[i]));
        // With twist X = (t0, 0, 0, 1) and swing S = (0, t1, t2, 1), type 1 is the Hamilton
        // product S * X and type 2 is X * S. Tangents (0.5, 0.2, 0.4) give (0.5, 0.4, 0.3, 1) for
        // type 1.
        if (axes.m_Type == 1)
            r = float4{t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1};
        else if (axes.m_Type == 2)
            r = float4{t[0], t[1] - t[0] * t[2], t[2] + t[0] * t[1], 1};
        else
            r = float4{t[0], t[1], t[2], 1};
        r = QuatNormalize(r);
    }
    x.q = QuatNormalize(QuatMul(QuatMul(axes.m_PreQ, r), QuatConj(axes.m_PostQ)));
}

void JointMusclesFromRotation(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& local, int32_t node, float muscles[3])
{
    const float4& q = local.m_X.Get()[node].q;
    const int32_t axesIndex = skeleton.m_Node.Get()[node].m_AxesId;
    if (axesIndex == -1)
    {
        const float w = SafeQuatW(q.w);
        muscles[0] = q.x / w;
        muscles[1] = q.y / w;
        muscles[2] = q.z / w;
        return;
    }
    const skeleton::SkeletonAxes& axes = skeleton.m_AxesArray.Get()[axesIndex];
    const float4 r = QuatMul(QuatMul(QuatConj(axes.m_PreQ), q), axes.m_PostQ);
    float angles[3];
    if (axes.m_Type == 3)
    {
        const float sy = 2 * (r.w * r.y - r.x * r.z);
        if (sy * sy >= 0.99999595f)
        {
            // Gimbal lock: the x and z rotations share one axis; x takes all of it.
            angles[1] = std::asin(sy < -1 ? -1.0f : sy > 1 ? 1.0f : sy);
            angles[2] = 0;
            angles[0] = 2 * std::atan2(r.x, r.w);
        }
        else
        {
            angles[0] = std::atan2(2 * (r.w * r.x + r.y * r.z), 1 - 2 * (r.x * r.x + r.y * r.y));
            // The branch above took values near 1 and -1, so sy is inside asin's domain here.
            angles[1] = std::asin(sy);
            angles[2] = std::atan2(2 * (r.w * r.z + r.x * r.y), 1 - 2 * (r.y * r.y + r.z * r.z));
        }
    }
    else
    {
        const float w = SafeQuatW(r.w);
        const float t0 = r.x / w, t1 = r.y / w, t2 = r.z / w;
        // Divisor for separating swing from twist, at least 1. For type 1, (0.5, 0.4, 0.3) gives d
        // = 1.25, then 0.25 / 1.25 = 0.2 and 0.5 / 1.25 = 0.4.
        const float d = 1 + t0 * t0;
        float u[3] = {t0, t1, t2};
        if (axes.m_Type == 1)
        {
            u[1] = (t1 - t2 * t0) / d;
            u[2] = (t2 + t1 * t0) / d;
        }
        else if (axes.m_Type == 2)
        {
            u[1] = (t1 + t2 * t0) / d;
            u[2] = (t2 - t1 * t0) / d;
        }
        const float signs[3] = {axes.m_Sgn.x, axes.m_Sgn.y, axes.m_Sgn.z};
        for (int i = 0; i < 3; ++i)
            angles[i] = Sign(signs[i]) * 2 * std::atan(u[i]);
    }
    muscles[0] = AngleToMuscle(angles[0], axes.m_LimitMin.x, axes.m_LimitMax.x);
    muscles[1] = AngleToMuscle(angles[1], axes.m_LimitMin.y, axes.m_LimitMax.y);
    muscles[2] = AngleToMuscle(angles[2], axes.m_LimitMin.z, axes.m_LimitMax.z);
}
} // namespace human
} // namespace kinetor
