#pragma once
// The few helpers the transform code needs beyond the engine's math types.
#include <cstring>

#include "core/math/Matrix3x3f.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"
#include "objects/transform/TransformHierarchy.h"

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

// Four float lanes in one SIMD register, loaded straight from a slot's four-lane vectors.
// Every helper below does, lane by lane, exactly the float operations of the Vector3f and
// Quaternionf code it stands for, in the same order, so the results are the same bits; the
// fourth lane is carried along and never read back.
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes Load(const TransformFloat4& f)
{
    Lanes r;
    memcpy(&r, &f, sizeof(r));
    return r;
}
inline Lanes Load(const Vector3f& v) { return Lanes{v.x, v.y, v.z, 0.0f}; }
inline Vector3f ToVector3(Lanes v) { return Vector3f(v[0], v[1], v[2]); }
inline Lanes Splat(float f) { return Lanes{f, f, f, f}; }

// Cross(a, b): (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
inline Lanes Cross(Lanes a, Lanes b)
{
    const Lanes aYZX = __builtin_shufflevector(a, a, 1, 2, 0, 3);
    const Lanes aZXY = __builtin_shufflevector(a, a, 2, 0, 1, 3);
    const Lanes bYZX = __builtin_shufflevector(b, b, 1, 2, 0, 3);
    const Lanes bZXY = __builtin_shufflevector(b, b, 2, 0, 1, 3);
    return aYZX * bZXY - aZXY * bYZX;
}

// RotateVectorByQuat(q, v) with q's (x, y, z, w) in the lanes.
inline Lanes Rotate(Lanes q, Lanes v)
{
    const Lanes t = Cross(q, v) * Splat(2.0f);
    return v + t * Splat(q[3]) + Cross(q, t);
}

// One ancestor level of a point walk: p + rot(q, v ∘ s).
inline Lanes ToParentSpace(const LocalTRS& trs, Lanes v)
{
    return Load(trs.t) + Rotate(Load(trs.q), v * Load(trs.s));
}

// The point v given in the space of `slot`, carried up through slot and each ancestor to
// world space (nothing to do for slot -1).
inline Lanes PointToWorld(const TransformHierarchy* h, int32_t slot, Lanes v)
{
    const LocalTRS* trs = h->localTRS;
    const int32_t* parents = h->parentIndices;
    for (int32_t s = slot; s >= 0; s = parents[s])
        v = ToParentSpace(trs[s], v);
    return v;
}
}
