#pragma once
// Frustum corners, depth slices, convex polygon clipping and the bounding volumes that the
// camera, light and shadow setup derive from them. Stateless free functions, safe on any
// thread; only GetFrustumCasterPoints' output array allocates.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/MinMaxAABB.h"
#include "core/math/Plane.h"

// Corners in clip-space order: 0 (-1,-1,-1), 1 (1,-1,-1), 2 (1,1,-1), 3 (-1,1,-1), then the far
// counterparts 4-7 (corner i + 4 lies behind corner i).
void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8]);
// The slice between the two depth fractions (0 the near plane, 1 the far plane).
void GetFrustumPortion(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f out[8]);

// Clips a convex polygon to the plane's inside. Crossing points are also appended to the cut
// points (cutCount grows). Counts are bytes: input that could pass 255 output or cut points
// logs an error and writes nothing. Returns whether any point was written.
bool ClipPolygonAgainstPlane(uint8_t count, const Vector3f* points, const Plane& plane, uint8_t& outCount,
                             Vector3f* outPoints, uint8_t& cutCount, Vector3f* cutPoints);

// Clips the faces (counts[i] points each, one face after the other) against the plane, projects
// what is left through the matrix and grows bounds; x and y end clamped to [-1, 1].
void CalculateProjectedBounds(const Vector3f* points, const uint8_t* counts, uint8_t faceCount, const Plane& plane,
                              const Matrix4x4f& matrix, MinMaxAABB& bounds);

// The apex and the four far corners of a spot light's pyramid; k is the cotangent of half its
// angle.
void GetSpotLightPyramid(const Matrix4x4f& lightMatrix, float range, float k, Vector3f out[5]);

// Appends the frustum points inside the box, each followed by where the ray from it against the
// direction leaves the box (when it meets the box at all).
void GetFrustumCasterPoints(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                            dynamic_array<Vector3f>& points);

void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// The sphere through four points; coplanar points give a non-finite sphere.
void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
