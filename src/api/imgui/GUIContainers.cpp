// GUI groups, scroll areas and windows: each Begin pushes a clip region that its End pops, so
// everything between them draws relative to the container.
#include "api/bindings/InternalCall.h"
#include "api/imgui/Event.h"
#include "api/imgui/GUI.h"
#include "api/imgui/GUIOwnerLayout.h"
#include "api/imgui/GUIUtility.h"
#include "api/math/Mathf.h"
#include "cilnat/System/Type.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// Compares identity, not contents: both must be the shared none objects. A newly made empty
// content counts as real, and its group is then drawn and takes the pointer.
bool IsNoneContentAndStyle(Ref<GUIContent> content, Ref<GUIStyle> style)
{
    return content.Get() == Ref<GUIContent>(GUIContent::none).Get() && style.Get() == GUIStyle::get_none().Get();
}
} // namespace

// ---- Groups ----------------------------------------------------------------------------------
void GUI::BeginClipGroup(Rect position)
{
    BeginClipGroup(position, GUIContent::none, GUIStyle::get_none());
}

void GUI::BeginClipGroup(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    BeginClipGroup(position, content, style, Vector2::get_zero());
}

void GUI::BeginClipGroup(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, Vector2 scrollOffset)
{
    GUIUtility::RequireGUIDepth();
    // Taken even for a plain group, so giving a group a style or removing it does not shift later
    // IDs.
    const int32_t id = GUIUtility::GetControlID(s_GroupHint, FocusType::Passive);
    if (!IsNoneContentAndStyle(content, style))
    {
        Ref<Event> current = Event::get_current();
        // A group with content or a style acts as a surface: it is drawn at repaint, and on other
        // events it marks the mouse as used when the pointer is over it. A plain group lets the
        // pointer through.
        if (current->get_type() == EventType::Repaint)
            style->Draw(position, content, id, false);
        else if (position.Contains(current->get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    // Pushed last, because the drawing and the pointer test above use position as given in the
    // enclosing region.
    GUIClip::Push(position, scrollOffset, Vector2::get_zero(), false);
}

void GUI::EndClipGroup()
{
    GUIUtility::RequireGUIDepth();
    // Pops whichever region is on top, so each BeginClipGroup needs exactly one matching end, in
    // reverse order.
    GUIClip::Internal_Pop();
}

// ---- Scroll areas ----------------------------------------------------------------------------
void GUI::ReserveScrollbarIDs()
{
    // Same hints, focus type and order as ScrollbarCore: the slider, then the decrease and the
    // increase button.
    GUIUtility::GetControlID(s_SliderHint, FocusType::Passive);
    GUIUtility::GetControlID(s_HoldButtonHint, FocusType::Passive);
    GUIUtility::GetControlID(s_HoldButtonHint, FocusType::Passive);
}

// Decides which scrollbars are needed, runs them, and pushes the clip region for the content. It
// returns the new scroll position, which the caller must pass in again at the next event, or
// scrollbar movement is lost. Each call needs one EndScrollArea, which finds this area's state on
// top of the stack.
Vector2 GUI::BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, Ref<GUIStyle> horizontalScrollbar, Ref<GUIStyle> verticalScrollbar,
                             Ref<GUIStyle> background)
{
    GUIUtility::RequireGUIDepth();
    const int32_t id = GUIUtility::GetControlID(s_ScrollAreaHint, FocusType::Passive);
    Ref<ScrollAreaState> state =
        cilnat::Cast<ScrollAreaState>(GUIUtility::ControlStateObject(System::TypeOps::Of<ScrollAreaState>(), id));
    // A wheel scroll is worked out in EndScrollArea, after this method has already returned a
    // position to the caller. It is picked up here once, in place of the argument, and reaches the
    // caller through the return value.
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    state->position = position;
    // Holds the position from before the scrollbars work on it; EndScrollArea adds the wheel
    // movement to this value.
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    // Starts at the full size of the area and shrinks below for each scrollbar shown.
    state->visibleRect = Rect(viewRect.get_x(), viewRect.get_y(), position.get_width(), position.get_height());
    // The stack holds the same object that is changed below, so EndScrollArea sees the final
    // visibleRect. Nested areas stack up and the innermost ends first.
    s_ScrollAreaStack->Push(Ref<System::Object>(state));
    Rect clip = position;

    Ref<Event> current = Event::get_current();
    switch (current->get_type())
    {
    // An event already used gets no scrollbar work, so the scroll position is passed on unclamped.
    case EventType::Used:
        break;
    case EventType::Layout:
        // The IDs the two scrollbars take on other events.
        ReserveScrollbarIDs();
        ReserveScrollbarIDs();
        break;
    default:
    {
        Ref<GUIStyle> none = GUIStyle::get_none();
        // The two needs depend on each other, since a scrollbar takes room from the other axis.
        // Horizontal is tested first, then vertical against the reduced height, then horizontal
        // once more against the reduced width.
        bool needsHorizontal = alwaysShowHorizontal || viewRect.get_width() > clip.get_width();
        auto reduceForHorizontal = [&] {
            state->visibleRect.set_height(position.get_height() - horizontalScrollbar->get_fixedHeight() +
                                          float(horizontalScrollbar->get_margin()->get_top()));
            clip.set_height(clip.get_height() -
                            (horizontalScrollbar->get_fixedHeight() + float(horizontalScrollbar->get_margin()->get_top())));
        };
        if (needsHorizontal)
            reduceForHorizontal();
        const bool needsVertical = alwaysShowVertical || viewRect.get_height() > clip.get_height();
        if (needsVertical)
        {
            state->visibleRect.set_width(position.get_width() - verticalScrollbar->get_fixedWidth() +
                                         float(verticalScrollbar->get_margin()->get_left()));
            clip.set_width(clip.get_width() -
                           (verticalScrollbar->get_fixedWidth() + float(verticalScrollbar->get_margin()->get_left())));
            // Example without margins: an area of 100 by 100, a view of 95 by 300 and a vertical
            // bar 15 wide. 95 fits into 100, but the vertical bar leaves 85, so the horizontal bar
            // is needed after all. Vertical is already true here, so no further test is required,
            // and the height is never reduced twice.
            if (!needsHorizontal && viewRect.get_width() > clip.get_width())
            {
                needsHorizontal = true;
                reduceForHorizontal();
            }
        }
        // Covers the whole area and is drawn before the scrollbars, so they lie on top of it.
        if (current->get_type() == EventType::Repaint && background.Get() != none.Get())
            background->Draw(position, position.Contains(current->get_mousePosition()), false,
                             needsHorizontal && needsVertical, false);
        if (needsHorizontal && horizontalScrollbar.Get() != none.Get())
        {
            // The range is the view's width and the size is what shows of it: a view of 300 in a
            // clip of 100 scrolls from 0 to 200. The min matters for a bar that is always shown: a
            // view of 80 gives size 80 and a range of 0 to 0 instead of a negative limit.
            scrollPosition.x = HorizontalScrollbar(
                Rect(position.get_x(), position.get_yMax() - horizontalScrollbar->get_fixedHeight(), clip.get_width(),
                     horizontalScrollbar->get_fixedHeight()),
                scrollPosition.x, std::min(clip.get_width(), viewRect.get_width()), 0.0f, viewRect.get_width(),
                horizontalScrollbar);
        }
        else
        {
            // Takes the three IDs the bar would have taken, so the controls after it keep their
            // IDs when the bar appears or disappears.
            ReserveScrollbarIDs();
            // A none style hides the bar but leaves the area scrollable, so the position is
            // clamped: a view of 300 in an area of 100 allows 0 to 200. With a real style this
            // branch means the content fits, and the position goes back to 0.
            scrollPosition.x = horizontalScrollbar.Get() == none.Get()
                                   ? Mathf::Clamp(scrollPosition.x, 0.0f,
                                                  std::max(viewRect.get_width() - position.get_width(), 0.0f))
                                   : 0.0f;
        }
        if (needsVertical && verticalScrollbar.Get() != none.Get())
        {
            // Placed beside the clip and as tall as it, so it ends above the horizontal bar when
            // both are shown.
            scrollPosition.y = VerticalScrollbar(
                Rect(clip.get_xMax() + float(verticalScrollbar->get_margin()->get_left()), clip.get_y(),
                     verticalScrollbar->get_fixedWidth(), clip.get_height()),
                scrollPosition.y, std::min(clip.get_height(), viewRect.get_height()), 0.0f, viewRect.get_height(),
                verticalScrollbar);
        }
        else
        {
            ReserveScrollbarIDs();
            scrollPosition.y = verticalScrollbar.Get() == none.Get()
                                   ? Mathf::Clamp(scrollPosition.y, 0.0f,
                                                  std::max(viewRect.get_height() - position.get_height(), 0.0f))
                                   : 0.0f;
        }
        break;
    }
    }
    // Moves the content opposite to the scroll and cancels the view's own origin: with scroll 30
    // and view x 5 the offset is -35, so content at x 35 lies at the clip's left edge. Rounding
    // keeps the content on whole points while the returned position keeps its fraction.
    const Vector2 offset(Mathf::Round(-scrollPosition.x - viewRect.get_x()),
                         Mathf::Round(-scrollPosition.y - viewRect.get_y()));
    GUIClip::Push(clip, offset, Vector2::get_zero(), false);
    return scrollPosition;
}

void GUI::EndScrollArea(bool handleScrollWheel)
{
    GUIUtility::RequireGUIDepth();
    // Read before the pop below removes it from the stack.
    Ref<ScrollAreaState> state = cilnat::Cast<ScrollAreaState>(s_ScrollAreaStack->Peek());
    // The clip goes before the pointer test, because state->position was given in the enclosing
    // region. Both stacks are popped before the first return, so they stay balanced when the wheel
    // is not handled.
    GUIClip::Internal_Pop();
    s_ScrollAreaStack->Pop();
    if (!handleScrollWheel)
        return;
    Ref<Event> current = Event::get_current();
    // An inner area ends before its outer one and uses the event, so the outer one no longer sees
    // a wheel event and stays still.
    if (current->get_type() != EventType::ScrollWheel || !state->position.Contains(current->get_mousePosition()))
        return;
    const Vector2 delta = current->get_mouseDelta();
    // Clamped into the view; a view smaller than what shows scrolls to 0.
    float x = Mathf::Clamp(state->scrollPosition.x + delta.x * kScrollWheelStep, 0.0f,
                           state->viewRect.get_width() - state->visibleRect.get_width());
    float y = Mathf::Clamp(state->scrollPosition.y + delta.y * kScrollWheelStep, 0.0f,
                           state->viewRect.get_height() - state->visibleRect.get_height());
    // The upper limit can be negative: a view 80 high with 100 showing gives -20, so the result is
    // raised to 0. In the ordinary case, position 50 and a delta of 3 give 50 + 60 = 110.
    state->scrollPosition = Vector2(x < 0.0f ? 0.0f : x, y < 0.0f ? 0.0f : y);
    state->apply = true;
    current->Use();
}

// ---- Windows ---------------------------------------------------------------------------------
Rect GUI::Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> title, Ref<GUIStyle> style)
{
    GUIUtility::RequireGUIDepth();
    // The current skin is passed along because the window function runs later, from
    // CallWindowDelegate, when another skin may be current.
    return WindowWithSkin(id, clientRect, func, title, style, get_skin(), true);
}

Rect GUI::WindowWithSkin(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> title,
                         Ref<GUIStyle> style, Ref<GUISkin> skin, bool forceRectOnLayout)
{
    GUIUtility::RequireGUIDepth();
    return Internal_DoWindow(id, GUIUtility::ownerInstanceID, clientRect, func, title, style, skin, forceRectOnLayout);
}

Rect GUI::Internal_DoWindow(int32_t id, int32_t instanceID, Rect clientRect, Ref<WindowFunction> func,
                            Ref<GUIContent> title, Ref<GUIStyle> style, Ref<GUISkin> skin, bool forceRectOnLayout)
{
    static constinit api::InternalCall<void(int32_t, int32_t, Rect*, System::Object*, System::Object*, System::Object*,
                                            System::Object*, bool, Rect*)>
        doWindow("TolvaEngine.GUI::INTERNAL_CALL_Internal_DoWindow(System.Int32,System.Int32,TolvaEngine.Rect&,"
                 "TolvaEngine.GUI/WindowFunction,TolvaEngine.GUIContent,TolvaEngine.GUIStyle,TolvaEngine.GUISkin,"
                 "System.Boolean,TolvaEngine.Rect&)");
    // Filled by the native side through the last pointer; this is the rect the caller gets back.
    Rect result;
    doWindow(id, instanceID, &clientRect, func.Get(), title.Get(), style.Get(), skin.Get(), forceRectOnLayout, &result);
    return result;
}

void GUI::FocusWindow(int32_t windowID)
{
    static constinit api::InternalCall<void(int32_t)> focus("TolvaEngine.GUI::FocusWindow(System.Int32)");
    focus(windowID);
}

void GUI::CallWindowDelegate(Ref<WindowFunction> func, int32_t id, int32_t /*instanceID: not used*/,
                             Ref<GUISkin> skin, int32_t forceRect, float width, float height, Ref<GUIStyle> style)
{
    GUIOwnerLayout& layout = GetGUIOwnerLayout();
    // Selected first, so the layout calls below work on this window's state and not on that of the
    // surrounding GUI code.
    layout.SelectOwnerState(id, true);
    Ref<GUISkin> previous = get_skin();
    // The real style and size matter only when the layout is computed; other events begin with
    // neutral values.
    if (Event::get_current()->get_type() == EventType::Layout)
        layout.BeginWindowLayout(id, style.Get(), forceRect != 0, width, height);
    else
        layout.BeginWindowLayout(id, GUIStyle::get_none().Get(), false, 0.0f, 0.0f);
    // A null skin selects the built-in one, through ApplySkin. The skin found on entry is put back
    // at the end, so one window's skin does not carry over to what runs next.
    set_skin(skin);
    func->Invoke(id);
    // Runs after the window function, since the controls it calls must first have added their
    // entries to the layout.
    if (Event::get_current()->get_type() == EventType::Layout)
        layout.LayoutScreen();
    set_skin(previous);
}
} // namespace TolvaEngine
