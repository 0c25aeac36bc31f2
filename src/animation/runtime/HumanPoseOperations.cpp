/*
 * Does the arithmetic on human poses: copying, clearing, weighted sums, differences, mirroring and
 * masked layering. Each operation treats the root and four goal transforms in one indexed loop,
 * then runs muscles, fingers and translation DoFs through a shared visitor or an equivalent copy
 * or swap. A weighted mix needs a fixed order: ZeroHumanPose on the sum, AccumulateHumanPose per
 * pose, then FinishHumanPoseAccumulation to make the rotations unit length. Look-at values, goal
 * weights and goal hints are not touched here, so a destination keeps its own.
 */
#include "animation/runtime/HumanPoseOperations.h"

#include <algorithm>

#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HandPoseOperations.h"

namespace kinetor
{
namespace human
{
using namespace math;
using animation::HumanPoseMask;

namespace
{
// The pose's transforms with their mask bits: the root, then the four goals.
constexpr int32_t kTransformCount = 1 + kGoalCount;
// Index 0 is the root and index i from 1 to 4 is goal i − 1, so TransformBit gives 0 for the root
// and 56 to 59 for the goals; index 3, for example, is goal 2 with bit 58.
inline xform& TransformOf(HumanPose& pose, int32_t i) { return i == 0 ? pose.m_RootX : pose.m_GoalArray[i - 1].m_X; }
inline const xform& TransformOf(const HumanPose& pose, int32_t i) { return i == 0 ? pose.m_RootX : pose.m_GoalArray[i - 1].m_X; }
inline int32_t TransformBit(int32_t i) { return i == 0 ? kMaskRootBit : kMaskGoalBit + i - 1; }

// Every value of a pose, float by float or slot by slot, with its mask bit: body muscles,
// the two hands' finger muscles, the translation DoFs.
template<typename Pose, typename OnFloat, typename OnSlot>
void ForEachValue(Pose& d, const HumanPose& s, OnFloat onFloat, OnSlot onSlot)
{
    // All 20 finger muscles of a hand share one mask bit, so a mask takes or leaves a whole hand,
    // while body muscles and translation DoFs have a bit each. The callbacks write through the
    // reference to d, which lets callers pass the same pose as d and s to edit it in place.
    for (int32_t k = 0; k < kMuscleCount; ++k)
        onFloat(d.m_DoFArray[k], s.m_DoFArray[k], kMaskMuscleBit + k);
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
        onFloat(d.m_LeftHandPose.m_DoFArray[k], s.m_LeftHandPose.m_DoFArray[k], kMaskLeftHandBit);
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
        onFloat(d.m_RightHandPose.m_DoFArray[k], s.m_RightHandPose.m_DoFArray[k], kMaskRightHandBit);
    for (int32_t k = 0; k < kTDoFCount; ++k)
        onSlot(d.m_TDoFArray[k], s.m_TDoFArray[k], kMaskTDoFBit + k);
}

// Unmasked form for two inputs: the callbacks return the new value instead of writing it. Each
// slot depends only on the same slot of a and b, so d may be either of them.
template<typename OnFloat, typename OnSlot>
void ForEachValue3(HumanPose& d, const HumanPose& a, const HumanPose& b, OnFloat onFloat, OnSlot onSlot)
{
    for (int32_t k = 0; k < kMuscleCount; ++k)
        d.m_DoFArray[k] = onFloat(a.m_DoFArray[k], b.m_DoFArray[k]);
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
    {
        d.m_LeftHandPose.m_DoFArray[k] = onFloat(a.m_LeftHandPose.m_DoFArray[k], b.m_LeftHandPose.m_DoFArray[k]);
        d.m_RightHandPose.m_DoFArray[k] = onFloat(a.m_RightHandPose.m_DoFArray[k], b.m_RightHandPose.m_DoFArray[k]);
    }
    for (int32_t k = 0; k < kTDoFCount; ++k)
        d.m_TDoFArray[k] = onSlot(a.m_TDoFArray[k], b.m_TDoFArray[k]);
}

// Starting value for a weighted sum. Its quaternion is all zero rather than identity, so it adds
// no rotation of its own; it is no valid rotation until FinishHumanPoseAccumulation has normalized
// it.
inline xform ZeroRotationXform()
{
    xform x;
    x.q = float4{0, 0, 0, 0};
    return x;
}

// The two ranges must not overlap, and both must end within the array.
template<typename T, size_t N>
void SwapRanges(T (&values)[N], int32_t first, int32_t second, int32_t count)
{
    std::swap_ranges(values + first, values + first + count, values + second);
}
} // namespace

void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly)
{
    // With musclesOnly the destination keeps its root and goal transforms, but finger muscles and
    // translation DoFs are still copied along with the body muscles.
    if (!musclesOnly)
        for (int32_t i = 0; i < kTransformCount; ++i)
            TransformOf(destination, i) = TransformOf(source, i);
    std::copy(source.m_DoFArray, source.m_DoFArray + kMuscleCount, destination.m_DoFArray);
    CopyHandPoseDoFs(source.m_LeftHandPose, destination.m_LeftHandPose);
    CopyHandPoseDoFs(source.m_RightHandPose, destination.m_RightHandPose);
    std::copy(source.m_TDoFArray, source.m_TDoFArray + kTDoFCount, destination.m_TDoFArray);
}

// Parts outside the mask are overwritten with defaults, not kept; BlendHumanPoseMasked is the one
// that leaves them as they were.
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (IsFullHumanPoseMask(mask))
    {
        CopyHumanPose(destination, source);
        return;
    }
    for (int32_t i = 0; i < kTransformCount; ++i)
        TransformOf(destination, i) = MaskBit(mask, TransformBit(i)) ? TransformOf(source, i) : xform{};
    ForEachValue(
        destination, source, [&mask](float& d, float s, int32_t bit) { d = MaskBit(mask, bit) ? s : 0.0f; },
        [&mask](float3& d, const float3& s, int32_t bit) { d = MaskBit(mask, bit) ? s : float3{}; });
}

// Yields a usable pose with identity transforms, unlike ZeroHumanPose, whose rotations are only
// fit for summing.
void ResetHumanPose(HumanPose& pose)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
        TransformOf(pose, i) = xform{};
    ForEachValue(
        pose, pose, [](float& d, float, int32_t) { d = 0; }, [](float3& d, const float3&, int32_t) { d = float3{}; });
}

void ZeroHumanPose(HumanPose& pose)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
        TransformOf(pose, i) = ZeroRotationXform();
    ForEachValue(
        pose, pose, [](float& d, float, int32_t) { d = 0; }, [](float3& d, const float3&, int32_t) { d = float3{}; });
}

void AccumulateHumanPose(HumanPose& sum, const HumanPose& pose, float weight)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        xform& s = TransformOf(sum, i);
        const xform& p = TransformOf(pose, i);
        s.t += p.t * weight;
        // q and −q are the same rotation, so each pose is first brought to the sum's side;
        // otherwise two nearly equal rotations could cancel out. The sum is left unnormalized
        // between calls, which keeps every pose's share in proportion to its weight.
        s.q += QuatAlign(p.q, s.q) * weight;
    }
    ForEachValue(
        sum, pose, [weight](float& d, float s, int32_t) { d += weight * s; },
        [weight](float3& d, const float3& s, int32_t) { d += s * weight; });
}

void FinishHumanPoseAccumulation(HumanPose& sum, const float& totalWeight)
{
    // Weight missing from 1 goes to the identity rotation: a total of 0.6 adds 0.4 to w, and a
    // total of 0 turns the zero quaternion into identity instead of normalizing a zero length. At
    // a total of 1 or more nothing is added. Translations and muscles need no such step, as their
    // missing share counts as zero.
    const float rest = std::clamp(1.0f - totalWeight, 0.0f, 1.0f);
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        xform& s = TransformOf(sum, i);
        s.q = QuatNormalize(s.q + float4{0, 0, 0, rest});
    }
}

void AddHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
        TransformOf(destination, i) = XformMul(TransformOf(a, i), TransformOf(b, i));
    ForEachValue3(
        destination, a, b, [](float x, float y) { return x + y; }, [](const float3& x, const float3& y) { return x + y; });
}

// Expresses a relative to b, so that AddHumanPose(b, difference) gives a again as long as the
// scales are 1. The offset is turned into b's frame: with b unrotated at x = 1 and a at x = 3, it
// is 2 along x. Scale is ignored, and the result carries the default one.
void SubtractHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        const xform& x = TransformOf(a, i);
        const xform& y = TransformOf(b, i);
        const float4 inverse = QuatConj(y.q);
        xform r;
        r.t = QuatRotate(inverse, x.t - y.t);
        r.q = QuatMul(inverse, x.q);
        TransformOf(destination, i) = r;
    }
    ForEachValue3(
        destination, a, b, [](float x, float y) { return x - y; }, [](const float3& x, const float3& y) { return x - y; });
}

void WeightHumanPose(HumanPose& destination, const HumanPose& source, float weight)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        const xform& x = TransformOf(source, i);
        // Built in a local because source and destination may be the same pose; the scale is not
        // weighted but set to its default.
        xform r;
        r.t = x.t * weight;
        r.q = QuatWeight(x.q, weight);
        TransformOf(destination, i) = r;
    }
    // The two-input visitor is reused with source passed twice, the second value being ignored.
    ForEachValue3(
        destination, source, source, [weight](float x, float) { return x * weight; },
        [weight](const float3& x, const float3&) { return x * weight; });
}

// Reflects the pose across the plane x = 0 and exchanges its sides, in place. Applying it twice
// gives the starting pose again, apart from rounding.
void MirrorHumanPose(HumanPose& pose)
{
    // Front-back, nod, down-up and close keep their sign; left-right, twist, tilt, turn and
    // in-out change it.
    static const float kSigns[21] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int32_t k = 0; k < 21; ++k)
        pose.m_DoFArray[k] *= kSigns[k];
    // The first 21 muscles belong to the middle of the body and change sign at most. The other 34
    // are paired by side, 21–28 with 29–36 and 37–45 with 46–54, and swap without a sign change.
    SwapRanges(pose.m_DoFArray, 21, 29, 8);
    SwapRanges(pose.m_DoFArray, 37, 46, 9);
    std::swap_ranges(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + kHandMuscleCount, pose.m_RightHandPose.m_DoFArray);

    std::swap(pose.m_GoalArray[kLeftFootGoal].m_X, pose.m_GoalArray[kRightFootGoal].m_X);
    std::swap(pose.m_GoalArray[kLeftHandGoal].m_X, pose.m_GoalArray[kRightHandGoal].m_X);
    auto mirror = [](xform& x) {
        x.t.x = -x.t.x;
        // Reflecting in x keeps a rotation's x and w components and negates y and z.
        x.q = float4{x.q.x, -x.q.y, -x.q.z, x.q.w};
    };
    for (int32_t i = 0; i < kGoalCount; ++i)
    {
        xform& x = pose.m_GoalArray[i].m_X;
        mirror(x);
        const bool foot = i == kLeftFootGoal || i == kRightFootGoal;
        // Goal frames need a further half turn about their own axis, y for feet and z for hands,
        // which the root does not get. An identity foot rotation thus becomes (0, 1, 0, 0). The
        // kind of goal can be tested after the swap because feet only trade with feet and hands
        // with hands.
        x.q = QuatNormalize(QuatMul(x.q, foot ? float4{0, 1, 0, 0} : float4{0, 0, 1, 0}));
    }
    mirror(pose.m_RootX);

    for (float3& t : pose.m_TDoFArray)
        t = float3{-t.x, t.y, t.z, 0};
    // Slots 0 to 4 have no counterpart and only get x negated; 5–8 trade with 9–12 and 13–16 with
    // 17–20.
    SwapRanges(pose.m_TDoFArray, 5, 9, 4);
    SwapRanges(pose.m_TDoFArray, 13, 17, 4);
}

// In-place counterpart of CopyHumanPoseMasked: masked parts stay, the rest falls back to defaults.
void ClearUnmaskedHumanPose(HumanPose& pose, const HumanPoseMask& mask)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
        if (!MaskBit(mask, TransformBit(i)))
            TransformOf(pose, i) = xform{};
    ForEachValue(
        pose, pose,
        [&mask](float& d, float, int32_t bit) {
            if (!MaskBit(mask, bit))
                d = 0;
        },
        [&mask](float3& d, const float3&, int32_t bit) {
            if (!MaskBit(mask, bit))
                d = float3{};
        });
}

void BlendHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    // Written as a negation so that a NaN weight also returns here, like zero and negative ones.
    if (!(weight > 0))
        return;
    // Full weight copies the values exactly, and weights above 1 never extrapolate past the
    // source.
    if (weight >= 1)
    {
        for (int32_t i = 0; i < kTransformCount; ++i)
            if (MaskBit(mask, TransformBit(i)))
                TransformOf(destination, i) = TransformOf(source, i);
        ForEachValue(
            destination, source,
            [&mask](float& d, float s, int32_t bit) {
                if (MaskBit(mask, bit))
                    d = s;
            },
            [&mask](float3& d, const float3& s, int32_t bit) {
                if (MaskBit(mask, bit))
                    d = s;
            });
        return;
    }
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        if (!MaskBit(mask, TransformBit(i)))
            continue;
        xform& d = TransformOf(destination, i);
        const xform& s = TransformOf(source, i);
        d.t = Lerp(d.t, s.t, weight);
        d.s = Lerp(d.s, s.s, weight);
        // Aligning the source first makes the blend take the shorter way round; the linear mix
        // then has to be brought back to unit length.
        d.q = QuatNormalize(Lerp(d.q, QuatAlign(s.q, d.q), weight));
    }
    ForEachValue(
        destination, source,
        [&mask, weight](float& d, float s, int32_t bit) {
            if (MaskBit(mask, bit))
                d = (1 - weight) * d + weight * s;
        },
        [&mask, weight](float3& d, const float3& s, int32_t bit) {
            if (MaskBit(mask, bit))
                d = d * (1 - weight) + s * weight;
        });
}

// Layers a difference pose, such as one from SubtractHumanPose, on top of the destination. Unlike
// the blend, a weight above 1 is not capped and scales the difference up.
void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    if (!(weight > 0))
        return;
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        if (!MaskBit(mask, TransformBit(i)))
            continue;
        xform& d = TransformOf(destination, i);
        const xform& s = TransformOf(source, i);
        // The offset lies in the destination's own frame, so it must be scaled and turned by d.q
        // before the next line changes that rotation. The destination's scale stays as it is.
        d.t += QuatRotate(d.q, d.s * (s.t * weight));
        d.q = QuatMul(d.q, QuatWeight(s.q, weight));
    }
    ForEachValue(
        destination, source,
        [&mask, weight](float& d, float s, int32_t bit) {
            if (MaskBit(mask, bit))
                d += weight * s;
        },
        [&mask, weight](float3& d, const float3& s, int32_t bit) {
            if (MaskBit(mask, bit))
                d += s * weight;
        });
}
} // namespace human
} // namespace kinetor
