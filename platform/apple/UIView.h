#pragma once
// The view layer's rectangles: a view with its bounds, frame, transform, content scale,
// safe-area insets, subviews, trait collection and gesture recognizers, and the touch methods
// a subclass overrides; the window that shows a root view controller on a screen; the
// process-wide animation switch and the transaction that groups view changes. Views are
// shared objects (a superview holds its subviews). Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apple/Geometry.h"
#include "apple/RefCounted.h"
#include "apple/UITouch.h"

class UIScreen;
class UIView;
class UIViewController;

struct TraitCollection
{
    int forceTouchCapability = 0;
};

// Sees the touches of the view it is attached to before the view does.
class UIGestureRecognizer : public RefCounted
{
public:
    virtual void TouchesBegan(const TouchSet&, const UIEvent*) {}
    virtual void TouchesMoved(const TouchSet&, const UIEvent*) {}
    virtual void TouchesEnded(const TouchSet&, const UIEvent*) {}
    virtual void TouchesCancelled(const TouchSet&, const UIEvent*) {}
    UIView* GetView() const { return m_View; }

private:
    friend class UIView;
    UIView* m_View = nullptr;
};

// Autoresizing: flexible width (2) and flexible height (16).
inline constexpr uint32_t kFlexibleWidthAndHeight = 18;

class UIView : public RefCounted
{
public:
    explicit UIView(const geom::Rect& frame = geom::Rect());
    ~UIView() override;

    geom::Rect GetBounds() const { return m_Bounds; }
    // A new bounds size marks the view for layout.
    void SetBounds(const geom::Rect& bounds);
    // The frame: the bounds around the centre, turned by the transform.
    geom::Rect GetFrame() const;
    void SetFrame(const geom::Rect& frame);
    geom::AffineTransform GetTransform() const { return m_Transform; }
    void SetTransform(const geom::AffineTransform& transform) { m_Transform = transform; }
    double GetContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(double scale) { m_ContentScale = scale; }
    geom::EdgeInsets GetSafeAreaInsets() const { return m_SafeArea; }
    // A change calls SafeAreaInsetsDidChange.
    void SetSafeAreaInsets(const geom::EdgeInsets& insets);

    bool IsMultipleTouchEnabled() const { return m_MultipleTouch; }
    void SetMultipleTouchEnabled(bool enabled) { m_MultipleTouch = enabled; }
    bool IsExclusiveTouch() const { return m_ExclusiveTouch; }
    void SetExclusiveTouch(bool exclusive) { m_ExclusiveTouch = exclusive; }
    uint32_t GetAutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(uint32_t mask) { m_AutoresizingMask = mask; }
    bool GetAutoresizesSubviews() const { return m_AutoresizesSubviews; }
    void SetAutoresizesSubviews(bool on) { m_AutoresizesSubviews = on; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }

    // The hierarchy.
    UIView* GetSuperview() const { return m_Superview; }
    const std::vector<Retained<UIView>>& GetSubviews() const { return m_Subviews; }
    // Moves the view here from any other superview, on top.
    void AddSubview(UIView* view);
    void BringSubviewToFront(UIView* view);
    void RemoveFromSuperview();

    // Layout: SetNeedsLayout marks the view, LayoutIfNeeded runs LayoutSubviews once.
    virtual void LayoutSubviews() {}
    void SetNeedsLayout() { m_NeedsLayout = true; }
    bool NeedsLayout() const { return m_NeedsLayout; }
    void LayoutIfNeeded();
    // Sent by the rendering view after its layout to every subview (nothing by default).
    virtual void OnTolvaUpdateViewLayout() {}
    virtual void SafeAreaInsetsDidChange() {}

    // Traits: a change calls TraitCollectionDidChange with the previous collection.
    TraitCollection GetTraitCollection() const { return m_Traits; }
    void SetTraitCollection(const TraitCollection& traits);
    virtual void TraitCollectionDidChange(const TraitCollection& /*previous*/) {}

    // Touches as the platform delivers them: the recognizers first, then the view's methods.
    virtual void TouchesBegan(const TouchSet&, const UIEvent*) {}
    virtual void TouchesMoved(const TouchSet&, const UIEvent*) {}
    virtual void TouchesEnded(const TouchSet&, const UIEvent*) {}
    virtual void TouchesCancelled(const TouchSet&, const UIEvent*) {}
    void DeliverTouches(int phase, const TouchSet& touches, const UIEvent* event);
    void AddGestureRecognizer(UIGestureRecognizer* recognizer);
    void RemoveGestureRecognizer(UIGestureRecognizer* recognizer);
    const std::vector<Retained<UIGestureRecognizer>>& GetGestureRecognizers() const { return m_Recognizers; }

    // The view's origin in its window's coordinates (frames added up, transforms ignored).
    geom::Point GetOriginInWindow() const;

    // The process-wide animation switch.
    static void SetAnimationsEnabled(bool enabled);
    static bool AreAnimationsEnabled();

private:
    geom::Rect m_Bounds;
    geom::Point m_Center;
    geom::AffineTransform m_Transform;
    double m_ContentScale = 1;
    geom::EdgeInsets m_SafeArea;
    bool m_MultipleTouch = false, m_ExclusiveTouch = false, m_AutoresizesSubviews = true, m_Hidden = false;
    bool m_NeedsLayout = true;
    uint32_t m_AutoresizingMask = 0;
    UIView* m_Superview = nullptr;
    std::vector<Retained<UIView>> m_Subviews;
    std::vector<Retained<UIGestureRecognizer>> m_Recognizers;
    TraitCollection m_Traits;
};

// A view that shows one image (here only the image's name: nothing is drawn).
class UIImageView : public UIView
{
public:
    explicit UIImageView(const geom::Rect& frame = geom::Rect()) : UIView(frame) {}
    // The file or catalog name the image came from; empty for none.
    const std::string& GetImage() const { return m_Image; }
    void SetImage(std::string image) { m_Image = std::move(image); }

private:
    std::string m_Image;
};

class UIWindow : public UIView
{
public:
    explicit UIWindow(const geom::Rect& frame = geom::Rect());
    ~UIWindow() override;
    UIViewController* GetRootViewController() const { return m_Root.Get(); }
    // The old root disappears and the new one appears when the window is visible.
    void SetRootViewController(UIViewController* controller);
    UIScreen* GetScreen() const { return m_Screen; }
    void SetScreen(UIScreen* screen) { m_Screen = screen; }
    void MakeKeyAndVisible();
    bool IsKeyWindow() const { return m_Key; }
    // The application's key window: the last window made key that still exists; null before.
    static UIWindow* GetKeyWindow();
    // The platform lays the window out (its views and its root controller's).
    void LayoutWindow();

private:
    Retained<UIViewController> m_Root;
    UIScreen* m_Screen = nullptr;
    bool m_Key = false;
};

// Groups view changes into one animation step; nesting counts.
namespace Transaction
{
void Begin();
void Commit();
int GetDepth();
// Told of each begin (true) and commit (false); null removes it (tests).
void SetObserver(std::function<void(bool begin)> observer);
}
