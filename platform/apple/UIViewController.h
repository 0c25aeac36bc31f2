#pragma once
// A controller of one view: its supported orientations, the status bar, home indicator and
// system-gesture answers, the view life-cycle methods and the rotation methods the platform
// calls. The platform's rotations are driven from outside (a test or the windowed mode):
// RotateWithTransform runs a size transition with a target transform, RotateTo the older
// will-rotate / did-rotate pair. Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "apple/Geometry.h"
#include "apple/RefCounted.h"

class UIView;

// Hands a rotation's target transform to the controller and runs its completions when
// the rotation has finished.
class TransitionCoordinator
{
public:
    explicit TransitionCoordinator(const geom::AffineTransform& target) : m_Target(target) {}
    geom::AffineTransform GetTargetTransform() const { return m_Target; }
    void AnimateAlongsideTransition(std::function<void()> completion) { m_Completions.push_back(std::move(completion)); }
    void Complete();

private:
    geom::AffineTransform m_Target;
    std::vector<std::function<void()>> m_Completions;
};

class UIViewController : public RefCounted
{
public:
    UIViewController();
    ~UIViewController() override;

    UIView* GetView() const { return m_View.Get(); }
    void SetView(UIView* view);
    // The orientation the platform shows the controller in (1 to 4); starts at portrait.
    int32_t GetInterfaceOrientation() const { return m_Orientation; }
    void SetInterfaceOrientation(int32_t orientation) { m_Orientation = orientation; }
    UIViewController* GetPresentedViewController() const { return m_Presented.Get(); }
    void PresentViewController(UIViewController* controller);

    // Orientation masks have the bit of each orientation code (portrait 2, upside down 4,
    // landscape right 8, landscape left 16).
    virtual uint32_t SupportedInterfaceOrientations() { return 26; }
    virtual bool ShouldAutorotate() { return true; }
    virtual bool PrefersStatusBarHidden() { return false; }
    virtual int PreferredStatusBarStyle() { return 0; }
    virtual uint32_t PreferredScreenEdgesDeferringSystemGestures() { return 0; }
    virtual bool PrefersHomeIndicatorAutoHidden() { return false; }
    void SetNeedsUpdateOfHomeIndicatorAutoHidden() { ++m_HomeIndicatorUpdates; }
    void SetNeedsUpdateOfScreenEdgesDeferringSystemGestures() { ++m_GestureUpdates; }
    int GetHomeIndicatorUpdates() const { return m_HomeIndicatorUpdates; }
    int GetGestureUpdates() const { return m_GestureUpdates; }

    virtual void ViewWillLayoutSubviews() {}
    virtual void ViewDidLayoutSubviews() {}
    virtual void ViewWillAppear(bool /*animated*/) {}
    virtual void ViewDidAppear(bool /*animated*/) {}
    virtual void ViewWillDisappear(bool /*animated*/) {}
    virtual void ViewDidDisappear(bool /*animated*/) {}

    // Rotation methods: the size transition of newer systems, the will / did pair of older.
    virtual void ViewWillTransitionToSize(geom::Size /*size*/, TransitionCoordinator* /*coordinator*/) {}
    virtual void WillRotateToInterfaceOrientation(int32_t /*orientation*/, double /*duration*/) {}
    virtual void DidRotateFromInterfaceOrientation(int32_t /*orientation*/) {}

    // The platform turns the controller: the transition with the target transform (null:
    // none), then the completions, then the new orientation.
    void RotateWithTransform(const geom::AffineTransform* target, int32_t newOrientation);
    // The older pair: will-rotate, the new orientation, did-rotate.
    void RotateTo(int32_t newOrientation);

    // The platform asks every controller again for its orientations (counted).
    static void AttemptRotationToDeviceOrientation();
    static int GetAttemptRotationCount();
    static void ResetAttemptRotationCount();

private:
    Retained<UIView> m_View;
    Retained<UIViewController> m_Presented;
    int32_t m_Orientation = 1;
    int m_HomeIndicatorUpdates = 0, m_GestureUpdates = 0;
};
