// TolvaEngine.Input: the touches of the frame, multi-touch, whether a mouse is attached and
// the device's acceleration, as the shell's touch pool publishes them through the player's
// touch input. Touch and Vector3 pass through pointers in their managed layouts (the 68-byte
// touch record, three floats).
#include <cstdint>

#include "core/math/Vector3f.h"
#include "player/platform/TouchInput.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/calls/ScriptingExceptions.h"

namespace
{
int32_t GetTouchCount()
{
    return int32_t(GetTouchInput().GetTouchCount());
}

void GetTouch(int32_t index, Touch* result)
{
    if (index < 0 || uint32_t(index) >= GetTouchInput().GetTouchCount())
        RaiseArgumentException("Index out of bounds.");
    if (!GetTouchInput().GetTouch(uint32_t(index), *result))
        RaiseTolvaException("Internal error.");
}

bool GetMultiTouchEnabled()
{
    return GetTouchInput().IsMultipleTouchEnabled();
}

void SetMultiTouchEnabled(bool enabled)
{
    GetTouchInput().SetMultipleTouchEnabled(enabled);
}

void GetAcceleration(Vector3f* result)
{
    *result = GetTouchInput().GetAcceleration();
}

bool GetMousePresent()
{
    return GetTouchInput().IsMousePresent();
}
} // namespace

void RegisterTouchInputBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Input::get_touchCount", &GetTouchCount);
    registrar.Add("TolvaEngine.Input::INTERNAL_CALL_GetTouch", &GetTouch);
    registrar.Add("TolvaEngine.Input::get_mousePresent", &GetMousePresent);
    registrar.Add("TolvaEngine.Input::get_multiTouchEnabled", &GetMultiTouchEnabled);
    registrar.Add("TolvaEngine.Input::set_multiTouchEnabled", &SetMultiTouchEnabled);
    registrar.Add("TolvaEngine.Input::INTERNAL_get_acceleration", &GetAcceleration);
}
