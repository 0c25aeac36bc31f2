/*
 * Packs four floats and defines their arithmetic and tolerant comparison inline, while indexing,
 * hashing, boxed comparison and formatting are only declared here. Dot is the base of the squared
 * length, which op_Equality applies to a difference. The C++ operators forward to the op_ methods,
 * so both spellings give the same result. The shared vectors sit in Vector4Statics with values
 * fixed at compile time, and ClassConstructor assigns them again at run time.
 */
#pragma once
// TolvaEngine.Vector4: four floats for shader and colour-like data. Follows Vector3's
// conventions (equality threshold, hash).
#include <cstddef>

#include "api/math/Vector3.h"

namespace TolvaEngine
{
struct Vector4
{
    CIL_VALUE_TYPE(Vector4)
    CIL_FIELD(public, float, x) = 0.0f;
    CIL_FIELD(public, float, y) = 0.0f;
    CIL_FIELD(public, float, z) = 0.0f;
    CIL_FIELD(public, float, w) = 0.0f;

    Vector4() = default;
    CIL_CONSTRUCTOR(public, Vector4, (float x, float y, float z, float w)) : x(x), y(y), z(z), w(w) {}

    // 0 x, 1 y, 2 z, 3 w; IndexOutOfRangeException for any other index.
    CIL_METHOD(public, float, get_Item, (int32_t index) const);
    CIL_METHOD(public, void, set_Item, (int32_t index, float value));
    CIL_METHOD(public, int32_t, GetHashCode, () const);
    // Exactly a boxed Vector4 with equal components (NaN equals NaN).
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    // Adds from x to w, left to right. Regrouping the sum can change its last bits, and
    // op_Equality's threshold test depends on them through SqrMagnitude.
    CIL_STATIC_METHOD(public, float, Dot, (Vector4 a, Vector4 b)) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    CIL_STATIC_METHOD(public, float, SqrMagnitude, (Vector4 a)) { return Dot(a, a); }
    CIL_METHOD(public, float, get_sqrMagnitude, () const) { return Dot(*this, *this); }
    // Copies of the class constructor's static vectors.
    CIL_STATIC_METHOD(public, Vector4, get_zero, ());
    CIL_STATIC_METHOD(public, Vector4, get_one, ());
    CIL_STATIC_METHOD(public, Vector4, op_Subtraction, (Vector4 a, Vector4 b))
    {
        return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
    }
    CIL_STATIC_METHOD(public, Vector4, op_Multiply, (Vector4 a, float d)) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
    CIL_STATIC_METHOD(public, Vector4, op_Division, (Vector4 a, float d)) { return Vector4(a.x / d, a.y / d, a.z / d, a.w / d); }
    // Compares the squared distance, so the vectors may be almost 1e-05 apart. A difference of
    // 0.000005 in x alone squares to 2.5e-11 and counts as equal; 0.00002 gives 4e-10 and does
    // not. Equal infinities subtract to NaN, so an infinite vector is not equal even to itself.
    CIL_STATIC_METHOD(public, bool, op_Equality, (Vector4 a, Vector4 b))
    {
        return SqrMagnitude(op_Subtraction(a, b)) < Vector3::kEpsilonNormalSqrt;
    }
    // Being the negation, this is true whenever a component is NaN.
    CIL_STATIC_METHOD(public, bool, op_Inequality, (Vector4 a, Vector4 b)) { return !op_Equality(a, b); }
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);

    CIL_PROPERTY(Item, get_Item, set_Item);
    CIL_PROPERTY(sqrMagnitude, get_sqrMagnitude, );
    CIL_PROPERTY(zero, get_zero, );
    CIL_PROPERTY(one, get_one, );

    friend Vector4 operator-(Vector4 a, Vector4 b) { return op_Subtraction(a, b); }
    friend Vector4 operator*(Vector4 a, float d) { return op_Multiply(a, d); }
    friend Vector4 operator/(Vector4 a, float d) { return op_Division(a, d); }
    friend bool operator==(Vector4 a, Vector4 b) { return op_Equality(a, b); }

    // Fills the static vectors, in their declaration order (registered with the class).
    static void ClassConstructor();
};
static_assert(sizeof(Vector4) == 16, "Vector4 is four floats");
static_assert(offsetof(Vector4, x) == 0 && offsetof(Vector4, y) == 4 && offsetof(Vector4, z) == 8 && offsetof(Vector4, w) == 12,
              "Vector4's fields sit in declaration order");

namespace detail
{
// Must stay constexpr: the constinit fields below need their values at compile time, and the build
// fails otherwise.
constexpr Vector4 MakeVector4(float x, float y, float z, float w)
{
    Vector4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}
} // namespace detail

// The static vectors of Vector4, beside it as Vector3's are, each starting with its value.
struct Vector4Statics
{
    static inline constinit cilnat::StaticField<Vector4, Vector4> zeroVector{detail::MakeVector4(0.0f, 0.0f, 0.0f, 0.0f)};
    static inline constinit cilnat::StaticField<Vector4, Vector4> oneVector{detail::MakeVector4(1.0f, 1.0f, 1.0f, 1.0f)};
    static inline constinit cilnat::StaticField<Vector4, Vector4> positiveInfinityVector{
        detail::MakeVector4(detail::kInfinity, detail::kInfinity, detail::kInfinity, detail::kInfinity)};
    static inline constinit cilnat::StaticField<Vector4, Vector4> negativeInfinityVector{
        detail::MakeVector4(-detail::kInfinity, -detail::kInfinity, -detail::kInfinity, -detail::kInfinity)};
};

// Defined after Vector4Statics because the body needs that type complete, and that type in turn
// needs Vector4 complete.
inline Vector4 Vector4::get_zero() { return Vector4Statics::zeroVector.Get(); }
inline Vector4 Vector4::get_one() { return Vector4Statics::oneVector.Get(); }
} // namespace TolvaEngine
