/*
 * Turns raw touches and mouse buttons into pointer records kept in m_Pointers by id, then drives
 * hover, press, drag and release events from them. A record lives across frames, because movement,
 * the drag threshold and click counts compare the current input with what earlier calls stored in
 * it. Touches run the whole path here: convert, raycast, press or release, then hover and drag, or
 * removal once lifted. Mouse input is only converted into a shared button set; the press, release,
 * move and drag steps take a record from either source. The raycast has to come first, since the
 * later steps act on the hit it leaves in the record.
 */
#include "ui/events/PointerInputModuleBase.h"

#include "api/input/Cursor.h"
#include "api/time/Time.h"
#include "ui/core/ObjectPool.h"
#include "ui/events/EventDispatch.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

// ---- mouse buttons ---------------------------------------------------------------------------

bool MouseButtonSet::AnyPressed()
{
    for (int32_t i = 0; i < m_Records->Count(); ++i)
        if ((*m_Records)[i]->frame->WasPressed())
            return true;
    return false;
}

bool MouseButtonSet::AnyReleased()
{
    for (int32_t i = 0; i < m_Records->Count(); ++i)
        if ((*m_Records)[i]->frame->WasReleased())
            return true;
    return false;
}

Ref<MouseButtonRecord> MouseButtonSet::RecordFor(PointerButton button)
{
    for (int32_t i = 0; i < m_Records->Count(); ++i)
        if ((*m_Records)[i]->button == button)
            return (*m_Records)[i];
    // Appending a complete record here, frame included, lets the searches above dereference frame
    // without a null test.
    Ref<MouseButtonRecord> record = cilnat::NewObject<MouseButtonRecord>();
    record->button = button;
    record->frame = cilnat::NewObject<MouseButtonFrame>();
    m_Records->Add(record);
    return record;
}

// The button's existing frame is overwritten in place, so code holding an earlier frame sees the
// new state.
void MouseButtonSet::SetRecord(PointerButton button, PressTransition transition, Ref<PointerEventInfo> pointer)
{
    Ref<MouseButtonFrame> frame = RecordFor(button)->frame;
    frame->transition = transition;
    frame->pointer = pointer;
}

// ---- pointer records -------------------------------------------------------------------------

PointerInputModuleBase::PointerInputModuleBase()
{
    m_Pointers = PointerMap::New();
    m_MouseButtons = cilnat::NewObject<MouseButtonSet>();
}

// The return value says only whether a record was made: an existing record and a refused creation
// both give false. Callers that pass create as false have to test the record for null instead.
bool PointerInputModuleBase::FindOrCreatePointer(int32_t id, Ref<PointerEventInfo>& record, bool create)
{
    if (m_Pointers->TryGetValue(id, record))
        return false;
    if (!create)
    {
        record = nullptr;
        return false;
    }
    record = PointerEventInfo::New(get_system());
    record->pointerId = id;
    m_Pointers->Add(id, record);
    return true;
}

// Removal goes by the id stored in the record, so pointerId must still be the key it was added
// under.
void PointerInputModuleBase::RemovePointer(Ref<PointerEventInfo> record) { m_Pointers->Remove(record->pointerId); }

Ref<PointerEventInfo> PointerInputModuleBase::LastPointer(int32_t id)
{
    Ref<PointerEventInfo> record;
    m_Pointers->TryGetValue(id, record);
    return record;
}

void PointerInputModuleBase::RaycastFor(const Ref<PointerEventInfo>& record)
{
    get_system()->CollectRaycasts(record, m_RaycastCache);
    record->pointerCurrentRaycast = FirstValidRaycast(m_RaycastCache);
    // The cache is shared by all pointers, so it is emptied once the first valid hit has been
    // copied out.
    m_RaycastCache->Clear();
}

Ref<PointerEventInfo> PointerInputModuleBase::PointerForTouch(const Touch& touch, bool& pressed, bool& released)
{
    Ref<PointerEventInfo> record;
    const bool created = FindOrCreatePointer(touch.get_fingerId(), record, true);
    record->Reset();
    // A finger id without a record counts as a press even if its began phase was never seen, so
    // every new record starts with a press.
    pressed = created || touch.get_phase() == TouchPhase::Began;
    released = touch.get_phase() == TouchPhase::Ended || touch.get_phase() == TouchPhase::Canceled;
    if (created)
        record->position = touch.get_position();
    // The delta has to be taken before the position is overwritten. A touch going from (100, 50)
    // to (104, 47) moves by (4, -3); a press has no earlier point to compare with and gets zero.
    record->moveDelta = pressed ? Vector2(0.0f, 0.0f) : touch.get_position() - record->position;
    record->position = touch.get_position();
    record->pointerButton = PointerButton::Left;
    RaycastFor(record);
    return record;
}

// Press, click and drag state is left out, so each mouse button keeps its own press while sharing
// the left pointer's place and hover.
void PointerInputModuleBase::CopyPointerState(Ref<PointerEventInfo> from, Ref<PointerEventInfo> to)
{
    to->position = from->position;
    to->moveDelta = from->moveDelta;
    to->scrollAmount = from->scrollAmount;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->enteredObject = from->enteredObject;
}

PressTransition PointerInputModuleBase::ButtonFrameState(int32_t buttonId)
{
    Ref<InputSource> source = get_inputSource();
    const bool down = source->GetMouseButtonDown(buttonId);
    const bool up = source->GetMouseButtonUp(buttonId);
    // Both flags can be set in one frame by a quick click, so this case is tested first; otherwise
    // the release would be lost.
    if (down && up)
        return PressTransition::PressedAndReleased;
    if (down)
        return PressTransition::Pressed;
    if (up)
        return PressTransition::Released;
    return PressTransition::Unchanged;
}

bool PointerInputModuleBase::CursorLocked() { return Cursor::get_lockState() == CursorLockMode::Locked; }

Ref<MouseButtonSet> PointerInputModuleBase::MousePointers(int32_t)
{
    Ref<InputSource> source = get_inputSource();
    Ref<PointerEventInfo> left;
    const bool created = FindOrCreatePointer(LeftMouseId, left, true);
    left->Reset();
    // Seeding the position makes the first delta zero rather than a jump from the record's initial
    // position.
    if (created)
        left->position = source->get_mousePosition();
    const Vector2 pos = source->get_mousePosition();
    if (CursorLocked())
    {
        // A locked cursor is placed off screen with no movement.
        left->position = Vector2(-1.0f, -1.0f);
        left->moveDelta = Vector2(0.0f, 0.0f);
    }
    else
    {
        // The delta is measured from the position the previous call stored, so a second call with
        // the mouse unmoved reports zero movement.
        left->moveDelta = pos - left->position;
        left->position = pos;
    }
    left->scrollAmount = source->get_mouseScrollDelta();
    left->pointerButton = PointerButton::Left;
    RaycastFor(left);

    Ref<PointerEventInfo> right;
    FindOrCreatePointer(RightMouseId, right, true);
    // This has to follow the raycast, because the copy carries the left pointer's hit to the other
    // buttons. It does not set the button, which is assigned separately afterwards.
    CopyPointerState(left, right);
    right->pointerButton = PointerButton::Right;
    Ref<PointerEventInfo> middle;
    FindOrCreatePointer(MiddleMouseId, middle, true);
    CopyPointerState(left, middle);
    middle->pointerButton = PointerButton::Middle;

    m_MouseButtons->SetRecord(PointerButton::Left, ButtonFrameState(0), left);
    m_MouseButtons->SetRecord(PointerButton::Right, ButtonFrameState(1), right);
    m_MouseButtons->SetRecord(PointerButton::Middle, ButtonFrameState(2), middle);
    return m_MouseButtons;
}

bool PointerInputModuleBase::PassesDragThreshold(Vector2 pressPos, Vector2 currentPos, float threshold, bool apply)
{
    if (!apply)
        return true;
    // Squared lengths avoid a square root. With a threshold of 10, a move of (6, 8) gives 36 + 64
    // = 100, which equals 10 * 10 and passes.
    return (pressPos - currentPos).get_sqrMagnitude() >= threshold * threshold;
}

// ---- per-frame processing --------------------------------------------------------------------

void PointerInputModuleBase::ProcessPointerMove(Ref<PointerEventInfo> record)
{
    // A locked cursor hovers nothing, so whatever was entered is exited.
    Ref<GameObject> target = CursorLocked() ? Ref<GameObject>() : record->pointerCurrentRaycast.get_gameObject();
    UpdateHover(record, target);
}

void PointerInputModuleBase::ProcessPointerDrag(Ref<PointerEventInfo> record)
{
    // A still pointer sends no drag events, even in the middle of a drag.
    if (!record->IsMoving() || CursorLocked() || record->dragObject == nullptr)
        return;
    if (!record->isDragging)
    {
        if (!PassesDragThreshold(record->pressScreenPosition, record->position, float(get_system()->get_dragThresholdPixels()),
                                 record->applyDragThreshold))
            return;
        EventDispatch::Send(record->dragObject, record, EventDispatch::beginDragCall);
        // The flag is set once begin-drag has been sent, so the threshold is checked only until
        // the drag starts.
        record->isDragging = true;
    }
    // A drag that starts away from the pressed object ends the press without a click.
    if (record->get_pressedObject() != record->dragObject)
    {
        EventDispatch::Send(record->get_pressedObject(), record, EventDispatch::pointerUpCall);
        // ReleasePointer tests this flag, so the later release cannot become a click.
        record->canClick = false;
        record->set_pressedObject(nullptr);
        record->pressHitObject = nullptr;
    }
    EventDispatch::Send(record->dragObject, record, EventDispatch::dragCall);
}

// Sets up everything that ProcessPointerDrag and ReleasePointer read later: the press position,
// the pressed object, the drag object and the click flag.
void PointerInputModuleBase::PressPointer(const Ref<PointerEventInfo>& record, const Ref<GameObject>& hit, bool updateHover)
{
    record->canClick = true;
    record->moveDelta = Vector2(0.0f, 0.0f);
    record->isDragging = false;
    record->applyDragThreshold = true;
    record->pressScreenPosition = record->position;
    record->pointerPressRaycast = record->pointerCurrentRaycast;
    // Clearing the selection before pointer-down means that a receiver which selects something in
    // that event keeps its selection.
    DeselectIfPressElsewhere(hit, record);
    // Hover is brought up to date first, so a touched object is entered before it receives
    // pointer-down.
    if (updateHover && record->enteredObject != hit)
    {
        UpdateHover(record, hit);
        record->enteredObject = hit;
    }
    Ref<GameObject> pressed = EventDispatch::SendUpHierarchy(hit, record, EventDispatch::pointerDownCall);
    // An object that handles clicks but not pointer-down still becomes the pressed object; without
    // this, ReleasePointer would find no match and send no click.
    if (pressed == nullptr)
        pressed = EventDispatch::FindReceiver<IPointerClickReceiver>(hit);
    const float now = Time::get_unscaledTime();
    if (pressed == record->get_previousPressedObject())
    {
        // Pressing the same object 0.2 s after the last time raises the count from 1 to 2; after
        // 0.4 s it starts again at 1. Unscaled time keeps this independent of the time scale.
        record->consecutiveClicks = now - record->lastClickTime < 0.3f ? record->consecutiveClicks + 1 : 1;
        record->lastClickTime = now;
    }
    else
        record->consecutiveClicks = 1;
    record->set_pressedObject(pressed);
    record->pressHitObject = hit;
    record->lastClickTime = now;
    // The drag receiver may differ from the pressed object, for example a parent of it.
    // ProcessPointerDrag uses that difference to cancel the press.
    record->dragObject = EventDispatch::FindReceiver<IDragReceiver>(hit);
    if (record->dragObject != nullptr)
        EventDispatch::Send(record->dragObject, record, EventDispatch::initializeDragCall);
}

void PointerInputModuleBase::ReleasePointer(const Ref<PointerEventInfo>& record, const Ref<GameObject>& hit)
{
    EventDispatch::Send(record->get_pressedObject(), record, EventDispatch::pointerUpCall);
    Ref<GameObject> clickTarget = EventDispatch::FindReceiver<IPointerClickReceiver>(hit);
    // A click needs the release to resolve to the object that was pressed. Click and drop exclude
    // each other, so a drag released over its own pressed object clicks and drops nothing, yet
    // still gets end-drag below.
    if (record->get_pressedObject() == clickTarget && record->canClick)
        EventDispatch::Send(record->get_pressedObject(), record, EventDispatch::pointerClickCall);
    else if (record->dragObject != nullptr && record->isDragging)
        EventDispatch::SendUpHierarchy(hit, record, EventDispatch::dropCall);
    record->canClick = false;
    record->set_pressedObject(nullptr);
    record->pressHitObject = nullptr;
    if (record->dragObject != nullptr && record->isDragging)
        EventDispatch::Send(record->dragObject, record, EventDispatch::endDragCall);
    // Drag state is cleared last, because drop and end-drag both depend on it.
    record->isDragging = false;
    record->dragObject = nullptr;
}

void PointerInputModuleBase::PressAndReleaseTouch(const Ref<PointerEventInfo>& record, bool pressed, bool released)
{
    Ref<GameObject> hit = record->pointerCurrentRaycast.get_gameObject();
    // Press runs before release, so a touch that begins and ends within one frame still gets both.
    if (pressed)
        PressPointer(record, hit, true);
    if (released)
    {
        ReleasePointer(record, hit);
        EventDispatch::SendUpHierarchy(record->enteredObject, record, EventDispatch::pointerExitCall);
        record->enteredObject = nullptr;
    }
}

bool PointerInputModuleBase::ProcessTouchPointers()
{
    Ref<InputSource> source = get_inputSource();
    // The count is read anew at every step.
    for (int32_t i = 0; i < source->get_touchCount(); ++i)
    {
        const Touch touch = source->GetTouch(i);
        if (touch.get_type() == TouchType::Indirect)
            continue;
        bool pressed = false, released = false;
        Ref<PointerEventInfo> record = PointerForTouch(touch, pressed, released);
        PressAndReleaseTouch(record, pressed, released);
        if (!released)
        {
            ProcessPointerMove(record);
            ProcessPointerDrag(record);
        }
        else
            RemovePointer(record);
    }
    // Indirect touches are skipped above but still count here.
    return source->get_touchCount() > 0;
}

bool PointerInputModuleBase::IsPointerOverObject(int32_t pointerId)
{
    Ref<PointerEventInfo> record = LastPointer(pointerId);
    // This reads the hover left by the last processing and does no raycast; an unknown id gives
    // false.
    return record.Get() != nullptr && record->enteredObject != nullptr;
}

void PointerInputModuleBase::ClearAllPointers()
{
    Ref<BaseEventInfo> record = BaseInfo();
    // Exit receivers run during the walk: walk a copy of the records.
    using RecordList = System::Collections::Generic::List<Ref<PointerEventInfo>>;
    Ref<RecordList> records = ListPool<Ref<PointerEventInfo>>::Get();
    for (const auto& entry : m_Pointers)
        records->Add(entry.Value);
    for (int32_t i = 0; i < records->Count(); ++i)
        UpdateHover((*records)[i], nullptr);
    ListPool<Ref<PointerEventInfo>>::Release(records);
    m_Pointers->Clear();
    get_system()->SetSelectedGameObject(nullptr, record);
}

void PointerInputModuleBase::DeselectIfPressElsewhere(Ref<GameObject> currentOverGo, Ref<PointerEventInfo> record)
{
    // A hit without a select receiver resolves to null, so pressing empty space also clears the
    // selection. Nothing is selected here.
    Ref<GameObject> selectable = EventDispatch::FindReceiver<ISelectReceiver>(currentOverGo);
    if (selectable != get_system()->get_currentSelectedGameObject())
        get_system()->SetSelectedGameObject(nullptr, record);
}

Ref<System::String> PointerInputModuleBase::ToString()
{
    // The module, a blank line, then each pointer and its record.
    std::string text = "module: " + GetClass()->fullName + "\n\n";
    for (const auto& entry : m_Pointers)
    {
        Ref<PointerEventInfo> record = entry.Value;
        if (record.Get() == nullptr)
            continue;
        text += "pointer " + std::to_string(entry.Key) + "\n" + record->ToString()->ToUtf8() + "\n";
    }
    return System::String::New(text.c_str());
}
} // namespace TolvaEngine::UI
