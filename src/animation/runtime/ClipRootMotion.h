#pragma once
// The root motion of a played clip over one frame: normalized clip time with looping, cycle
// offset and reverse playback; the motion transform, read from motion curves or derived from
// the root curves under the clip's baking settings; the loop cycles crossed between the two
// sample times; the frame delta and its velocities; the root relative to the motion; loop
// blending; and for human evaluations the feet and mirroring. Pure computations over the
// read-only clip constant and caller-owned records: no allocation, no state, any thread.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "animation/clips/ClipMuscleConstant.h"
#include "animation/runtime/ClipSampling.h"
#include "animation/runtime/KinetorMath.h"
#include "animation/runtime/MotionOutput.h"

namespace kinetor
{
namespace animation
{
// Filled by the clip playable for each evaluation.
struct ClipMuscleInput
{
    float m_Time = 0;         // normalized (local time / clip length)
    float m_PreviousTime = 0; // normalized time of the previous evaluation
    float m_Speed = 1;        // sign: direction; magnitude: clip time per real time; 0: no time elapses
    bool m_Mirror = false;    // exclusive-or with the clip's own flag
    float m_CycleOffset = 0;  // added to the clip's
    bool m_AccumulateLoops = false;
    bool m_StartRelative = false;
};

// First generic binding index of each transform block a clip may animate.
inline constexpr int32_t kMotionGenericBase = 0;
inline constexpr int32_t kRootGenericBase = 7;
inline constexpr int32_t kLeftFootGoalGenericBase = 14;
inline constexpr int32_t kRightFootGoalGenericBase = 21;

// The transform of generic block base..base+6 (T.xyz, Q.xyzw): an unmapped channel, or one
// whose value index the array does not hold, reads 0 (Q.w 1); the rotation is normalised and
// the scale is 1.
math::xform GetGenericXform(const ClipMuscleConstant& constant, const ClipSampleBuffer& values, int32_t base);
// The same, read from the start or stop members of the clip's value deltas.
math::xform GetDeltaStartXform(const ClipMuscleConstant& constant, int32_t base);
math::xform GetDeltaStopXform(const ClipMuscleConstant& constant, int32_t base);

// value truncated to an int32, saturated at its range; 0 for not-a-number.
inline int32_t SaturateToInt32(double value)
{
    if (!(value == value))
        return 0;
    value = std::clamp(value, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
    return int32_t(value);
}

// std::modf, without the library call: below 2^23 the whole part is the int conversion and the
// difference is exact; from there on every float is whole. The fraction carries x's sign.
inline float SplitWhole(float x, float& whole)
{
    if (std::fabs(x) < 8388608.0f)
    {
        whole = float(int32_t(x));
        return std::copysign(x - whole, x);
    }
    whole = x;
    return x != x ? x : std::copysign(0.0f, x);
}

// The cycle position T of a normalized time t: looping, the fraction of t + cycleOffset plus
// 1 when addOne; not looping, t clamped to [0, 1]. A speed with its sign bit set (-0
// included) flips it to 1 - T. loopCount is the whole cycles of t + cycleOffset (0 when not
// looping), saturated to the int32 range. In line: every sampled frame takes it.
inline float ComputeNormalizedTime(bool loop, float time, float cycleOffset, bool addOne, float speed, int32_t& loopCount)
{
    float normalized;
    if (loop)
    {
        float whole;
        normalized = SplitWhole(time + cycleOffset, whole);
        if (std::isinf(whole))
            normalized = 0;
        loopCount = SaturateToInt32(whole);
        if (addOne)
            normalized += 1;
    }
    else
    {
        normalized = std::clamp(time, 0.0f, 1.0f);
        loopCount = 0;
    }
    return std::signbit(speed) ? 1 - normalized : normalized;
}
// The clip time in seconds of that position between startTime and stopTime.
inline float ComputeClipTime(bool loop, float& normalizedTime, int32_t& loopCount, bool addOne, float time, float startTime, float stopTime,
                             float cycleOffset, float speed)
{
    normalizedTime = ComputeNormalizedTime(loop, time, cycleOffset, addOne, speed, loopCount);
    return startTime + (stopTime - startTime) * normalizedTime;
}
// The add-one rule every caller uses: the clip loops and the current normalized time is
// negative (applied to the previous time too).
bool ClipTimeAddsOneCycle(const ClipMuscleConstant& constant, const ClipMuscleInput& input);

// n copies of the rigid transform multiplied together; identity for n <= 0; scale 1.
math::xform XformPower(const math::xform& x, int32_t n);
// x moved by n loop cycles: stop·start⁻¹ per cycle when n and speed have the same sign
// (speed compared as a float, so -0 counts as positive), start·stop⁻¹ otherwise.
math::xform AddLoopCycles(const math::xform& x, const math::xform& start, const math::xform& stop, int32_t n, float speed);
// Moves x by the offset, rotates it by the offset rotation, then replaces the baked parts by
// those of the reference.
void ApplyRootMotionBake(math::xform& x, const math::float4& offsetT, const math::float4& offsetQ, const math::xform& reference,
                         bool bakeOrientation, bool bakeHeight, bool bakeHorizontal);

// The clip's motion from the previous to the current sample, written over output (reset
// first). human: the evaluation has a human avatar (feet and mirroring).
void EvaluateClipMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const ClipSampleBuffer& previous,
                        const ClipSampleBuffer& current, MotionOutput& output, bool human);
} // namespace animation
} // namespace kinetor
