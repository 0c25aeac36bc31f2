/*
 * Records each load, then plays its outcome to the delegate synchronously, before the load call
 * returns. The failing URL is shared by all web views and matched by exact text.
 */
#include "apple/UIWebView.h"

namespace
{
std::string gFailingURL;
std::string gFailure;
} // namespace

void UIWebView::SetFailingURL(const std::string& url, const std::string& localizedDescription)
{
    gFailingURL = url;
    gFailure = localizedDescription;
}

void UIWebView::LoadRequest(const std::string& url)
{
    // Recorded before the delegate is looked at, so a view without one still lists its loads.
    m_Loads.push_back(Load{false, url});
    if (delegate == nullptr)
        return;
    delegate->WebViewDidStartLoad(*this);
    if (!gFailingURL.empty() && url == gFailingURL)
        delegate->WebViewDidFailLoad(*this, gFailure);
    else
        delegate->WebViewDidFinishLoad(*this);
}

void UIWebView::LoadHTMLString(const std::string& html)
{
    m_Loads.push_back(Load{true, html});
    if (delegate != nullptr)
    {
        delegate->WebViewDidStartLoad(*this);
        delegate->WebViewDidFinishLoad(*this);
    }
}

void UIButton::Tap()
{
    if (touchUpInside)
    {
        // A copy: the action may release the button.
        std::function<void()> action = touchUpInside;
        action();
    }
}
