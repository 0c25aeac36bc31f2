#pragma once
// Bounding-volume, plane, ray and triangle tests shared by culling, lights, probes, the
// colliders and the canvas. Free functions on value records: no state, no allocation, safe
// on any thread.
#include <cstdint>

#include "core/math/AABB.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/MinMaxAABB.h"
#include "core/math/Plane.h"
#include "core/math/Ray.h"
#include "core/math/Sphere.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"

// The box with centre and extent (0, 0, 0), the default bounds of meshes and sprites.
extern const AABB kZeroAABB;

// Squared distance from the point to the box (0 inside).
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);
// Corner k takes +extent on x, y, z where bit 0, 1, 2 of k is set: corner 0 is the minimum.
void GetAABBCorners(const AABB& box, Vector3f out[8]);
void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out);
void TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix, AABB& out);
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out);

// Touching faces count as inside.
bool IsAABBInsideAABB(const AABB& inner, const AABB& outer);
// Strict: boxes that only touch do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// Writes the overlap only when the boxes meet.
bool IntersectionOfMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
bool IntersectSphereAABB(const AABB& box, const Sphere& sphere);
// A world-space sphere against a box given in the local space of `matrix`; transformType is
// the matrix' scale class (0 unit, 1 uniform, bit 1 non-uniform).
bool IntersectSphereTransformedAABB(const AABB& box, const Matrix4x4f& matrix, int transformType,
                                    const Sphere& sphere);

// False when the whole box lies strictly behind one of the planes; true for count <= 0.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
// Tests only the planes whose bit is set in mask (bit i selects planes[i]).
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);

// Four planes stored by component: rows n.x, n.y, n.z and d of the four planes.
struct PlaneBlock
{
    Vector4f rows[4];
};
// Writes ceil(count / 4) blocks, the last padded with copies of the last plane, and returns
// the padded plane count the block tests take (0 for count < 1).
int PrepareOptimizedPlanes(const Plane* planes, int count, PlaneBlock* outBlocks);
bool IntersectAABBOptimizedPlanes(const AABB& box, const PlaneBlock* blocks, int paddedCount);
// sphere: centre in x, y, z and radius in w.
bool IntersectSphereOptimizedPlanes(const Vector4f& sphere, const PlaneBlock* blocks, int paddedCount);
// The distance to the nearest plane that has the point behind it (positive); 0 when none does.
float DistanceToNearestPlaneBehind(const Vector3f& point, const Plane* planes, int count);

// Misses rays that leave through the plane's back or run along it; hits need t > 0.
bool IntersectRayPlaneFrontFacing(const Ray& ray, const Plane& plane, float& outT);
// The nearest front-facing hit (the first plane wins ties); -1 and index -1 without one.
float IntersectRayPlanesNearest(const Ray& ray, const Plane* planes, int count, int& outIndex);
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT);
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint);
// The segment p0-p1 against the infinite line through q0 and q1.
bool IntersectSegmentLine2D(const Vector2f& p0, const Vector2f& p1, const Vector2f& q0, const Vector2f& q1,
                            Vector2f& outPoint);
// Both windings hit; outT is written only on a hit.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& c0, const Vector3f& c1, const Vector3f& c2, float& outT);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& c0, const Vector3f& c1, const Vector3f& c2);
