// Clip time, loop cycles and the root motion of a clip between two samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "animation/ClipConstantBuilder.h"
#include "animation/runtime/ClipRootMotion.h"
#include "animation/runtime/Float4Math.h"
#include "core/memory/MemLabel.h"

using namespace kinetor::animation;
using kinetor::math::float4;
using kinetor::math::xform;

namespace
{
// Values indexed like the generic bindings: motion 0-6, root 7-13, feet 14-27.
constexpr int32_t kValueCount = 28;

// One sample of the clip: four blocks of seven floats, each a position followed by a quaternion,
// and each at identity until it is set.
struct Values
{
    Values()
    {
        for (int32_t base = 0; base < kValueCount; base += 7)
            v[base + 6] = 1;
    }
    // Writes a whole block, so leaving out the rotation resets it to identity. The base must be 0,
    // 7, 14 or 21, since the seven writes are not range checked. Returning the object lets calls
    // be chained.
    Values& Set(int32_t base, float x, float y, float z, float4 q = {0, 0, 0, 1})
    {
        const float values[7] = {x, y, z, q.x, q.y, q.z, q.w};
        for (int32_t k = 0; k < 7; ++k)
            v[base + k] = values[k];
        return *this;
    }
    // Points into this object's vector, so the buffer is valid only as long as the object lives.
    ClipSampleBuffer Buffer() { return ClipSampleBuffer{v.data(), uint32_t(v.size())}; }
    std::vector<float> v = std::vector<float>(kValueCount, 0.0f);
};

// Generic blocks mapped onto the same value indices; start and stop values per value.
void MapBlocks(ClipConstantBuilder& builder, std::initializer_list<int32_t> bases, const Values& start, const Values& stop)
{
    // Only the listed blocks get channels, and that choice picks the code path under test: block 0
    // gives motion curves, block 7 alone makes the motion come from the root.
    for (int32_t base : bases)
    {
        for (int32_t k = 0; k < 7; ++k)
            builder.Index(base + k, base + k);
    }
    // The deltas cover all 28 values, even those of unlisted blocks. Without a channel leading to
    // them, they have no effect.
    std::vector<ValueDelta> deltas(kValueCount);
    for (int32_t i = 0; i < kValueCount; ++i)
        deltas[i] = ValueDelta{start.v[i], stop.v[i]};
    builder.Deltas(deltas);
}

// The factor turns degrees into radians. The y of the result is the sine of half the angle, which
// is what the checks on q.y compare.
float4 YRotation(float degrees) { return kinetor::math::QuatAxisAngle(0, 1, 0, degrees * 0.017453292f); }

ClipMuscleInput Input(float previous, float time, float speed = 1)
{
    ClipMuscleInput input;
    input.m_PreviousTime = previous;
    input.m_Time = time;
    input.m_Speed = speed;
    return input;
}

// Walks both transforms as twelve floats in a row, so it depends on the order translation,
// rotation, scale. Rotations are compared float by float, so q and -q count as different here even
// though they turn the same way.
void ExpectXformNear(const xform& actual, const xform& expected, const char* what)
{
    SCOPED_TRACE(what);
    const float* a = &actual.t.x;
    const float* e = &expected.t.x;
    for (int i = 0; i < 12; ++i)
    {
        if (i == 3 || i == 11)
            continue; // the translation's and scale's unused fourth float
        EXPECT_NEAR(a[i], e[i], 1e-5f) << "component " << i;
    }
}
} // namespace

TEST(ClipRootMotion, NormalizedTimeFollowsLoopCycleOffsetAndDirection)
{
    // The time is split into whole cycles and a fraction after the offset is added: 0.75 + 0.5 =
    // 1.25 gives 0.25 and one loop. The split rounds towards zero, so -1.5 gives -1 loops and
    // -0.5, and adding one makes that 0.5. A speed with its sign bit set, -0 included, then turns
    // 0.25 into 0.75.
    struct Case
    {
        const char* what;
        bool loop;
        float time, cycleOffset;
        bool addOne;
        float speed;
        float normalized;
        int32_t loops;
    };
    const Case cases[] = {
        {"looping keeps the fraction", true, 1.25f, 0, false, 1, 0.25f, 1},
        {"the cycle offset is added", true, 0.75f, 0.5f, false, 1, 0.25f, 1},
        {"negative time keeps its sign", true, -0.25f, 0, false, 1, -0.25f, 0},
        {"negative time plus one", true, -0.25f, 0, true, 1, 0.75f, 0},
        {"a positive previous time plus one goes above 1", true, 0.25f, 0, true, 1, 1.25f, 0},
        {"negative loops count towards zero", true, -1.5f, 0, true, 1, 0.5f, -1},
        {"not looping clamps and ignores the offset", false, 1.25f, 0.5f, false, 1, 1, 0},
        {"not looping below 0", false, -0.5f, 0, false, 1, 0, 0},
        {"negative speed flips", true, 0.25f, 0, false, -1, 0.75f, 0},
        {"-0 flips too", true, 0.25f, 0, false, -0.0f, 0.75f, 0},
        {"speed 0 does not", true, 0.25f, 0, false, 0, 0.25f, 0},
        {"huge times saturate the loop count", true, 1e20f, 0, false, 1, 0, 2147483647},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A value no case expects, so a loop count that is not written shows up even where 0 is
        // expected.
        int32_t loops = -99;
        EXPECT_FLOAT_EQ(ComputeNormalizedTime(c.loop, c.time, c.cycleOffset, c.addOne, c.speed, loops), c.normalized);
        EXPECT_EQ(loops, c.loops);
    }

    // The time is counted in cycles, not seconds: 2.5 is two loops and a fraction of 0.5, which
    // lands at 1 + 0.5 * (3 - 1) = 2 between the start time 1 and the stop time 3.
    float normalized = -1;
    int32_t loops = -1;
    EXPECT_FLOAT_EQ(ComputeClipTime(true, normalized, loops, false, 2.5f, 1.0f, 3.0f, 0, 1), 2.0f);
    EXPECT_FLOAT_EQ(normalized, 0.5f);
    EXPECT_EQ(loops, 2);
    // A clip of length 0 is at its start whatever the time.
    EXPECT_FLOAT_EQ(ComputeClipTime(false, normalized, loops, false, 0, 0.5f, 0.5f, 0, 1), 0.5f);
    EXPECT_FLOAT_EQ(normalized, 0);

    // Going from 0.5 to -0.1 adds a cycle while looping. Going from -0.5 to 0.1 does not, and
    // neither does a clip that does not loop.
    ClipMuscleConstant constant;
    constant.m_LoopTime = true;
    EXPECT_TRUE(ClipTimeAddsOneCycle(constant, Input(0.5f, -0.1f)));
    EXPECT_FALSE(ClipTimeAddsOneCycle(constant, Input(-0.5f, 0.1f)));
    constant.m_LoopTime = false;
    EXPECT_FALSE(ClipTimeAddsOneCycle(constant, Input(0.5f, -0.1f)));
}

// The looping split into whole cycles and fraction, against std::modf bit for bit: whole and
// negative whole times (a -0 fraction), the 2^23 edge, infinities, NaN and random times.
TEST(ClipRootMotion, LoopSplitMatchesModf)
{
    // Just below 2^23 floats are 0.5 apart, so 8388607.5 is the last one with a fraction, and from
    // 8388608 on every float is whole. The two values of 1e-40 are subnormal.
    std::vector<float> times = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, -3.0f, 2.75f, 8388607.5f, -8388607.5f, 8388608.0f,
                                -8388608.0f, 16777217.0f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN, 1e-40f, -1e-40f};
    // The fixed seed gives the same times on each run, so a failure can be repeated.
    std::mt19937 random(23);
    std::uniform_real_distribution<float> spread(-1000.0f, 1000.0f);
    for (int i = 0; i < 200; ++i)
        times.push_back(spread(random));
    for (float t : times)
    {
        SCOPED_TRACE(::testing::Message() << "time " << t);
        // The cycle offset (0 here) is added first, as the clip time does.
        float whole = 0;
        // Adding 0 turns -0 into +0, so a time of -0 must give +0. A time of -1 still gives a
        // fraction of -0, because there the sign comes from std::modf.
        float expected = std::modf(t + 0.0f, &whole);
        // For an infinite time std::modf returns a zero with the sign of the time. The clip time
        // is expected to give +0 for both infinities.
        if (std::isinf(whole))
            expected = 0;
        // A NaN counts as no loops. The clamp works in double because INT32_MAX has no exact
        // float: it would round up to 2^31, which does not fit the cast.
        const int32_t expectedLoops =
            whole != whole ? 0 : int32_t(std::clamp(double(whole), double(INT32_MIN), double(INT32_MAX)));
        int32_t loops = -99;
        const float normalized = ComputeNormalizedTime(true, t, 0, false, 1, loops);
        EXPECT_EQ(loops, expectedLoops);
        // A NaN is the one value that differs from itself. It is checked this way because the bits
        // of a NaN are not fixed.
        if (expected != expected)
        {
            EXPECT_NE(normalized, normalized);
        }
        else
        {
            // Comparing the bytes tells -0 from +0, which an ordinary float comparison would treat
            // as equal.
            EXPECT_EQ(std::memcmp(&normalized, &expected, sizeof(float)), 0) << normalized << " vs " << expected;
        }
    }
}

TEST(ClipRootMotion, LoopCyclesAndPowers)
{
    xform start;
    start.t = float4{1, 0, 0, 0};
    xform stop;
    stop.t = float4{1, 0, 3, 0};
    stop.q = YRotation(90);
    xform x;
    x.t = float4{0, 2, 0, 0};
    // A scale other than 1 shows that adding cycles leaves the scale alone.
    x.s = float4{2, 2, 2, 1};

    // This is the stop times the inverse of the start, the step that carries the start of one
    // cycle onto the start of the next. The backward step swaps the two and is its inverse.
    const xform forward = kinetor::math::XformMul(stop, kinetor::math::XformInvMul(start, xform{}));
    const xform backward = kinetor::math::XformMul(start, kinetor::math::XformInvMul(stop, xform{}));
    ExpectXformNear(kinetor::math::XformMul(forward, start), stop, "the cycle carries the start onto the stop");

    struct Case
    {
        const char* what;
        int32_t n;
        float speed;
        xform cycle;
        int32_t power;
    };
    // A negative speed swaps the direction of the cycle: n = -2 at speed -1 applies the forward
    // step twice. Note that -0 counts as positive here, while the normalized time above treats it
    // as negative.
    const Case cases[] = {
        {"no cycle", 0, 1, xform{}, 0},
        {"one forward", 1, 1, forward, 1},
        {"one back", -1, 1, backward, 1},
        {"reverse speed, forward crossing", 1, -1, backward, 1},
        {"reverse speed, backward crossing", -2, -1, forward, 2},
        {"-0 counts as positive", 1, -0.0f, forward, 1},
        {"three forward", 3, 1, forward, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        xform expected = x;
        // The reference result applies the step one cycle at a time, each time from the left, so
        // every cycle moves and turns the whole result so far.
        for (int32_t i = 0; i < c.power; ++i)
            expected = kinetor::math::XformMul(c.cycle, expected);
        expected.s = x.s;
        ExpectXformNear(AddLoopCycles(x, start, stop, c.n, c.speed), expected, "cycles");
    }

    // Four quarter turns come back to the identity rotation; powers keep unit scale.
    xform turn;
    turn.q = YRotation(90);
    // A scale of 3 would grow to 81 at the fourth power if it were not dropped.
    turn.s = float4{3, 3, 3, 1};
    const xform four = XformPower(turn, 4);
    // A full turn gives w = -1, which is the same rotation as w = 1, so the sign is ignored.
    EXPECT_NEAR(std::fabs(four.q.w), 1.0f, 1e-5f);
    EXPECT_EQ(four.s.x, 1.0f);
    ExpectXformNear(XformPower(turn, -2), xform{}, "negative power");
    // A huge count must not take long.
    const xform many = AddLoopCycles(x, xform{}, xform{}, 2147483647, 1);
    ExpectXformNear(many, x, "identity cycles");
}

TEST(ClipRootMotion, MotionCurvesBetweenTwoTimes)
{
    // Motion from x = 0 at the start to x = 2 at the stop of a one-second clip.
    Values start, stop;
    // One cycle therefore moves the motion by 2 along x.
    stop.Set(0, 2, 0, 0);
    struct Case
    {
        const char* what;
        bool loop;
        float previousTime, time, speed;
        float previousX, currentX;
        float deltaTime, deltaX;
    };
    // The samples follow the clip: at 1.3 the fraction 0.3 gives x = 0.6, and one added cycle
    // makes the step 0.6 + 2 - 1.8 = 0.8. At speed -1 the fractions flip to 0.1 and 0.7, and the
    // step is 1.4 - 2 - 0.2 = -0.8. At half speed 0.1 of clip time takes 0.2 of real time.
    const Case cases[] = {
        {"looping forward over the end adds one cycle", true, 0.9f, 1.3f, 1, 1.8f, 0.6f, 0.4f, 0.8f},
        {"looping back over the end removes one", true, 1.3f, 0.9f, 1, 0.6f, 1.8f, -0.4f, -0.8f},
        {"reverse speed crossing forwards uses the inverse cycle", true, 0.9f, 1.3f, -1, 0.2f, 1.4f, 0.4f, -0.8f},
        {"half speed doubles the real time", true, 0.2f, 0.3f, 0.5f, 0.4f, 0.6f, 0.2f, 0.2f},
        {"not looping", false, 0.2f, 0.5f, 1, 0.4f, 1.0f, 0.3f, 0.6f},
        {"equal times on a non-looping clip: identity", false, 0.5f, 0.5f, 1, 0.4f, 1.0f, 0, 0},
        {"speed 0: no time elapses", true, 0.2f, 0.5f, 0, 0.4f, 1.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipConstantBuilder builder;
        MapBlocks(builder, {0}, start, stop);
        builder.GetConstant().m_LoopTime = c.loop;
        Values previous, current;
        previous.Set(0, c.previousX, 0, 0);
        current.Set(0, c.currentX, 0, 0);
        MotionOutput output;
        // A mark that must be gone afterwards.
        output.m_GravityWeight = 5;
        EvaluateClipMotion(builder.GetConstant(), Input(c.previousTime, c.time, c.speed), previous.Buffer(), current.Buffer(), output, false);
        EXPECT_NEAR(output.m_DeltaTime, c.deltaTime, 1e-5f);
        // With no time elapsed the velocities must be exactly 0 and not the result of a division
        // by zero, although the two samples still differ.
        if (c.deltaTime == 0)
        {
            EXPECT_EQ(output.m_Velocity.x, 0);
            EXPECT_EQ(output.m_AngularVelocity.y, 0);
        }
        else
        {
            // Velocity times elapsed time gives back the distance moved, also where the time step
            // is negative.
            EXPECT_NEAR(output.m_Velocity.x * output.m_DeltaTime, c.deltaX, 1e-5f);
        }
        EXPECT_EQ(output.m_Velocity.y, 0);
        // The cycle added for the velocity does not show up in the current motion, which stays at
        // the sampled value.
        EXPECT_NEAR(output.m_MotionX.t.x, c.currentX, 1e-6f);
        EXPECT_NEAR(output.m_MotionStopX.t.x, 2, 1e-6f);
        EXPECT_EQ(output.m_MotionXZWeight, 0) << "motion curves keep the reset value";
        EXPECT_EQ(output.m_GravityWeight, 0) << "the output was reset";
    }
}

TEST(ClipRootMotion, StartRelativeAccumulatedLoopsAndRotationSign)
{
    Values start, stop;
    start.Set(0, 1, 0, 0);
    stop.Set(0, 3, 0, 0);
    ClipConstantBuilder builder;
    MapBlocks(builder, {0}, start, stop);
    builder.GetConstant().m_LoopTime = true;
    Values previous, current;
    previous.Set(0, 1.5f, 0, 0);
    current.Set(0, 2, 0, 0);

    // Both times lie in the third cycle, so no loop is crossed and the step is just 2 - 1.5 = 0.5.
    // The accumulated loops only change the absolute motion.
    ClipMuscleInput input = Input(2.25f, 2.5f);
    input.m_AccumulateLoops = true;
    input.m_StartRelative = true;
    MotionOutput output;
    EvaluateClipMotion(builder.GetConstant(), input, previous.Buffer(), current.Buffer(), output, false);
    // Two cycles of 2 accumulated, then made relative to the start at 1.
    EXPECT_NEAR(output.m_MotionX.t.x, 2 + 4 - 1, 1e-5f);
    // The start and stop are also made relative to the start: 1 becomes 0 and 3 becomes 2.
    EXPECT_NEAR(output.m_MotionStartX.t.x, 0, 1e-6f);
    EXPECT_NEAR(output.m_MotionStopX.t.x, 2, 1e-6f);
    EXPECT_NEAR(output.m_Velocity.x * output.m_DeltaTime, 0.5f, 1e-5f) << "accumulation comes after the delta";

    // A delta rotation with w < 0 turns the same way as its negation.
    float angular[2];
    for (int sign = 0; sign < 2; ++sign)
    {
        const float4 q = YRotation(40);
        // Negating all four floats keeps the rotation but makes w negative. Taken as it is, that
        // quaternion would describe the long way round, 320 degrees the other way.
        const float s = sign == 0 ? 1.0f : -1.0f;
        Values turned;
        turned.Set(0, 0, 0, 0, float4{q.x * s, q.y * s, q.z * s, q.w * s});
        ClipConstantBuilder plain;
        MapBlocks(plain, {0}, Values{}, Values{});
        MotionOutput o;
        // The temporary Values live until the end of this full statement, so their buffer is still
        // valid during the call.
        EvaluateClipMotion(plain.GetConstant(), Input(0, 0.5f), Values{}.Buffer(), turned.Buffer(), o, false);
        angular[sign] = o.m_AngularVelocity.y;
    }
    // 40 degrees in half a second, in radians per second.
    EXPECT_NEAR(angular[0], 40 * 0.017453292f / 0.5f, 1e-4f);
    EXPECT_NEAR(angular[1], angular[0], 1e-5f);
}

TEST(ClipRootMotion, RootDerivedMotionBakesAndKeepsOriginals)
{
    Values start, stop;
    start.Set(7, 3, 1, 4, YRotation(30));
    stop.Set(7, 5, 1.5f, 9, YRotation(50));
    Values previous, current;
    previous.Set(7, 4, 1.2f, 6, YRotation(40));
    current.Set(7, 4.5f, 1.4f, 7, YRotation(45));

    struct Case
    {
        const char* what;
        // A keep flag decides where the start of the motion goes. A blend flag bakes its part into
        // the pose, so the motion stays at the start's value for that part and the movement
        // remains in the root.
        bool keepXZ, blendXZ, blendY, blendOrientation;
        float startX, startZ, currentX, currentY, currentZ;
        float xzWeight;
        float deltaY, deltaYawDegrees;
    };
    // The start height 1 goes to level 0 (the default keeps the original height); delta
    // between the motions at 4/1.2/6 and 4.5/1.4/7 rotated by the offset rotation.
    const Case cases[] = {
        {"nothing baked", false, false, false, false, 3, 4, 4.5f, 0.4f, 7, 1, 0.2f, 5},
        {"start moved to the horizontal origin", true, false, false, false, 0, 0, 1.5f, 0.4f, 3, 1, 0.2f, 5},
        {"horizontal baked keeps every motion at the start's", true, true, false, false, 0, 0, 0, 0.4f, 0, 0, 0.2f, 5},
        {"height baked", false, false, true, false, 3, 4, 4.5f, 0, 7, 1, 0, 5},
        {"orientation baked", false, false, false, true, 3, 4, 4.5f, 0.4f, 7, 1, 0.2f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipConstantBuilder builder;
        // Without motion curves in block 0, the motion has to be derived from the root in block 7.
        MapBlocks(builder, {7}, start, stop);
        ClipMuscleConstant& k = builder.GetConstant();
        k.m_KeepOriginalPositionXZ = c.keepXZ;
        k.m_LoopBlendPositionXZ = c.blendXZ;
        k.m_LoopBlendPositionY = c.blendY;
        k.m_LoopBlendOrientation = c.blendOrientation;
        MotionOutput o;
        EvaluateClipMotion(k, Input(0.4f, 0.6f), previous.Buffer(), current.Buffer(), o, false);
        EXPECT_NEAR(o.m_MotionStartX.t.x, c.startX, 1e-5f);
        EXPECT_NEAR(o.m_MotionStartX.t.y, 0, 1e-5f);
        EXPECT_NEAR(o.m_MotionStartX.t.z, c.startZ, 1e-5f);
        EXPECT_NEAR(o.m_MotionX.t.x, c.currentX, 1e-5f);
        EXPECT_NEAR(o.m_MotionX.t.y, c.currentY, 1e-5f);
        EXPECT_NEAR(o.m_MotionX.t.z, c.currentZ, 1e-5f);
        EXPECT_EQ(o.m_MotionXZWeight, c.xzWeight);
        const float dt = o.m_DeltaTime;
        // Stops the test here on failure, because the checks below multiply by this time step.
        ASSERT_NEAR(dt, 0.2f, 1e-6f);
        EXPECT_NEAR(o.m_Velocity.y * dt, c.deltaY, 1e-5f);
        // Only the baked case has a simple expected horizontal velocity. In the others the step is
        // turned by the offset rotation.
        if (c.blendXZ)
        {
            EXPECT_EQ(o.m_Velocity.x, 0);
            EXPECT_EQ(o.m_Velocity.z, 0);
        }
        EXPECT_NEAR(o.m_AngularVelocity.y * dt, c.deltaYawDegrees * 0.017453292f, 1e-4f);
        EXPECT_NEAR(o.m_AngularVelocity.x, 0, 1e-6f);
        // The root relative to the motion: the motion carries the root's twist.
        EXPECT_NEAR(o.m_RootX.q.y, c.blendOrientation ? YRotation(15).y : 0, 1e-5f);
    }

    // Orientation offset, and keeping the original orientation: the start faces the offset.
    ClipConstantBuilder builder;
    MapBlocks(builder, {7}, start, stop);
    builder.GetConstant().m_OrientationOffsetY = 90;
    MotionOutput o;
    EvaluateClipMotion(builder.GetConstant(), Input(0.4f, 0.6f), previous.Buffer(), current.Buffer(), o, false);
    // The offset is added to the start's own facing: 30 + 90 = 120 degrees.
    EXPECT_NEAR(std::fabs(o.m_MotionStartX.q.y), YRotation(120).y, 1e-5f);
    builder.GetConstant().m_KeepOriginalOrientation = true;
    EvaluateClipMotion(builder.GetConstant(), Input(0.4f, 0.6f), previous.Buffer(), current.Buffer(), o, false);
    EXPECT_NEAR(o.m_MotionStartX.q.y, YRotation(90).y, 1e-5f);
    // The turn since the start is kept on top of the offset: 90 + 45 - 30 = 105 degrees.
    EXPECT_NEAR(o.m_MotionX.q.y, YRotation(105).y, 1e-5f);
}

TEST(ClipRootMotion, HeightFromFeetFollowsTheLowestFootOfAHumanEvaluation)
{
    Values rest;
    // The root stands at height 1 and the feet are given relative to it, so a foot at -0.9 is 0.1
    // above the ground.
    rest.Set(7, 0, 1, 0);
    Values previous = rest, current = rest;
    previous.Set(14, 0, -0.9f, 0).Set(21, 0, -0.8f, 0); // feet at heights 0.1 and 0.2
    current.Set(14, 0, -0.5f, 0).Set(21, 0, -0.7f, 0);  // 0.5 and 0.3
    struct Case
    {
        const char* what;
        bool human;
        float startY, stopY, currentY, deltaY, rootY;
    };
    // The start's left foot stands at 0.05; at the stop the left foot goal of the delta pose
    // (0.1 up) is taken off it: -0.05.
    const Case cases[] = {
        {"human: the lowest foot gives each height", true, 0.05f, -0.05f, 0.3f, 0.2f, 0.7f},
        {"generic: the root's heights", false, 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipConstantBuilder builder;
        MapBlocks(builder, {7, 14, 21}, rest, rest);
        ClipMuscleConstant& k = builder.GetConstant();
        k.m_HeightFromFeet = true;
        // With the default setting the start height would go to level 0, as in the baking test,
        // and the heights taken from the feet could not be checked directly.
        k.m_KeepOriginalPositionY = false;
        k.m_StartX.t = float4{0, 1, 0, 0};
        k.m_StopX.t = float4{0, 1, 0, 0};
        k.m_LeftFootStartX.t = float4{0, -0.95f, 0, 0};
        // The right foot starts at 1 - 0.6 = 0.4, well above the left one at 0.05, so the left
        // foot decides the height at both the start and the stop.
        k.m_RightFootStartX.t = float4{0, -0.6f, 0, 0};
        k.m_DeltaPose.m_GoalArray[0].m_X.t = float4{0, 0.1f, 0, 0};
        MotionOutput o;
        EvaluateClipMotion(k, Input(0.4f, 0.6f), previous.Buffer(), current.Buffer(), o, c.human);
        EXPECT_NEAR(o.m_MotionStartX.t.y, c.startY, 1e-5f);
        EXPECT_NEAR(o.m_MotionStopX.t.y, c.stopY, 1e-5f);
        EXPECT_NEAR(o.m_MotionX.t.y, c.currentY, 1e-5f);
        EXPECT_NEAR(o.m_Velocity.y * o.m_DeltaTime, c.deltaY, 1e-5f);
        EXPECT_NEAR(o.m_RootX.t.y, c.rootY, 1e-5f);
    }
}

TEST(ClipRootMotion, RootTurnedAboutXHasNoTwist)
{
    Values current;
    // Half a turn about x has y = 0 and w = 0, so its part about y has length zero and cannot be
    // normalised. The motion must then be exactly the identity and not NaN.
    current.Set(7, 0, 1, 0, float4{1, 0, 0, 0});
    ClipConstantBuilder builder;
    MapBlocks(builder, {7}, current, current);
    MotionOutput o;
    EvaluateClipMotion(builder.GetConstant(), Input(0.4f, 0.6f), current.Buffer(), current.Buffer(), o, false);
    EXPECT_EQ(o.m_MotionX.q.x, 0);
    EXPECT_EQ(o.m_MotionX.q.y, 0);
    EXPECT_EQ(o.m_MotionX.q.z, 0);
    EXPECT_EQ(o.m_MotionX.q.w, 1);
    EXPECT_NEAR(std::fabs(o.m_RootX.q.x), 1, 1e-6f) << "the turn stays in the root";
}

TEST(ClipRootMotion, NothingToMoveGivesTheResetOutput)
{
    ClipConstantBuilder builder;
    builder.Index(42, 0); // a muscle only
    MotionOutput o;
    // Marks left in the output, to show that it is reset even when there is nothing to evaluate.
    o.m_DeltaTime = 3;
    o.m_MotionX.t.x = 7;
    Values values;
    EvaluateClipMotion(builder.GetConstant(), Input(0.1f, 0.5f), values.Buffer(), values.Buffer(), o, false);
    EXPECT_EQ(o.m_DeltaTime, 0);
    EXPECT_EQ(o.m_MotionX.t.x, 0);
    // A human evaluation still derives a (resting) motion and its time.
    EvaluateClipMotion(builder.GetConstant(), Input(0.1f, 0.5f), values.Buffer(), values.Buffer(), o, true);
    EXPECT_NEAR(o.m_DeltaTime, 0.4f, 1e-6f);
    EXPECT_EQ(o.m_MotionXZWeight, 1);
}

TEST(ClipRootMotion, HumanFeetSpeedsAndMirroring)
{
    Values rest;
    rest.Set(7, 0, 1, 0);
    Values previous = rest, current = rest;
    // The left foot moves 0.3 along x and the right foot 0.1 along z, so the two speeds differ and
    // a swap of the feet is visible.
    previous.Set(14, 0.2f, 0, 0);
    current.Set(14, 0.5f, 0, 0);
    current.Set(21, 0, 0, 0.1f);
    struct Case
    {
        const char* what;
        float previousTime, time;
        bool mirror;
        float leftX, rightX, leftSpeed, rightSpeed;
    };
    // Speeds are distance over time: 0.3 / 0.1 = 3 and 0.1 / 0.1 = 1. Mirroring hands each speed
    // to the other foot and negates x, so the right foot ends at -0.5.
    const Case cases[] = {
        {"the left foot moved 0.3 in 0.1 s", 0.4f, 0.5f, false, 0.5f, 0, 3, 1},
        {"mirrored: the feet swap sides", 0.4f, 0.5f, true, 0, -0.5f, 1, 3},
        {"equal times: identity deltas, zero speeds", 0.5f, 0.5f, false, 0.5f, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipConstantBuilder builder;
        MapBlocks(builder, {7, 14, 21}, rest, rest);
        ClipMuscleInput input = Input(c.previousTime, c.time);
        input.m_Mirror = c.mirror;
        MotionOutput o;
        EvaluateClipMotion(builder.GetConstant(), input, previous.Buffer(), current.Buffer(), o, true);
        EXPECT_NEAR(o.m_LeftFootX.t.x, c.leftX, 1e-5f);
        EXPECT_NEAR(o.m_RightFootX.t.x, c.rightX, 1e-5f);
        EXPECT_NEAR(o.m_LeftFootX.t.y, 1, 1e-5f) << "feet hang from the root";
        EXPECT_NEAR(o.m_LeftFootSpeedT, c.leftSpeed, 1e-4f);
        EXPECT_NEAR(o.m_RightFootSpeedT, c.rightSpeed, 1e-4f);
        // Only the case with equal times has a speed of 0. Its samples still differ by 0.3, so the
        // identity delta does not come from the feet standing still.
        if (c.leftSpeed == 0)
        {
            ExpectXformNear(o.m_LeftFootDeltaX, xform{}, "identity foot delta");
        }
        else if (!c.mirror)
        {
            EXPECT_NEAR(o.m_LeftFootDeltaX.t.x, 0.3f, 1e-5f);
        }
        if (c.mirror)
        {
            // Reflected feet turn half a turn about y.
            EXPECT_NEAR(std::fabs(o.m_LeftFootX.q.y), 1, 1e-5f);
            // The mirrored foot moves from -0.2 to -0.5, but the delta is measured in the foot's
            // own frame. The half turn about y makes that -0.3 a step of +0.3.
            EXPECT_NEAR(o.m_RightFootDeltaX.t.x, 0.3f, 1e-5f);
        }
    }

    // A mirrored clip played mirrored is not mirrored; a generic evaluation never is.
    ClipConstantBuilder builder;
    MapBlocks(builder, {7, 14, 21}, rest, rest);
    builder.GetConstant().m_Mirror = true;
    Values moved = current;
    // The root is moved to x = 0.25 so that the sign of the motion shows whether the evaluation
    // was mirrored.
    moved.Set(7, 0.25f, 1, 0);
    ClipMuscleInput input = Input(0.4f, 0.5f);
    input.m_Mirror = true;
    MotionOutput o;
    EvaluateClipMotion(builder.GetConstant(), input, previous.Buffer(), moved.Buffer(), o, true);
    EXPECT_NEAR(o.m_MotionX.t.x, 0.25f, 1e-6f);
    input.m_Mirror = false;
    EvaluateClipMotion(builder.GetConstant(), input, previous.Buffer(), moved.Buffer(), o, true);
    EXPECT_NEAR(o.m_MotionX.t.x, -0.25f, 1e-6f);
    EvaluateClipMotion(builder.GetConstant(), input, previous.Buffer(), moved.Buffer(), o, false);
    EXPECT_NEAR(o.m_MotionX.t.x, 0.25f, 1e-6f);
}

TEST(ClipRootMotion, LoopBlendClosesTheRootOverTheCycle)
{
    // The root ends 0.4 higher relative to the motion than it started: loop blending spreads
    // the difference so that the loop closes.
    ClipConstantBuilder builder;
    Values start, stop;
    start.Set(7, 0, 1, 0);
    // The motion's start and stop are both at height 1, while m_StopX below puts the root at 1.4.
    // That difference of 0.4 is what the blend has to close.
    stop.Set(7, 2, 1, 0);
    MapBlocks(builder, {7}, start, stop);
    ClipMuscleConstant& k = builder.GetConstant();
    k.m_LoopTime = true;
    k.m_LoopBlend = true;
    k.m_KeepOriginalPositionY = false;
    k.m_StartX.t = float4{0, 1, 0, 0};
    k.m_StopX.t = float4{2, 1.4f, 0, 0};
    Values current;
    current.Set(7, 1, 1.2f, 0);
    for (float time : {0.25f, 0.5f, -0.5f})
    {
        SCOPED_TRACE(time);
        MotionOutput o;
        // The same buffer serves as both samples, because only the root at the current time is
        // checked and not the velocity.
        EvaluateClipMotion(k, Input(0.1f, time), current.Buffer(), current.Buffer(), o, false);
        // A negative time is blended as the same point one cycle later, so -0.5 must give the same
        // result as 0.5: -0.4 * 0.5 = -0.2.
        const float cycle = time < 0 ? time + 1 : time;
        // Relative to the motion at height 1.2 the root is at 0; the close adds -0.4·T.
        EXPECT_NEAR(o.m_RootX.t.y, -0.4f * cycle, 1e-5f);
    }
}

TEST(ClipRootMotion, PositionClipSampledOverTime)
{
    // x from 0 to 2 over one second, y and z still, mapped as the motion position.
    ClipConstantBuilder builder;
    builder.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 2, 0}, {0, 1, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}}), 3);
    for (int32_t k = 0; k < 3; ++k)
        builder.Index(k, k);
    // The stop value 2 must match where the sampled curve ends, since the motion's start and stop
    // come from these deltas and not from the curve.
    builder.Deltas({{0, 2}, {0, 0}, {0, 0}});
    ClipMuscleConstant& constant = builder.GetConstant();
    kinetor::memory::KinetorAllocator allocator{kMemTest};
    ClipSamplingCache* cache = CreateClipSamplingCache(builder.GetClip(), 3, allocator);
    ClipSampleBuffer* buffer = CreateClipSampleBuffer(builder.GetClip(), allocator);
    ClipSampleBuffer* previous = CreateClipSampleBuffer(builder.GetClip(), allocator);
    // The previous time gets its own cache and buffer, so sampling it disturbs neither the forward
    // run of the first cache nor the current values.
    ClipSamplingCache* previousCache = CloneClipSamplingCache(*cache, allocator);

    // Follows the order used to play a clip: first turn the time into clip time, then sample. The
    // constant is captured by reference, so the switch to looping further down also applies here.
    auto sample = [&](ClipSamplingCache& c, ClipSampleBuffer& b, float time) {
        float normalized;
        int32_t loops;
        SampleClip(builder.GetClip(),
                   ComputeClipTime(constant.m_LoopTime, normalized, loops, false, time, constant.m_StartTime, constant.m_StopTime, 0, 1), c, b);
        return b.m_Values[0];
    };
    float last = 0;
    // At 1.0 the clip does not loop yet, so the time is clamped to the end and x is 2. With
    // looping it would wrap to the start.
    for (float time : {0.25f, 0.5f, 0.75f, 1.0f})
    {
        SCOPED_TRACE(time);
        EXPECT_NEAR(sample(*cache, *buffer, time), 2 * time, 1e-6f);
        sample(*previousCache, *previous, last);
        MotionOutput o;
        EvaluateClipMotion(constant, Input(last, time), *previous, *buffer, o, false);
        EXPECT_NEAR(o.m_MotionX.t.x, 2 * time, 1e-6f);
        // Each step moves x by 0.5 in 0.25 seconds, so the velocity stays at 2.
        EXPECT_NEAR(o.m_Velocity.x, 2, 1e-4f);
        last = time;
    }
    constant.m_LoopTime = true;
    // 1.25 wraps to 0.25, where x is 0.5. It also makes the cache go back in time after the sample
    // at 1.0.
    EXPECT_NEAR(sample(*cache, *buffer, 1.25f), 0.5f, 1e-6f);

    // The caches and buffers have no owner, so each is destroyed by hand with the allocator that
    // created it.
    DestroyClipSamplingCache(previousCache, allocator);
    DestroyClipSamplingCache(cache, allocator);
    DestroyClipSampleBuffer(previous, allocator);
    DestroyClipSampleBuffer(buffer, allocator);
}

TEST(ClipRootMotion, CurveGroupQueries)
{
    struct Case
    {
        int32_t generic;
        bool motion, root, human;
    };
    // The cases sit on the edges of the groups: 0 to 6 are motion, 7 to 13 root and 14 to 199
    // human. -1 stands for a clip with no channel mapped.
    const Case cases[] = {{-1, false, false, false}, {0, true, false, false}, {6, true, false, false}, {7, false, true, false},
                          {13, false, true, false},  {14, false, false, true}, {199, false, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.generic);
        ClipConstantBuilder builder;
        if (c.generic >= 0)
            builder.Index(c.generic, 0);
        EXPECT_EQ(HasMotionCurves(builder.GetConstant()), c.motion);
        EXPECT_EQ(HasRootCurves(builder.GetConstant()), c.root);
        EXPECT_EQ(HasHumanCurves(builder.GetConstant()), c.human);
    }
    // A constant that was never set up by a builder must report no curves.
    ClipMuscleConstant detached;
    EXPECT_EQ(GetClipCurveCount(detached), 0u);
}

TEST(ClipRootMotion, ChannelsOutsideTheArraysReadAsIdentity)
{
    ClipConstantBuilder builder;
    // The value indices 100 to 106 lie past the 28 sampled values and past the single delta.
    for (int32_t k = 0; k < 7; ++k)
        builder.Index(k, 100 + k);
    // The one delta is not zero, so falling back to the first entry would give x = 1 or 2 and not
    // the identity.
    builder.Deltas({{1, 2}});
    Values values;
    ExpectXformNear(GetGenericXform(builder.GetConstant(), values.Buffer(), 0), xform{}, "sampled");
    ExpectXformNear(GetDeltaStartXform(builder.GetConstant(), 0), xform{}, "start");
    ExpectXformNear(GetDeltaStopXform(builder.GetConstant(), 0), xform{}, "stop");
}
