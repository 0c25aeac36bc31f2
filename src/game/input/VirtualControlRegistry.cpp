/*
 * Backs the registry's static calls with two interchangeable back ends. A call reaches whichever
 * back end is active: the touch one answers from its tables of ControlAxis and ControlButton
 * objects, the device one passes reads on to the engine's input and refuses writes. On-screen
 * controls write a value or a press into the touch tables, and scripts later read it back by name.
 * Button edges are worked out by comparing stored frame numbers with the current frame, so nothing
 * has to be reset between frames.
 */
#include "game/input/VirtualControlRegistry.h"

#include "api/input/Input.h"
#include "api/logging/Debug.h"
#include "api/time/Time.h"
#include "cilnat/System/Exception.h"
#include "game/util/GameText.h"

namespace Game
{
using System::String;
using TolvaEngine::Input;
using TolvaEngine::Time;

// ---- ControlAxis, ControlButton ----------------------------------------------------------------
void ControlAxis::Unregister() { VirtualControlRegistry::RemoveAxis(name); }

void ControlButton::Press()
{
    // Without this guard a control that calls Press every frame would renew the edge each time.
    // With calls in frames 10, 11 and 12, lastPressFrame stays 10 and WasPressed is true in frame
    // 11 only.
    if (held)
        return;
    held = true;
    lastPressFrame = Time::get_frameCount();
}

void ControlButton::Release()
{
    // There is no guard on held here, so each call records a new release frame, even when the
    // button was not down.
    held = false;
    lastReleaseFrame = Time::get_frameCount();
}

// The starting value of -5 gives -4 here, which no frame count equals. A press and a release both
// made in frame 100 show both edges in frame 101, although IsHeld is already false.
bool ControlButton::WasPressed() { return Time::get_frameCount() == lastPressFrame + 1; }
bool ControlButton::WasReleased() { return Time::get_frameCount() == lastReleaseFrame + 1; }
void ControlButton::Unregister() { VirtualControlRegistry::RemoveButton(name); }

// ---- VirtualControlBackend ---------------------------------------------------------------------
VirtualControlBackend::VirtualControlBackend()
{
    // Each back end owns its own tables, so names added to one are unknown to the other after a
    // switch.
    axes = AxisTable::New();
    buttons = ButtonTable::New();
}

void VirtualControlBackend::AddAxis(Ref<ControlAxis> axis)
{
    // The first holder of a name wins: a second axis is logged and dropped, and values set on the
    // dropped object never reach those who read by name.
    if (axes->ContainsKey(axis->name))
    {
        TolvaEngine::Debug::LogError(Text::kDuplicateAxisPrefix + axis->name + Text::kDuplicateRegistrationSuffix);
        return;
    }
    axes->Add(axis->name, axis);
}

void VirtualControlBackend::AddButton(Ref<ControlButton> button)
{
    if (buttons->ContainsKey(button->name))
    {
        TolvaEngine::Debug::LogError(Text::kDuplicateButtonPrefix + button->name + Text::kDuplicateRegistrationSuffix);
        return;
    }
    buttons->Add(button->name, button);
}

// Removing a name that is not in the table changes nothing.
void VirtualControlBackend::RemoveAxis(Ref<String> name) { axes->Remove(name); }
void VirtualControlBackend::RemoveButton(Ref<String> name) { buttons->Remove(name); }

Ref<ControlAxis> VirtualControlBackend::FindAxis(Ref<String> name)
{
    // Stays null when the name is unknown, so callers must test the result; unlike the touch
    // reads, this lookup does not create the axis.
    Ref<ControlAxis> axis;
    axes->TryGetValue(name, axis);
    return axis;
}

// ---- TouchControlBackend -----------------------------------------------------------------------
void TouchControlBackend::AddAxisNamed(Ref<String> name) { VirtualControlRegistry::AddAxis(cilnat::NewObject<ControlAxis>(name)); }

void TouchControlBackend::AddButtonNamed(Ref<String> name)
{
    VirtualControlRegistry::AddButton(cilnat::NewObject<ControlButton>(name));
}

Ref<ControlAxis> TouchControlBackend::axisNamed(const Ref<String>& name)
{
    // Unknown names are created on first use, so reading an axis before its control has published
    // it gives 0. The new axis is added through the registry, which puts it in the active back
    // end; the lookup below therefore relies on the touch back end being that one.
    if (!axes->ContainsKey(name))
        AddAxisNamed(name);
    return (*axes)[name];
}

Ref<ControlButton> TouchControlBackend::buttonNamed(const Ref<String>& name)
{
    if (!buttons->ContainsKey(name))
        AddButtonNamed(name);
    return (*buttons)[name];
}

// The raw flag is ignored, as touch values are stored without smoothing.
float TouchControlBackend::ReadAxis(Ref<String> name, bool) { return axisNamed(name)->value; }
bool TouchControlBackend::IsHeld(Ref<String> name) { return buttonNamed(name)->IsHeld(); }
bool TouchControlBackend::WasPressed(Ref<String> name) { return buttonNamed(name)->WasPressed(); }
bool TouchControlBackend::WasReleased(Ref<String> name) { return buttonNamed(name)->WasReleased(); }
void TouchControlBackend::Press(Ref<String> name) { buttonNamed(name)->Press(); }
void TouchControlBackend::Release(Ref<String> name) { buttonNamed(name)->Release(); }
void TouchControlBackend::PushAxisPositive(Ref<String> name) { axisNamed(name)->value = 1.0f; }
void TouchControlBackend::PushAxisNegative(Ref<String> name) { axisNamed(name)->value = -1.0f; }
void TouchControlBackend::CentreAxis(Ref<String> name) { axisNamed(name)->value = 0.0f; }
void TouchControlBackend::SetAxisValue(Ref<String> name, float value) { axisNamed(name)->value = value; }

// ---- DeviceControlBackend ----------------------------------------------------------------------
float DeviceControlBackend::ReadAxis(Ref<String> name, bool raw) { return raw ? Input::GetAxisRaw(name) : Input::GetAxis(name); }
bool DeviceControlBackend::IsHeld(Ref<String> name) { return Input::GetButton(name); }
bool DeviceControlBackend::WasPressed(Ref<String> name) { return Input::GetButtonDown(name); }
bool DeviceControlBackend::WasReleased(Ref<String> name) { return Input::GetButtonUp(name); }
Vector3 DeviceControlBackend::PointerPosition() { return Input::get_mousePosition(); }

// Device input can only be read. Code that pushes axes or presses buttons must have selected the
// touch back end first, or it ends in this exception.
void DeviceControlBackend::refuseWrite() { cilnat::RaiseNew<System::Exception>(Text::kDeviceBackendUnsupported); }
void DeviceControlBackend::Press(Ref<String>) { refuseWrite(); }
void DeviceControlBackend::Release(Ref<String>) { refuseWrite(); }
void DeviceControlBackend::PushAxisPositive(Ref<String>) { refuseWrite(); }
void DeviceControlBackend::PushAxisNegative(Ref<String>) { refuseWrite(); }
void DeviceControlBackend::CentreAxis(Ref<String>) { refuseWrite(); }
void DeviceControlBackend::SetAxisValue(Ref<String>, float) { refuseWrite(); }

// ---- VirtualControlRegistry --------------------------------------------------------------------
void VirtualControlRegistry::ClassConstructor()
{
    touchBackend = cilnat::NewObject<TouchControlBackend>();
    deviceBackend = cilnat::NewObject<DeviceControlBackend>();
    // Points at one of the two objects made above, so both must exist first; switching later only
    // moves this reference and keeps the contents of both tables.
    activeBackend = deviceBackend.Get();
}

void VirtualControlRegistry::SelectBackend(ControlBackendKind kind)
{
    if (kind == ControlBackendKind::Touch)
        activeBackend = touchBackend.Get();
    else if (kind == ControlBackendKind::Device)
        activeBackend = deviceBackend.Get();
}

void VirtualControlRegistry::RemoveAxis(Ref<String> name)
{
    // Checked before forwarding, so the error names the parameter whichever back end is active.
    if (name == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, Text::kNameParameter);
    activeBackend->RemoveAxis(name);
}
} // namespace Game
