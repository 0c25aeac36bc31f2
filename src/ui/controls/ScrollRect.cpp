/*
 * Measures a content rectangle against a view rectangle, both in the view's local space, and turns
 * the difference into a 0 to 1 scroll position per axis, into content movement and into scrollbar
 * size and value. Setters only request a rebuild. Rebuild then caches scrollbar data before
 * layout, and after layout it refreshes the bounds, updates the bars and takes a snapshot.
 * ApplyHorizontal and ApplyVertical fit the view and the bars around each other using that cached
 * data. Nearly every calculation reads m_ViewBounds and m_ContentBounds, so these must be
 * refreshed after anything that moves or resizes the view or the content.
 */
#include "ui/controls/ScrollRect.h"

#include <cmath>

#include "api/math/Mathf.h"
#include "api/math/Matrix4x4.h"
#include "api/objects/GameObject.h"
#include "api/runtime/Application.h"
#include "api/ui/Canvas.h"
#include "ui/core/PropertySetter.h"
#include "ui/layout/LayoutRebuildTask.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// The view's anchors, position and size; the x and the y parts of a scrollbar's.
constexpr int32_t kDrivenView = 16134;
constexpr int32_t kDrivenBarX = 5378;
constexpr int32_t kDrivenBarY = 10756;

// Liveness is decided by Object's own conversion, not by looking at the Ref, so every check here
// follows the same rule.
bool ScrollAlive(const Ref<Object>& object) { return Object::op_Implicit(object); }

// Gives null for a missing bar, so the cached rectangles need a ScrollAlive test of their own
// before use.
Ref<RectTransform> ScrollbarRectOf(const Ref<Scrollbar>& bar)
{
    if (!ScrollAlive(bar))
        return nullptr;
    return cilnat::As<RectTransform>(bar->get_transform());
}

Vector2 ScrollWithX(Vector2 v, float x) { return Vector2(x, v.y); }
Vector2 ScrollWithY(Vector2 v, float y) { return Vector2(v.x, y); }
} // namespace

// The two listeners are created once and kept, because removing a listener takes the same object
// that was added. The four-element corner array is reused by each content measurement.
ScrollRect::ScrollRect()
    : m_OnValueChanged(cilnat::NewObject<ScrollRectChangedEvent>()),
      m_Corners(cilnat::Array<Vector3>::New(4)),
      m_HorizontalListener(ScrollbarListener::New(this, &ScrollRect::OnHorizontalScrollbar)),
      m_VerticalListener(ScrollbarListener::New(this, &ScrollRect::OnVerticalScrollbar))
{
}

void ScrollRect::set_viewport(Ref<RectTransform> value)
{
    m_Viewport = value;
    MarkDirtyAndRecache();
}

// Shared by both axes, which is why the field comes in by reference. The listener must leave the
// old bar before the field is overwritten; afterwards the old bar can no longer be reached from
// here and would go on moving this content.
void ScrollRect::SwapScrollbar(Ref<Scrollbar>& field, const Ref<Scrollbar>& value, const Ref<ScrollbarListener>& listener)
{
    if (ScrollAlive(field))
        field->get_onValueChanged()->RemoveListener(listener);
    field = value;
    if (ScrollAlive(field))
        field->get_onValueChanged()->AddListener(listener);
    MarkDirtyAndRecache();
}

void ScrollRect::set_horizontalScrollbar(Ref<Scrollbar> value) { SwapScrollbar(m_HorizontalScrollbar, value, m_HorizontalListener); }
void ScrollRect::set_verticalScrollbar(Ref<Scrollbar> value) { SwapScrollbar(m_VerticalScrollbar, value, m_VerticalListener); }

void ScrollRect::set_horizontalScrollbarVisibility(ScrollbarVisibility value)
{
    // The visibility mode feeds the cached expand flags, so a plain layout mark would not be
    // enough.
    m_HorizontalScrollbarVisibility = value;
    MarkDirtyAndRecache();
}

void ScrollRect::set_verticalScrollbarVisibility(ScrollbarVisibility value)
{
    m_VerticalScrollbarVisibility = value;
    MarkDirtyAndRecache();
}

void ScrollRect::set_horizontalScrollbarSpacing(float value)
{
    // Spacing is read directly during layout and never cached, so MarkDirty suffices.
    m_HorizontalScrollbarSpacing = value;
    MarkDirty();
}

void ScrollRect::set_verticalScrollbarSpacing(float value)
{
    m_VerticalScrollbarSpacing = value;
    MarkDirty();
}

// The axes are applied one after the other. Each call refreshes the bounds itself, so the second
// works from the position the first one left.
void ScrollRect::set_normalized(Vector2 value)
{
    SetNormalized(value.x, 0);
    SetNormalized(value.y, 1);
}

Ref<RectTransform> ScrollRect::get_viewRect()
{
    // Resolved once; a later viewport is not taken up until this one is destroyed.
    if (Object::op_Equality(m_ViewRect, nullptr))
        m_ViewRect = m_Viewport;
    // Without a viewport the object's own rectangle is the view. It is not its own child, so
    // CacheLayoutData then leaves both expand flags off.
    if (Object::op_Equality(m_ViewRect, nullptr))
        m_ViewRect = cilnat::Cast<RectTransform>(Component::get_transform());
    return m_ViewRect;
}

Ref<RectTransform> ScrollRect::get_rectTransform()
{
    if (Object::op_Equality(m_Rect, nullptr))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

// Missing content counts as inactive, which turns MarkDirty and MarkDirtyAndRecache into no-ops.
bool ScrollRect::IsActive() { return UIBehaviourBase::IsActive() && ScrollAlive(m_Content); }

bool ScrollRect::get_horizontalNeeded()
{
    // Outside play mode the bar is reported as needed whatever the content size.
    if (!Application::get_isPlaying())
        return true;
    // Compares the stored bounds, so the caller must have refreshed them. The margin absorbs
    // rounding: with a view of 300, content of 300.005 needs no bar and content of 300.02 does.
    return m_ContentBounds.get_size().x > m_ViewBounds.get_size().x + 0.01f;
}

bool ScrollRect::get_verticalNeeded()
{
    if (!Application::get_isPlaying())
        return true;
    return m_ContentBounds.get_size().y > m_ViewBounds.get_size().y + 0.01f;
}

void ScrollRect::MarkDirty()
{
    if (IsActive())
        LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

void ScrollRect::MarkDirtyAndRecache()
{
    if (!IsActive())
        return;
    // Registration is what brings the Rebuild call, whose first stage recaches the bar rectangles,
    // flags and sizes.
    CanvasRebuildRegistry::RegisterForLayoutRebuild(Ref<IRebuildElement>(this));
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

// Forces a canvas update when positions are set before the first completed layout, since the
// bounds would otherwise come from rectangles not yet laid out. It is skipped while a layout
// rebuild runs, so that no update is started from inside one.
void ScrollRect::EnsureLayoutDone()
{
    if (!m_LayoutDone && !CanvasRebuildRegistry::IsLayoutRebuildRunning())
        Canvas::UpdateCanvasesNow();
}

void ScrollRect::Rebuild(CanvasUpdateStage executing)
{
    if (executing == CanvasUpdateStage::BeforeLayout)
        CacheLayoutData();
    else if (executing == CanvasUpdateStage::AfterLayout)
    {
        // The bounds come first because both the bars and the snapshot are taken from them.
        RefreshBounds();
        SyncScrollbars(Vector2(0.0f, 0.0f));
        StorePrevState();
        m_LayoutDone = true;
    }
}

void ScrollRect::CacheLayoutData()
{
    m_HScrollbarRect = ScrollbarRectOf(m_HorizontalScrollbar);
    m_VScrollbarRect = ScrollbarRectOf(m_VerticalScrollbar);
    Ref<Transform> own = Component::get_transform();
    // Expansion needs the view and every existing bar to be direct children of this object,
    // because their anchors and sizes are later set as if they shared one parent. A missing bar
    // does not block the other one.
    const bool viewIsChild = Object::op_Equality(get_viewRect()->get_parent(), own);
    const bool hIsChild = !ScrollAlive(m_HScrollbarRect) || Object::op_Equality(m_HScrollbarRect->get_parent(), own);
    const bool vIsChild = !ScrollAlive(m_VScrollbarRect) || Object::op_Equality(m_VScrollbarRect->get_parent(), own);
    const bool allChildren = viewIsChild && hIsChild && vIsChild;
    m_HScrollbarExpands = allChildren && ScrollAlive(m_HScrollbarRect) &&
                          m_HorizontalScrollbarVisibility == ScrollbarVisibility::HideAndExpandView;
    m_VScrollbarExpands = allChildren && ScrollAlive(m_VScrollbarRect) &&
                          m_VerticalScrollbarVisibility == ScrollbarVisibility::HideAndExpandView;
    m_HScrollbarHeight = ScrollAlive(m_HScrollbarRect) ? m_HScrollbarRect->get_rect().get_height() : 0.0f;
    m_VScrollbarWidth = ScrollAlive(m_VScrollbarRect) ? m_VScrollbarRect->get_rect().get_width() : 0.0f;
}

Bounds ScrollRect::ViewBoundsNow()
{
    const Rect view = get_viewRect()->get_rect();
    return Bounds(Vector3(view.get_center().x, view.get_center().y, 0.0f), Vector3(view.get_width(), view.get_height(), 0.0f));
}

// Without content the result is a zero-sized box at the origin.
Bounds ScrollRect::ContentBoundsInView()
{
    if (!ScrollAlive(m_Content))
        return Bounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    m_Content->GetCornersInWorldSpace(m_Corners);
    const Matrix4x4 toView = get_viewRect()->get_worldToLocalMatrix();
    // Starting from inverted extremes lets the first corner replace both values. All four corners
    // are needed because a rotated content has its extremes at any of them.
    Vector3 min(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    Vector3 max(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 corner = toView.MultiplyPoint3x4((*m_Corners)[i]);
        min = Vector3::Min(corner, min);
        max = Vector3::Max(corner, max);
    }
    Bounds bounds;
    bounds.SetMinMax(min, max);
    return bounds;
}

// Grows content smaller than the view to the view's size, keeping the pivot point in place. With a
// view of 300 and content from 0 to 100 at pivot 0, the excess is 200 and the centre moves from 50
// to 150, so the box becomes 0 to 300 and its left edge stays put.
void ScrollRect::ExpandToView(const Bounds& viewBounds, Vector2 pivot, Vector3& size, Vector3& position)
{
    const Vector3 viewSize = viewBounds.get_size();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const float excess = viewSize.get_Item(axis) - size.get_Item(axis);
        if (excess <= 0.0f)
            continue;
        position.set_Item(axis, position.get_Item(axis) - excess * (pivot.get_Item(axis) - 0.5f));
        size.set_Item(axis, viewSize.get_Item(axis));
    }
}

void ScrollRect::RefreshBounds()
{
    m_ViewBounds = ViewBoundsNow();
    m_ContentBounds = ContentBoundsInView();
    if (!ScrollAlive(m_Content))
        return;
    Vector3 size = m_ContentBounds.get_size();
    Vector3 centre = m_ContentBounds.get_center();
    // After this step the stored content is at least as large as the view on both axes, so the
    // hidden length is not negative.
    ExpandToView(m_ViewBounds, m_Content->get_pivot(), size, centre);
    m_ContentBounds.set_size(size);
    m_ContentBounds.set_center(centre);
}

// Returns the correction that closes any gap between content and view edges once delta is applied.
// With a view of 0 to 300, content of 0 to 500 and a delta of 40, the left edge lands at 40 and
// the x correction is -40. A disabled axis gets no correction.
Vector2 ScrollRect::OffsetToLimits(Vector2 delta)
{
    Vector2 offset(0.0f, 0.0f);
    if (m_MovementType == MovementType::Unrestricted)
        return offset;
    const Vector2 min = Vector2::op_Implicit(m_ContentBounds.get_min()) + delta;
    const Vector2 max = Vector2::op_Implicit(m_ContentBounds.get_max()) + delta;
    const Vector3 viewMin = m_ViewBounds.get_min();
    const Vector3 viewMax = m_ViewBounds.get_max();
    if (m_Horizontal)
    {
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (m_Vertical)
    {
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// The position is the length hidden before the view's lower edge divided by the total hidden
// length. With a view of 0 to 300 and content of -50 to 450, that is 50 / 200 = 0.25.
float ScrollRect::NormalizedOnAxis(int32_t axis)
{
    RefreshBounds();
    const float contentSize = m_ContentBounds.get_size().get_Item(axis);
    const float viewSize = m_ViewBounds.get_size().get_Item(axis);
    const float contentMin = m_ContentBounds.get_min().get_Item(axis);
    const float viewMin = m_ViewBounds.get_min().get_Item(axis);
    // Nothing is hidden here, so the division below would have a zero divisor; the answer is one
    // end or the other.
    if (contentSize <= viewSize)
        return viewMin > contentMin ? 1.0f : 0.0f;
    return (viewMin - contentMin) / (contentSize - viewSize);
}

// The inverse of NormalizedOnAxis. For a value of 0.25 with 200 hidden and the view starting at 0,
// the content's lower edge must sit at -50, and the content shifts by the difference from its
// present edge. The value is not clamped, so one outside 0 to 1 moves the content past its limits.
void ScrollRect::SetNormalized(float value, int32_t axis)
{
    EnsureLayoutDone();
    RefreshBounds();
    if (!ScrollAlive(m_Content))
        return;
    const float hidden = m_ContentBounds.get_size().get_Item(axis) - m_ViewBounds.get_size().get_Item(axis);
    const float wantedMin = m_ViewBounds.get_min().get_Item(axis) - value * hidden;
    Vector3 local = m_Content->get_localPosition();
    const float current = local.get_Item(axis);
    const float wanted = current + wantedMin - m_ContentBounds.get_min().get_Item(axis);
    // A move this small is dropped, and the velocity is then left as it was.
    if (std::fabs(wanted - current) <= 0.01f)
        return;
    local.set_Item(axis, wanted);
    m_Content->set_localPosition(local);
    // Stops motion on this axis only, so the other keeps its speed.
    m_Velocity.set_Item(axis, 0.0f);
    RefreshBounds();
}

void ScrollRect::SyncScrollbars(Vector2 offset)
{
    Ref<Scrollbar> bars[2] = {m_HorizontalScrollbar, m_VerticalScrollbar};
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        if (!ScrollAlive(bars[axis]))
            continue;
        const float contentSize = m_ContentBounds.get_size().get_Item(axis);
        const float viewSize = m_ViewBounds.get_size().get_Item(axis);
        // The handle covers the visible share and shrinks by the overshoot: a view of 300 over
        // content of 500 gives 0.6, and an offset of 50 lowers that to 0.5. Empty content gives a
        // full handle instead of a division by zero.
        const float size = contentSize > 0.0f ? Mathf::Clamp01((viewSize - std::fabs(offset.get_Item(axis))) / contentSize) : 1.0f;
        bars[axis]->set_size(size);
        bars[axis]->SetValue(NormalizedOnAxis(axis), true);
    }
}

void ScrollRect::StorePrevState()
{
    m_PrevPosition = ScrollAlive(m_Content) ? m_Content->get_anchoredPosition() : Vector2(0.0f, 0.0f);
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

void ScrollRect::RefreshScrollbarVisibility()
{
    // The vertical bar first.
    if (ScrollAlive(m_VerticalScrollbar))
    {
        // In AlwaysShown mode the bar follows whether its axis may scroll; the other modes follow
        // the measured need.
        const bool wanted = m_VerticalScrollbarVisibility == ScrollbarVisibility::AlwaysShown ? m_Vertical : get_verticalNeeded();
        if (m_VerticalScrollbar->get_gameObject()->get_activeSelf() != wanted)
            m_VerticalScrollbar->get_gameObject()->SetActive(wanted);
    }
    if (ScrollAlive(m_HorizontalScrollbar))
    {
        const bool wanted = m_HorizontalScrollbarVisibility == ScrollbarVisibility::AlwaysShown ? m_Horizontal : get_horizontalNeeded();
        if (m_HorizontalScrollbar->get_gameObject()->get_activeSelf() != wanted)
            m_HorizontalScrollbar->get_gameObject()->SetActive(wanted);
    }
}

// Stretches each bar along its parent and shortens it where the other bar takes room. For a
// vertical bar 20 wide with spacing -3, the horizontal bar's size delta is -17. Only the
// components along the bar's length are written, so its thickness and cross position stay the
// user's.
void ScrollRect::LayoutScrollbars()
{
    if (m_VScrollbarExpands && ScrollAlive(m_HorizontalScrollbar))
    {
        m_Tracker.Add(Ref<Object>(this), m_HScrollbarRect, kDrivenBarX);
        m_HScrollbarRect->set_anchorMin(ScrollWithX(m_HScrollbarRect->get_anchorMin(), 0.0f));
        m_HScrollbarRect->set_anchorMax(ScrollWithX(m_HScrollbarRect->get_anchorMax(), 1.0f));
        m_HScrollbarRect->set_anchoredPosition(ScrollWithX(m_HScrollbarRect->get_anchoredPosition(), 0.0f));
        const float width = get_verticalNeeded() ? -(m_VScrollbarWidth + m_VerticalScrollbarSpacing) : 0.0f;
        m_HScrollbarRect->set_sizeDelta(ScrollWithX(m_HScrollbarRect->get_sizeDelta(), width));
    }
    if (m_HScrollbarExpands && ScrollAlive(m_VerticalScrollbar))
    {
        m_Tracker.Add(Ref<Object>(this), m_VScrollbarRect, kDrivenBarY);
        m_VScrollbarRect->set_anchorMin(ScrollWithY(m_VScrollbarRect->get_anchorMin(), 0.0f));
        m_VScrollbarRect->set_anchorMax(ScrollWithY(m_VScrollbarRect->get_anchorMax(), 1.0f));
        m_VScrollbarRect->set_anchoredPosition(ScrollWithY(m_VScrollbarRect->get_anchoredPosition(), 0.0f));
        const float height = get_horizontalNeeded() ? -(m_HScrollbarHeight + m_HorizontalScrollbarSpacing) : 0.0f;
        m_VScrollbarRect->set_sizeDelta(ScrollWithY(m_VScrollbarRect->get_sizeDelta(), height));
    }
}

void ScrollRect::ApplyHorizontal()
{
    // Drops what the previous pass had claimed, even if expansion has since been turned off.
    // ApplyVertical adds the bars to the same tracker, so it has to run after this.
    m_Tracker.Clear();
    if (!m_HScrollbarExpands && !m_VScrollbarExpands)
        return;
    Ref<RectTransform> view = get_viewRect();
    m_Tracker.Add(Ref<Object>(this), view, kDrivenView);
    // Fills the parent first, so the need for bars is measured as if none were shown.
    view->set_anchorMin(Vector2(0.0f, 0.0f));
    view->set_anchorMax(Vector2(1.0f, 1.0f));
    view->set_sizeDelta(Vector2(0.0f, 0.0f));
    view->set_anchoredPosition(Vector2(0.0f, 0.0f));
    // The content's size may depend on the view's, so it is laid out again before measuring.
    LayoutRebuildTask::RebuildNow(m_Content);
    m_ViewBounds = ViewBoundsNow();
    m_ContentBounds = ContentBoundsInView();
    const float barRoom = -(m_VScrollbarWidth + m_VerticalScrollbarSpacing);
    if (m_VScrollbarExpands && get_verticalNeeded())
    {
        view->set_sizeDelta(ScrollWithX(view->get_sizeDelta(), barRoom));
        // A narrower view can make the content taller, for example when text wraps, so it is laid
        // out and measured again before the horizontal test.
        LayoutRebuildTask::RebuildNow(m_Content);
        m_ViewBounds = ViewBoundsNow();
        m_ContentBounds = ContentBoundsInView();
    }
    if (m_HScrollbarExpands && get_horizontalNeeded())
    {
        // Lowering the view can create a need for the vertical bar. With a view 200 high and
        // content 190 high none is needed, but a 20 high horizontal bar with no spacing leaves
        // 180. The last test below catches this case, and its zero x check shows that the width
        // was not already reduced.
        view->set_sizeDelta(ScrollWithY(view->get_sizeDelta(), -(m_HScrollbarHeight + m_HorizontalScrollbarSpacing)));
        m_ViewBounds = ViewBoundsNow();
        m_ContentBounds = ContentBoundsInView();
    }
    // The horizontal bar appeared after the first vertical test.
    if (m_VScrollbarExpands && get_verticalNeeded() && view->get_sizeDelta().x == 0.0f && view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(ScrollWithX(view->get_sizeDelta(), barRoom));
}

void ScrollRect::ApplyVertical()
{
    LayoutScrollbars();
    // The last step of ApplyHorizontal can narrow the view without measuring it, so both bounds
    // are taken again.
    m_ViewBounds = ViewBoundsNow();
    m_ContentBounds = ContentBoundsInView();
}

void ScrollRect::OnEnable()
{
    UIBehaviourBase::OnEnable();
    if (ScrollAlive(m_HorizontalScrollbar))
        m_HorizontalScrollbar->get_onValueChanged()->AddListener(m_HorizontalListener);
    if (ScrollAlive(m_VerticalScrollbar))
        m_VerticalScrollbar->get_onValueChanged()->AddListener(m_VerticalListener);
    // Makes sure the bar data is cached before the first layout after enabling.
    CanvasRebuildRegistry::RegisterForLayoutRebuild(Ref<IRebuildElement>(this));
}

void ScrollRect::OnDisable()
{
    CanvasRebuildRegistry::UnregisterForRebuild(Ref<IRebuildElement>(this));
    if (ScrollAlive(m_HorizontalScrollbar))
        m_HorizontalScrollbar->get_onValueChanged()->RemoveListener(m_HorizontalListener);
    if (ScrollAlive(m_VerticalScrollbar))
        m_VerticalScrollbar->get_onValueChanged()->RemoveListener(m_VerticalListener);
    // Makes the next SetNormalized after re-enabling wait for a fresh layout through
    // EnsureLayoutDone.
    m_LayoutDone = false;
    // Gives up control of the view and bar rectangles.
    m_Tracker.Clear();
    m_Velocity = Vector2(0.0f, 0.0f);
    // Requested directly instead of through MarkDirty, whose IsActive test would swallow the
    // request when there is no content.
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    UIBehaviourBase::OnDisable();
}
} // namespace TolvaEngine::UI
