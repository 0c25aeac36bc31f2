/*
 * Drives the time manager through simulated frames and compares its frame clock, fixed steps,
 * scaling and stored form with exact or near values. TimeFrame feeds a real duration into a frame,
 * and FixedSteps gives the fixed times stepped for it. After a reset the first frame leaves game
 * time still and the second advances by 0.02 times the scale whatever its real length, so many
 * cases spend two frames before they measure. Loading cases build the four stored floats by hand
 * and run the after-load step, which repairs values out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "objects/application/ApplicationPause.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "player/ManagerTransfer.h"
#include "player/PlayerTestSupport.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/LogCapture.h"

namespace
{
// Copies each float's bytes as they lie in memory, so the result compares directly with a stream
// of consecutive four-byte values.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (float v : values)
    {
        uint8_t b[4];
        memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

// Reads the stored form and runs the loading path's after-load step.
bool LoadTimeManager(TimeManager* time, const std::vector<uint8_t>& bytes)
{
    ManagerView<TimeManager> view{time};
    const bool read = ReadFromBytes(view, bytes);
    // Runs even when the read failed, so a truncated load also ends with repaired values. The
    // caller still learns of the failure through the returned flag.
    time->AwakeAfterLoad(kDidLoadFromDisk);
    return read;
}
} // namespace

using TimeManagerTest = PlayerTest;

TEST_F(TimeManagerTest, DefaultsOfResetAndConstruction)
{
    // Moves the scale away from 1 first, so the later check proves that Reset restores it.
    m_Time->SetTimeScale(3.0f);
    m_Time->Reset();
    EXPECT_EQ(0.02f, m_Time->GetFixedDeltaTime());
    EXPECT_EQ(1.0f, m_Time->GetTimeScale());
    EXPECT_EQ(0.33333334f, m_Time->GetMaximumDeltaTime());
    EXPECT_EQ(0.03f, m_Time->GetMaximumParticleDeltaTime());
    // Constructed in a running world: the frame clock starts with a 0.02 step.
    EXPECT_EQ(0.02f, m_Time->GetDynamicClock().m_DeltaTime);
    EXPECT_EQ(50.0f, m_Time->GetDynamicClock().m_InvDeltaTime);
    EXPECT_EQ(0.02f, m_Time->GetFixedClock().m_UnscaledDeltaTime);
}

TEST_F(TimeManagerTest, AfterAResetTheFirstFrameStandsStillAndTheSecondStepsByTwoHundredthsOfTheScale)
{
    m_Time->SetTimeScale(0.5f);
    m_Time->ResetTime(true);
    TimeFrame(0.7);
    EXPECT_EQ(0.0, m_Time->GetCurTime());
    EXPECT_EQ(1, m_Time->GetFrameCount());
    // Exactly one fixed step, at fixed time 0.
    EXPECT_EQ(std::vector<double>{0.0}, FixedSteps());
    EXPECT_EQ(0.0, m_Time->GetCurTime());

    TimeFrame(5.0); // however long the real frame was
    // The step is 0.02 * 0.5 = 0.01, worked out in float and then widened. Doing the product in
    // double would give a slightly different number and break the exact comparison.
    EXPECT_EQ(double(0.02f * 0.5f), m_Time->GetCurTime());
    EXPECT_EQ(0.02f * 0.5f, m_Time->GetDeltaTime());
    EXPECT_EQ(2, m_Time->GetFrameCount());
    EXPECT_EQ(0.7 + 5.0, m_Time->GetUnscaledTime());
    // Game time is 0.01 and the next fixed step is due at 0.02, so none runs in this frame.
    EXPECT_TRUE(FixedSteps().empty());
}

TEST_F(TimeManagerTest, ALongFrameIsClampedAndCatchesUpInFixedSteps)
{
    TimeFrame(0.0);
    // The result is dropped on purpose: it takes the first frame's step out of the next count.
    FixedSteps();
    TimeFrame(0.02);
    EXPECT_EQ(1u, FixedSteps().size());
    const double before = m_Time->GetCurTime();

    TimeFrame(2.0);
    EXPECT_EQ(0.33333334f, m_Time->GetDeltaTime());
    EXPECT_EQ(before + double(0.33333334f), m_Time->GetCurTime());
    const std::vector<double> steps = FixedSteps();
    // The clamp moves game time from 0.02 to about 0.3533. Fixed steps follow at 0.04, 0.06 and so
    // on up to 0.34, which makes 16; the rest waits for a later frame.
    ASSERT_EQ(16u, steps.size());
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_NEAR(0.02, steps[i] - steps[i - 1], 1e-6);
    EXPECT_LE(steps.back(), m_Time->GetCurTime());
    // Back to the frame's values after the fixed block.
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
    EXPECT_EQ(0.33333334f, m_Time->GetDeltaTime());
}

TEST_F(TimeManagerTest, RealTimeFramesAndScaledFrames)
{
    TimeFrame(0.0);
    FixedSteps();
    TimeFrame(0.0);
    FixedSteps();
    const double start = m_Time->GetCurTime();
    TimeFrame(0.05);
    EXPECT_NEAR(start + 0.05, m_Time->GetCurTime(), 1e-12);
    // Time goes from 0.02 to 0.07, which passes the fixed times 0.04 and 0.06.
    EXPECT_EQ(2u, FixedSteps().size());

    m_Time->SetTimeScale(2.0f);
    TimeFrame(0.05);
    // The scaled frame adds 0.05 * 2 = 0.1 to the 0.05 before it, hence 0.15 after the start.
    EXPECT_NEAR(start + 0.15, m_Time->GetCurTime(), 1e-6);
    EXPECT_NEAR(0.1f, m_Time->GetDeltaTime(), 1e-6f);
    // The smoothed delta follows the deltas; the inverse delta is their reciprocal.
    EXPECT_NEAR(10.0f, m_Time->GetDynamicClock().m_InvDeltaTime, 1e-3f);
    EXPECT_GT(m_Time->GetSmoothDeltaTime(), 0.0f);
    EXPECT_LT(m_Time->GetSmoothDeltaTime(), 0.1f);

    // A clock that stood still advances by the smallest step, scaled; deltas of 1e-5 or
    // less have the inverse 1.
    TimeFrame(0.0);
    EXPECT_NEAR(2e-5f, m_Time->GetDeltaTime(), 1e-9f);
    EXPECT_NEAR(50000.0f, m_Time->GetDynamicClock().m_InvDeltaTime, 1.0f);
    m_Time->SetTimeScale(0.5f);
    TimeFrame(0.0);
    EXPECT_NEAR(5e-6f, m_Time->GetDeltaTime(), 1e-9f);
    EXPECT_EQ(1.0f, m_Time->GetDynamicClock().m_InvDeltaTime);
}

// A reset outside a running world starts the frame clock without a step; the frame after a
// pause smooths from scratch again, though readers see the weight of that frame.
TEST_F(TimeManagerTest, AResetOutsideTheWorldHasNoStepAndAPauseRestartsTheSmoothing)
{
    TimeFrame(0.0);
    TimeFrame(0.0);
    TimeFrame(0.1);
    // Saved because a reset clears the scaled delta and its inverse but leaves the unscaled delta
    // as it was.
    const float unscaledDelta = m_Time->GetDynamicClock().m_UnscaledDeltaTime;
    m_Time->ResetTime(false);
    EXPECT_EQ(0.0f, m_Time->GetDynamicClock().m_DeltaTime);
    EXPECT_EQ(0.0f, m_Time->GetDynamicClock().m_InvDeltaTime);
    EXPECT_EQ(unscaledDelta, m_Time->GetDynamicClock().m_UnscaledDeltaTime);
    EXPECT_EQ(0.0f, m_Time->GetDeltaTime());

    TimeFrame(0.0); // counted only
    TimeFrame(0.0); // the step after the reset: 0.02, the first smoothed value is that delta
    EXPECT_EQ(0.02f, m_Time->GetSmoothDeltaTime());
    // The two weights differ on purpose: the active time shows 0.2 to readers, while the frame
    // clock is already back at 0 and will start smoothing anew.
    EXPECT_EQ(0.2f, m_Time->GetActiveTime().m_SmoothingWeight);
    EXPECT_EQ(0.0f, m_Time->GetDynamicClock().m_SmoothingWeight);
    // So the next frame's smoothed delta is its own delta, not a blend with 0.02.
    TimeFrame(0.1);
    EXPECT_NEAR(0.1f, m_Time->GetDeltaTime(), 1e-6f);
    EXPECT_EQ(m_Time->GetDeltaTime(), m_Time->GetSmoothDeltaTime());
    TimeFrame(0.05);
    // Smoothing has a previous value again, so the result lies between the earlier 0.1 and this
    // frame's 0.05 and is larger than the delta.
    EXPECT_GT(m_Time->GetSmoothDeltaTime(), m_Time->GetDeltaTime());
}

TEST_F(TimeManagerTest, TimeScaleZeroFreezesGameTimeAndFixedSteps)
{
    m_Time->SetTimeScale(0.0f);
    TimeFrame(0.0);
    // The first frame after a reset still runs its one fixed step at time 0, even with a scale of
    // 0. The frames after it run none.
    EXPECT_EQ(1u, FixedSteps().size());
    const double fixedUnscaled = m_Time->GetFixedClock().m_UnscaledTime;
    for (int frame = 0; frame < 5; ++frame)
    {
        TimeFrame(0.1);
        EXPECT_EQ(0.0f, m_Time->GetDeltaTime());
        EXPECT_EQ(0.0, m_Time->GetCurTime());
        EXPECT_TRUE(FixedSteps().empty());
        EXPECT_EQ(fixedUnscaled, m_Time->GetFixedClock().m_UnscaledTime);
    }
    // Unscaled time ignores the scale: five frames of 0.1 add up to 0.5.
    EXPECT_NEAR(0.5, m_Time->GetUnscaledTime(), 1e-12);
}

TEST_F(TimeManagerTest, SetTimeScaleAcceptsZeroToOneHundred)
{
    // Both limits are accepted, and values just outside them are refused. NaN needs its own row
    // because every ordered comparison with it is false, so a check that merely looks for too
    // small or too large would let it through.
    const struct
    {
        float value;
        bool accepted;
    } cases[] = {{0.0f, true}, {100.0f, true}, {0.5f, true}, {100.0001f, false}, {-0.0001f, false},
                 {std::numeric_limits<float>::quiet_NaN(), false}, {std::numeric_limits<float>::infinity(), false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Sets a known valid scale before capturing begins, so a refused value must leave 7 behind
        // and the log holds nothing but the call under test.
        m_Time->SetTimeScale(7.0f);
        LogCapture log;
        m_Time->SetTimeScale(c.value);
        if (c.accepted)
        {
            EXPECT_EQ(c.value, m_Time->GetTimeScale());
            EXPECT_TRUE(log.Lines().empty());
        }
        else
        {
            EXPECT_EQ(7.0f, m_Time->GetTimeScale());
            EXPECT_EQ(1u, log.Count("Time.timeScale is out of range. Needs to be between 0 and 100."));
            EXPECT_EQ(std::vector<int>{0}, log.Levels());
        }
    }
}

TEST_F(TimeManagerTest, APauseChangeMakesTheNextFrameAFixedStep)
{
    m_Time->SetTimeScale(1.5f);
    TimeFrame(0.0);
    TimeFrame(0.0);
    TimeFrame(0.01);
    const double before = m_Time->GetCurTime();
    // The application services of the player answer the pause resync.
    GetApplicationServices().TimeSetPauseResync();
    // Three real seconds passed, yet the frame advances by 0.02 * 1.5 = 0.03. The resync lasts for
    // one frame: the next one is back to 0.1 * 1.5 = 0.15.
    TimeFrame(3.0);
    EXPECT_EQ(0.02f * 1.5f, m_Time->GetDeltaTime());
    EXPECT_EQ(before + double(0.02f * 1.5f), m_Time->GetCurTime());
    TimeFrame(0.1);
    EXPECT_NEAR(0.15f, m_Time->GetDeltaTime(), 1e-5f);
}

TEST_F(TimeManagerTest, ALevelLoadRestartsTheTimeSinceLevelLoad)
{
    TimeFrame(0.0);
    TimeFrame(0.0);
    TimeFrame(0.1);
    TimeFrame(0.1);
    const double loadedAt = m_Time->GetCurTime();
    m_Time->ResetAfterLevelLoad();
    // The first frame after the load does not move game time, and the second moves it by 0.02
    // although 0.2 passed, so a long load does not show up as a jump.
    TimeFrame(0.2);
    EXPECT_EQ(loadedAt, m_Time->GetCurTime());
    EXPECT_EQ(0.0, m_Time->GetTimeSinceLevelLoad());
    TimeFrame(0.2);
    EXPECT_NEAR(0.02, m_Time->GetTimeSinceLevelLoad(), 1e-7);
}

TEST_F(TimeManagerTest, RealtimeSinceStartupCountsFromTheLastReset)
{
    // The four seconds before the reset must not count. 1.25 has an exact binary form, which is
    // why an exact comparison works.
    m_Clock.Advance(4.0);
    m_Time->ResetTime(true);
    m_Clock.Advance(1.25);
    EXPECT_EQ(1.25, m_Time->GetRealtimeSinceStartup());
}

TEST_F(TimeManagerTest, DelayedCallsReadTheLoadedTimeManager)
{
    DelayedCallTimeSource* source = GetDelayedCallTimeSource();
    ASSERT_NE(nullptr, source);
    TimeFrame(0.0);
    TimeFrame(0.0);
    TimeFrame(0.05);
    FixedSteps();
    EXPECT_EQ(m_Time->GetFrameTime(), source->GetFrameTime());
    EXPECT_EQ(m_Time->GetFixedTime(), source->GetFixedTime());
    EXPECT_EQ(m_Time->GetCurTime(), source->GetCurrentTime());
    EXPECT_EQ(3, source->GetFrameCount());
    // The source was fetched earlier and is still used after the slot is emptied. It looks the
    // manager up per call and answers 0 when there is none.
    SetGameManagerByIndex(kTimeManagerIndex, nullptr);
    EXPECT_EQ(0.0, source->GetCurrentTime());
    EXPECT_EQ(0, source->GetFrameCount());
    SetGameManagerByIndex(kTimeManagerIndex, m_Time);
}

TEST_F(TimeManagerTest, StoredFormIsFourFloatsInOrder)
{
    // Four different values, so two fields written in the wrong order could not pass unnoticed.
    m_Time->SetFixedDeltaTime(0.025f);
    m_Time->SetMaximumDeltaTime(0.5f);
    m_Time->SetTimeScale(2.0f);
    m_Time->SetMaximumParticleDeltaTime(0.04f);
    ManagerView<TimeManager> sample{m_Time};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    EXPECT_EQ(FloatBytes({0.025f, 0.5f, 2.0f, 0.04f}), bytes);
    TypeTree tree;
    GenerateTypeTree(sample, tree);
    const std::vector<std::string> expected = {"0 TimeManager Base", "1 float Fixed Timestep", "1 float Maximum Allowed Timestep",
                                               "1 float m_TimeScale", "1 float Maximum Particle Timestep"};
    EXPECT_EQ(expected, FlattenTree(tree));
}

TEST_F(TimeManagerTest, JoinsTheConformanceHarness)
{
    ManagerSample<TimeManager> sample;
    sample.manager->SetFixedDeltaTime(0.03f);
    sample.manager->SetTimeScale(0.25f);
    ExpectTransferConformance(sample);
    ExpectTransferConformance(sample, kTransferFileReferences);
}

TEST_F(TimeManagerTest, LoadingRepairsValuesThatWouldStallTheFrame)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A fixed step of 0, NaN or -5 becomes 1e-4, and infinity becomes 10. Both maximums are raised
    // to at least the fixed step, so the infinite row ends with 10 in all three. A NaN scale
    // becomes 1; other scales are limited to 0 through 100.
    const struct
    {
        float stored[4]; // fixed, maximum allowed, scale, maximum particle
        float loaded[4];
    } cases[] = {
        {{0.025f, 0.5f, 2.0f, 0.04f}, {0.025f, 0.5f, 2.0f, 0.04f}}, // in range: unchanged
        {{0.0f, 0.33333334f, 1.0f, 0.03f}, {1e-4f, 0.33333334f, 1.0f, 0.03f}},
        {{nan, 0.33333334f, 1.0f, 0.03f}, {1e-4f, 0.33333334f, 1.0f, 0.03f}},
        {{-5.0f, 0.33333334f, 1.0f, 0.03f}, {1e-4f, 0.33333334f, 1.0f, 0.03f}},
        {{inf, 0.33333334f, 1.0f, 0.03f}, {10.0f, 10.0f, 1.0f, 10.0f}},
        {{0.02f, 0.01f, 1.0f, 0.01f}, {0.02f, 0.02f, 1.0f, 0.02f}},
        {{0.02f, nan, nan, nan}, {0.02f, 0.02f, 1.0f, 0.02f}},
        {{0.02f, 0.33333334f, -3.0f, 0.03f}, {0.02f, 0.33333334f, 0.0f, 0.03f}},
        {{0.02f, 0.33333334f, 1e9f, 0.03f}, {0.02f, 0.33333334f, 100.0f, 0.03f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.stored[0]) + " " + std::to_string(c.stored[1]) + " " + std::to_string(c.stored[2]));
        TimeManager* time = MakePlayerObject<TimeManager>();
        ASSERT_TRUE(LoadTimeManager(time, FloatBytes({c.stored[0], c.stored[1], c.stored[2], c.stored[3]})));
        EXPECT_EQ(c.loaded[0], time->GetFixedDeltaTime());
        EXPECT_EQ(c.loaded[1], time->GetMaximumDeltaTime());
        EXPECT_EQ(c.loaded[2], time->GetTimeScale());
        EXPECT_EQ(c.loaded[3], time->GetMaximumParticleDeltaTime());
        // The inverse and the smoothed delta of the fixed clock are derived values, so the
        // after-load step must set them from the repaired step and not from the stored one.
        EXPECT_EQ(1.0f / c.loaded[0], time->GetFixedClock().m_InvDeltaTime);
        EXPECT_EQ(c.loaded[0], time->GetFixedClock().m_SmoothDeltaTime);
        // Every frame's fixed block ends.
        SetGameManagerByIndex(kTimeManagerIndex, time);
        time->ResetTime(true);
        for (int frame = 0; frame < 4; ++frame)
        {
            m_Clock.Advance(1.0);
            time->Update();
            int steps = 0;
            // The cap ends the loop even if the steps never catch up, turning a hang into a failed
            // check. The heaviest rows need about 0.33333334 / 1e-4 = 3333 steps per frame, well
            // below the limit of 10000.
            while (time->StepFixedTime() && steps <= 100000)
                ++steps;
            EXPECT_LE(steps, 10000);
        }
        DestroySingleObject(time);
    }
    // Puts the fixture's own manager back in the slot that the loop's managers occupied.
    SetGameManagerByIndex(kTimeManagerIndex, m_Time);
}

TEST_F(TimeManagerTest, TruncatedStoredDataFailsCleanly)
{
    TimeManager* time = MakePlayerObject<TimeManager>();
    LogCapture log;
    // Two of the four floats, 8 bytes instead of 16. The read has to report failure, and the fixed
    // step must still be finite and at least 1e-4.
    const std::vector<uint8_t> bytes = FloatBytes({0.05f, 0.5f});
    EXPECT_FALSE(LoadTimeManager(time, bytes));
    EXPECT_TRUE(std::isfinite(time->GetFixedDeltaTime()));
    EXPECT_GE(time->GetFixedDeltaTime(), 1e-4f);
    DestroySingleObject(time);
}
