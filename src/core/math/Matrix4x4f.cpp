/*
 * Builds, combines, classifies and inverts 4x4 matrices and applies them to points and directions.
 * Storage is column-major and vectors are columns, so in a product a * b the matrix b acts first,
 * and elements 12 to 14 hold the translation. The projection setters fill the bottom row
 * differently from the affine ones; the 3x4 product, the affine inverse and the point transforms
 * assume a bottom row of 0, 0, 0, 1. Products and inverses finish in local storage before writing,
 * so the output may be one of the inputs.
 */
#include "core/math/Matrix4x4f.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/math/Matrix3x3f.h"

const Matrix4x4f Matrix4x4f::identity;
const Matrix4x4f kIdentityMatrix4x4f;

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    // Extends the matrix with zeros and a final 1, which keeps its inverse the extension of the
    // 3x3 inverse; Matrix3x3f::Invert depends on that.
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
        Get(c, 3) = 0.0f;
    }
    Get(3, 3) = 1.0f;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = Matrix4x4f();
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    typedef float MatrixColumn4 __attribute__((vector_size(16)));
    MatrixColumn4 columns[4];
    // Copied into vectors both for alignment and because out may be a or b: operator*= passes the
    // same object as a and out.
    std::memcpy(columns, a.m_Data, sizeof(columns));
    MatrixColumn4 result[4];
    for (int j = 0; j < 4; ++j)
    {
        const float* weights = b.m_Data + 4 * j;
        // Column j of the product is the sum of a's columns weighted by column j of b.
        result[j] = columns[0] * weights[0] + columns[1] * weights[1] + columns[2] * weights[2] + columns[3] * weights[3];
    }
    std::memcpy(out.m_Data, result, sizeof(result));
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Matrix4x4f r;
    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 4; ++col)
            r.Get(row, col) = a.Get(row, 0) * b.Get(0, col) + a.Get(row, 1) * b.Get(1, col) +
                              a.Get(row, 2) * b.Get(2, col) + (col == 3 ? a.Get(row, 3) : 0.0f);
    }
    r.Get(3, 0) = 0.0f;
    r.Get(3, 1) = 0.0f;
    r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    MultiplyMatrices4x4(*this, other, *this);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    for (int c = 0; c < 3; ++c)
    {
        // The vectors become rows, whereas SetBasis makes them columns. For perpendicular unit
        // vectors the two results are each other's inverse.
        Get(0, c) = x[c];
        Get(1, c) = y[c];
        Get(2, c) = z[c];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = x[r];
        Get(r, 1) = y[r];
        Get(r, 2) = z[r];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisTransform(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                          const Vector3f& z)
{
    SetBasis(x, y, z);
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    // Starts from zero, not identity, so element 15 has to be set as well.
    SetZero();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    // Multiplies by the scale on the right, so the scale acts before the existing transform and
    // the translation column stays as it is.
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Also a product on the right: t is given in the matrix's local space. With a scale of 2,
    // moving by 3 on x shifts the result by 6.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f QuaternionToMatrix(const Quaternionf& q)
{
    // Needs a unit quaternion, as nothing is normalised here. With z = w = 0.7071 the first column
    // comes out as (0, 1, 0), a quarter turn from x to y.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4x4f m;
    m.Get(0, 0) = 1.0f - 2.0f * (y * y + z * z);
    m.Get(1, 0) = 2.0f * (x * y + w * z);
    m.Get(2, 0) = 2.0f * (x * z - w * y);
    m.Get(0, 1) = 2.0f * (x * y - w * z);
    m.Get(1, 1) = 1.0f - 2.0f * (x * x + z * z);
    m.Get(2, 1) = 2.0f * (y * z + w * x);
    m.Get(0, 2) = 2.0f * (x * z + w * y);
    m.Get(1, 2) = 2.0f * (y * z - w * x);
    m.Get(2, 2) = 1.0f - 2.0f * (x * x + y * y);
    return m;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out)
{
    out = Matrix3x3f(QuaternionToMatrix(q));
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    *this = QuaternionToMatrix(q);
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    SetTR(t, q);
    // Scaling the columns after the rotation gives translation * rotation * scale, so a point is
    // scaled first, then turned, then moved.
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float c, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = c;
    Get(1, 1) = c;
    // The view looks along -z, and the -1 in the bottom row makes w equal to -z. Near 1 and far 3
    // give -2 and -3 in this row: z = -1 yields -1 / 1 = -1, and z = -3 yields 3 / 3 = 1. The two
    // planes must differ, or the division is by 0.
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    // fovY is the full vertical angle in degrees; 90 gives a tangent of 1 and so c = 1.
    const float halfRadians = fovY * 0.5f * static_cast<float>(M_PI) / 180.0f;
    const float c = 1.0f / std::tan(halfRadians);
    SetPerspectiveCotan(c, zNear, zFar);
    // Only x depends on the aspect ratio, so this replaces the value that SetPerspectiveCotan
    // stored.
    Get(0, 0) = c / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float l, float r, float b, float t, float n, float f)
{
    SetZero();
    Get(0, 0) = 2.0f / (r - l);
    Get(1, 1) = 2.0f / (t - b);
    // Negative because the view looks along -z: z = -n maps to -1 and z = -f to 1. With n = 1 and
    // f = 3 the row holds -1 and -2, and z = -3 gives 3 - 2 = 1.
    Get(2, 2) = -2.0f / (f - n);
    Get(0, 3) = -(r + l) / (r - l);
    Get(1, 3) = -(t + b) / (t - b);
    Get(2, 3) = -(f + n) / (f - n);
    Get(3, 3) = 1.0f;
    return *this;
}

void Matrix4x4f::AdjustDepthRange(float zNear, float zFar)
{
    // An affine bottom row marks an orthographic matrix. The choice matters because only the
    // perspective form is divided by w afterwards.
    const bool projective = !(Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f);
    if (projective)
    {
        // The same two terms as in SetPerspectiveCotan with both signs turned; the rest of the
        // matrix, such as the field of view, stays as it is.
        Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
        Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    }
    else
    {
        Get(2, 2) = -2.0f / (zFar - zNear);
        Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    }
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

float Matrix4x4f::GetDeterminant() const
{
    // Double precision limits the loss when nearly equal products cancel.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);
    auto det3 = [&](int r0, int r1, int r2, int c0, int c1, int c2) {
        return m[r0][c0] * (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) -
               m[r0][c1] * (m[r1][c0] * m[r2][c2] - m[r1][c2] * m[r2][c0]) +
               m[r0][c2] * (m[r1][c0] * m[r2][c1] - m[r1][c1] * m[r2][c0]);
    };
    // Cofactor expansion along row 0.
    const double det = m[0][0] * det3(1, 2, 3, 1, 2, 3) - m[0][1] * det3(1, 2, 3, 0, 2, 3) +
                       m[0][2] * det3(1, 2, 3, 0, 1, 3) - m[0][3] * det3(1, 2, 3, 0, 1, 2);
    return static_cast<float>(det);
}

bool Matrix4x4f::CompareApproximately(const Matrix4x4f& other, float epsilon) const
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m_Data[i] - other.m_Data[i]) > epsilon)
            return false;
    return true;
}

int Matrix4x4f::ClassifyScale(float epsilon) const
{
    // Squared lengths are enough for the unit test and save the roots there. They also hide signs,
    // so a mirrored matrix is classed like an unmirrored one.
    const float sx = SqrMagnitude(GetAxisX());
    const float sy = SqrMagnitude(GetAxisY());
    const float sz = SqrMagnitude(GetAxisZ());
    auto unit = [epsilon](float v) { return v >= 1.0f - epsilon && v <= 1.0f + epsilon; };
    if (unit(sx) && unit(sy) && unit(sz))
        return 0;
    const float smallest = std::min(sx, std::min(sy, sz));
    const float largest = std::max(sx, std::max(sy, sz));
    // Compares real lengths: axes of 2, 2, 2 have the ratio 1 and give 1, while 1, 1, 2 have the
    // ratio 2 and give 2. A zero axis can't be divided by and falls through to 2.
    if (smallest != 0.0f && std::sqrt(largest) / std::sqrt(smallest) < 1.0f + epsilon)
        return 1;
    return 2;
}

Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& p) const
{
    // No division by w takes place, so a projection matrix does not give projected points here.
    return {m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
            m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
            m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]};
}

Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    // Leaves out the translation, as a direction has no position.
    return {m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
            m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
            m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z};
}

bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Gauss-Jordan on [M | I] with partial pivoting.
    float rows[4][8];
    // Row exchanges swap these pointers instead of eight floats, so rows must be read through r
    // from here on.
    float* r[4];
    for (int i = 0; i < 4; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            rows[i][c] = in.Get(i, c);
            rows[i][4 + c] = (i == c) ? 1.0f : 0.0f;
        }
        r[i] = rows[i];
    }

    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        // Taking the largest remaining entry limits rounding error and also allows a 0 on the
        // diagonal: an invertible matrix with element (0, 0) equal to 0 still gets a usable pivot.
        for (int i = col + 1; i < 4; ++i)
            if (std::fabs(r[i][col]) > std::fabs(r[pivot][col]))
                pivot = i;
        std::swap(r[col], r[pivot]);
        // Even the largest candidate is 0, so the matrix is singular. Callers that ignore the
        // result get zeros instead of the input.
        if (r[col][col] == 0.0f)
        {
            out.SetZero();
            return false;
        }
        for (int i = col + 1; i < 4; ++i)
        {
            const float m = r[i][col] / r[col][col];
            // Starts at col because the entries further left have been eliminated already.
            for (int j = col; j < 8; ++j)
                r[i][j] -= m * r[col][j];
        }
    }

    // Goes from the last column up, so each row is final before it is subtracted from the rows
    // above. Only the right half is updated: that is where the inverse forms.
    for (int col = 3; col >= 0; --col)
    {
        const float s = 1.0f / r[col][col];
        for (int j = 4; j < 8; ++j)
            r[col][j] *= s;
        r[col][col] = 1.0f;
        for (int i = 0; i < col; ++i)
        {
            const float m = r[i][col];
            for (int j = 4; j < 8; ++j)
                r[i][j] -= m * r[col][j];
            r[i][col] = 0.0f;
        }
    }

    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            out.Get(i, c) = r[i][4 + c];
    return true;
}

bool InvertMatrix4x4Affine(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);

    // Positive and negative terms summed apart, as the accuracy of the test depends on it.
    float pos = 0.0f, neg = 0.0f, t;
    t = m00 * m11 * m22; if (t >= 0.0f) pos += t; else neg += t;
    t = m10 * m21 * m02; if (t >= 0.0f) pos += t; else neg += t;
    t = m20 * m01 * m12; if (t >= 0.0f) pos += t; else neg += t;
    t = -m20 * m11 * m02; if (t >= 0.0f) pos += t; else neg += t;
    t = -m10 * m01 * m22; if (t >= 0.0f) pos += t; else neg += t;
    t = -m00 * m21 * m12; if (t >= 0.0f) pos += t; else neg += t;
    const float det = pos + neg;
    // Rejects determinants below about 3.2e-13 in size. A uniform scale of 1e-4 has 1e-12 and
    // passes; 1e-5 has 1e-15 and fails, although InvertMatrix4x4Full rejects only an exact 0
    // pivot.
    if (det * det < 1e-25f)
    {
        out.SetZero();
        return false;
    }

    const float inv = 1.0f / det;
    Matrix4x4f r;
    // Cofactors with rows and columns exchanged, divided by the determinant.
    r.Get(0, 0) = (m11 * m22 - m21 * m12) * inv;
    r.Get(0, 1) = -(m01 * m22 - m21 * m02) * inv;
    r.Get(0, 2) = (m01 * m12 - m11 * m02) * inv;
    r.Get(1, 0) = -(m10 * m22 - m20 * m12) * inv;
    r.Get(1, 1) = (m00 * m22 - m20 * m02) * inv;
    r.Get(1, 2) = -(m00 * m12 - m10 * m02) * inv;
    r.Get(2, 0) = (m10 * m21 - m20 * m11) * inv;
    r.Get(2, 1) = -(m00 * m21 - m20 * m01) * inv;
    r.Get(2, 2) = (m00 * m11 - m10 * m01) * inv;

    const Vector3f t3(in.m_Data[12], in.m_Data[13], in.m_Data[14]);
    for (int row = 0; row < 3; ++row)
        r.Get(row, 3) = -(r.Get(row, 0) * t3.x + r.Get(row, 1) * t3.y + r.Get(row, 2) * t3.z);
    r.Get(3, 0) = 0.0f;
    r.Get(3, 1) = 0.0f;
    r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
    return true;
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count)
{
    const uint8_t* src = reinterpret_cast<const uint8_t*>(in);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out);
    // Strides are in bytes, so the vectors can sit inside larger vertex records. A count of 0 or
    // less does nothing.
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f p;
        // Copying through memcpy allows any alignment, and reading p before writing allows in and
        // out to be the same array with equal strides.
        memcpy(&p, src, sizeof(p));
        const Vector3f r = m.MultiplyPoint3(p);
        memcpy(dst, &r, sizeof(r));
    }
}

void TransformDirections3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                            size_t outStride, int count)
{
    const uint8_t* src = reinterpret_cast<const uint8_t*>(in);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f p;
        memcpy(&p, src, sizeof(p));
        // Results are not normalised: a matrix with scale changes the length of the directions.
        const Vector3f r = m.MultiplyVector3(p);
        memcpy(dst, &r, sizeof(r));
    }
}
