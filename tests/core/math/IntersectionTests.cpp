/*
 * Pins down the results of the plane, box, ray, segment and triangle queries with small
 * hand-computed scenes, and compares fast variants with plain ones on seeded random input. A plane
 * is a normal and a distance, and a point is inside where dot(normal, p) + distance is at least
 * zero. Boxes are given as centre and half size. Much of the checking concerns boundaries: whether
 * touching counts as a hit, what an empty plane list gives, and whether an output argument is
 * written on a miss.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/math/Intersection.h"

namespace
{
const Plane kFloor(Vector3f(0, 1, 0), 0.0f); // inside: y >= 0

TEST(PlaneTests, BoxAgainstPlaneLists)
{
    // A unit box whose top face sits at y = -gap below the floor plane.
    auto below = [](float gap) { return AABB(Vector3f(0, -1 - gap, 0), Vector3f(1, 1, 1)); };
    // The first two planes lie 100 units away, so the boxes used here are well inside them. A
    // rejection can therefore come from the floor at index 2 alone.
    const Plane planes[3] = {Plane(Vector3f(1, 0, 0), 100), Plane(Vector3f(0, 0, 1), 100), kFloor};
    struct Case
    {
        const char* name;
        AABB box;
        // Number of leading planes handed to the query. With 2 the floor is left out, so a box 5
        // units below it still passes; with 0 nothing can reject.
        int count;
        bool expected;
    } cases[] = {
        {"no planes", below(5), 0, true},
        {"touching from behind", below(0), 3, true},
        {"just behind", below(0.0001f), 3, false},
        {"behind a later plane only", below(5), 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectAABBPlaneBounds(c.box, planes, c.count), c.expected) << c.name;

    // Masks: 0 tests nothing, 0b100 only the third plane, 0b011 not the third.
    const AABB away = below(5);
    EXPECT_TRUE(IntersectAABBPlaneMask(away, planes, 0));
    // Bit 2 selects planes[2], the floor. The box top is at y = -5, fully behind it.
    EXPECT_FALSE(IntersectAABBPlaneMask(away, planes, 0b100));
    EXPECT_TRUE(IntersectAABBPlaneMask(away, planes, 0b011));
    // The same planes with the floor moved to index 0. Bit 2 now selects the distant z plane, so
    // the box passes, which ties mask bits to array positions.
    const Plane reversed[3] = {kFloor, Plane(Vector3f(1, 0, 0), 100), Plane(Vector3f(0, 0, 1), 100)};
    EXPECT_TRUE(IntersectAABBPlaneMask(away, reversed, 0b100));
}

// Planes are stored four to a block with one row per component: rows 0 to 2 hold normal x, y and
// z, and row 3 holds the distance. Five planes need two blocks, and the spare lanes repeat the
// last plane. A repeated plane cannot change the outcome of a test that requires passing every
// plane.
TEST(PlaneTests, PrepareOptimizedPlanesPadsTheLastBlock)
{
    Plane planes[5];
    // Gives the components distinct values so that a swapped row or lane shows up. Plane 4 becomes
    // normal (4, 4.5, -4) with distance 14. The normals need not have unit length because they are
    // just copied here.
    for (int i = 0; i < 5; ++i)
        planes[i] = Plane(Vector3f(float(i), float(i) + 0.5f, -float(i)), float(10 + i));
    // The third block is a guard: five planes fill two blocks, so its sentinel must survive.
    PlaneBlock blocks[3];
    const Vector4f sentinel(-7, -7, -7, -7);
    for (PlaneBlock& b : blocks)
        for (Vector4f& r : b.rows)
            r = sentinel;
    // The return value is the padded plane count, 5 rounded up to a multiple of four, and it is
    // the count that the four-wide queries take.
    EXPECT_EQ(PrepareOptimizedPlanes(planes, 5, blocks), 8);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(blocks[0].rows[0][lane], planes[lane].normal.x);
        EXPECT_EQ(blocks[0].rows[3][lane], planes[lane].distance);
        EXPECT_EQ(blocks[1].rows[0][lane], 4.0f);
        EXPECT_EQ(blocks[1].rows[1][lane], 4.5f);
        EXPECT_EQ(blocks[1].rows[2][lane], -4.0f);
        EXPECT_EQ(blocks[1].rows[3][lane], 14.0f);
    }
    EXPECT_EQ(blocks[2].rows[0], sentinel);
    EXPECT_EQ(PrepareOptimizedPlanes(planes, 0, blocks), 0);
    EXPECT_EQ(blocks[2].rows[0], sentinel);
    // With a count of 0 the blocks impose no limit, so even a box far below the origin passes,
    // like the scalar query with an empty list.
    EXPECT_TRUE(IntersectAABBOptimizedPlanes(AABB(Vector3f(0, -100, 0), Vector3f(1, 1, 1)), blocks, 0));
}

TEST(PlaneTests, FourWideTestsEqualTheScalarOnes)
{
    // The fixed seed repeats the same sequence on each run of a build. The order in which
    // constructor arguments draw their numbers is unspecified, so another compiler may produce
    // other boxes. That is harmless because both queries get the same box.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-20, 20), ext(0, 4), dir(-1, 1);
    // Six tilted planes facing into a volume about as large as the boxes' spread.
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
    {
        Vector3f n(dir(rng) * 0.3f, dir(rng) * 0.3f, dir(rng) * 0.3f);
        // Overwrites one component so that the six planes face along +x, -x, +y, -y, +z and -z.
        // For i = 3 the axis is 3 / 2 = 1 and the sign is -1, giving a normal near -y. The other
        // components stay within 0.3, which provides the tilt.
        n[i / 2] = (i & 1) ? -1.0f : 1.0f;
        // Normalizing makes plane distances true lengths, which the sphere comparison against a
        // radius relies on. The origin lies 12 units inside each plane.
        planes[i] = Plane(Normalize(n), 12.0f);
    }
    PlaneBlock blocks[2];
    const int padded = PrepareOptimizedPlanes(planes, 6, blocks);
    int boxHits = 0, sphereHits = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const AABB box(Vector3f(pos(rng), pos(rng), pos(rng)), Vector3f(ext(rng), ext(rng), ext(rng)));
        const bool scalar = IntersectAABBFrustum(box, planes);
        ASSERT_EQ(IntersectAABBOptimizedPlanes(box, blocks, padded), scalar) << i;
        boxHits += scalar;

        // The four-wide sphere query takes the centre in xyz and the radius in w. The box's x half
        // size serves as the radius, so it is never negative.
        const Vector4f sphere(box.center.x, box.center.y, box.center.z, box.extent.x);
        bool sphereScalar = true;
        // Scalar reference: a sphere is out once its centre is more than a radius behind some
        // plane. The strict comparison keeps a sphere that exactly touches a plane from behind.
        for (const Plane& p : planes)
            sphereScalar &= !(p.GetDistanceToPoint(box.center) < -sphere.w);
        ASSERT_EQ(IntersectSphereOptimizedPlanes(sphere, blocks, padded), sphereScalar) << i;
        sphereHits += sphereScalar;
    }
    // Both outcomes occur, so the comparison means something.
    EXPECT_GT(boxHits, 1000);
    EXPECT_LT(boxHits, 99000);
    EXPECT_GT(sphereHits, 1000);
    EXPECT_LT(sphereHits, 99000);
}

TEST(PlaneTests, DistanceToNearestPlaneBehind)
{
    const Plane planes[3] = {Plane(Vector3f(1, 0, 0), -5), Plane(Vector3f(0, 1, 0), -2), Plane(Vector3f(0, 0, 1), 1)};
    // The signed distances are -5, -2 and 1. The result is the smallest depth among the planes the
    // point is behind, so 2, and the plane it is in front of does not count although its distance
    // is smaller.
    EXPECT_FLOAT_EQ(DistanceToNearestPlaneBehind(Vector3f(0, 0, 0), planes, 3), 2.0f);
    // The distances are 5, 8 and 1, so the point is behind none of them and the result is 0, the
    // same as for an empty list.
    EXPECT_FLOAT_EQ(DistanceToNearestPlaneBehind(Vector3f(10, 10, 0), planes, 3), 0.0f);
    EXPECT_FLOAT_EQ(DistanceToNearestPlaneBehind(Vector3f(0, 0, 0), planes, 0), 0.0f);
}

TEST(BoxTests, TouchingBoxesAndContainment)
{
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB b(Vector3f(2, 0.5f, 0), Vector3f(1, 1, 1)); // shares the face x = 1
    // The plain overlap test is strict and rejects boxes that merely share a face; the inclusive
    // one accepts them.
    EXPECT_FALSE(IntersectAABBAABB(a, b));
    EXPECT_TRUE(IntersectAABBAABBInclusive(a, b));
    EXPECT_TRUE(IntersectAABBAABB(a, AABB(Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IntersectAABBAABBInclusive(a, AABB(Vector3f(2.01f, 0, 0), Vector3f(1, 1, 1))));

    MinMaxAABB overlap;
    // The min/max versions also count touching. The overlap is then a box without thickness on x:
    // both its min and max are at x = 1.
    ASSERT_TRUE(IntersectionOfMinMaxAABB(MinMaxAABB(a), MinMaxAABB(b), overlap));
    EXPECT_TRUE(IntersectMinMaxAABB(MinMaxAABB(a), MinMaxAABB(b)));
    EXPECT_EQ(overlap.min, Vector3f(1, -0.5f, -1));
    EXPECT_EQ(overlap.max, Vector3f(1, 1, 1));
    // Marker values that no overlap of these boxes could produce, so a write to the output on the
    // failing call would be seen.
    const MinMaxAABB untouched(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    MinMaxAABB out = untouched;
    EXPECT_FALSE(IntersectionOfMinMaxAABB(MinMaxAABB(a), MinMaxAABB(Vector3f(3, 0, 0), Vector3f(4, 1, 1)), out));
    EXPECT_EQ(out.min, untouched.min);

    // The inner box spans x from 0 to 1 and shares a face with the outer one, which still counts
    // as inside. Moving it by 0.1 makes it reach 1.1.
    EXPECT_TRUE(IsAABBInsideAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)), a));
    EXPECT_FALSE(IsAABBInsideAABB(AABB(Vector3f(0.6f, 0, 0), Vector3f(0.5f, 1, 1)), a));

    // The point is 2 beyond the box on x and 3 on z, and within it on y, hence 4 + 9. Inside the
    // box the distance is 0.
    EXPECT_FLOAT_EQ(SqrDistancePointAABB(Vector3f(3, 0, -4), a), 4.0f + 9.0f);
    EXPECT_FLOAT_EQ(SqrDistancePointAABB(Vector3f(0.5f, 0.5f, 0.5f), a), 0.0f);
    Vector3f corners[8];
    GetAABBCorners(AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3)), corners);
    EXPECT_EQ(corners[0], Vector3f(0, 0, 0));
    // The box spans (0, 0, 0) to (2, 4, 6). Index 5 is 0b101 and gives max x, min y and max z;
    // code that relies on corner numbers depends on this order.
    EXPECT_EQ(corners[5], Vector3f(2, 0, 6));
    EXPECT_EQ(corners[7], Vector3f(2, 4, 6));
}

TEST(BoxTests, TransformsAgreeAndRotationSwapsExtents)
{
    const AABB box(Vector3f(1, 2, 3), Vector3f(4, 1, 2));
    Matrix4x4f rot;
    rot.SetTR(Vector3f(10, 0, 0), Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f))); // 90 degrees about z
    AABB a, b;
    TransformAABB(box, rot, a);
    // The quarter turn sends x to y and y to -x, so the half sizes 4 and 1 trade places. The
    // centre (1, 2, 3) turns to (-2, 1, 3) and then moves by 10 on x.
    EXPECT_TRUE(CompareApproximately(a.extent, Vector3f(1, 4, 2)));
    EXPECT_TRUE(CompareApproximately(a.center, Vector3f(8, 1, 3)));

    Matrix4x4f trs;
    trs.SetTRS(Vector3f(1, -2, 3), Normalize(Quaternionf(0.2f, 0.3f, -0.1f, 0.9f)), Vector3f(2, 0.5f, 3));
    TransformAABB(box, trs, a);
    // Transforming the corners is an independent route to the same enclosing box. The min/max
    // version below must agree too, within a tolerance because the float operations differ.
    TransformAABBByCorners(box, trs, b);
    EXPECT_TRUE(CompareApproximately(a.center, b.center, 1e-4f));
    EXPECT_TRUE(CompareApproximately(a.extent, b.extent, 1e-4f));
    MinMaxAABB mm;
    TransformMinMaxAABB(MinMaxAABB(box), trs, mm);
    EXPECT_TRUE(CompareApproximately(mm.min, a.GetMin(), 1e-4f));
    EXPECT_TRUE(CompareApproximately(mm.max, a.GetMax(), 1e-4f));
}

TEST(BoxTests, SphereAgainstTransformedBox)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-3, 3), rad(0, 2);
    for (int i = 0; i < 1000; ++i)
    {
        const Sphere s(Vector3f(pos(rng), pos(rng), pos(rng)), rad(rng));
        // The third argument describes the matrix's scale: in these calls 0 goes with no scale, 1
        // with uniform scale and 2 with anything else. Without scale the result must equal the
        // plain sphere and box test.
        ASSERT_EQ(IntersectSphereTransformedAABB(box, Matrix4x4f::identity, 0, s), IntersectSphereAABB(box, s));
    }
    // Uniform scale 2 and a translation: the box spans [8, 12] on x.
    Matrix4x4f scaled;
    scaled.SetTRS(Vector3f(10, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    // The gap to the face at x = 12 is 1.9, less than the radius 2. In the next call it is 2.1.
    EXPECT_TRUE(IntersectSphereTransformedAABB(box, scaled, 1, Sphere(Vector3f(13.9f, 0, 0), 2)));
    EXPECT_FALSE(IntersectSphereTransformedAABB(box, scaled, 1, Sphere(Vector3f(14.1f, 0, 0), 2)));
    // Non-uniform, orthogonal: x spans [-4, 4]; corner distance is squared and summed.
    Matrix4x4f stretched;
    stretched.SetScale(Vector3f(4, 1, 1));
    // The centre is 1 beyond the box on x and 1 on y, so the squared distance is 2. A radius of
    // 1.5 gives 2.25 and reaches it; 1.4 gives 1.96 and does not.
    EXPECT_TRUE(IntersectSphereTransformedAABB(box, stretched, 2, Sphere(Vector3f(5, 2, 0), 1.5f)));
    EXPECT_FALSE(IntersectSphereTransformedAABB(box, stretched, 2, Sphere(Vector3f(5, 2, 0), 1.4f)));

    // Sheared: columns (1,0,0) and (1,1,0) are not orthogonal. The faces' normals are (1,-1,0)/sqrt2
    // and (0,1,0); the larger per-face distance is compared with the unsquared radius.
    Matrix4x4f sheared;
    // Maps (x, y, z) to (x + y, y, z), so the transformed box is the set where |y|, |z| and |x -
    // y| are at most 1.
    sheared.SetBasis(Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 1));
    const Vector3f c(0, 3, 0.0f); // 2 above the top face; diagonal face distance 3/sqrt2 - 1/sqrt2 = sqrt2
    EXPECT_TRUE(IntersectSphereTransformedAABB(box, sheared, 2, Sphere(c, 2.01f)));
    EXPECT_FALSE(IntersectSphereTransformedAABB(box, sheared, 2, Sphere(c, 1.99f)));
    // Squared and summed the distances would need radius sqrt(6) > 2.01.
}

TEST(RayTests, PlaneHitsAndMisses)
{
    float t = -5;
    const Ray up(Vector3f(0, -2, 0), Vector3f(0, 1, 0)); // runs along the floor's normal
    // The ray hits the floor at t = 2 but from behind, moving along the normal. The front-facing
    // variant refuses such a hit and the plain one accepts it.
    EXPECT_FALSE(IntersectRayPlaneFrontFacing(up, kFloor, t));
    EXPECT_TRUE(IntersectRayPlane(up, kFloor, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    // The direction has length 2 and t counts multiples of it, not distance: 3 / 2 = 1.5.
    const Ray down(Vector3f(0, 3, 0), Vector3f(0, -2, 0));
    EXPECT_TRUE(IntersectRayPlaneFrontFacing(down, kFloor, t));
    EXPECT_FLOAT_EQ(t, 1.5f);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 3, 0), Vector3f(1, 0, 0)), kFloor, t));

    int index = 7;
    // The first plane is parallel to the ray and gives no hit. The other two are both the floor,
    // so they tie at t = 1.5 and the lower index wins.
    const Plane ties[3] = {Plane(Vector3f(0, 0, 1), 1), Plane(Vector3f(0, 1, 0), 0), kFloor};
    EXPECT_FLOAT_EQ(IntersectRayPlanesNearest(down, ties, 3, index), 1.5f);
    EXPECT_EQ(index, 1);
    // This ray meets the floor from behind, which does not count here either. No hit is reported
    // as -1 in both the result and the index.
    EXPECT_FLOAT_EQ(IntersectRayPlanesNearest(up, ties, 3, index), -1.0f);
    EXPECT_EQ(index, -1);
    // Resets the index, already -1 from the previous call, so that the empty list has to write -1
    // itself.
    index = 7;
    EXPECT_FLOAT_EQ(IntersectRayPlanesNearest(down, ties, 0, index), -1.0f);
    EXPECT_EQ(index, -1);
}

TEST(RayTests, SegmentsAndTriangles)
{
    Vector3f hit;
    const Vector3f p1(0.25f, 0, 0.5f);
    // A segment that ends exactly on the plane counts as a hit, and the hit point equals that end
    // without rounding error.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0.25f, 4, 0.5f), p1, kFloor, hit));
    EXPECT_EQ(hit, p1);
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 4, 0), Vector3f(0, 1, 0), kFloor, hit));

    // Segment (0,0)-(1,0) against the vertical line x = 1 + e: t = 1 + e.
    struct LineCase
    {
        // The cases bracket a tolerance at both ends of the segment: overshooting by 0.000009 is
        // accepted, by 0.00002 it is not.
        float x;
        bool hit;
    } lines[] = {{1.000009f, true}, {1.00002f, false}, {-0.000009f, true}, {-0.00002f, false}, {0.5f, true}};
    for (const LineCase& c : lines)
    {
        Vector2f out;
        EXPECT_EQ(IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(c.x, -1), Vector2f(c.x, 1), out),
                  c.hit)
            << c.x;
        if (c.hit)
        {
            // The point is not clamped to the segment: for 1.000009 it stays slightly past the
            // end. It is checked just on a hit.
            EXPECT_FLOAT_EQ(out.x, c.x);
        }
    }
    Vector2f out;
    EXPECT_FALSE(IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(5, 1), out));

    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    const Ray ray(Vector3f(0.2f, 0.2f, -3), Vector3f(0, 0, 1));
    float t = -1;
    EXPECT_TRUE(IntersectRayTriangle(ray, a, b, c, t));
    EXPECT_FLOAT_EQ(t, 3.0f);
    // Swapping two corners reverses the winding and the ray still hits, so triangles are
    // two-sided. This call also leaves out t.
    EXPECT_TRUE(IntersectRayTriangle(ray, a, c, b));
    t = -1;
    // A ray that starts on the triangle hits at t = 0. Setting t to -1 first makes that write
    // visible.
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 0), Vector3f(0, 0, 1)), a, b, c, t));
    EXPECT_EQ(t, 0.0f);
    t = 42;
    // 0.8 + 0.8 is greater than 1, so the ray passes beyond the slanted edge. This and the next
    // two misses must leave t at 42.
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.8f, 0.8f, -3), Vector3f(0, 0, 1)), a, b, c, t));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, -3), Vector3f(1, 0, 0)), a, b, c, t)); // parallel
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 3), Vector3f(0, 0, 1)), a, b, c, t));  // behind
    EXPECT_EQ(t, 42.0f);
}

TEST(BoxTests, ZeroBoxIsZero)
{
    EXPECT_EQ(kZeroAABB.center, Vector3f(0, 0, 0));
    EXPECT_EQ(kZeroAABB.extent, Vector3f(0, 0, 0));
}
} // namespace
