/*
 * Each Process call reads the current input and sends it on as events: first to the selected
 * object, then to what lies under the touches or the mouse. Tick keeps the last two mouse
 * positions, which WantsActivation compares to notice movement; Activate makes both equal, so
 * travel from before it does not count. Held navigation axes are paced by the time, direction and
 * repeat count of the last move sent. Tick, Activate and Process do nothing while Paused holds.
 */
#include "ui/events/StandaloneInputModule.h"

#include "api/math/Mathf.h"
#include "api/platform/Screen.h"
#include "api/time/Time.h"
#include "ui/events/EventDispatch.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// Zero stays zero, so an idle axis is not pushed in either direction: -0.3 gives -1, 0 gives 0.
float AxisSign(float v) { return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f); }
// Positive when the two moves point less than 90 degrees apart. Right (1, 0) against up (0, 1)
// gives 0, and so does anything against a zero vector, so neither counts as the same direction.
float MoveDot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
} // namespace

StandaloneInputModule::StandaloneInputModule()
{
    m_HorizontalAxisName = System::String::New(kHorizontalAxis);
    m_VerticalAxisName = System::String::New(kVerticalAxis);
    m_SubmitButtonName = System::String::New(kSubmitButton);
    m_CancelButtonName = System::String::New(kCancelButton);
}

// Family 2 gives true, so losing focus pauses the module; family 0 gives false, so it keeps
// running whatever the focus.
bool StandaloneInputModule::IgnoresInputWithoutFocus()
{
    const int32_t family = int32_t(SystemInfo::get_operatingSystemFamily());
    return family >= 1 && family <= 3;
}

bool StandaloneInputModule::Paused() { return !get_system()->get_appFocused() && IgnoresInputWithoutFocus(); }

void StandaloneInputModule::Tick()
{
    if (Paused())
        return;
    // The old position must be saved before the new one is read. Both stay frozen during a pause,
    // so the first Tick afterwards sees the whole distance travelled meanwhile as one movement.
    m_PrevMousePosition = m_CurMousePosition;
    m_CurMousePosition = get_inputSource()->get_mousePosition();
}

bool StandaloneInputModule::IsSupported()
{
    Ref<InputSource> source = get_inputSource();
    return m_ForceActive || source->get_mousePresent() || source->get_touchSupported();
}

bool StandaloneInputModule::WantsActivation()
{
    if (!PointerInputModuleBase::WantsActivation())
        return false;
    // Every test runs, as every query may report on the input it reads.
    Ref<InputSource> source = get_inputSource();
    bool wants = m_ForceActive;
    wants |= source->GetButtonDown(m_SubmitButtonName);
    wants |= source->GetButtonDown(m_CancelButtonName);
    wants |= !Mathf::Approximately(source->GetAxisRaw(m_HorizontalAxisName), 0.0f);
    wants |= !Mathf::Approximately(source->GetAxisRaw(m_VerticalAxisName), 0.0f);
    // From (100, 200) to (103, 204) the squared length is 25, so the mouse moved; the square root
    // is not needed to compare with zero.
    wants |= (m_CurMousePosition - m_PrevMousePosition).get_sqrMagnitude() > 0.0f;
    wants |= source->GetMouseButtonDown(0);
    wants |= source->get_touchCount() > 0;
    return wants;
}

void StandaloneInputModule::Activate()
{
    if (Paused())
        return;
    PointerInputModuleBase::Activate();
    m_CurMousePosition = get_inputSource()->get_mousePosition();
    // With both positions equal, the difference is zero until a later Tick reads a new position.
    m_PrevMousePosition = m_CurMousePosition;
    // An existing selection is kept; the initial selection is only the fallback, and may itself be
    // null.
    Ref<GameObject> toSelect = get_system()->get_currentSelectedGameObject();
    if (toSelect == nullptr)
        toSelect = get_system()->get_initialSelection();
    get_system()->SetSelectedGameObject(toSelect, BaseInfo());
}

void StandaloneInputModule::Process()
{
    if (Paused())
        return;
    // A receiver that uses the update event takes the frame's navigation: neither move nor submit
    // and cancel is sent. A used move likewise holds back submit and cancel. Touches and the mouse
    // are processed in either case.
    bool used = SendUpdateToSelection();
    if (get_system()->get_navigationEnabled())
    {
        if (!used)
            used = SendMoveToSelection();
        if (!used)
            SendSubmitToSelection();
    }
    // Touches win: the mouse is not processed in a frame with touches.
    if (!ProcessTouches() && get_inputSource()->get_mousePresent())
        ProcessMouse(0);
}

bool StandaloneInputModule::SendUpdateToSelection()
{
    Ref<GameObject> selected = get_system()->get_currentSelectedGameObject();
    if (selected == nullptr)
        return false;
    Ref<BaseEventInfo> record = BaseInfo();
    EventDispatch::Send(selected, record, EventDispatch::updateSelectedCall);
    return record->get_isUsed();
}

Vector2 StandaloneInputModule::RawMove()
{
    Ref<InputSource> source = get_inputSource();
    // The pressed axis is snapped to full strength below: a raw 0.3 in the frame of the press
    // becomes 1, while a held axis keeps its raw value.
    Vector2 move(source->GetAxisRaw(m_HorizontalAxisName), source->GetAxisRaw(m_VerticalAxisName));
    if (source->GetButtonDown(m_HorizontalAxisName))
        move.x = AxisSign(move.x);
    if (source->GetButtonDown(m_VerticalAxisName))
        move.y = AxisSign(move.y);
    return move;
}

// Sends at most one move per call and returns whether it was used. With the default settings a
// held direction moves at once, again after 0.5 seconds, then every 0.1 seconds, each time in the
// first frame past the limit.
bool StandaloneInputModule::SendMoveToSelection()
{
    // Unscaled time keeps the repeat going at the same pace when the game's time scale is changed
    // or zero.
    const float now = Time::get_unscaledTime();
    const Vector2 move = RawMove();
    if (Mathf::Approximately(move.x, 0.0f) && Mathf::Approximately(move.y, 0.0f))
    {
        // m_LastMove survives the release, so this reset is what makes the next press in the same
        // direction count as a first move, with the long delay after it.
        m_MoveRepeatCount = 0;
        return false;
    }
    Ref<InputSource> source = get_inputSource();
    // A fresh press moves at once.
    bool allow = source->GetButtonDown(m_HorizontalAxisName) || source->GetButtonDown(m_VerticalAxisName);
    const bool similar = MoveDot(move, m_LastMove) > 0.0f;
    if (!allow)
    {
        // The long delay applies only after the first move in a direction. A held axis that turns
        // to a different direction waits just the short interval, 1 / 10 = 0.1 seconds by default.
        if (similar && m_MoveRepeatCount == 1)
            allow = now > m_LastMoveTime + m_RepeatDelaySeconds;
        else
            allow = now > m_LastMoveTime + 1.0f / m_MovesPerSecond;
    }
    if (!allow)
        return false;
    Ref<AxisEventInfo> record = AxisInfoFor(move.x, move.y, 0.6f);
    if (record->moveDirection != NavigationDirection::None)
    {
        EventDispatch::Send(get_system()->get_currentSelectedGameObject(), record, EventDispatch::moveCall);
        // Counting starts again at 1 when the direction changes, so the new direction gets its own
        // long delay before it repeats.
        m_MoveRepeatCount = similar ? m_MoveRepeatCount + 1 : 1;
        m_LastMoveTime = now;
        m_LastMove = move;
    }
    else
        m_MoveRepeatCount = 0;
    return record->get_isUsed();
}

bool StandaloneInputModule::SendSubmitToSelection()
{
    if (get_system()->get_currentSelectedGameObject() == nullptr)
        return false;
    // Submit and cancel share this record, so the result tells whether it was used by the time
    // both were sent.
    Ref<BaseEventInfo> record = BaseInfo();
    Ref<InputSource> source = get_inputSource();
    if (source->GetButtonDown(m_SubmitButtonName))
        EventDispatch::Send(get_system()->get_currentSelectedGameObject(), record, EventDispatch::submitCall);
    // The submit may have moved the selection: cancel goes to the one selected now.
    if (source->GetButtonDown(m_CancelButtonName))
        EventDispatch::Send(get_system()->get_currentSelectedGameObject(), record, EventDispatch::cancelCall);
    return record->get_isUsed();
}

bool StandaloneInputModule::ProcessTouches() { return ProcessTouchPointers(); }

void StandaloneInputModule::ProcessPressAndRelease(Ref<PointerEventInfo> record, bool pressed, bool released)
{
    PressAndReleaseTouch(record, pressed, released);
}

void StandaloneInputModule::ProcessMouse(int32_t id)
{
    Ref<MouseButtonSet> buttons = MousePointers(id);
    Ref<MouseButtonFrame> left = buttons->RecordFor(PointerButton::Left)->frame;
    Ref<MouseButtonFrame> right = buttons->RecordFor(PointerButton::Right)->frame;
    Ref<MouseButtonFrame> middle = buttons->RecordFor(PointerButton::Middle)->frame;
    // Set before any event goes out, so receivers that ask for the focused object get this frame's
    // hit.
    m_FocusedObject = left->pointer->pointerCurrentRaycast.get_gameObject();
    // The press or release is handled before the move and drag of the same frame. Only the left
    // record drives pointer movement and scrolling; right and middle take part in presses and
    // drags.
    ProcessMouseButton(left);
    ProcessPointerMove(left->pointer);
    ProcessPointerDrag(left->pointer);
    ProcessMouseButton(right);
    ProcessPointerDrag(right->pointer);
    ProcessMouseButton(middle);
    ProcessPointerDrag(middle->pointer);
    Ref<PointerEventInfo> pointer = left->pointer;
    if (!Mathf::Approximately(pointer->scrollAmount.get_sqrMagnitude(), 0.0f))
    {
        // The scroll starts at the receiver found from the object under the pointer, not at the
        // hit object itself.
        Ref<GameObject> scrollTarget = EventDispatch::FindReceiver<IScrollReceiver>(pointer->pointerCurrentRaycast.get_gameObject());
        EventDispatch::SendUpHierarchy(scrollTarget, pointer, EventDispatch::scrollCall);
    }
}

void StandaloneInputModule::ProcessMouseButton(Ref<MouseButtonFrame> frame)
{
    Ref<PointerEventInfo> record = frame->pointer;
    Ref<GameObject> hit = record->pointerCurrentRaycast.get_gameObject();
    // Press comes before release, so a button that goes down and up within one frame still yields
    // both, in that order and with the same hit object.
    if (frame->WasPressed())
        PressPointer(record, hit, false);
    if (frame->WasReleased())
    {
        ReleasePointer(record, hit);
        // A mouse released over another object exits everything and re-enters from there.
        if (hit != record->enteredObject)
        {
            UpdateHover(record, nullptr);
            UpdateHover(record, hit);
        }
    }
}
} // namespace TolvaEngine::UI
