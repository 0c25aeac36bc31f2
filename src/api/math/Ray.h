#pragma once
// TolvaEngine.Ray: an origin and a unit direction (zero when the given direction is too
// short to normalise).
#include "api/math/Vector3.h"

namespace TolvaEngine
{
struct Ray
{
    CIL_VALUE_TYPE(Ray)
    CIL_FIELD(private, Vector3, m_Origin);
    CIL_FIELD(private, Vector3, m_Direction);

public:
    Ray() = default;
    CIL_CONSTRUCTOR(public, Ray, (Vector3 origin, Vector3 direction))
        : m_Origin(origin), m_Direction(Vector3::Normalize(direction))
    {
    }
    CIL_METHOD(public, Vector3, get_origin, () const) { return m_Origin; }
    CIL_METHOD(public, Vector3, get_direction, () const) { return m_Direction; }
    CIL_METHOD(public, Vector3, GetPoint, (float distance) const) { return m_Origin + m_Direction * distance; }
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);

    CIL_PROPERTY(origin, get_origin, );
    CIL_PROPERTY(direction, get_direction, );
};
static_assert(sizeof(Ray) == 24, "Ray is two Vector3: origin, direction");

// TolvaEngine.RangeInt: a start and a length.
struct RangeInt
{
    CIL_VALUE_TYPE(RangeInt)
    CIL_FIELD(public, int32_t, start) = 0;
    CIL_FIELD(public, int32_t, length) = 0;

    RangeInt() = default;
    CIL_CONSTRUCTOR(public, RangeInt, (int32_t start, int32_t length)) : start(start), length(length) {}
    // Wraps at 32 bits, as the managed addition does.
    CIL_METHOD(public, int32_t, get_end, () const) { return int32_t(uint32_t(start) + uint32_t(length)); }
    CIL_PROPERTY(end, get_end, );
};
static_assert(sizeof(RangeInt) == 8, "RangeInt is two int32: start, length");
} // namespace TolvaEngine
