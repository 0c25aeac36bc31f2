#pragma once
// The application delegate of the shell: it receives every life-cycle callback and turns
// it into calls on the engine's entry points (through ShellEngine), the display-link frame
// loop and the view layer. It also chooses the rendering API at launch, drives each engine
// frame from the display link, reacts to the graphics device's initialised, present and
// frame-rate callbacks and keeps the frame statistics. Main thread only, except the present
// callback, which runs on the thread that presents.
//
// The view side (TolvaAppControllerViewHandling.cpp) builds the window's view hierarchy at
// launch, keeps one cached view controller per orientation (index 0 the auto-rotating one,
// 1 to 4 the fixed ones), swaps the root controller when the engine asks for another
// orientation and passes rotations on to the rendering view. Its factories are the hooks a
// subclass overrides.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "apple/Application.h"
#include "apple/RefCounted.h"
#include "shell/app/FrameStatistics.h"
#include "shell/plugins/RenderPluginDelegate.h"

class DisplayLink;
class EAGLContext;
class TolvaView;
class UIView;
class UIViewController;
class UIWindow;

inline constexpr char kStartAfterInitializedMessage[] = "[TolvaAppController startTolva:] called after Tolva has been initialized";
inline constexpr char kSelectTwiceMessage[] = "[TolvaAppController selectRenderingApi] called twice";
inline constexpr char kApiBeforeSelectMessage[] = "[TolvaAppController renderingAPI] called before [TolvaAppController selectRenderingApi]";
inline constexpr char kDidReceiveLocalNotificationNotice[] = "kTolvaDidReceiveLocalNotification";
inline constexpr char kOnOpenURLNotice[] = "kTolvaOnOpenURL";
inline constexpr char kMetalFrameworkPath[] = "/System/Library/Frameworks/Metal.framework";
inline constexpr char kBadOrientationMessage[] = "bad UIInterfaceOrientation provided";
inline constexpr char kBadRootOrientationMessage[] = "Bad UIInterfaceOrientation provided";
inline constexpr char kTolvaViewNotInitedMessage[] = "_tolvaView should be inited at this point";
inline constexpr char kWindowNotInitedMessage[] = "_window should be inited at this point";
inline constexpr char kRootViewNotInitedMessage[] = "_rootView  should be inited at this point";
inline constexpr char kRootControllerNotInitedMessage[] = "_rootController should be inited at this point";

class TolvaAppController : public ApplicationDelegate
{
public:
    typedef std::function<void()> QuitHandler;

    // Becomes the process's controller; installs the shell's graphics hooks.
    TolvaAppController();
    ~TolvaAppController() override;
    TolvaAppController(const TolvaAppController&) = delete;
    TolvaAppController& operator=(const TolvaAppController&) = delete;

    // Life cycle.
    bool WillFinishLaunching(const PropertyList& options) override;
    bool DidFinishLaunching(const PropertyList& options) override;
    // Once, from the first become-active, on the next run-loop turn.
    virtual void StartTolva();
    void DidBecomeActive() override;
    void WillResignActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void DidReceiveMemoryWarning() override;
    void WillTerminate() override;
    void DidReceiveLocalNotification(const LocalNotification& notification) override;
    bool OpenURL(const char* url, const char* sourceApplication, const PropertyList* annotation) override;

    // Hooks for subclasses.
    virtual void ShouldAttachRenderDelegate() {}
    virtual void PreStartTolva() {}

    // View hierarchy: factories a subclass may override.
    virtual Retained<TolvaView> CreateTolvaView();
    virtual Retained<UIViewController> CreateTolvaViewControllerDefault();
    // Codes 1 to 4; any other is reported and gives null.
    virtual Retained<UIViewController> CreateTolvaViewControllerForOrientation(int32_t orientation);
    virtual UIViewController* CreateRootViewController();
    virtual void WillStartWithViewController(UIViewController* controller);
    virtual void WillTransitionToViewController(UIViewController* /*to*/, UIViewController* /*from*/) {}
    // A snapshot of the root view (from system 8.0; null before), shown over the root view
    // while the application is inactive.
    virtual Retained<UIView> CreateSnapshotView();
    // The controller cached for the code, made when missing; a code outside 1 to 4 is
    // reported and gives null.
    UIViewController* CreateRootViewControllerForOrientation(int32_t orientation);
    // Swaps in a fresh auto-rotating controller at index 0 (the platform asks it again).
    UIViewController* CreateSecondaryAutorotatingViewController();
    UIViewController* TopMostController();
    // At launch: root controller, splash and activity indicator.
    virtual void CreateUI();
    // The engine runs frames from here on: the splash goes and the rendering view shows.
    virtual void ShowGameUI();
    void TransitionToViewController(UIViewController* controller);
    void InterfaceWillChangeOrientationTo(int32_t orientation);
    void InterfaceDidChangeOrientationFrom(int32_t orientation);
    void UpdateAppOrientation(int32_t orientation);
    void ExecuteForEveryViewController(const std::function<void(UIViewController*)>& block);
    void NotifyHideHomeButtonChange();
    void NotifyDeferSystemGesturesChange();
    bool IsCurrentInterfaceOrientationEnabled();
    void ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
    // Start of every repaint: a pending orientation request of the engine is carried out.
    virtual void CheckOrientationRequest();
    void OrientInterface(int32_t orientation);
    void RecreateRenderingSurfaceIfNeeded();
    void RecreateRenderingSurface();
    // One engine frame whose picture is not presented (unless the player is paused).
    void RunHiddenEngineFrame();

    UIWindow* GetWindow() const;
    TolvaView* GetTolvaView() const;
    UIView* GetRootView() const;
    UIViewController* GetRootViewController() const;
    UIViewController* GetCachedViewController(int32_t index) const;
    int32_t GetInterfaceOrientation() const { return m_CurOrientation; }
    // Run before and after each engine frame of the loop.
    virtual void WillRunEngineFrame() {}
    virtual void DidRunEngineFrame() {}
    // On the main queue: the snapshot goes.
    void RemoveSnapshotView();
    bool HasSnapshotView() const { return bool(m_SnapshotView); }
    UIView* GetSnapshotView() const { return m_SnapshotView.Get(); }

    // Rendering API selection: once, at launch.
    void SelectRenderingAPI();
    int32_t GetRenderingAPI();
    EAGLContext* GetMainEAGLContext() const { return m_MainContext.get(); }
    bool IsMetalBundleLoaded() const { return m_MetalBundleLoaded; }

    // The frame loop.
    void CreateDisplayLink();
    void DestroyDisplayLink();
    DisplayLink* GetDisplayLink() const { return m_DisplayLink.get(); }
    // The link's action: the link stays paused while the tick runs.
    void RepaintDisplayLink();
    void Repaint();
    void RunEngineFrame();
    void ProcessTouchEvents();
    uint64_t GetEngineFrameCount() const { return m_EngineFrames; }
    // The last engine frame's time on the main thread (machine time units).
    uint64_t GetLastPlayerCpuTime() const { return m_PlayerCpuTime.load(std::memory_order_relaxed); }

    // The graphics device's callbacks.
    void CallbackGfxInited();
    void CallbackPresent(const TolvaFrameStats* stats);
    void CallbackFramerateChange(int32_t rate);
    FrameStatistics& GetFrameStatistics() { return m_Statistics; }

    bool IsPaused();
    void SetPaused(bool paused);

    void SetQuitHandler(QuitHandler handler) { m_QuitHandler = std::move(handler); }
    const QuitHandler& GetQuitHandler() const { return m_QuitHandler; }
    void SetRenderDelegate(Retained<RenderPluginDelegate> delegate);
    RenderPluginDelegate* GetRenderDelegate() const { return m_RenderDelegate.Get(); }

private:
    Retained<UIWindow> m_Window;
    Retained<TolvaView> m_TolvaView;
    Retained<UIView> m_RootView;
    Retained<UIViewController> m_RootController;
    Retained<UIViewController> m_ViewControllerForOrientation[5];
    Retained<UIViewController> m_SecondaryAutorotatingViewController;
    int32_t m_CurOrientation = 0;
    std::unique_ptr<DisplayLink> m_DisplayLink;
    // A link destroyed from inside its own tick lives until the controller goes.
    std::unique_ptr<DisplayLink> m_RetiredLink;
    std::unique_ptr<EAGLContext> m_MainContext;
    Retained<RenderPluginDelegate> m_RenderDelegate;
    QuitHandler m_QuitHandler;
    Retained<UIView> m_SnapshotView;
    bool m_MetalBundleLoaded = false;
    bool m_InputDateTaken = false;
    double m_InputDate = 0;
    uint64_t m_EngineFrames = 0;
    uint64_t m_LastFrameStart = 0;
    // Written by the main thread's frame, read by the presenting thread.
    std::atomic<uint64_t> m_FrameInterval{0};
    std::atomic<uint64_t> m_PlayerCpuTime{0};
    FrameStatistics m_Statistics;
};

// The process's controller; null before one is made.
TolvaAppController* GetAppController();

// The shell's entry points for the engine and the graphics back ends.
// Stops rendering, then the quit handler, or ends the process with status 0.
void TolvaQuit();
void TolvaDestroyDisplayLink();
void TolvaNotifyGfxInited();
void TolvaNotifyPresent(const TolvaFrameStats* stats);
void TolvaNotifyFramerateChange(int32_t rate);
int32_t TolvaSelectedRenderingAPI();
EAGLContext* TolvaGetMainEAGLContext();
// The rendering view; null before launch made it.
UIView* TolvaGetMainView();
// The controller the engine's own screens present from; null before launch made it.
UIViewController* TolvaGetRootViewController();
void TolvaRefreshEnabledOrientations();
void TolvaNotifyHideHomeButtonChange();
void TolvaNotifyDeferSystemGesturesChange();
