#pragma once
// A web view and a button. No web engine exists here: a web view records what it was asked
// to load and tells its delegate the load started and finished, or failed for a URL a test
// marked as failing. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "apple/UIView.h"

class UIWebView;

class UIWebViewDelegate
{
public:
    virtual ~UIWebViewDelegate() = default;
    virtual void WebViewDidStartLoad(UIWebView&) {}
    virtual void WebViewDidFinishLoad(UIWebView&) {}
    virtual void WebViewDidFailLoad(UIWebView&, const std::string& /*localizedDescription*/) {}
};

class UIWebView : public UIView
{
public:
    struct Load
    {
        bool isHTML = false;
        std::string content; // the URL, or the HTML text
    };

    explicit UIWebView(const geom::Rect& frame) : UIView(frame) {}
    bool whiteBackground = false;
    bool scalesPageToFit = false;
    UIWebViewDelegate* delegate = nullptr;

    // A request for the URL: start, then finish or fail.
    void LoadRequest(const std::string& url);
    void LoadHTMLString(const std::string& html);
    const std::vector<Load>& GetLoads() const { return m_Loads; }

    // Requests for this URL fail with the description from now on; an empty URL clears it.
    static void SetFailingURL(const std::string& url, const std::string& localizedDescription);

private:
    std::vector<Load> m_Loads;
};

class UIButton : public UIView
{
public:
    explicit UIButton(int32_t type) : m_Type(type) {}
    int32_t GetButtonType() const { return m_Type; }
    std::string normalTitle;
    bool clearBackground = false;
    // The action for touch-up-inside (control event 64).
    std::function<void()> touchUpInside;
    void Tap();

private:
    int32_t m_Type;
};
