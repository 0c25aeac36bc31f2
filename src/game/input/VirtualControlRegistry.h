/*
 * Gives controls that publish input and scripts that read it one static meeting point, so that
 * neither needs a reference to the other. Nearly all methods are one-line forwards through
 * activeBackend, and switching back ends changes what every later call reads or writes. Choose the
 * back end before registering controls, since registrations stay with the one that was active at
 * the time.
 */
#pragma once
// The process-wide registry of virtual axes and buttons: every call goes to the active back
// end, the device one from the start.
#include "game/input/ControlBackends.h"

namespace Game
{
enum class ControlBackendKind : int32_t
{
    Device = 0,
    Touch = 1,
};

class VirtualControlRegistry : public System::Object
{
    CIL_CLASS(VirtualControlRegistry, System::Object)
public:
    CIL_STATIC_FIELD(private, Ref<VirtualControlBackend>, touchBackend);
    CIL_STATIC_FIELD(private, Ref<VirtualControlBackend>, deviceBackend);
    // Refers to the same object as one of the two fields above, never to a third.
    CIL_STATIC_FIELD(private, Ref<VirtualControlBackend>, activeBackend);
    // Must have run before the first forwarded call, as the methods use activeBackend without a
    // null test.
    CIL_CLASS_CONSTRUCTOR();

public:
    // Any value but the two kinds keeps the current back end.
    CIL_STATIC_METHOD(public, void, SelectBackend, (ControlBackendKind kind));
    CIL_STATIC_METHOD(public, bool, HasAxis, (Ref<System::String> name)) { return activeBackend->HasAxis(name); }
    CIL_STATIC_METHOD(public, bool, HasButton, (Ref<System::String> name)) { return activeBackend->HasButton(name); }
    // The table key is the axis's own name field, so the name must be set before this call and
    // left alone afterwards.
    CIL_STATIC_METHOD(public, void, AddAxis, (Ref<ControlAxis> axis)) { activeBackend->AddAxis(axis); }
    CIL_STATIC_METHOD(public, void, AddButton, (Ref<ControlButton> button)) { activeBackend->AddButton(button); }
    // A null name raises the argument-null exception.
    CIL_STATIC_METHOD(public, void, RemoveAxis, (Ref<System::String> name));
    // Has no null check of its own, unlike RemoveAxis.
    CIL_STATIC_METHOD(public, void, RemoveButton, (Ref<System::String> name)) { activeBackend->RemoveButton(name); }
    // Returns null for a name that is not registered.
    CIL_STATIC_METHOD(public, Ref<ControlAxis>, FindAxis, (Ref<System::String> name)) { return activeBackend->FindAxis(name); }
    // This and ReadAxisRaw differ only in the flag they pass, which matters for the device back
    // end alone; on touch both return the same value.
    CIL_STATIC_METHOD(public, float, ReadAxis, (Ref<System::String> name)) { return activeBackend->ReadAxis(name, false); }
    CIL_STATIC_METHOD(public, float, ReadAxisRaw, (Ref<System::String> name)) { return activeBackend->ReadAxis(name, true); }
    CIL_STATIC_METHOD(public, bool, IsHeld, (Ref<System::String> name)) { return activeBackend->IsHeld(name); }
    // On touch the edge shows one frame after the press, while the device back end returns the
    // engine's own button-down state.
    CIL_STATIC_METHOD(public, bool, WasPressed, (Ref<System::String> name)) { return activeBackend->WasPressed(name); }
    CIL_STATIC_METHOD(public, bool, WasReleased, (Ref<System::String> name)) { return activeBackend->WasReleased(name); }
    // From here to SetAxisValue the calls write state: they work on the touch back end and raise
    // an exception on the device one.
    CIL_STATIC_METHOD(public, void, Press, (Ref<System::String> name)) { activeBackend->Press(name); }
    CIL_STATIC_METHOD(public, void, Release, (Ref<System::String> name)) { activeBackend->Release(name); }
    CIL_STATIC_METHOD(public, void, PushAxisPositive, (Ref<System::String> name)) { activeBackend->PushAxisPositive(name); }
    CIL_STATIC_METHOD(public, void, PushAxisNegative, (Ref<System::String> name)) { activeBackend->PushAxisNegative(name); }
    CIL_STATIC_METHOD(public, void, CentreAxis, (Ref<System::String> name)) { activeBackend->CentreAxis(name); }
    CIL_STATIC_METHOD(public, void, SetAxisValue, (Ref<System::String> name, float value)) { activeBackend->SetAxisValue(name, value); }
    CIL_STATIC_METHOD(public, Vector3, PointerPosition, ()) { return activeBackend->PointerPosition(); }
    CIL_STATIC_METHOD(public, void, SetPointerX, (float x)) { activeBackend->SetPointerX(x); }
    CIL_STATIC_METHOD(public, void, SetPointerY, (float y)) { activeBackend->SetPointerY(y); }
    CIL_STATIC_METHOD(public, void, SetPointerZ, (float z)) { activeBackend->SetPointerZ(z); }
};
} // namespace Game
