/*
 * Implements the matrix over sixteen named floats stored column by column. Indexed access goes
 * through the shared component helpers, and whole-matrix work copies the floats into a plain array
 * first. Hashing and equality are built from GetColumn, so they follow Vector4's own rules. Only
 * TRS calls into the engine, which relies on the size asserted below.
 */
#include "api/math/Matrix4x4.h"

#include <cstring>

#include "api/bindings/InternalCall.h"
#include "api/math/Components.h"
#include "core/math/Matrix4x4f.h"

namespace TolvaEngine
{
static_assert(sizeof(Matrix4x4) == sizeof(Matrix4x4f), "Matrix4x4 crosses as the engine's Matrix4x4f");

namespace
{
const char* const kBadIndex = "Invalid matrix index!";
const char* const kBadColumn = "Invalid column index!";

// The elements as a real array: the matrix has separate named fields, and stepping a pointer from
// one field to the next is not defined in C++.
struct Elements
{
    float e[16];
};
Elements ElementsOf(const Matrix4x4& m)
{
    Elements elements;
    std::memcpy(elements.e, &m, sizeof(elements.e));
    return elements;
}
} // namespace

Matrix4x4::Matrix4x4(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3)
    : e00(column0.x), e10(column0.y), e20(column0.z), e30(column0.w), e01(column1.x), e11(column1.y), e21(column1.z),
      e31(column1.w), e02(column2.x), e12(column2.y), e22(column2.z), e32(column2.w), e03(column3.x), e13(column3.y),
      e23(column3.z), e33(column3.w)
{
}

void Matrix4x4::ClassConstructor()
{
    Matrix4x4Statics::zeroMatrix = Matrix4x4(Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0));
    Matrix4x4Statics::identityMatrix =
        Matrix4x4(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1));
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    // The signature text names the parameters in the same order as the pointer types, result last;
    // the two must change together.
    static constinit api::InternalCall<void(Vector3*, Quaternion*, Vector3*, Matrix4x4*)> trs(
        "TolvaEngine.Matrix4x4::INTERNAL_CALL_TRS(TolvaEngine.Vector3&,TolvaEngine.Quaternion&,TolvaEngine.Vector3&,"
        "TolvaEngine.Matrix4x4&)");
    return api::ResultThroughLocal<Matrix4x4>(trs, &position, &rotation, &scale);
}

float Matrix4x4::get_Item(int32_t index) const
{
    // The valid range follows from the type's size, 64 / 4 = 16 elements. Index 6 is row 2, column
    // 1, which is e21.
    return api::ComponentAt(*this, index, kBadIndex);
}

void Matrix4x4::set_Item(int32_t index, float value)
{
    api::SetComponentAt(*this, index, value, kBadIndex);
}

Vector4 Matrix4x4::GetColumn(int32_t index) const
{
    // The cast turns a negative index into a huge one, so one comparison covers both ends. The
    // check has to come before the raw pointer step below.
    if (uint32_t(index) >= 4u)
        api::RaiseComponentIndex(kBadColumn);
    const Elements m = ElementsOf(*this);
    const float* column = m.e + index * 4;
    return Vector4(column[0], column[1], column[2], column[3]);
}

void Matrix4x4::SetColumn(int32_t index, Vector4 column)
{
    // Column 4 becomes element 16 and column -1 element -4, so this store raises before anything
    // is written, with the matrix index message rather than GetColumn's.
    set_Item(0, index, column.x);
    set_Item(1, index, column.y);
    set_Item(2, index, column.z);
    set_Item(3, index, column.w);
}

Matrix4x4 Matrix4x4::op_Multiply(Matrix4x4 lhs, Matrix4x4 rhs)
{
    const Elements left = ElementsOf(lhs), right = ElementsOf(rhs);
    const float* l = left.e;
    const float* r = right.e;
    Elements product;
    float* out = product.e;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            out[row + 4 * c] = l[row] * r[4 * c] + l[row + 4] * r[1 + 4 * c] + l[row + 8] * r[2 + 4 * c] +
                               l[row + 12] * r[3 + 4 * c];
    Matrix4x4 result;
    std::memcpy(&result, product.e, sizeof(product.e));
    return result;
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const
{
    // The bottom row is ignored, and column 3 is added as the translation.
    return Vector3(e00 * p.x + e01 * p.y + e02 * p.z + e03, e10 * p.x + e11 * p.y + e12 * p.z + e13,
                   e20 * p.x + e21 * p.y + e22 * p.z + e23);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const
{
    Vector3 affine = MultiplyPoint3x4(p);
    float w = e30 * p.x + e31 * p.y + e32 * p.z + e33;
    // One reciprocal multiplied three times can differ in the last bit from three divisions. With
    // a bottom row of 0, 0, 0, 1 and a finite point, w is 1 and the affine result is unchanged.
    float inverse = 1.0f / w;
    return Vector3(affine.x * inverse, affine.y * inverse, affine.z * inverse);
}

Matrix4x4 Matrix4x4::get_identity()
{
    return Matrix4x4Statics::identityMatrix.Get();
}

int32_t Matrix4x4::GetHashCode() const
{
    int32_t h[4];
    for (int32_t c = 0; c < 4; ++c)
        h[c] = GetColumn(c).GetHashCode();
    // The left shift is done unsigned to keep overflow defined; the right shifts stay signed and
    // carry the sign bit down.
    return h[0] ^ int32_t(uint32_t(h[1]) << 2) ^ (h[2] >> 2) ^ (h[3] >> 1);
}

bool Matrix4x4::Equals(cilnat::Ref<System::Object> other) const
{
    // The exact class test must precede Unbox, which reads the object as a Matrix4x4.
    if (other.Object() == nullptr || other.Object()->GetClass() != cilnat::ClassOf<Matrix4x4>())
        return false;
    const Matrix4x4& boxed = cilnat::Unbox<Matrix4x4>(other);
    for (int32_t c = 0; c < 4; ++c)
        if (!GetColumn(c).Equals(cilnat::Box(boxed.GetColumn(c))))
            return false;
    return true;
}

cilnat::Ref<System::String> Matrix4x4::ToString() const
{
    // The arguments run row by row, unlike the storage, so each line of text is one matrix row;
    // the last line also ends in a newline.
    return api::FormatComponents("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                 "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                                 {e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33});
}
} // namespace TolvaEngine
