// The view side of the application controller: the window's view hierarchy, the cached view
// controllers per orientation and the engine's orientation requests.
#include <cstdlib>

#include "apple/Application.h"
#include "apple/Bundle.h"
#include "apple/UIScreen.h"
#include "apple/UIView.h"
#include "apple/UIViewController.h"
#include "shell/app/ShellAssert.h"
#include "shell/app/ShellEngine.h"
#include "shell/app/ShellState.h"
#include "shell/app/TolvaAppController.h"
#include "shell/device/ShellEnvironment.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/engine/ShellNeighbours.h"
#include "shell/view/LaunchSplash.h"
#include "shell/view/OrientationSupport.h"
#include "shell/view/TolvaView.h"
#include "shell/view/TolvaViewControllers.h"

Retained<TolvaView> TolvaAppController::CreateTolvaView()
{
    return TolvaView::CreateFromMainScreen();
}

Retained<UIViewController> TolvaAppController::CreateTolvaViewControllerDefault()
{
    return MakeRetained<TolvaDefaultViewController>();
}

Retained<UIViewController> TolvaAppController::CreateTolvaViewControllerForOrientation(int32_t orientation)
{
    // These are interface orientations, where 3 is landscape right. The platform's device
    // orientations call 3 landscape left, so the two sets of codes must not be mixed.
    switch (orientation)
    {
    case 1: return MakeRetained<TolvaPortraitOnlyViewController>();
    case 2: return MakeRetained<TolvaPortraitUpsideDownOnlyViewController>();
    case 3: return MakeRetained<TolvaLandscapeRightOnlyViewController>();
    case 4: return MakeRetained<TolvaLandscapeLeftOnlyViewController>();
    default: ShellAssertionFailure(kBadOrientationMessage); return nullptr;
    }
}

// With autorotation on, the controller in slot 0 is used and made on first need; if an overriding
// factory gives null for it, a fixed controller takes its place. The pointer returned is borrowed
// from the cache.
UIViewController* TolvaAppController::CreateRootViewController()
{
    UIViewController* controller = nullptr;
    if (TolvaIsAutorotating())
    {
        if (!m_ViewControllerForOrientation[0])
            m_ViewControllerForOrientation[0] = CreateTolvaViewControllerDefault();
        controller = m_ViewControllerForOrientation[0].Get();
        if (controller == nullptr)
            controller = CreateRootViewControllerForOrientation(ToInterfaceOrientation(TolvaRequestedOrientation()));
    }
    else
    {
        controller = CreateRootViewControllerForOrientation(TolvaRequestedOrientation());
    }
    // An orientation of 0 means none has been set yet, so the view takes over the one of its first
    // controller. Later calls leave the current orientation alone.
    if (m_CurOrientation == 0 && controller != nullptr)
        UpdateAppOrientation(InterfaceOrientationOf(controller));
    return controller;
}

UIViewController* TolvaAppController::CreateRootViewControllerForOrientation(int32_t orientation)
{
    // The cache has five entries: a code outside 1 to 4 would read past the fixed ones.
    if (orientation < 1 || orientation > 4)
    {
        ShellAssertionFailure(kBadRootOrientationMessage);
        return nullptr;
    }
    // A reference, so the assignment below fills the cache slot itself. If the factory gives null
    // the slot stays empty and the next call tries again.
    Retained<UIViewController>& cached = m_ViewControllerForOrientation[orientation];
    if (!cached)
        cached = CreateTolvaViewControllerForOrientation(orientation);
    return cached.Get();
}

UIViewController* TolvaAppController::CreateSecondaryAutorotatingViewController()
{
    if (!m_SecondaryAutorotatingViewController)
        m_SecondaryAutorotatingViewController = CreateTolvaViewControllerDefault();
    // Two controllers take turns. If slot 0 holds A, the first call makes B and swaps, leaving B
    // in slot 0 and A as the spare; the next call brings A back. The one returned is thus not the
    // one that was in slot 0, and the old one stays alive while it is being replaced.
    std::swap(m_SecondaryAutorotatingViewController, m_ViewControllerForOrientation[0]);
    return m_ViewControllerForOrientation[0].Get();
}

UIViewController* TolvaAppController::TopMostController()
{
    UIViewController* top = m_Window ? m_Window->GetRootViewController() : nullptr;
    // Follows the chain of presented controllers: if the root presents A and A presents B, the
    // result is B.
    while (top != nullptr && top->GetPresentedViewController() != nullptr)
        top = top->GetPresentedViewController();
    return top;
}

void TolvaAppController::WillStartWithViewController(UIViewController* controller)
{
    m_TolvaView->SetContentScaleFactor(TolvaScreenScaleFactor(UIScreen::GetMainScreen()));
    m_TolvaView->SetAutoresizingMask(kFlexibleWidthAndHeight);
    // Here the root view is the rendering view itself. An override has to set m_RootView too,
    // since CreateUI reports an assertion when it is still null after this call.
    m_RootView = Retained<UIView>(m_TolvaView);
    if (controller != nullptr)
        controller->SetView(m_RootView.Get());
}

Retained<UIView> TolvaAppController::CreateSnapshotView()
{
    // The snapshot is the root view as it was last shown, taken after its screen updates
    // (nothing is drawn here, so it is a view of the root view's size).
    if (!GetShellState().systemAtLeast8_0 || !m_RootView)
        return Retained<UIView>();
    return MakeRetained<UIView>(m_RootView->GetBounds());
}

void TolvaAppController::CreateUI()
{
    if (!m_TolvaView)
        ShellAssertionFailure(kTolvaViewNotInitedMessage);
    if (!m_Window)
        ShellAssertionFailure(kWindowNotInitedMessage);
    // Reporting an assertion does not leave this method, so the null cases are tested once more
    // before the pointers are used.
    if (!m_TolvaView || !m_Window)
        return;
    m_RootController = Retained<UIViewController>::Retain(CreateRootViewController());
    WillStartWithViewController(m_RootController.Get());
    if (!m_RootView)
        ShellAssertionFailure(kRootViewNotInitedMessage);
    if (!m_RootController)
        ShellAssertionFailure(kRootControllerNotInitedMessage);
    // The window becomes visible without a root controller; ShowGameUI installs it when the splash
    // goes.
    m_Window->MakeKeyAndVisible();
    // Stays off until the end of ShowGameUI, so the change from splash to game view is not
    // animated.
    UIView::SetAnimationsEnabled(false);
    ShowSplashScreen(m_Window.Get());
    const PropertyList* style = GetMainBundle().GetInfoValue("Tolva_LoadingActivityIndicatorStyle");
    ShowActivityIndicator(GetSplashScreenView(), style != nullptr ? int32_t(style->AsInteger()) : -1);
}

void TolvaAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    // Done before the surface is rebuilt and the root controller installed, because a pending
    // request can replace m_RootController.
    CheckOrientationRequest();
    if (m_TolvaView)
        m_TolvaView->RecreateRenderingSurface();
    if (m_Window && m_RootView)
    {
        m_Window->AddSubview(m_RootView.Get());
        m_Window->SetRootViewController(m_RootController.Get());
        m_Window->BringSubviewToFront(m_RootView.Get());
    }
    // From here on StartTolva refuses a second start and OrientInterface finishes rendering before
    // it swaps controllers.
    GetShellState().engineStarted = true;
    // The first engine frame runs without being shown and Repaint then runs the next one normally,
    // so the first picture on screen comes from the second frame. If the player is paused, neither
    // call runs a frame.
    RunHiddenEngineFrame();
    Repaint();
    UIView::SetAnimationsEnabled(true);
}

void TolvaAppController::RunHiddenEngineFrame()
{
    ShellState& state = GetShellState();
    // CallbackPresent reads this flag and captures the surface instead of presenting it. It has to
    // be cleared right after the frame, or no later frame would reach the screen.
    state.presentationSuppressed = true;
    if (!IsPaused())
        RunEngineFrame();
    state.presentationSuppressed = false;
}

void TolvaAppController::TransitionToViewController(UIViewController* controller)
{
    if (!m_Window)
        return;
    // The caller passes a borrowed pointer; this reference keeps the controller alive through the
    // hook and the release of the old root.
    Retained<UIViewController> held = Retained<UIViewController>::Retain(controller);
    WillTransitionToViewController(controller, m_RootController.Get());
    // The bounds shrink to 1 by 1 and return to the full screen at the end, so the window's size
    // changes even when the old and new controllers fill the same area.
    m_Window->SetBounds(geom::Rect{{0, 0}, {1, 1}});
    // A view belongs to one controller at a time, so the root view is taken from the old
    // controller before the new one receives it below.
    if (m_RootController)
        m_RootController->SetView(nullptr);
    // Clearing the root first makes the next line a real change, even for a controller that is
    // already installed.
    m_Window->SetRootViewController(nullptr);
    m_Window->SetRootViewController(controller);
    m_RootController = held;
    if (m_RootController)
        m_RootController->SetView(m_RootView.Get());
    m_Window->SetBounds(UIScreen::GetMainScreen()->GetBounds());
    m_Window->MakeKeyAndVisible();
    m_Window->LayoutWindow();
}

void TolvaAppController::InterfaceWillChangeOrientationTo(int32_t orientation)
{
    const int32_t old = m_CurOrientation;
    // Stored before the view is told, so code called from there already reads the new orientation;
    // the old one is passed along separately.
    m_CurOrientation = orientation;
    if (m_TolvaView)
        m_TolvaView->WillRotateToOrientation(orientation, old);
}

void TolvaAppController::InterfaceDidChangeOrientationFrom(int32_t)
{
    if (m_TolvaView)
        m_TolvaView->DidRotate();
}

void TolvaAppController::UpdateAppOrientation(int32_t orientation)
{
    m_CurOrientation = orientation;
    if (m_TolvaView)
    {
        // Runs both halves of a rotation in one go, without swapping controllers, and passes 0 as
        // the old orientation.
        m_TolvaView->WillRotateToOrientation(orientation, 0);
        m_TolvaView->DidRotate();
    }
}

void TolvaAppController::ExecuteForEveryViewController(const std::function<void(UIViewController*)>& block)
{
    for (const Retained<UIViewController>& controller : m_ViewControllerForOrientation)
        if (controller)
            block(controller.Get());
    // The spare auto-rotating controller is not in the array, but it can be swapped into slot 0
    // later, so it needs the same update.
    if (m_SecondaryAutorotatingViewController)
        block(m_SecondaryAutorotatingViewController.Get());
}

void TolvaAppController::NotifyHideHomeButtonChange()
{
    // UIKit has the home indicator and deferred edge gesture calls only from iOS 11 on.
    if (GetShellState().systemAtLeast11_0)
        ExecuteForEveryViewController([](UIViewController* c) { c->SetNeedsUpdateOfHomeIndicatorAutoHidden(); });
}

void TolvaAppController::NotifyDeferSystemGesturesChange()
{
    if (GetShellState().systemAtLeast11_0)
        ExecuteForEveryViewController([](UIViewController* c) { c->SetNeedsUpdateOfScreenEdgesDeferringSystemGestures(); });
}

bool TolvaAppController::IsCurrentInterfaceOrientationEnabled()
{
    // Bit n of the mask stands for orientation n. For orientation 3 the bit is 8, so a mask of 24
    // (8 + 16) allows it and a mask of 2 does not. The range test keeps the shift within the 32
    // bits of the mask.
    return m_CurOrientation >= 0 && m_CurOrientation < 32 && (EnabledAutorotationMask() & (1u << m_CurOrientation)) != 0;
}

void TolvaAppController::ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded()
{
    if (!TolvaIsAutorotating())
        return;
    // While the current orientation is still allowed, the platform only has to try to follow the
    // device. Once it is not, a different controller is swapped in, which makes the platform ask
    // for the allowed orientations afresh.
    if (IsCurrentInterfaceOrientationEnabled())
        UIViewController::AttemptRotationToDeviceOrientation();
    else
        TransitionToViewController(CreateSecondaryAutorotatingViewController());
}

void TolvaAppController::CheckOrientationRequest()
{
    if (!TolvaOrientationRequestPending())
        return;
    if (TolvaIsAutorotating())
    {
        // With the auto-rotating controller already installed, only its allowed orientations may
        // have changed. Otherwise a fixed controller is the root and has to be replaced first.
        if (m_RootController.Get() == m_ViewControllerForOrientation[0].Get())
        {
            ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
        }
        else
        {
            TransitionToViewController(CreateRootViewController());
            UIViewController::AttemptRotationToDeviceOrientation();
        }
    }
    else
    {
        OrientInterface(ToInterfaceOrientation(TolvaRequestedOrientation()));
    }
    TolvaOrientationRequestDone();
}

void TolvaAppController::OrientInterface(int32_t orientation)
{
    // The same orientation is enough reason to stop only if the root is a fixed controller. With
    // orientation 3 current and requested but slot 0 as root, the method goes on and installs the
    // controller fixed to 3, which ends autorotation.
    if (!m_Window || (orientation == m_CurOrientation && m_RootController.Get() != m_ViewControllerForOrientation[0].Get()))
        return;
    UIViewController* controller = CreateRootViewControllerForOrientation(orientation);
    if (controller == nullptr)
        return;
    if (GetShellState().engineStarted)
        FinishRenderingForOrientation();
    GetShellNeighbours().StartKeyboardReorientation();
    // The transaction groups the view changes up to Commit, so they appear together and not step
    // by step; the keyboard calls enclose the whole change.
    Transaction::Begin();
    // Saved first, because InterfaceWillChangeOrientationTo overwrites m_CurOrientation.
    const int32_t old = m_CurOrientation;
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(controller);
    InterfaceDidChangeOrientationFrom(old);
    Application::SetStatusBarOrientation(orientation);
    Transaction::Commit();
    GetShellNeighbours().FinishKeyboardReorientation();
}

void TolvaAppController::RecreateRenderingSurfaceIfNeeded()
{
    if (m_TolvaView)
        m_TolvaView->RecreateRenderingSurfaceIfNeeded();
}

void TolvaAppController::RecreateRenderingSurface()
{
    if (m_TolvaView)
        m_TolvaView->RecreateRenderingSurface();
}

UIWindow* TolvaAppController::GetWindow() const
{
    return m_Window.Get();
}

TolvaView* TolvaAppController::GetTolvaView() const
{
    return m_TolvaView.Get();
}

UIView* TolvaAppController::GetRootView() const
{
    return m_RootView.Get();
}

UIViewController* TolvaAppController::GetRootViewController() const
{
    return m_RootController.Get();
}

UIViewController* TolvaAppController::GetCachedViewController(int32_t index) const
{
    // An empty slot and an index outside 0 to 4 both give null.
    return index >= 0 && index < 5 ? m_ViewControllerForOrientation[index].Get() : nullptr;
}

UIView* TolvaGetMainView()
{
    TolvaAppController* controller = GetAppController();
    return controller != nullptr ? controller->GetTolvaView() : nullptr;
}

UIViewController* TolvaGetRootViewController()
{
    TolvaAppController* controller = GetAppController();
    return controller != nullptr ? controller->GetRootViewController() : nullptr;
}

void TolvaRefreshEnabledOrientations()
{
    // This can replace the root controller, so a pointer taken from TolvaGetRootViewController
    // before the call may no longer be the current root.
    if (TolvaAppController* controller = GetAppController())
        controller->ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
}

void TolvaNotifyHideHomeButtonChange()
{
    if (TolvaAppController* controller = GetAppController())
        controller->NotifyHideHomeButtonChange();
}

void TolvaNotifyDeferSystemGesturesChange()
{
    if (TolvaAppController* controller = GetAppController())
        controller->NotifyDeferSystemGesturesChange();
}
