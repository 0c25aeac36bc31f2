// The display-link frame loop: a tick keeps the link paused while it runs and runs nothing
// while the application is inactive, the frame rate the link is set to, presents while
// inactive, and the statistics report every 32 presented frames.
#include "shell/app/AppControllerTestSupport.h"

#include "apple/DisplayLink.h"
#include "player/loop/PlayerLoop.h"
#include "shell/app/FrameStatistics.h"

using Events = std::vector<std::string>;

// The tick pauses the link before it calls the engine and releases it afterwards, which the
// onFrame hook observes from inside the frame. While the application is resigned a tick returns
// without a frame but leaves the link running, so frames can go on later without a new link.
TEST_F(AppControllerTest, ATickPausesTheLinkForTheFrameAndRunsNothingWhileResigned)
{
    LaunchAndStart();
    DisplayLink* link = controller->GetDisplayLink();
    ASSERT_NE(nullptr, link);
    std::vector<bool> pausedDuringFrame;
    engine.onFrame = [&] { pausedDuringFrame.push_back(link->IsPaused()); };
    // Ticks at 30 a second fall at 1/30, 2/30 and 3/30 of a second. The extra microsecond keeps
    // rounding from losing the third, which lies right on 0.1.
    RunLoop::GetMain().AdvanceVirtualTime(0.1 + 1e-6);
    EXPECT_EQ(std::vector<bool>(3, true), pausedDuringFrame) << "three ticks at 30 a second, the link paused in each";
    EXPECT_FALSE(link->IsPaused());
    EXPECT_EQ(2u + 3u, controller->GetEngineFrameCount()) << "the two frames of showing the game, then three ticks";

    // The flag is set directly because WillResignActive would also run a frame and pause the
    // player, which would blur what the tick itself does.
    GetShellState().resignedActive = true;
    RecordedEvents().clear();
    controller->RepaintDisplayLink();
    RunLoop::GetMain().AdvanceVirtualTime(0.5);
    EXPECT_EQ(Events{}, RecordedEvents());
    EXPECT_FALSE(link->IsPaused()) << "the link goes on ticking";

    // A paused player gets no frames either, but the tick still runs the shell's part.
    GetShellState().resignedActive = false;
    SetPlayerPause(kPlayerPausedAndSuspended, false);
    controller->RepaintDisplayLink();
    EXPECT_EQ(Events{}, RecordedEvents());
}

// A requested rate of 1 or more wins over the engine's target; below that the target is used, and
// 30 if the target is below 1 too. The result is then capped at the screen's 60. For example 0
// with target 90 becomes 90, then 60, and with 4 processors it turns the input pass on.
TEST_F(AppControllerTest, FrameRateChangesSetTheLinkAndTheInputPass)
{
    LaunchAndStart();
    const struct
    {
        int32_t rate;
        int32_t engineTarget;
        int32_t processors;
        int32_t linkRate;
        bool inputPass;
    } cases[] = {
        {120, 60, 4, 60, true},  // the screen's rate at most; input between frames at the full rate
        {120, 60, 1, 60, false}, // not on one processor
        {30, 60, 4, 30, false},
        {60, 60, 2, 60, true},
        {0, 0, 4, 30, false},   // the engine's target, 30 when below 1
        {-1, 45, 4, 45, false},
        {0, 90, 4, 60, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " with target " + std::to_string(c.engineTarget));
        engine.processors = c.processors;
        // Setting the target changes the link's rate by itself, so it comes before the callback
        // whose result is checked.
        SetTargetFrameRate(c.engineTarget);
        controller->CallbackFramerateChange(c.rate);
        EXPECT_EQ(c.linkRate, controller->GetDisplayLink()->GetPreferredFramesPerSecond());
        EXPECT_EQ(c.inputPass, GetShellState().inputDuringFrame);
    }
    // The target belongs to the player and not to the fixture, so it is put back for the tests
    // that follow.
    SetTargetFrameRate(-1);
}

// Nothing here calls the controller: a change of the player's target must find its own way to the
// link. A target of -1 sets no rate, and the link falls back to 30.
TEST_F(AppControllerTest, ThePlayerTargetRateReachesTheLink)
{
    LaunchAndStart();
    SetTargetFrameRate(20);
    EXPECT_EQ(20, controller->GetDisplayLink()->GetPreferredFramesPerSecond());
    SetTargetFrameRate(-1);
    EXPECT_EQ(30, controller->GetDisplayLink()->GetPreferredFramesPerSecond());
}

// A present is left out of the statistics when the application is resigned, when presentation is
// suppressed or when it brings no stats. The first three calls try one reason each, so the counter
// is still 0 before the counted presents begin.
TEST_F(AppControllerTest, PresentsWhileInactiveOrSuppressedCountNothingAndTheReportComesAtThe33rd)
{
    LaunchAndStart();
    TolvaFrameStats stats{};
    GetShellState().resignedActive = true;
    TolvaNotifyPresent(&stats);
    GetShellState().resignedActive = false;
    GetShellState().presentationSuppressed = true;
    TolvaNotifyPresent(&stats);
    GetShellState().presentationSuppressed = false;
    TolvaNotifyPresent(nullptr);
    EXPECT_EQ(0, controller->GetFrameStatistics().GetFrameCounter());

    const std::string first32 = Printed([&] {
        for (int i = 0; i < 32; ++i)
            TolvaNotifyPresent(&stats);
    });
    EXPECT_EQ("", first32);
    EXPECT_EQ(32, controller->GetFrameStatistics().GetFrameCounter());
    // The report is printed when the next frame arrives after 32 are stored, so it covers those
    // 32, and the new frame becomes the first of the following period.
    const std::string at33 = Printed([&] { TolvaNotifyPresent(&stats); });
    EXPECT_EQ(0u, at33.find("iPhone Tolva internal profiler stats\n")) << at33;
    EXPECT_EQ(1, controller->GetFrameStatistics().GetFrameCounter()) << "the 33rd frame starts the next period";
}

// The report covers records 0 to 31, and the values grow with i so that a wrong range would show.
// Batches run from 10 to 41, not 42. Their average of 25.5 is printed as 25 and that of the
// vertices, 3015.5, as 3015, because whole-number averages drop the fraction.
TEST(FrameStatistics, TheReportOfKnownRecordsByteForByte)
{
    FrameStatistics statistics;
    // With a 1 to 1 time base a tick is a nanosecond, so 16000000 prints as 16.0 milliseconds.
    statistics.SetTimebase(MachTimebase{1, 1});
    for (int i = 0; i < 33; ++i)
    {
        TolvaFrameStats frame{};
        frame.batches = 10 + i;
        frame.drawCalls = 2 * i + 1;
        frame.triangles = 1000;
        frame.vertices = 3000 + i;
        frame.dynamicBatchedDrawCalls = 4;
        frame.dynamicBatches = 2;
        frame.dynamicBatchedTriangles = 100;
        frame.dynamicBatchedVertices = 300;
        frame.staticBatchedDrawCalls = 6;
        frame.staticBatches = 3;
        frame.staticBatchedTriangles = 200;
        frame.staticBatchedVertices = 600;
        frame.physicsTime = 1000000;
        frame.animationTime = 2000000;
        frame.cullingTime = 500000;
        frame.skinningTime = 300000;
        frame.batchingTime = 200000;
        frame.renderTime = 5000000;
        frame.fixedUpdateCount = i % 3 + 1;
        frame.updateTime = 1500000;
        frame.fixedUpdateTime = 800000;
        frame.coroutineTime = 100000;
        // The shell's times go in before AddFrame, which stores them with the record. They grow by
        // 0.2 ms a frame: 16.0 at first, 22.2 for record 31 and 19.1 on average.
        statistics.SetShellFrameTimes(16000000 + uint64_t(i) * 200000, 10000000);
        testing::internal::CaptureStdout();
        const bool reported = statistics.AddFrame(frame);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(i == 32, reported) << i;
        if (i < 32)
        {
            EXPECT_EQ("", printed);
            continue;
        }
        // The render time is not the 5.0 that was put in: 4.3 is what remains after the 0.5 of
        // culling and the 0.2 of batching. The fixed update counts repeat 1, 2, 3, hence the range
        // 1 .. 3.
        EXPECT_EQ("iPhone Tolva internal profiler stats\n"
                  "frametime>     min: 16.0   max: 22.2   avg: 19.1\n"
                  "cpu-player>    min: 10.0   max: 10.0   avg: 10.0\n"
                  "batches>       min:  10    max:  41    avg:  25\n"
                  "draw calls>    min:   1    max:  63    avg:  32\n"
                  "tris>          min:  1000  max:  1000  avg:  1000\n"
                  "verts>         min:  3000  max:  3031  avg:  3015\n"
                  "dynamic batching> batched draw calls:   4 batches:   2 tris:   100 verts:   300\n"
                  "static batching>  batched draw calls:   6 batches:   3 tris:   200 verts:   600\n"
                  "player-detail> physx:  1.0 animation:  2.0 culling  0.5 skinning:  0.3 batching:  0.2 render:  4.3 "
                  "fixed-update-count: 1 .. 3\n"
                  "scripting-scripts>  update:  1.5   fixedUpdate:  0.8 coroutines:  0.1 \n"
                  "scripting-memory>   information not available on non-development player configuration\n"
                  "----------------------------------------\n",
                  printed);
    }
}

// No time base is set here, so the conversion has no denominator to divide by. Times that are not
// zero must then print as 0.0 instead of causing a division by zero.
TEST(FrameStatistics, ATimeBaseWithoutDenominatorGivesZeroTimes)
{
    FrameStatistics statistics;
    TolvaFrameStats frame{};
    frame.physicsTime = 5000000;
    statistics.SetShellFrameTimes(16000000, 1000000);
    for (int i = 0; i < 32; ++i)
        statistics.AddFrame(frame);
    // Adding 32 frames fills the period without printing it, so the report is asked for directly.
    const std::string report = statistics.FormatReport();
    EXPECT_NE(std::string::npos, report.find("frametime>     min:  0.0   max:  0.0   avg:  0.0\n")) << report;
    EXPECT_NE(std::string::npos, report.find("physx:  0.0 ")) << report;
}
