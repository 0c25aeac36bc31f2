/*
 * Holds the settings, cached geometry and motion state that input handlers, layout passes and a
 * per-frame update share. Drag and scroll handlers work out a target position and pass it to
 * MoveContentTo, which keeps locked axes still and refreshes the cached bounds. LateUpdate then
 * applies spring or inertia, compares the result with the previous frame's state, and on a change
 * updates the scrollbars before telling listeners. Scrollbar callbacks and the normalized setters
 * for one axis enter through SetNormalized. Limit tests read the cached bounds, so RefreshBounds
 * has to run before them.
 */
#pragma once
// TolvaEngine.UI.ScrollRect: shows a content rectangle through a view rectangle and lets the user
// move it with left-button drags and scroll input, with an elastic spring or a clamp at the
// content's edges and inertia after a drag. Two optional scrollbars show and set the normalized
// position; in the hide-and-expand mode the view grows over a scrollbar that is not needed.
// The geometry lives in ScrollRect.cpp, the motion and input in ScrollRectMotion.cpp.
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/events/PersistentEvent.h"
#include "api/math/Bounds.h"
#include "api/math/Vector2.h"
#include "api/transforms/DrivenPropertiesTracker.h"
#include "api/transforms/RectTransform.h"
#include "ui/controls/Scrollbar.h"
#include "ui/core/CanvasRebuildRegistry.h"
#include "ui/core/UIBehaviourBase.h"
#include "ui/events/EventReceivers.h"
#include "ui/layout/LayoutInterfaces.h"

namespace TolvaEngine::UI
{
// Chooses what happens at the content's limits. The setting is a serialized field, so renumbering
// a value would change the meaning of settings already stored.
enum class MovementType : int32_t
{
    // Neither the spring branch nor the clamp step of LateUpdate applies to this value; with
    // inertia on, the content coasts until its speed dies out.
    Unrestricted = 0,
    // HandleDrag lets the content pass a limit by a damped distance, and LateUpdate pulls it back
    // once the drag has ended. Scroll input may also carry it past the limit, to be pulled back in
    // the same way.
    Elastic = 1,
    // Drag, scroll and inertia each add the offset from OffsetToLimits before moving the content,
    // so no overshoot is displayed.
    Clamped = 2,
};

// Set separately for each axis and serialized like MovementType, so these numbers have to stay
// stable as well.
enum class ScrollbarVisibility : int32_t
{
    AlwaysShown = 0,
    HideWhenFits = 1,
    HideAndExpandView = 2,
};

// Carries both normalized coordinates, x in the first component and y in the second. LateUpdate
// raises it after comparing whole frames, so several drag or scroll events within one frame lead
// to one notice.
class ScrollRectChangedEvent : public Events::PersistentEvent1<Vector2>
{
    CIL_CLASS(ScrollRectChangedEvent, Events::PersistentEvent1<Vector2>)
public:
    ScrollRectChangedEvent() {}
};

// Input events only change the content position, m_Dragging and m_Velocity; the time-based motion
// is left to LateUpdate. The class takes part in layout twice: as a source that asks for no space
// of its own, and as a driver that places its children.
class ScrollRect : public UIBehaviourBase,
                   public IInitializeDragReceiver,
                   public IBeginDragReceiver,
                   public IDragReceiver,
                   public IEndDragReceiver,
                   public IScrollReceiver,
                   public IRebuildElement,
                   public ILayoutSource,
                   public ILayoutGroupDriver
{
    CIL_CLASS(ScrollRect, UIBehaviourBase, IInitializeDragReceiver, IBeginDragReceiver, IDragReceiver, IEndDragReceiver,
              IScrollReceiver, IRebuildElement, ILayoutSource, ILayoutGroupDriver)
public:
    using ScrollbarListener = Events::EventCallback1<float>;

    // The handlers that move content depend on IsActive to rule out a missing content, while
    // LateUpdate tests for it directly. MoveContentTo has no test of its own, so its callers must
    // have made sure that content exists.
    CIL_FIELD(private, cilnat::Ref<RectTransform>, m_Content, TolvaEngine::SerializeField);
    // When false, MoveContentTo puts the current x back into each requested position, which blocks
    // drag, spring and inertia alike on that axis. HandleScroll also redirects sideways input to y
    // if the vertical axis is free.
    CIL_FIELD(private, bool, m_Horizontal, TolvaEngine::SerializeField) = true;
    CIL_FIELD(private, bool, m_Vertical, TolvaEngine::SerializeField) = true;
    CIL_FIELD(private, MovementType, m_MovementType, TolvaEngine::SerializeField) = MovementType::Elastic;
    // Smoothing time in seconds that LateUpdate gives to SmoothDamp: a smaller value brings the
    // content back to its limit faster.
    CIL_FIELD(private, float, m_Elasticity, TolvaEngine::SerializeField) = 0.1f;
    // Also decides whether a drag measures velocity at all. When it is off, LateUpdate sets the
    // velocity of an axis to zero unless the elastic spring is acting on that axis.
    CIL_FIELD(private, bool, m_Inertia, TolvaEngine::SerializeField) = true;
    // Fraction of the velocity left after one second of coasting. With 0.135, a speed of 1000
    // units per second falls to 135 after a second and to about 367 after half a second, whatever
    // the frame rate.
    CIL_FIELD(private, float, m_DecelerationRate, TolvaEngine::SerializeField) = 0.135f;
    // Anchored-position units moved per unit of scroll input: an input of 2 with a sensitivity of
    // 10 asks for a move of 20.
    CIL_FIELD(private, float, m_ScrollSensitivity, TolvaEngine::SerializeField) = 1.0f;
    CIL_FIELD(private, cilnat::Ref<RectTransform>, m_Viewport, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<Scrollbar>, m_HorizontalScrollbar, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<Scrollbar>, m_VerticalScrollbar, TolvaEngine::SerializeField);
    CIL_FIELD(private, ScrollbarVisibility, m_HorizontalScrollbarVisibility, TolvaEngine::SerializeField) =
        ScrollbarVisibility::AlwaysShown;
    CIL_FIELD(private, ScrollbarVisibility, m_VerticalScrollbarVisibility, TolvaEngine::SerializeField) =
        ScrollbarVisibility::AlwaysShown;
    CIL_FIELD(private, float, m_HorizontalScrollbarSpacing, TolvaEngine::SerializeField) = 0.0f;
    CIL_FIELD(private, float, m_VerticalScrollbarSpacing, TolvaEngine::SerializeField) = 0.0f;
    // LateUpdate calls Invoke on this without a null test, so it has to hold an event object
    // whenever the component is running.
    CIL_FIELD(private, cilnat::Ref<ScrollRectChangedEvent>, m_OnValueChanged, TolvaEngine::SerializeField);

    // Cursor position at the start of the drag, in the view rectangle's local space. HandleDrag
    // converts into the same space, so the two can be subtracted.
    CIL_RUNTIME_FIELD(private, Vector2, m_DragStartCursor);
    // Content position at the start of the drag. Each drag event adds the whole cursor travel to
    // it instead of a step to the last position, so damping and clamping do not build up from
    // event to event.
    CIL_RUNTIME_FIELD(private, Vector2, m_DragStartContentPos);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_ViewRect);
    // A cached measurement, valid only until the content or the view changes. Code that reads it
    // calls RefreshBounds first, and MoveContentTo refreshes it after a move.
    CIL_RUNTIME_FIELD(private, Bounds, m_ContentBounds);
    CIL_RUNTIME_FIELD(private, Bounds, m_ViewBounds);
    // Units per second on each axis. The spring and inertia consume it; a drag with inertia on
    // replaces it gradually with the measured speed of the content.
    CIL_RUNTIME_FIELD(private, Vector2, m_Velocity);
    // While true, LateUpdate holds back the spring and inertia so that they do not pull against
    // the pointer, and measures velocity instead.
    CIL_RUNTIME_FIELD(private, bool, m_Dragging);
    // Content position at the last stored state. It serves both the drag's velocity estimate and
    // the test for whether listeners need a notice.
    CIL_RUNTIME_FIELD(private, Vector2, m_PrevPosition);
    // Compared together with the view bounds, so a resize that leaves the anchored position alone
    // still updates the scrollbars and raises the event.
    CIL_RUNTIME_FIELD(private, Bounds, m_PrevContentBounds);
    CIL_RUNTIME_FIELD(private, Bounds, m_PrevViewBounds);
    CIL_RUNTIME_FIELD(private, bool, m_LayoutDone);
    CIL_RUNTIME_FIELD(private, bool, m_HScrollbarExpands);
    CIL_RUNTIME_FIELD(private, bool, m_VScrollbarExpands);
    CIL_RUNTIME_FIELD(private, float, m_HScrollbarHeight);
    CIL_RUNTIME_FIELD(private, float, m_VScrollbarWidth);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_Rect);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_HScrollbarRect);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_VScrollbarRect);
    CIL_RUNTIME_FIELD(private, DrivenPropertiesTracker, m_Tracker);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<cilnat::Array<Vector3>>, m_Corners);
    // The two scrollbar listeners, made once so that the same delegates are added and removed.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<ScrollbarListener>, m_HorizontalListener);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<ScrollbarListener>, m_VerticalListener);

public:
    ScrollRect();

    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_content, ()) { return m_Content; }
    // Only stores the reference. The next LateUpdate measures the new content and reports the
    // change if bounds or position differ.
    CIL_METHOD(public, void, set_content, (cilnat::Ref<RectTransform> value)) { m_Content = value; }
    CIL_METHOD(public, bool, get_horizontal, ()) { return m_Horizontal; }
    CIL_METHOD(public, void, set_horizontal, (bool value)) { m_Horizontal = value; }
    CIL_METHOD(public, bool, get_vertical, ()) { return m_Vertical; }
    CIL_METHOD(public, void, set_vertical, (bool value)) { m_Vertical = value; }
    CIL_METHOD(public, MovementType, get_movementType, ()) { return m_MovementType; }
    CIL_METHOD(public, void, set_movementType, (MovementType value)) { m_MovementType = value; }
    CIL_METHOD(public, float, get_elasticity, ()) { return m_Elasticity; }
    CIL_METHOD(public, void, set_elasticity, (float value)) { m_Elasticity = value; }
    CIL_METHOD(public, bool, get_inertia, ()) { return m_Inertia; }
    CIL_METHOD(public, void, set_inertia, (bool value)) { m_Inertia = value; }
    CIL_METHOD(public, float, get_decelerationRate, ()) { return m_DecelerationRate; }
    CIL_METHOD(public, void, set_decelerationRate, (float value)) { m_DecelerationRate = value; }
    CIL_METHOD(public, float, get_scrollSensitivity, ()) { return m_ScrollSensitivity; }
    CIL_METHOD(public, void, set_scrollSensitivity, (float value)) { m_ScrollSensitivity = value; }
    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_viewport, ()) { return m_Viewport; }
    CIL_METHOD(public, void, set_viewport, (cilnat::Ref<RectTransform> value));
    CIL_METHOD(public, cilnat::Ref<Scrollbar>, get_horizontalScrollbar, ()) { return m_HorizontalScrollbar; }
    CIL_METHOD(public, void, set_horizontalScrollbar, (cilnat::Ref<Scrollbar> value));
    CIL_METHOD(public, cilnat::Ref<Scrollbar>, get_verticalScrollbar, ()) { return m_VerticalScrollbar; }
    CIL_METHOD(public, void, set_verticalScrollbar, (cilnat::Ref<Scrollbar> value));
    CIL_METHOD(public, ScrollbarVisibility, get_horizontalScrollbarVisibility, ()) { return m_HorizontalScrollbarVisibility; }
    CIL_METHOD(public, void, set_horizontalScrollbarVisibility, (ScrollbarVisibility value));
    CIL_METHOD(public, ScrollbarVisibility, get_verticalScrollbarVisibility, ()) { return m_VerticalScrollbarVisibility; }
    CIL_METHOD(public, void, set_verticalScrollbarVisibility, (ScrollbarVisibility value));
    CIL_METHOD(public, float, get_horizontalScrollbarSpacing, ()) { return m_HorizontalScrollbarSpacing; }
    CIL_METHOD(public, void, set_horizontalScrollbarSpacing, (float value));
    CIL_METHOD(public, float, get_verticalScrollbarSpacing, ()) { return m_VerticalScrollbarSpacing; }
    CIL_METHOD(public, void, set_verticalScrollbarSpacing, (float value));
    CIL_METHOD(public, cilnat::Ref<ScrollRectChangedEvent>, get_onValueChanged, ()) { return m_OnValueChanged; }
    // Replaces the whole event object, so listeners registered on the old one are no longer
    // reached through this scroll rect. The new value must not be null.
    CIL_METHOD(public, void, set_onValueChanged, (cilnat::Ref<ScrollRectChangedEvent> value)) { m_OnValueChanged = value; }
    CIL_METHOD(public, Vector2, get_velocity, ()) { return m_Velocity; }
    // Starts a coast from code: with inertia on, the next LateUpdate outside a drag decays this
    // value and moves the content by it. During a drag it is soon blended away by the measured
    // speed.
    CIL_METHOD(public, void, set_velocity, (Vector2 value)) { m_Velocity = value; }
    // Each axis is computed separately, so reading the pair costs two NormalizedOnAxis calls.
    CIL_METHOD(public, Vector2, get_normalized, ()) { return Vector2(get_horizontalNormalized(), get_verticalNormalized()); }
    CIL_METHOD(public, void, set_normalized, (Vector2 value));
    // Axis 0 is x and axis 1 is y throughout the class, matching the component index used on
    // Vector2.
    CIL_METHOD(public, float, get_horizontalNormalized, ()) { return NormalizedOnAxis(0); }
    // Goes through the virtual SetNormalized, so an override there also governs this setter and
    // the scrollbar callbacks.
    CIL_METHOD(public, void, set_horizontalNormalized, (float value)) { SetNormalized(value, 0); }
    CIL_METHOD(public, float, get_verticalNormalized, ()) { return NormalizedOnAxis(1); }
    CIL_METHOD(public, void, set_verticalNormalized, (float value)) { SetNormalized(value, 1); }
    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_viewRect, ());
    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_rectTransform, ());
    // Scrolling is needed on the axis: the content is more than 0.01 larger than the view
    // (always outside play).
    CIL_METHOD(public, bool, get_horizontalNeeded, ());
    // The 0.01 margin absorbs rounding: content 200.005 high in a view of 200 needs no scrolling,
    // while content 200.02 high does.
    CIL_METHOD(public, bool, get_verticalNeeded, ());
    CIL_PROPERTY(content, get_content, set_content);
    CIL_PROPERTY(horizontal, get_horizontal, set_horizontal);
    CIL_PROPERTY(vertical, get_vertical, set_vertical);
    CIL_PROPERTY(movementType, get_movementType, set_movementType);
    CIL_PROPERTY(elasticity, get_elasticity, set_elasticity);
    CIL_PROPERTY(inertia, get_inertia, set_inertia);
    CIL_PROPERTY(decelerationRate, get_decelerationRate, set_decelerationRate);
    CIL_PROPERTY(scrollSensitivity, get_scrollSensitivity, set_scrollSensitivity);
    CIL_PROPERTY(viewport, get_viewport, set_viewport);
    CIL_PROPERTY(horizontalScrollbar, get_horizontalScrollbar, set_horizontalScrollbar);
    CIL_PROPERTY(verticalScrollbar, get_verticalScrollbar, set_verticalScrollbar);
    CIL_PROPERTY(horizontalScrollbarVisibility, get_horizontalScrollbarVisibility, set_horizontalScrollbarVisibility);
    CIL_PROPERTY(verticalScrollbarVisibility, get_verticalScrollbarVisibility, set_verticalScrollbarVisibility);
    CIL_PROPERTY(horizontalScrollbarSpacing, get_horizontalScrollbarSpacing, set_horizontalScrollbarSpacing);
    CIL_PROPERTY(verticalScrollbarSpacing, get_verticalScrollbarSpacing, set_verticalScrollbarSpacing);
    CIL_PROPERTY(onValueChanged, get_onValueChanged, set_onValueChanged);
    CIL_PROPERTY(velocity, get_velocity, set_velocity);
    CIL_PROPERTY(normalized, get_normalized, set_normalized);
    CIL_PROPERTY(horizontalNormalized, get_horizontalNormalized, set_horizontalNormalized);
    CIL_PROPERTY(verticalNormalized, get_verticalNormalized, set_verticalNormalized);
    // This property and the three after it are derived from other state and have no setter, hence
    // the empty last argument.
    CIL_PROPERTY(viewRect, get_viewRect, );
    CIL_PROPERTY(rectTransform, get_rectTransform, );
    CIL_PROPERTY(horizontalNeeded, get_horizontalNeeded, );
    CIL_PROPERTY(verticalNeeded, get_verticalNeeded, );

    // The base behaviour's test and a content to move.
    CIL_OVERRIDE_METHOD(public, bool, IsActive, ());
    // Clears only the speed. Elastic content that lies past a limit still springs back, because
    // LateUpdate also acts on a nonzero offset.
    CIL_METHOD(public, void, Stop, ()) { m_Velocity = Vector2(0.0f, 0.0f); }
    // Moves the content so that the axis's normalized position is value (not clamped).
    CIL_VIRTUAL_METHOD(public, void, SetNormalized, (float value, int32_t axis));
    // Has the signature of ScrollbarListener. A scrollbar sends its value already clamped to 0..1
    // and rounded to its steps, so one with five steps can only ask for 0, 0.25, 0.5, 0.75 or 1.
    CIL_METHOD(public, void, OnHorizontalScrollbar, (float value)) { SetNormalized(value, 0); }
    CIL_METHOD(public, void, OnVerticalScrollbar, (float value)) { SetNormalized(value, 1); }
    // The whole rebuild sequence at once when no layout ran since the last enable.
    CIL_METHOD(public, void, EnsureLayoutDone, ());
    // The damped distance shown for an overshoot past a limit; it never reaches the view size.
    CIL_STATIC_METHOD(public, float, ElasticDisplacement, (float overshoot, float viewSize));

    CIL_OVERRIDE_METHOD(public, void, Rebuild, (CanvasUpdateStage executing));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Transform>, get_transform, ()) { return Component::get_transform(); }
    CIL_OVERRIDE_METHOD(public, void, OnLayoutRebuildDone, ()) {}
    CIL_OVERRIDE_METHOD(public, void, OnGraphicRebuildDone, ()) {}
    CIL_OVERRIDE_METHOD(public, bool, WasDestroyed, ()) { return IsDestroyed(); }

    // A layout source that offers nothing.
    CIL_OVERRIDE_METHOD(public, void, ComputeHorizontalInput, ()) {}
    CIL_OVERRIDE_METHOD(public, void, ComputeVerticalInput, ()) {}
    CIL_OVERRIDE_METHOD(public, float, get_minWidth, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_preferredWidth, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_flexibleWidth, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_minHeight, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_preferredHeight, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_flexibleHeight, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, int32_t, get_priority, ()) { return -1; }
    // The driver pass: sizes the view and the scrollbars, which are children of the scroll rect.
    CIL_OVERRIDE_METHOD(public, void, ApplyHorizontal, ());
    CIL_OVERRIDE_METHOD(public, void, ApplyVertical, ());

    // The drag calls build on one another: initialize stops the coasting, begin records the
    // starting points, drag adds the travel to them, and end hands the motion back to LateUpdate.
    // All four react to the left button only.
    CIL_OVERRIDE_METHOD(public, void, HandleInitializeDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleBeginDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleEndDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    // Reads no drag state, so it needs no preceding begin call. It makes sure that layout has run,
    // because the limits depend on measured sizes.
    CIL_OVERRIDE_METHOD(public, void, HandleScroll, (cilnat::Ref<PointerEventInfo> eventInfo));

protected:
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    // A new size of this rectangle can change the view and with it the limits.
    CIL_OVERRIDE_METHOD(protected, void, OnRectTransformDimensionsChange, ()) { MarkDirty(); }
    // The spring, inertia and clamping, the velocity estimate while dragging, and the notice.
    CIL_VIRTUAL_METHOD(protected, void, LateUpdate, ());
    // The one place where input and motion set the content's anchored position.
    CIL_VIRTUAL_METHOD(protected, void, MoveContentTo, (Vector2 position));

    CIL_METHOD(protected, void, MarkDirty, ());
    CIL_METHOD(protected, void, MarkDirtyAndRecache, ());
    // Call this before reading m_ViewBounds or m_ContentBounds, and again after moving the
    // content.
    CIL_METHOD(protected, void, RefreshBounds, ());

private:
    CIL_METHOD(private, void, CacheLayoutData, ());
    CIL_METHOD(private, Bounds, ContentBoundsInView, ());
    // The view's box in its own space (z 0).
    CIL_METHOD(private, Bounds, ViewBoundsNow, ());
    // Returns the correction that would bring the content back to its limits if it moved by delta
    // from its current place; zero means none is needed. A proposed x that is 30 too far to the
    // right gives -30. Passing a zero delta tests the current position.
    CIL_METHOD(private, Vector2, OffsetToLimits, (Vector2 delta));
    CIL_METHOD(private, void, SyncScrollbars, (Vector2 offset));
    // LateUpdate calls this after the listeners have run, and only for frames in which something
    // changed.
    CIL_METHOD(private, void, StorePrevState, ());
    CIL_METHOD(private, void, RefreshScrollbarVisibility, ());
    CIL_METHOD(private, void, LayoutScrollbars, ());
    CIL_METHOD(private, float, NormalizedOnAxis, (int32_t axis));
    // Moves the listener from the old scrollbar to the new one.
    void SwapScrollbar(cilnat::Ref<Scrollbar>& field, const cilnat::Ref<Scrollbar>& value, const cilnat::Ref<ScrollbarListener>& listener);
    // Uses no instance state; the results come back through the size and position references.
    static void ExpandToView(const Bounds& viewBounds, Vector2 pivot, Vector3& size, Vector3& position);
};
} // namespace TolvaEngine::UI
