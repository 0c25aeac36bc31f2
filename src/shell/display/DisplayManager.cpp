#include "shell/display/DisplayManager.h"

#include <algorithm>
#include <cmath>

#include "apple/NotificationCenter.h"
#include "apple/UIScreen.h"
#include "apple/UIView.h"
#include "shell/app/ShellAssert.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/ShellNeighbours.h"
#include "shell/view/TolvaView.h"

namespace
{
DisplayManager* gManager = nullptr;

// A secondary screen's scale: its native scale (1 when that is not a number or 0), unless the
// engine's fixed-density scaling gives one above 0.
double DisplayScale(const UIScreen* screen)
{
    const double native = screen->GetNativeScale();
    if (std::isnan(native) || native == 0)
        return 1.0;
    const float override = TolvaScreenScaleOverride(native);
    return override > 0 ? double(override) : native;
}

// The engine activates a display entry: its rendering size is written into it.
void ActivateDisplayRecord(DisplayRecord& record)
{
    TolvaActivateDisplay(record.key, &record.renderingWidth, &record.renderingHeight);
}
} // namespace

DisplayConnection::DisplayConnection(UIScreen* screen) : m_Screen(Retained<UIScreen>::Retain(screen))
{
    screen->SetCurrentModeToPreferred();
    screen->SetOverscanCompensation(2);
    m_ScreenSize = screen->GetCurrentModeSize();
}

DisplayConnection::~DisplayConnection()
{
    // The surface, once displays carry one, is destroyed here with its engine surfaces.
    if (m_Window)
        m_Window->SetHidden(true);
}

void DisplayConnection::CreateWithWindow(UIWindow* window, UIView* view)
{
    m_Window = Retained<UIWindow>::Retain(window);
    m_View = Retained<UIView>::Retain(view);
    if (view != nullptr)
    {
        const geom::Size size = view->GetBounds().size;
        const double scale = view->GetContentScaleFactor();
        m_ScreenSize = geom::Size{std::round(size.width) * scale, std::round(size.height) * scale};
    }
}

void DisplayConnection::CreateView(bool forRendering, bool showRightAway)
{
    if (m_Screen.Get() == UIScreen::GetMainScreen())
    {
        ShellAssertionFailure(kMainScreenConnectionMessage);
        return;
    }
    if (!m_View)
    {
        const geom::Rect bounds = m_Screen->GetBounds();
        Retained<UIWindow> window = MakeRetained<UIWindow>(bounds);
        window->SetScreen(m_Screen.Get());
        Retained<UIView> view = forRendering ? Retained<UIView>(MakeRetained<TolvaRenderingView>(bounds)) : MakeRetained<UIView>(bounds);
        view->SetContentScaleFactor(DisplayScale(m_Screen.Get()));
        CreateWithWindow(window.Get(), view.Get());
    }
    if (showRightAway)
    {
        m_Window->AddSubview(m_View.Get());
        m_Window->MakeKeyAndVisible();
    }
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (!m_Window)
        return;
    m_Window->SetHidden(!show);
    m_Window->SetScreen(show ? m_Screen.Get() : nullptr);
}

void DisplayConnection::RequestRenderingResolution(geom::Size size)
{
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::GetSystemSize(int32_t* width, int32_t* height) const
{
    *width = int32_t(m_ScreenSize.width);
    *height = int32_t(m_ScreenSize.height);
}

void DisplayConnection::GetRenderingSize(int32_t* width, int32_t* height) const
{
    GetSystemSize(width, height);
    // A surface made at a requested size above 0 renders at that size.
    if (m_RequestedRenderingSize.width > 0 && m_RequestedRenderingSize.height > 0)
    {
        *width = int32_t(m_RequestedRenderingSize.width);
        *height = int32_t(m_RequestedRenderingSize.height);
    }
}

DisplayManager::DisplayManager()
{
    NotificationCenter& center = NotificationCenter::GetDefault();
    center.AddObserver(this, kScreenDidConnectNotification, [this](const Notification& n) {
        ScreenDidConnect(static_cast<UIScreen*>(const_cast<void*>(n.object)));
    });
    center.AddObserver(this, kScreenDidDisconnectNotification, [this](const Notification& n) {
        ScreenDidDisconnect(static_cast<UIScreen*>(const_cast<void*>(n.object)));
    });
    for (UIScreen* screen : UIScreen::GetScreens())
        RegisterScreen(screen);
    m_MainDisplay = GetDisplay(UIScreen::GetMainScreen());
    SetDisplayActivator(&ActivateDisplayRecord);
}

DisplayManager::~DisplayManager()
{
    NotificationCenter::GetDefault().RemoveObserver(this);
    SetDisplayActivator(nullptr);
}

void DisplayManager::Initialize()
{
    if (gManager != nullptr)
    {
        ShellAssertionFailure(kDisplayManagerInitializeTwiceMessage);
        return;
    }
    gManager = new DisplayManager();
}

DisplayManager& DisplayManager::Instance()
{
    if (gManager == nullptr)
        gManager = new DisplayManager();
    return *gManager;
}

void DisplayManager::DestroyForTests()
{
    delete gManager;
    gManager = nullptr;
}

DisplayConnection* DisplayManager::GetDisplay(const UIScreen* screen) const
{
    for (const auto& entry : m_Connections)
        if (entry.first.Get() == screen)
            return entry.second.Get();
    return nullptr;
}

void DisplayManager::RegisterScreen(UIScreen* screen)
{
    if (screen == nullptr || GetDisplay(screen) != nullptr)
        return;
    m_Connections.emplace_back(Retained<UIScreen>::Retain(screen), MakeRetained<DisplayConnection>(screen));
}

void DisplayManager::UpdateDisplayListInTolva()
{
    std::vector<const void*> screens;
    UIScreen* main = UIScreen::GetMainScreen();
    if (GetDisplay(main) != nullptr)
        screens.push_back(main);
    for (const auto& entry : m_Connections)
        if (entry.first.Get() != main)
            screens.push_back(entry.first.Get());
    SetDisplayListFromShell(screens.data(), uint32_t(screens.size()));
}

void DisplayManager::ScreenDidConnect(UIScreen* screen)
{
    RegisterScreen(screen);
    UpdateDisplayListInTolva();
}

void DisplayManager::ScreenDidDisconnect(UIScreen* screen)
{
    auto it = std::find_if(m_Connections.begin(), m_Connections.end(), [screen](const auto& e) { return e.first.Get() == screen; });
    if (it == m_Connections.end())
        return;
    if (it->second->GetSurface() != nullptr)
    {
        // The engine colour and depth buffers of the surface, once surfaces exist.
        GetShellNeighbours().ReleaseCamerasOnSurfaces(nullptr, nullptr);
    }
    if (m_MainDisplay == it->second.Get())
        m_MainDisplay = nullptr;
    m_Connections.erase(it);
    UpdateDisplayListInTolva();
}

int32_t TolvaDisplayCount()
{
    return int32_t(DisplayManager::Instance().GetDisplayCount());
}

int32_t TolvaMainDisplayIndex()
{
    return 0;
}

void TolvaPrepareDisplay(DisplayConnection* connection)
{
    if (connection != nullptr && connection->GetView() == nullptr)
        connection->CreateView(true);
}

namespace
{
// The connection of a screen the engine asks about, prepared; null for a null or unknown one.
DisplayConnection* PreparedDisplay(const void* screen)
{
    DisplayConnection* connection = screen != nullptr ? DisplayManager::Instance().GetDisplay(static_cast<const UIScreen*>(screen)) : nullptr;
    if (connection != nullptr)
        TolvaPrepareDisplay(connection);
    return connection;
}
} // namespace

void TolvaGetDisplaySystemSize(const void* screen, int32_t* width, int32_t* height)
{
    if (DisplayConnection* connection = PreparedDisplay(screen))
        connection->GetSystemSize(width, height);
}

void TolvaActivateDisplay(const void* screen, int32_t* width, int32_t* height)
{
    if (DisplayConnection* connection = PreparedDisplay(screen))
        connection->GetRenderingSize(width, height);
}
