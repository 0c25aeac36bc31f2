#pragma once
// The few helpers the transform code needs beyond the engine's math types.
#include "core/math/Matrix3x3f.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"

namespace tmath
{
inline void MultiplyMatrices3x3(const Matrix3x3f& a, const Matrix3x3f& b, Matrix3x3f& out)
{
    Matrix3x3f r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c);
    out = r;
}

// T(p) R(q) S(s).
inline void SetTRS(Matrix4x4f& m, const Vector3f& p, const Quaternionf& q, const Vector3f& s) { m.SetTRS(p, q, s); }
}
