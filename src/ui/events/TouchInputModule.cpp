/*
 * Feeds the shared touch handling either from real touches or from the left mouse button,
 * depending on whether the input source supports touch. Tick must run for mouse movement to be
 * noticed, since WantsActivation compares the two positions it keeps. Process then picks one of
 * the two paths each frame.
 */
#include "ui/events/TouchInputModule.h"

#include "ui/events/EventDispatch.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

// Asked anew on each call, so the module follows the input source if its answer changes.
bool TouchInputModule::SimulatesTouches() { return !get_inputSource()->get_touchSupported(); }

void TouchInputModule::Tick()
{
    m_PrevMousePosition = m_CurMousePosition;
    m_CurMousePosition = get_inputSource()->get_mousePosition();
}

bool TouchInputModule::IsSupported() { return m_ForceActive || get_inputSource()->get_touchSupported(); }

bool TouchInputModule::WantsActivation()
{
    if (!PointerInputModuleBase::WantsActivation())
        return false;
    if (m_ForceActive)
        return true;
    // In simulation a click or any mouse movement is enough to ask for activation, though movement
    // alone sends no pointer events later.
    if (SimulatesTouches())
        return get_inputSource()->GetMouseButtonDown(0) || (m_CurMousePosition - m_PrevMousePosition).get_sqrMagnitude() > 0.0f;
    return get_inputSource()->get_touchCount() > 0;
}

void TouchInputModule::Process()
{
    if (SimulatesTouches())
        ProcessMouseAsTouch();
    else
        ProcessTouches();
}

void TouchInputModule::ProcessMouseAsTouch()
{
    Ref<MouseButtonFrame> frame = MousePointers(0)->RecordFor(PointerButton::Left)->frame;
    Ref<PointerEventInfo> pointer = frame->pointer;
    // A finger that lands has not moved yet. Without this reset, the mouse travel leading up to
    // the press would count as movement of the new touch.
    if (frame->WasPressed())
        pointer->moveDelta = Vector2(0.0f, 0.0f);
    ProcessPressAndRelease(pointer, frame->WasPressed(), frame->WasReleased());
    // A touch exists only while it is down, so moves and drags need the button held. In the frame
    // of the release only the release is processed.
    if (get_inputSource()->GetMouseButton(0))
    {
        ProcessPointerMove(pointer);
        ProcessPointerDrag(pointer);
    }
}

void TouchInputModule::ProcessTouches() { ProcessTouchPointers(); }

void TouchInputModule::ProcessPressAndRelease(Ref<PointerEventInfo> record, bool pressed, bool released)
{
    PressAndReleaseTouch(record, pressed, released);
}

Ref<System::String> TouchInputModule::ToString()
{
    std::string text = SimulatesTouches() ? "touches simulated with the left mouse button\n" : "touches from the touch screen\n";
    if (SimulatesTouches())
    {
        // There is no left pointer until one has been created, so the text may end after the first
        // line.
        if (Ref<PointerEventInfo> left = LastPointer(LeftMouseId); left.Get() != nullptr)
            text += left->ToString()->ToUtf8();
    }
    else
    {
        for (const auto& entry : m_Pointers)
            text += "pointer " + std::to_string(entry.Key) + ": " + entry.Value->ToString()->ToUtf8() + "\n";
    }
    return System::String::New(text.c_str());
}
} // namespace TolvaEngine::UI
