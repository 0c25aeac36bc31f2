// The engine's Box2D shapes: the capsule, effective radii, the segment helpers and the
// radius-aware tests, casts and bounds of edges, chains and polygons.
#include <gtest/gtest.h>

#include <initializer_list>
#include "box2d/b2_capsule_shape.h"
#include "box2d/b2_segment.h"
#include "box2d/box2d.h"

namespace
{
// The axis runs from x = 0 to 2 and the radius adds 0.5 at each end, so the capsule spans x from
// -0.5 to 2.5 and y from -0.5 to 0.5.
b2CapsuleShape UnitCapsule()
{
    b2CapsuleShape capsule;
    capsule.m_vertex1.Set(0.0f, 0.0f);
    capsule.m_vertex2.Set(2.0f, 0.0f);
    capsule.m_radius = 0.5f;
    return capsule;
}

b2Transform Identity()
{
    b2Transform xf;
    xf.SetIdentity();
    return xf;
}

// The ray covers only the part of p1 to p2 up to maxFraction, while a reported fraction is still
// measured against the whole distance.
b2RayCastInput Ray(b2Vec2 p1, b2Vec2 p2, float maxFraction = 1.0f)
{
    b2RayCastInput input;
    input.p1 = p1;
    input.p2 = p2;
    input.maxFraction = maxFraction;
    return input;
}
} // namespace

TEST(CapsuleShape, PointsRaysMassAndBounds)
{
    const b2CapsuleShape capsule = UnitCapsule();
    EXPECT_EQ(capsule.GetType(), b2Shape::e_capsule);
    // The contact register test has one row and one column for each type, so a new shape type
    // means extending that table as well.
    EXPECT_EQ(int(b2Shape::e_typeCount), 5);
    // This point is about 0.45 from the end at (2, 0), inside the radius of 0.5. The next is about
    // 0.57 away: a square end would hold it, the round one does not.
    EXPECT_TRUE(capsule.TestPoint(Identity(), b2Vec2(2.4f, 0.2f)));
    EXPECT_FALSE(capsule.TestPoint(Identity(), b2Vec2(2.4f, 0.4f)));

    b2RayCastOutput output;
    ASSERT_TRUE(capsule.RayCast(&output, Ray(b2Vec2(1, 2), b2Vec2(1, -2)), Identity(), 0));
    // The ray goes down 4 units from y = 2 and meets the upper side at y = 0.5, after 1.5 of them.
    EXPECT_FLOAT_EQ(output.fraction, 0.375f);
    EXPECT_FLOAT_EQ(output.normal.x, 0.0f);
    EXPECT_FLOAT_EQ(output.normal.y, 1.0f);
    // From below the side facing the start is the lower one.
    ASSERT_TRUE(capsule.RayCast(&output, Ray(b2Vec2(1, -2), b2Vec2(1, 2)), Identity(), 0));
    EXPECT_FLOAT_EQ(output.fraction, 0.375f);
    EXPECT_FLOAT_EQ(output.normal.y, -1.0f);
    // Along the axis: the nearer end circle.
    ASSERT_TRUE(capsule.RayCast(&output, Ray(b2Vec2(4, 0), b2Vec2(-2, 0)), Identity(), 0));
    EXPECT_NEAR(output.fraction, 1.5f / 6.0f, 1e-6f);
    EXPECT_FLOAT_EQ(output.normal.x, 1.0f);
    // A start inside reports no hit; a ray that stops short misses.
    EXPECT_FALSE(capsule.RayCast(&output, Ray(b2Vec2(1, 0.2f), b2Vec2(1, -2)), Identity(), 0));
    // A fraction of 0.3 ends the ray at y = 0.8, above the upper side.
    EXPECT_FALSE(capsule.RayCast(&output, Ray(b2Vec2(1, 2), b2Vec2(1, -2), 0.3f), Identity(), 0));

    b2MassData mass;
    capsule.ComputeMass(&mass, 1.0f);
    // A rectangle of 2 by 1 plus a full circle of radius 0.5 from the two ends: 2 + 0.7853982.
    // With density 1 the mass equals the area.
    EXPECT_FLOAT_EQ(mass.mass, 2.7853982f);
    EXPECT_FLOAT_EQ(mass.area, 2.7853982f);
    EXPECT_FLOAT_EQ(mass.center.x, 1.0f);
    EXPECT_FLOAT_EQ(mass.center.y, 0.0f);
    const float rectangle = 2.0f * 2.0f * 0.5f;
    const float circle = 3.1415927f * 0.25f;
    EXPECT_FLOAT_EQ(mass.I, rectangle * (4.0f + 0.25f) / 12.0f + circle * (1.0f + 0.125f) + mass.mass * 1.0f);

    // A capsule's bounds always hold its radius.
    b2Transform moved;
    // A quarter turn and a shift by (1, 1) take the axis to the line from (1, 1) to (1, 3).
    // Growing it by 0.5 gives the bounds checked below.
    moved.Set(b2Vec2(1, 1), 0.5f * b2_pi);
    for (bool includeRadius : {true, false})
    {
        b2AABB box;
        capsule.ComputeAABB(&box, moved, 0, includeRadius);
        EXPECT_NEAR(box.lowerBound.x, 0.5f, 1e-6f);
        EXPECT_NEAR(box.lowerBound.y, 0.5f, 1e-6f);
        EXPECT_NEAR(box.upperBound.x, 1.5f, 1e-6f);
        EXPECT_NEAR(box.upperBound.y, 3.5f, 1e-6f);
    }

    b2BlockAllocator allocator;
    b2Shape* clone = capsule.Clone(&allocator);
    EXPECT_EQ(clone->GetType(), b2Shape::e_capsule);
    EXPECT_EQ(static_cast<b2CapsuleShape*>(clone)->m_vertex2.x, 2.0f);
    EXPECT_EQ(clone->m_radius, 0.5f);
    // The clone was built in memory of the block allocator, so it is destroyed by hand and the
    // memory given back, never deleted. The size must be that of the capsule class, since the
    // allocator finds the block's pool by it.
    clone->~b2Shape();
    allocator.Free(clone, sizeof(b2CapsuleShape));
}

TEST(ShapeRadius, EffectiveRadiusAndBoundsOfEveryShape)
{
    // The thin radius that polygons, edges and chains have by default. A shape with just this
    // radius reports it as its effective radius; a larger one reports only what goes beyond it, so
    // skin + 0.1 gives 0.1.
    const float skin = b2_polygonRadius;
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(box.m_radius, skin);
    EXPECT_FLOAT_EQ(box.GetEffectiveRadius(), skin);
    b2AABB bounds;
    box.ComputeAABB(&bounds, Identity(), 0, true);
    EXPECT_FLOAT_EQ(bounds.upperBound.x, 1.0f + skin);
    // Without the radius the bounds lie exactly on the vertices.
    box.ComputeAABB(&bounds, Identity(), 0, false);
    EXPECT_FLOAT_EQ(bounds.upperBound.x, 1.0f);
    box.m_radius = skin + 0.1f;
    EXPECT_FLOAT_EQ(box.GetEffectiveRadius(), 0.1f);
    box.ComputeAABB(&bounds, Identity(), 0, true);
    EXPECT_FLOAT_EQ(bounds.upperBound.x, 1.1f);

    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(0, 0), b2Vec2(2, 0));
    EXPECT_FLOAT_EQ(edge.GetEffectiveRadius(), skin);
    edge.m_radius = skin + 0.25f;
    EXPECT_FLOAT_EQ(edge.GetEffectiveRadius(), 0.25f);
    edge.ComputeAABB(&bounds, Identity(), 0, true);
    EXPECT_FLOAT_EQ(bounds.lowerBound.y, -0.25f);
    edge.ComputeAABB(&bounds, Identity(), 0, false);
    // The radius of 0.25 is left out on request, unlike a capsule's, which stays in the bounds
    // either way.
    EXPECT_FLOAT_EQ(bounds.lowerBound.y, 0.0f);

    b2CircleShape circle;
    circle.m_radius = 0.75f;
    EXPECT_FLOAT_EQ(circle.GetEffectiveRadius(), 0.75f);
    b2MassData mass;
    circle.ComputeMass(&mass, 2.0f);
    // The area is pi times 0.75 squared; the density of 2 changes the mass but not the area.
    EXPECT_FLOAT_EQ(mass.area, b2_pi * 0.5625f);
    const b2CapsuleShape capsule = UnitCapsule();
    EXPECT_FLOAT_EQ(capsule.GetEffectiveRadius(), 0.5f);

    box.SetAsBox(1.0f, 2.0f);
    box.ComputeMass(&mass, 1.0f);
    // Half extents of 1 and 2 make a box of 2 by 4. The radius around it adds nothing to the area.
    EXPECT_FLOAT_EQ(mass.area, 8.0f);
    edge.ComputeMass(&mass, 1.0f);
    // An edge has no mass or area even with a radius, but its centre is still set, to its
    // midpoint.
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.area, 0.0f);
    EXPECT_FLOAT_EQ(mass.center.x, 1.0f);
}

TEST(SegmentHelpers, RayTestsClosestPointsAndIntersections)
{
    struct RayCase
    {
        const char* name;
        b2Vec2 p1, p2;
        bool hit;
        float fraction;
    };
    // Segment (2, 1) -> (0, 1): its right normal faces up, (0, 2) before normalising.
    const RayCase rays[] = {
        {"from the front", {1, 3}, {1, -1}, true, 0.5f},
        {"from behind", {1, -1}, {1, 3}, false, 0.0f},
        {"parallel", {-1, 2}, {3, 2}, false, 0.0f},
        {"past the end", {3, 3}, {3, -1}, false, 0.0f},
        {"stopping short", {1, 3}, {1, 2}, false, 0.0f},
    };
    for (const RayCase& c : rays)
    {
        // Start values that no hit in the table would produce, so an output left unwritten on a
        // hit makes the checks fail.
        b2Vec2 normal(9, 9);
        float fraction = -1.0f;
        // Only rays that run against the segment's right normal hit. Reversing the ray of the
        // first case, as the second does, turns the hit into a miss.
        EXPECT_EQ(SegmentRayTest(&normal, &fraction, c.p1, c.p2, 1.0f, b2Vec2(2, 1), b2Vec2(0, 1)), c.hit) << c.name;
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(fraction, c.fraction) << c.name;
            EXPECT_FLOAT_EQ(normal.x, 0.0f) << c.name;
            EXPECT_FLOAT_EQ(normal.y, 1.0f) << c.name;
        }
    }

    struct ClosestCase
    {
        b2Vec2 point, s1, s2, expected;
    };
    const ClosestCase closest[] = {
        {{-3, 1}, {0, 0}, {2, 0}, {0, 0}},        // clamped at the start
        {{5, -1}, {0, 0}, {2, 0}, {2, 0}},        // clamped at the end
        {{1.5f, 4}, {0, 0}, {2, 0}, {1.5f, 0}},   // inside
        {{7, 7}, {1, 1}, {1, 1}, {1, 1}},         // degenerate: s1
    };
    // The segment of zero length is the case to keep in mind: projecting onto it would divide by
    // its squared length of zero.
    for (const ClosestCase& c : closest)
    {
        const b2Vec2 p = ClosestPointOnSegment(c.point, c.s1, c.s2);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
    }

    // The intersection's normal faces the ray start, from either side; both ends of the
    // segment must straddle the ray and the ray must cross the segment's line.
    struct CrossCase
    {
        b2Vec2 start, end;
        bool hit;
        float fraction;
        float normalY;
    };
    // The last three miss for different reasons: the ray passes beyond the segment's end, stops
    // 0.5 short of its line, or runs along the line itself, which does not count as crossing.
    const CrossCase crosses[] = {
        {{1, 2}, {1, -2}, true, 0.5f, 1.0f},
        {{1, -2}, {1, 2}, true, 0.5f, -1.0f},
        {{3, 2}, {3, -2}, false, 0.0f, 0.0f},
        {{1, 2}, {1, 0.5f}, false, 0.0f, 0.0f},
        {{-1, 0}, {3, 0}, false, 0.0f, 0.0f},
    };
    for (const CrossCase& c : crosses)
    {
        b2Vec2 normal;
        float fraction = -1.0f;
        // Unlike SegmentRayTest this accepts a ray from either side, so the sign of the normal
        // depends on where the ray starts.
        EXPECT_EQ(SegmentIntersection(c.start, c.end, b2Vec2(0, 0), b2Vec2(2, 0), &normal, &fraction), c.hit);
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(fraction, c.fraction);
            EXPECT_FLOAT_EQ(normal.y, c.normalY);
        }
    }

    b2PolygonShape segment;
    // Set before the call on purpose: SetAsSegment has to leave the radius alone, which is checked
    // below.
    segment.m_radius = 0.3f;
    SetAsSegment(&segment, b2Vec2(0, 0), b2Vec2(0, 4));
    EXPECT_EQ(segment.m_count, 2);
    EXPECT_FLOAT_EQ(segment.m_centroid.y, 2.0f);
    // A polygon of two vertices has two edges on the same line, one there and one back, so the
    // normals are opposite.
    EXPECT_FLOAT_EQ(segment.m_normals[0].x, 1.0f);
    EXPECT_FLOAT_EQ(segment.m_normals[1].x, -1.0f);
    EXPECT_FLOAT_EQ(segment.m_radius, 0.3f);
    SetAsSegment(&segment, b2Vec2(1, 1), b2Vec2(1, 1));
    // Two equal points have no direction. The normals become zero and not the result of a division
    // by zero.
    EXPECT_EQ(segment.m_normals[0].x, 0.0f);
    EXPECT_EQ(segment.m_normals[0].y, 0.0f);
}

TEST(ShapeRadius, InflatedEdgesChainsAndPolygonsTestAndCastWithTheirRadius)
{
    const float skin = b2_polygonRadius;
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(0, 0), b2Vec2(2, 0));
    edge.m_radius = skin + 0.5f;
    // Point tests use the full radius; casts the radius beyond the skin.
    EXPECT_TRUE(edge.TestPoint(Identity(), b2Vec2(1, 0.5f + skin * 0.5f)));
    // The full radius is 0.51: the point at 0.505 lies inside it and the one at 0.52 outside.
    EXPECT_FALSE(edge.TestPoint(Identity(), b2Vec2(1, 0.52f)));
    b2RayCastOutput output;
    ASSERT_TRUE(edge.RayCast(&output, Ray(b2Vec2(1, 2), b2Vec2(1, -2)), Identity(), 0));
    // The cast stops at y = 0.5, after 1.5 of 4 units. With the full radius of 0.51 it would stop
    // slightly earlier, at 0.3725.
    EXPECT_FLOAT_EQ(output.fraction, 0.375f);

    b2Vec2 points[3] = {{0, 0}, {2, 0}, {2, 2}};
    b2ChainShape chain;
    chain.CreateChain(points, 3);
    EXPECT_EQ(chain.GetChildCount(), 2);
    EXPECT_EQ(chain.m_prevVertex.x, 0.0f);
    EXPECT_EQ(chain.m_nextVertex.y, 0.0f);
    b2EdgeShape child;
    // Child 1 is the upright edge from (2, 0) to (2, 2). It must come out two-sided so that it can
    // be hit from left and right.
    chain.GetChildEdge(&child, 1);
    EXPECT_FALSE(child.m_oneSided);
    chain.m_radius = skin + 0.25f;
    // The point is 0.2 from the upright edge, within the radius. The next is a whole unit from
    // both edges, which also shows that the bend encloses no area.
    EXPECT_TRUE(chain.TestPoint(Identity(), b2Vec2(2.2f, 1.0f)));
    EXPECT_FALSE(chain.TestPoint(Identity(), b2Vec2(1.0f, 1.0f)));
    b2AABB bounds;
    chain.ComputeAABB(&bounds, Identity(), 1, true);
    // Bounds, like casts, use the 0.25 beyond the skin: 2 - 0.25 on the left and 2 + 0.25 at the
    // top.
    EXPECT_FLOAT_EQ(bounds.lowerBound.x, 1.75f);
    EXPECT_FLOAT_EQ(bounds.upperBound.y, 2.25f);
    ASSERT_TRUE(chain.RayCast(&output, Ray(b2Vec2(4, 1), b2Vec2(0, 1)), Identity(), 1));
    // The inflated edge's right side is at x = 2.25, which is 1.75 of 4 units from the start.
    EXPECT_FLOAT_EQ(output.fraction, 1.75f / 4.0f);
    EXPECT_FLOAT_EQ(output.normal.x, 1.0f);

    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    box.m_radius = skin + 0.5f;
    // A rounded corner: inside the square's bounds grown by 0.5, outside the rounding.
    EXPECT_TRUE(box.TestPoint(Identity(), b2Vec2(1.3f, 1.3f)));
    // The distance to the corner (1, 1) is about 0.42 for the first point and 0.57 for this one,
    // against a radius of 0.51.
    EXPECT_FALSE(box.TestPoint(Identity(), b2Vec2(1.4f, 1.4f)));
    EXPECT_TRUE(box.TestPoint(Identity(), b2Vec2(0.0f, 1.45f)));
    ASSERT_TRUE(box.RayCast(&output, Ray(b2Vec2(0, 5), b2Vec2(0, -5)), Identity(), 0));
    // The flat top rises from y = 1 to 1.5, so the ray starting at y = 5 travels 3.5 of its 10
    // units.
    EXPECT_FLOAT_EQ(output.fraction, 3.5f / 10.0f);
    EXPECT_FLOAT_EQ(output.normal.y, 1.0f);
}

TEST(ShapeRadius, AThinEdgeOnATurnedBodyReportsItsRayNormalInWorldSpace)
{
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(-1, 0), b2Vec2(1, 0));
    b2Transform turned;
    turned.Set(b2Vec2(3, 0), 0.5f * b2_pi);
    // In world space the edge runs from (3, -1) to (3, 1).
    b2RayCastOutput output;
    ASSERT_TRUE(edge.RayCast(&output, Ray(b2Vec2(0, 0), b2Vec2(6, 0)), turned, 0));
    // Exactly half of the 6 units: an edge with only its default radius is cast against as a bare
    // line, and the skin does not bring the hit forward.
    EXPECT_FLOAT_EQ(output.fraction, 0.5f);
    // In the edge's own space the normal points along y. It must be turned with the body, or the
    // value would show up in y here.
    EXPECT_NEAR(output.normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(output.normal.y, 0.0f, 1e-6f);
    ASSERT_TRUE(edge.RayCast(&output, Ray(b2Vec2(6, 0), b2Vec2(0, 0)), turned, 0));
    // The same edge from the other side: the normal turns to face the new start.
    EXPECT_NEAR(output.normal.x, 1.0f, 1e-6f);
    // A fraction of 0.4 ends the ray at x = 3.6, before the edge at x = 3.
    EXPECT_FALSE(edge.RayCast(&output, Ray(b2Vec2(6, 0), b2Vec2(0, 0), 0.4f), turned, 0));
}
