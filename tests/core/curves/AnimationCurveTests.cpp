/*
 * Checks curve evaluation between keys, wrapping or clamping outside them, key editing and the
 * caches that speed up sampling. Evaluate and EvaluateClamp can work through a cache holding one
 * segment's coefficients and index, while EvaluateWithoutCache is compared against the same
 * expected values. The cache tests read static counters of binary searches and cache builds, so
 * they take a baseline and compare differences. Vector and quaternion curves run through the same
 * template but clamp whatever wrap mode is set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/curves/AnimationCurve.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// Both keys have slope 1, so the value equals the time from 0 to 1 and a result shows directly
// which time the wrapping produced.
AnimationCurve MakeRamp(int preMode, int postMode)
{
    AnimationCurve c;
    const Keyframe keys[2] = {Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 1.0f)};
    c.Assign(keys, keys + 2);
    c.SetPreInfinityInternal(preMode);
    c.SetPostInfinityInternal(postMode);
    return c;
}
} // namespace

TEST(AnimationCurve, WrapModesOnTheUnitRamp)
{
    // Repeat has a period of 1, so -0.25 becomes 0.75. Ping-pong has a period of 2: 1.5 runs back
    // to 0.5, 2.25 comes round to 0.25, and -0.25 mirrors to 0.25. The default mode behaves like
    // repeat here.
    const struct
    {
        int mode;
        float time;
        float value;
    } cases[] = {
        {kCurveWrapClamp, 0.5f, 0.5f},    {kCurveWrapClamp, 5.0f, 1.0f},   {kCurveWrapClamp, -3.0f, 0.0f},
        {kCurveWrapRepeat, 1.5f, 0.5f},   {kCurveWrapRepeat, 1.0f, 0.0f},  {kCurveWrapRepeat, -0.25f, 0.75f},
        {kCurveWrapPingPong, 1.5f, 0.5f}, {kCurveWrapPingPong, 2.0f, 0.0f}, {kCurveWrapPingPong, 2.25f, 0.25f},
        {kCurveWrapPingPong, -0.25f, 0.25f}, {kCurveWrapDefault, 1.25f, 0.25f},
    };
    for (const auto& c : cases)
    {
        AnimationCurve curve = MakeRamp(c.mode, c.mode);
        EXPECT_NEAR(c.value, curve.Evaluate(c.time), 1e-5f) << "mode " << c.mode << " t " << c.time;
        // The uncached form wraps only past the last key, so at exactly the last key it gives
        // the last value rather than the repeated first one.
        const bool atLastWithRepeat = c.time == 1.0f && c.mode == kCurveWrapRepeat;
        EXPECT_NEAR(atLastWithRepeat ? 1.0f : c.value, curve.EvaluateWithoutCache(c.time), 1e-5f)
            << "mode " << c.mode << " t " << c.time;
    }
}

TEST(AnimationCurve, EmptyAndSingleKeyCurves)
{
    AnimationCurve empty;
    EXPECT_EQ(0.0f, empty.Evaluate(1.0f));
    EXPECT_EQ(0.0f, empty.EvaluateClamp(1.0f));
    EXPECT_EQ(0.0f, empty.EvaluateWithoutCache(1.0f));
    float first, last;
    // The range of an empty curve is inverted, first above last, so it can't be mistaken for a
    // real interval.
    empty.GetRange(first, last);
    EXPECT_EQ(kInf, first);
    EXPECT_EQ(-kInf, last);

    AnimationCurve one;
    one.AddKey(Keyframe(2.0f, 7.0f));
    EXPECT_EQ(7.0f, one.Evaluate(-100.0f));
    EXPECT_EQ(7.0f, one.EvaluateClamp(100.0f));

    AnimationCurveVector3 emptyVector;
    EXPECT_EQ(Vector3f(0, 0, 0), emptyVector.EvaluateClamp(0.5f));
}

TEST(AnimationCurve, TinySegmentsUseMinimumWidth)
{
    AnimationCurve c;
    // The keys lie 0.00001 apart, below the minimum width of 0.0001 that the coefficients are
    // expected to use. Dividing by the cube of the real distance would make them a thousand times
    // larger.
    const Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(0.00001f, 1.0f)};
    c.Assign(keys, keys + 2);
    AnimationCurve::Cache cache;
    c.CalculateCacheData(cache, 0, 1, 0.0f);
    const float dx = 0.0001f;
    // Coefficients run from the cubic term to the constant. For a rise of 1 with flat slopes they
    // are -2/dx^3, 3/dx^2, 0 and the left key's value.
    EXPECT_FLOAT_EQ(-2.0f / (dx * dx * dx), cache.coefficients[0]);
    EXPECT_FLOAT_EQ(3.0f / (dx * dx), cache.coefficients[1]);
    EXPECT_EQ(0.0f, cache.coefficients[3]);
}

TEST(AnimationCurve, StepHoldsValueUntilNextKey)
{
    AnimationCurve c;
    // The infinite slope on the first key turns its segment into a step; no cubic could be built
    // from it.
    const Keyframe keys[3] = {Keyframe(0.0f, 2.0f, 0.0f, kInf), Keyframe(1.0f, 5.0f, 0.0f, 0.0f),
                              Keyframe(2.0f, 9.0f, 0.0f, 0.0f)};
    c.Assign(keys, keys + 3);
    EXPECT_EQ(2.0f, c.Evaluate(0.99f));
    EXPECT_EQ(2.0f, c.EvaluateClamp(0.5f));
    EXPECT_EQ(2.0f, c.EvaluateWithoutCache(0.5f));
    EXPECT_EQ(5.0f, c.Evaluate(1.0f));
}

TEST(AnimationCurve, AddKeyAssignRemoveAndScale)
{
    AnimationCurve c;
    // AddKey returns the index at which the key lands in time order: the key at 0 goes before the
    // one at 1, and the key at 2 before the one at 3. A time already present gives -1 and the old
    // key keeps its value.
    EXPECT_EQ(0, c.AddKey(Keyframe(1.0f, 1.0f)));
    EXPECT_EQ(0, c.AddKey(Keyframe(0.0f, 0.0f)));
    EXPECT_EQ(2, c.AddKey(Keyframe(3.0f, 3.0f)));
    EXPECT_EQ(2, c.AddKey(Keyframe(2.0f, 2.0f)));
    EXPECT_EQ(-1, c.AddKey(Keyframe(2.0f, 99.0f)));
    ASSERT_EQ(4, c.GetKeyCount());
    EXPECT_EQ(2.0f, c.GetKey(2).value);

    const Keyframe withNaN[3] = {Keyframe(0, 1), Keyframe(1, NAN), Keyframe(kInf, 2)};
    // Keys with a NaN value or an infinite time are dropped, so only the first of the three is
    // stored.
    c.Assign(withNaN, withNaN + 3);
    ASSERT_EQ(1, c.GetKeyCount());
    EXPECT_EQ(1.0f, c.GetKey(0).value);

    // An empty range clears the curve.
    c.Assign(nullptr, nullptr);
    c.AddKey(Keyframe(0, 0, 2, 2));
    c.AddKey(Keyframe(1, 1, 4, 4));
    // Times double while values stay, so slopes halve: 4 becomes 2 and 2 becomes 1.
    c.ScaleTime(2.0f);
    EXPECT_EQ(2.0f, c.GetKey(1).time);
    EXPECT_EQ(2.0f, c.GetKey(1).inSlope);
    EXPECT_EQ(1.0f, c.GetKey(0).outSlope);

    c.RemoveKeys(0, 10); // out-of-range end is clamped
    EXPECT_EQ(0, c.GetKeyCount());
}

TEST(AnimationCurve, WrapModeMappingForScripts)
{
    // Pairs of input and expected output. Unknown script values such as 7 and -1 fall back to 2,
    // and an unknown internal value gives 8.
    const int toInternal[][2] = {{0, 3}, {1, 2}, {2, 1}, {3, 2}, {4, 0}, {7, 2}, {-1, 2}};
    for (const auto& m : toInternal)
        EXPECT_EQ(m[1], ScriptWrapModeToInternal(m[0])) << m[0];
    const int toScript[][2] = {{0, 4}, {1, 2}, {2, 8}, {3, 0}, {9, 8}};
    for (const auto& m : toScript)
        EXPECT_EQ(m[1], InternalWrapModeToScript(m[0])) << m[0];
    AnimationCurve c;
    // The setter takes the script's number and stores the internal mode; the plain getter converts
    // it back.
    c.SetPostInfinity(4);
    EXPECT_EQ(kCurveWrapPingPong, c.GetPostInfinityInternal());
    EXPECT_EQ(4, c.GetPostInfinity());
}

TEST(AnimationCurveCache, ForwardEvaluationBuildsEachSegmentOnceAndUsesTheHint)
{
    AnimationCurve c;
    for (int i = 0; i < 10; ++i)
        c.AddKey(Keyframe(static_cast<float>(i), static_cast<float>(i * i)));

    AnimationCurve::Cache cache;
    c.Evaluate(0.1f, &cache); // first evaluation: binary search
    // Baselines are read after the first evaluation, so its search and the build of segment 0 stay
    // out of the counts below.
    const int searches = AnimationCurve::s_BinarySearchCount;
    const int builds = AnimationCurve::s_CacheBuildCount;
    for (float t = 0.1f; t < 8.9f; t += 0.05f)
        c.Evaluate(t, &cache);
    EXPECT_EQ(8, AnimationCurve::s_CacheBuildCount - builds); // segments 1..8, each built once
    EXPECT_EQ(searches, AnimationCurve::s_BinarySearchCount); // next segments come from the hint

    // A jump of two segments forward is still found from the hint; three segments is not.
    c.Evaluate(1.5f, &cache);
    // Read after the jump back from segment 8 to 1, which may itself need a search. The next call
    // goes from segment 1 to 3, and the last from 3 to 7, out of the hint's reach.
    const int before = AnimationCurve::s_BinarySearchCount;
    c.Evaluate(3.5f, &cache);
    EXPECT_EQ(before, AnimationCurve::s_BinarySearchCount);
    c.Evaluate(7.5f, &cache);
    EXPECT_EQ(before + 1, AnimationCurve::s_BinarySearchCount);
}

TEST(AnimationCurveCache, StaleExternalIndexIsBoundsChecked)
{
    AnimationCurve c = MakeRamp(kCurveWrapClamp, kCurveWrapClamp);
    AnimationCurve::Cache stale;
    // The curve has only two keys, so this index must be checked before it is used to read one;
    // evaluation then stores the real segment, 0.
    stale.index = 1000;
    EXPECT_NEAR(0.5f, c.Evaluate(0.5f, &stale), 1e-6f);
    EXPECT_EQ(0, stale.index);
    stale.Invalidate();
    stale.index = -7;
    EXPECT_NEAR(0.25f, c.EvaluateClamp(0.25f, &stale), 1e-6f);

    int lhs = -1, rhs = -1;
    AnimationCurve::Cache hint;
    hint.index = 55;
    // An unusable hint still yields the pair of keys around 0.5.
    c.FindIndexForSampling(hint, 0.5f, lhs, rhs);
    EXPECT_EQ(0, lhs);
    EXPECT_EQ(1, rhs);
}

TEST(AnimationCurveCache, ClampBeforeFirstKeyReusesTheCacheFor1000Units)
{
    AnimationCurve c = MakeRamp(kCurveWrapClamp, kCurveWrapClamp);
    AnimationCurve::Cache cache;
    c.Evaluate(-1.0f, &cache);
    // The cached span starts 1000 units before the requested time and ends at the first key. -900
    // lies inside it; -1002 does not and moves the start to -2002.
    EXPECT_EQ(-1001.0f, cache.time);
    EXPECT_EQ(0.0f, cache.timeEnd);
    const int searches = AnimationCurve::s_BinarySearchCount;
    EXPECT_EQ(0.0f, c.Evaluate(-900.0f, &cache));
    EXPECT_EQ(-1001.0f, cache.time); // reused, not rebuilt
    EXPECT_EQ(0.0f, c.Evaluate(-1002.0f, &cache));
    EXPECT_EQ(-2002.0f, cache.time);
    EXPECT_EQ(searches, AnimationCurve::s_BinarySearchCount);

    // Changing keys empties the curve's own caches.
    c.Evaluate(0.5f);
    // An infinite start time marks an empty cache, since no finite time can fall within it.
    EXPECT_LT(c.GetCache().time, kInf);
    c.AddKey(Keyframe(2.0f, 0.0f));
    EXPECT_EQ(kInf, c.GetCache().time);
    EXPECT_EQ(kInf, c.GetClampCache().time);
}

TEST(AnimationCurveVector3AndQuaternion, ClampedPerComponentWithSteps)
{
    AnimationCurveVector3 v;
    // Each component has its own slopes: x rises linearly to 1 at the middle, y eases between flat
    // ends and passes 15, and z holds 5 because of its infinite slope.
    const KeyframeTpl<Vector3f> keys[2] = {
        KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 10, 5), Vector3f(1, 0, 0), Vector3f(1, 0, kInf)),
        KeyframeTpl<Vector3f>(2.0f, Vector3f(2, 20, 9), Vector3f(1, 0, 0), Vector3f(1, 0, 0))};
    v.Assign(keys, keys + 2);
    const Vector3f mid = v.Evaluate(1.0f);
    EXPECT_NEAR(1.0f, mid.x, 1e-5f);
    EXPECT_NEAR(15.0f, mid.y, 1e-5f);
    EXPECT_EQ(5.0f, mid.z); // the z component steps
    EXPECT_EQ(Vector3f(2, 20, 9), v.Evaluate(10.0f));
    EXPECT_EQ(Vector3f(0, 10, 5), v.Evaluate(-10.0f));
    // Wrap modes do not apply to these curves: repeat and ping-pong still clamp.
    v.SetPostInfinityInternal(kCurveWrapRepeat);
    v.SetPreInfinityInternal(kCurveWrapPingPong);
    EXPECT_EQ(Vector3f(2, 20, 9), v.Evaluate(3.0f));
    EXPECT_EQ(Vector3f(0, 10, 5), v.Evaluate(-1.0f));

    AnimationCurveQuaternion q;
    const KeyframeTpl<Quaternionf> qkeys[2] = {
        KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)),
        KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 1, 0), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0))};
    q.Assign(qkeys, qkeys + 2);
    const Quaternionf h = q.EvaluateClamp(0.5f);
    // Components are interpolated separately, giving a length of about 0.71 halfway, so a caller
    // that needs a unit rotation has to normalise the result.
    EXPECT_NEAR(0.5f, h.z, 1e-6f); // not normalised here
    EXPECT_NEAR(0.5f, h.w, 1e-6f);
    q.SetPostInfinityInternal(kCurveWrapRepeat);
    // Repeating would sample at 0.5 and give the halfway value; clamping gives the last key.
    EXPECT_EQ(Quaternionf(0, 0, 1, 0), q.Evaluate(1.5f));
}
