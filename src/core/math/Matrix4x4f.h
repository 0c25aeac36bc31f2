#pragma once
// 4x4 matrices, column-major: element (row r, column c) at index 4c + r; the translation is
// elements 12, 13, 14; points are column vectors (M p).
#include <cstddef>

#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"

struct Matrix3x3f;

struct Matrix4x4f
{
    float m_Data[16];

    Matrix4x4f() : m_Data{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    explicit Matrix4x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int i) { return m_Data[i]; }
    float operator[](int i) const { return m_Data[i]; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& operator*=(const Matrix4x4f& other);

    // Rows 0-2 of the 3x3 part are the vectors.
    Matrix4x4f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Columns 0-2 are the vectors.
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransform(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& Scale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& SetTR(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    // fovY in degrees.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotanHalfFov, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    void AdjustDepthRange(float zNear, float zFar);
    Matrix4x4f& Transpose();
    float GetDeterminant() const;
    bool CompareApproximately(const Matrix4x4f& other, float epsilon = 1e-5f) const;
    // 0: unit scale; 1: uniform scale; 2: non-uniform.
    int ClassifyScale(float epsilon = 1e-5f) const;

    Vector3f GetPosition() const { return {m_Data[12], m_Data[13], m_Data[14]}; }
    Vector3f GetAxisX() const { return {m_Data[0], m_Data[1], m_Data[2]}; }
    Vector3f GetAxisY() const { return {m_Data[4], m_Data[5], m_Data[6]}; }
    Vector3f GetAxisZ() const { return {m_Data[8], m_Data[9], m_Data[10]}; }
    Vector3f MultiplyPoint3(const Vector3f& p) const;
    Vector3f MultiplyVector3(const Vector3f& v) const;

    static const Matrix4x4f identity;
};

// A second constant identity for callers that need one by name.
extern const Matrix4x4f kIdentityMatrix4x4f;

// out = a x b, column by column: column j of out = a's columns weighted by column j of b,
// accumulated in multiply-add chains (out may be a or b).
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// A plain 64-byte copy (called from many places a frame).
inline void CopyMatrix4x4f(const float* source, float* destination)
{
    for (int i = 0; i < 16; ++i)
        destination[i] = source[i];
}
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
Matrix4x4f QuaternionToMatrix(const Quaternionf& q);
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out);
// False and a zero matrix when singular.
bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out);
bool InvertMatrix4x4Affine(const Matrix4x4f& in, Matrix4x4f& out);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count);
void TransformDirections3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                            size_t outStride, int count);
