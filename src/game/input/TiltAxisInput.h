#pragma once
// Device tilt as a value in [-1, 1]: the roll or pitch angle of the acceleration, full at the
// full tilt angle, written to a named axis or to one component of the registry's pointer.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "game/input/VirtualControls.h"

namespace Game
{
enum class TiltMeasure : int32_t
{
    Roll = 0,
    Pitch = 1,
};

enum class TiltTargetKind : int32_t
{
    NamedAxis = 0,
    PointerX = 1,
    PointerY = 2,
    PointerZ = 3,
};

class TiltAxisTarget : public System::Object
{
    CIL_CLASS(TiltAxisTarget, System::Object)
public:
    TiltAxisTarget() {}
    CIL_FIELD(public, TiltTargetKind, kind) = TiltTargetKind::NamedAxis;
    CIL_FIELD(public, Ref<System::String>, axisName);
};

class TiltAxisInput : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TiltAxisInput, TolvaEngine::MonoBehaviour)
public:
    TiltAxisInput() {}

    CIL_FIELD(public, Ref<TiltAxisTarget>, target);
    CIL_FIELD(public, TiltMeasure, tiltMeasure) = TiltMeasure::Roll;
    // Degrees.
    CIL_FIELD(public, float, fullTiltAngle) = 25.0f;
    CIL_FIELD(public, float, centreAngleOffset) = 0.0f;
    CIL_RUNTIME_FIELD(private, Ref<ControlAxis>, steerAxis);

public:
    CIL_METHOD(private, void, OnEnable, ());
    CIL_METHOD(private, void, Update, ());
    CIL_METHOD(private, void, OnDisable, ());

    Ref<ControlAxis> SteerAxis() const { return steerAxis; }
};
} // namespace Game
