/*
 * Static projections that each drop one axis of a vector; the method's name gives the source axes
 * in order.
 */
#pragma once
// Two components of a Vector3 as a Vector2.
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"

namespace Game
{
class VectorUtility : public System::Object
{
    CIL_CLASS(VectorUtility, System::Object)
public:
    VectorUtility() {}
    CIL_STATIC_METHOD(public, TolvaEngine::Vector2, XY, (TolvaEngine::Vector3 v)) { return TolvaEngine::Vector2(v.x, v.y); }
    // The source z lands in the result's y: (1, 2, 3) gives (1, 3).
    CIL_STATIC_METHOD(public, TolvaEngine::Vector2, XZ, (TolvaEngine::Vector3 v)) { return TolvaEngine::Vector2(v.x, v.z); }
    // Both components move down one place: (1, 2, 3) gives (2, 3).
    CIL_STATIC_METHOD(public, TolvaEngine::Vector2, YZ, (TolvaEngine::Vector3 v)) { return TolvaEngine::Vector2(v.y, v.z); }
};
} // namespace Game
