/*
 * Turns pointer events, touches, slider values and device tilt into virtual control input.
 * Components that hold axes obtain them in OnEnable and take them out of the registry in
 * OnDisable, so their handlers depend on having been enabled first. The stick, pad and press
 * button write straight to the axis object they hold, while the relays, the slider and the pointer
 * kinds of tilt go through the static registry.
 */
#include "game/input/OnScreenControls.h"

#include <cmath>

#include "api/input/Input.h"
#include "api/math/Mathf.h"
#include "api/objects/GameObject.h"
#include "api/platform/Screen.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/input/ControlRelays.h"
#include "game/input/TiltAxisInput.h"
#include "game/input/VirtualControlRegistry.h"
#include "game/util/GameText.h"

namespace Game
{
using System::String;
using TolvaEngine::Mathf;
using TolvaEngine::Vector2;

namespace
{
// Both passes this test and the next one, while each single-direction value passes just one of
// them.
bool UsesHorizontal(ControlAxes axes) { return axes == ControlAxes::Both || axes == ControlAxes::HorizontalOnly; }
bool UsesVertical(ControlAxes axes) { return axes == ControlAxes::Both || axes == ControlAxes::VerticalOnly; }

// Returns the object just made without checking whether the name was already registered;
// AxisPressButton therefore looks for an existing axis before calling this.
Ref<ControlAxis> RegisterNewAxis(const Ref<String>& name)
{
    Ref<ControlAxis> axis = cilnat::NewObject<ControlAxis>(name);
    VirtualControlRegistry::AddAxis(axis);
    return axis;
}

// The stick's and the pad's axes: a new registered axis for each direction used.
void CreateUsedAxes(ControlAxes axes, const Ref<String>& horizontalName, const Ref<String>& verticalName, bool& useX,
                    bool& useY, Ref<ControlAxis>& horizontal, Ref<ControlAxis>& vertical)
{
    // The flags go back to the caller, which tests them before each Set, because the axis
    // reference of an unused direction is not assigned here.
    useX = UsesHorizontal(axes);
    useY = UsesVertical(axes);
    if (useX)
        horizontal = RegisterNewAxis(horizontalName);
    if (useY)
        vertical = RegisterNewAxis(verticalName);
}
} // namespace

// ---- AxisPressButton ---------------------------------------------------------------------------
AxisPressButton::AxisPressButton() { axisName = String::New(Text::kHorizontalAxis); }

void AxisPressButton::OnEnable()
{
    // Buttons with the same axis name share one axis, so a pair with values of -1 and 1 can steer
    // it both ways.
    if (VirtualControlRegistry::HasAxis(axisName))
        axis = VirtualControlRegistry::FindAxis(axisName);
    else
        axis = RegisterNewAxis(axisName);
}

void AxisPressButton::OnDisable() { axis->Unregister(); }

// Changes the axis by at most responseSpeed times the frame time per call and does not pass the
// target: with a speed of 3 and a 0.02 s frame, 0 moves to 0.06 on the way to 1.
void AxisPressButton::stepToward(float target)
{
    axis->Set(Mathf::MoveTowards(axis->Value(), target, responseSpeed * TolvaEngine::Time::get_deltaTime()));
}

void AxisPressButton::HandlePointerDown(Ref<PointerEventInfo>) { stepToward(axisValue); }
void AxisPressButton::HandlePointerUp(Ref<PointerEventInfo>) { stepToward(0.0f); }

// ---- OnScreenStick -----------------------------------------------------------------------------
OnScreenStick::OnScreenStick()
{
    horizontalAxisName = String::New(Text::kHorizontalAxis);
    verticalAxisName = String::New(Text::kVerticalAxis);
}

void OnScreenStick::OnEnable()
{
    // The rest position is taken again at every enable, and all later offsets are measured from
    // it, so the stick must be at rest when it is enabled.
    startPosition = get_transform()->get_position();
    CreateAxes();
}

void OnScreenStick::CreateAxes()
{
    CreateUsedAxes(axesToUse, horizontalAxisName, verticalAxisName, useX, useY, horizontalAxis, verticalAxis);
}

void OnScreenStick::UpdateAxes(Vector3 position)
{
    // Dividing by the range turns pixels into axis units: with a range of 100, a stick 50 to the
    // right of its start gives 0.5.
    const Vector3 offset = (position - startPosition) / float(movementRange);
    if (useX)
        horizontalAxis->Set(offset.x);
    if (useY)
        verticalAxis->Set(offset.y);
}

void OnScreenStick::HandleDrag(Ref<PointerEventInfo> eventInfo)
{
    const Vector2 q = eventInfo->get_position();
    // A direction not in use keeps its 0, so the stick cannot leave its start along it.
    Vector3 d;
    // Whole pixels, truncated toward zero.
    if (useX)
        d.x = float(int32_t(q.x - startPosition.x));
    if (useY)
        d.y = float(int32_t(q.y - startPosition.y));
    // Limits the length of the offset and not each component, which keeps the stick within a
    // circle: with a range of 100, a drag of (300, 400) becomes (60, 80) and the axes read 0.6 and
    // 0.8.
    get_transform()->set_position(Vector3::ClampMagnitude(d, float(movementRange)) + startPosition);
    UpdateAxes(get_transform()->get_position());
}

void OnScreenStick::HandlePointerUp(Ref<PointerEventInfo>)
{
    // Back at the start the offset is zero, so the axes in use return to 0.
    get_transform()->set_position(startPosition);
    UpdateAxes(startPosition);
}

void OnScreenStick::OnDisable()
{
    if (useX)
        horizontalAxis->Unregister();
    if (useY)
        verticalAxis->Unregister();
}

// ---- TouchPadArea ------------------------------------------------------------------------------
TouchPadArea::TouchPadArea()
{
    horizontalAxisName = String::New(Text::kHorizontalAxis);
    verticalAxisName = String::New(Text::kVerticalAxis);
}

void TouchPadArea::CreateAxes()
{
    CreateUsedAxes(axesToUse, horizontalAxisName, verticalAxisName, useX, useY, horizontalAxis, verticalAxis);
}

void TouchPadArea::OnEnable()
{
    CreateAxes();
    image = GetComponent<TolvaEngine::UI::Image>();
    // This stays the reference point for the CentreAnchored style; the other styles replace it
    // when a press begins.
    centre = image->get_transform()->get_position();
}

void TouchPadArea::HandlePointerDown(Ref<PointerEventInfo> eventInfo)
{
    dragging = true;
    pointerId = eventInfo->get_pointerId();
    if (padStyle != PadStyle::CentreAnchored)
    {
        const Vector2 press = eventInfo->get_position();
        centre = Vector3(press.x, press.y, 0.0f);
    }
}

void TouchPadArea::Update()
{
    // An id of -1 means no touch and must not be used as an index. The count test keeps the index
    // within the array: id 1 needs at least two touches.
    if (!dragging || pointerId == -1 || TolvaEngine::Input::get_touchCount() < pointerId + 1)
        return;
    // The pointer id is the touch's index.
    const Vector2 touch = (*TolvaEngine::Input::get_touches())[pointerId].get_position();
    if (padStyle == PadStyle::Swipe)
    {
        // Swipe measures from the touch position of the previous update, so the centre must take
        // the old value before it is overwritten; in the other order the direction would come out
        // as zero.
        centre = Vector3(previousTouch.x, previousTouch.y, 0.0f);
        previousTouch = touch;
    }
    Vector2 direction = Vector2(touch.x - centre.x, touch.y - centre.y).get_normalized();
    direction.x *= horizontalSensitivity;
    direction.y *= verticalSensitivity;
    UpdateAxes(Vector3(direction.x, direction.y, 0.0f));
}

void TouchPadArea::UpdateAxes(Vector3 direction)
{
    // Only the direction counts, not the distance: (3, 4) gives 0.6 and 0.8. A zero vector stays
    // zero, which is how a release centres the axes.
    direction.Normalize();
    if (useX)
        horizontalAxis->Set(direction.x);
    if (useY)
        verticalAxis->Set(direction.y);
}

void TouchPadArea::HandlePointerUp(Ref<PointerEventInfo>)
{
    dragging = false;
    pointerId = -1;
    UpdateAxes(Vector3());
}

void TouchPadArea::OnDisable()
{
    // Removal goes by name, and the test first passes over a name that is no longer registered.
    if (VirtualControlRegistry::HasAxis(horizontalAxisName))
        VirtualControlRegistry::RemoveAxis(horizontalAxisName);
    if (VirtualControlRegistry::HasAxis(verticalAxisName))
        VirtualControlRegistry::RemoveAxis(verticalAxisName);
}

// ---- TouchControlsRoot -------------------------------------------------------------------------
void TouchControlsRoot::SetChildrenActive(bool active)
{
    Ref<TolvaEngine::Transform> root = get_transform();
    // Switches the direct children and leaves this object itself alone, so the component stays
    // available to turn them back on.
    for (int32_t i = 0; i < root->get_childCount(); ++i)
        root->GetChild(i)->get_gameObject()->SetActive(active);
}

// ---- ControlButtonRelay, SliderAxisInput -------------------------------------------------------
void ControlButtonRelay::SignalPress() { VirtualControlRegistry::Press(controlName); }
void ControlButtonRelay::SignalRelease() { VirtualControlRegistry::Release(controlName); }
// From here on controlName is used as the name of an axis, where the two methods above use it as
// the name of a button.
void ControlButtonRelay::SignalPositive() { VirtualControlRegistry::PushAxisPositive(controlName); }
void ControlButtonRelay::SignalNeutral() { VirtualControlRegistry::CentreAxis(controlName); }
void ControlButtonRelay::SignalNegative() { VirtualControlRegistry::PushAxisNegative(controlName); }

// Maps 0 to -1, 0.5 to 0 and 1 to 1.
void SliderAxisInput::HandleValue(float v) { VirtualControlRegistry::SetAxisValue(axisName, v * 2.0f - 1.0f); }

// ---- TiltAxisInput -----------------------------------------------------------------------------
namespace
{
constexpr float kRadiansToDegrees = 57.29578f;
}

void TiltAxisInput::OnEnable()
{
    // The pointer kinds write through the registry and need no axis, so steerAxis is not set for
    // them; hence the null test in OnDisable.
    if (target->kind == TiltTargetKind::NamedAxis)
        steerAxis = RegisterNewAxis(target->axisName);
}

void TiltAxisInput::Update()
{
    const Vector3 a = TolvaEngine::Input::get_acceleration();
    float angle = 0.0f;
    // A zero reading has no direction, and atan2 of 0 and negative zero would give 180 degrees, so
    // the angle stays 0 and the result is centred.
    if (Vector3::op_Inequality(a, Vector3()))
    {
        // Negating y makes an upright device, with acceleration (0, -1, 0), measure 0 degrees;
        // (0.5, -0.5, 0) measures a roll of 45 before the offset.
        if (tiltMeasure == TiltMeasure::Roll)
            angle = std::atan2(a.x, -a.y) * kRadiansToDegrees + centreAngleOffset;
        else if (tiltMeasure == TiltMeasure::Pitch)
            angle = std::atan2(a.z, -a.y) * kRadiansToDegrees + centreAngleOffset;
    }
    // InverseLerp clamps to 0..1, so v stays within -1..1: with a full tilt of 25 degrees, 12.5
    // gives 0.75 and then 0.5, and 40 gives 1.
    const float v = Mathf::InverseLerp(-fullTiltAngle, fullTiltAngle, angle) * 2.0f - 1.0f;
    // Every pointer component is scaled by the screen's width.
    switch (target->kind)
    {
    case TiltTargetKind::NamedAxis: steerAxis->Set(v); break;
    case TiltTargetKind::PointerX: VirtualControlRegistry::SetPointerX(v * float(TolvaEngine::Screen::get_width())); break;
    case TiltTargetKind::PointerY: VirtualControlRegistry::SetPointerY(v * float(TolvaEngine::Screen::get_width())); break;
    case TiltTargetKind::PointerZ: VirtualControlRegistry::SetPointerZ(v * float(TolvaEngine::Screen::get_width())); break;
    }
}

void TiltAxisInput::OnDisable()
{
    if (steerAxis != nullptr)
        steerAxis->Unregister();
}
} // namespace Game
