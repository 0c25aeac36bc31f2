/*
 * Implements the view tree together with the touches, windows and transactions that work on it. A
 * parent holds references to its subviews and recognizers, while their pointers back to it are
 * bare and must be cleared whenever the tie ends. A view stores bounds, centre and transform, and
 * its frame is worked out from them. Windows tell their root controller about appearance and
 * layout, and LayoutWindow drives the layout of the whole tree. The key window, the animation
 * switch and the transaction depth are process-wide.
 */
#include "apple/UIView.h"

#include <algorithm>
#include <cmath>

#include "apple/UIViewController.h"

namespace
{
bool gAnimationsEnabled = true;
int gTransactionDepth = 0;
std::function<void(bool)>& TransactionObserver()
{
    static std::function<void(bool)> observer;
    return observer;
}
} // namespace

void UITouch::Update(int phase, geom::Point location, double timestamp)
{
    // A new touch is already in the began phase, so its first began report has no earlier location
    // and uses the same point for both. Later reports keep the old location.
    m_Previous = m_Phase == kBegan && phase == kBegan ? location : m_Location;
    m_Phase = phase;
    m_Location = location;
    m_Timestamp = timestamp;
}

// Goes through window coordinates: x 5 in a view whose origin is at 100 is 65 in a view whose
// origin is at 40. A null target leaves the point in the touch's own view.
geom::Point UITouch::Convert(geom::Point p, const UIView* to) const
{
    if (to == nullptr || to == m_View || m_View == nullptr)
        return p;
    const geom::Point from = m_View->GetOriginInWindow();
    const geom::Point target = to->GetOriginInWindow();
    return geom::Point{p.x + from.x - target.x, p.y + from.y - target.y};
}

UIView::UIView(const geom::Rect& frame)
{
    m_Bounds = geom::Rect{{0, 0}, frame.size};
    m_Center = geom::Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

UIView::~UIView()
{
    // Others may still hold these children and recognizers, which would otherwise point at a
    // destroyed view.
    for (const Retained<UIView>& view : m_Subviews)
        view->m_Superview = nullptr;
    for (const Retained<UIGestureRecognizer>& recognizer : m_Recognizers)
        recognizer->m_View = nullptr;
}

void UIView::SetBounds(const geom::Rect& bounds)
{
    // Moving only the bounds origin asks for no layout.
    if (!(bounds.size == m_Bounds.size))
        m_NeedsLayout = true;
    m_Bounds = bounds;
}

// Gives the upright box around the transformed bounds. With a quarter turn (a 0, b 1, c -1, d 0),
// bounds of 100 x 50 give a frame of 50 x 100 around the same centre.
geom::Rect UIView::GetFrame() const
{
    const double w = m_Bounds.size.width, h = m_Bounds.size.height;
    const geom::AffineTransform& t = m_Transform;
    const double fw = std::fabs(w * t.a) + std::fabs(h * t.c);
    const double fh = std::fabs(w * t.b) + std::fabs(h * t.d);
    return geom::Rect{{m_Center.x - fw / 2, m_Center.y - fh / 2}, {fw, fh}};
}

void UIView::SetFrame(const geom::Rect& frame)
{
    m_Center = geom::Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    SetBounds(geom::Rect{m_Bounds.origin, frame.size});
}

void UIView::SetSafeAreaInsets(const geom::EdgeInsets& insets)
{
    if (insets == m_SafeArea)
        return;
    // Stored before the call so that an override reads the new insets.
    m_SafeArea = insets;
    SafeAreaInsetsDidChange();
}

void UIView::AddSubview(UIView* view)
{
    if (view == nullptr || view == this)
        return;
    // The old parent may hold the last reference, so one is taken before the view leaves it.
    // Adding a view again to the same parent moves it to the end of the list.
    Retained<UIView> held = Retained<UIView>::Retain(view);
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(held);
}

void UIView::BringSubviewToFront(UIView* view)
{
    auto it = std::find_if(m_Subviews.begin(), m_Subviews.end(), [view](const Retained<UIView>& v) { return v.Get() == view; });
    if (it == m_Subviews.end())
        return;
    Retained<UIView> held = *it;
    m_Subviews.erase(it);
    m_Subviews.push_back(held);
}

void UIView::RemoveFromSuperview()
{
    UIView* parent = m_Superview;
    if (parent == nullptr)
        return;
    m_Superview = nullptr;
    // The parent's reference may be the last one: released after the call returns.
    Retained<UIView> held = Retained<UIView>::Retain(this);
    auto& siblings = parent->m_Subviews;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const Retained<UIView>& v) { return v.Get() == this; }), siblings.end());
}

void UIView::LayoutIfNeeded()
{
    if (!m_NeedsLayout)
        return;
    // Cleared before the call, so a resize of this view during its own layout marks it for another
    // pass.
    m_NeedsLayout = false;
    LayoutSubviews();
}

void UIView::SetTraitCollection(const TraitCollection& traits)
{
    const TraitCollection previous = m_Traits;
    m_Traits = traits;
    if (previous.forceTouchCapability != traits.forceTouchCapability)
        TraitCollectionDidChange(previous);
}

// Recognizers get the touches before the view itself. The copied list also holds references, so a
// recognizer removed on the way stays alive until the end. Stationary touches are not delivered.
void UIView::DeliverTouches(int phase, const TouchSet& touches, const UIEvent* event)
{
    // A recognizer may remove itself: go over a copy.
    const std::vector<Retained<UIGestureRecognizer>> recognizers = m_Recognizers;
    for (const Retained<UIGestureRecognizer>& r : recognizers)
    {
        switch (phase)
        {
        case UITouch::kBegan: r->TouchesBegan(touches, event); break;
        case UITouch::kMoved: r->TouchesMoved(touches, event); break;
        case UITouch::kEnded: r->TouchesEnded(touches, event); break;
        case UITouch::kCancelled: r->TouchesCancelled(touches, event); break;
        default: break;
        }
    }
    switch (phase)
    {
    case UITouch::kBegan: TouchesBegan(touches, event); break;
    case UITouch::kMoved: TouchesMoved(touches, event); break;
    case UITouch::kEnded: TouchesEnded(touches, event); break;
    case UITouch::kCancelled: TouchesCancelled(touches, event); break;
    default: break;
    }
}

void UIView::AddGestureRecognizer(UIGestureRecognizer* recognizer)
{
    if (recognizer == nullptr || recognizer->m_View == this)
        return;
    if (recognizer->m_View != nullptr)
        recognizer->m_View->RemoveGestureRecognizer(recognizer);
    recognizer->m_View = this;
    m_Recognizers.push_back(Retained<UIGestureRecognizer>::Retain(recognizer));
}

void UIView::RemoveGestureRecognizer(UIGestureRecognizer* recognizer)
{
    auto it = std::find_if(m_Recognizers.begin(), m_Recognizers.end(), [recognizer](const auto& r) { return r.Get() == recognizer; });
    if (it == m_Recognizers.end())
        return;
    // Cleared before the erase, which may destroy the recognizer.
    recognizer->m_View = nullptr;
    m_Recognizers.erase(it);
}

// Adds up frame origins until it reaches the view without a parent, whose own origin is not
// counted. A button at (10, 5) in a panel at (20, 30) of a window gives (30, 35).
geom::Point UIView::GetOriginInWindow() const
{
    geom::Point origin;
    for (const UIView* view = this; view->m_Superview != nullptr; view = view->m_Superview)
    {
        const geom::Rect frame = view->GetFrame();
        origin.x += frame.origin.x;
        origin.y += frame.origin.y;
    }
    return origin;
}

void UIView::SetAnimationsEnabled(bool enabled)
{
    gAnimationsEnabled = enabled;
}

bool UIView::AreAnimationsEnabled()
{
    return gAnimationsEnabled;
}

UIWindow::UIWindow(const geom::Rect& frame) : UIView(frame) {}

namespace
{
// The window that last became key; a window going away stops being it.
UIWindow* gKeyWindow = nullptr;
} // namespace

UIWindow* UIWindow::GetKeyWindow() { return gKeyWindow; }

UIWindow::~UIWindow()
{
    if (gKeyWindow == this)
        gKeyWindow = nullptr;
}

void UIWindow::SetRootViewController(UIViewController* controller)
{
    if (controller == m_Root.Get())
        return;
    // Keeps the old controller alive for ViewDidDisappear, which comes after the swap. Appearance
    // calls are made only if this window has become key; otherwise the new root gets them from
    // MakeKeyAndVisible.
    Retained<UIViewController> old = m_Root;
    if (old && m_Key)
        old->ViewWillDisappear(false);
    m_Root = Retained<UIViewController>::Retain(controller);
    if (old && m_Key)
        old->ViewDidDisappear(false);
    if (m_Root && m_Key)
    {
        m_Root->ViewWillAppear(false);
        m_Root->ViewDidAppear(false);
    }
}

void UIWindow::MakeKeyAndVisible()
{
    SetHidden(false);
    if (m_Key)
        return;
    m_Key = true;
    gKeyWindow = this;
    if (m_Root)
    {
        m_Root->ViewWillAppear(false);
        m_Root->ViewDidAppear(false);
    }
}

void UIWindow::LayoutWindow()
{
    if (m_Root)
        m_Root->ViewWillLayoutSubviews();
    LayoutSubviews();
    // The views lay out from the top down; a view's layout may change the list.
    std::vector<Retained<UIView>> pending(GetSubviews().rbegin(), GetSubviews().rend());
    // A stack filled in reverse, so views come off in list order, parents before children: with A
    // holding A1, and B beside A, the order is A, A1, B. Children are read after their parent's
    // layout, so subviews it has just added are included.
    while (!pending.empty())
    {
        Retained<UIView> view = pending.back();
        pending.pop_back();
        view->SetNeedsLayout();
        view->LayoutIfNeeded();
        for (auto it = view->GetSubviews().rbegin(); it != view->GetSubviews().rend(); ++it)
            pending.push_back(*it);
    }
    if (m_Root)
        m_Root->ViewDidLayoutSubviews();
}

void Transaction::Begin()
{
    ++gTransactionDepth;
    if (TransactionObserver())
        TransactionObserver()(true);
}

void Transaction::Commit()
{
    // A Commit without a Begin leaves the depth at 0 but still reaches the observer, which sees
    // the depth already updated.
    if (gTransactionDepth > 0)
        --gTransactionDepth;
    if (TransactionObserver())
        TransactionObserver()(false);
}

int Transaction::GetDepth()
{
    return gTransactionDepth;
}

void Transaction::SetObserver(std::function<void(bool)> observer)
{
    TransactionObserver() = std::move(observer);
}
