/*
 * Converts rotations between Euler angles, 3x3 matrices and quaternions, and interpolates between
 * quaternions. The two Euler functions mirror each other: the product that one uses for an order
 * decides which matrix element gives the other its middle angle. Rotations given as direction
 * vectors are built as a matrix first and then go through MatrixToQuaternion. The formulas assume
 * unit quaternions and pure rotation matrices.
 */
#include "core/math/Quaternionf.h"

#include <algorithm>
#include <cmath>

#include "core/math/Matrix3x3f.h"

namespace
{
// Rounding can push a doubled product slightly past 1, such as 1.0000001, where asin would return
// NaN.
inline float ClampedAsin(float v)
{
    return std::asin(std::min(1.0f, std::max(-1.0f, v)));
}
} // namespace

Quaternionf EulerToQuaternion(const Vector3f& e, int order)
{
    // Each factor holds half its angle, as the sine on its own axis and the cosine in w. The
    // rightmost factor applies first, so kOrderZXY multiplies as qy * qx * qz.
    const Quaternionf qx(std::sin(e.x * 0.5f), 0.0f, 0.0f, std::cos(e.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(e.y * 0.5f), 0.0f, std::cos(e.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(e.z * 0.5f), std::cos(e.z * 0.5f));
    switch (order)
    {
    case kOrderXYZ: return qz * qy * qx;
    case kOrderXZY: return qy * qz * qx;
    case kOrderYZX: return qx * qz * qy;
    case kOrderYXZ: return qz * qx * qy;
    case kOrderZXY: return qy * qx * qz;
    case kOrderZYX: return qx * qy * qz;
    default: return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

// In each order t is half the sine of the middle angle, up to sign, and the outer angles come from
// atan2 over matrix elements written in quaternion terms. For 90 degrees about x in kOrderZXY, q
// is (0.7071, 0, 0, 0.7071), so t is -0.5 and r.x is asin(1) = pi/2.
Vector3f QuaternionToEuler(const Quaternionf& q, int order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    // At this limit the middle angle is about 0.11 degrees short of a right angle. Beyond it the
    // outer rotations turn about nearly the same axis and the usual atan2 arguments shrink towards
    // 0, so one outer angle is set to 0 and the other takes the whole turn.
    const float kGimbal = 0.499999f;
    Vector3f r;
    switch (order)
    {
    case kOrderXYZ:
    {
        const float t = x * z - y * w;
        r.y = -ClampedAsin(2.0f * t);
        if (std::fabs(t) < kGimbal)
        {
            r.x = std::atan2(2.0f * (y * z + x * w), ww - xx - yy + zz);
            r.z = std::atan2(2.0f * (x * y + z * w), ww + xx - yy - zz);
        }
        else
        {
            r.x = 0.0f;
            r.z = std::atan2((x * z - y * w) * (x * w - y * z) + (y * z + x * w) * (x * z + y * w),
                             (y * z + x * w) * (x * w - y * z) - (x * z - y * w) * (x * z + y * w));
        }
        break;
    }
    case kOrderXZY:
    {
        const float t = x * y + z * w;
        r.z = ClampedAsin(2.0f * t);
        if (std::fabs(t) < kGimbal)
        {
            r.x = std::atan2(2.0f * (x * w - y * z), ww - xx + yy - zz);
            r.y = std::atan2(2.0f * (y * w - x * z), ww + xx - yy - zz);
        }
        else
        {
            r.x = 0.0f;
            r.y = std::atan2((x * y + z * w) * (y * z + x * w) + (x * w - y * z) * (x * y - z * w),
                             (x * w - y * z) * (y * z + x * w) - (x * y + z * w) * (x * y - z * w));
        }
        break;
    }
    case kOrderYZX:
    {
        const float t = x * y - z * w;
        r.z = -ClampedAsin(2.0f * t);
        if (std::fabs(t) < kGimbal)
        {
            r.x = std::atan2(2.0f * (y * z + x * w), ww - xx + yy - zz);
            r.y = std::atan2(2.0f * (x * z + y * w), ww + xx - yy - zz);
        }
        else
        {
            r.y = 0.0f;
            r.x = std::atan2((x * y - z * w) * (y * w - x * z) + (x * z + y * w) * (x * y + z * w),
                             (x * z + y * w) * (y * w - x * z) - (x * y - z * w) * (x * y + z * w));
        }
        break;
    }
    case kOrderYXZ:
    {
        const float t = y * z + x * w;
        r.x = ClampedAsin(2.0f * t);
        if (std::fabs(t) < kGimbal)
        {
            r.y = std::atan2(2.0f * (y * w - x * z), ww - xx - yy + zz);
            r.z = std::atan2(2.0f * (z * w - x * y), ww - xx + yy - zz);
        }
        else
        {
            r.y = 0.0f;
            r.z = std::atan2((y * z + x * w) * (x * z + y * w) + (y * w - x * z) * (y * z - x * w),
                             (y * w - x * z) * (x * z + y * w) - (y * z + x * w) * (y * z - x * w));
        }
        break;
    }
    case kOrderZXY:
    {
        const float t = y * z - x * w;
        r.x = -ClampedAsin(2.0f * t);
        if (std::fabs(t) < kGimbal)
        {
            r.y = std::atan2(2.0f * (x * z + y * w), ww - xx - yy + zz);
            r.z = std::atan2(2.0f * (x * y + z * w), ww - xx + yy - zz);
        }
        else
        {
            r.z = 0.0f;
            r.y = std::atan2((x * y + z * w) * (y * z + x * w) + (x * w - y * z) * (x * y - z * w),
                             (x * w - y * z) * (y * z + x * w) - (x * y + z * w) * (x * y - z * w));
        }
        break;
    }
    case kOrderZYX:
    default:
    {
        const float t = x * z + y * w;
        r.y = ClampedAsin(2.0f * t);
        if (std::fabs(t) < kGimbal)
        {
            r.x = std::atan2(2.0f * (x * w - y * z), ww - xx - yy + zz);
            r.z = std::atan2(2.0f * (z * w - x * y), ww + xx - yy - zz);
        }
        else
        {
            r.z = 0.0f;
            r.x = std::atan2((x * z + y * w) * (x * y + z * w) + (z * w - x * y) * (x * z - y * w),
                             (z * w - x * y) * (x * y + z * w) - (x * z + y * w) * (x * z - y * w));
        }
        break;
    }
    }
    return r;
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& bIn, float t)
{
    Quaternionf b = bIn;
    float d = Dot(a, b);
    // q and -q are the same rotation, so flipping b changes only which way round the path goes.
    if (d < 0.0f)
    {
        b = -b;
        d = -d;
    }
    // Dividing by sin(theta) degrades as d nears 1 and becomes 0/0 at equal inputs. From 0.95 up,
    // about 18 degrees between the quaternions, the lerp below is used instead.
    if (d < 0.95f)
    {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        return (a * std::sin((1.0f - t) * theta) + b * std::sin(t * theta)) * (1.0f / s);
    }
    return Normalize(a + (b - a) * t);
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation matrix the trace is 4ww - 1, so here w exceeds 0.5 and r = 2w is well away
    // from 0. A 90 degree turn about x has trace 1: r is 1.4142, s is 0.3536 and x is (1 + 1) * s
    // = 0.7071.
    if (trace > 0.0f)
    {
        const float r = std::sqrt(trace + 1.0f);
        q.w = 0.5f * r;
        const float s = 0.5f / r;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Here w is at most 0.5, so the component with the largest diagonal element is at least
        // 0.5 and r at least 1. Stepping cyclically from i to j to k keeps the signs of the
        // differences right. A half turn about y has diagonal (-1, 1, -1): i is 1, r is 2 and q.y
        // is 1.
        static const int kNext[3] = {1, 2, 0};
        int i = m.Get(0, 0) < m.Get(1, 1) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        const float r = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = 0.5f * r;
        const float s = 0.5f / r;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    return Normalize(q);
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotation3x3(from, to, m);
    return MatrixToQuaternion(m);
}

// On false, *result is left untouched.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* result)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    *result = MatrixToQuaternion(m);
    return true;
}
