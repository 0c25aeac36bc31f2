/*
 * Builds the page view and its button once, puts them into the key window on Load and takes them
 * out on Action, so one controller can show several pages in turn. A failed load comes back
 * through the view's delegate call and is replaced by a small error page.
 */
#include "shell/web/WebViewController.h"

#include "apple/Application.h"
#include "objects/application/ApplicationPause.h"

namespace
{
constexpr int32_t kButtonTypeSystem = 1;

// Each input character is visited once, so the ampersands of inserted entities are not escaped
// again.
std::string EscapeHTML(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}
} // namespace

std::string WebViewErrorPage(const std::string& localizedDescription)
{
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + EscapeHTML(localizedDescription) +
           "</font></center></html>";
}

WebViewController::WebViewController()
{
    // The page covers 16 to 448 and the button 448 to 480; change both frames together.
    m_WebView = Retained<UIWebView>::Adopt(new UIWebView(geom::Rect{{0, 16}, {320, 432}}));
    m_WebView->whiteBackground = true;
    m_WebView->scalesPageToFit = true;
    m_WebView->delegate = this;
    m_CloseButton = Retained<UIButton>::Adopt(new UIButton(kButtonTypeSystem));
    m_CloseButton->SetFrame(geom::Rect{{0, 448}, {320, 32}});
    m_CloseButton->normalTitle = "Close";
    m_CloseButton->clearBackground = true;
    m_CloseButton->touchUpInside = [this] { Action(); };
}

// Both views hold a plain pointer to this object and may outlive it if retained elsewhere, so the
// links are cut first.
WebViewController::~WebViewController()
{
    m_WebView->delegate = nullptr;
    m_CloseButton->touchUpInside = nullptr;
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
}

void WebViewController::Load(const std::string& url)
{
    // Without a key window nothing is shown, yet the status bar still appears and the page still
    // loads.
    if (UIWindow* window = UIWindow::GetKeyWindow())
    {
        window->AddSubview(m_WebView.Get());
        window->AddSubview(m_CloseButton.Get());
    }
    Application::SetStatusBarHidden(false);
    m_WebView->LoadRequest(url);
}

void WebViewController::Action()
{
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
    Application::SetStatusBarHidden(true);
    SetPlayerPause(kPlayerRunning, true);
}

void WebViewController::WebViewDidFailLoad(UIWebView& view, const std::string& localizedDescription)
{
    view.LoadHTMLString(WebViewErrorPage(localizedDescription));
}
