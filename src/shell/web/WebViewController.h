#pragma once
// A web page over the game in the key window, with a "Close" button under it; closing
// removes both, hides the status bar again and resumes the player. Nothing in the system
// creates one: it is ready for a plug-in or script bridge. The geometry is fixed for a
// 320-point-wide screen. Main thread only.
#include <string>

#include "apple/UIViewController.h"
#include "apple/UIWebView.h"

class WebViewController : public UIViewController, private UIWebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;

    void Load(const std::string& url);
    // The Close button.
    void Action();

    UIWebView* GetWebView() const { return m_WebView.Get(); }
    UIButton* GetCloseButton() const { return m_CloseButton.Get(); }

private:
    void WebViewDidFailLoad(UIWebView& view, const std::string& localizedDescription) override;

    Retained<UIWebView> m_WebView;
    Retained<UIButton> m_CloseButton;
};

// The error page: the platform's description, escaped so that it shows as text.
std::string WebViewErrorPage(const std::string& localizedDescription);
