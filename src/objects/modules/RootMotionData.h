#pragma once
// The record an animator sends with "OnAnimatorMoveBuiltin": the root's movement of this
// frame and the rotation it should have; the first component that applies it sets handled.
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"

struct RootMotionData
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight;
    bool handled;
};
