/*
 * Copies, sums and blends motion records by groups of fields, and converts between velocities and
 * the transform of one time step. Tables of member pointers describe the groups, and
 * ForEnabledGroups picks them from the flags and the mask; a group not picked keeps its values. A
 * weighted sum needs ClearMotionOutputForBlend first, AddMotionOutputWeighted for each input and
 * NormalizeMotionOutput once at the end, with the same flags and mask. m_DeltaTime belongs to no
 * group, so copies and blends leave it alone, while the conversions depend on it.
 */
#include "animation/runtime/MotionOutput.h"

#include <algorithm>
#include <cmath>

#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanPose.h"

namespace kinetor
{
namespace animation
{
using namespace math;

namespace
{
// The fields of one part of the record.
struct Group
{
    // Each array is valid only up to its count; the entries past it are null member pointers.
    xform MotionOutput::* transforms[5];
    int transformCount;
    float3 MotionOutput::* vectors[2];
    int vectorCount;
    float MotionOutput::* weights[1]; // averaged
    int weightCount;
    float MotionOutput::* speeds[2];  // never averaged: the larger wins
    int speedCount;
};

// A field added to a group must also be added to the resets, which do not use these tables:
// transforms in ForEachTransform, floats in ClearFloats, vectors by name.
const Group kRootGroup = {{&MotionOutput::m_RootX, &MotionOutput::m_MotionX, &MotionOutput::m_MotionStartX, &MotionOutput::m_MotionStopX,
                           &MotionOutput::m_ExtraX},
                          5,
                          {&MotionOutput::m_Velocity, &MotionOutput::m_AngularVelocity},
                          2,
                          {&MotionOutput::m_GravityWeight},
                          1,
                          {},
                          0};
const Group kLeftFootGroup = {{&MotionOutput::m_LeftFootX, &MotionOutput::m_LeftFootDeltaX}, 2, {}, 0, {}, 0,
                              {&MotionOutput::m_LeftFootSpeedT, &MotionOutput::m_LeftFootSpeedQ}, 2};
const Group kRightFootGroup = {{&MotionOutput::m_RightFootX, &MotionOutput::m_RightFootDeltaX}, 2, {}, 0, {}, 0,
                               {&MotionOutput::m_RightFootSpeedT, &MotionOutput::m_RightFootSpeedQ}, 2};
const Group kHorizontalGroup = {{}, 0, {}, 0, {&MotionOutput::m_MotionXZWeight}, 1, {}, 0};

// Runs f on every enabled group.
template<typename F>
void ForEnabledGroups(bool rootMotion, bool human, const HumanPoseMask& mask, F f)
{
    // rootMotion enables the root group whatever the mask says; the mask counts only together with
    // human.
    if (rootMotion || (human && human::MaskBit(mask, human::kMaskRootBit)))
        f(kRootGroup);
    if (human && human::HumanPoseMaskHasLeftFoot(mask))
        f(kLeftFootGroup);
    if (human && human::HumanPoseMaskHasRightFoot(mask))
        f(kRightFootGroup);
    // The horizontal weight has no mask bit.
    if (human)
        f(kHorizontalGroup);
}

template<typename F>
void ForEachTransform(MotionOutput& o, F f)
{
    for (xform* x : {&o.m_RootX, &o.m_MotionX, &o.m_MotionStartX, &o.m_MotionStopX, &o.m_LeftFootX, &o.m_RightFootX,
                     &o.m_LeftFootDeltaX, &o.m_RightFootDeltaX, &o.m_ExtraX})
        f(*x);
}

// The accumulation's hemisphere test reads the sign bit of the dot product: against the
// empty (all zero) accumulator a rotation with no positive component gives -0 and is
// turned to the identity's side, so the weight left over for the identity adds up with it.
float4 AlignForAccumulation(const float4& q, const float4& sum) { return std::signbit(Dot4(q, sum)) ? -q : q; }

void ClearFloats(MotionOutput& o)
{
    o.m_LeftFootSpeedT = o.m_LeftFootSpeedQ = o.m_RightFootSpeedT = o.m_RightFootSpeedQ = 0;
    o.m_GravityWeight = o.m_MotionXZWeight = 0;
}
} // namespace

void ResetMotionOutput(MotionOutput& output)
{
    output.m_DeltaTime = 0;
    output.m_Velocity = float3{};
    output.m_AngularVelocity = float3{};
    ForEachTransform(output, [](xform& x) { x = xform{}; });
    ClearFloats(output);
}

void ResetMotionOutputKeepRoot(MotionOutput& output)
{
    // Saved first, because the reset overwrites them. Velocities and m_DeltaTime are not among the
    // kept values and end at 0.
    const xform root = output.m_RootX, motion = output.m_MotionX;
    const float gravity = output.m_GravityWeight, horizontal = output.m_MotionXZWeight;
    ResetMotionOutput(output);
    output.m_RootX = root;
    output.m_MotionX = motion;
    output.m_GravityWeight = gravity;
    output.m_MotionXZWeight = horizontal;
}

// The empty start of a weighted sum. Rotations are all 0 and not the identity, which would count
// as an input of weight 1. Scales are set to 1 here because the sum does not touch them.
void ClearMotionOutputForBlend(MotionOutput& output)
{
    output.m_Velocity = float3{};
    output.m_AngularVelocity = float3{};
    ForEachTransform(output, [](xform& x) {
        x = xform{};
        x.q = float4{0, 0, 0, 0};
    });
    ClearFloats(output);
}

void CopyMotionOutput(MotionOutput& d, const MotionOutput& s, bool rootMotion, bool human, const HumanPoseMask& mask)
{
    ForEnabledGroups(rootMotion, human, mask, [&](const Group& g) {
        for (int i = 0; i < g.transformCount; ++i)
            d.*g.transforms[i] = s.*g.transforms[i];
        for (int i = 0; i < g.vectorCount; ++i)
            d.*g.vectors[i] = s.*g.vectors[i];
        for (int i = 0; i < g.weightCount; ++i)
            d.*g.weights[i] = s.*g.weights[i];
        for (int i = 0; i < g.speedCount; ++i)
            d.*g.speeds[i] = s.*g.speeds[i];
    });
}

// Adds one input. Each rotation is first brought to the side of the sum so far, since q and -q are
// the same rotation and would otherwise cancel each other.
void AddMotionOutputWeighted(MotionOutput& a, const MotionOutput& b, bool rootMotion, bool human, const HumanPoseMask& mask, float w)
{
    ForEnabledGroups(rootMotion, human, mask, [&](const Group& g) {
        for (int i = 0; i < g.transformCount; ++i)
        {
            xform& x = a.*g.transforms[i];
            const xform& y = b.*g.transforms[i];
            x.t += y.t * w;
            x.q += AlignForAccumulation(y.q, x.q) * w;
        }
        for (int i = 0; i < g.vectorCount; ++i)
            a.*g.vectors[i] += (b.*g.vectors[i]) * w;
        for (int i = 0; i < g.weightCount; ++i)
            a.*g.weights[i] += w * b.*g.weights[i];
        // The weight plays no part here: speeds of 0.4 and 0.9 give 0.9 even if the second input
        // has weight 0.
        for (int i = 0; i < g.speedCount; ++i)
            a.*g.speeds[i] = std::max(a.*g.speeds[i], b.*g.speeds[i]);
    });
}

void NormalizeMotionOutput(MotionOutput& a, bool rootMotion, bool human, const HumanPoseMask& mask, const float& totalWeight)
{
    // The identity fills up the missing rotation weight: a total of 0.6 adds 0.4 to w before
    // normalizing, and a total of 0 yields the identity. Above 1 nothing is added.
    const float rest = std::clamp(1.0f - totalWeight, 0.0f, 1.0f);
    ForEnabledGroups(rootMotion, human, mask, [&](const Group& g) {
        for (int i = 0; i < g.transformCount; ++i)
        {
            xform& x = a.*g.transforms[i];
            x.q = QuatNormalize(x.q + float4{0, 0, 0, rest});
        }
        // Translations and velocities stay scaled by the total, but weights become true averages:
        // 0.5 added with weight 0.6 is held as 0.3 and returns to 0.5. Without the test a total of
        // 0 would divide by 0.
        if (totalWeight > 0)
            for (int i = 0; i < g.weightCount; ++i)
                a.*g.weights[i] /= totalWeight;
    });
}

void BlendMotionOutput(MotionOutput& a, const MotionOutput& b, bool rootMotion, bool human, const HumanPoseMask& mask, float w)
{
    // Negated so that NaN lands here too, along with 1 and above. b is then taken exactly, speeds
    // included, while a partial blend takes the larger speed.
    if (!(w < 1))
    {
        CopyMotionOutput(a, b, rootMotion, human, mask);
        return;
    }
    ForEnabledGroups(rootMotion, human, mask, [&](const Group& g) {
        for (int i = 0; i < g.transformCount; ++i)
        {
            xform& x = a.*g.transforms[i];
            const xform& y = b.*g.transforms[i];
            x.t = Lerp(x.t, y.t, w);
            x.s = Lerp(x.s, y.s, w);
            // b's rotation is brought to a's side so that the mix takes the shorter way round;
            // mixing shortens the quaternion, hence the normalizing.
            x.q = QuatNormalize(Lerp(x.q, QuatAlign(y.q, x.q), w));
        }
        for (int i = 0; i < g.vectorCount; ++i)
            a.*g.vectors[i] = Lerp(a.*g.vectors[i], b.*g.vectors[i], w);
        for (int i = 0; i < g.weightCount; ++i)
            a.*g.weights[i] += (b.*g.weights[i] - a.*g.weights[i]) * w;
        for (int i = 0; i < g.speedCount; ++i)
            a.*g.speeds[i] = std::max(a.*g.speeds[i], b.*g.speeds[i]);
    });
}

float4 VelocityToTranslation(const MotionOutput& output)
{
    return SlotCast<float4>(output.m_Velocity) * output.m_DeltaTime;
}

float4 AngularVelocityToRotation(const MotionOutput& output)
{
    // The vector's direction is the axis and its length the angle in radians. An angular velocity
    // of (0, π, 0) over 0.5 s gives the angle π/2, so y and w both come out as 0.7071.
    const float4 theta = SlotCast<float4>(output.m_AngularVelocity) * output.m_DeltaTime;
    const float angle = Length3(theta);
    // Without a turn there is no axis, and the division below would be 0 / 0.
    if (angle == 0)
        return kIdentityRotation;
    const float s = std::sin(0.5f * angle) / angle;
    return float4{theta.x * s, theta.y * s, theta.z * s, std::cos(0.5f * angle)};
}

xform VelocitiesToXform(const MotionOutput& output)
{
    xform x;
    x.t = VelocityToTranslation(output);
    // The velocity's slot has a fourth float that went through the product; a translation keeps 0
    // there.
    x.t.w = 0;
    x.q = AngularVelocityToRotation(output);
    return x;
}

void TranslationToVelocity(MotionOutput& output, const float4& translation)
{
    const float dt = output.m_DeltaTime;
    // A step without duration yields velocity 0 instead of a division by 0.
    output.m_Velocity = dt != 0 ? float3{translation.x / dt, translation.y / dt, translation.z / dt, 0} : float3{};
}

void RotationToAngularVelocity(MotionOutput& output, const float4& rotation)
{
    // At unit length, the length of the vector part is the sine of half the angle.
    const float4 q = QuatNormalize(rotation);
    const float s = Length3(q);
    if (s == 0 || output.m_DeltaTime == 0)
    {
        output.m_AngularVelocity = float3{};
        return;
    }
    // The scalar part is not read: a rotation with w < 0 counts as (v, |w|).
    const float angle = 2 * std::atan(s / std::sqrt(std::max(0.0f, 1 - s * s)));
    // Dividing by s turns the vector part into a unit axis. For y = w = 0.7071 the angle is π/2,
    // and over 0.5 s that gives (0, π, 0) again.
    const float factor = angle / s / output.m_DeltaTime;
    output.m_AngularVelocity = float3{q.x * factor, q.y * factor, q.z * factor, 0};
}

// Undoes VelocitiesToXform for turns of up to half a circle. m_DeltaTime must be set beforehand,
// as with 0 both velocities become 0. The scale of x is not used.
void XformToVelocities(MotionOutput& output, const xform& x)
{
    TranslationToVelocity(output, x.t);
    RotationToAngularVelocity(output, x.q);
}
} // namespace animation
} // namespace kinetor
