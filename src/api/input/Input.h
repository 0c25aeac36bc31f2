#pragma once
// TolvaEngine.Input: the input state of the current frame as the engine's input manager and
// touch input keep it. Almost every member is a binding; the managed side passes key codes as
// integers, copies struct values through cleared locals and builds the touch array.
#include "api/input/KeyCode.h"
#include "api/input/Touch.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
// Stored and returned by the engine unchanged.
enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

class Input : public System::Object
{
    CIL_CLASS(Input, System::Object)
public:
    Input() {}

    CIL_STATIC_METHOD(private, bool, GetKeyInt, (int32_t key));
    CIL_STATIC_METHOD(private, bool, GetKeyUpInt, (int32_t key));
    CIL_STATIC_METHOD(private, bool, GetKeyDownInt, (int32_t key));
    CIL_STATIC_METHOD(public, bool, GetKey, (KeyCode key)) { return GetKeyInt(int32_t(key)); }
    CIL_STATIC_METHOD(public, bool, GetKeyDown, (KeyCode key)) { return GetKeyDownInt(int32_t(key)); }
    CIL_STATIC_METHOD(public, bool, GetKeyUp, (KeyCode key)) { return GetKeyUpInt(int32_t(key)); }
    CIL_STATIC_METHOD(public, float, GetAxis, (cilnat::Ref<System::String> axisName));
    CIL_STATIC_METHOD(public, float, GetAxisRaw, (cilnat::Ref<System::String> axisName));
    CIL_STATIC_METHOD(public, bool, GetButton, (cilnat::Ref<System::String> buttonName));
    CIL_STATIC_METHOD(public, bool, GetButtonDown, (cilnat::Ref<System::String> buttonName));
    CIL_STATIC_METHOD(public, bool, GetButtonUp, (cilnat::Ref<System::String> buttonName));
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<System::String>>>, GetJoystickNames, ());
    CIL_STATIC_METHOD(public, bool, GetMouseButton, (int32_t button));
    CIL_STATIC_METHOD(public, bool, GetMouseButtonDown, (int32_t button));
    CIL_STATIC_METHOD(public, bool, GetMouseButtonUp, (int32_t button));
    CIL_STATIC_METHOD(public, bool, get_mousePresent, ());
    CIL_STATIC_METHOD(public, bool, get_simulateMouseWithTouches, ());
    CIL_STATIC_METHOD(public, void, set_simulateMouseWithTouches, (bool value));
    CIL_STATIC_METHOD(public, int32_t, get_touchCount, ());
    CIL_STATIC_METHOD(public, bool, get_touchSupported, ());
    CIL_STATIC_METHOD(public, bool, get_multiTouchEnabled, ());
    CIL_STATIC_METHOD(public, void, set_multiTouchEnabled, (bool value));
    CIL_STATIC_METHOD(public, IMECompositionMode, get_imeCompositionMode, ());
    CIL_STATIC_METHOD(public, void, set_imeCompositionMode, (IMECompositionMode value));
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, get_compositionString, ());

    CIL_STATIC_METHOD(public, Vector3, get_mousePosition, ());
    CIL_STATIC_METHOD(public, Vector2, get_mouseScrollDelta, ());
    CIL_STATIC_METHOD(public, Vector3, get_acceleration, ());
    CIL_STATIC_METHOD(public, Vector2, get_compositionCursorPos, ());
    CIL_STATIC_METHOD(public, void, set_compositionCursorPos, (Vector2 value));
    CIL_STATIC_METHOD(public, Touch, GetTouch, (int32_t index));
    // A new array at every call: GetTouch of 0 .. count - 1, the count read once.
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<Touch>>, get_touches, ());

    CIL_PROPERTY(mousePresent, get_mousePresent, );
    CIL_PROPERTY(simulateMouseWithTouches, get_simulateMouseWithTouches, set_simulateMouseWithTouches);
    CIL_PROPERTY(touchCount, get_touchCount, );
    CIL_PROPERTY(touchSupported, get_touchSupported, );
    CIL_PROPERTY(multiTouchEnabled, get_multiTouchEnabled, set_multiTouchEnabled);
    CIL_PROPERTY(imeCompositionMode, get_imeCompositionMode, set_imeCompositionMode);
    CIL_PROPERTY(compositionString, get_compositionString, );
    CIL_PROPERTY(mousePosition, get_mousePosition, );
    CIL_PROPERTY(mouseScrollDelta, get_mouseScrollDelta, );
    CIL_PROPERTY(acceleration, get_acceleration, );
    CIL_PROPERTY(compositionCursorPos, get_compositionCursorPos, set_compositionCursorPos);
    CIL_PROPERTY(touches, get_touches, );
};
} // namespace TolvaEngine
