#pragma once
// TolvaEngine.Plane: the points p with Dot(normal, p) + distance = 0, normal of unit length
// (zero when made from a normal too short to normalise).
#include "api/math/Ray.h"

namespace TolvaEngine
{
struct Plane
{
    CIL_VALUE_TYPE(Plane)
    CIL_FIELD(public, Vector3, normal);
    CIL_FIELD(public, float, distance) = 0.0f;

    Plane() = default;
    CIL_CONSTRUCTOR(public, Plane, (Vector3 inNormal, Vector3 inPoint))
        : normal(Vector3::Normalize(inNormal)), distance(-Vector3::Dot(normal, inPoint))
    {
    }
    // True when the ray meets the plane ahead of its origin. A parallel ray gives enter 0;
    // one that meets it behind gives false with the negative enter, which callers may read.
    CIL_METHOD(public, bool, Raycast, (Ray ray, float& enter) const);
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);
};
static_assert(sizeof(Plane) == 16, "Plane is a Vector3 normal and a float distance");
} // namespace TolvaEngine
