/*
 * Supplies the three-component vector and its inline arithmetic. The operators work per component
 * and, apart from the compound assignments, return new values; the free functions build lengths
 * and normalisation on Dot. The routines that need special cases are only declared here.
 */
#pragma once
#include <cmath>

struct Vector3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vector3f operator+(const Vector3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3f operator-(const Vector3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3f operator-() const { return {-x, -y, -z}; }
    constexpr Vector3f operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3f operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3f& operator+=(const Vector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3f& operator-=(const Vector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Exact, so computed values are better matched with CompareApproximately.
    constexpr bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
    // Indexing steps on from x, so x, y and z must stay adjacent and in this order, with i from 0
    // to 2.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    static constexpr Vector3f zero() { return {0, 0, 0}; }
    static constexpr Vector3f one() { return {1, 1, 1}; }
};

inline constexpr Vector3f operator*(float s, const Vector3f& v) { return v * s; }
inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Perpendicular to both inputs, and swapping them flips the sign: x cross y is (0, 0, 1), y cross
// x is (0, 0, -1). Parallel inputs give zero.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Spares the square root when lengths are only compared, provided the other side is squared too.
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
// v must have a non-zero length, since a zero vector turns into NaN components; NormalizeRobust
// covers input that may be zero.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// t isn't clamped, so values outside 0 to 1 extrapolate: from 0 to 10, t = 1.5 gives 15.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t) { return a + (b - a) * t; }
// The tolerance is absolute and per component, so it doesn't grow with large coordinates. A NaN on
// either side gives false.
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = 1e-5f)
{
    return std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.z - b.z) <= epsilon;
}

// A unit vector perpendicular to n.
Vector3f OrthoNormalVector(const Vector3f& n);
// Components of magnitude at most epsilon count as 0; scaled by the largest remaining
// component before the length is taken. A vector with nothing left gives (0, 1, 0), length 0.
Vector3f NormalizeRobust(const Vector3f& v, float& outLength, float epsilon = 1e-5f);
// Spherical interpolation of directions with the lengths interpolated linearly.
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t);
