#pragma once
// TolvaEngine.Quaternion: a rotation as four floats, laid out as the engine's Quaternionf.
// Products, rotation of vectors, comparisons and the degree conversions are managed; the
// angle-axis construction, interpolation, inversion and radian Euler conversions are the
// engine's.
#include <cstddef>

#include "api/math/Vector3.h"

namespace TolvaEngine
{
struct Quaternion
{
    CIL_VALUE_TYPE(Quaternion)
    CIL_FIELD(public, float, x) = 0.0f;
    CIL_FIELD(public, float, y) = 0.0f;
    CIL_FIELD(public, float, z) = 0.0f;
    CIL_FIELD(public, float, w) = 0.0f;

    // Two rotations are equal when their dot product is above this (the float nearest 0.999999).
    static constexpr float kEqualityThreshold = 0.999999f;

    Quaternion() = default;
    // Stored as given, not normalised.
    CIL_CONSTRUCTOR(public, Quaternion, (float x, float y, float z, float w)) : x(x), y(y), z(z), w(w) {}

    // The class constructor's identityQuaternion.
    CIL_STATIC_METHOD(public, Quaternion, get_identity, ());
    // angle in degrees about an axis of any length; the identity for an axis shorter than 1e-6.
    CIL_STATIC_METHOD(public, Quaternion, AngleAxis, (float angle, Vector3 axis));
    // t clamped to [0, 1], the shorter way round, normalised.
    CIL_STATIC_METHOD(public, Quaternion, Lerp, (Quaternion a, Quaternion b, float t));
    // The conjugate (not divided by the squared length).
    CIL_STATIC_METHOD(public, Quaternion, Inverse, (Quaternion rotation));
    // Euler angles in degrees.
    CIL_STATIC_METHOD(public, Quaternion, Euler, (float x, float y, float z))
    {
        return Internal_FromEulerRad(Vector3(x, y, z) * kDegToRad);
    }
    CIL_STATIC_METHOD(public, Quaternion, Euler, (Vector3 euler)) { return Internal_FromEulerRad(euler * kDegToRad); }
    // The Euler angles in degrees, each wrapped into one turn (see WrapAngles).
    CIL_METHOD(public, Vector3, get_eulerDegrees, () const) { return WrapAngles(Internal_ToEulerRad(*this) * kRadToDeg); }
    CIL_STATIC_METHOD(private, Vector3, Internal_ToEulerRad, (Quaternion rotation));
    CIL_STATIC_METHOD(private, Quaternion, Internal_FromEulerRad, (Vector3 euler));
    // Each angle once: below -0.005729578 gains a turn, above 359.99426 loses one, so angles
    // just under zero stay slightly negative.
    CIL_STATIC_METHOD(private, Vector3, WrapAngles, (Vector3 angles))
    {
        return Vector3(WrapAngle(angles.x), WrapAngle(angles.y), WrapAngle(angles.z));
    }

public:
    // 0 x, 1 y, 2 z, 3 w; IndexOutOfRangeException for any other index.
    CIL_METHOD(public, float, get_Item, (int32_t index) const);
    // l applied after r.
    CIL_STATIC_METHOD(public, Quaternion, op_Multiply, (Quaternion l, Quaternion r))
    {
        return Quaternion(l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
                          l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z);
    }
    // Rotates v (q taken as unit length; a longer q scales as well).
    CIL_STATIC_METHOD(public, Vector3, op_Multiply, (Quaternion q, Vector3 v))
    {
        float X = q.x * 2.0f, Y = q.y * 2.0f, Z = q.z * 2.0f;
        float xx = q.x * X, yy = q.y * Y, zz = q.z * Z;
        float xy = q.x * Y, xz = q.x * Z, yz = q.y * Z;
        float wx = q.w * X, wy = q.w * Y, wz = q.w * Z;
        return Vector3((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                       (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                       (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
    }
    CIL_STATIC_METHOD(public, float, Dot, (Quaternion a, Quaternion b)) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    CIL_STATIC_METHOD(public, bool, op_Equality, (Quaternion a, Quaternion b)) { return Dot(a, b) > kEqualityThreshold; }
    CIL_STATIC_METHOD(public, bool, op_Inequality, (Quaternion a, Quaternion b)) { return !op_Equality(a, b); }
    CIL_METHOD(public, int32_t, GetHashCode, () const);
    // Exactly a boxed Quaternion with equal components (NaN equals NaN).
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);

    CIL_PROPERTY(identity, get_identity, );
    CIL_PROPERTY(eulerDegrees, get_eulerDegrees, );
    CIL_PROPERTY(Item, get_Item, );

    friend Quaternion operator*(Quaternion l, Quaternion r) { return op_Multiply(l, r); }
    friend Vector3 operator*(Quaternion q, Vector3 v) { return op_Multiply(q, v); }
    friend bool operator==(Quaternion a, Quaternion b) { return op_Equality(a, b); }

    // Sets identityQuaternion (registered with the class).
    static void ClassConstructor();

private:
    static constexpr float kDegToRad = 0.0174532924f;
    static constexpr float kRadToDeg = 57.29578f;
    static float WrapAngle(float angle)
    {
        if (angle < -0.005729578f)
            return angle + 360.0f;
        if (angle > 359.99426f)
            return angle + -360.0f;
        return angle;
    }
};
static_assert(sizeof(Quaternion) == 16, "Quaternion is the engine's Quaternionf: four floats");
static_assert(offsetof(Quaternion, x) == 0 && offsetof(Quaternion, y) == 4 && offsetof(Quaternion, z) == 8 &&
                  offsetof(Quaternion, w) == 12,
              "Quaternion's fields sit in declaration order");

// The static field of Quaternion, beside it because a value type cannot hold a static member
// of its own type. It starts as the identity too, so that engine code reading it before the
// script images are registered (when no class constructor can run) gets the same value.
struct QuaternionStatics
{
    static inline constinit cilnat::StaticField<Quaternion, Quaternion> identityQuaternion{[] {
        Quaternion identity;
        identity.w = 1.0f;
        return identity;
    }()};
};

inline Quaternion Quaternion::get_identity() { return QuaternionStatics::identityQuaternion.Get(); }
} // namespace TolvaEngine
