// The rendering view and its controllers: what a layout pass tells the engine, when the
// surface is marked for recreation, the status-bar answers and the view notices.
#include <cmath>

#include "apple/Bundle.h"
#include "shell/ShellTestSupport.h"
#include "shell/view/ViewTestSupport.h"
#include "support/LogCapture.h"

namespace
{
class TolvaViewTest : public ShellFolderTest
{
protected:
    void SetUp() override
    {
        ShellFolderTest::SetUp();
        ResetViewLayerForTests("11.2");
        InitializeScreenManager();
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        ResetViewLayerForTests("11.2");
        Device::SetSystemVersion(nullptr);
        ShellFolderTest::TearDown();
    }
};

TEST_F(TolvaViewTest, TheMainScreenViewReportsItsPixelSizeAndOrientation)
{
    Retained<TolvaView> view = TolvaView::CreateFromMainScreen();
    EXPECT_EQ(view->GetContentScaleFactor(), 2.0);
    EXPECT_TRUE(view->IsMultipleTouchEnabled());
    view->WillRotateToOrientation(3, 0);
    view->OnUpdateSurfaceSize(view->GetBounds().size);
    EXPECT_EQ(GetScreenState().systemWidth, 1334);
    EXPECT_EQ(GetScreenState().systemHeight, 750);
    EXPECT_EQ(view->GetContentOrientation(), GetScreenState().currentOrientation);
}

TEST_F(TolvaViewTest, AnUnchangedLayoutKeepsTheSurfaceButASafeAreaChangeReachesTheEngine)
{
    Retained<TolvaView> view = MakeRetained<TolvaView>(geom::Rect{{0, 0}, {667, 375}}, 2.0);
    view->LayoutSubviews();
    EXPECT_FALSE(view->ShouldRecreateView());

    view->SetSafeAreaInsets(geom::EdgeInsets{0, 44, 21, 44});
    const float* area = GetScreenState().safeArea;
    EXPECT_FLOAT_EQ(area[0], 88.0f);   // left, in pixels
    EXPECT_FLOAT_EQ(area[1], 42.0f);   // from the bottom
    EXPECT_FLOAT_EQ(area[2], 1158.0f); // (667 - 88) x 2
    EXPECT_FLOAT_EQ(area[3], 708.0f);  // (375 - 21) x 2
    EXPECT_FALSE(view->ShouldRecreateView());

    view->SetBounds(geom::Rect{{0, 0}, {375, 667}});
    view->LayoutSubviews();
    EXPECT_TRUE(view->ShouldRecreateView());
    EXPECT_EQ(GetScreenState().systemWidth, 750);
}

TEST_F(TolvaViewTest, SafeAreaBeforeSystem11IsTheWholeView)
{
    ResetViewLayerForTests("10.3");
    Retained<TolvaView> view = MakeRetained<TolvaView>(geom::Rect{{0, 0}, {100, 50}}, 1.0);
    view->SetSafeAreaInsets(geom::EdgeInsets{5, 5, 5, 5});
    EXPECT_FLOAT_EQ(GetScreenState().safeArea[0], 0.0f);
    EXPECT_FLOAT_EQ(GetScreenState().safeArea[2], 100.0f);
}

TEST_F(TolvaViewTest, RecreationBeforeGraphicsOnlyClearsTheFlag)
{
    Retained<TolvaView> view = MakeRetained<TolvaView>(geom::Rect{{0, 0}, {10, 10}}, 1.0);
    view->SetShouldRecreateView();
    GetShellState().engineStarted = true; // no frame may run: graphics are not up
    view->RecreateRenderingSurfaceIfNeeded();
    EXPECT_FALSE(view->ShouldRecreateView());
}

TEST_F(TolvaViewTest, LayerClassFollowsTheRenderingApi)
{
    EXPECT_EQ(TolvaRenderingView::LayerClass(), nullptr);
    TolvaRenderingView::InitializeForAPI(0);
    EXPECT_EQ(TolvaRenderingView::LayerClass(), nullptr);
    TolvaRenderingView::InitializeForAPI(3);
    EXPECT_STREQ(TolvaRenderingView::LayerClass(), "CAEAGLLayer");
}

TEST_F(TolvaViewTest, StatusBarAnswersComeFromTheInformationList)
{
    struct Case
    {
        const char* style; // null: key absent
        bool hiddenKey, hiddenPresent;
        int expectedStyle;
        bool expectedHidden;
    };
    const Case cases[] = {
        {"UIStatusBarStyleLightContent", false, false, 1, true},
        {"UIStatusBarStyleDefault", false, true, 0, false},
        {nullptr, true, true, 0, true},
    };
    for (const Case& c : cases)
    {
        PropertyList info = PropertyList::MakeDictionary();
        if (c.style != nullptr)
            info.Set("UIStatusBarStyle", PropertyList::String(c.style));
        if (c.hiddenPresent)
            info.Set("UIStatusBarHidden", PropertyList::Boolean(c.hiddenKey));
        WriteInfoPlist(info);
        ResetShell();
        TolvaViewControllerBase::ResetCachedAnswersForTests();
        Retained<TolvaViewControllerBase> controller = MakeRetained<TolvaViewControllerBase>();
        EXPECT_EQ(controller->PreferredStatusBarStyle(), c.expectedStyle) << (c.style ? c.style : "absent");
        EXPECT_EQ(controller->PrefersStatusBarHidden(), c.expectedHidden);
    }
}

TEST_F(TolvaViewTest, TheSixViewNoticesArePostedInOrder)
{
    std::vector<std::string> posted;
    const char* const notices[] = {kViewWillLayoutSubviewsNotice, kViewDidLayoutSubviewsNotice, kViewWillAppearNotice,
                                   kViewDidAppearNotice,          kViewWillDisappearNotice,     kViewDidDisappearNotice};
    for (const char* notice : notices)
        NotificationCenter::GetDefault().AddObserver(&posted, notice, [&posted](const Notification& n) { posted.push_back(n.name); });
    Retained<TolvaViewControllerBase> controller = MakeRetained<TolvaViewControllerBase>();
    controller->ViewWillLayoutSubviews();
    controller->ViewDidLayoutSubviews();
    controller->ViewWillAppear(false);
    controller->ViewDidAppear(false);
    controller->ViewWillDisappear(false);
    controller->ViewDidDisappear(false);
    NotificationCenter::GetDefault().RemoveObserver(&posted);
    EXPECT_EQ(posted, std::vector<std::string>(std::begin(notices), std::end(notices)));
}

TEST_F(TolvaViewTest, DeferredGesturesAndFixedControllersAnswerTheirMasks)
{
    EXPECT_EQ(MakeRetained<TolvaPortraitOnlyViewController>()->SupportedInterfaceOrientations(), 2u);
    EXPECT_EQ(MakeRetained<TolvaPortraitUpsideDownOnlyViewController>()->SupportedInterfaceOrientations(), 4u);
    EXPECT_EQ(MakeRetained<TolvaLandscapeRightOnlyViewController>()->SupportedInterfaceOrientations(), 8u);
    EXPECT_EQ(MakeRetained<TolvaLandscapeLeftOnlyViewController>()->SupportedInterfaceOrientations(), 16u);
    SetDeferredSystemGestureEdgesOverride(1 | 8);
    EXPECT_EQ(MakeRetained<TolvaViewControllerBase>()->PreferredScreenEdgesDeferringSystemGestures(), 9u);
    SetDeferredSystemGestureEdgesOverride(2 | 4);
    EXPECT_EQ(MakeRetained<TolvaViewControllerBase>()->PreferredScreenEdgesDeferringSystemGestures(), 6u);
}

// The auto-rotating controller offers the orientations the player enabled; hosting the game
// with it while the engine is not set to auto-rotate is reported.
TEST_F(TolvaViewTest, TheDefaultControllerOffersTheEnabledOrientationsAndReportsWithoutAutorotation)
{
    ScreenManagerIPhone* screen = GetScreenManagerIPhone();
    ASSERT_NE(screen, nullptr);
    for (uint32_t bit : {1u, 2u, 4u, 8u})
        screen->SetAllowedOrientation(bit, bit == 1u || bit == 4u);
    Retained<TolvaDefaultViewController> controller = MakeRetained<TolvaDefaultViewController>();
    {
        LogCapture log;
        EXPECT_EQ(controller->SupportedInterfaceOrientations(), (1u << 1) | (1u << 3));
        EXPECT_TRUE(log.Contains("TolvaDefaultViewController should be used only if tolva is set to autorotate")) << log.Text();
    }
    screen->SetRequestedOrientation(kAutoRotation);
    LogCapture log;
    EXPECT_EQ(controller->SupportedInterfaceOrientations(), (1u << 1) | (1u << 3));
    EXPECT_FALSE(log.Contains("should be used only")) << log.Text();
}

// The main-screen view's scale is the screen's native scale, 1 when that is not a number or 0
// (no player settings: no fixed-density override).
TEST_F(TolvaViewTest, TheMainScreenScaleIsTheNativeScaleOrOne)
{
    const struct
    {
        double nativeScale;
        double viewScale;
    } cases[] = {{3.0, 3.0}, {2.608, 2.608}, {0.0, 1.0}, {std::nan(""), 1.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nativeScale);
        Screen::SetScale(2.0, c.nativeScale);
        EXPECT_EQ(TolvaScreenScaleFactor(UIScreen::GetMainScreen()), c.viewScale);
        EXPECT_EQ(TolvaView::CreateFromMainScreen()->GetContentScaleFactor(), c.viewScale);
    }
    EXPECT_EQ(TolvaScreenScaleFactor(nullptr), 1.0);
    Screen::ResetForTests();
}
} // namespace
