/*
 * Derives mouse state from the current touches once per call, then reports what changed as GUI
 * events. The touch count gives the buttons and the mean touch position gives the mouse position;
 * both are compared with gEmulation, which holds the values of the previous call. The input
 * manager's position and delta are written before EmitEvents runs, because the events are filled
 * from them.
 */
#include "player/input/TouchMouseEmulation.h"

#include <algorithm>
#include <cfloat>

#include "player/input/GUIEventManager.h"
#include "player/input/InputManager.h"
#include "player/platform/ScreenManager.h"
#include "player/platform/TouchInput.h"

namespace
{
// Only the first two touches produce button events; a third still sets mouse key 2.
constexpr int kEmulatedButtons = 3;
constexpr int kButtonsWithEvents = 2;

struct EmulationState
{
    uint32_t lastActiveTouches = 0;
    Vector2f lastPosition;
    // The buttons as last reported to the GUI; an entry changes only when its down or up event is
    // pushed.
    bool lastDown[kButtonsWithEvents] = {false, false};
};
EmulationState gEmulation;

bool IsActive(const Touch& touch)
{
    return touch.phase != Touch::kEnded && touch.phase != Touch::kCanceled && touch.touchType != Touch::kIndirect;
}

// A mouse event of the display at the input manager's mouse position, in GUI coordinates
// (y from the top of the screen).
void InitMouseEvent(InputEvent& event, const InputManager& input)
{
    const Vector2f& position = input.GetMousePosition();
    event.mousePosition[0] = position.x;
    // Flips the axis: on a screen 1080 high, a mouse y of 200 becomes 880.
    event.mousePosition[1] = float(GetScreenManager().GetHeight()) - position.y;
    event.mouseDelta[0] = input.GetMouseDelta().x;
    event.mouseDelta[1] = input.GetMouseDelta().y;
    event.pressure = 1.0f;
    // Starts at 1, so the event has a click count even when no touch is active; otherwise the
    // highest tap count wins.
    int32_t clicks = 1;
    TouchInput& touches = GetTouchInput();
    const uint32_t count = touches.GetTouchCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        Touch touch;
        if (touches.GetTouch(i, touch) && IsActive(touch))
            clicks = std::max(clicks, touch.tapCount);
    }
    event.clickCount = clicks;
}

void EmitButtonEvent(int32_t display, const InputManager& input, int32_t button, bool down)
{
    InputEvent event(display);
    InitMouseEvent(event, input);
    event.button = button;
    event.type = down ? kGUIEventMouseDown : kGUIEventMouseUp;
    PushGUIEvent(event);
    if (!down)
    {
        // A second release far off screen, so nothing stays hovered once the finger is gone.
        InputEvent away(display);
        away.type = kGUIEventMouseUp;
        away.mousePosition[0] = FLT_MAX;
        away.mousePosition[1] = FLT_MAX;
        PushGUIEvent(away);
    }
}

void EmitEvents(int32_t display, const InputManager& input, const bool (&down)[kEmulatedButtons])
{
    const Vector2f& delta = input.GetMouseDelta();
    const Vector2f& scroll = input.GetScrollDelta();
    // Compares squared lengths, so movement and scroll together must exceed about 0.001 to count.
    // The move goes out before the button changes, so a press arrives at a position the GUI
    // already knows.
    if (delta.x * delta.x + delta.y * delta.y + scroll.x * scroll.x + scroll.y * scroll.y > 1e-6f)
    {
        InputEvent event(display);
        InitMouseEvent(event, input);
        event.type = kGUIEventMouseMove;
        event.button = 0;
        // A drag needs the button down in both frames; lastDown still holds the previous frame
        // here. With two touches held, the second test wins and the drag belongs to button 1.
        if (down[0] && gEmulation.lastDown[0])
            event.type = kGUIEventMouseDrag;
        if (down[1] && gEmulation.lastDown[1])
        {
            event.type = kGUIEventMouseDrag;
            event.button = 1;
        }
        PushGUIEvent(event);
    }
    for (int button = 0; button < kButtonsWithEvents; ++button)
    {
        // Going from two touches to one gives an up event for button 1 only, whichever finger was
        // lifted.
        if (down[button] != gEmulation.lastDown[button])
        {
            EmitButtonEvent(display, input, button, down[button]);
            gEmulation.lastDown[button] = down[button];
        }
    }
}
} // namespace

void ResetTouchMouseEmulation()
{
    gEmulation = EmulationState();
}

void InputManager::SimulateMouseFromTouches(int32_t displayIndex)
{
    TouchInput& touches = GetTouchInput();

    bool down[kEmulatedButtons];
    uint32_t active = 0;
    for (int i = 0; i < kEmulatedButtons; ++i)
    {
        active = touches.CountActiveTouches();
        down[i] = uint32_t(i) < active;
        // The flag governs the key states alone; position, touch count and GUI events are updated
        // either way.
        if (m_SimulateMouseWithTouches)
        {
            if (down[i])
                SetKeyState(kMouseButtonKeyCode + i, true);
            else if (uint32_t(i) < gEmulation.lastActiveTouches)
                SetKeyState(kMouseButtonKeyCode + i, false);
        }
    }
    gEmulation.lastActiveTouches = active;

    // The mouse is the average of the direct touches. Only the touches summed count in the
    // average; a frame with no direct touch leaves the mouse where it was.
    const uint32_t count = touches.GetTouchCount();
    Vector2f sum;
    uint32_t summed = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        Touch touch;
        // The phase is not tested here, unlike in IsActive, so a touch that ends in this frame
        // still places the mouse for its release event.
        if (touches.GetTouch(i, touch) && touch.touchType != Touch::kIndirect)
        {
            sum = sum + touch.position;
            ++summed;
        }
    }
    if (summed != 0)
    {
        const Vector2f position(sum.x / float(summed), sum.y / float(summed));
        m_MousePosition = position;
        m_MouseDelta = position - gEmulation.lastPosition;
        m_ScrollDelta = Vector2f();
        gEmulation.lastPosition = position;
    }

    EmitEvents(displayIndex, *this, down);
}
