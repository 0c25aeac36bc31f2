/*
 * Segment and capsule geometry for Box2D. The capsule ray cast turns away starts inside the shape,
 * then tries the flat side facing the start through SegmentRayTest, then the two end circles; the
 * capsule point test goes through ClosestPointOnSegment. Nothing is kept between calls, and the
 * ray functions write their outputs just on a hit, so a caller must not read them after false.
 */
#include "box2d/b2_segment.h"

#include "box2d/b2_polygon_shape.h"

void SetAsSegment(b2PolygonShape* polygon, const b2Vec2& start, const b2Vec2& end)
{
    polygon->m_count = 2;
    polygon->m_vertices[0] = start;
    polygon->m_vertices[1] = end;
    polygon->m_centroid = 0.5f * (start + end);
    // Turning the direction (dx, dy) into (dy, -dx) gives the right normal: start (0, 0) and end
    // (2, 0) give (0, -2), then (0, -1).
    b2Vec2 normal(end.y - start.y, -(end.x - start.x));
    const float length = normal.Length();
    if (length >= b2_segmentNormalEpsilon)
        normal *= 1.0f / length;
    polygon->m_normals[0] = normal;
    polygon->m_normals[1] = -normal;
}

bool SegmentRayTest(b2Vec2* normal, float* fraction, const b2Vec2& p1, const b2Vec2& p2, float maxFraction,
                    const b2Vec2& s1, const b2Vec2& s2)
{
    const b2Vec2 d = s2 - s1;
    b2Vec2 n(d.y, -d.x);
    const b2Vec2 r = p2 - p1;
    const float denom = -b2Dot(r, n);
    // denom is positive when the ray runs against the normal; the cutoff drops parallel rays and
    // those from behind before anything is divided by it.
    if (denom <= b2_segmentRayEpsilon)
        return false;
    const b2Vec2 b = p1 - s1;
    const float a = b2Dot(b, n);
    // Compared before dividing: with s1 (0, 0), s2 (2, 0) and a ray from (1, -1) to (1, 1), a is 2
    // and denom 4, a hit at fraction 0.5.
    if (a < 0.0f || a > maxFraction * denom)
        return false;
    const float mu = r.y * b.x - r.x * b.y;
    if (mu < -b2_segmentRayEpsilon * denom || mu > (1.0f + b2_segmentRayEpsilon) * denom)
        return false;
    *fraction = a / denom;
    const float length = n.Length();
    if (length >= b2_segmentNormalEpsilon)
        n *= 1.0f / length;
    *normal = n;
    return true;
}

b2Vec2 ClosestPointOnSegment(const b2Vec2& point, const b2Vec2& s1, const b2Vec2& s2)
{
    const b2Vec2 d = s2 - s1;
    const float lengthSquared = b2Dot(d, d);
    // The square of b2_segmentNormalEpsilon; it keeps the division below away from zero.
    if (lengthSquared < 0.000000000000014210855f)
        return s1;
    float t = b2Dot(point - s1, d) / lengthSquared;
    t = b2Max(b2Min(t, 1.0f), 0.0f);
    return s1 + t * d;
}

bool SegmentIntersection(const b2Vec2& rayStart, const b2Vec2& rayEnd, const b2Vec2& segmentStart,
                         const b2Vec2& segmentEnd, b2Vec2* normal, float* fraction)
{
    const b2Vec2 r = rayEnd - rayStart;
    const b2Vec2 s = segmentEnd - segmentStart;
    // The segment's two ends on opposite sides of (or on) the ray's line.
    const float side1 = b2Cross(r, segmentStart - rayStart);
    const float side2 = b2Cross(r, segmentEnd - rayStart);
    if (side1 * side2 > 0.0f)
        return false;
    // The ray's two ends strictly on opposite sides of the segment's line.
    const float side3 = b2Cross(s, rayStart - segmentStart);
    const float side4 = b2Cross(s, rayEnd - segmentStart);
    // A product of zero is a miss, so a ray that starts or ends on the segment's line reports
    // nothing, and the divisor below cannot be zero.
    if (side3 * side4 >= 0.0f)
        return false;
    *fraction = side3 / (side3 - side4);
    b2Vec2 n(s.y, -s.x);
    const float length = n.Length();
    if (length >= b2_segmentNormalEpsilon)
        n *= 1.0f / length;
    if (b2Dot(n, rayStart - segmentStart) < 0.0f)
        n = -n;
    *normal = n;
    return true;
}

bool b2TestPointCapsule(const b2Vec2& localPoint, const b2Vec2& v1, const b2Vec2& v2, float radius)
{
    const b2Vec2 closest = ClosestPointOnSegment(localPoint, v1, v2);
    return b2DistanceSquared(localPoint, closest) <= radius * radius;
}

// One end circle of a capsule, in world space.
static bool b2RayCastCapsuleEnd(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& centre,
                                float radius)
{
    const b2Vec2 s = input.p1 - centre;
    const b2Vec2 d = input.p2 - input.p1;
    const float dd = b2Dot(d, d);
    if (dd < b2_segmentNormalEpsilon)
        return false;
    const float b = b2Dot(d, s);
    // Quarter discriminant of |s + t * d| = radius. With the centre at the origin, radius 1 and a
    // ray from (-3, 0) to (1, 0): dd 16, b -12, sigma 16, a 8, fraction 0.5.
    const float sigma = b * b - dd * (b2Dot(s, s) - radius * radius);
    if (sigma < 0.0f)
        return false;
    const float a = -(b + b2Sqrt(sigma));
    if (a < 0.0f || a > dd * input.maxFraction)
        return false;
    output->fraction = a / dd;
    output->normal = s + output->fraction * d;
    output->normal.Normalize();
    return true;
}

bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                      const b2Vec2& v1, const b2Vec2& v2, float radius)
{
    if (b2TestPointCapsule(b2MulT(xf, input.p1), v1, v2, radius))
        return false;
    const b2Vec2 w1 = b2Mul(xf, v1);
    const b2Vec2 w2 = b2Mul(xf, v2);
    const b2Vec2 d = w2 - w1;
    const float cross = b2Cross(input.p1 - w1, d);
    // Squared distance from the axis line against the squared radius, without a division. A
    // capsule with equal end points has cross and d zero and goes straight to the circles.
    if (cross * cross > b2Dot(d, d) * radius * radius)
    {
        // The start lies beyond the sides: cast against the side facing it, ordered so
        // that the side's right normal faces the start.
        b2Vec2 s1 = w1;
        b2Vec2 s2 = w2;
        if (cross < 0.0f)
        {
            s1 = w2;
            s2 = w1;
        }
        b2Vec2 outward(s2.y - s1.y, -(s2.x - s1.x));
        outward.Normalize();
        s1 += radius * outward;
        s2 += radius * outward;
        if (SegmentRayTest(&output->normal, &output->fraction, input.p1, input.p2, input.maxFraction, s1, s2))
            return true;
    }
    // A ray can pass through both circles and the first hit found is returned, so the end nearer
    // the start is tried first.
    const bool firstNearer = b2DistanceSquared(input.p1, w1) <= b2DistanceSquared(input.p1, w2);
    const b2Vec2& nearEnd = firstNearer ? w1 : w2;
    const b2Vec2& farEnd = firstNearer ? w2 : w1;
    return b2RayCastCapsuleEnd(output, input, nearEnd, radius) || b2RayCastCapsuleEnd(output, input, farEnd, radius);
}

void b2ComputeCapsuleAABB(b2AABB* aabb, const b2Transform& xf, const b2Vec2& v1, const b2Vec2& v2, float radius)
{
    const b2Vec2 w1 = b2Mul(xf, v1);
    const b2Vec2 w2 = b2Mul(xf, v2);
    const b2Vec2 r(radius, radius);
    aabb->lowerBound = b2Min(w1, w2) - r;
    aabb->upperBound = b2Max(w1, w2) + r;
}
