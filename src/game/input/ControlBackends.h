/*
 * Gives the virtual controls one interface with two implementations. The base class holds the
 * name-keyed tables and the pointer position, together with the methods that register, find and
 * remove controls, so these are common to both back ends. Reading and writing a control by name is
 * abstract and differs between them.
 */
#pragma once
// Where the registry's reads and writes go: the touch back end answers from its registered
// axes and buttons and makes missing names on first use; the device back end reads the
// engine's input manager and takes no writes.
#include "api/math/Vector3.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "game/input/VirtualControls.h"

namespace Game
{
using TolvaEngine::Vector3;

// A read or write added here as an abstract method must be overridden in both derived classes, or
// the one without it can no longer be instantiated.
class VirtualControlBackend : public System::Object
{
    CIL_CLASS(VirtualControlBackend, System::Object)
public:
    using AxisTable = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<ControlAxis>>;
    using ButtonTable = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<ControlButton>>;

    // The methods below use both tables without a null test, so the tables must exist once
    // construction ends.
    VirtualControlBackend();

    // Built up one component at a time by the three setters; the touch back end returns it as its
    // pointer position.
    CIL_FIELD(public, Vector3, pointerPosition);
    // Axes and buttons have separate tables, so an axis and a button may share a name without
    // colliding.
    CIL_FIELD(protected, Ref<AxisTable>, axes);
    CIL_FIELD(protected, Ref<ButtonTable>, buttons);

public:
    // An unknown name gives false, but a null one makes the dictionary throw.
    CIL_METHOD(public, bool, HasAxis, (Ref<System::String> name)) { return axes->ContainsKey(name); }
    CIL_METHOD(public, bool, HasButton, (Ref<System::String> name)) { return buttons->ContainsKey(name); }
    // A second object under a registered name is refused with a logged error; the first stays.
    CIL_METHOD(public, void, AddAxis, (Ref<ControlAxis> axis));
    CIL_METHOD(public, void, AddButton, (Ref<ControlButton> button));
    CIL_METHOD(public, void, RemoveAxis, (Ref<System::String> name));
    CIL_METHOD(public, void, RemoveButton, (Ref<System::String> name));
    CIL_METHOD(public, Ref<ControlAxis>, FindAxis, (Ref<System::String> name));
    // Each setter leaves the other two components as they were, so separate inputs can drive x, y
    // and z independently, as tilt inputs with different pointer targets do.
    CIL_METHOD(public, void, SetPointerX, (float x)) { pointerPosition.x = x; }
    CIL_METHOD(public, void, SetPointerY, (float y)) { pointerPosition.y = y; }
    CIL_METHOD(public, void, SetPointerZ, (float z)) { pointerPosition.z = z; }

    CIL_ABSTRACT_METHOD(public, float, ReadAxis, (Ref<System::String> name, bool raw));
    CIL_ABSTRACT_METHOD(public, bool, IsHeld, (Ref<System::String> name));
    CIL_ABSTRACT_METHOD(public, bool, WasPressed, (Ref<System::String> name));
    CIL_ABSTRACT_METHOD(public, bool, WasReleased, (Ref<System::String> name));
    CIL_ABSTRACT_METHOD(public, void, Press, (Ref<System::String> name));
    CIL_ABSTRACT_METHOD(public, void, Release, (Ref<System::String> name));
    // This call, its negative twin and CentreAxis take only a name, which suits button events; a
    // source with a measured value, such as a slider, uses SetAxisValue instead.
    CIL_ABSTRACT_METHOD(public, void, PushAxisPositive, (Ref<System::String> name));
    CIL_ABSTRACT_METHOD(public, void, PushAxisNegative, (Ref<System::String> name));
    CIL_ABSTRACT_METHOD(public, void, CentreAxis, (Ref<System::String> name));
    CIL_ABSTRACT_METHOD(public, void, SetAxisValue, (Ref<System::String> name, float value));
    CIL_ABSTRACT_METHOD(public, Vector3, PointerPosition, ());
};

// Works on the controls in the inherited tables, so what on-screen components write to their axes
// is what a read by name returns.
class TouchControlBackend : public VirtualControlBackend
{
    CIL_CLASS(TouchControlBackend, VirtualControlBackend)
public:
    TouchControlBackend() {}

    CIL_OVERRIDE_METHOD(public, float, ReadAxis, (Ref<System::String> name, bool raw));
    CIL_OVERRIDE_METHOD(public, bool, IsHeld, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, bool, WasPressed, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, bool, WasReleased, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, Press, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, Release, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, PushAxisPositive, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, PushAxisNegative, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, CentreAxis, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, SetAxisValue, (Ref<System::String> name, float value));
    // Reads no input itself: the result is whatever the pointer setters stored last.
    CIL_OVERRIDE_METHOD(public, Vector3, PointerPosition, ()) { return pointerPosition; }

private:
    // A missing name is made and registered through the registry.
    CIL_METHOD(private, void, AddAxisNamed, (Ref<System::String> name));
    CIL_METHOD(private, void, AddButtonNamed, (Ref<System::String> name));
    Ref<ControlAxis> axisNamed(const Ref<System::String>& name);
    Ref<ControlButton> buttonNamed(const Ref<System::String>& name);
};

// Inherits the same tables, so controls can still be registered while it is in use, but its reads
// come from the engine and not from the values those controls hold.
class DeviceControlBackend : public VirtualControlBackend
{
    CIL_CLASS(DeviceControlBackend, VirtualControlBackend)
public:
    DeviceControlBackend() {}

    CIL_OVERRIDE_METHOD(public, float, ReadAxis, (Ref<System::String> name, bool raw));
    CIL_OVERRIDE_METHOD(public, bool, IsHeld, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, bool, WasPressed, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, bool, WasReleased, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, Press, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, Release, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, PushAxisPositive, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, PushAxisNegative, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, CentreAxis, (Ref<System::String> name));
    CIL_OVERRIDE_METHOD(public, void, SetAxisValue, (Ref<System::String> name, float value));
    CIL_OVERRIDE_METHOD(public, Vector3, PointerPosition, ());

private:
    // Control never returns from a call to this, so statements placed after one do not run.
    [[noreturn]] static void refuseWrite();
};
} // namespace Game
