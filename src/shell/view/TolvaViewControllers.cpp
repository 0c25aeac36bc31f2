/*
 * Answers the system's questions about status bar, gestures and orientations, and passes
 * appearance, layout and rotation events on to the application. Appearance and layout events
 * become notices, sent after UIViewController has handled them. A rotation takes one of two routes
 * by system version: a size transition from 8.0 on, or the older will and did rotate pair. On both
 * routes the application controller hears of the change before and after it, keyboard
 * reorientation is bracketed around it, and animations are switched back on at the end.
 */
#include "shell/view/TolvaViewControllers.h"

#include "apple/Bundle.h"
#include "apple/NotificationCenter.h"
#include "apple/UIView.h"
#include "shell/app/ShellAssert.h"
#include "shell/app/ShellState.h"
#include "shell/app/TolvaAppController.h"
#include "shell/device/ShellEnvironment.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/ShellNeighbours.h"
#include "shell/view/OrientationSupport.h"

namespace
{
// -1: not read yet.
int gStatusBarHidden = -1;
int gStatusBarStyle = -1;

// Observers learn which controller hosts the game from the notice: the current root one.
void Post(const char* notice)
{
    NotificationCenter::GetDefault().Post(notice, TolvaGetRootViewController());
}
} // namespace

bool TolvaViewControllerBase::PrefersStatusBarHidden()
{
    if (gStatusBarHidden < 0)
    {
        const PropertyList* value = GetMainBundle().GetInfoValue("UIStatusBarHidden");
        // A missing key hides the status bar. The answer is stored as 0 or 1, so the bundle is
        // read only once.
        gStatusBarHidden = value == nullptr || value->AsBoolean();
    }
    return gStatusBarHidden != 0;
}

int TolvaViewControllerBase::PreferredStatusBarStyle()
{
    if (gStatusBarStyle < 0)
    {
        const PropertyList* value = GetMainBundle().GetInfoValue("UIStatusBarStyle");
        // Only the exact light-content name gives 1; a missing key or another name gives 0.
        gStatusBarStyle = value != nullptr && value->AsString() == "UIStatusBarStyleLightContent" ? 1 : 0;
    }
    return gStatusBarStyle;
}

uint32_t TolvaViewControllerBase::PreferredScreenEdgesDeferringSystemGestures()
{
    // The bits are top 1, left 2, bottom 4 and right 8, so top with bottom gives 5.
    return (DeferSystemGesturesTop() ? 1u : 0u) | (DeferSystemGesturesLeft() ? 2u : 0u) | (DeferSystemGesturesBottom() ? 4u : 0u) |
           (DeferSystemGesturesRight() ? 8u : 0u);
}

bool TolvaViewControllerBase::PrefersHomeIndicatorAutoHidden()
{
    return HideHomeIndicator();
}

void TolvaViewControllerBase::ViewWillLayoutSubviews()
{
    UIViewController::ViewWillLayoutSubviews();
    Post(kViewWillLayoutSubviewsNotice);
}

void TolvaViewControllerBase::ViewDidLayoutSubviews()
{
    UIViewController::ViewDidLayoutSubviews();
    Post(kViewDidLayoutSubviewsNotice);
}

void TolvaViewControllerBase::ViewWillAppear(bool animated)
{
    UIViewController::ViewWillAppear(animated);
    Post(kViewWillAppearNotice);
}

void TolvaViewControllerBase::ViewDidAppear(bool animated)
{
    UIViewController::ViewDidAppear(animated);
    Post(kViewDidAppearNotice);
}

void TolvaViewControllerBase::ViewWillDisappear(bool animated)
{
    UIViewController::ViewWillDisappear(animated);
    Post(kViewWillDisappearNotice);
}

void TolvaViewControllerBase::ViewDidDisappear(bool animated)
{
    UIViewController::ViewDidDisappear(animated);
    Post(kViewDidDisappearNotice);
}

void TolvaViewControllerBase::ViewWillTransitionToSize(geom::Size size, TransitionCoordinator* coordinator)
{
    if (GetShellState().systemAtLeast8_0)
    {
        const int32_t current = InterfaceOrientationOf(this);
        // Without a coordinator the zero transform has an angle of 0, so next equals current.
        const int32_t next = OrientationAfterTransform(current, coordinator != nullptr ? coordinator->GetTargetTransform() : geom::kZeroTransform);
        TolvaAppController* app = GetAppController();
        // The mask has bit n for orientation n, so turning to 3 needs bit 8. A turn to an
        // unsupported orientation still reaches UIViewController below, but the application isn't
        // told.
        if ((SupportedInterfaceOrientations() & (1u << next)) != 0 && app != nullptr)
        {
            UIView::SetAnimationsEnabled(TolvaUseOSAutorotation());
            GetShellNeighbours().StartKeyboardReorientation();
            app->InterfaceWillChangeOrientationTo(next);
            if (coordinator != nullptr)
            {
                // The block holds a reference so the controller outlives the transition. The old
                // orientation is captured as a value because the controller may report the new one
                // by the time the block runs.
                Retained<UIViewController> self = Retained<UIViewController>::Retain(this);
                coordinator->AnimateAlongsideTransition([self, current] {
                    if (UIView* view = self->GetView())
                        view->SetNeedsLayout();
                    // Fetched again rather than captured, as the application controller may be
                    // gone by then.
                    if (TolvaAppController* controller = GetAppController())
                        controller->InterfaceDidChangeOrientationFrom(current);
                    GetShellNeighbours().FinishKeyboardReorientation();
                    UIView::SetAnimationsEnabled(true);
                });
            }
        }
    }
    UIViewController::ViewWillTransitionToSize(size, coordinator);
}

void TolvaViewControllerBase::WillRotateToInterfaceOrientation(int32_t orientation, double duration)
{
    if (!GetShellState().systemAtLeast8_0)
    {
        UIView::SetAnimationsEnabled(TolvaUseOSAutorotation());
        // Runs in the reverse of the usual notice order: the application controller and keyboard
        // are told first, then observers of the notice.
        if (TolvaAppController* app = GetAppController())
            app->InterfaceWillChangeOrientationTo(orientation);
        GetShellNeighbours().StartKeyboardReorientation();
        Post(kInterfaceWillChangeOrientationNotice);
    }
    UIViewController::WillRotateToInterfaceOrientation(orientation, duration);
}

void TolvaViewControllerBase::DidRotateFromInterfaceOrientation(int32_t orientation)
{
    if (!GetShellState().systemAtLeast8_0)
    {
        // The layout runs at once rather than being scheduled, so the view has its new size before
        // the application controller is told the rotation is over.
        if (UIView* view = GetView())
            view->LayoutSubviews();
        if (TolvaAppController* app = GetAppController())
            app->InterfaceDidChangeOrientationFrom(orientation);
        GetShellNeighbours().FinishKeyboardReorientation();
        UIView::SetAnimationsEnabled(true);
        Post(kInterfaceDidChangeOrientationNotice);
    }
    UIViewController::DidRotateFromInterfaceOrientation(orientation);
}

void TolvaViewControllerBase::ResetCachedAnswersForTests()
{
    // Back to the unread mark, so the next question reads the bundle again.
    gStatusBarHidden = gStatusBarStyle = -1;
}

uint32_t TolvaDefaultViewController::SupportedInterfaceOrientations()
{
    // The mask is still returned if the assertion report comes back.
    if (!TolvaIsAutorotating())
        ShellAssertionFailure(kDefaultControllerNotAutorotatingMessage);
    return EnabledAutorotationMask();
}

void ReportAppOrientation(int32_t orientation)
{
    // Without an application controller the orientation is dropped, not kept for later.
    if (TolvaAppController* app = GetAppController())
        app->UpdateAppOrientation(orientation);
}
