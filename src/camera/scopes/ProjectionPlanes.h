#pragma once
// The six clip planes of a (world-to-clip or projection) matrix, normals pointing inward.
#include "core/math/Matrix4x4f.h"
#include "core/math/Plane.h"

enum FrustumPlaneIndex : int
{
    kPlaneFrustumLeft = 0,
    kPlaneFrustumRight = 1,
    kPlaneFrustumBottom = 2,
    kPlaneFrustumTop = 3,
    kPlaneFrustumNear = 4,
    kPlaneFrustumFar = 5,
    kPlaneFrustumCount = 6,
};

// With rows r0..r3: r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2, each divided by the
// length of its normal.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[kPlaneFrustumCount]);

// The same, with the far plane's normal normalized robustly: components of magnitude at most
// 1e-16 count as 0, and a normal with nothing left becomes (0, 1, 0) with its distance kept.
void ExtractProjectionPlanesNormalizedFar(const Matrix4x4f& matrix, Plane planes[kPlaneFrustumCount]);
