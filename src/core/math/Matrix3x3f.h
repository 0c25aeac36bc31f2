#pragma once
// 3x3 matrices, column-major: element (row r, column c) at index 3c + r.
#include "core/math/Vector3f.h"

struct Matrix4x4f;

struct Matrix3x3f
{
    float m_Data[9];

    Matrix3x3f() : m_Data{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // Rotation by angle (radians) about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // Through the full 4x4 inverse of the matrix extended with a 1; false when singular.
    bool Invert();
    bool InvertTranspose();
    Matrix3x3f& Transpose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return {m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z};
    }
};

// The rotation that turns unit vector from into unit vector to.
void FromToRotation3x3(const Vector3f& from, const Vector3f& to, Matrix3x3f& out);
// Columns right, up, forward. False (identity written) for a degenerate forward or up, and false
// without writing when the basis is not orthonormal.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out);
