/*
 * Presents the main screen and the connected ones through one class. For the main screen the
 * getters read the current values of Screen at each call, while an external screen answers from
 * the pixel size and scale it was connected with. The list in Connected holds a reference to each
 * external screen from Connect until Disconnect or ResetForTests.
 */
#include "apple/UIScreen.h"

#include <algorithm>

#include "apple/NotificationCenter.h"
#include "apple/Screen.h"

namespace
{
std::vector<Retained<UIScreen>>& Connected()
{
    static std::vector<Retained<UIScreen>> screens;
    return screens;
}
int gForceTouch = kForceTouchUnavailable;
} // namespace

UIScreen::UIScreen(bool main, geom::Size pixels, double scale) : m_Main(main), m_Pixels(pixels), m_Scale(scale)
{
}

UIScreen* UIScreen::GetMainScreen()
{
    // Lives for the process: everything may hold it.
    static UIScreen* main = new UIScreen(true, geom::Size(), 0);
    // The empty size and the scale of 0 given above are not used by the getters, which branch on
    // m_Main first.
    return main;
}

std::vector<UIScreen*> UIScreen::GetScreens()
{
    std::vector<UIScreen*> screens{GetMainScreen()};
    for (const Retained<UIScreen>& screen : Connected())
        screens.push_back(screen.Get());
    return screens;
}

Retained<UIScreen> UIScreen::Connect(double pixelWidth, double pixelHeight, double scale)
{
    // A scale of 0 or less becomes 1, because GetBounds divides by it: 1920 x 1080 pixels at scale
    // 2 are 960 x 540 points.
    Retained<UIScreen> screen = Retained<UIScreen>::Adopt(new UIScreen(false, geom::Size{pixelWidth, pixelHeight}, scale > 0 ? scale : 1));
    // Listed before the notice goes out, so an observer that calls GetScreens finds the new
    // screen.
    Connected().push_back(screen);
    NotificationCenter::GetDefault().Post(kScreenDidConnectNotification, screen.Get());
    return screen;
}

void UIScreen::Disconnect(UIScreen* screen)
{
    std::vector<Retained<UIScreen>>& screens = Connected();
    auto it = std::find_if(screens.begin(), screens.end(), [screen](const Retained<UIScreen>& s) { return s.Get() == screen; });
    // The main screen is not in this list, so passing it ends here without a notice.
    if (it == screens.end())
        return;
    // Held through the notice: observers may still look at it.
    Retained<UIScreen> held = *it;
    NotificationCenter::GetDefault().Post(kScreenDidDisconnectNotification, screen);
    // Searched for again because an observer that connects a screen can make the vector
    // reallocate, which would leave the first iterator stale.
    screens.erase(std::find_if(screens.begin(), screens.end(), [screen](const Retained<UIScreen>& s) { return s.Get() == screen; }));
}

void UIScreen::ResetForTests()
{
    Connected().clear();
    gForceTouch = kForceTouchUnavailable;
}

geom::Rect UIScreen::GetBounds() const
{
    if (m_Main)
    {
        const Screen::Bounds b = Screen::GetMainBounds();
        return geom::Rect{{b.x, b.y}, {b.width, b.height}};
    }
    return geom::Rect{{0, 0}, {m_Pixels.width / m_Scale, m_Pixels.height / m_Scale}};
}

double UIScreen::GetScale() const
{
    return m_Main ? Screen::GetScale() : m_Scale;
}

double UIScreen::GetNativeScale() const
{
    return m_Main ? Screen::GetNativeScale() : m_Scale;
}

int UIScreen::GetMaximumFramesPerSecond() const
{
    return m_Main ? Screen::GetMaximumFramesPerSecond() : 60;
}

geom::EdgeInsets UIScreen::GetSafeAreaInsets() const
{
    if (!m_Main)
        return geom::EdgeInsets();
    const Screen::Insets i = Screen::GetSafeAreaInsets();
    return geom::EdgeInsets{i.top, i.left, i.bottom, i.right};
}

geom::Size UIScreen::GetPreferredModeSize() const
{
    if (!m_Main)
        return m_Pixels;
    // The main screen is known in points, so its pixels are worked out: 667 x 375 at scale 2 gives
    // 1334 x 750.
    const geom::Rect bounds = GetBounds();
    return geom::Size{bounds.size.width * GetScale(), bounds.size.height * GetScale()};
}

int UIScreen::GetForceTouchCapability()
{
    return gForceTouch;
}

void UIScreen::SetForceTouchCapability(int capability)
{
    gForceTouch = capability;
}
