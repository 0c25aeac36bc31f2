/*
 * Plays a short 16:9 clip through both full-screen movie players, MPVideoPlayback and
 * AVKitVideoPlayback, over a test host that supplies the root view and controllers. A test starts
 * a movie, pumps the main run loop under virtual time until the player or its controller exists,
 * then ends it by touch, dismissal, end of clip, load error or Finish. After that the engine must
 * run again, and the tests that look at views or controllers expect the root alone. The host,
 * services, message sender and current movie are process-wide, so the fixture registers and clears
 * them around each test.
 */
#include <gtest/gtest.h>

#include "apple/NotificationCenter.h"
#include "apple/media/MediaQueues.h"
#include "core/threads/ThreadId.h"
#include "files/FilesTestSupport.h"
#include "objects/application/ApplicationPause.h"
#include "objects/messages/MessageIdentifier.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/video/FullScreenMovie.h"
#include "VideoTestSupport.h"

namespace
{
// Overrides the one answer the tests fix; the base class supplies the rest.
class MovieServices : public ApplicationServices
{
public:
    bool HasBuildSettings() override { return true; }
};

// Gives messages sent during a test a receiver that leaves their data untouched.
void IgnoreMessage(const MessageIdentifier&, MessageData&) {}

// The game's root view controller, with the answers a test gives it.
class RootController : public UIViewController
{
public:
    uint32_t SupportedInterfaceOrientations() override { return orientations; }
    bool PrefersStatusBarHidden() override { return statusBarHidden; }
    // As a UIKit orientation mask this is 2 + 8 + 16: portrait and both landscapes, without upside
    // down (4).
    uint32_t orientations = 26;
    bool statusBarHidden = false;
};

// Owns the root controller and, through it, the root view. Tests change the public root between
// cases to set bounds, orientations or the status bar answer.
class TestHost : public FullScreenMovieHost
{
public:
    TestHost()
    {
        // Adopt takes over the reference that new returns, so no extra release is needed.
        root = Retained<RootController>::Adopt(new RootController());
        // The temporary Retained ends with this statement; afterwards the controller's own hold
        // keeps the view alive.
        root->SetView(Retained<UIView>::Adopt(new UIView(geom::Rect{{0, 0}, {1920, 1080}})).Get());
    }
    UIView* GetRootView() override { return root->GetView(); }
    UIViewController* GetRootViewController() override { return root.Get(); }
    UIViewController* TopMostController() override
    {
        // Follows the presentation chain to its end. With nothing presented the result is the root
        // itself, which is why the tests wait for TopMostController() to differ from root to learn
        // that a player controller is up.
        UIViewController* top = root.Get();
        while (top->GetPresentedViewController() != nullptr)
            top = top->GetPresentedViewController();
        return top;
    }
    Retained<RootController> root;
};

class FullScreenMovieTest : public TempFolderTest
{
protected:
    // The temporary folder comes first because P() needs it for the clip. The loop is emptied
    // before virtual time is switched on, so time moves only when a test advances it. A failed
    // encode ends SetUp fatally, and gtest then skips the test body.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        SetMainThreadID();
        SetApplicationServices(&services);
        SetApplicationMessageSender(&IgnoreMessage);
        SetPlayerPause(kPlayerRunning, false);
        RunLoop::GetMain().ResetForTests();
        RunLoop::GetMain().UseVirtualTime(true);
        SetFullScreenMovieHost(&host);
        ClipRecipe recipe;
        recipe.width = 64;
        recipe.height = 36; // 16:9
        // At the recipe's default rate, which the loader tests read back as 10 frames per second,
        // three frames last 0.3 s.
        recipe.frames = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        std::string error;
        ASSERT_TRUE(EncodeClip(P("clip.mp4"), recipe, &error)) << error;
    }
    void TearDown() override
    {
        // An assertion that ends a test early can leave a movie current. It is finished while the
        // host and the services are still registered.
        if (MPVideoPlayback* movie = MPVideoPlayback::GetCurrent())
            movie->Finish();
        if (AVKitVideoPlayback* movie = AVKitVideoPlayback::GetCurrent())
            movie->Finish();
        // Background media work can still hand results to the main loop, so it drains before the
        // loop is reset; otherwise a late result would wait there for the next test.
        WaitForMediaQueues();
        RunLoop::GetMain().ResetForTests();
        SetFullScreenMovieHost(nullptr);
        SetPlayerPause(kPlayerRunning, false);
        SetApplicationMessageSender(nullptr);
        SetApplicationServices(nullptr);
        // Route changes are kept in static state, which the route test would otherwise pass on to
        // later tests.
        VideoPlayer::ResetAudioRouteChangedForTests();
        TempFolderTest::TearDown();
    }

    // Delivery is synchronous: expectations right after a Touch see its effect without pumping the
    // loop.
    void Touch(UIView* view)
    {
        TouchSet touches{Retained<UITouch>::Adopt(new UITouch(view))};
        view->DeliverTouches(0, touches, nullptr);
    }

    // Both members are registered by address in SetUp. TearDown puts null back before they are
    // destroyed.
    MovieServices services;
    TestHost host;
};
}

// The first pass ignores the touch and ends with the clip; the second ends at the touch. Both
// start from the same state, so the second also shows that a finished movie leaves room for
// another.
TEST_F(FullScreenMovieTest, MoviePlayerCoversTheViewPausesTheEngineAndEndsByTouchOnlyWhenAsked)
{
    for (bool cancelOnTouch : {false, true})
    {
        Retained<MPVideoPlayback> movie = MPVideoPlayback::InitAndPlay(P("clip.mp4"), MediaColour{}, 0,
                                                                       MPMoviePlayerController::kScalingModeAspectFit, cancelOnTouch);
        // The engine is paused before InitAndPlay returns, although the platform's player is made
        // only later.
        EXPECT_TRUE(TolvaIsPaused());
        EXPECT_TRUE(IsFullScreenMovieActive());
        EXPECT_EQ(movie->GetMoviePlayer(), nullptr) << "the movie starts on the next turn";
        // The null check has to come first, since the player does not exist during the first
        // turns.
        ASSERT_TRUE(PumpMainUntil([&] { return movie->GetMoviePlayer() != nullptr && movie->GetMoviePlayer()->IsPrepared(); }));
        // Held separately because its superview is checked after the movie has finished.
        Retained<UIView> view = Retained<UIView>::Retain(movie->GetMoviePlayer()->GetView());
        EXPECT_EQ(view->GetSuperview(), host.GetRootView());
        // 16:9 on a 16:9 root view: aspect fit becomes aspect fill.
        EXPECT_EQ(movie->GetMoviePlayer()->GetScalingMode(), MPMoviePlayerController::kScalingModeAspectFill);
        Touch(view.Get());
        // Both flags follow the touch directly: they stay true with cancelOnTouch false and are
        // false at once with it true.
        EXPECT_EQ(IsFullScreenMovieActive(), !cancelOnTouch) << cancelOnTouch;
        EXPECT_EQ(TolvaIsPaused(), !cancelOnTouch) << cancelOnTouch;
        if (!cancelOnTouch)
        {
            // The end of the clip finishes it.
            RunLoop::GetMain().AdvanceVirtualTime(1.0);
            // The end is handled on a turn of the main loop, so advancing the clock by 1.0, well
            // past the clip's 0.3 s, is followed by pumping.
            ASSERT_TRUE(PumpMainUntil([&] { return !IsFullScreenMovieActive(); }));
            EXPECT_FALSE(TolvaIsPaused());
            EXPECT_EQ(view->GetSuperview(), nullptr);
        }
    }
}

TEST_F(FullScreenMovieTest, AspectFillOnlyForTheSameRatioAndEmptyClipsFinish)
{
    // 1024:768 is 1.33 against the clip's 1.78, so the requested aspect fit has to stay. The
    // bounds are set before the player is made, when the shapes are compared.
    host.root->GetView()->SetBounds(geom::Rect{{0, 0}, {1024, 768}});
    Retained<MPVideoPlayback> movie = MPVideoPlayback::InitAndPlay(P("clip.mp4"), MediaColour{}, 0,
                                                                   MPMoviePlayerController::kScalingModeAspectFit, false);
    ASSERT_TRUE(PumpMainUntil([&] { return movie->GetMoviePlayer() != nullptr && movie->GetMoviePlayer()->IsPrepared(); }));
    EXPECT_EQ(movie->GetMoviePlayer()->GetScalingMode(), MPMoviePlayerController::kScalingModeAspectFit);
    movie->Finish();
    // Finish lifts the pause within the call; no pumping is needed.
    EXPECT_FALSE(TolvaIsPaused());

    WriteFile("bad.mp4", "not a clip");
    Retained<MPVideoPlayback> bad = MPVideoPlayback::InitAndPlay(P("bad.mp4"), MediaColour{}, 0, 1, false);
    // Nobody calls Finish here: the failed load has to end the movie by itself, or the engine
    // would stay paused for good.
    ASSERT_TRUE(PumpMainUntil([&] { return !IsFullScreenMovieActive(); }));
    EXPECT_FALSE(TolvaIsPaused());
}

TEST_F(FullScreenMovieTest, PlayerViewControllerIsPresentedAndItsDismissalFinishes)
{
    // The third argument shows the playback controls and the last one is cancel-on-touch.
    Retained<AVKitVideoPlayback> movie =
        AVKitVideoPlayback::InitAndPlay(P("clip.mp4"), MediaColour{}, true, AVLayerVideoGravityResizeAspect, false);
    EXPECT_TRUE(TolvaIsPaused());
    ASSERT_TRUE(PumpMainUntil([&] { return host.TopMostController() != host.root.Get(); }));
    AVPlayerViewController* controller = movie->GetViewController();
    ASSERT_EQ(host.TopMostController(), controller);
    // Aspect was asked for, but the 64x36 clip and the 1920x1080 root have the same shape, so
    // filling crops nothing.
    EXPECT_EQ(controller->GetVideoGravity(), AVLayerVideoGravityResizeAspectFill);
    EXPECT_FALSE(controller->GetAllowsPictureInPicturePlayback());
    EXPECT_TRUE(movie->GetVideoPlayer()->IsPlaying());

    // Becoming active with a paused movie resumes it.
    movie->GetVideoPlayer()->Pause();
    TryResumeFullScreenMovie();
    EXPECT_TRUE(movie->GetVideoPlayer()->IsPlaying());

    // A touch does nothing without cancel-on-touch; the platform's done button finishes.
    Touch(controller->GetView());
    EXPECT_TRUE(IsFullScreenMovieActive());
    // The movie ends within the dismissal itself: it is inactive and the engine runs before the
    // loop turns again.
    controller->Dismiss();
    EXPECT_FALSE(IsFullScreenMovieActive());
    EXPECT_FALSE(TolvaIsPaused());
    EXPECT_EQ(host.TopMostController(), host.root.Get());
}

TEST_F(FullScreenMovieTest, PlayerViewControllerTurnsLikeTheRootAndHidesTheStatusBarWithoutControls)
{
    struct Case
    {
        bool showControls;
        bool rootHidesStatusBar;
        uint32_t rootOrientations;
    };
    // Covers the four pairings of controls and root status bar. Neighbouring cases use different
    // orientation masks, so an answer left over from the case before would fail.
    const Case cases[] = {{true, false, 2}, {false, false, 24}, {true, true, 30}, {false, true, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "controls " << c.showControls << ", root hides " << c.rootHidesStatusBar);
        host.root->statusBarHidden = c.rootHidesStatusBar;
        host.root->orientations = c.rootOrientations;
        Retained<AVKitVideoPlayback> movie =
            AVKitVideoPlayback::InitAndPlay(P("clip.mp4"), MediaColour{}, c.showControls, AVLayerVideoGravityResizeAspect, false);
        ASSERT_TRUE(PumpMainUntil([&] { return host.TopMostController() != host.root.Get(); }));
        // Kept past Finish, because the controller is asked again once no movie is current.
        Retained<AVPlayerViewController> controller = Retained<AVPlayerViewController>::Retain(movie->GetViewController());
        EXPECT_EQ(controller->SupportedInterfaceOrientations(), c.rootOrientations);
        // While the movie is current the root's status bar answer does not count. In the third
        // case the root hides the bar, yet the controller answers false because controls are
        // shown.
        EXPECT_EQ(controller->PrefersStatusBarHidden(), !c.showControls);

        // Without a current movie the controller shows what the root shows.
        movie->Finish();
        // In that third case the answer now changes from false to true, and in the second from
        // true to false.
        EXPECT_EQ(controller->PrefersStatusBarHidden(), c.rootHidesStatusBar);
        EXPECT_EQ(controller->SupportedInterfaceOrientations(), c.rootOrientations);
    }
}

TEST_F(FullScreenMovieTest, PlayerViewControllerEndsByTouchAndByErrors)
{
    Retained<AVKitVideoPlayback> movie =
        AVKitVideoPlayback::InitAndPlay(P("clip.mp4"), MediaColour{}, false, AVLayerVideoGravityResizeAspect, true);
    ASSERT_TRUE(PumpMainUntil([&] { return host.TopMostController() != host.root.Get(); }));
    Touch(movie->GetViewController()->GetView());
    EXPECT_FALSE(IsFullScreenMovieActive());
    // The touch also takes the controller down within the same call, not just the movie.
    EXPECT_EQ(host.TopMostController(), host.root.Get());
    EXPECT_FALSE(TolvaIsPaused());

    WriteFile("bad.mp4", "not a clip");
    Retained<AVKitVideoPlayback> bad = AVKitVideoPlayback::InitAndPlay(P("bad.mp4"), MediaColour{}, false, "", false);
    // The engine pauses before the clip is known to be bad; the error arrives on a later turn and
    // lifts the pause.
    EXPECT_TRUE(TolvaIsPaused());
    ASSERT_TRUE(PumpMainUntil([&] { return !IsFullScreenMovieActive(); }));
    EXPECT_FALSE(TolvaIsPaused());
}

TEST_F(FullScreenMovieTest, MoviePlayerFollowsLayoutAndAudioRouteUntilFinished)
{
    Retained<MPVideoPlayback> movie = MPVideoPlayback::InitAndPlay(P("clip.mp4"), MediaColour{}, 0,
                                                                   MPMoviePlayerController::kScalingModeAspectFit, false);
    // Waits for the inner player rather than for IsPrepared, since the rate checks below go
    // through GetPlayer().
    ASSERT_TRUE(PumpMainUntil([&] { return movie->GetMoviePlayer() != nullptr && movie->GetMoviePlayer()->GetPlayer() != nullptr; }));
    // Player and view are both retained because the last part of the test uses them after Finish.
    Retained<MPMoviePlayerController> player = Retained<MPMoviePlayerController>::Retain(movie->GetMoviePlayer());
    Retained<UIView> view = Retained<UIView>::Retain(player->GetView());

    // A layout pass of the game's view gives the movie view the new bounds.
    const geom::Rect turned{{0, 0}, {1080, 1920}};
    host.root->GetView()->SetBounds(turned);
    // Changing the bounds alone tells the movie nothing in this test; the notice does. Post runs
    // its observers before it returns, so the frame can be read straight away.
    NotificationCenter::GetDefault().Post(kTolvaViewDidLayoutSubviews);
    EXPECT_EQ(view->GetFrame().size.width, 1080);
    EXPECT_EQ(view->GetFrame().size.height, 1920);

    // A new audio route plays a paused movie again.
    player->Pause();
    EXPECT_EQ(player->GetPlayer()->GetRate(), 0.0f);
    NotificationCenter::GetDefault().Post(AVAudioSessionRouteChangeNotification);
    EXPECT_EQ(player->GetPlayer()->GetRate(), 1.0f);

    // A finished movie hears neither notice any more.
    movie->Finish();
    EXPECT_FALSE(TolvaIsPaused());
    host.root->GetView()->SetBounds(geom::Rect{{0, 0}, {640, 480}});
    NotificationCenter::GetDefault().Post(kTolvaViewDidLayoutSubviews);
    EXPECT_EQ(view->GetFrame().size.width, 1080);
    // Starts from a known rate of 0, so a route notice that was still heard would show as 1.
    player->GetPlayer()->Pause();
    NotificationCenter::GetDefault().Post(AVAudioSessionRouteChangeNotification);
    EXPECT_EQ(player->GetPlayer()->GetRate(), 0.0f);
}

TEST_F(FullScreenMovieTest, MoviePlayerThatCannotBeMadeKeepsTheEnginePausedUntilFinish)
{
    Retained<MPVideoPlayback> movie = MPVideoPlayback::InitAndPlay("", MediaColour{}, 0, 1, true);
    RunLoop::GetMain().AdvanceVirtualTime(1.0);
    // The condition is never true, so this just runs the loop up to its 0.2 limit and gives a late
    // player the chance to appear. The result is ignored on purpose.
    PumpMainUntil([] { return false; }, 0.2);
    EXPECT_EQ(movie->GetMoviePlayer(), nullptr);
    // Without a player there is no end of clip to wait for, so the movie stays active and the
    // engine paused until someone calls Finish.
    EXPECT_TRUE(IsFullScreenMovieActive());
    EXPECT_TRUE(TolvaIsPaused());
    movie->Finish();
    EXPECT_FALSE(IsFullScreenMovieActive());
    EXPECT_FALSE(TolvaIsPaused());
    // Finishing again finds nothing to release and leaves a running engine running.
    movie->Finish();
    EXPECT_FALSE(TolvaIsPaused());
}

TEST_F(FullScreenMovieTest, PlayerViewControllerFillsOnlyAnAspectScreenOfTheClipsShape)
{
    struct Case
    {
        geom::Size root;
        const char* gravity;
        const char* expected;
    };
    // 1920/1080 equals 64/36, so the first case turns to fill; 1024/768 does not and stays. The
    // third has the matching shape but asks for plain resize, which is left alone.
    const Case cases[] = {
        {{1920, 1080}, AVLayerVideoGravityResizeAspect, AVLayerVideoGravityResizeAspectFill},
        {{1024, 768}, AVLayerVideoGravityResizeAspect, AVLayerVideoGravityResizeAspect},
        {{1920, 1080}, AVLayerVideoGravityResize, AVLayerVideoGravityResize},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.root.width << "x" << c.root.height << " " << c.gravity);
        host.root->GetView()->SetBounds(geom::Rect{{0, 0}, c.root});
        Retained<AVKitVideoPlayback> movie = AVKitVideoPlayback::InitAndPlay(P("clip.mp4"), MediaColour{}, true, c.gravity, false);
        ASSERT_TRUE(PumpMainUntil([&] { return host.TopMostController() != host.root.Get(); }));
        EXPECT_EQ(movie->GetViewController()->GetVideoGravity(), c.expected);
        // Each case has to take its controller down, or the next wait for a topmost controller
        // other than the root would succeed at once with the old one.
        movie->Finish();
        EXPECT_FALSE(TolvaIsPaused());
    }
}
