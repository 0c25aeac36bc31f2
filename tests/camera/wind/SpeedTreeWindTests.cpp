#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "camera/wind/SpeedTreeWind.h"
#include "camera/wind/SpeedTreeWindManager.h"
#include "player/loop/PlayerLoopSlots.h"

namespace
{
// A tree whose curves rise with the point index, so a curve read names its points.
SpeedTreeWind MakeWind()
{
    SpeedTreeWind wind;
    SpeedTreeWindParams& p = wind.params;
    p.strengthResponse = 4.0f;
    p.directionResponse = 2.0f;
    for (int32_t m = 0; m < kSpeedTreeWindOscillators; ++m)
        for (int32_t i = 0; i < kSpeedTreeWindCurvePoints; ++i)
            p.oscillators[m][i] = float(m + 1) + 0.1f * float(i);
    for (int32_t i = 0; i < kSpeedTreeWindCurvePoints; ++i)
    {
        p.globalCurve[i] = float(i);
        p.branch1Distance[i] = 10.0f * float(i);
        p.adherence2[i] = float(i);
    }
    p.globalHeight = 2.0f;
    p.treeScale = 3.0f;
    p.scaleAdherence2 = true;
    p.anchorBase = Vector3f(0.0f, 1.0f, 0.0f);
    p.leaf1.ripple[9] = 5.0f;
    p.leaf1.rippleScalar = 0.25f;
    p.frond0 = 7.0f;
    p.frond1 = 8.0f;
    wind.gustingEnabled = false;
    return wind;
}

bool SamePhases(const SpeedTreeWind& a, const SpeedTreeWind& b)
{
    for (int32_t m = 0; m < kSpeedTreeWindOscillators; ++m)
        if (a.phases[m] != b.phases[m])
            return false;
    return true;
}
} // namespace

TEST(SpeedTreeWind, TheFirstAdvanceMovesNothingAndStartsNoGust)
{
    SpeedTreeWind wind = MakeWind();
    wind.gustingEnabled = true;
    wind.params.gustFrequency = 100.0f; // a start on every update that moves time
    wind.params.gustStrengthMin = wind.params.gustStrengthMax = 0.5f;
    wind.SetDirectionAndStrength(Vector3f(1, 0, 0), 0.5f);
    const SpeedTreeWind before = wind;
    wind.Advance(true, 10.0);
    EXPECT_EQ(wind.lastTime, 10.0);
    EXPECT_TRUE(SamePhases(wind, before));
    EXPECT_EQ(wind.offsetX, 0.0f);
    EXPECT_EQ(wind.offsetY, 0.0f);
    EXPECT_EQ(wind.gust, 0.0f);
    EXPECT_EQ(wind.gustRiseEnd, before.gustRiseEnd) << "no gust was started";
    // The next advance moves time: the phases and the offset move, and the gust starts.
    wind.Advance(true, 11.0);
    EXPECT_FALSE(SamePhases(wind, before));
    EXPECT_GT(wind.gustRiseEnd, 11.0);
}

TEST(SpeedTreeWind, DirectionAndStrengthWindows)
{
    SpeedTreeWind wind = MakeWind();
    wind.Advance(true, 5.0);
    // The opposite direction takes the whole direction response time.
    wind.SetDirectionAndStrength(Vector3f(-1, 0, 0), 0.0f);
    EXPECT_EQ(wind.directionStartTime, 5.0);
    EXPECT_DOUBLE_EQ(wind.directionEndTime, 7.0);
    // Opposite directions have no middle: the wind keeps its old direction through the first
    // half of the blend and takes the new one in the second.
    wind.Advance(true, 5.5);
    EXPECT_FLOAT_EQ(wind.direction.x, 1.0f);
    wind.Advance(true, 7.0);
    EXPECT_FLOAT_EQ(wind.direction.x, -1.0f);

    // The same direction with a new strength: only the strength window, over half the strength
    // response for no change up to all of it for a change of 1.
    wind.SetDirectionAndStrength(Vector3f(-1, 0, 0), 0.5f);
    EXPECT_EQ(wind.directionStartTime, 5.0) << "the direction window is untouched";
    EXPECT_EQ(wind.strengthStartTime, 7.0);
    EXPECT_DOUBLE_EQ(wind.strengthEndTime, 7.0 + 4.0 * 0.5 + 0.5 * 4.0 * 0.5);
    EXPECT_EQ(wind.strengthStart, 0.0f);
    EXPECT_EQ(wind.strengthTarget, 0.5f);
    wind.Advance(true, 10.0);
    EXPECT_FLOAT_EQ(wind.strength, 0.5f);

    // An unchanged request changes nothing.
    const SpeedTreeWind before = wind;
    wind.SetDirectionAndStrength(Vector3f(-1, 0, 0), 0.5f);
    EXPECT_EQ(wind.directionStartTime, before.directionStartTime);
    EXPECT_EQ(wind.directionEndTime, before.directionEndTime);
    EXPECT_EQ(wind.strengthStartTime, before.strengthStartTime);
    EXPECT_EQ(wind.strengthEndTime, before.strengthEndTime);
}

TEST(SpeedTreeWind, CurvesAreReadAtTheEffectiveStrength)
{
    struct Case
    {
        float strength;
        int32_t first, second;
        float fraction;
    };
    const Case cases[] = {{1.0f, 9, 9, 0.0f}, {0.5f, 4, 5, 0.5f}, {0.0f, 0, 1, 0.0f}, {-0.5f, 0, 0, 0.0f}, {2.0f, 9, 9, 0.0f}};
    for (const Case& c : cases)
    {
        const SpeedTreeWindCurveIndex index = GetSpeedTreeWindCurveIndex(c.strength);
        EXPECT_EQ(index.first, c.first) << c.strength;
        EXPECT_EQ(index.second, c.second) << c.strength;
        EXPECT_FLOAT_EQ(index.fraction, c.fraction) << c.strength;
    }

    // A wind settled at strength 1 reads point 9 alone; at 0.5 halfway between 4 and 5.
    SpeedTreeWind wind = MakeWind();
    wind.Advance(true, 0.0);
    wind.SetDirectionAndStrength(Vector3f(0, 0, 1), 1.0f);
    wind.Advance(true, 100.0);
    EXPECT_FLOAT_EQ(wind.vectors[0].w, 1.0f);
    EXPECT_FLOAT_EQ(wind.vectors[1].y, 9.0f);
    EXPECT_FLOAT_EQ(wind.vectors[1].z, 0.5f) << "1 / the global height";
    EXPECT_FLOAT_EQ(wind.vectors[2].y, 90.0f);
    EXPECT_FLOAT_EQ(wind.vectors[6].y, 27.0f) << "the second adherence scaled by the tree scale";
    EXPECT_EQ(wind.vectors[8], Vector4f(wind.phases[3], 5.0f, 0.25f, wind.vectors[8].w));
    EXPECT_EQ(wind.vectors[14], Vector4f(wind.phases[9], 0.0f, 7.0f, 8.0f));
    wind.SetDirectionAndStrength(Vector3f(0, 0, 1), 0.5f);
    const float before = wind.phases[0];
    wind.Advance(true, 200.0);
    EXPECT_FLOAT_EQ(wind.vectors[1].y, 4.5f);
    EXPECT_FLOAT_EQ(wind.vectors[2].y, 45.0f);
    // Oscillator 0 ran 100 seconds at 1 + 0.1 x 4.5.
    EXPECT_NEAR(wind.phases[0] - before, 100.0f * 1.45f, 1e-3f);
    EXPECT_NEAR(wind.offsetX, 0.0f, 1e-6f) << "a wind along z moves no x offset";
}

// A gust rises along the sigmoid from its start value to its target, keeps its value while it
// holds, then falls along the half-sigmoid down to 0 (no new gust is drawn at frequency 0).
// A new gust aims at its strength limited to 1 - s and times its windows from the
// strength response.
TEST(SpeedTreeWind, AGustRisesHoldsAndFallsInItsWindows)
{
    SpeedTreeWind wind = MakeWind();
    wind.params.gustFrequency = 0.0f;
    wind.gustStart = 0.0;
    wind.gustRiseEnd = 2.0;
    wind.gustHoldEnd = 3.0;
    wind.gustFallEnd = 5.0;
    wind.gustStartValue = 0.0;
    wind.gustTarget = 0.8;
    struct Case
    {
        double time;
        float before;
        float expected;
    };
    const Case cases[] = {
        {0.5, 0.0f, 0.0379410f}, // a quarter up: 0.8 sig(0.25)
        {2.5, 0.6f, 0.6f},  // holding: unchanged
        {3.5, 0.8f, 0.6810297f}, // a quarter down: 0.8 (1 - (0.125 + 0.5 sig(0.25)))
        {6.0, 0.1f, 0.0f},  // past the fall end the fall formula goes below 0: clamped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "t " << c.time);
        wind.gust = c.before;
        EXPECT_NEAR(wind.UpdateGusts(c.time, 0.1), c.expected, 1e-5f);
        EXPECT_EQ(wind.gustRiseEnd, 2.0) << "no new gust";
    }

    SpeedTreeWind gusty = MakeWind();
    gusty.params.gustFrequency = 100.0f; // a start on every update that moves time
    gusty.params.gustStrengthMin = gusty.params.gustStrengthMax = 0.9f;
    gusty.strength = 0.3f;
    gusty.gust = 0.1f;
    gusty.UpdateGusts(10.0, 0.1);
    EXPECT_NEAR(gusty.gustTarget, 0.7, 1e-6) << "limited to 1 - s";
    EXPECT_EQ(gusty.gustStart, 10.0);
    EXPECT_NEAR(gusty.gustStartValue, 0.1, 1e-6);
    // L = 4 x 0.4 + 0.5 x 4 x 0.6 = 2.8: the rise takes L to 2L, the hold 1, the fall 2L to 3L.
    EXPECT_GE(gusty.gustRiseEnd, 10.0 + 2.8 - 1e-5);
    EXPECT_LE(gusty.gustRiseEnd, 10.0 + 5.6 + 1e-5);
    EXPECT_NEAR(gusty.gustHoldEnd, gusty.gustRiseEnd + 1.0, 1e-6);
    EXPECT_GE(gusty.gustFallEnd, gusty.gustHoldEnd + 5.6 - 1e-5);
    EXPECT_LE(gusty.gustFallEnd, gusty.gustHoldEnd + 8.4 + 1e-5);
}

TEST(SpeedTreeWind, WithGustingOffTheGustKeepsItsValue)
{
    SpeedTreeWind wind = MakeWind();
    wind.gust = 0.3f;
    wind.Advance(true, 0.0);
    wind.SetDirectionAndStrength(Vector3f(1, 0, 0), 0.4f);
    wind.Advance(true, 50.0);
    EXPECT_EQ(wind.gust, 0.3f);
    EXPECT_FLOAT_EQ(wind.vectors[0].w, 0.7f);
    wind.SetDirectionAndStrength(Vector3f(1, 0, 0), 0.9f);
    wind.Advance(true, 100.0);
    EXPECT_FLOAT_EQ(wind.vectors[0].w, 1.0f) << "clamped";
}

TEST(SpeedTreeWind, ADisabledAdvanceWritesStillAirAndKeepsTheState)
{
    SpeedTreeWind wind = MakeWind();
    wind.Advance(true, 0.0);
    wind.SetDirectionAndStrength(Vector3f(0, 1, 0), 0.6f);
    wind.Advance(true, 1.0);
    for (Vector4f& v : wind.vectors)
        v = Vector4f(9, 9, 9, 9);
    const SpeedTreeWind before = wind;
    wind.Advance(false, 3.0);
    EXPECT_TRUE(SamePhases(wind, before));
    EXPECT_EQ(wind.offsetX, before.offsetX);
    EXPECT_EQ(wind.offsetY, before.offsetY);
    EXPECT_EQ(wind.strength, before.strength);
    EXPECT_EQ(wind.direction, before.direction);
    EXPECT_EQ(wind.lastTime, 3.0);
    const Vector4f still[kSpeedTreeWindVectorCount] = {
        {1, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 9, 9}, {0, 0, 0, 9}, {0, 0, 0, 9}, {0, 0, 9, 9},
        {0, 0, 1, 9}, {0, 0, 0, 0}, {0, 0, 0, 9}, {0, 0, 1, 9}, {0, 0, 0, 0}, {0, 0, 0, 9}, {0, 0, 0, 1},
    };
    for (int32_t i = 0; i < kSpeedTreeWindVectorCount; ++i)
        EXPECT_EQ(wind.vectors[i], still[i]) << "vector " << i;
}

TEST(SpeedTreeWind, TheSharedGeneratorStartsFromSeedZero)
{
    RandomState fresh;
    fresh.SetSeed(0);
    EXPECT_EQ(fresh.x, 0u);
    EXPECT_EQ(fresh.y, 1u);
    EXPECT_EQ(fresh.z, 1812433254u);
    EXPECT_EQ(fresh.w, 1900727103u);
    // One draw by hand: t = x ^ (x << 11) = 0; w' = w ^ (w >> 19).
    const uint32_t expected = 1900727103u ^ (1900727103u >> 19);
    RandomState copy = fresh;
    EXPECT_EQ(copy.Next(), expected);
    EXPECT_EQ(NextSpeedTreeWindRandom(fresh), float(expected & 0x7FFFFFu) / 8388608.0f);
    for (int i = 0; i < 10000; ++i)
    {
        const float r = NextSpeedTreeWindRandom(fresh);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }

    // Threads racing to the shared generator all get the one made.
    std::vector<RandomState*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &GetSpeedTreeWindRandom(); });
    for (std::thread& thread : threads)
        thread.join();
    for (RandomState* generator : seen)
        EXPECT_EQ(generator, &GetSpeedTreeWindRandom());
}

namespace
{
class SteadyWind final : public WindZones
{
public:
    Vector3f ComputeWind(int32_t mode, const void* renderer) override
    {
        ++(mode == kWindZoneModeDirectional ? directionalCalls : sphericalCalls);
        lastRenderer = renderer;
        return mode == kWindZoneModeDirectional ? Vector3f(0.0f, 0.0f, 0.5f) : Vector3f(0.3f, 0.0f, 0.0f);
    }
    int directionalCalls = 0;
    int sphericalCalls = 0;
    const void* lastRenderer = nullptr;
};
} // namespace

TEST(SpeedTreeWindManager, FlaggedWindsAdvanceOthersOnlyNoteTheTime)
{
    SteadyWind zones;
    SetWindZones(&zones);
    SpeedTreeWindManager manager;
    SpeedTreeWind tree = MakeWind();
    SpeedTreeWind local = MakeWind();
    SpeedTreeWind idle = MakeWind();
    const int renderer = 0;
    manager.AddWind(&tree, nullptr);
    manager.AddWind(&local, &renderer);
    manager.AddWind(&idle, nullptr);
    manager.RequestUpdate(&tree);
    manager.RequestUpdate(&local);
    manager.Update(2.0);
    EXPECT_EQ(zones.directionalCalls, 1) << "the zones' wind is computed once for the frame time";
    EXPECT_EQ(zones.sphericalCalls, 1);
    EXPECT_EQ(zones.lastRenderer, &renderer);
    EXPECT_EQ(tree.directionTarget, Vector3f(0, 0, 1));
    EXPECT_EQ(tree.strengthTarget, 0.5f);
    EXPECT_FLOAT_EQ(local.strengthTarget, std::sqrt(0.34f));
    EXPECT_EQ(idle.lastTime, 2.0);
    EXPECT_EQ(idle.strengthTarget, 0.0f) << "not advanced";

    // The flags were cleared: the next update only notes the time.
    const SpeedTreeWind before = tree;
    manager.Update(3.0);
    EXPECT_EQ(tree.lastTime, 3.0);
    EXPECT_TRUE(SamePhases(tree, before));

    // Without wind the target direction stays and the strength goes to 0.
    SetWindZones(nullptr);
    manager.RequestUpdate(&tree);
    manager.Update(4.0);
    EXPECT_EQ(tree.directionTarget, Vector3f(0, 0, 1));
    EXPECT_EQ(tree.strengthTarget, 0.0f);
    manager.RemoveWind(&tree);
    EXPECT_EQ(manager.GetWindCount(), 2);
}

TEST(SpeedTreeWindManager, TheStepLivesInItsPlayerLoopSlot)
{
    InstallSpeedTreeWindStep();
    EXPECT_NE(GetPlayerLoopSlots().steps[kSpeedTreeWindSlot], nullptr);
    RemoveSpeedTreeWindStep();
    EXPECT_EQ(GetPlayerLoopSlots().steps[kSpeedTreeWindSlot], nullptr);
}
