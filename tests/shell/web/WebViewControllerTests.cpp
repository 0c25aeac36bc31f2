// The web view overlay: shown in the key window with its Close button, the error page on a
// failed load (with the platform's text escaped), and closing resumes the player.
#include <gtest/gtest.h>

#include "apple/Application.h"
#include "objects/application/ApplicationPause.h"
#include "shell/web/WebViewController.h"

namespace
{
// Drives a controller through Load and the Close button's Tap, then reads the outcome from the
// views' superviews and frames, the web view's list of loads and the application's status bar and
// pause state. The window made in SetUp is never handed to the controller, so the overlay has to
// find it as the key window. The failing URL, pause state and status bar flag are static or global
// and outlive a test, which is why TearDown sets them again.
class WebView : public testing::Test
{
protected:
    void SetUp() override
    {
        window = MakeRetained<UIWindow>(geom::Rect{{0, 0}, {320, 480}});
        window->MakeKeyAndVisible();
        // Hidden beforehand, so a visible bar after Load can only come from the load.
        Application::SetStatusBarHidden(true);
    }
    void TearDown() override
    {
        UIWebView::SetFailingURL("", "");
        SetPlayerPause(kPlayerRunning, false);
        Application::SetStatusBarHidden(false);
    }
    Retained<UIWindow> window;
};
} // namespace

TEST_F(WebView, ALoadShowsThePageAndTheCloseButtonInTheKeyWindow)
{
    Retained<WebViewController> controller = MakeRetained<WebViewController>();
    controller->Load("https://example.org/page");
    UIWebView* web = controller->GetWebView();
    EXPECT_EQ(web->GetSuperview(), window.Get());
    EXPECT_EQ(controller->GetCloseButton()->GetSuperview(), window.Get());
    EXPECT_FALSE(Application::IsStatusBarHidden());
    // The page runs from 16 to 16 + 432 = 448, where the button starts, leaving 480 - 448 = 32
    // points below.
    EXPECT_DOUBLE_EQ(web->GetFrame().origin.y, 16);
    EXPECT_DOUBLE_EQ(web->GetFrame().size.height, 432);
    EXPECT_DOUBLE_EQ(controller->GetCloseButton()->GetFrame().origin.y, 448);
    EXPECT_EQ(controller->GetCloseButton()->normalTitle, "Close");
    EXPECT_EQ(controller->GetCloseButton()->GetButtonType(), 1);
    EXPECT_TRUE(web->scalesPageToFit);
    ASSERT_EQ(web->GetLoads().size(), 1u);
    EXPECT_FALSE(web->GetLoads()[0].isHTML);
    EXPECT_EQ(web->GetLoads()[0].content, "https://example.org/page");
}

TEST_F(WebView, AFailedLoadShowsTheRedPageWithTheDescriptionEscaped)
{
    // Must precede Load, which meets the failure before it returns.
    UIWebView::SetFailingURL("https://example.org/down", "Server <b>down</b> & \"gone\"");
    Retained<WebViewController> controller = MakeRetained<WebViewController>();
    controller->Load("https://example.org/down");
    const std::vector<UIWebView::Load>& loads = controller->GetWebView()->GetLoads();
    // The failed request stays in the list as entry 0; the error page follows as entry 1.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_TRUE(loads[1].isHTML);
    EXPECT_EQ(loads[1].content, "<html><center><font size=+5 color='red'>An error occurred:<br>Server &lt;b&gt;down&lt;/b&gt; "
                                "&amp; &quot;gone&quot;</font></center></html>");
    EXPECT_EQ(WebViewErrorPage("plain"),
              "<html><center><font size=+5 color='red'>An error occurred:<br>plain</font></center></html>");
}

TEST_F(WebView, ClosingRemovesTheViewsAndResumesThePlayerEvenWhenRunning)
{
    for (int32_t state : {int32_t(kPlayerPausedAndSuspended), int32_t(kPlayerRunning)})
    {
        SCOPED_TRACE(state);
        Retained<WebViewController> controller = MakeRetained<WebViewController>();
        controller->Load("https://example.org/");
        // Set after Load, so the state at the tap is known whatever loading did.
        SetPlayerPause(state, false);
        controller->GetCloseButton()->Tap();
        // The controller still holds both views after closing; they have only left the window.
        EXPECT_EQ(controller->GetWebView()->GetSuperview(), nullptr);
        EXPECT_EQ(controller->GetCloseButton()->GetSuperview(), nullptr);
        EXPECT_TRUE(Application::IsStatusBarHidden());
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    }
}
