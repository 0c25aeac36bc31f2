#pragma once
// Four-float arithmetic of the animation runtime: vectors (float3 and float4 slots, the fourth
// float taking part), quaternions (x, y, z, w) and the xform products. Plain inline C++ that
// the compiler turns into four-wide operations; nothing here allocates or branches per lane
// except where a rule says so.
#include <cmath>
#include <type_traits>

#include "animation/runtime/KinetorMath.h"

namespace kinetor
{
namespace math
{
template<typename V>
concept Slot4 = std::is_same_v<V, float4> || std::is_same_v<V, float3>;

template<Slot4 V>
inline V operator+(const V& a, const V& b) { return V{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
template<Slot4 V>
inline V operator-(const V& a, const V& b) { return V{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
template<Slot4 V>
inline V operator-(const V& a) { return V{-a.x, -a.y, -a.z, -a.w}; }
template<Slot4 V>
inline V operator*(const V& a, float s) { return V{a.x * s, a.y * s, a.z * s, a.w * s}; }
template<Slot4 V>
inline V operator*(float s, const V& a) { return a * s; }
// Componentwise product.
template<Slot4 V>
inline V operator*(const V& a, const V& b) { return V{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
template<Slot4 V>
inline V& operator+=(V& a, const V& b) { return a = a + b; }
template<Slot4 V>
inline V& operator-=(V& a, const V& b) { return a = a - b; }
template<Slot4 V>
inline V& operator*=(V& a, float s) { return a = a * s; }

// a + (b - a) * w.
template<Slot4 V>
inline V Lerp(const V& a, const V& b, float w) { return a + (b - a) * w; }

template<Slot4 To, Slot4 From>
inline To SlotCast(const From& v) { return To{v.x, v.y, v.z, v.w}; }

inline float Dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
template<Slot4 V>
inline float Dot3(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
template<Slot4 V>
inline V Cross(const V& a, const V& b) { return V{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0}; }
template<Slot4 V>
inline float Length3(const V& a) { return std::sqrt(Dot3(a, a)); }
// a / |a| over x, y, z (w 0); a zero vector stays zero.
template<Slot4 V>
inline V Normalize3(const V& a)
{
    const float length = Length3(a);
    return length > 0 ? V{a.x / length, a.y / length, a.z / length, 0} : V{0, 0, 0, 0};
}

inline constexpr float4 kIdentityRotation{0, 0, 0, 1};

inline float4 QuatConj(const float4& q) { return float4{-q.x, -q.y, -q.z, q.w}; }
// The Hamilton product a ⊗ b (b applied first).
inline float4 QuatMul(const float4& a, const float4& b)
{
    return float4{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// q / |q|; below a squared length of 1e-30 (or NaN) the identity, so that an empty sum never
// writes NaN rotations.
inline float4 QuatNormalize(const float4& q)
{
    const float lengthSquared = Dot4(q, q);
    if (!(lengthSquared >= 1e-30f))
        return kIdentityRotation;
    return q * (1.0f / std::sqrt(lengthSquared));
}
// q flipped into r's hemisphere.
inline float4 QuatAlign(const float4& q, const float4& r) { return Dot4(q, r) < 0 ? -q : q; }
// The rotation scaled toward the identity: its vector part times w, its scalar part kept, then
// renormalised (not a spherical interpolation).
inline float4 QuatWeight(const float4& q, float w) { return QuatNormalize(float4{w * q.x, w * q.y, w * q.z, q.w}); }

// v rotated by the unit quaternion q (x, y, z; the result's w is v's).
template<Slot4 V>
inline V QuatRotate(const float4& q, const V& v)
{
    // t = 2 (u × v); v' = v + w t + u × t
    const float tx = 2 * (q.y * v.z - q.z * v.y);
    const float ty = 2 * (q.z * v.x - q.x * v.z);
    const float tz = 2 * (q.x * v.y - q.y * v.x);
    return V{v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
             v.z + q.w * tz + (q.x * ty - q.y * tx), v.w};
}

// The rotation of angle radians about a unit axis.
inline float4 QuatAxisAngle(float ax, float ay, float az, float angle)
{
    const float s = std::sin(0.5f * angle);
    return float4{ax * s, ay * s, az * s, std::cos(0.5f * angle)};
}

// A quaternion's w as a divisor: 1e-6 when |w| is below it.
inline float SafeQuatW(float w) { return std::fabs(w) < 1e-6f ? 1e-6f : w; }

// Half of an angle (radians) wrapped into [-pi, pi] keeping its sign, clamped short of a
// quarter turn so that its tangent stays finite.
inline float WrappedHalfAngle(float angle)
{
    constexpr float kPi = 3.14159265358979f;
    constexpr float kHalfAngleLimit = 1.5707954f;
    const float sign = angle < 0 ? -1.0f : 1.0f;
    const float half = 0.5f * sign * (std::fmod(std::fabs(angle) + kPi, 2 * kPi) - kPi);
    return half < -kHalfAngleLimit ? -kHalfAngleLimit : half > kHalfAngleLimit ? kHalfAngleLimit : half;
}

// a·b: with a the parent's and b the child's transform, the child's global transform.
inline xform XformMul(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + QuatRotate(a.q, a.s * b.t);
    r.q = QuatMul(a.q, b.q);
    r.s = a.s * b.s;
    return r;
}

// 1/x per component, 0 where |x| is below 1e-9 (exactly 1e-9 is still inverted).
inline float4 SafeReciprocal(const float4& s)
{
    auto one = [](float x) { return std::fabs(x) < 1e-9f ? 0.0f : 1.0f / x; };
    return float4{one(s.x), one(s.y), one(s.z), one(s.w)};
}

// a⁻¹·b: with a the parent's and b the child's global transform, the child's local one.
inline xform XformInvMul(const xform& a, const xform& b)
{
    const float4 r = SafeReciprocal(a.s);
    const float4 inverse = QuatConj(a.q);
    xform x;
    x.t = QuatRotate(inverse, b.t - a.t) * r;
    x.q = QuatMul(inverse, b.q);
    x.s = b.s * r;
    return x;
}
} // namespace math
} // namespace kinetor
