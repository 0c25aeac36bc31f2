// The application controller's view side: the hierarchy launch builds, the root controller
// swaps that the engine's orientation requests cause, and the bad orientation codes.
#include "apple/Application.h"
#include "apple/NotificationCenter.h"
#include "shell/view/TolvaViewControllers.h"
#include "shell/app/AppControllerTestSupport.h"
#include "shell/engine/ShellDevices.h"
#include "support/LogCapture.h"

namespace
{
using Events = std::vector<std::string>;

// Records what the controller tells its neighbours and when transactions begin and commit. Both go
// into one event list, so a test can compare their order with each other and not just their
// presence.
class ViewHandling : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        // The tests run as system 11.2 unless they set another version themselves.
        FillSystemVersionFlags("11.2");
        SetShellNeighbours(&neighbours);
        Transaction::SetObserver([this](bool begin) { neighbours.events.push_back(begin ? "begin" : "commit"); });
    }
    void TearDown() override
    {
        // The observer captures this fixture and the shell holds a pointer to its neighbours
        // member, so both are detached before the fixture is destroyed.
        Transaction::SetObserver(nullptr);
        SetShellNeighbours(nullptr);
        AppControllerTest::TearDown();
    }
    // Takes the engine's orientation bits, which are not the platform's codes or masks: bit 1 is
    // portrait, code 1, and bit 8 belongs to code 4. All four bits are cleared first, so nothing
    // allowed earlier remains.
    void AllowOnly(std::initializer_list<uint32_t> bits)
    {
        ScreenManagerIPhone* screen = GetScreenManagerIPhone();
        for (uint32_t bit : {1u, 2u, 4u, 8u})
            screen->SetAllowedOrientation(bit, false);
        for (uint32_t bit : bits)
            screen->SetAllowedOrientation(bit, true);
    }
    RecordingNeighbours neighbours;
};

// Follows the start in two stages: after launch the hierarchy exists but the splash controller
// still owns the window, and after activation the game's root controller takes its place.
TEST_F(ViewHandling, LaunchBuildsTheHierarchyAndShowingTheGameInstallsTheRenderingView)
{
    EXPECT_EQ(TolvaGetRootViewController(), nullptr) << "no root controller before launch";
    controller->DidFinishLaunching(PropertyList::MakeDictionary());
    UIWindow* window = controller->GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(controller->GetTolvaView(), nullptr);
    EXPECT_EQ(controller->GetRootView(), controller->GetTolvaView());
    // The cache is indexed by orientation code, so the portrait root is found at 1. Index 0 holds
    // the auto-rotating controller.
    EXPECT_EQ(controller->GetRootViewController(), controller->GetCachedViewController(1));
    EXPECT_EQ(controller->GetRootViewController()->GetView(), controller->GetTolvaView());
    EXPECT_EQ(controller->GetInterfaceOrientation(), 1);
    EXPECT_EQ(controller->GetTolvaView()->GetAutoresizingMask(), kFlexibleWidthAndHeight);
    // The splash shows in the window until the game does.
    EXPECT_EQ(window->GetRootViewController(), SplashScreenController::Instance());
    EXPECT_FALSE(UIView::AreAnimationsEnabled());
    EXPECT_EQ(DisplayManager::Instance().GetMainDisplay()->GetView(), controller->GetTolvaView());
    EXPECT_EQ(TolvaGetMainView(), controller->GetTolvaView());
    EXPECT_EQ(TolvaGetRootViewController(), controller->GetRootViewController());

    controller->DidBecomeActive();
    // The checks below are made after one pass of the main run loop, not directly after
    // activation.
    RunLoop::GetMain().RunOnce();
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(window->GetRootViewController(), controller->GetRootViewController());
    // The last subview is the one drawn on top.
    EXPECT_EQ(window->GetSubviews().back().Get(), controller->GetRootView());
    EXPECT_TRUE(UIView::AreAnimationsEnabled());
    EXPECT_EQ(GetDisplayCount(), 1u) << "the display list was published at start";
}

TEST_F(ViewHandling, TheViewAndRotationNoticesCarryTheRootViewController)
{
    controller->DidFinishLaunching(PropertyList::MakeDictionary());
    UIViewController* root = controller->GetRootViewController();
    ASSERT_NE(root, nullptr);
    auto* base = dynamic_cast<TolvaViewControllerBase*>(root);
    ASSERT_NE(base, nullptr);
    // The order here has to match the order of the calls below, because the posted notices are
    // compared one by one.
    const char* const notices[] = {kViewWillLayoutSubviewsNotice, kViewDidLayoutSubviewsNotice,
                                   kViewWillAppearNotice,         kViewDidAppearNotice,
                                   kViewWillDisappearNotice,      kViewDidDisappearNotice,
                                   kInterfaceWillChangeOrientationNotice, kInterfaceDidChangeOrientationNotice};
    std::vector<std::pair<std::string, const void*>> posted;
    for (const char* notice : notices)
        NotificationCenter::GetDefault().AddObserver(&posted, notice,
                                                     [&posted](const Notification& n) { posted.emplace_back(n.name, n.object); });
    base->ViewWillLayoutSubviews();
    base->ViewDidLayoutSubviews();
    base->ViewWillAppear(false);
    base->ViewDidAppear(false);
    base->ViewWillDisappear(false);
    base->ViewDidDisappear(false);
    // The rotation notices come from the older systems' rotation methods.
    FillSystemVersionFlags("7.1");
    base->WillRotateToInterfaceOrientation(1, 0);
    base->DidRotateFromInterfaceOrientation(1);
    NotificationCenter::GetDefault().RemoveObserver(&posted);
    // An assertion, because the loop indexes the notices by the number posted.
    ASSERT_EQ(posted.size(), std::size(notices));
    for (size_t i = 0; i < posted.size(); ++i)
    {
        EXPECT_EQ(posted[i].first, notices[i]);
        EXPECT_EQ(posted[i].second, static_cast<const void*>(root)) << notices[i];
    }
}

TEST_F(ViewHandling, ARequestForTheOrientationShownIsDoneWithoutAViewChange)
{
    LaunchAndStart();
    UIViewController* root = controller->GetRootViewController();
    GetScreenManagerIPhone()->SetRequestedOrientation(1);
    // Shows that the request was really waiting; otherwise the check after CheckOrientationRequest
    // would pass without anything having been handled.
    ASSERT_TRUE(TolvaOrientationRequestPending());
    controller->CheckOrientationRequest();
    EXPECT_FALSE(TolvaOrientationRequestPending());
    EXPECT_EQ(controller->GetRootViewController(), root);
    // An empty list means that neither the keyboard was told nor a transaction opened.
    EXPECT_EQ(neighbours.events, Events{});
}

TEST_F(ViewHandling, AFixedChangeSwapsTheRootInOneTransactionWithTheKeyboardToldAround)
{
    LaunchAndStart();
    GetScreenManagerIPhone()->SetRequestedOrientation(kLandscapeRight);
    controller->CheckOrientationRequest();
    // The keyboard hears of the change before the transaction begins and again after it is
    // committed. A single begin and commit means that the whole swap falls into one transaction.
    EXPECT_EQ(neighbours.events, (Events{"keyboard start", "begin", "commit", "keyboard finish"}));
    EXPECT_EQ(controller->GetRootViewController(), controller->GetCachedViewController(kLandscapeRight));
    EXPECT_EQ(controller->GetWindow()->GetRootViewController(), controller->GetRootViewController());
    EXPECT_EQ(controller->GetRootViewController()->GetView(), controller->GetRootView());
    // The rendering view moves from the old controller to the new one, and the old one stays in
    // the cache without a view.
    EXPECT_EQ(controller->GetCachedViewController(1)->GetView(), nullptr) << "the old root gave up the view";
    EXPECT_EQ(controller->GetInterfaceOrientation(), kLandscapeRight);
    EXPECT_EQ(Application::GetStatusBarOrientation(), kLandscapeRight);
    // Every begin had its commit; a depth above 0 would leave a transaction open.
    EXPECT_EQ(Transaction::GetDepth(), 0);
    EXPECT_FALSE(TolvaOrientationRequestPending());
}

// Covers both outcomes of a refresh: while the orientation shown stays allowed the root is kept,
// and once it is dropped a new root replaces it.
TEST_F(ViewHandling, AnAutorotatingEngineThatDropsTheCurrentOrientationGetsAFreshAutorotatingRoot)
{
    LaunchAndStart();
    AllowOnly({1, 8});
    GetScreenManagerIPhone()->SetRequestedOrientation(kAutoRotation);
    controller->CheckOrientationRequest();
    UIViewController* first = controller->GetRootViewController();
    ASSERT_EQ(first, controller->GetCachedViewController(0));
    // The engine's bits 1 and 8 come out as the platform's mask for codes 1 and 4, that is 2 + 16
    // = 18.
    EXPECT_EQ(first->SupportedInterfaceOrientations(), (1u << 1) | (1u << 4));

    // Portrait is shown and allowed: the platform is only asked again.
    const int attempts = UIViewController::GetAttemptRotationCount();
    controller->ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
    EXPECT_EQ(UIViewController::GetAttemptRotationCount(), attempts + 1);
    EXPECT_EQ(controller->GetRootViewController(), first);

    // Portrait is still shown but no longer allowed, so asking the platform again is not enough.
    // The new controller takes over cache index 0 and the rendering view.
    AllowOnly({8});
    controller->ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
    UIViewController* fresh = controller->GetRootViewController();
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh, controller->GetCachedViewController(0));
    EXPECT_NE(dynamic_cast<TolvaDefaultViewController*>(fresh), nullptr);
    EXPECT_EQ(fresh->GetView(), controller->GetRootView());
}

TEST_F(ViewHandling, BadOrientationCodesAreReportedAndGiveNoController)
{
    LaunchAndStart();
    LogCapture log;
    // Two methods report a bad code, and their messages differ only in the first letter, so each
    // text tells which one spoke.
    EXPECT_FALSE(controller->CreateTolvaViewControllerForOrientation(7));
    EXPECT_TRUE(log.Contains("bad UIInterfaceOrientation provided")) << log.Text();
    // Fixed orientations are codes 1 to 4. The 0 is refused here as well, although the cache uses
    // that index for the auto-rotating controller.
    for (int32_t code : {0, 5, 7, -1})
    {
        // Cleared for each code, so that an earlier report cannot stand in for a missing one.
        log.Clear();
        EXPECT_EQ(controller->CreateRootViewControllerForOrientation(code), nullptr) << code;
        EXPECT_TRUE(log.Contains("Bad UIInterfaceOrientation provided")) << code;
    }
    // Only the portrait root made at launch is in the cache; the refused codes left nothing
    // behind.
    for (int32_t index = 0; index < 5; ++index)
        EXPECT_EQ(controller->GetCachedViewController(index) != nullptr, index == 1) << index;
}

TEST_F(ViewHandling, RotationsReachTheRenderingViewAndTheHomeIndicatorNoticesEveryController)
{
    // A portrait screen: layouts keep the portrait code the application starts in.
    Screen::SetMainBounds(375, 667);
    LaunchAndStart();
    GetScreenManagerIPhone()->SetRequestedOrientation(kAutoRotation);
    AllowOnly({1, 2, 4, 8});
    controller->CheckOrientationRequest();
    UIViewController* root = controller->GetRootViewController();
    // A quarter turn, π/2 in radians, given together with the orientation code 3 it leads to.
    const geom::AffineTransform quarter = geom::MakeRotation(M_PI_2);
    root->RotateWithTransform(&quarter, 3);
    EXPECT_EQ(controller->GetInterfaceOrientation(), 3);
    EXPECT_EQ(controller->GetTolvaView()->GetContentOrientation(), 3);
    // The change to the auto-rotating root and the turn together give one pair of keyboard notices
    // and no transaction, unlike the swap to a fixed orientation.
    EXPECT_EQ(neighbours.events, (Events{"keyboard start", "keyboard finish"}));

    controller->NotifyHideHomeButtonChange();
    controller->NotifyDeferSystemGesturesChange();
    // Counted because the checks inside the callback would pass unseen if no controller were
    // visited.
    int controllers = 0;
    controller->ExecuteForEveryViewController([&controllers](UIViewController* c) {
        ++controllers;
        EXPECT_EQ(c->GetHomeIndicatorUpdates(), 1);
        EXPECT_EQ(c->GetGestureUpdates(), 1);
    });
    EXPECT_EQ(controllers, 2); // portrait and the auto-rotating one
}

TEST_F(ViewHandling, AScriptChangeOfTheHomeIndicatorOrDeferredGesturesReachesEveryController)
{
    LaunchAndStart();
    // The player's own neighbours carry a changed value to the application controller.
    InstallShellDevices();
    SetHideHomeIndicatorOverride(true);
    SetDeferredSystemGestureEdgesOverride(1 | 4);
    int controllers = 0;
    controller->ExecuteForEveryViewController([&controllers](UIViewController* c) {
        ++controllers;
        EXPECT_EQ(c->GetHomeIndicatorUpdates(), 1);
        EXPECT_EQ(c->GetGestureUpdates(), 1);
    });
    EXPECT_GT(controllers, 0);
    RemoveShellDevices();
    // Puts the recording neighbours back, so that TearDown finds the fixture as SetUp left it.
    SetShellNeighbours(&neighbours);
}
} // namespace
