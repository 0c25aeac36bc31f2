// The application controller's life cycle: launch and the deferred start, the lines each
// callback prints, pause on resign by the background behaviour, resume on becoming active,
// quit with a quit handler, open-URL notices, received local notifications and an engine
// that has ended.
#include "shell/app/AppControllerTestSupport.h"

#include "apple/Device.h"
#include "apple/DisplayLink.h"
#include "apple/LocalNotification.h"
#include "apple/NotificationCenter.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/textures/ImmediateDraws.h"
#include "shell/device/DeviceInformation.h"
#include "shell/engine/NotificationRecords.h"
#include "shell/engine/RenderingSurfaceBridge.h"
#include "support/LogCapture.h"

using Events = std::vector<std::string>;

// Launch and activation only queue the start: until a run-loop turn there is no display link and
// the engine has seen just the launch. The second activation must not queue another start, so six
// events after the first turn stay six after the next one.
TEST_F(AppControllerTest, TwoBecomeActiveNoticesBeforeTheDeferredStartScheduleItOnce)
{
    // Orientation notices are switched off first, so finding them on after the launch proves that
    // the launch callbacks turned them on.
    Device::EndGeneratingDeviceOrientationNotifications();
    const std::string printed = Printed([&] {
        EXPECT_TRUE(controller->WillFinishLaunching(PropertyList::MakeDictionary()));
        EXPECT_TRUE(controller->DidFinishLaunching(PropertyList::MakeDictionary()));
        controller->DidBecomeActive();
        controller->DidBecomeActive();
    });
    EXPECT_EQ("-> applicationDidFinishLaunching()\n-> applicationDidBecomeActive()\n-> applicationDidBecomeActive()\n", printed);
    EXPECT_EQ(Events{"launch"}, RecordedEvents()) << "graphics wait for the next run-loop turn";
    EXPECT_TRUE(Device::IsGeneratingDeviceOrientationNotifications());
    EXPECT_EQ(nullptr, controller->GetDisplayLink());

    RunLoop::GetMain().RunOnce();
    // Showing the game runs a frame that is not presented, then a presented one.
    EXPECT_EQ((Events{"launch", "graphics", "first scene", "frame", "frame", "focus"}), RecordedEvents());
    EXPECT_TRUE(GetShellState().engineStarted);
    ASSERT_NE(nullptr, controller->GetDisplayLink());
    // Another turn would run a second queued start if the two activations had each left one.
    RunLoop::GetMain().RunOnce();
    EXPECT_EQ(6u, RecordedEvents().size()) << "one start only";

    LogCapture log;
    // Starting by hand once the engine runs is refused with a log line and reaches no engine entry
    // point, so the event count does not move.
    controller->StartTolva();
    EXPECT_TRUE(log.Contains("[TolvaAppController startTolva:] called after Tolva has been initialized")) << log.Text();
    EXPECT_EQ(6u, RecordedEvents().size()) << "a second start starts nothing";
}

// The notification in the launch options and the later delivery callback each add a record, even
// when both carry the same body. Nothing merges duplicates, so the count goes from 1 to 2.
TEST_F(AppControllerTest, ALaunchFromANotificationAndItsDeliveryKeepTwoRecords)
{
    // The counts below are absolute, so the list has to be empty before the launch adds to it.
    ClearReceivedLocalNotificationsForTests();
    PropertyList body = PropertyList::MakeDictionary();
    body.Set("alertBody", PropertyList::String("The harvest is in"));
    PropertyList options = PropertyList::MakeDictionary();
    options.Set("UIApplicationLaunchOptionsLocalNotificationKey", body);
    Printed([&] { EXPECT_TRUE(controller->DidFinishLaunching(options)); });
    ASSERT_EQ(GetReceivedLocalNotificationCount(), 1u);
    controller->DidReceiveLocalNotification(LocalNotification(body));
    ASSERT_EQ(GetReceivedLocalNotificationCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        // Record 0 came from the launch options and record 1 from the delivery; both must still
        // hold the notification's body, not just a raised count.
        const LocalNotificationRecord* record = GetReceivedLocalNotification(i);
        ASSERT_NE(record->notification, nullptr) << i;
        EXPECT_EQ(record->notification->Get("alertBody")->AsString(), "The harvest is in") << i;
    }
    ClearReceivedLocalNotificationsForTests();
}

TEST_F(AppControllerTest, EachCallbackPrintsItsLineAndReachesTheEngine)
{
    LaunchAndStart();
    // The order of the rows matters: WillTerminate shuts the engine down, and after that the other
    // callbacks would print their lines but record no events, so it has to stay last.
    const struct
    {
        void (TolvaAppController::*callback)();
        const char* line;
        Events events;
    } cases[] = {
        {&TolvaAppController::DidEnterBackground, "-> applicationDidEnterBackground()\n", {}},
        {&TolvaAppController::WillEnterForeground, "-> applicationWillEnterForeground()\n", {}},
        {&TolvaAppController::DidReceiveMemoryWarning, "WARNING -> applicationDidReceiveMemoryWarning()\n", {"low memory"}},
        {&TolvaAppController::DidBecomeActive, "-> applicationDidBecomeActive()\n", {"focus"}},
        {&TolvaAppController::WillTerminate, "-> applicationWillTerminate()\n", {"shutdown"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Events add up across calls, so they are emptied to compare this callback's alone.
        RecordedEvents().clear();
        EXPECT_EQ(c.line, Printed([&] { (controller.get()->*c.callback)(); }));
        EXPECT_EQ(c.events, RecordedEvents());
    }
}

TEST_F(AppControllerTest, ResignPausesAfterOneFrameByTheBackgroundBehaviour)
{
    // Behaviours 0 and 1 pause the player on resign, while 2 and -1 leave it running. In all four
    // cases frames stop while the application is inactive.
    const struct
    {
        int32_t behavior;
        bool pauses;
    } cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.behavior);
        // Every case needs a new controller and shell state, so the fixture is taken down and set
        // up again inside the test. The engine is a member of the fixture and survives this, which
        // is why its behaviour is set again for each case, before the launch.
        TearDown();
        SetUp();
        engine.backgroundBehavior = c.behavior;
        LaunchAndStart();
        const std::string printed = Printed([&] { controller->WillResignActive(); });
        EXPECT_EQ("-> applicationWillResignActive()\n", printed);
        if (c.pauses)
        {
            // The pause notice goes out in the extra frame; the pause itself sends no message.
            EXPECT_EQ((Events{"unfocus", "frame", "OnApplicationPause(true)"}), RecordedEvents());
            EXPECT_EQ(kPlayerPausedAndSuspended, GetPlayerPause());
        }
        else
        {
            EXPECT_EQ(Events{"unfocus"}, RecordedEvents());
            EXPECT_EQ(kPlayerRunning, GetPlayerPause());
        }
        EXPECT_TRUE(GetShellState().resignedActive);
        // The snapshot is made on a later run-loop turn, not inside the resign callback, so one
        // turn has to pass before looking for it.
        RunLoop::GetMain().RunOnce();
        EXPECT_EQ(c.pauses, controller->HasSnapshotView()) << "the snapshot follows on the main queue";
        EXPECT_EQ(c.pauses ? 1 : 0, controller->snapshots);
        // This reference keeps the view alive after the controller drops it, so its superview can
        // still be read once the application is active again. It is empty when no snapshot was
        // made.
        Retained<UIView> snapshot = Retained<UIView>::Retain(controller->GetSnapshotView());
        if (c.pauses)
        {
            ASSERT_TRUE(snapshot);
            EXPECT_EQ(controller->GetRootView(), snapshot->GetSuperview()) << "shown over the root view";
        }

        // No frames while inactive.
        RecordedEvents().clear();
        // Half a second is time for about fifteen ticks at 30 a second, so a link that still drove
        // the engine would leave frames here.
        RunLoop::GetMain().AdvanceVirtualTime(0.5);
        EXPECT_EQ(Events{}, RecordedEvents());

        // Becoming active resumes what the resign paused, with the notice in the next frame.
        Printed([&] { controller->DidBecomeActive(); });
        // The pause state changes within the callback, but the scripts hear of it later: the
        // message is a deferred notice, which the recording engine delivers at the end of
        // RunFrame.
        EXPECT_EQ(kPlayerRunning, GetPlayerPause());
        EXPECT_FALSE(GetShellState().resignedActive);
        RunLoop::GetMain().RunOnce();
        EXPECT_FALSE(controller->HasSnapshotView());
        if (snapshot)
        {
            EXPECT_EQ(nullptr, snapshot->GetSuperview()) << "taken off the root view";
        }
        // Runs one tick by hand without moving the virtual clock, so exactly one frame follows the
        // focus event.
        controller->RepaintDisplayLink();
        if (c.pauses)
        {
            EXPECT_EQ((Events{"focus", "frame", "OnApplicationPause(false)"}), RecordedEvents());
        }
        else
        {
            EXPECT_EQ((Events{"focus", "frame"}), RecordedEvents());
        }
    }
}

// The shell remembers in pausedBeforeResign that the player was already paused. Resigning then
// skips the extra frame and the snapshot, and becoming active leaves the pause to whoever set it.
TEST_F(AppControllerTest, ResigningWhilePausedDoesNotPauseAgainAndBecomingActiveDoesNotResume)
{
    LaunchAndStart();
    engine.movieActive = true;
    TolvaPause(true); // a full-screen movie paused the player
    RecordedEvents().clear();
    Printed([&] { controller->WillResignActive(); });
    EXPECT_EQ(Events{"unfocus"}, RecordedEvents()) << "no frame, no second pause";
    EXPECT_TRUE(GetShellState().pausedBeforeResign);
    // Gives a queued snapshot its chance to appear, so that its absence means none was asked for.
    RunLoop::GetMain().RunOnce();
    EXPECT_FALSE(controller->HasSnapshotView());

    RecordedEvents().clear();
    Printed([&] { controller->DidBecomeActive(); });
    // With a movie active the shell asks the engine to resume the movie before it reports the
    // focus, and no OnApplicationPause goes out because the player's own pause has not changed.
    EXPECT_EQ((Events{"movie resume", "focus"}), RecordedEvents());
    EXPECT_EQ(kPlayerPausedAndSuspended, GetPlayerPause()) << "the player stays paused";
}

TEST_F(AppControllerTest, QuitWithAQuitHandlerDoesNotExitAndStopsRenderingUntilActive)
{
    LaunchAndStart();
    int handled = 0;
    controller->SetQuitHandler([&] { ++handled; });
    // The handler is called once, before TolvaQuit returns. The quit marks the application as
    // resigned, which is what holds back the frames, and it sends neither a focus notice nor a
    // shutdown to the engine.
    TolvaQuit();
    EXPECT_EQ(1, handled);
    EXPECT_TRUE(GetShellState().resignedActive);
    RunLoop::GetMain().AdvanceVirtualTime(0.5);
    EXPECT_EQ(Events{}, RecordedEvents()) << "no frames after the quit";
    Printed([&] { controller->DidBecomeActive(); });
    controller->RepaintDisplayLink();
    EXPECT_EQ((Events{"focus", "frame"}), RecordedEvents());
}

TEST_F(AppControllerTest, OpenURLPostsOnlyTheValuesItWasGiven)
{
    std::vector<PropertyList> posted;
    int observer = 0;
    // The address of a local serves as the observer's identity, and the same address removes it
    // again below.
    NotificationCenter::GetDefault().AddObserver(&observer, "kTolvaOnOpenURL", [&](const Notification& n) {
        EXPECT_EQ(controller.get(), n.object);
        posted.push_back(n.userInfo);
    });
    const PropertyList annotation = PropertyList::String("note");
    EXPECT_TRUE(controller->OpenURL("game://level/2", nullptr, nullptr));
    EXPECT_TRUE(controller->OpenURL("game://level/3", "com.example.source", &annotation));
    // The handler refers to locals of this test, so it is removed before the first assertion that
    // could leave the test early.
    NotificationCenter::GetDefault().RemoveObserver(&observer);
    ASSERT_EQ(2u, posted.size());
    // Null arguments leave their keys out instead of storing empty values: the first notice holds
    // the url alone, the second all three keys.
    EXPECT_EQ(1u, posted[0].AsDictionary().size());
    EXPECT_EQ("game://level/2", posted[0].Find("url")->AsString());
    EXPECT_EQ(3u, posted[1].AsDictionary().size());
    EXPECT_EQ("com.example.source", posted[1].Find("sourceApplication")->AsString());
    EXPECT_EQ("note", posted[1].Find("annotation")->AsString());
}

// Shutdown sets the flag that the recording engine returns from IsShutDown. From then on the
// callbacks still print, in call order, but a second WillTerminate causes no second shutdown and
// passing time brings no frame.
TEST_F(AppControllerTest, AfterTheEngineEndedCallbacksOnlyPrintTheirLines)
{
    LaunchAndStart();
    controller->WillTerminate();
    EXPECT_EQ(Events{"shutdown"}, RecordedEvents());
    RecordedEvents().clear();
    const std::string printed = Printed([&] {
        controller->WillResignActive();
        controller->DidBecomeActive();
        controller->DidReceiveMemoryWarning();
        controller->WillTerminate();
        RunLoop::GetMain().AdvanceVirtualTime(0.5);
    });
    EXPECT_EQ("-> applicationWillResignActive()\n-> applicationDidBecomeActive()\nWARNING -> "
              "applicationDidReceiveMemoryWarning()\n-> applicationWillTerminate()\n",
              printed);
    EXPECT_EQ(Events{}, RecordedEvents()) << "no engine entry point after the shutdown";
}

TEST_F(AppControllerTest, TheWideGamutNeedsAWideScreenAsWellAsAWideBackBuffer)
{
    // The controller installs the gamut queries: the back buffer capability alone does not
    // make the wide gamut usable while the main screen reports none.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.hasWideColorBackbuffer;
    caps.hasWideColorBackbuffer = true;
    // The rest of the test depends on a main screen that is not wide, so it stops here if the
    // screen says otherwise.
    ASSERT_FALSE(TolvaDisplayWideGamut());
    EXPECT_TRUE(IsColorGamutSupported(kColorGamutSRGB));
    EXPECT_FALSE(IsColorGamutSupported(kColorGamutDisplayP3));
    const int32_t wideFirst[] = {kColorGamutDisplayP3, kColorGamutSRGB};
    // The list prefers Display P3, but that entry is unsupported here, so the choice falls to the
    // next one, sRGB.
    EXPECT_EQ(kColorGamutSRGB, ChooseColorGamut(wideFirst, 2));
    EXPECT_FALSE(IsWideColorActive());
    caps.hasWideColorBackbuffer = saved;
}
