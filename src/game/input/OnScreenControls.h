#pragma once
// The on-screen controls that own their axes: a stick dragged within a range, a touch pad
// area that writes the finger's direction, a button that eases an axis toward a value, and
// the root of the touch controls, which keeps its children switched off. Each makes and
// registers its axes and writes them directly.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "game/input/VirtualControls.h"
#include "ui/core/Image.h"
#include "ui/events/EventReceivers.h"

namespace Game
{
using TolvaEngine::UI::IDragReceiver;
using TolvaEngine::UI::IPointerDownReceiver;
using TolvaEngine::UI::IPointerUpReceiver;
using TolvaEngine::UI::PointerEventInfo;
using TolvaEngine::Vector3;

// Which axes a stick or pad drives: the horizontal for Both and HorizontalOnly, the
// vertical for Both and VerticalOnly.
enum class ControlAxes : int32_t
{
    Both = 0,
    HorizontalOnly = 1,
    VerticalOnly = 2,
};

// Where a pad measures the finger from: its own centre, the press point, or the last frame's
// touch.
enum class PadStyle : int32_t
{
    CentreAnchored = 0,
    PressAnchored = 1,
    Swipe = 2,
};

class AxisPressButton : public TolvaEngine::MonoBehaviour, public IPointerDownReceiver, public IPointerUpReceiver
{
    CIL_CLASS(AxisPressButton, TolvaEngine::MonoBehaviour, IPointerDownReceiver, IPointerUpReceiver)
public:
    AxisPressButton();

    CIL_FIELD(public, Ref<System::String>, axisName);
    CIL_FIELD(public, float, axisValue) = 1.0f;
    CIL_FIELD(public, float, responseSpeed) = 3.0f;
    CIL_RUNTIME_FIELD(private, Ref<ControlAxis>, axis);

public:
    CIL_METHOD(private, void, OnEnable, ());
    CIL_METHOD(private, void, OnDisable, ());
    // Each event moves the axis one step of the response speed times that frame's time.
    CIL_OVERRIDE_METHOD(public, void, HandlePointerDown, (Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandlePointerUp, (Ref<PointerEventInfo> eventInfo));

    Ref<ControlAxis> Axis() const { return axis; }

private:
    void stepToward(float target);
};

class OnScreenStick : public TolvaEngine::MonoBehaviour, public IPointerDownReceiver, public IPointerUpReceiver, public IDragReceiver
{
    CIL_CLASS(OnScreenStick, TolvaEngine::MonoBehaviour, IPointerDownReceiver, IPointerUpReceiver, IDragReceiver)
public:
    OnScreenStick();

    CIL_FIELD(public, int32_t, movementRange) = 100;
    CIL_FIELD(public, ControlAxes, axesToUse) = ControlAxes::Both;
    CIL_FIELD(public, Ref<System::String>, horizontalAxisName);
    CIL_FIELD(public, Ref<System::String>, verticalAxisName);
    CIL_RUNTIME_FIELD(private, Vector3, startPosition);
    CIL_RUNTIME_FIELD(private, bool, useX) = false;
    CIL_RUNTIME_FIELD(private, bool, useY) = false;
    CIL_RUNTIME_FIELD(private, Ref<ControlAxis>, horizontalAxis);
    CIL_RUNTIME_FIELD(private, Ref<ControlAxis>, verticalAxis);

public:
    CIL_METHOD(private, void, OnEnable, ());
    CIL_METHOD(private, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(public, void, HandlePointerDown, (Ref<PointerEventInfo>)) {}
    // The stick follows the drag in whole pixels, clamped to the range around its rest.
    CIL_OVERRIDE_METHOD(public, void, HandleDrag, (Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandlePointerUp, (Ref<PointerEventInfo> eventInfo));

private:
    CIL_METHOD(private, void, CreateAxes, ());
    CIL_METHOD(private, void, UpdateAxes, (Vector3 position));
};

class TouchPadArea : public TolvaEngine::MonoBehaviour, public IPointerDownReceiver, public IPointerUpReceiver
{
    CIL_CLASS(TouchPadArea, TolvaEngine::MonoBehaviour, IPointerDownReceiver, IPointerUpReceiver)
public:
    TouchPadArea();

    CIL_FIELD(public, ControlAxes, axesToUse) = ControlAxes::Both;
    CIL_FIELD(public, PadStyle, padStyle) = PadStyle::CentreAnchored;
    CIL_FIELD(public, Ref<System::String>, horizontalAxisName);
    CIL_FIELD(public, Ref<System::String>, verticalAxisName);
    CIL_FIELD(public, float, horizontalSensitivity) = 1.0f;
    CIL_FIELD(public, float, verticalSensitivity) = 1.0f;
    CIL_RUNTIME_FIELD(private, bool, useX) = false;
    CIL_RUNTIME_FIELD(private, bool, useY) = false;
    CIL_RUNTIME_FIELD(private, Ref<ControlAxis>, horizontalAxis);
    CIL_RUNTIME_FIELD(private, Ref<ControlAxis>, verticalAxis);
    CIL_RUNTIME_FIELD(private, bool, dragging) = false;
    CIL_RUNTIME_FIELD(private, int32_t, pointerId) = -1;
    CIL_RUNTIME_FIELD(private, TolvaEngine::Vector2, previousTouch);
    CIL_RUNTIME_FIELD(private, Vector3, centre);
    CIL_RUNTIME_FIELD(private, Ref<TolvaEngine::UI::Image>, image);

public:
    CIL_METHOD(private, void, OnEnable, ());
    CIL_METHOD(private, void, OnDisable, ());
    CIL_METHOD(private, void, Update, ());
    CIL_OVERRIDE_METHOD(public, void, HandlePointerDown, (Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandlePointerUp, (Ref<PointerEventInfo> eventInfo));

private:
    CIL_METHOD(private, void, CreateAxes, ());
    CIL_METHOD(private, void, UpdateAxes, (Vector3 direction));
};

// Switches its direct children off whenever it is enabled or started.
class TouchControlsRoot : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TouchControlsRoot, TolvaEngine::MonoBehaviour)
public:
    TouchControlsRoot() {}
    CIL_METHOD(private, void, OnEnable, ()) { SetChildrenActive(false); }
    CIL_METHOD(private, void, Start, ()) { SetChildrenActive(false); }
    CIL_METHOD(private, void, SetChildrenActive, (bool active));
};
} // namespace Game
