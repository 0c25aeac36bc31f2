#pragma once
// TolvaEngine.Vector3: three floats, laid out as the engine's Vector3f so bindings read and
// write it by address. Arithmetic is inline; the evaluation order of every sum is part of
// the results scripts compare against.
#include <cstddef>
#include <limits>

#include "api/math/Mathf.h"
#include "cilnat/Class.h"

namespace System
{
class String;
}

namespace TolvaEngine
{
struct Vector3
{
    CIL_VALUE_TYPE(Vector3)
    CIL_FIELD(public, float, x) = 0.0f;
    CIL_FIELD(public, float, y) = 0.0f;
    CIL_FIELD(public, float, z) = 0.0f;

    // Normalisation cut-off, and the equality threshold: its float square, compared strictly.
    static constexpr float kEpsilon = 1e-05f;
    static constexpr float kEpsilonNormalSqrt = 9.99999944e-11f;

    Vector3() = default;
    CIL_CONSTRUCTOR(public, Vector3, (float x, float y, float z)) : x(x), y(y), z(z) {}
    CIL_CONSTRUCTOR(public, Vector3, (float x, float y)) : x(x), y(y), z(0.0f) {}

    // 0 x, 1 y, 2 z; IndexOutOfRangeException for any other index.
    CIL_METHOD(public, float, get_Item, (int32_t index) const);
    CIL_METHOD(public, void, set_Item, (int32_t index, float value));

    // Through the engine; t is clamped to [0, 1] there.
    CIL_STATIC_METHOD(public, Vector3, Slerp, (Vector3 a, Vector3 b, float t));
    CIL_STATIC_METHOD(public, Vector3, Lerp, (Vector3 a, Vector3 b, float t))
    {
        t = Mathf::Clamp01(t);
        return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    }
    CIL_STATIC_METHOD(public, Vector3, MoveTowards, (Vector3 current, Vector3 target, float maxDistanceDelta));
    CIL_STATIC_METHOD(public, Vector3, SmoothDamp,
                      (Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed,
                       float deltaTime));
    // Without a speed limit, with the frame's delta time (TolvaEngine.Time::get_deltaTime).
    CIL_STATIC_METHOD(public, Vector3, SmoothDamp,
                      (Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime));
    CIL_STATIC_METHOD(public, Vector3, Scale, (Vector3 a, Vector3 b)) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }
    CIL_METHOD(public, void, Scale, (Vector3 scale))
    {
        x *= scale.x;
        y *= scale.y;
        z *= scale.z;
    }
    CIL_STATIC_METHOD(public, Vector3, Cross, (Vector3 a, Vector3 b))
    {
        return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    CIL_METHOD(public, int32_t, GetHashCode, () const);
    // Exactly a boxed Vector3 with equal components (NaN equals NaN).
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    CIL_STATIC_METHOD(public, Vector3, Normalize, (Vector3 value))
    {
        float magnitude = Magnitude(value);
        if (magnitude > kEpsilon)
            return op_Division(value, magnitude);
        return Vector3();
    }
    CIL_METHOD(public, void, Normalize, ()) { *this = Normalize(*this); }
    CIL_METHOD(public, Vector3, get_normalized, () const) { return Normalize(*this); }
    CIL_STATIC_METHOD(public, float, Dot, (Vector3 a, Vector3 b)) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Degrees between the two directions, in [0, 180]; a vector too short to normalise
    // counts as zero (90 degrees to anything).
    CIL_STATIC_METHOD(public, float, Angle, (Vector3 from, Vector3 to));
    CIL_STATIC_METHOD(public, float, Distance, (Vector3 a, Vector3 b))
    {
        Vector3 d(a.x - b.x, a.y - b.y, a.z - b.z);
        return Mathf::Sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    CIL_STATIC_METHOD(public, Vector3, ClampMagnitude, (Vector3 vector, float maxLength))
    {
        if (SqrMagnitude(vector) > maxLength * maxLength)
            return op_Multiply(Normalize(vector), maxLength);
        return vector;
    }
    CIL_STATIC_METHOD(public, float, Magnitude, (Vector3 v)) { return Mathf::Sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    CIL_METHOD(public, float, get_magnitude, () const) { return Magnitude(*this); }
    CIL_STATIC_METHOD(public, float, SqrMagnitude, (Vector3 v)) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    CIL_METHOD(public, float, get_sqrMagnitude, () const) { return SqrMagnitude(*this); }
    CIL_STATIC_METHOD(public, Vector3, Min, (Vector3 a, Vector3 b))
    {
        return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z));
    }
    CIL_STATIC_METHOD(public, Vector3, Max, (Vector3 a, Vector3 b))
    {
        return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z));
    }
    // Copies of the class constructor's static vectors.
    CIL_STATIC_METHOD(public, Vector3, get_zero, ());
    CIL_STATIC_METHOD(public, Vector3, get_one, ());
    CIL_STATIC_METHOD(public, Vector3, get_forward, ());
    CIL_STATIC_METHOD(public, Vector3, get_back, ());
    CIL_STATIC_METHOD(public, Vector3, get_up, ());
    CIL_STATIC_METHOD(public, Vector3, get_down, ());
    CIL_STATIC_METHOD(public, Vector3, get_left, ());
    CIL_STATIC_METHOD(public, Vector3, get_right, ());
    CIL_STATIC_METHOD(public, Vector3, op_Addition, (Vector3 a, Vector3 b)) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
    CIL_STATIC_METHOD(public, Vector3, op_Subtraction, (Vector3 a, Vector3 b)) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
    CIL_STATIC_METHOD(public, Vector3, op_UnaryNegation, (Vector3 a)) { return Vector3(-a.x, -a.y, -a.z); }
    CIL_STATIC_METHOD(public, Vector3, op_Multiply, (Vector3 a, float d)) { return Vector3(a.x * d, a.y * d, a.z * d); }
    CIL_STATIC_METHOD(public, Vector3, op_Multiply, (float d, Vector3 a)) { return Vector3(a.x * d, a.y * d, a.z * d); }
    // IEEE division: 0 gives infinities or NaN.
    CIL_STATIC_METHOD(public, Vector3, op_Division, (Vector3 a, float d)) { return Vector3(a.x / d, a.y / d, a.z / d); }
    CIL_STATIC_METHOD(public, bool, op_Equality, (Vector3 a, Vector3 b))
    {
        float dx = a.x - b.x;
        float dy = a.y - b.y;
        float dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz < kEpsilonNormalSqrt;
    }
    CIL_STATIC_METHOD(public, bool, op_Inequality, (Vector3 a, Vector3 b)) { return !op_Equality(a, b); }
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);

    CIL_PROPERTY(Item, get_Item, set_Item);
    CIL_PROPERTY(normalized, get_normalized, );
    CIL_PROPERTY(magnitude, get_magnitude, );
    CIL_PROPERTY(sqrMagnitude, get_sqrMagnitude, );
    CIL_PROPERTY(zero, get_zero, );
    CIL_PROPERTY(one, get_one, );
    CIL_PROPERTY(forward, get_forward, );
    CIL_PROPERTY(back, get_back, );
    CIL_PROPERTY(up, get_up, );
    CIL_PROPERTY(down, get_down, );
    CIL_PROPERTY(left, get_left, );
    CIL_PROPERTY(right, get_right, );

    // The managed operators, for C++ script code.
    friend Vector3 operator+(Vector3 a, Vector3 b) { return op_Addition(a, b); }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return op_Subtraction(a, b); }
    friend Vector3 operator-(Vector3 a) { return op_UnaryNegation(a); }
    friend Vector3 operator*(Vector3 a, float d) { return op_Multiply(a, d); }
    friend Vector3 operator*(float d, Vector3 a) { return op_Multiply(d, a); }
    friend Vector3 operator/(Vector3 a, float d) { return op_Division(a, d); }
    friend bool operator==(Vector3 a, Vector3 b) { return op_Equality(a, b); }

    // Fills the static vectors, in their declaration order (registered with the class).
    static void ClassConstructor();
};
static_assert(sizeof(Vector3) == 12, "Vector3 is the engine's Vector3f: three floats");
static_assert(offsetof(Vector3, x) == 0 && offsetof(Vector3, y) == 4 && offsetof(Vector3, z) == 8,
              "Vector3's fields sit in declaration order");

namespace detail
{
constexpr Vector3 MakeVector3(float x, float y, float z)
{
    Vector3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
} // namespace detail

// The static vectors of Vector3, beside it because a value type cannot hold static members of
// its own type. Each starts with its value so that engine code reading one before the script
// images are registered (when no class constructor can run) gets the same value.
struct Vector3Statics
{
    static inline constinit cilnat::StaticField<Vector3, Vector3> zeroVector{detail::MakeVector3(0.0f, 0.0f, 0.0f)};
    static inline constinit cilnat::StaticField<Vector3, Vector3> oneVector{detail::MakeVector3(1.0f, 1.0f, 1.0f)};
    static inline constinit cilnat::StaticField<Vector3, Vector3> upVector{detail::MakeVector3(0.0f, 1.0f, 0.0f)};
    static inline constinit cilnat::StaticField<Vector3, Vector3> downVector{detail::MakeVector3(0.0f, -1.0f, 0.0f)};
    static inline constinit cilnat::StaticField<Vector3, Vector3> leftVector{detail::MakeVector3(-1.0f, 0.0f, 0.0f)};
    static inline constinit cilnat::StaticField<Vector3, Vector3> rightVector{detail::MakeVector3(1.0f, 0.0f, 0.0f)};
    static inline constinit cilnat::StaticField<Vector3, Vector3> forwardVector{detail::MakeVector3(0.0f, 0.0f, 1.0f)};
    static inline constinit cilnat::StaticField<Vector3, Vector3> backVector{detail::MakeVector3(0.0f, 0.0f, -1.0f)};
    static inline constinit cilnat::StaticField<Vector3, Vector3> positiveInfinityVector{
        detail::MakeVector3(detail::kInfinity, detail::kInfinity, detail::kInfinity)};
    static inline constinit cilnat::StaticField<Vector3, Vector3> negativeInfinityVector{
        detail::MakeVector3(-detail::kInfinity, -detail::kInfinity, -detail::kInfinity)};
};

inline Vector3 Vector3::get_zero() { return Vector3Statics::zeroVector.Get(); }
inline Vector3 Vector3::get_one() { return Vector3Statics::oneVector.Get(); }
inline Vector3 Vector3::get_forward() { return Vector3Statics::forwardVector.Get(); }
inline Vector3 Vector3::get_back() { return Vector3Statics::backVector.Get(); }
inline Vector3 Vector3::get_up() { return Vector3Statics::upVector.Get(); }
inline Vector3 Vector3::get_down() { return Vector3Statics::downVector.Get(); }
inline Vector3 Vector3::get_left() { return Vector3Statics::leftVector.Get(); }
inline Vector3 Vector3::get_right() { return Vector3Statics::rightVector.Get(); }
} // namespace TolvaEngine
