/*
 * Turns the current event into clicks, value changes and drawing for labels, buttons and toggles.
 * Buttons and toggles share one handler that switches on the event type the control sees; a press
 * stores the control's ID as hot control, and the later drag and release events are matched
 * against that ID. A control must therefore keep the same ID from press to release. Repaint goes
 * through a common routine that works out the drawing flags from the same hot and keyboard
 * control.
 */
#include "imgui/controls/GUIControls.h"

#include "imgui/state/GUIState.h"
#include "imgui/style/GUIStyleDrawing.h"
#include "objects/application/ApplicationStartup.h"

namespace
{
constexpr uint16_t kSpaceCharacter = 32;

bool MouseInRect(const InputEvent& event, const Rectf& rect)
{
    return rect.Contains(event.mousePosition[0], event.mousePosition[1]);
}

// The event handling a button and a toggle share; true for a click.
bool DoClickable(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style, int32_t id, bool on)
{
    InputEvent& event = *state.currentEvent;
    switch (GetEventTypeForControl(state, event, id))
    {
    case kEventMouseDown:
        if (!MouseInRect(event, rect))
            return false;
        SetHotControl(id);
        event.type = kEventUsed;
        return false;
    // The release is used up and the hot control cleared before the rect is tested, so letting go
    // outside cancels the click but still consumes the event.
    case kEventMouseUp:
        if (GetHotControl() != id)
            return false;
        SetHotControl(0);
        event.type = kEventUsed;
        if (!MouseInRect(event, rect))
            return false;
        state.changed = 1;
        return true;
    case kEventMouseDrag:
        if (GetHotControl() == id)
            event.type = kEventUsed;
        return false;
    case kEventKeyDown:
        if (event.character != kSpaceCharacter || state.keyboardControl != id)
            return false;
        event.type = kEventUsed;
        state.changed = 1;
        return true;
    case kEventRepaint:
        StyleDrawWithControlID(style, state, rect, content, id, on);
        return false;
    default:
        return false;
    }
}
} // namespace

void StyleDrawWithControlID(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content,
                            int32_t controlID, bool on)
{
    const InputEvent& event = *state.currentEvent;
    const int32_t hot = GetHotControl();
    const bool inRect = MouseInRect(event, rect);
    bool isHover = false;
    // The mouse counts as used even while another control is hot; only the hover look is withheld
    // then.
    if (inRect && state.clipState.mouseInsideVisibleArea != 0)
    {
        state.mouseUsed = 1;
        isHover = hot == controlID || hot == 0;
    }
    const bool enabled = state.enabled != 0;
    // Dragging off a pressed control draws it unpressed, though it stays hot and can still be
    // clicked by returning.
    const bool isActive = enabled && inRect && hot == controlID;
    const bool focus = state.keyboardControl == controlID && enabled && state.keyboardFocusShown != 0;
    StyleDraw(style, state, rect, content, isHover, isActive, on, focus);
}

void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    if (state.currentEvent->type == kEventRepaint)
        StyleDraw(style, state, rect, content, false, false, false, false);
}

bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const int32_t id = Internal_GetNextControlID2(kGUIButtonHint, 0, rect);
    return DoClickable(state, rect, content, style, id, false);
}

bool DoToggle(GUIState& state, const Rectf& rect, int32_t controlID, bool value, const GUIContent& content,
              const GUIStyle& style)
{
    return DoClickable(state, rect, content, style, controlID, value) ? !value : value;
}
