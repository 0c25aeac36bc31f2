#pragma once
// Unit quaternions stored x, y, z, w. In a·b the rotation b applies first.
#include <cmath>

#include "core/math/Vector3f.h"

struct Quaternionf
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternionf() = default;
    constexpr Quaternionf(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternionf identity() { return {0, 0, 0, 1}; }

    constexpr Quaternionf operator+(const Quaternionf& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Quaternionf operator-(const Quaternionf& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Quaternionf operator-() const { return {-x, -y, -z, -w}; }
    constexpr Quaternionf operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
};

// Hamilton product.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }
inline Quaternionf Normalize(const Quaternionf& q) { return q * (1.0f / Magnitude(q)); }
inline Quaternionf Conjugate(const Quaternionf& q) { return {-q.x, -q.y, -q.z, q.w}; }
inline Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}
// q v q^-1 for a unit quaternion, in the two-cross-product form (inline: the world-space
// queries of transforms call it once per ancestor).
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

inline Quaternionf QuaternionMultiply3(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c)
{
    return a * b * c;
}

// Euler rotation orders: the axis rotations from the first applied to the last.
enum RotationOrder : int
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4, // the script API's order
    kOrderZYX = 5,
    kRotationOrderCount = 6,
};

// Angles in radians. An order above 5 gives (0, 0, 0, 0).
Quaternionf EulerToQuaternion(const Vector3f& euler, int order = kOrderZXY);
// Orders 0 to 5 only.
Vector3f QuaternionToEuler(const Quaternionf& q, int order = kOrderZXY);

// Shorter-arc spherical interpolation; normalised lerp when the rotations are close.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);

struct Matrix3x3f;
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* result);
