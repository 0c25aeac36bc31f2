/*
 * Ties each connected screen to its window, view and OpenGL ES surface, and answers the engine's
 * display calls through free functions over one manager. Screen notifications change the list of
 * connections, and the engine is then handed the new list. The engine's size requests come the
 * other way and build a display's view and surface on demand before they are answered.
 * InitRendering makes only the surface record and its context, and RecreateSurface fills the
 * record with GL objects, so a record can exist while its GL names are still 0. A connection owns
 * that record and the context in it, while screen, window and view are held by reference count.
 */
#include "shell/display/DisplayManager.h"

#include <algorithm>
#include <cmath>

#include "apple/EAGLContext.h"
#include "apple/EAGLLayer.h"
#include "apple/NotificationCenter.h"
#include "apple/UIScreen.h"
#include "apple/UIView.h"
#include "shell/app/ContextGlueGLES.h"
#include "shell/app/ShellAssert.h"
#include "shell/app/TolvaAppController.h"
#include "shell/display/DisplaySurfaceGLES.h"
#include "shell/engine/RenderingSurfaceBridge.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/ShellNeighbours.h"
#include "shell/view/TolvaView.h"

namespace
{
// Code that reads this pointer directly, such as TolvaMainDisplayContextGLES, answers null before
// a manager exists, where Instance would create one.
DisplayManager* gManager = nullptr;

// A secondary screen's scale: its native scale (1 when that is not a number or 0), unless the
// engine's fixed-density scaling gives one above 0.
double DisplayScale(const UIScreen* screen)
{
    const double native = screen->GetNativeScale();
    if (std::isnan(native) || native == 0)
        return 1.0;
    // A result of 0 or below means no override: a native scale of 3 with an override of 2 gives 2,
    // with an override of 0 it stays 3.
    const float override = TolvaScreenScaleOverride(native);
    return override > 0 ? double(override) : native;
}

// The engine activates a display entry: its rendering size is written into it.
void ActivateDisplayRecord(DisplayRecord& record)
{
    // The key is taken as a screen pointer. Both sizes in the record keep their old values when no
    // connection has that screen.
    TolvaActivateDisplay(record.key, &record.renderingWidth, &record.renderingHeight);
}
} // namespace

DisplayConnection::DisplayConnection(UIScreen* screen) : m_Screen(Retained<UIScreen>::Retain(screen))
{
    // The mode is chosen before the size is read, so m_ScreenSize is the size of the preferred
    // mode.
    screen->SetCurrentModeToPreferred();
    screen->SetOverscanCompensation(2);
    m_ScreenSize = screen->GetCurrentModeSize();
}

DisplayConnection::~DisplayConnection()
{
    if (m_Surface != nullptr)
    {
        // m_Surface points at the base, but InitRendering allocated the whole OpenGL ES record, so
        // the delete below must go through that type.
        TolvaDisplaySurfaceGLES* surface = AsDisplaySurfaceGLES(m_Surface);
        {
            // The inner block ends the scope, and with it any switch of context, while the
            // surface's context still exists; the context is deleted only after that.
            ScopedContextGLES scope(surface->context);
            // The engine's framebuffers over the objects go before the objects.
            DestroyEngineSurfacesGLES(surface);
            // This call may already delete the depth renderbuffer. It then sets the name to 0, so
            // the depth call at the end finds nothing left to do.
            DestroySystemColorBufferGLES(surface);
            DestroyTargetColorBufferGLES(surface);
            DestroyDepthBufferGLES(surface);
        }
        delete surface->context;
        delete surface;
        m_Surface = nullptr;
    }
    if (m_Window)
        m_Window->SetHidden(true);
}

TolvaDisplaySurfaceGLES* DisplayConnection::GetSurfaceGLES() const
{
    if (m_Surface == nullptr)
        return nullptr;
    if (m_Surface->api == apiMetal)
    {
        ShellAssertionFailure(kSurfaceNotGLESMessage);
        return nullptr;
    }
    return AsDisplaySurfaceGLES(m_Surface);
}

void DisplayConnection::InitRendering()
{
    // RecreateSurface comes through here each time; an existing record and its context are kept.
    if (m_Surface != nullptr)
        return;
    const int32_t api = TolvaSelectedRenderingAPI();
    auto* view = dynamic_cast<TolvaRenderingView*>(m_View.Get());
    if ((api != apiOpenGLES2 && api != apiOpenGLES3) || view == nullptr)
        return;
    // Each display's context shares the master's objects (the selected context before the
    // device made a master).
    EAGLContext* master = GetMasterContextGLES() != nullptr ? GetMasterContextGLES() : TolvaGetMainEAGLContext();
    // The context is made before the record. If it fails, m_Surface stays null and a later call
    // tries again.
    EAGLContext* context = CreateSharedContextGLES(master);
    if (context == nullptr)
        return;
    // The empty braces zero the record. RecreateSurfaceGLES and the destroy functions read 0 and
    // null as "not made yet".
    TolvaDisplaySurfaceGLES* surface = new TolvaDisplaySurfaceGLES{};
    surface->layer = view->GetEAGLLayer();
    surface->context = context;
    surface->base.api = api;
    m_Surface = &surface->base;
}

void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    InitRendering();
    TolvaDisplaySurfaceGLES* surface = GetSurfaceGLES();
    if (surface == nullptr)
        return;
    // The system size: the layer's bounds at the view's scale.
    geom::Size size = m_View->GetBounds().size;
    // A rendering view's layer decides the size when there is one, otherwise the view's bounds
    // stand. A layer of 1024 x 768 points at scale 2 gives 2048 x 1536 pixels.
    if (auto* view = dynamic_cast<TolvaRenderingView*>(m_View.Get()))
        if (CAEAGLLayer* layer = view->GetEAGLLayer())
            size = layer->GetBoundsSize();
    const double scale = m_View->GetContentScaleFactor();
    const float width = float(size.width * scale), height = float(size.height * scale);
    m_ScreenSize = geom::Size{width, height};
    // m_ScreenSize keeps a fraction, but the surface gets whole pixels cut towards zero: 333.5
    // points at scale 3 are 1000.5, so 1000 is passed.
    RecreateSurfaceGLES(surface, params, uint32_t(width), uint32_t(height));
    // Runs even when RecreateSurfaceGLES found nothing to remake, because its answer is not looked
    // at.
    ResetDisplayActivation(m_Screen.Get());
}

void DisplayConnection::Present()
{
    TolvaDisplaySurfaceGLES* surface = GetSurfaceGLES();
    if (surface == nullptr)
        return;
    // Preparation must come first: it brings the picture into the system renderbuffer that
    // PresentGLES shows.
    PreparePresentGLES(surface);
    PresentGLES(surface);
    if (!m_NeedRecreateSurface)
        return;
    // A requested size is taken only now, so the frame already drawn at the old size has been
    // shown. The other parameters are copied from the surface.
    RenderingSurfaceParams params;
    params.sampleCount = surface->base.sampleCount;
    // Fractions are cut, and a value of 0 or below makes the surface fall back to the system size.
    params.renderWidth = int32_t(m_RequestedRenderingSize.width);
    params.renderHeight = int32_t(m_RequestedRenderingSize.height);
    params.srgb = surface->base.srgb;
    params.wideColor = surface->base.wideColor;
    params.framebufferOnly = 0;
    params.noDepthStencil = surface->base.noDepthStencil;
    // Goes by the cache that exists, not by the earlier wish: a surface whose cache could not be
    // made stops asking for one.
    params.useTextureCache = surface->base.textureCache != nullptr ? 1 : 0;
    RecreateSurface(params);
    m_NeedRecreateSurface = false;
    // Stores the size really taken. A request of -1 x -1 on a 2048 x 1536 system size leaves 2048
    // x 1536 here.
    m_RequestedRenderingSize = geom::Size{double(surface->base.targetWidth), double(surface->base.targetHeight)};
}

void DisplayConnection::CreateWithWindow(UIWindow* window, UIView* view)
{
    m_Window = Retained<UIWindow>::Retain(window);
    m_View = Retained<UIView>::Retain(view);
    if (view != nullptr)
    {
        const geom::Size size = view->GetBounds().size;
        const double scale = view->GetContentScaleFactor();
        // Points are rounded before they are scaled: 375.4 points at scale 2 give 750, not 750.8.
        // Without a view the size taken in the constructor stays.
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
    // An existing view is kept whatever forRendering says, so a later call can still show a view
    // that was made without being shown.
    if (!m_View)
    {
        const geom::Rect bounds = m_Screen->GetBounds();
        Retained<UIWindow> window = MakeRetained<UIWindow>(bounds);
        window->SetScreen(m_Screen.Get());
        Retained<UIView> view = forRendering ? Retained<UIView>(MakeRetained<TolvaRenderingView>(bounds)) : MakeRetained<UIView>(bounds);
        // The scale has to be set before CreateWithWindow, which multiplies the view's bounds by
        // it to get the size in pixels.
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
    // A hidden window is also taken off its screen. m_Screen still holds the screen, so the next
    // show can put the window back.
    m_Window->SetScreen(show ? m_Screen.Get() : nullptr);
}

void DisplayConnection::RequestRenderingResolution(geom::Size size)
{
    // Only noted here; Present applies it. Of several requests before one present the last wins.
    // While there is no surface, GetRenderingSize answers it at once.
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::GetSystemSize(int32_t* width, int32_t* height) const
{
    if (m_Surface != nullptr)
    {
        *width = int32_t(m_Surface->systemWidth);
        *height = int32_t(m_Surface->systemHeight);
        return;
    }
    *width = int32_t(m_ScreenSize.width);
    *height = int32_t(m_ScreenSize.height);
}

void DisplayConnection::GetRenderingSize(int32_t* width, int32_t* height) const
{
    if (m_Surface != nullptr)
    {
        *width = int32_t(m_Surface->targetWidth);
        *height = int32_t(m_Surface->targetHeight);
        return;
    }
    // The system size is the starting answer, and a request replaces it only when both sides are
    // above 0: 1280 x 0 changes nothing.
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
    // The observers are added before the scan below. A screen met both ways still gets one
    // connection, since RegisterScreen skips a screen it already has.
    NotificationCenter& center = NotificationCenter::GetDefault();
    center.AddObserver(this, kScreenDidConnectNotification, [this](const Notification& n) {
        ScreenDidConnect(static_cast<UIScreen*>(const_cast<void*>(n.object)));
    });
    center.AddObserver(this, kScreenDidDisconnectNotification, [this](const Notification& n) {
        ScreenDidDisconnect(static_cast<UIScreen*>(const_cast<void*>(n.object)));
    });
    // Screens found here are only registered; the engine is handed a list when
    // UpdateDisplayListInTolva runs.
    for (UIScreen* screen : UIScreen::GetScreens())
        RegisterScreen(screen);
    // Needs the scan to be done. The pointer is borrowed from m_Connections, so
    // ScreenDidDisconnect has to clear it before that entry goes.
    m_MainDisplay = GetDisplay(UIScreen::GetMainScreen());
    SetDisplayActivator(&ActivateDisplayRecord);
}

DisplayManager::~DisplayManager()
{
    // The observer blocks captured this, so they must be gone before the members are destroyed.
    NotificationCenter::GetDefault().RemoveObserver(this);
    SetDisplayActivator(nullptr);
}

void DisplayManager::Initialize()
{
    // An earlier Instance call has already made the manager, so it counts as a first
    // initialisation too.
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
    // Screens are compared by address, and RegisterScreen lets no null in, so a null screen finds
    // nothing.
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
    // Connections held as A, main, B are sent as main, A, B, which is why TolvaMainDisplayIndex
    // can answer 0. The order in m_Connections is not touched.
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
    // Cameras have to let go of the engine surfaces first, because the erase below can drop the
    // last reference to the connection and destroy them with it.
    if (TolvaDisplaySurfaceBase* surface = it->second->GetSurface())
        ReleaseCamerasOnSurfaces(surface->engineColorBuffer, surface->engineDepthBuffer);
    if (m_MainDisplay == it->second.Get())
        m_MainDisplay = nullptr;
    m_Connections.erase(it);
    // Comes after the erase, so the new list no longer has the screen.
    UpdateDisplayListInTolva();
}

void DisplayManager::StartFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& display) {
        if (TolvaDisplaySurfaceGLES* surface = display.GetSurfaceGLES())
            StartFrameRenderingGLES(surface);
    });
}

void DisplayManager::EndFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& display) {
        if (TolvaDisplaySurfaceGLES* surface = display.GetSurfaceGLES())
            EndFrameRenderingGLES(surface);
    });
}

void DisplayManager::Present()
{
    // A present may recreate a surface, never the list: go over the connections held now.
    std::vector<Retained<DisplayConnection>> displays;
    // The references keep a connection alive through its present even if it leaves the list
    // meanwhile.
    EnumerateDisplays([&displays](DisplayConnection& display) { displays.push_back(Retained<DisplayConnection>::Retain(&display)); });
    for (const Retained<DisplayConnection>& display : displays)
        display->Present();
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
    if (connection == nullptr)
        return;
    if (connection->GetView() == nullptr)
        connection->CreateView(true);
    const TolvaDisplaySurfaceBase* surface = connection->GetSurface();
    // A record made by InitRendering alone has no system framebuffer yet and still needs its
    // objects. The API is tested before the cast because a Metal surface has no such field.
    const bool noSystemFramebuffer = surface != nullptr && surface->api != apiMetal && AsDisplaySurfaceGLES(connection->GetSurface())->systemFramebuffer == 0;
    if (surface != nullptr && !noSystemFramebuffer)
        return;
    RenderingSurfaceParams params;
    // -1 on both sides asks for rendering at the system size.
    params.renderWidth = params.renderHeight = -1;
    params.noDepthStencil = GetNoDepthStencilSetting() ? 1 : 0;
    connection->RecreateSurface(params);
    // RecreateSurfaceGLES puts back the context it found; this makes the main display's context
    // current whatever that one was.
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    if (main != nullptr && main->GetSurface() != nullptr)
    {
        TolvaMakeCurrentContextGLES(TolvaMainDisplayContextGLES());
        StartFrameRenderingGLES(main->GetSurfaceGLES());
    }
}

namespace
{
// The connection of a screen the engine asks about, prepared; null for a null or unknown one.
DisplayConnection* PreparedDisplay(const void* screen)
{
    // The pointer is only compared with the screens held, not followed.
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

EAGLContext* TolvaMainDisplayContextGLES()
{
    if (gManager == nullptr || gManager->GetMainDisplay() == nullptr)
        return nullptr;
    const TolvaDisplaySurfaceGLES* surface = gManager->GetMainDisplay()->GetSurfaceGLES();
    return surface != nullptr ? surface->context : nullptr;
}

void TolvaInitMainDisplayRendering()
{
    // Makes only the record and its context; the GL objects wait for RecreateSurface.
    if (DisplayConnection* main = DisplayManager::Instance().GetMainDisplay())
        main->InitRendering();
}

namespace
{
TolvaDisplaySurfaceBase* MainDisplaySurface()
{
    DisplayConnection* main = gManager != nullptr ? gManager->GetMainDisplay() : nullptr;
    return main != nullptr ? main->GetSurface() : nullptr;
}
} // namespace

RenderSurfaceBase* TolvaGetMainDisplayColorBuffer()
{
    const TolvaDisplaySurfaceBase* surface = MainDisplaySurface();
    return surface != nullptr ? surface->engineColorBuffer : nullptr;
}

RenderSurfaceBase* TolvaGetMainDisplayDepthBuffer()
{
    const TolvaDisplaySurfaceBase* surface = MainDisplaySurface();
    return surface != nullptr ? surface->engineDepthBuffer : nullptr;
}

void TolvaBindMainDisplayRenderTarget()
{
    if (const TolvaDisplaySurfaceBase* surface = MainDisplaySurface())
        BindDisplayRenderTarget(surface->engineColorBuffer, surface->engineDepthBuffer);
}

void TolvaStartFrameRendering()
{
    DisplayManager::Instance().StartFrameRendering();
}

void TolvaEndFrameRendering()
{
    DisplayManager::Instance().EndFrameRendering();
}

void TolvaDestroyDisplaysEngineSurfaces()
{
    if (gManager == nullptr)
        return;
    // Only the engine's wrappers go. The GL objects, the context and the record stay with each
    // connection.
    gManager->EnumerateDisplays([](DisplayConnection& display) {
        if (TolvaDisplaySurfaceGLES* surface = display.GetSurfaceGLES())
            DestroyEngineSurfacesGLES(surface);
    });
}
