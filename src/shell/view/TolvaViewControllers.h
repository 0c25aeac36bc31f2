#pragma once
// The view controllers that host the rendering view: the base answers the platform's
// questions from the player settings and reports rotations to the application controller;
// the default controller rotates to every orientation the engine enables, the four fixed
// ones keep one orientation each. Main thread only.
#include <cstdint>

#include "apple/UIViewController.h"

inline constexpr char kViewWillLayoutSubviewsNotice[] = "kTolvaViewWillLayoutSubviews";
inline constexpr char kViewDidLayoutSubviewsNotice[] = "kTolvaViewDidLayoutSubviews";
inline constexpr char kViewWillAppearNotice[] = "kTolvaViewWillAppear";
inline constexpr char kViewDidAppearNotice[] = "kTolvaViewDidAppear";
inline constexpr char kViewWillDisappearNotice[] = "kTolvaViewWillDisappear";
inline constexpr char kViewDidDisappearNotice[] = "kTolvaViewDidDisappear";
inline constexpr char kInterfaceWillChangeOrientationNotice[] = "kTolvaInterfaceWillChangeOrientation";
inline constexpr char kInterfaceDidChangeOrientationNotice[] = "kTolvaInterfaceDidChangeOrientation";
inline constexpr char kDefaultControllerNotAutorotatingMessage[] =
    "TolvaDefaultViewController should be used only if tolva is set to autorotate";

class TolvaViewControllerBase : public UIViewController
{
public:
    bool ShouldAutorotate() override { return true; }
    // "UIStatusBarHidden" of the information list, hidden when absent (read once).
    bool PrefersStatusBarHidden() override;
    // 1 (light content) for "UIStatusBarStyleLightContent", else 0 (read once).
    int PreferredStatusBarStyle() override;
    // Top 1, left 2, bottom 4, right 8 from the deferred-gesture settings.
    uint32_t PreferredScreenEdgesDeferringSystemGestures() override;
    bool PrefersHomeIndicatorAutoHidden() override;

    void ViewWillLayoutSubviews() override;
    void ViewDidLayoutSubviews() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;

    // Systems from 8.0 take the size transition; older ones the will / did pair.
    void ViewWillTransitionToSize(geom::Size size, TransitionCoordinator* coordinator) override;
    void WillRotateToInterfaceOrientation(int32_t orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(int32_t orientation) override;

    // The information list is read again on next use (tests).
    static void ResetCachedAnswersForTests();
};

class TolvaDefaultViewController : public TolvaViewControllerBase
{
public:
    uint32_t SupportedInterfaceOrientations() override;
};

// One fixed orientation: its mask, and the orientation it reports when it appears.
template<int32_t Orientation>
class TolvaFixedOrientationViewController : public TolvaViewControllerBase
{
public:
    uint32_t SupportedInterfaceOrientations() override { return 1u << Orientation; }
    void ViewWillAppear(bool animated) override;
};

typedef TolvaFixedOrientationViewController<1> TolvaPortraitOnlyViewController;
typedef TolvaFixedOrientationViewController<2> TolvaPortraitUpsideDownOnlyViewController;
typedef TolvaFixedOrientationViewController<3> TolvaLandscapeRightOnlyViewController;
typedef TolvaFixedOrientationViewController<4> TolvaLandscapeLeftOnlyViewController;

// The controller reports an orientation to the application controller before appearing.
void ReportAppOrientation(int32_t orientation);

template<int32_t Orientation>
void TolvaFixedOrientationViewController<Orientation>::ViewWillAppear(bool animated)
{
    ReportAppOrientation(Orientation);
    TolvaViewControllerBase::ViewWillAppear(animated);
}
