// TolvaEngine.Input over the input manager: keys and mouse buttons by key code, the named
// axes and buttons, the mouse, and the IME composition values. Touches, acceleration, mouse
// presence and controller names come from the shell's own binding units. Without an input
// manager (before the project settings load) nothing is held and every value is zero.
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "player/input/InputManager.h"
#include "player/input/KeyNames.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
constexpr int32_t kMouseButtonCount = 7;

// Key code 0 is "no key": never held. Anything outside the key codes is the caller's error.
bool IsKeyCodeOrRaise(int32_t key)
{
    if (key < 0 || key >= kKeyCodeCount)
        RaiseArgumentException("Invalid KeyCode enum.");
    return key != 0;
}
int32_t MouseButtonKeyCodeOrRaise(int32_t button)
{
    if (button < 0 || button >= kMouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
    return kMouseButtonKeyCode + button;
}

// Held keys count as down also in the frame that pressed them.
bool KeyHeld(int32_t key)
{
    const InputManager* input = GetInputManager();
    return input != nullptr && (input->GetKey(key) || input->GetKeyDown(key));
}
bool KeyPressed(int32_t key)
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyDown(key);
}
bool KeyReleased(int32_t key)
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyUp(key);
}

bool GetKeyInt(int32_t key) { return IsKeyCodeOrRaise(key) && KeyHeld(key); }
bool GetKeyDownInt(int32_t key) { return IsKeyCodeOrRaise(key) && KeyPressed(key); }
bool GetKeyUpInt(int32_t key) { return IsKeyCodeOrRaise(key) && KeyReleased(key); }
bool GetMouseButton(int32_t button) { return KeyHeld(MouseButtonKeyCodeOrRaise(button)); }
bool GetMouseButtonDown(int32_t button) { return KeyPressed(MouseButtonKeyCodeOrRaise(button)); }
bool GetMouseButtonUp(int32_t button) { return KeyReleased(MouseButtonKeyCodeOrRaise(button)); }

// A name no axis has reads 0 (false for buttons), without an error.
template<class R, R (InputManager::*Read)(const char*) const>
R ByName(ScriptingObjectPtr name)
{
    const core::string text = ScriptingStringToUtf8(name);
    const InputManager* input = GetInputManager();
    return input != nullptr ? (input->*Read)(text.c_str()) : R();
}

void GetMousePosition(Vector3f* result)
{
    const InputManager* input = GetInputManager();
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f();
    *result = Vector3f(position.x, position.y, 0.0f);
}
void GetMouseScrollDelta(Vector2f* result)
{
    const InputManager* input = GetInputManager();
    *result = input != nullptr ? input->GetScrollDelta() : Vector2f();
}

// A touch device: touches are always supported.
bool GetTouchSupported() { return IsTouchSupported(); }

bool GetSimulateMouseWithTouches()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetSimulateMouseWithTouches();
}
void SetSimulateMouseWithTouches(bool simulate)
{
    if (InputManager* input = GetInputManager())
        input->SetSimulateMouseWithTouches(simulate);
}

// The IME values are only stored here: this platform's keyboard does its own composition.
int32_t GetIMECompositionMode()
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}
void SetIMECompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManager())
        input->SetIMECompositionMode(mode);
}
ScriptingObjectPtr GetCompositionString()
{
    const InputManager* input = GetInputManager();
    return ScriptingStringNew(input != nullptr ? input->GetCompositionString().c_str() : "");
}
void GetCompositionCursorPos(Vector2f* result)
{
    const InputManager* input = GetInputManager();
    *result = input != nullptr ? input->GetCompositionCursorPos() : Vector2f();
}
void SetCompositionCursorPos(Vector2f* position)
{
    if (InputManager* input = GetInputManager())
        input->SetCompositionCursorPos(*position);
}
} // namespace

void RegisterInputBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Input::GetKeyInt", &GetKeyInt);
    registrar.Add("TolvaEngine.Input::GetKeyDownInt", &GetKeyDownInt);
    registrar.Add("TolvaEngine.Input::GetKeyUpInt", &GetKeyUpInt);
    registrar.Add("TolvaEngine.Input::GetMouseButton", &GetMouseButton);
    registrar.Add("TolvaEngine.Input::GetMouseButtonDown", &GetMouseButtonDown);
    registrar.Add("TolvaEngine.Input::GetMouseButtonUp", &GetMouseButtonUp);
    registrar.Add("TolvaEngine.Input::GetAxis", &ByName<float, &InputManager::GetAxis>);
    registrar.Add("TolvaEngine.Input::GetAxisRaw", &ByName<float, &InputManager::GetAxisRaw>);
    registrar.Add("TolvaEngine.Input::GetButton", &ByName<bool, &InputManager::GetButton>);
    registrar.Add("TolvaEngine.Input::GetButtonDown", &ByName<bool, &InputManager::GetButtonDown>);
    registrar.Add("TolvaEngine.Input::GetButtonUp", &ByName<bool, &InputManager::GetButtonUp>);
    registrar.Add("TolvaEngine.Input::INTERNAL_get_mousePosition", &GetMousePosition);
    registrar.Add("TolvaEngine.Input::INTERNAL_get_mouseScrollDelta", &GetMouseScrollDelta);
    registrar.Add("TolvaEngine.Input::get_touchSupported", &GetTouchSupported);
    registrar.Add("TolvaEngine.Input::get_simulateMouseWithTouches", &GetSimulateMouseWithTouches);
    registrar.Add("TolvaEngine.Input::set_simulateMouseWithTouches", &SetSimulateMouseWithTouches);
    registrar.Add("TolvaEngine.Input::get_imeCompositionMode", &GetIMECompositionMode);
    registrar.Add("TolvaEngine.Input::set_imeCompositionMode", &SetIMECompositionMode);
    registrar.Add("TolvaEngine.Input::get_compositionString", &GetCompositionString);
    registrar.Add("TolvaEngine.Input::INTERNAL_get_compositionCursorPos", &GetCompositionCursorPos);
    registrar.Add("TolvaEngine.Input::INTERNAL_set_compositionCursorPos", &SetCompositionCursorPos);
}
