#include "api/input/Input.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using KeyCall = api::InternalCall<bool(int32_t)>;
using FloatByName = api::InternalCall<float(System::Object*)>;
using BoolByName = api::InternalCall<bool(System::Object*)>;
using BoolGetter = api::InternalCall<bool()>;
using BoolSetter = api::InternalCall<void(bool)>;
} // namespace

bool Input::GetKeyInt(int32_t key)
{
    static constinit KeyCall call("TolvaEngine.Input::GetKeyInt(System.Int32)");
    return call(key);
}
bool Input::GetKeyUpInt(int32_t key)
{
    static constinit KeyCall call("TolvaEngine.Input::GetKeyUpInt(System.Int32)");
    return call(key);
}
bool Input::GetKeyDownInt(int32_t key)
{
    static constinit KeyCall call("TolvaEngine.Input::GetKeyDownInt(System.Int32)");
    return call(key);
}
float Input::GetAxis(Ref<System::String> axisName)
{
    static constinit FloatByName call("TolvaEngine.Input::GetAxis(System.String)");
    return call(axisName.Object());
}
float Input::GetAxisRaw(Ref<System::String> axisName)
{
    static constinit FloatByName call("TolvaEngine.Input::GetAxisRaw(System.String)");
    return call(axisName.Object());
}
bool Input::GetButton(Ref<System::String> buttonName)
{
    static constinit BoolByName call("TolvaEngine.Input::GetButton(System.String)");
    return call(buttonName.Object());
}
bool Input::GetButtonDown(Ref<System::String> buttonName)
{
    static constinit BoolByName call("TolvaEngine.Input::GetButtonDown(System.String)");
    return call(buttonName.Object());
}
bool Input::GetButtonUp(Ref<System::String> buttonName)
{
    static constinit BoolByName call("TolvaEngine.Input::GetButtonUp(System.String)");
    return call(buttonName.Object());
}
Ref<cilnat::Array<Ref<System::String>>> Input::GetJoystickNames()
{
    static constinit api::InternalCall<System::Object*()> call("TolvaEngine.Input::GetJoystickNames()");
    return Ref<cilnat::Array<Ref<System::String>>>::FromObject(call());
}
bool Input::GetMouseButton(int32_t button)
{
    static constinit KeyCall call("TolvaEngine.Input::GetMouseButton(System.Int32)");
    return call(button);
}
bool Input::GetMouseButtonDown(int32_t button)
{
    static constinit KeyCall call("TolvaEngine.Input::GetMouseButtonDown(System.Int32)");
    return call(button);
}
bool Input::GetMouseButtonUp(int32_t button)
{
    static constinit KeyCall call("TolvaEngine.Input::GetMouseButtonUp(System.Int32)");
    return call(button);
}
bool Input::get_mousePresent()
{
    static constinit BoolGetter call("TolvaEngine.Input::get_mousePresent()");
    return call();
}
bool Input::get_simulateMouseWithTouches()
{
    static constinit BoolGetter call("TolvaEngine.Input::get_simulateMouseWithTouches()");
    return call();
}
void Input::set_simulateMouseWithTouches(bool value)
{
    static constinit BoolSetter call("TolvaEngine.Input::set_simulateMouseWithTouches(System.Boolean)");
    call(value);
}
int32_t Input::get_touchCount()
{
    static constinit api::InternalCall<int32_t()> call("TolvaEngine.Input::get_touchCount()");
    return call();
}
bool Input::get_touchSupported()
{
    static constinit BoolGetter call("TolvaEngine.Input::get_touchSupported()");
    return call();
}
bool Input::get_multiTouchEnabled()
{
    static constinit BoolGetter call("TolvaEngine.Input::get_multiTouchEnabled()");
    return call();
}
void Input::set_multiTouchEnabled(bool value)
{
    static constinit BoolSetter call("TolvaEngine.Input::set_multiTouchEnabled(System.Boolean)");
    call(value);
}
IMECompositionMode Input::get_imeCompositionMode()
{
    static constinit api::InternalCall<int32_t()> call("TolvaEngine.Input::get_imeCompositionMode()");
    return IMECompositionMode(call());
}
void Input::set_imeCompositionMode(IMECompositionMode value)
{
    static constinit api::InternalCall<void(int32_t)> call(
        "TolvaEngine.Input::set_imeCompositionMode(TolvaEngine.IMECompositionMode)");
    call(int32_t(value));
}
Ref<System::String> Input::get_compositionString()
{
    static constinit api::InternalCall<System::Object*()> call("TolvaEngine.Input::get_compositionString()");
    return Ref<System::String>::FromObject(call());
}

Vector3 Input::get_mousePosition()
{
    static constinit api::InternalCall<void(Vector3*)> call("TolvaEngine.Input::INTERNAL_get_mousePosition(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(call);
}
Vector2 Input::get_mouseScrollDelta()
{
    static constinit api::InternalCall<void(Vector2*)> call(
        "TolvaEngine.Input::INTERNAL_get_mouseScrollDelta(TolvaEngine.Vector2&)");
    return api::ResultThroughLocal<Vector2>(call);
}
Vector3 Input::get_acceleration()
{
    static constinit api::InternalCall<void(Vector3*)> call("TolvaEngine.Input::INTERNAL_get_acceleration(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(call);
}
Vector2 Input::get_compositionCursorPos()
{
    static constinit api::InternalCall<void(Vector2*)> call(
        "TolvaEngine.Input::INTERNAL_get_compositionCursorPos(TolvaEngine.Vector2&)");
    return api::ResultThroughLocal<Vector2>(call);
}
void Input::set_compositionCursorPos(Vector2 value)
{
    static constinit api::InternalCall<void(Vector2*)> call(
        "TolvaEngine.Input::INTERNAL_set_compositionCursorPos(TolvaEngine.Vector2&)");
    call(&value);
}
Touch Input::GetTouch(int32_t index)
{
    static constinit api::InternalCall<void(int32_t, Touch*)> call(
        "TolvaEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,TolvaEngine.Touch&)");
    return api::ResultThroughLocal<Touch>(call, index);
}
Ref<cilnat::Array<Touch>> Input::get_touches()
{
    const int32_t count = get_touchCount();
    Ref<cilnat::Array<Touch>> touches = cilnat::Array<Touch>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*touches)[i] = GetTouch(i);
    return touches;
}
} // namespace TolvaEngine
