#pragma once
// TolvaEngine.Matrix4x4: a 4x4 float matrix laid out column by column like the engine's
// Matrix4x4f, so it crosses to the engine by address. Element (row, column) is index
// row + 4 * column; eRC names row R, column C. Only the translation-rotation-scale build is
// the engine's; the rest is plain float arithmetic in the order written here.
#include <cstddef>

#include "api/math/Quaternion.h"
#include "api/math/Vector4.h"

namespace TolvaEngine
{
struct Matrix4x4
{
    CIL_VALUE_TYPE(Matrix4x4)
    CIL_FIELD(public, float, e00) = 0.0f;
    CIL_FIELD(public, float, e10) = 0.0f;
    CIL_FIELD(public, float, e20) = 0.0f;
    CIL_FIELD(public, float, e30) = 0.0f;
    CIL_FIELD(public, float, e01) = 0.0f;
    CIL_FIELD(public, float, e11) = 0.0f;
    CIL_FIELD(public, float, e21) = 0.0f;
    CIL_FIELD(public, float, e31) = 0.0f;
    CIL_FIELD(public, float, e02) = 0.0f;
    CIL_FIELD(public, float, e12) = 0.0f;
    CIL_FIELD(public, float, e22) = 0.0f;
    CIL_FIELD(public, float, e32) = 0.0f;
    CIL_FIELD(public, float, e03) = 0.0f;
    CIL_FIELD(public, float, e13) = 0.0f;
    CIL_FIELD(public, float, e23) = 0.0f;
    CIL_FIELD(public, float, e33) = 0.0f;

    Matrix4x4() = default;
    // Each column's x, y, z, w become rows 0 to 3.
    CIL_CONSTRUCTOR(public, Matrix4x4, (Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3));

    // Through the engine, with the addresses of copies of the three arguments.
    CIL_STATIC_METHOD(public, Matrix4x4, TRS, (Vector3 position, Quaternion rotation, Vector3 scale));

    // Element index 0 to 15, or (row, column); IndexOutOfRangeException for any other.
    CIL_METHOD(public, float, get_Item, (int32_t index) const);
    CIL_METHOD(public, void, set_Item, (int32_t index, float value));
    CIL_METHOD(public, float, get_Item, (int32_t row, int32_t column) const) { return get_Item(row + column * 4); }
    CIL_METHOD(public, void, set_Item, (int32_t row, int32_t column, float value)) { set_Item(row + column * 4, value); }
    // Column 0 to 3; IndexOutOfRangeException for any other.
    CIL_METHOD(public, Vector4, GetColumn, (int32_t index) const);
    // Through the one-index setter, so a bad index raises from the first store.
    CIL_METHOD(public, void, SetColumn, (int32_t index, Vector4 column));

    // Each result column is lhs column 0 * rhs(0, c) + ... + lhs column 3 * rhs(3, c), summed
    // left to right.
    CIL_STATIC_METHOD(public, Matrix4x4, op_Multiply, (Matrix4x4 lhs, Matrix4x4 rhs));
    // The affine part, then one division by w (w = 0 gives infinities or NaN, unchecked).
    CIL_METHOD(public, Vector3, MultiplyPoint, (Vector3 point) const);
    CIL_METHOD(public, Vector3, MultiplyPoint3x4, (Vector3 point) const);

    CIL_STATIC_METHOD(public, Matrix4x4, get_identity, ());
    // The column hashes combined as the vectors combine their components.
    CIL_METHOD(public, int32_t, GetHashCode, () const);
    // Exactly a boxed Matrix4x4 whose columns are Equals column by column.
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);

    CIL_PROPERTY(Item, get_Item, set_Item);
    CIL_PROPERTY(identity, get_identity, );

    friend Matrix4x4 operator*(Matrix4x4 lhs, Matrix4x4 rhs) { return op_Multiply(lhs, rhs); }

    // The class constructor's zeroMatrix and identityMatrix (registered with the class).
    static void ClassConstructor();
};
static_assert(sizeof(Matrix4x4) == 64, "Matrix4x4 is sixteen floats");
static_assert(offsetof(Matrix4x4, e10) == 4 && offsetof(Matrix4x4, e01) == 16 && offsetof(Matrix4x4, e33) == 60,
              "Matrix4x4's elements sit column by column");

// The static fields of Matrix4x4, declared beside it because a value type cannot hold
// static members of its own type.
struct Matrix4x4Statics
{
    static inline cilnat::StaticField<Matrix4x4, Matrix4x4> zeroMatrix;
    static inline cilnat::StaticField<Matrix4x4, Matrix4x4> identityMatrix;
};
} // namespace TolvaEngine
