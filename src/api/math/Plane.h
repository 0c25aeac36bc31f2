#pragma once
// TolvaEngine.Plane: the points p with Dot(normal, p) + distance = 0, normal of unit length
// (zero when made from a normal too short to normalise).
#include "api/math/Ray.h"

namespace TolvaEngine
{
struct Plane
{
    CIL_VALUE_TYPE(Plane)
    CIL_FIELD(private, Vector3, m_Normal);
    CIL_FIELD(private, float, m_Distance) = 0.0f;

public:
    Plane() = default;
    CIL_CONSTRUCTOR(public, Plane, (Vector3 inNormal, Vector3 inPoint))
        : m_Normal(Vector3::Normalize(inNormal)), m_Distance(-Vector3::Dot(m_Normal, inPoint))
    {
    }
    CIL_METHOD(public, Vector3, get_normal, () const) { return m_Normal; }
    CIL_METHOD(public, float, get_distance, () const) { return m_Distance; }
    // True when the ray meets the plane ahead of its origin. A parallel ray gives enter 0;
    // one that meets it behind gives false with the negative enter, which callers may read.
    CIL_METHOD(public, bool, Raycast, (Ray ray, float& enter) const);
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);

    CIL_PROPERTY(normal, get_normal, );
    CIL_PROPERTY(distance, get_distance, );
};
static_assert(sizeof(Plane) == 16, "Plane is a Vector3 normal and a float distance");
} // namespace TolvaEngine
