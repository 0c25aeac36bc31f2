/*
 * Runs the application from launch to exit. Launch picks a rendering API and builds the window,
 * the first activation queues StartTolva, and from then on the display link ticks
 * RepaintDisplayLink, which goes through Repaint to RunEngineFrame. The graphics device calls back
 * through the hook table into free functions that look up gController and pass the call to it. The
 * flags in ShellState tie these paths together: renderingAPI has to be chosen before the rendering
 * view is set up, while resignedActive and presentationSuppressed decide whether a tick runs a
 * frame and whether a present reaches the displays.
 */
#include "shell/app/TolvaAppController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

#include "apple/Device.h"
#include "apple/DisplayLink.h"
#include "apple/EAGLContext.h"
#include "apple/LocalNotification.h"
#include "apple/NotificationCenter.h"
#include "apple/RunLoop.h"
#include "apple/Screen.h"
#include "apple/UIScreen.h"
#include "apple/UIView.h"
#include "apple/UIViewController.h"
#include "core/config/CommandLine.h"
#include "core/logging/Log.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxDeviceStats.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GfxDeviceGLES.h"
#include "graphics/textures/ImmediateDraws.h"
#include "player/platform/PlayerShell.h"
#include "shell/app/ContextGlueGLES.h"
#include "shell/app/ShellAssert.h"
#include "shell/app/ShellEngine.h"
#include "shell/app/ShellState.h"
#include "shell/engine/NotificationRecords.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/engine/SystemInformation.h"
#include "shell/engine/RenderingSurfaceBridge.h"
#include "shell/display/DisplayManager.h"
#include "shell/display/DisplaySurfaceGLES.h"
#include "shell/keyboard/KeyboardDelegate.h"
#include "shell/sensors/MotionSensors.h"
#include "shell/view/TolvaView.h"

namespace
{
TolvaAppController* gController = nullptr;

void PrintLine(const char* text)
{
    std::puts(text);
    // Flushed on every line, since stdout is block-buffered when it goes to a file or pipe and the
    // last lines would be lost if the process were killed.
    std::fflush(stdout);
}

// The device presented a frame: its statistics and the engine's frame times as the shell's
// frame record. Script and physics times are not measured by this engine yet (0).
void PresentFrameToShell(const GfxDeviceStats& device)
{
    TolvaFrameStats stats{};
    FillFrameStatsFromDevice(device, stats);
    // Set after the device's values are copied, so this result replaces whatever the copy left in
    // renderTime. The factor turns 0.25 into 250000000.
    stats.renderTime = uint64_t(double(device.draw.frameTime) * 1e9);
    TolvaNotifyPresent(&stats);
}

// The player's view of the shell: frame-rate changes reach the display link.
class ControllerPlayerShell : public PlayerShell
{
public:
    void NotifyFramerateChange(int32_t framesPerSecond) override { TolvaNotifyFramerateChange(framesPerSecond); }
    int32_t GetDisplayCount() override { return TolvaDisplayCount(); }
    bool IsDisplayRendered(int32_t display) override { return TolvaIsDisplayRendered(display); }
    void GetDisplaySystemExtents(const void* display, int32_t* width, int32_t* height) override
    {
        TolvaGetDisplaySystemSize(display, width, height);
    }
    void ActivateDisplay(const void* display, int32_t* width, int32_t* height) override { TolvaActivateDisplay(display, width, height); }
    void UpdatePlatformNotifications() override {}
};
ControllerPlayerShell gPlayerShell;

const GfxShellHooks kShellGfxHooks = {&PlatformRenderingAPI,      &TolvaNotifyGfxInited, &PresentFrameToShell,
                                       &CreateMasterContextGLES,   &AcquireContextGLES,    &ReleaseContextGLES,
                                       &CurrentContextGLES,        &CheckDeviceResetGLES,  &IsDeviceStateValidGLES,
                                       &GetPhysicalMemoryMB};

// Metal is present when its framework bundle loads and the system gives a default device.
bool TryMetal(bool& bundleLoaded)
{
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    bundleLoaded = std::filesystem::is_directory(kMetalFrameworkPath, ec);
    if (!bundleLoaded)
        return false;
    void* device = nullptr;
    // A null path gives a handle on the running program itself, so the function is looked up by
    // name and needs no link-time reference. If the name is not found, device stays null and the
    // caller moves on to the next API.
    if (void* self = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL))
    {
        typedef void* (*CreateDevice)();
        if (auto create = reinterpret_cast<CreateDevice>(dlsym(self, "MTLCreateSystemDefaultDevice")))
            device = create();
        dlclose(self);
    }
    if (device == nullptr)
        bundleLoaded = false; // unloaded again
    return device != nullptr;
}
} // namespace

TolvaAppController::TolvaAppController()
{
    gController = this;
    // The hook table and the player shell are both objects of static storage, so the pointers
    // handed over here stay valid for longer than the controller does.
    SetGfxShellHooks(&kShellGfxHooks);
    SetPlayerShell(&gPlayerShell);
    InstallShellColorGamutQueries();
    // The OpenGL ES device serves both OpenGL ES renderers and desktop GL; Metal has no
    // device on this system, so renderer 16 makes none.
    for (GfxDeviceRenderer renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererOpenGLCore})
        RegisterGfxDeviceBackend(renderer, &CreateGfxDeviceGLES);
}

TolvaAppController::~TolvaAppController()
{
    // Goes first because the link's callback captures this: the link has to be invalidated while
    // the members it uses still exist.
    DestroyDisplayLink();
    // Only the controller that is still registered takes the hooks down. If controller B was made
    // after A, destroying A leaves gController and the hooks in place for B.
    if (gController == this)
    {
        gController = nullptr;
        SetGfxShellHooks(nullptr);
        ResetContextGlueGLES();
        SetPlayerShell(nullptr);
        SetColorGamutQueries(ColorGamutQueries());
    }
}

bool TolvaAppController::WillFinishLaunching(const PropertyList&)
{
    return true;
}

bool TolvaAppController::DidFinishLaunching(const PropertyList& options)
{
    PrintLine("-> applicationDidFinishLaunching()");
    if (const PropertyList* notification = options.Find("UIApplicationLaunchOptionsLocalNotificationKey"))
        AddReceivedLocalNotification(LocalNotification(*notification));
    if (!Device::IsGeneratingDeviceOrientationNotifications())
        Device::BeginGeneratingDeviceOrientationNotifications();
    GetShellEngine().LaunchInit(GetShellBundlePath());
    // The order of these steps is fixed. Selection asks the engine for its list of APIs, so it
    // follows LaunchInit; InitializeForAPI reads the chosen value, so it follows selection;
    // CreateUI reports an assertion unless both window and view exist. With the null device the
    // value passed on is 0.
    SelectRenderingAPI();
    TolvaRenderingView::InitializeForAPI(GetShellState().renderingAPI);
    m_Window = MakeRetained<UIWindow>(UIScreen::GetMainScreen()->GetBounds());
    m_TolvaView = CreateTolvaView();
    DisplayManager::Initialize();
    if (DisplayConnection* main = DisplayManager::Instance().GetMainDisplay())
        main->CreateWithWindow(m_Window.Get(), m_TolvaView.Get());
    CreateUI();
    PreStartTolva();
    KeyboardDelegate::Initialize();
    return true;
}

// The guard reads engineStarted, which ShowGameUI sets, so a second call after that point is
// reported and ignored. ShowGameUI runs the first frames directly; the display link is made only
// afterwards, so no tick can come before them.
void TolvaAppController::StartTolva()
{
    ShellState& state = GetShellState();
    if (state.engineStarted)
    {
        ShellAssertionFailure(kStartAfterInitializedMessage);
        return;
    }
    ShellEngine& engine = GetShellEngine();
    engine.GraphicsStartup();
    DisplayManager::Instance().UpdateDisplayListInTolva();
    engine.StartFirstSceneLoad();
    // The engine's profiler registration takes no shell hooks here; the time base is read.
    m_Statistics.SetTimebase(ReadMachTimebase());
    ShowGameUI();
    CreateDisplayLink();
    // The first activation took the scheduling branch of DidBecomeActive, which gives no focus
    // notice, so the engine gets it here.
    engine.NotifyFocus(true);
}

void TolvaAppController::DidBecomeActive()
{
    PrintLine("-> applicationDidBecomeActive()");
    RemoveSnapshotView();
    ShellState& state = GetShellState();
    ShellEngine& engine = GetShellEngine();
    if (state.engineStarted)
    {
        if (!engine.IsShutDown())
        {
            // Undoes only a pause that WillResignActive made. If the player was already paused
            // before the application went inactive, pausedBeforeResign is true and the pause
            // stays.
            if (engine.IsPaused() && !state.pausedBeforeResign)
            {
                engine.WillResume();
                engine.Pause(false);
            }
            if (state.pausedBeforeResign && engine.IsFullScreenMovieActive())
                engine.TryResumeFullScreenMovie();
            engine.NotifyFocus(true);
        }
    }
    else if (!state.startScheduled)
    {
        // Set before the block is queued, so another activation that arrives before the block has
        // run does not queue a second start.
        state.startScheduled = true;
        // The block finds the controller again: it may be gone by the next turn.
        RunLoop::GetMain().PerformAfterDelay([] {
            if (TolvaAppController* controller = GetAppController())
                controller->StartTolva();
        }, 0);
    }
    // While this flag is true, RepaintDisplayLink runs no frame and CallbackPresent returns at
    // once, so every path through this method has to clear it.
    state.resignedActive = false;
}

void TolvaAppController::WillResignActive()
{
    PrintLine("-> applicationWillResignActive()");
    ShellState& state = GetShellState();
    ShellEngine& engine = GetShellEngine();
    if (state.engineStarted && !engine.IsShutDown())
    {
        engine.NotifyFocus(false);
        // Taken before the pause below; read afterwards it would be true every time and
        // DidBecomeActive would never resume the player.
        state.pausedBeforeResign = engine.IsPaused();
        // As an unsigned number a negative value becomes very large, so the single comparison
        // below lets through exactly 0 and 1.
        const uint32_t behavior = uint32_t(engine.BackgroundBehavior());
        if (!state.pausedBeforeResign && behavior <= 1)
        {
            engine.WillPause();
            // One more frame, in which the engine delivers the pending pause notice.
            Repaint();
            // Comes after Repaint, which skips the engine frame once the engine is paused.
            engine.Pause(true);
            // The block runs after this method has returned and set resignedActive. It tests the
            // flag again because the application may have become active in the meantime, and a
            // snapshot added then would cover a running player.
            RunLoop::GetMain().DispatchAsync([] {
                TolvaAppController* controller = GetAppController();
                if (controller == nullptr || !GetShellState().resignedActive || controller->m_SnapshotView)
                    return;
                controller->m_SnapshotView = controller->CreateSnapshotView();
                if (controller->m_SnapshotView && controller->m_RootView)
                    controller->m_RootView->AddSubview(controller->m_SnapshotView.Get());
            });
        }
    }
    // Set last: CallbackPresent drops frames while it is true, so an earlier assignment would keep
    // the frame run by Repaint above off the screen.
    state.resignedActive = true;
}

void TolvaAppController::DidEnterBackground()
{
    PrintLine("-> applicationDidEnterBackground()");
}

void TolvaAppController::WillEnterForeground()
{
    PrintLine("-> applicationWillEnterForeground()");
    if (GetShellState().engineStarted && !GetShellEngine().IsShutDown())
        RecreateRenderingSurfaceIfNeeded();
}

void TolvaAppController::DidReceiveMemoryWarning()
{
    PrintLine("WARNING -> applicationDidReceiveMemoryWarning()");
    if (!GetShellEngine().IsShutDown())
        GetShellEngine().NotifyLowMemory();
}

void TolvaAppController::WillTerminate()
{
    PrintLine("-> applicationWillTerminate()");
    ShellEngine& engine = GetShellEngine();
    if (!engine.IsShutDown())
        engine.Shutdown();
    TolvaStopMotionUpdates();
}

void TolvaAppController::DidReceiveLocalNotification(const LocalNotification& notification)
{
    PropertyList info = notification.GetProperties();
    NotificationCenter::GetDefault().Post(kDidReceiveLocalNotificationNotice, this, std::move(info));
    AddReceivedLocalNotification(notification);
}

bool TolvaAppController::OpenURL(const char* url, const char* sourceApplication, const PropertyList* annotation)
{
    // An argument that is null leaves its key out of the dictionary, so whoever receives the
    // notice has to expect any of the three to be missing.
    PropertyList info = PropertyList::MakeDictionary();
    if (url != nullptr)
        info.Set("url", PropertyList::String(url));
    if (sourceApplication != nullptr)
        info.Set("sourceApplication", PropertyList::String(sourceApplication));
    if (annotation != nullptr)
        info.Set("annotation", *annotation);
    NotificationCenter::GetDefault().Post(kOnOpenURLNotice, this, std::move(info));
    return true;
}

void TolvaAppController::RemoveSnapshotView()
{
    // The controller is looked up when the block runs, as it may be gone by then. Without a
    // snapshot the block does nothing, so repeated calls do no harm.
    RunLoop::GetMain().DispatchAsync([] {
        TolvaAppController* controller = GetAppController();
        if (controller == nullptr || !controller->m_SnapshotView)
            return;
        controller->m_SnapshotView->RemoveFromSuperview();
        controller->m_SnapshotView = Retained<UIView>();
    });
}

// Tries the engine's list in order and stops at the first API that works. With the list 4, 3, 2
// and no Metal device, 4 is passed over; if a context for 3 can be made, it is kept and 2 is never
// tried. When nothing works, or the null device was asked for, renderingAPI stays 0.
void TolvaAppController::SelectRenderingAPI()
{
    ShellState& state = GetShellState();
    if (state.renderingAPI != 0)
    {
        ShellAssertionFailure(kSelectTwiceMessage);
        return;
    }
    // The null device renders without any API.
    if (HasCommandLineArgument("null-gfx-device"))
        return;
    int32_t wanted[3] = {};
    const int32_t count = GetShellEngine().GetRenderingAPIs(3, wanted);
    for (int32_t i = 0; i < count; ++i)
    {
        if (wanted[i] == 4)
        {
            if (state.systemAtLeast8_0 && TryMetal(m_MetalBundleLoaded))
            {
                state.renderingAPI = 4;
                return;
            }
        }
        else if (wanted[i] == 3 || wanted[i] == 2)
        {
            if (std::unique_ptr<EAGLContext> context = EAGLContext::Create(wanted[i]))
            {
                // The controller owns this context; TolvaGetMainEAGLContext lends out a plain
                // pointer that is valid only while the controller lives.
                m_MainContext = std::move(context);
                state.renderingAPI = wanted[i];
                return;
            }
        }
    }
}

int32_t TolvaAppController::GetRenderingAPI()
{
    // A value of 0 is reported but still returned, so callers have to cope with it.
    const int32_t api = GetShellState().renderingAPI;
    if (api == 0)
        ShellAssertionFailure(kApiBeforeSelectMessage);
    return api;
}

void TolvaAppController::CreateDisplayLink()
{
    if (m_DisplayLink != nullptr)
        return;
    m_DisplayLink = std::make_unique<DisplayLink>([this] { RepaintDisplayLink(); });
    // A rate of zero or less stands for the engine's own target. The call needs m_DisplayLink to
    // be set already, because the rate is applied only to an existing link, and it comes before
    // the link joins the run loop so that the first tick already has its rate.
    CallbackFramerateChange(-1);
    m_DisplayLink->AddToRunLoop();
}

void TolvaAppController::DestroyDisplayLink()
{
    if (m_DisplayLink == nullptr)
        return;
    m_DisplayLink->Invalidate();
    // The link is moved, not deleted, because this can be called from inside its own callback. The
    // move leaves m_DisplayLink null, which lets CreateDisplayLink make a new one; a link retired
    // earlier is freed here.
    m_RetiredLink = std::move(m_DisplayLink);
}

void TolvaAppController::RepaintDisplayLink()
{
    // The link may be destroyed during the frame (a stop request): hold the one that ticked.
    DisplayLink* link = m_DisplayLink.get();
    // ProcessTouchEvents lets the run loop take input during the tick; an unpaused link could fire
    // there and start a second tick inside this one.
    if (link != nullptr)
        link->SetPaused(true);
    if (!GetShellState().resignedActive)
    {
        Repaint();
        ProcessTouchEvents();
    }
    // The pointers are compared before link is used, so a link that was retired during the frame
    // is not started again.
    if (link != nullptr && link == m_DisplayLink.get())
        link->SetPaused(false);
}

void TolvaAppController::Repaint()
{
    ShellEngine& engine = GetShellEngine();
    if (engine.IsShutDown())
        return;
    // A pending orientation change and a surface rebuild come before the frame, so the engine
    // draws into the surface that will be shown. Both are also done while the engine is paused;
    // only the frame itself is left out.
    CheckOrientationRequest();
    RecreateRenderingSurfaceIfNeeded();
    engine.RunDeferredShellNotices();
    if (!engine.IsPaused())
        RunEngineFrame();
}

void TolvaAppController::RunEngineFrame()
{
    WillRunEngineFrame();
    // The frame renders with the main display's context current.
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    ScopedContextGLES context(main != nullptr ? main->GetSurface() : nullptr);
    const uint64_t start = MachAbsoluteTime();
    // The interval runs from start to start, while the CPU time below covers one frame's own work.
    // Frames starting at 1000 and 1400, the second ending at 1650, give an interval of 400 and a
    // CPU time of 250. The first frame has no predecessor, so the interval stays 0 until the
    // second.
    if (m_LastFrameStart != 0)
        m_FrameInterval.store(start - m_LastFrameStart, std::memory_order_relaxed);
    m_LastFrameStart = start;
    // Every display's frame starts before the engine renders and ends after its present.
    TolvaStartFrameRendering();
    GetShellEngine().RunFrame();
    TolvaEndFrameRendering();
    // Stored after RunFrame, so a present made during the frame still reads the CPU time of the
    // frame before. Relaxed order is enough because each value is read on its own and guards no
    // other data.
    m_PlayerCpuTime.store(MachAbsoluteTime() - start, std::memory_order_relaxed);
    ++m_EngineFrames;
    DidRunEngineFrame();
}

void TolvaAppController::ProcessTouchEvents()
{
    if (!GetShellState().inputDuringFrame || Application::IsIgnoringInteractionEvents())
        return;
    RunLoop& loop = RunLoop::GetMain();
    // The date is taken once and kept. On later calls it already lies in the past, so the run loop
    // handles input that is waiting and does not block for more.
    if (!m_InputDateTaken)
    {
        m_InputDateTaken = true;
        m_InputDate = loop.Now();
    }
    loop.AcceptInputForMode(GetShellState().systemAtLeast9_0 ? kNSDefaultRunLoopMode : kNSRunLoopCommonModes, m_InputDate);
}

void TolvaAppController::CallbackGfxInited()
{
    // Metal has no device here; the null device (no API) has no display surface.
    const int32_t api = GetShellState().renderingAPI;
    if (api == kTolvaRenderingAPIOpenGLES2 || api == kTolvaRenderingAPIOpenGLES3)
        InitRenderingGLES();
    GetShellState().renderingInitialized = true;
    // The hook runs before m_RenderDelegate is read, so a subclass can call SetRenderDelegate in
    // it and its delegate still gets the notice below.
    ShouldAttachRenderDelegate();
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    if (m_RenderDelegate)
        m_RenderDelegate->MainDisplayInited(main != nullptr ? main->GetSurface() : nullptr);
    RecreateRenderingSurface();
    if (main != nullptr && main->GetSurface() != nullptr)
        main->GetSurface()->captureReady = 1;
}

void TolvaAppController::CallbackPresent(const TolvaFrameStats* stats)
{
    const ShellState& state = GetShellState();
    if (state.resignedActive)
        return;
    if (state.presentationSuppressed)
    {
        // A forced frame fills the main surface without showing it; a frame capture still
        // reads it, so a run's captures start at its first frame.
        if (DisplayConnection* main = DisplayManager::Instance().GetMainDisplay())
            if (TolvaDisplaySurfaceGLES* surface = main->GetSurfaceGLES())
                CaptureUnpresentedFrameGLES(surface);
        return;
    }
    DisplayManager::Instance().Present();
    // Without statistics the displays have still been presented; only the record is left out.
    if (stats == nullptr)
        return;
    m_Statistics.SetShellFrameTimes(m_FrameInterval.load(std::memory_order_relaxed), m_PlayerCpuTime.load(std::memory_order_relaxed));
    m_Statistics.AddFrame(*stats);
}

void TolvaAppController::CallbackFramerateChange(int32_t rate)
{
    ShellEngine& engine = GetShellEngine();
    const int32_t maximum = Screen::GetMaximumFramesPerSecond();
    if (rate <= 0)
        rate = engine.TargetFrameRate();
    // With a maximum of 60 and two processors, a rate of 60 turns input during the frame on and a
    // rate of 30 turns it off. A rate of 120 also turns it on, though the link is then held to 60.
    GetShellState().inputDuringFrame = rate >= maximum && engine.ProcessorCount() > 1;
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPreferredFramesPerSecond(std::min(maximum, rate));
}

bool TolvaAppController::IsPaused()
{
    return GetShellEngine().IsPaused();
}

void TolvaAppController::SetPaused(bool paused)
{
    GetShellEngine().Pause(paused);
}

void TolvaAppController::SetRenderDelegate(Retained<RenderPluginDelegate> delegate)
{
    m_RenderDelegate = std::move(delegate);
}

TolvaAppController* GetAppController()
{
    return gController;
}

void TolvaQuit()
{
    // Set before the handler runs, so a tick or present that still arrives while quitting does
    // nothing.
    GetShellState().resignedActive = true;
    TolvaAppController* controller = gController;
    if (controller != nullptr && controller->GetQuitHandler())
    {
        // A quit handler takes the place of the exit: control returns to the caller and the
        // process goes on.
        controller->GetQuitHandler()();
        return;
    }
    std::fflush(nullptr);
    std::exit(0);
}

void TolvaDestroyDisplayLink()
{
    if (gController != nullptr)
        gController->DestroyDisplayLink();
}

void TolvaNotifyGfxInited()
{
    if (gController != nullptr)
        gController->CallbackGfxInited();
}

void TolvaNotifyPresent(const TolvaFrameStats* stats)
{
    if (gController != nullptr)
        gController->CallbackPresent(stats);
}

void TolvaNotifyFramerateChange(int32_t rate)
{
    if (gController != nullptr)
        gController->CallbackFramerateChange(rate);
}

int32_t TolvaSelectedRenderingAPI()
{
    // Unlike GetRenderingAPI this reports no assertion for 0, so it can be asked before selection
    // and with the null device.
    return GetShellState().renderingAPI;
}

EAGLContext* TolvaGetMainEAGLContext()
{
    return gController != nullptr ? gController->GetMainEAGLContext() : nullptr;
}
