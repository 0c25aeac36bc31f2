/*
 * Wraps the engine's static Input behind virtual methods, so a subclass can replace single queries
 * while the others keep reading the engine. Input modules reach it through
 * InputModuleBase::get_inputSource, which prefers the override and otherwise uses a component of
 * exactly this class, adding one if the object has none. It adds no state of its own: every call
 * asks Input anew, and the setters change the engine-wide value rather than a copy here.
 */
#pragma once
// TolvaEngine.UI.InputSource: the input an input module reads, forwarded to the engine's input.
// A derived source set as a module's override feeds it other input (a scripted pointer, say).
#include "api/input/Input.h"
#include "ui/core/UIBehaviourBase.h"

namespace TolvaEngine::UI
{
class InputSource : public UIBehaviourBase
{
    CIL_CLASS(InputSource, UIBehaviourBase)
public:
    InputSource() {}

    CIL_VIRTUAL_METHOD(public, cilnat::Ref<System::String>, get_compositionString, ()) { return Input::get_compositionString(); }
    CIL_VIRTUAL_METHOD(public, IMECompositionMode, get_imeCompositionMode, ()) { return Input::get_imeCompositionMode(); }
    // Writes to the engine's global input, so the change outlives this component and is seen by
    // every other source that forwards.
    CIL_VIRTUAL_METHOD(public, void, set_imeCompositionMode, (IMECompositionMode value)) { Input::set_imeCompositionMode(value); }
    CIL_VIRTUAL_METHOD(public, Vector2, get_compositionCursorPos, ()) { return Input::get_compositionCursorPos(); }
    CIL_VIRTUAL_METHOD(public, void, set_compositionCursorPos, (Vector2 value)) { Input::set_compositionCursorPos(value); }
    CIL_VIRTUAL_METHOD(public, bool, get_mousePresent, ()) { return Input::get_mousePresent(); }
    CIL_VIRTUAL_METHOD(public, bool, GetMouseButtonDown, (int32_t button)) { return Input::GetMouseButtonDown(button); }
    CIL_VIRTUAL_METHOD(public, bool, GetMouseButtonUp, (int32_t button)) { return Input::GetMouseButtonUp(button); }
    CIL_VIRTUAL_METHOD(public, bool, GetMouseButton, (int32_t button)) { return Input::GetMouseButton(button); }
    CIL_VIRTUAL_METHOD(public, Vector2, get_mousePosition, ());
    CIL_VIRTUAL_METHOD(public, Vector2, get_mouseScrollDelta, ()) { return Input::get_mouseScrollDelta(); }
    CIL_VIRTUAL_METHOD(public, bool, get_touchSupported, ()) { return Input::get_touchSupported(); }
    CIL_VIRTUAL_METHOD(public, int32_t, get_touchCount, ()) { return Input::get_touchCount(); }
    // The index is passed on unchecked; callers should keep it from 0 to get_touchCount() - 1. A
    // subclass that overrides one of the two should override the other to match.
    CIL_VIRTUAL_METHOD(public, Touch, GetTouch, (int32_t index)) { return Input::GetTouch(index); }
    CIL_VIRTUAL_METHOD(public, float, GetAxisRaw, (cilnat::Ref<System::String> axisName)) { return Input::GetAxisRaw(axisName); }
    CIL_VIRTUAL_METHOD(public, bool, GetButtonDown, (cilnat::Ref<System::String> buttonName)) { return Input::GetButtonDown(buttonName); }
    CIL_PROPERTY(compositionString, get_compositionString, );
    CIL_PROPERTY(imeCompositionMode, get_imeCompositionMode, set_imeCompositionMode);
    CIL_PROPERTY(compositionCursorPos, get_compositionCursorPos, set_compositionCursorPos);
    CIL_PROPERTY(mousePresent, get_mousePresent, );
    CIL_PROPERTY(mousePosition, get_mousePosition, );
    CIL_PROPERTY(mouseScrollDelta, get_mouseScrollDelta, );
    CIL_PROPERTY(touchSupported, get_touchSupported, );
    CIL_PROPERTY(touchCount, get_touchCount, );
};
} // namespace TolvaEngine::UI
