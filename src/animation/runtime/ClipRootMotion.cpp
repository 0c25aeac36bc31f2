/*
 * Computes a clip's root motion for one frame: the motion transform, the movement since the
 * previous time as velocities, the root relative to the motion and, for humans, the feet. Motion
 * comes from dedicated motion curves when the clip has them and is otherwise derived from the root
 * curves under the baking settings. Both sources fill the same set of start, stop, previous and
 * current transforms, and everything later works from that set. The order matters: loop blending
 * and the frame's delta use the motion within one cycle, accumulated loops are added after that,
 * and mirroring acts on the finished output.
 */
#include "animation/runtime/ClipRootMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animation/runtime/Float4Math.h"

namespace kinetor
{
namespace animation
{
using namespace math;

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

// Value index of a generic channel, -1 when the clip does not animate it.
int32_t ChannelIndex(const ClipMuscleConstant& constant, int32_t generic)
{
    return generic >= 0 && generic < kClipIndexArraySize ? constant.m_IndexArray[generic] : -1;
}

// Reads the seven channels of a block through read(valueIndex, fallback).
template<typename Read>
xform ReadGenericXform(const ClipMuscleConstant& constant, int32_t base, Read read)
{
    // Channels 0 to 2 are the translation and 3 to 6 the rotation. Only channel 6, the w, falls
    // back to 1, so a wholly unmapped block reads as the identity.
    float v[7];
    for (int32_t k = 0; k < 7; ++k)
        v[k] = read(ChannelIndex(constant, base + k), k == 6 ? 1.0f : 0.0f);
    xform x;
    x.t = float4{v[0], v[1], v[2], 0};
    x.q = QuatNormalize(float4{v[3], v[4], v[5], v[6]});
    return x;
}

template<typename Field>
xform ReadDeltaXform(const ClipMuscleConstant& constant, int32_t base, Field field)
{
    // A null delta array counts as empty, which makes every channel take its fallback.
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    const uint32_t count = deltas != nullptr ? constant.m_ValueArrayDeltaCount : 0;
    return ReadGenericXform(constant, base, [&](int32_t index, float fallback) {
        return index >= 0 && uint32_t(index) < count ? deltas[index].*field : fallback;
    });
}

xform Inverse(const xform& x) { return XformInvMul(x, xform{}); }

// The rotation about the vertical axis contained in q.
float4 YTwist(const float4& q)
{
    // Keeping y and w and renormalising drops pitch and roll. A half turn about a horizontal axis,
    // such as 1, 0, 0, 0, leaves nothing to normalise, so it counts as no twist.
    const float4 twist{0, q.y, 0, q.w};
    return Dot4(twist, twist) > 1e-30f ? QuatNormalize(twist) : kIdentityRotation;
}

// The fraction T of a rigid transform: translation scaled, the rotation's vector part scaled
// and renormalised.
xform Partial(const xform& d, float fraction)
{
    xform x;
    x.t = d.t * fraction;
    x.q = QuatWeight(d.q, fraction);
    return x;
}

// q or -q, whichever has a non-negative w.
float4 CanonicalRotation(const float4& q)
{
    // Dividing by w flips all signs when w is negative: 0, -0.6, 0, -0.8 becomes 0, 0.75, 0, 1 and
    // then 0, 0.6, 0, 0.8. The result turns by at most 180 degrees.
    const float w = SafeQuatW(q.w);
    return QuatNormalize(float4{q.x / w, q.y / w, q.z / w, 1});
}

xform RigidPart(const xform& x)
{
    // The default scale stays in r, so a stored scale cannot enter the inverses and powers built
    // from it.
    xform r;
    r.t = x.t;
    r.q = x.q;
    return r;
}

// The motion takes the root's position and heading only. Pitch and roll remain in the root once it
// is expressed relative to the motion.
xform MotionFromRoot(const xform& root)
{
    xform m;
    m.t = root.t;
    m.t.w = 0;
    m.q = YTwist(root.q);
    return m;
}

float LowestFoot(const xform& root, const xform& left, const xform& right, float height)
{
    // The feet are given in the root's frame and height is the upper limit. An unrotated root at
    // 1.0 with feet at -0.9 and -0.95 gives 0.05.
    return std::min({height, XformMul(root, left).t.y, XformMul(root, right).t.y});
}

struct MotionSet
{
    // All four share one space and must receive the same offset and baking, otherwise their
    // differences would no longer be movement.
    xform start, stop, previous, current;
};

struct Feet
{
    // Foot goals in the root's frame; they are filled for human clips only.
    xform leftPrevious, rightPrevious, leftCurrent, rightCurrent;
};

// Motion transforms derived from the root curves under the clip's baking settings.
MotionSet DeriveMotionFromRoot(const ClipMuscleConstant& k, const xform& rootPrevious, const xform& rootCurrent, const Feet& feet,
                               bool human, MotionOutput& output)
{
    MotionSet m;
    m.start = MotionFromRoot(GetDeltaStartXform(k, kRootGenericBase));
    m.stop = MotionFromRoot(GetDeltaStopXform(k, kRootGenericBase));
    m.previous = MotionFromRoot(rootPrevious);
    m.current = MotionFromRoot(rootCurrent);

    // This replaces the heights before the offset below is computed, so an offset that subtracts
    // the start height uses the foot height.
    if (human && k.m_HeightFromFeet)
    {
        m.start.t.y = LowestFoot(k.m_StartX, k.m_LeftFootStartX, k.m_RightFootStartX, m.start.t.y);
        // The stop feet are recovered from the start feet. Loop blending multiplies a foot by the
        // goal delta, so stop * delta = start and therefore stop = start * inverse(delta).
        const xform leftGoal = Inverse(RigidPart(k.m_DeltaPose.m_GoalArray[human::kLeftFootGoal].m_X));
        const xform rightGoal = Inverse(RigidPart(k.m_DeltaPose.m_GoalArray[human::kRightFootGoal].m_X));
        m.stop.t.y = LowestFoot(k.m_StopX, XformMul(k.m_LeftFootStartX, leftGoal), XformMul(k.m_RightFootStartX, rightGoal), m.stop.t.y);
        m.previous.t.y = LowestFoot(rootPrevious, feet.leftPrevious, feet.rightPrevious, m.previous.t.y);
        m.current.t.y = LowestFoot(rootCurrent, feet.leftCurrent, feet.rightCurrent, m.current.t.y);
    }

    float4 offsetT{0, k.m_Level, 0, 0};
    // With the flag set, the start ends exactly at the level: level 0.1 and start height 0.9 give
    // an offset of -0.8. Otherwise the level is simply added.
    if (k.m_KeepOriginalPositionY)
        offsetT.y = k.m_Level - m.start.t.y;
    if (k.m_KeepOriginalPositionXZ)
    {
        offsetT.x = -m.start.t.x;
        offsetT.z = -m.start.t.z;
    }
    const float angle = k.m_OrientationOffsetY * kDegreesToRadians;
    const float half = WrappedHalfAngle(angle);
    float4 offsetQ{0, std::sin(half), 0, std::cos(half)};
    // Cancelling the start's heading makes the start face the offset angle itself. For an offset
    // of 90 degrees and a start at 30, the offset becomes 60 and the start ends at 90.
    if (k.m_KeepOriginalOrientation)
        offsetQ = QuatMul(offsetQ, QuatConj(m.start.q));

    // The start is its own reference: after the offset only its rotation changes.
    m.start.t += offsetT;
    m.start.q = QuatNormalize(QuatMul(offsetQ, m.start.q));
    // m.start must be final by now, because baked components are copied from it.
    for (xform* x : {&m.stop, &m.current, &m.previous})
        ApplyRootMotionBake(*x, offsetT, offsetQ, m.start, k.m_LoopBlendOrientation, k.m_LoopBlendPositionY, k.m_LoopBlendPositionXZ);

    output.m_MotionXZWeight = k.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    return m;
}

float FootSpeedQ(const float4& q, float deltaTime)
{
    // Twice the arctangent of each component over w gives an angle per axis. A quarter turn about
    // y in 0.5 s has y/w = 1, an angle of 1.571 and a speed of 3.14 radians per second. deltaTime
    // must not be 0; the caller checks that.
    const float w = SafeQuatW(q.w);
    const float4 angles{2 * std::atan(q.x / w), 2 * std::atan(q.y / w), 2 * std::atan(q.z / w), 0};
    return Length3(angles) / deltaTime;
}

// Across the plane x = 0.
void ReflectX(xform& x)
{
    x.t.x = -x.t.x;
    // A reflection keeps the rotation component along its normal and reverses the other two, the
    // opposite of what happens to a translation.
    x.q = float4{x.q.x, -x.q.y, -x.q.z, x.q.w};
}

// Across the plane z = 0 of the foot's own frame.
void ReflectZ(xform& x)
{
    x.t.z = -x.t.z;
    x.q = float4{-x.q.x, -x.q.y, x.q.z, x.q.w};
}

void MirrorMotionOutput(MotionOutput& o)
{
    for (xform* x : {&o.m_RootX, &o.m_MotionX, &o.m_MotionStartX, &o.m_MotionStopX})
        ReflectX(*x);
    o.m_Velocity.x = -o.m_Velocity.x;
    o.m_AngularVelocity.y = -o.m_AngularVelocity.y;
    o.m_AngularVelocity.z = -o.m_AngularVelocity.z;

    std::swap(o.m_LeftFootX, o.m_RightFootX);
    for (xform* x : {&o.m_LeftFootX, &o.m_RightFootX})
    {
        ReflectX(*x);
        // This adds a half turn about the foot's own y axis after the reflection. Seen from the
        // turned frame, a reflection in x is one in z, which is why the foot deltas below use
        // ReflectZ.
        x->q = QuatMul(x->q, float4{0, 1, 0, 0});
    }
    std::swap(o.m_LeftFootDeltaX, o.m_RightFootDeltaX);
    ReflectZ(o.m_LeftFootDeltaX);
    ReflectZ(o.m_RightFootDeltaX);
    std::swap(o.m_LeftFootSpeedT, o.m_RightFootSpeedT);
    std::swap(o.m_LeftFootSpeedQ, o.m_RightFootSpeedQ);
}
} // namespace

xform GetGenericXform(const ClipMuscleConstant& constant, const ClipSampleBuffer& values, int32_t base)
{
    const uint32_t count = values.m_Values != nullptr ? values.m_Count : 0;
    return ReadGenericXform(constant, base, [&](int32_t index, float fallback) {
        return index >= 0 && uint32_t(index) < count ? values.m_Values[index] : fallback;
    });
}

xform GetDeltaStartXform(const ClipMuscleConstant& constant, int32_t base) { return ReadDeltaXform(constant, base, &ValueDelta::m_Start); }

xform GetDeltaStopXform(const ClipMuscleConstant& constant, int32_t base) { return ReadDeltaXform(constant, base, &ValueDelta::m_Stop); }

bool ClipTimeAddsOneCycle(const ClipMuscleConstant& constant, const ClipMuscleInput& input)
{
    // Sampling and motion evaluation both ask this function, so they agree on the cycle position
    // of a negative looping time.
    return constant.m_LoopTime && input.m_Time < 0;
}

xform XformPower(const xform& x, int32_t n)
{
    // Powers of one transform commute, so squaring keeps the cost logarithmic in n.
    xform result;
    xform base = RigidPart(x);
    // For n = 5, binary 101, the result is base times base^4. With n at 0 or below the loop does
    // not run and the identity is returned.
    for (int64_t e = n; e > 0; e >>= 1)
    {
        if (e & 1)
            result = XformMul(result, base);
        base = XformMul(base, base);
    }
    result.s = float4{1, 1, 1, 1};
    return result;
}

xform AddLoopCycles(const xform& x, const xform& start, const xform& stop, int32_t n, float speed)
{
    if (n == 0)
        return x;
    // One cycle carries start onto stop, or back when the signs of n and speed disagree. With
    // start at z 0, stop at z 2 and speed 1, x at z 0.5 goes to 6.5 for n = 3 and to -1.5 for n =
    // -1.
    const bool forward = (n > 0) == (speed >= 0);
    const xform cycle = forward ? XformMul(stop, Inverse(start)) : XformMul(start, Inverse(stop));
    // Negating in 64 bits keeps the lowest 32-bit count from overflowing; the result is then
    // saturated.
    const int64_t count = n < 0 ? -int64_t(n) : int64_t(n);
    xform r = XformMul(XformPower(cycle, SaturateToInt32(double(count))), x);
    r.s = x.s;
    return r;
}

void ApplyRootMotionBake(xform& x, const float4& offsetT, const float4& offsetQ, const xform& reference, bool bakeOrientation, bool bakeHeight,
                         bool bakeHorizontal)
{
    // The offset is applied first and baked components then overwrite it, so a baked height equals
    // the reference's whatever x held.
    x.t += offsetT;
    x.q = bakeOrientation ? reference.q : QuatNormalize(QuatMul(offsetQ, x.q));
    if (bakeHeight)
        x.t.y = reference.t.y;
    if (bakeHorizontal)
    {
        x.t.x = reference.t.x;
        x.t.z = reference.t.z;
    }
}

void EvaluateClipMotion(const ClipMuscleConstant& k, const ClipMuscleInput& input, const ClipSampleBuffer& previous,
                        const ClipSampleBuffer& current, MotionOutput& o, bool human)
{
    // The reset comes before the early return, so a clip without any motion source still leaves a
    // defined output.
    ResetMotionOutput(o);
    const bool motionCurves = HasMotionCurves(k);
    if (!motionCurves && !HasRootCurves(k) && !human)
        return;

    const bool loop = k.m_LoopTime;
    const bool addOne = ClipTimeAddsOneCycle(k, input);
    const float cycleOffset = k.m_CycleOffset + input.m_CycleOffset;
    int32_t loopsCurrent = 0, loopsPrevious = 0;
    const float timeCurrent = ComputeNormalizedTime(loop, input.m_Time, cycleOffset, addOne, input.m_Speed, loopsCurrent);
    // The previous time uses the current time's extra-cycle flag, so both loop counts follow one
    // convention and can be subtracted.
    const float timePrevious = ComputeNormalizedTime(loop, input.m_PreviousTime, cycleOffset, addOne, input.m_Speed, loopsPrevious);
    const bool mirror = input.m_Mirror != k.m_Mirror;

    const xform rootPrevious = GetGenericXform(k, previous, kRootGenericBase);
    const xform rootCurrent = GetGenericXform(k, current, kRootGenericBase);
    Feet feet;
    if (human)
    {
        feet.leftPrevious = GetGenericXform(k, previous, kLeftFootGoalGenericBase);
        feet.rightPrevious = GetGenericXform(k, previous, kRightFootGoalGenericBase);
        feet.leftCurrent = GetGenericXform(k, current, kLeftFootGoalGenericBase);
        feet.rightCurrent = GetGenericXform(k, current, kRightFootGoalGenericBase);
    }

    MotionSet m;
    if (motionCurves)
    {
        // Motion curves are taken as they are; the baking settings act only on motion derived from
        // the root.
        m.start = GetDeltaStartXform(k, kMotionGenericBase);
        m.stop = GetDeltaStopXform(k, kMotionGenericBase);
        m.previous = GetGenericXform(k, previous, kMotionGenericBase);
        m.current = GetGenericXform(k, current, kMotionGenericBase);
    }
    else
    {
        m = DeriveMotionFromRoot(k, rootPrevious, rootCurrent, feet, human, o);
    }

    // The root relative to the motion.
    xform rootCurrentX = XformInvMul(m.current, rootCurrent);
    // Both roots are taken against the unaccumulated motion of the same cycle, so multiplying the
    // motion by this root gives back the sampled root.
    xform rootPreviousX = XformInvMul(m.previous, rootPrevious);

    if (loop && k.m_LoopBlend)
    {
        // The root offset that closes the loop, spread over the cycle.
        const xform close = XformInvMul(XformInvMul(m.stop, k.m_StopX), XformInvMul(m.start, k.m_StartX));
        // If the relative root is at z 0.1 at the start and 0.3 at the stop, the closing offset is
        // -0.2. Halfway through the cycle -0.1 is applied, and at the end the root meets its
        // start.
        rootCurrentX = XformMul(rootCurrentX, Partial(close, timeCurrent));
        rootPreviousX = XformMul(rootPreviousX, Partial(close, timePrevious));
        if (human)
        {
            const xform& leftGoal = k.m_DeltaPose.m_GoalArray[human::kLeftFootGoal].m_X;
            const xform& rightGoal = k.m_DeltaPose.m_GoalArray[human::kRightFootGoal].m_X;
            feet.leftCurrent = XformMul(feet.leftCurrent, Partial(leftGoal, timeCurrent));
            feet.rightCurrent = XformMul(feet.rightCurrent, Partial(rightGoal, timeCurrent));
            feet.leftPrevious = XformMul(feet.leftPrevious, Partial(leftGoal, timePrevious));
            feet.rightPrevious = XformMul(feet.rightPrevious, Partial(rightGoal, timePrevious));
        }
    }

    xform delta;
    if (loop)
    {
        const int64_t crossed = int64_t(loopsCurrent) - int64_t(loopsPrevious);
        // Crossed cycles are added to the current motion before comparing. For motion from z 0 to
        // 2 played forwards, going from 1.8 to 0.2 across one loop gives 2.2 - 1.8 = 0.4 rather
        // than -1.6.
        delta = XformInvMul(m.previous, AddLoopCycles(m.current, m.start, m.stop, SaturateToInt32(double(crossed)), input.m_Speed));
    }
    else if (input.m_Time != input.m_PreviousTime)
    {
        delta = XformInvMul(m.previous, m.current);
    }
    delta.q = CanonicalRotation(delta.q);
    // Components baked into the pose must not also move the object, so their share of the delta is
    // cleared. An unbaked rotation keeps its turn about y only.
    if (!motionCurves)
    {
        if (k.m_LoopBlendPositionY)
            delta.t.y = 0;
        if (k.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0;
            delta.t.z = 0;
        }
        if (k.m_LoopBlendOrientation)
            delta.q = kIdentityRotation;
        else
            delta.q = QuatNormalize(float4{0, delta.q.y / SafeQuatW(delta.q.w), 0, 1});
    }

    // This has to follow the delta, which already counts the crossed cycles. The speed argument of
    // 0 counts as forward, so the sign of loopsCurrent alone sets the direction.
    if (loop && input.m_AccumulateLoops)
        m.current = AddLoopCycles(m.current, m.start, m.stop, loopsCurrent, 0);

    // Normalized time becomes seconds through the clip length: from 0.5 to 0.75 in a clip of 2 s
    // at speed 2 is 0.25 * 2 / 2 = 0.25 s. Speed 0 gives 0, which skips the foot speeds below.
    o.m_DeltaTime = input.m_Speed == 0 ? 0 : (input.m_Time - input.m_PreviousTime) * (k.m_StopTime - k.m_StartTime) / std::fabs(input.m_Speed);
    TranslationToVelocity(o, delta.t);
    RotationToAngularVelocity(o, delta.q);
    o.m_RootX = rootCurrentX;
    o.m_RootX.s = float4{1, 1, 1, 1};
    if (input.m_StartRelative)
    {
        // Relative to the start, the start itself is the identity, and the other two are measured
        // from it.
        o.m_MotionX = XformInvMul(m.start, m.current);
        o.m_MotionStartX = xform{};
        o.m_MotionStopX = XformInvMul(m.start, m.stop);
    }
    else
    {
        o.m_MotionX = m.current;
        o.m_MotionStartX = m.start;
        o.m_MotionStopX = m.stop;
    }
    if (human)
    {
        o.m_LeftFootX = XformMul(rootCurrentX, feet.leftCurrent);
        o.m_RightFootX = XformMul(rootCurrentX, feet.rightCurrent);
        if (o.m_DeltaTime != 0)
        {
            // Each foot's movement in its own previous frame, loop cycles included.
            o.m_LeftFootDeltaX = XformMul(XformInvMul(XformMul(rootPreviousX, feet.leftPrevious), delta), o.m_LeftFootX);
            o.m_RightFootDeltaX = XformMul(XformInvMul(XformMul(rootPreviousX, feet.rightPrevious), delta), o.m_RightFootX);
            o.m_LeftFootSpeedT = Length3(o.m_LeftFootDeltaX.t) / o.m_DeltaTime;
            o.m_LeftFootSpeedQ = FootSpeedQ(o.m_LeftFootDeltaX.q, o.m_DeltaTime);
            o.m_RightFootSpeedT = Length3(o.m_RightFootDeltaX.t) / o.m_DeltaTime;
            o.m_RightFootSpeedQ = FootSpeedQ(o.m_RightFootDeltaX.q, o.m_DeltaTime);
        }
        // Mirroring comes last because all values above are in the clip's own handedness, and it
        // exchanges the finished left and right results.
        if (mirror)
            MirrorMotionOutput(o);
    }
}
} // namespace animation
} // namespace kinetor
