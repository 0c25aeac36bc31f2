/*
 * Builds rotations and inverts 3x3 matrices, with vectors treated as columns. Inversion goes
 * through the 4x4 code, so both sizes share one singularity test. The two free functions build a
 * rotation from directions and handle the inputs for which their cross products vanish.
 */
#include "core/math/Matrix3x3f.h"

#include <cmath>
#include <utility>

#include "core/math/Matrix4x4f.h"

// Keeps the upper-left block; translation and the bottom row are dropped.
Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = Matrix3x3f();
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& v : m_Data)
        v = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    // Rodrigues' formula. A quarter turn about z has c = 0 and s = 1, so the first column is (0,
    // 1, 0) and x turns into y. An axis that is not of unit length gives a matrix that is no
    // rotation.
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(1, 0) = t * x * y + s * z;
    Get(2, 0) = t * x * z - s * y;
    Get(0, 1) = t * x * y - s * z;
    Get(1, 1) = c + t * y * y;
    Get(2, 1) = t * y * z + s * x;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f full(*this);
    Matrix4x4f inverse;
    // If this fails, inverse is all zeros and so is this matrix afterwards; the old value is lost.
    const bool ok = InvertMatrix4x4Full(full, inverse);
    *this = Matrix3x3f(inverse);
    return ok;
}

// Gives the matrix that carries surface normals correctly under non-uniform scale. After a failure
// it is zero.
bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

void FromToRotation3x3(const Vector3f& from, const Vector3f& to, Matrix3x3f& out)
{
    const float e = Dot(from, to);
    // Nearly equal directions give a cross product near 0, and the division by its squared length
    // further down would break down.
    if (static_cast<double>(e) > 0.999999)
    {
        out.SetIdentity();
        return;
    }
    if (static_cast<double>(e) < -0.999999)
    {
        // Half-turn about an axis perpendicular to from.
        Vector3f u(0.0f, from.z, -from.y);
        // The first choice of u vanishes when from lies along x, so another perpendicular is
        // taken.
        if (from.y * from.y + from.z * from.z < 1e-6f)
            u = Vector3f(-from.z, 0.0f, from.x);
        u = Normalize(u);
        const Vector3f w = Cross(from, u);
        // from, u and w are perpendicular unit vectors; the sum keeps w and negates the other two,
        // which turns from into -from.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out.Get(r, c) = w[r] * w[c] - from[r] * from[c] - u[r] * u[c];
        return;
    }
    const Vector3f v = Cross(from, to);
    // For unit vectors this equals 1 / (1 + e), so no angle or square root is needed.
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x, hvz = h * v.z, hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
    out.Get(0, 0) = e + hvx * v.x;
    out.Get(0, 1) = hvxy - v.z;
    out.Get(0, 2) = hvxz + v.y;
    out.Get(1, 0) = hvxy + v.z;
    out.Get(1, 1) = e + h * v.y * v.y;
    out.Get(1, 2) = hvyz - v.x;
    out.Get(2, 0) = hvxz - v.y;
    out.Get(2, 1) = hvyz + v.x;
    out.Get(2, 2) = e + hvz * v.z;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    const Vector3f f = forward / forwardLength;
    Vector3f r = Cross(up, f);
    // Near 0 when up is zero or parallel to forward. Otherwise up needs neither unit length nor a
    // right angle to forward, as u is computed afresh below.
    const float rightLength = Magnitude(r);
    if (rightLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    r = r / rightLength;
    const Vector3f u = Cross(f, r);
    if (std::fabs(SqrMagnitude(u) - 1.0f) > 1e-6f)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        out->Get(i, 0) = r[i];
        out->Get(i, 1) = u[i];
        out->Get(i, 2) = f[i];
    }
    return true;
}
