#pragma once
// One DisplayConnection per connected screen, kept by the DisplayManager singleton: the
// screen, its window and view, its size in pixels and its rendering surface. The manager
// follows screens connecting and disconnecting and hands the list of screens to the engine
// (main screen first). A secondary display gets its window and view on the engine's first
// request for its sizes. A display's rendering surface is made when rendering is initialised on
// it (OpenGL ES only: Metal does not exist here) and made again when its size or the wanted
// parameters change; a display without one answers the screen's sizes. Main thread only.
#include <cstdint>
#include <utility>
#include <vector>

#include "apple/Geometry.h"
#include "apple/RefCounted.h"
#include "shell/display/RenderingSurfaceParams.h"

class EAGLContext;
class UIScreen;
class UIView;
class UIWindow;
struct TolvaDisplaySurfaceBase;
struct TolvaDisplaySurfaceGLES;
struct RenderSurfaceBase;

inline constexpr char kDisplayManagerInitializeTwiceMessage[] = "[DisplayManager Initialize] called after creating handler";
inline constexpr char kMainScreenConnectionMessage[] = "DisplayConnection for mainScreen should be created with createWithWindow:andView:";
inline constexpr char kSurfaceNotGLESMessage[] = "_surface->api != apiMetal";

class DisplayConnection : public RefCounted
{
public:
    // Takes the screen's preferred mode and its size.
    explicit DisplayConnection(UIScreen* screen);
    ~DisplayConnection() override;

    UIScreen* GetScreen() const { return m_Screen.Get(); }
    UIWindow* GetWindow() const { return m_Window.Get(); }
    UIView* GetView() const { return m_View.Get(); }
    geom::Size GetScreenSize() const { return m_ScreenSize; }
    TolvaDisplaySurfaceBase* GetSurface() const { return m_Surface; }
    // The surface in its OpenGL ES form; null (reported) for a Metal surface.
    TolvaDisplaySurfaceGLES* GetSurfaceGLES() const;
    geom::Size GetRequestedRenderingSize() const { return m_RequestedRenderingSize; }
    bool NeedsSurfaceRecreation() const { return m_NeedRecreateSurface; }

    // The main display: the launch's window and rendering view; the size is the view's
    // bounds in whole points times its content scale.
    void CreateWithWindow(UIWindow* window, UIView* view);
    // A secondary display's window and view (a rendering view when for rendering), shown
    // at once when asked.
    void CreateView(bool forRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    // The rendering resolution to take at the end of the next present.
    void RequestRenderingResolution(geom::Size size);
    // The display's system and rendering sizes in pixels (the screen's while it has no
    // surface, the requested rendering size where one was asked).
    void GetSystemSize(int32_t* width, int32_t* height) const;
    void GetRenderingSize(int32_t* width, int32_t* height) const;

    // Makes the surface record once (with its own context sharing the master's objects);
    // nothing while no OpenGL ES API is selected or the display has no view.
    void InitRendering();
    // Makes the surface's objects again for the view's size and the parameters; clears the
    // screen's size-published mark.
    void RecreateSurface(const RenderingSurfaceParams& params);
    // Present preparation and present; then a requested rendering resolution is taken.
    void Present();

private:
    Retained<UIScreen> m_Screen;
    Retained<UIWindow> m_Window;
    Retained<UIView> m_View;
    bool m_NeedRecreateSurface = false;
    geom::Size m_RequestedRenderingSize{-1, -1};
    geom::Size m_ScreenSize;
    TolvaDisplaySurfaceBase* m_Surface = nullptr;
};

class DisplayManager
{
public:
    // Creates the singleton; a second call reports and keeps the first.
    static void Initialize();
    static DisplayManager& Instance();
    // Forgets the singleton (tests): the next Instance makes it again from the screens.
    static void DestroyForTests();

    ~DisplayManager();
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

    uint32_t GetDisplayCount() const { return uint32_t(m_Connections.size()); }
    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }
    // The connection of a screen; null when it has none.
    DisplayConnection* GetDisplay(const UIScreen* screen) const;
    bool IsDisplayAvailable(const UIScreen* screen) const { return GetDisplay(screen) != nullptr; }
    void RegisterScreen(UIScreen* screen);
    // The main screen first, then the others in registration order.
    void UpdateDisplayListInTolva();
    // Each connection that has a surface.
    template<class Block>
    void EnumerateDisplays(Block block) const
    {
        for (const auto& entry : m_Connections)
            if (entry.second->GetSurface() != nullptr)
                block(*entry.second);
    }

    void ScreenDidConnect(UIScreen* screen);
    void ScreenDidDisconnect(UIScreen* screen);

    // Frame start, frame end and present of every display with a surface.
    void StartFrameRendering();
    void EndFrameRendering();
    void Present();

private:
    DisplayManager();
    std::vector<std::pair<Retained<UIScreen>, Retained<DisplayConnection>>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// The engine's questions.
int32_t TolvaDisplayCount();
int32_t TolvaMainDisplayIndex();
// Makes the display's view when it has none and its surface when it has none (or no system
// framebuffer), then makes the main display's context current and starts its frame.
void TolvaPrepareDisplay(DisplayConnection* connection);
// Nothing for a null or unknown screen; else the display is prepared and its sizes answered.
void TolvaGetDisplaySystemSize(const void* screen, int32_t* width, int32_t* height);
void TolvaActivateDisplay(const void* screen, int32_t* width, int32_t* height);
// The main display's OpenGL ES context (null before its surface exists).
EAGLContext* TolvaMainDisplayContextGLES();
void TolvaInitMainDisplayRendering();
// The main display's engine colour and depth surfaces (null without a surface), and the pair
// bound as the render target.
RenderSurfaceBase* TolvaGetMainDisplayColorBuffer();
RenderSurfaceBase* TolvaGetMainDisplayDepthBuffer();
void TolvaBindMainDisplayRenderTarget();
void TolvaStartFrameRendering();
void TolvaEndFrameRendering();
// Every display's engine surfaces go (before the graphics device does).
void TolvaDestroyDisplaysEngineSurfaces();
