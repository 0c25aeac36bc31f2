#pragma once
// The 2D physics module's name: the bodies, colliders, joints, effectors and materials belong
// to it, so their managed classes are looked up in its assembly ("TolvaEngine.Physics2DModule.dll")
// and scripts get wrappers of those classes (a BoxCollider2D, not its nearest core base).
#include "objects/base/Object.h"

inline constexpr const char* kPhysics2DModuleName = "Physics2D";

// The description with the 2D physics module as its module.
inline ObjectClassDescription InPhysics2DModule(ObjectClassDescription description)
{
    description.module = kPhysics2DModuleName;
    return description;
}
