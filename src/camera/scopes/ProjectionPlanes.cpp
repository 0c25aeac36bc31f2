/*
 * Reads the six clip planes directly from the rows of a matrix, through one shared extraction that
 * the two public functions follow with different handling of the far plane.
 */
#include "camera/scopes/ProjectionPlanes.h"

namespace
{
// In clip space a point is inside the left side when w + x >= 0, which is row 3 plus row 0 applied
// to the point; sign -1 gives w - x >= 0, the right side.
Plane RowPlane(const Matrix4x4f& m, int row, float sign)
{
    return Plane(Vector3f(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                          m.Get(3, 2) + sign * m.Get(row, 2)),
                 m.Get(3, 3) + sign * m.Get(row, 3));
}

void ExtractUnnormalizedPlanes(const Matrix4x4f& m, Plane planes[kPlaneFrustumCount])
{
    planes[kPlaneFrustumLeft] = RowPlane(m, 0, 1.0f);
    planes[kPlaneFrustumRight] = RowPlane(m, 0, -1.0f);
    planes[kPlaneFrustumBottom] = RowPlane(m, 1, 1.0f);
    planes[kPlaneFrustumTop] = RowPlane(m, 1, -1.0f);
    planes[kPlaneFrustumNear] = RowPlane(m, 2, 1.0f);
    planes[kPlaneFrustumFar] = RowPlane(m, 2, -1.0f);
}
} // namespace

void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[kPlaneFrustumCount])
{
    ExtractUnnormalizedPlanes(matrix, planes);
    for (int i = 0; i < kPlaneFrustumCount; ++i)
        planes[i].Normalize();
}

void ExtractProjectionPlanesNormalizedFar(const Matrix4x4f& matrix, Plane planes[kPlaneFrustumCount])
{
    ExtractUnnormalizedPlanes(matrix, planes);
    // The far plane has the last index, so this loop covers the other five.
    for (int i = 0; i < kPlaneFrustumFar; ++i)
        planes[i].Normalize();
    Plane& far = planes[kPlaneFrustumFar];
    float length = 0.0f;
    far.normal = NormalizeRobust(far.normal, length, 1e-16f);
    if (length != 0.0f)
        far.distance /= length;
}
