// The player entry points the shell calls: the build's rendering APIs, the frame step's
// splash hand-over to the first scene and its quit check, and the pause announcements.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <string>
#include <unistd.h>
#include <vector>

#include "apple/RunLoop.h"
#include "apple/UITouch.h"
#include "apple/UIView.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "files/preload/AsyncOperation.h"
#include "objects/application/ApplicationPause.h"
#include "objects/managers/GameManager.h"
#include "objects/messages/MessageIdentifier.h"
#include "player/input/InputManager.h"
#include "player/time/TimeManager.h"
#include "player/settings/BuildSettings.h"
#include "shell/app/ShellState.h"
#include "shell/app/TolvaAppController.h"
#include "shell/engine/DeferredNotices.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/engine/SplashScreenServices.h"
#include "shell/engine/TouchPool.h"

namespace
{
// Produces a T and enters it in the manager table, so code that looks the manager up by index
// finds it. The caller keeps the pointer and has to pass it to DropManager with the same index, or
// the table carries it into later tests.
template<class T>
T* MakeManager(int index)
{
    T* manager = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerByIndex(index, manager);
    return manager;
}

// Clears the table entry before destroying the object, so no lookup by index can return a
// destroyed manager.
template<class T>
void DropManager(int index, T* manager)
{
    SetGameManagerByIndex(index, nullptr);
    DestroySingleObject(manager);
}
} // namespace

TEST(PlayerEntryPoints, RenderingAPIsFromTheBuildSettings)
{
    int32_t apis[3] = {};
    // No manager is in the table yet. The answer is the same single entry, 2, that an empty
    // renderer list gives in the first row below.
    EXPECT_EQ(1, GetRenderingAPIsFromSettings(3, apis)) << "no build settings";
    EXPECT_EQ(2, apis[0]);

    BuildSettings* settings = MakeManager<BuildSettings>(kBuildSettingsIndex);
    // The rows together pin the mapping 8 to 2, 11 to 3 and 16 to 4, while 21, 17 and 5 produce
    // nothing. With room for three, {21, 17, 11, 8} is cut to 21, 17, 11, so only 3 comes out and
    // the 8 is never looked at.
    const struct
    {
        std::vector<int32_t> renderers;
        std::vector<int32_t> apis;
    } cases[] = {
        {{}, {2}},                  // nothing known: OpenGL ES 2
        {{21, 17}, {2}},            // no code of the three
        {{8, 11, 16}, {2, 3, 4}},   // in build order
        {{16, 8}, {4, 2}},
        {{21, 17, 11, 8}, {3}},     // cut at the capacity before mapping
        {{11, 5, 16, 8}, {3, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.renderers));
        // One settings object serves all rows, so the codes of the previous row have to go first.
        settings->GetGraphicsAPIs().clear();
        for (int32_t renderer : c.renderers)
            settings->GetGraphicsAPIs().push_back(renderer);
        // An entry that was counted but not written would show up as -1 in the comparison.
        int32_t out[3] = {-1, -1, -1};
        const int32_t count = GetRenderingAPIsFromSettings(3, out);
        // Only the counted entries are compared. A negative count is raised to 0, which gives an
        // empty vector instead of a range that ends before it starts.
        EXPECT_EQ(c.apis, std::vector<int32_t>(out, out + std::max(count, 0)));
    }
    DropManager(kBuildSettingsIndex, settings);
}

namespace
{
// Splash double for the hand-over: the test sets the stage through state, and the calls the frame
// step makes are kept in order as text.
class RecordingSplash : public SplashScreenServices
{
public:
    bool IsEnabled() override { return true; }
    int32_t GetState() override { return state; }
    // std::to_string writes six decimals, so 0.5 becomes "0.500000" and the first three characters
    // give "0.5".
    void BeginFade(float seconds) override { events.push_back("fade " + std::to_string(seconds).substr(0, 3)); }
    void SetHold(bool hold) override { events.push_back(hold ? "hold" : "unhold"); }
    int32_t state = 1;
    std::vector<std::string> events;
};

// A load that does no work of its own. The test decides when it is done, and allow shows whether
// the frame step has let the scene activate.
class SceneOperation : public AsyncOperation
{
public:
    SceneOperation() : AsyncOperation(kMemTempAlloc) {}
    void Perform() override {}
    bool IntegrateTimeSliced(int32_t) override { return true; }
    void IntegrateMainThread() override {}
    bool GetAllowSceneActivation() const override { return allow; }
    void SetAllowSceneActivation(bool value) override { allow = value; }
    void Finish() { SetState(kAsyncOperationDone); }
    bool allow = false;
};
} // namespace

// The scene is let in when the logos are over, and its game time starts then: the time
// manager, which ran behind the splash, is reset.
TEST(PlayerEntryPoints, TheFrameStepHandsTheSplashOverToTheFirstScene)
{
    // The entry points hold state between calls, such as the first scene's operation, so what an
    // earlier test left is cleared.
    ResetPlayerEntryPointsForTests();
    RecordingSplash splash;
    SetSplashScreenServices(&splash);
    TimeManager* time = MakeManager<TimeManager>(kTimeManagerIndex);
    SceneOperation* operation = TOLVA_NEW(SceneOperation, kMemTempAlloc)();
    operation->Retain(); // the test's own reference, so the operation outlives the hand-over
    SetFirstSceneOperationForTests(operation);

    PlayerFrameStep(false);
    EXPECT_TRUE(splash.events.empty()) << "still in the logo stage";
    EXPECT_FALSE(operation->allow);
    // The count is moved off zero first, so that the 0 expected later proves a reset and not a
    // clock that never ran.
    time->Update();
    time->Update();
    EXPECT_GE(time->GetFrameCount(), 2);

    splash.state = 2;
    // Stage 2 with an operation waiting triggers the whole hand-over in one step: fade, hold,
    // permission to activate, time reset.
    PlayerFrameStep(false);
    EXPECT_EQ((std::vector<std::string>{"fade 0.5", "hold"}), splash.events);
    EXPECT_TRUE(operation->allow);
    EXPECT_EQ(time->GetFrameCount(), 0) << "reset as the scene is let in";
    EXPECT_EQ(time->GetCurTime(), 0.0);
    PlayerFrameStep(false);
    EXPECT_EQ(2u, splash.events.size()) << "allowed but not done: nothing";

    // The hold is lifted only once the operation reports done; being allowed to activate was not
    // enough in the step before.
    operation->Finish();
    PlayerFrameStep(false);
    EXPECT_EQ((std::vector<std::string>{"fade 0.5", "hold", "unhold"}), splash.events);
    EXPECT_EQ(nullptr, GetFirstSceneOperation());
    EXPECT_EQ(1, operation->GetRefCount()) << "the entry points' reference is released";
    // Gives up the reference taken by Retain above, the last one left.
    operation->Release();
    DropManager(kTimeManagerIndex, time);
    // The splash is a local of this test, so the pointer to it is withdrawn before it goes out of
    // scope.
    SetSplashScreenServices(nullptr);
}

namespace
{
// Writes to stderr because that is the stream a death test matches against its pattern.
void ReportQuitting()
{
    std::fprintf(stderr, "engine quitting\n");
}

// The frame step with a quit request, in this (child) process: the engine shuts down, then
// the shell's quit follows.
void StepWithQuitRequest(bool andExit)
{
    // Runs in the child process, which has to name its own main thread before it uses the player.
    SetMainThreadID();
    TolvaAppController controller;
    // Creates the link so that there is one to lose; the "alive" line below reports whether it is
    // still there.
    controller.CreateDisplayLink();
    GlobalCallbacks::Get().playerQuitting.Register(&ReportQuitting);
    InputManager* input = MakeManager<InputManager>(kInputManagerIndex);
    input->SetShouldQuit(true);
    // Selects the ending. With true the process exits inside PlayerFrameStep and nothing below
    // runs; with false the call returns and the "alive" line is printed.
    input->SetShouldQuitAndExit(andExit);
    PlayerFrameStep(false);
    std::fprintf(stderr, "alive: shut down %d, display link %s\n", IsPlayerShutDown() ? 1 : 0,
                 controller.GetDisplayLink() != nullptr ? "kept" : "destroyed");
    // A terminate afterwards only prints its line: the engine is not shut down twice.
    controller.WillTerminate();
    PlayerShutdown();
    PlayerFrameStep(false);
    // _exit does not flush the stdio buffers, so they are flushed by hand.
    std::fflush(nullptr);
    // Code 3 tells the parent that the function ran to its end, as opposed to the 0 of the quit
    // path.
    _exit(3);
}
} // namespace

TEST(PlayerEntryPointsDeathTest, TheQuitFlagShutsDownAndExitsZero)
{
    // The threadsafe style runs the test binary again for the child instead of only forking, so
    // the child does not inherit the state of tests that ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The closing $ requires that nothing follows the quitting line, which shows that the "alive"
    // line was not reached.
    EXPECT_EXIT(StepWithQuitRequest(true), testing::ExitedWithCode(0), "engine quitting\n$");
}

TEST(PlayerEntryPointsDeathTest, TheStopFlagShutsDownAndDestroysTheLinkWithTheProcessAlive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Anchored at both ends: a second "engine quitting" from the later terminate, shutdown or
    // frame step would break the match.
    EXPECT_EXIT(StepWithQuitRequest(false), testing::ExitedWithCode(3), "^engine quitting\nalive: shut down 1, display link destroyed\n$");
}

namespace
{
class SettingsLoadedServices : public ApplicationServices
{
public:
    bool HasBuildSettings() override { return true; }
};
// Kept at namespace scope because RecordMessage is a free function with no object to store into.
std::vector<std::string> gMessages;
void RecordMessage(const MessageIdentifier& message, MessageData& data)
{
    // The flag is written into the text, for example "OnApplicationPause(true)", so one comparison
    // checks both name and value.
    gMessages.push_back(std::string(message.messageName) + (data.boolData ? "(true)" : "(false)"));
}
} // namespace

TEST(PlayerEntryPoints, PauseAfterWillPauseSendsNoDirectMessageAndWithoutItSendsOne)
{
    SetMainThreadID();
    SettingsLoadedServices services;
    SetApplicationServices(&services);
    SetApplicationMessageSender(&RecordMessage);
    // The pause state outlives a test, so each pause test starts from a running player and puts it
    // back at the end.
    SetPlayerPause(kPlayerRunning, false);
    gMessages.clear();

    // The announcement queues a notice. TolvaPause then changes the state without sending
    // anything, and the message goes out when the deferred notices run.
    TolvaWillPause();
    EXPECT_TRUE(DeferredNotices::IsWillPausePending());
    TolvaPause(true);
    EXPECT_TRUE(gMessages.empty());
    EXPECT_TRUE(TolvaIsPaused());
    DeferredNotices::RunDeferredNotices();
    EXPECT_EQ(std::vector<std::string>{"OnApplicationPause(true)"}, gMessages);

    // Already paused: no second announcement.
    TolvaWillPause();
    EXPECT_FALSE(DeferredNotices::IsWillPausePending());

    gMessages.clear();
    TolvaPause(false);
    EXPECT_EQ(std::vector<std::string>{"OnApplicationPause(false)"}, gMessages) << "no announcement: a direct message";
    EXPECT_FALSE(TolvaIsPaused());
    TolvaWillResume();
    EXPECT_FALSE(DeferredNotices::IsWillResumePending()) << "only a paused player resumes";

    SetPlayerPause(kPlayerRunning, false);
    SetApplicationMessageSender(nullptr);
    SetApplicationServices(nullptr);
}

// A resume is announced only for a suspended player with no pause announcement waiting, and
// a pause only while no resume announcement waits.
TEST(PlayerEntryPoints, WillResumeAnnouncesOnlyForASuspendedPlayerAndBlocksAWillPause)
{
    SetMainThreadID();
    SettingsLoadedServices services;
    SetApplicationServices(&services);
    SetApplicationMessageSender(&RecordMessage);
    SetPlayerPause(kPlayerRunning, false);
    // Runs notices left from earlier, so both pending flags start out false. Whatever this sends
    // is wiped by the clear below.
    DeferredNotices::RunDeferredNotices();

    TolvaPause(true);
    // The pause above had no announcement and so sent its message directly; that message is not
    // part of what is checked next.
    gMessages.clear();
    TolvaWillResume();
    EXPECT_TRUE(DeferredNotices::IsWillResumePending());
    TolvaWillPause();
    EXPECT_FALSE(DeferredNotices::IsWillPausePending()) << "a resume is on its way";
    TolvaPause(false);
    EXPECT_TRUE(gMessages.empty()) << "the announcement carries the message";
    DeferredNotices::RunDeferredNotices();
    EXPECT_EQ(std::vector<std::string>{"OnApplicationPause(false)"}, gMessages);

    // A pause announcement waiting: no resume is announced.
    TolvaPause(true);
    SetPauseMessageAlreadySent(false);
    // Raised directly, because TolvaWillPause announces nothing for a player that is already
    // paused.
    DeferredNotices::RaiseWillPause();
    TolvaWillResume();
    EXPECT_FALSE(DeferredNotices::IsWillResumePending());
    // Uses up the waiting pause notice so that it does not reach the next test.
    DeferredNotices::RunDeferredNotices();

    SetPlayerPause(kPlayerRunning, false);
    SetApplicationMessageSender(nullptr);
    SetApplicationServices(nullptr);
}

namespace
{
// Splash double that counts its updates and finishes only when the test says so.
class SensorSplash : public SplashScreenServices
{
public:
    void Update() override { ++updates; }
    bool IsFinished() override { return finished; }
    int32_t updates = 0;
    bool finished = false;
};

void BeginTouch(UIView& view, TouchSet& down)
{
    Retained<UITouch> touch = MakeRetained<UITouch>(&view);
    touch->Update(UITouch::kBegan, geom::Point{10, 10}, 1.0);
    // The touch joins the set of touches on the screen before processing, since that set is passed
    // along with the changed touch.
    down.push_back(touch);
    ProcessTouchSet(TouchSet{touch}, &down);
}
} // namespace

// The sensors wait for a running player and for the splash; the touches made while the
// splash showed are dropped once, when it has finished.
TEST(PlayerEntryPoints, SensorsWaitForTheSplashAndDropItsTouchesOnce)
{
    SetMainThreadID();
    ResetPlayerEntryPointsForTests();
    SettingsLoadedServices services;
    SetApplicationServices(&services);
    SensorSplash splash;
    SetSplashScreenServices(&splash);
    InitTouchInput();
    Retained<UIView> view = MakeRetained<UIView>(geom::Rect{{0, 0}, {100, 200}});
    TouchSet down;
    BeginTouch(*view, down);

    SetPlayerPause(kPlayerPausedAndSuspended, false);
    UpdateDeviceSensors();
    EXPECT_EQ(0, splash.updates) << "paused: nothing";
    SetPlayerPause(kPlayerRunning, false);
    UpdateDeviceSensors();
    EXPECT_EQ(1, splash.updates);
    EXPECT_EQ(0u, GetTouchCount()) << "no touch frame while the splash shows";
    // The touch occupies a slot in the pool although the published count is 0: it has been
    // received but not yet shown to the game.
    EXPECT_EQ(1u, GetTouchSlotsInUseForTests());

    splash.finished = true;
    UpdateDeviceSensors();
    EXPECT_EQ(2, splash.updates);
    EXPECT_EQ(0u, GetTouchCount()) << "the splash's touch is dropped";
    EXPECT_EQ(0u, GetTouchSlotsInUseForTests());

    // The pool has dropped the first touch, so the set is emptied and holds only the new one.
    down.clear();
    BeginTouch(*view, down);
    UpdateDeviceSensors();
    EXPECT_EQ(1u, GetTouchCount()) << "later touches are published: the reset runs once";

    ShutdownTouchInput();
    ResetTouchInputForTests();
    // Splash and services are locals, so both pointers are withdrawn before the test returns.
    SetSplashScreenServices(nullptr);
    SetApplicationServices(nullptr);
    ResetPlayerEntryPointsForTests();
}

TEST(PlayerEntryPoints, PauseCallsOffTheMainThreadWarnAndGoOn)
{
    SetMainThreadID();
    std::string printed;
    std::thread other([&] {
        // The capture starts and ends inside the thread, around the one call. Only one stdout
        // capture can be active at a time, and the join below ends this one before the next
        // begins.
        testing::internal::CaptureStdout();
        CheckPauseCallOnMainThread();
        printed = testing::internal::GetCapturedStdout();
    });
    other.join();
    EXPECT_EQ("Warning: Calling TolvaPause functions should be done on the main thread!", printed);
    testing::internal::CaptureStdout();
    CheckPauseCallOnMainThread();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}
