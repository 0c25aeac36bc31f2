#pragma once
// The sides a character controller's last move touched something on, whether that move
// landed it, and the slope it went down. Every move starts by resetting it.
#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace Game
{
class ControllerCollisionState : public System::Object
{
    CIL_CLASS(ControllerCollisionState, System::Object)
public:
    ControllerCollisionState() {}
    CIL_FIELD(public, bool, right) = false;
    CIL_FIELD(public, bool, left) = false;
    CIL_FIELD(public, bool, above) = false;
    CIL_FIELD(public, bool, below) = false;
    // Became grounded during this move.
    CIL_FIELD(public, bool, landed) = false;
    CIL_FIELD(public, bool, descendingSlope) = false;
    // Degrees, set while descending a slope.
    CIL_FIELD(public, float, slopeAngle) = 0.0f;

    CIL_METHOD(public, void, reset, ());
    CIL_METHOD(public, bool, hasCollision, ());
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());
};
} // namespace Game
