// Segment helpers of the engine's Box2D: a segment as a two-vertex polygon, ray tests
// against segments and capsules, and the closest point on a segment. Shapes with a radius
// beyond the skin radius (capsules, inflated edges, chains and polygons) are built on them.
#ifndef TOLVA_B2_SEGMENT_H
#define TOLVA_B2_SEGMENT_H

#include "box2d/b2_collision.h"
#include "box2d/b2_math.h"

class b2PolygonShape;

// Lengths below this are treated as zero when normalising.
constexpr float b2_segmentNormalEpsilon = 0.00000011920929f;
// 100 single-precision epsilons: the tolerance of the segment ray test.
constexpr float b2_segmentRayEpsilon = 0.000011920929f;

// Makes `polygon` the two-vertex polygon start-end: centroid the midpoint, normal 0 the right
// normal of start->end (normalised when long enough), normal 1 its opposite. The radius is
// left as it is; callers set it.
B2_API void SetAsSegment(b2PolygonShape* polygon, const b2Vec2& start, const b2Vec2& end);

// Ray p1->p2 (up to maxFraction) against the front of segment s1->s2, the side its right
// normal faces. Rays from behind and parallel rays miss.
B2_API bool SegmentRayTest(b2Vec2* normal, float* fraction, const b2Vec2& p1, const b2Vec2& p2,
                           float maxFraction, const b2Vec2& s1, const b2Vec2& s2);

// The point of segment s1-s2 nearest to `point`; s1 for a degenerate segment.
B2_API b2Vec2 ClosestPointOnSegment(const b2Vec2& point, const b2Vec2& s1, const b2Vec2& s2);

// Two-sided crossing of the ray rayStart->rayEnd with the segment. The normal always faces
// the ray start.
B2_API bool SegmentIntersection(const b2Vec2& rayStart, const b2Vec2& rayEnd, const b2Vec2& segmentStart,
                                const b2Vec2& segmentEnd, b2Vec2* normal, float* fraction);

// Whether the local point lies within `radius` of segment v1-v2.
B2_API bool b2TestPointCapsule(const b2Vec2& localPoint, const b2Vec2& v1, const b2Vec2& v2, float radius);

// Ray cast against the capsule of local segment v1-v2 with `radius` under transform xf.
// A ray that starts inside reports no hit.
B2_API bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                             const b2Vec2& v1, const b2Vec2& v2, float radius);

// Bounds of the capsule of local segment v1-v2 with `radius` under transform xf.
B2_API void b2ComputeCapsuleAABB(b2AABB* aabb, const b2Transform& xf, const b2Vec2& v1, const b2Vec2& v2,
                                 float radius);

#endif
