/*
 * Provides a two-float vector whose arithmetic runs inline, with indexing, stepping, angle and the
 * object methods defined out of line. The op_ methods hold the logic and the C++ operators forward
 * to them, so both routes give the same result. Normalize underlies get_normalized, which
 * ClampMagnitude and Angle build on. The constants sit in Vector2Statics and are read through
 * getters defined after it.
 */
#pragma once
// TolvaEngine.Vector2: two floats, laid out as the engine's Vector2f; screen and touch
// positions and everything of 2D physics. Follows Vector3's conventions (cut-off, equality
// threshold, hash), with its own MoveTowards test.
#include <cstddef>

#include "api/math/Vector3.h"

namespace TolvaEngine
{
struct Vector2
{
    CIL_VALUE_TYPE(Vector2)
    CIL_FIELD(public, float, x) = 0.0f;
    CIL_FIELD(public, float, y) = 0.0f;

    Vector2() = default;
    CIL_CONSTRUCTOR(public, Vector2, (float x, float y)) : x(x), y(y) {}
    // The managed implicit conversions, for C++ script code.
    Vector2(Vector3 v) : x(v.x), y(v.y) {}
    // z is not remembered: (1, 2, 3) converted to Vector2 and back is (1, 2, 0).
    operator Vector3() const { return Vector3(x, y, 0.0f); }

    // 0 x, 1 y; IndexOutOfRangeException for any other index.
    CIL_METHOD(public, float, get_Item, (int32_t index) const);
    CIL_METHOD(public, void, set_Item, (int32_t index, float value));
    CIL_STATIC_METHOD(public, Vector2, Lerp, (Vector2 a, Vector2 b, float t))
    {
        // Clamping keeps the result between a and b: from (0, 0) to (10, 20), a t of 1.5 gives
        // (10, 20), not (15, 30).
        t = Mathf::Clamp01(t);
        return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    // Stops at target instead of passing it; a negative maxDistanceDelta moves away from it.
    CIL_STATIC_METHOD(public, Vector2, MoveTowards, (Vector2 current, Vector2 target, float maxDistanceDelta));
    CIL_STATIC_METHOD(public, Vector2, Scale, (Vector2 a, Vector2 b)) { return Vector2(a.x * b.x, a.y * b.y); }
    // Changes this vector in place; get_normalized is the version that leaves it alone.
    CIL_METHOD(public, void, Normalize, ())
    {
        float magnitude = get_magnitude();
        // The cut-off avoids dividing by a tiny or zero length. A NaN length fails the test as
        // well, so it also ends as zero.
        if (magnitude > Vector3::kEpsilon)
            *this = op_Division(*this, magnitude);
        else
            *this = Vector2(0.0f, 0.0f);
    }
    CIL_METHOD(public, Vector2, get_normalized, () const)
    {
        // Works on a copy because Normalize overwrites its object and this method is const.
        Vector2 copy = *this;
        copy.Normalize();
        return copy;
    }
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);
    CIL_METHOD(public, int32_t, GetHashCode, () const);
    // Exactly a boxed Vector2 with equal components (NaN equals NaN).
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    CIL_STATIC_METHOD(public, float, Dot, (Vector2 a, Vector2 b)) { return a.x * b.x + a.y * b.y; }
    CIL_METHOD(public, float, get_magnitude, () const) { return Mathf::Sqrt(x * x + y * y); }
    // Skips the square root, so compare it with a squared length, as ClampMagnitude does.
    CIL_METHOD(public, float, get_sqrMagnitude, () const) { return x * x + y * y; }
    // Degrees between the two directions, in [0, 180].
    CIL_STATIC_METHOD(public, float, Angle, (Vector2 from, Vector2 to));
    CIL_STATIC_METHOD(public, float, Distance, (Vector2 a, Vector2 b)) { return op_Subtraction(a, b).get_magnitude(); }
    CIL_STATIC_METHOD(public, Vector2, ClampMagnitude, (Vector2 vector, float maxLength))
    {
        // Comparing squares saves a square root for vectors already short enough. maxLength should
        // not be negative, since squaring hides its sign here but the multiplication below uses
        // it. For (3, 4) and a limit of 2, 25 > 4 gives (0.6, 0.8) * 2 = (1.2, 1.6).
        if (vector.get_sqrMagnitude() > maxLength * maxLength)
            return op_Multiply(vector.get_normalized(), maxLength);
        return vector;
    }
    CIL_STATIC_METHOD(public, Vector2, op_Addition, (Vector2 a, Vector2 b)) { return Vector2(a.x + b.x, a.y + b.y); }
    CIL_STATIC_METHOD(public, Vector2, op_Subtraction, (Vector2 a, Vector2 b)) { return Vector2(a.x - b.x, a.y - b.y); }
    CIL_STATIC_METHOD(public, Vector2, op_UnaryNegation, (Vector2 a)) { return Vector2(-a.x, -a.y); }
    CIL_STATIC_METHOD(public, Vector2, op_Multiply, (Vector2 a, float d)) { return Vector2(a.x * d, a.y * d); }
    CIL_STATIC_METHOD(public, Vector2, op_Multiply, (float d, Vector2 a)) { return Vector2(a.x * d, a.y * d); }
    // There is no zero check: dividing by 0 follows float rules and gives infinities or NaN.
    // Normalize tests the length before calling this.
    CIL_STATIC_METHOD(public, Vector2, op_Division, (Vector2 a, float d)) { return Vector2(a.x / d, a.y / d); }
    // Approximate, unlike Equals: the squared distance between the points must be below the
    // threshold. NaN is therefore unequal to itself, and so is an infinite vector, because
    // infinity minus infinity is NaN.
    CIL_STATIC_METHOD(public, bool, op_Equality, (Vector2 a, Vector2 b))
    {
        float dx = a.x - b.x;
        float dy = a.y - b.y;
        return dx * dx + dy * dy < Vector3::kEpsilonNormalSqrt;
    }
    CIL_STATIC_METHOD(public, bool, op_Inequality, (Vector2 a, Vector2 b)) { return !op_Equality(a, b); }
    // The scripts' form of the conversions; C++ code uses the constructor and conversion operator
    // above.
    CIL_STATIC_METHOD(public, Vector2, op_Implicit, (Vector3 v)) { return Vector2(v.x, v.y); }
    CIL_STATIC_METHOD(public, Vector3, op_Implicit, (Vector2 v)) { return Vector3(v.x, v.y, 0.0f); }
    // Copies of the class constructor's static vectors.
    CIL_STATIC_METHOD(public, Vector2, get_zero, ());
    CIL_STATIC_METHOD(public, Vector2, get_one, ());
    CIL_STATIC_METHOD(public, Vector2, get_up, ());
    CIL_STATIC_METHOD(public, Vector2, get_left, ());
    CIL_STATIC_METHOD(public, Vector2, get_right, ());

    CIL_PROPERTY(Item, get_Item, set_Item);
    CIL_PROPERTY(normalized, get_normalized, );
    CIL_PROPERTY(magnitude, get_magnitude, );
    CIL_PROPERTY(sqrMagnitude, get_sqrMagnitude, );
    CIL_PROPERTY(zero, get_zero, );
    CIL_PROPERTY(one, get_one, );
    CIL_PROPERTY(up, get_up, );
    CIL_PROPERTY(left, get_left, );
    CIL_PROPERTY(right, get_right, );

    friend Vector2 operator+(Vector2 a, Vector2 b) { return op_Addition(a, b); }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return op_Subtraction(a, b); }
    friend Vector2 operator-(Vector2 a) { return op_UnaryNegation(a); }
    friend Vector2 operator*(Vector2 a, float d) { return op_Multiply(a, d); }
    friend Vector2 operator*(float d, Vector2 a) { return op_Multiply(d, a); }
    friend Vector2 operator/(Vector2 a, float d) { return op_Division(a, d); }
    // Uses the approximate test. C++20 also rewrites a != b through this operator, so the two
    // always agree.
    friend bool operator==(Vector2 a, Vector2 b) { return op_Equality(a, b); }

    // Fills the static vectors, in their declaration order (registered with the class).
    static void ClassConstructor();
};
// An added field or a changed type stops the build here, before the layout can drift from the
// engine's.
static_assert(sizeof(Vector2) == 8, "Vector2 is the engine's Vector2f: two floats");
static_assert(offsetof(Vector2, x) == 0 && offsetof(Vector2, y) == 4, "Vector2's fields sit in declaration order");

namespace detail
{
// Writes the fields of a default-constructed vector so that it can run at compile time, which the
// constinit fields below require.
constexpr Vector2 MakeVector2(float x, float y)
{
    Vector2 v;
    v.x = x;
    v.y = y;
    return v;
}
} // namespace detail

// The static vectors of Vector2, beside it as Vector3's are, each starting with its value.
struct Vector2Statics
{
    static inline constinit cilnat::StaticField<Vector2, Vector2> zeroVector{detail::MakeVector2(0.0f, 0.0f)};
    static inline constinit cilnat::StaticField<Vector2, Vector2> oneVector{detail::MakeVector2(1.0f, 1.0f)};
    static inline constinit cilnat::StaticField<Vector2, Vector2> upVector{detail::MakeVector2(0.0f, 1.0f)};
    // This one and the two infinity vectors have no getter in Vector2.
    static inline constinit cilnat::StaticField<Vector2, Vector2> downVector{detail::MakeVector2(0.0f, -1.0f)};
    static inline constinit cilnat::StaticField<Vector2, Vector2> leftVector{detail::MakeVector2(-1.0f, 0.0f)};
    static inline constinit cilnat::StaticField<Vector2, Vector2> rightVector{detail::MakeVector2(1.0f, 0.0f)};
    static inline constinit cilnat::StaticField<Vector2, Vector2> positiveInfinityVector{
        detail::MakeVector2(detail::kInfinity, detail::kInfinity)};
    static inline constinit cilnat::StaticField<Vector2, Vector2> negativeInfinityVector{
        detail::MakeVector2(-detail::kInfinity, -detail::kInfinity)};
};

// The getters are defined down here because they need Vector2Statics, which in turn needs Vector2
// to be complete.
inline Vector2 Vector2::get_zero() { return Vector2Statics::zeroVector.Get(); }
inline Vector2 Vector2::get_one() { return Vector2Statics::oneVector.Get(); }
inline Vector2 Vector2::get_up() { return Vector2Statics::upVector.Get(); }
inline Vector2 Vector2::get_left() { return Vector2Statics::leftVector.Get(); }
inline Vector2 Vector2::get_right() { return Vector2Statics::rightVector.Get(); }
} // namespace TolvaEngine
