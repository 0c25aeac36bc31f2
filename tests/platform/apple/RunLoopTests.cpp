// The main run loop, the display link and the application stand-in on virtual time: delayed
// performs in order, main-queue blocks from other threads, the link's pace at the screen's
// rate and at a preferred rate, pausing and invalidation, and life-cycle callbacks posted to
// the delegate.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "apple/Application.h"
#include "apple/DisplayLink.h"
#include "apple/EAGLContext.h"
#include "apple/NotificationCenter.h"
#include "apple/RunLoop.h"
#include "apple/Screen.h"

namespace
{
// Puts the main run loop and the screen into a known state around each test. Both are shared by
// the whole process, so they are reset before and after: a delayed perform or a frame rate left
// behind would otherwise reach the next test.
class RunLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::GetMain().ResetForTests();
        // Follows the reset, and from here time moves only when a test advances it, so the tests
        // do not sleep.
        RunLoop::GetMain().UseVirtualTime(true);
        Screen::ResetForTests();
    }
    void TearDown() override
    {
        RunLoop::GetMain().ResetForTests();
        Screen::ResetForTests();
    }
    RunLoop& loop = RunLoop::GetMain();
};
} // namespace

TEST_F(RunLoopTest, DelayedPerformsRunInDueOrderAndMainQueueBlocksFirst)
{
    std::vector<std::string> ran;
    loop.PerformAfterDelay([&] { ran.push_back("later"); }, 0.5);
    loop.PerformAfterDelay([&] { ran.push_back("next turn"); }, 0);
    loop.PerformAfterDelay([&] { ran.push_back("next turn too"); }, 0);
    // The thread is joined before the turn, so the block is surely queued by then. It is added
    // last and still has to run first.
    std::thread other([&] { loop.DispatchAsync([&] { ran.push_back("queued"); }); });
    other.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs before a turn";
    loop.RunOnce();
    EXPECT_EQ((std::vector<std::string>{"queued", "next turn", "next turn too"}), ran);
    // Stops at 0.49 s, just short of the 0.5 s delay; the next step reaches 0.51 s and lets it
    // run.
    loop.AdvanceVirtualTime(0.49);
    EXPECT_EQ(3u, ran.size());
    loop.AdvanceVirtualTime(0.02);
    EXPECT_EQ("later", ran.back());
}

TEST_F(RunLoopTest, DisplayLinkTicksAtTheScreenRateOrTheLowerPreferredRate)
{
    // A preferred rate of 0 means the screen's own rate, and one above the screen's has no effect:
    // 60 Hz with 120 preferred gives 60 ticks.
    const struct
    {
        int screenRate;
        int preferred;
        int ticksPerSecond;
    } cases[] = {{60, 0, 60}, {60, 30, 30}, {60, 120, 60}, {120, 0, 120}, {60, 20, 20}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.screenRate) + " Hz, preferred " + std::to_string(c.preferred));
        // SetUp runs once for the whole table, so each case resets the loop itself to start again
        // from the same state.
        loop.ResetForTests();
        loop.UseVirtualTime(true);
        Screen::SetMaximumFramesPerSecond(c.screenRate);
        int ticks = 0;
        DisplayLink link([&] { ++ticks; });
        link.SetPreferredFramesPerSecond(c.preferred);
        link.AddToRunLoop();
        // The last tick falls at exactly one second; the extra microsecond keeps rounding from
        // pushing it out of the span.
        loop.AdvanceVirtualTime(1.0 + 1e-6);
        EXPECT_EQ(c.ticksPerSecond, ticks);
    }
}

TEST_F(RunLoopTest, PausedLinksSkipTicksAndInvalidatedLinksNeverTick)
{
    int ticks = 0;
    DisplayLink link([&] { ++ticks; });
    link.AddToRunLoop();
    link.SetPaused(true);
    loop.AdvanceVirtualTime(0.5);
    EXPECT_EQ(0, ticks);
    // The beat missed while paused ticks at once, then six more in a tenth of a second.
    link.SetPaused(false);
    // Six intervals of 1/60 s make 0.1 s, and the small addition keeps the sixth within reach.
    // With the overdue tick that gives 7.
    loop.AdvanceVirtualTime(0.1 + 1e-6);
    EXPECT_EQ(7, ticks);
    link.Invalidate();
    loop.AdvanceVirtualTime(0.5);
    EXPECT_EQ(7, ticks);
    EXPECT_FALSE(link.IsValid());
}

TEST_F(RunLoopTest, ASlowTickSkipsTheTicksItMissedInsteadOfQueueingThem)
{
    int ticks = 0;
    DisplayLink link([&] { ++ticks; });
    link.AddToRunLoop();
    // The loop sleeps through five intervals (a slow frame): one tick, then the beat goes on.
    link.SetPaused(true);
    loop.AdvanceVirtualTime(5.0 / 60);
    link.SetPaused(false);
    // A turn does not move virtual time. The first one delivers the single overdue tick, and the
    // second finds nothing due, where a queue of missed ticks would have delivered more.
    loop.RunOnce();
    EXPECT_EQ(1, ticks);
    loop.RunOnce();
    EXPECT_EQ(1, ticks);
    loop.AdvanceVirtualTime(1.0 / 60 + 1e-6);
    EXPECT_EQ(2, ticks);
}

namespace
{
// Notes each callback by a short word in one list, so that a test can compare the whole order at
// once.
class RecordingDelegate : public ApplicationDelegate
{
public:
    // The comma operator records the call and then returns true.
    bool DidFinishLaunching(const PropertyList&) override { return calls.emplace_back("launch"), true; }
    void DidBecomeActive() override { calls.emplace_back("active"); }
    void WillResignActive() override { calls.emplace_back("resign"); }
    void DidEnterBackground() override { calls.emplace_back("background"); }
    void WillEnterForeground() override { calls.emplace_back("foreground"); }
    void DidReceiveMemoryWarning() override { calls.emplace_back("memory"); }
    void WillTerminate() override { calls.emplace_back("terminate"); }
    std::vector<std::string> calls;
};
} // namespace

TEST_F(RunLoopTest, PostedLifeCycleCallbacksReachTheDelegateOnATurnWithTheirNotices)
{
    RecordingDelegate delegate;
    Application::SetDelegate(&delegate);
    std::vector<std::string> notices;
    // Its address is the identity under which both handlers are added and later removed together.
    int observer = 0;
    for (const char* name : {"UIApplicationWillResignActiveNotification", "UIApplicationWillTerminateNotification"})
        NotificationCenter::GetDefault().AddObserver(&observer, name, [&](const Notification& n) { notices.push_back(n.name); });
    for (Application::LifeCycleEvent event : {Application::kWillResignActive, Application::kDidEnterBackground, Application::kWillEnterForeground,
                                              Application::kDidBecomeActive, Application::kDidReceiveMemoryWarning, Application::kWillTerminate})
        Application::Post(event);
    // Post only queues the events; the delegate hears them on the turn below.
    EXPECT_TRUE(delegate.calls.empty());
    loop.RunOnce();
    EXPECT_EQ((std::vector<std::string>{"resign", "background", "foreground", "active", "memory", "terminate"}), delegate.calls);
    EXPECT_EQ((std::vector<std::string>{"UIApplicationWillResignActiveNotification", "UIApplicationWillTerminateNotification"}), notices);
    EXPECT_TRUE(loop.IsStopped()) << "terminating ends the run loop";
    // The default center and the application outlive this test, while the handlers and the
    // delegate refer to its locals. Both links are cut before those go out of scope.
    NotificationCenter::GetDefault().RemoveObserver(&observer);
    Application::SetDelegate(nullptr);
}

TEST(EAGLContext, MakesOpenGLESContextsOfLevelsTwoAndThreeOnMesaWithoutASurface)
{
    for (int api : {EAGLContext::kOpenGLES3, EAGLContext::kOpenGLES2})
    {
        SCOPED_TRACE(api);
        std::unique_ptr<EAGLContext> context = EAGLContext::Create(api);
        ASSERT_NE(nullptr, context);
        EXPECT_EQ(api, context->GetAPI());
        EXPECT_TRUE(context->MakeCurrent());
        EXPECT_EQ(context.get(), EAGLContext::GetCurrent());
        // Clearing at the end of each round means the next context starts with none current, and
        // this one is not current when it is destroyed.
        EXPECT_TRUE(EAGLContext::ClearCurrent());
        EXPECT_EQ(nullptr, EAGLContext::GetCurrent());
    }
    EXPECT_EQ(nullptr, EAGLContext::Create(4)) << "no context of a level OpenGL ES does not have";
}
