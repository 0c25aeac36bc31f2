#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/FrustumGeometry.h"
#include "support/LogCapture.h"

namespace
{
const Plane kInsideZPositive(Vector3f(0, 0, 1), 0.0f); // inside: z >= 0

TEST(FrustumGeometryTests, CornersOfAnInverseOrthographicProjection)
{
    Matrix4x4f ortho, inverse;
    ortho.SetOrtho(-2, 4, -1, 3, 0.5f, 10);
    ASSERT_TRUE(InvertMatrix4x4Full(ortho, inverse));
    Vector3f corners[8];
    CalculateFrustumCorners(inverse, corners);
    // Looking down -z: the near plane at z = -0.5, the far one at z = -10.
    const Vector3f expected[8] = {{-2, -1, -0.5f}, {4, -1, -0.5f}, {4, 3, -0.5f}, {-2, 3, -0.5f},
                                  {-2, -1, -10},   {4, -1, -10},   {4, 3, -10},   {-2, 3, -10}};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(CompareApproximately(corners[i], expected[i], 1e-4f)) << i;

    // A matrix that gives w = 0 for every corner.
    Matrix4x4f flat;
    flat.Get(3, 3) = 0.0f;
    for (int i = 0; i < 4; ++i)
        flat.Get(i, 3) = 5.0f;
    flat.Get(3, 3) = 0.0f;
    CalculateFrustumCorners(flat, corners);
    for (const Vector3f& c : corners)
        EXPECT_EQ(c, Vector3f(0, 0, 0));

    Vector3f slice[8];
    CalculateFrustumCorners(inverse, corners);
    GetFrustumPortion(corners, 0.0f, 1.0f, slice);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slice[i], corners[i]) << i;
    GetFrustumPortion(corners, 0.5f, 0.75f, slice);
    EXPECT_TRUE(CompareApproximately(slice[0], Vector3f(-2, -1, -5.25f), 1e-4f));
    EXPECT_TRUE(CompareApproximately(slice[6], Vector3f(4, 3, -7.625f), 1e-4f));
}

TEST(FrustumGeometryTests, ClipPolygonAgainstPlane)
{
    Vector3f out[8], cut[8];
    uint8_t outCount = 9, cutCount = 0;
    const Vector3f line[2] = {{0, 0, 1}, {1, 0, 1}};
    EXPECT_FALSE(ClipPolygonAgainstPlane(2, line, kInsideZPositive, outCount, out, cutCount, cut));
    EXPECT_EQ(outCount, 0);

    const Vector3f front[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 2}}; // one point exactly on the plane
    ASSERT_TRUE(ClipPolygonAgainstPlane(3, front, kInsideZPositive, outCount, out, cutCount, cut));
    ASSERT_EQ(outCount, 3);
    EXPECT_EQ(out[0], front[1]);
    EXPECT_EQ(out[1], front[2]);
    EXPECT_EQ(out[2], front[0]);
    EXPECT_EQ(cutCount, 0);

    const Vector3f behind[3] = {{0, 0, -1}, {1, 0, -1}, {0, 1, -2}};
    EXPECT_FALSE(ClipPolygonAgainstPlane(3, behind, kInsideZPositive, outCount, out, cutCount, cut));
    EXPECT_EQ(outCount, 0);

    // A quad straddling the plane: two crossings, both also cut points.
    const Vector3f quad[4] = {{0, 0, -1}, {1, 0, -1}, {1, 0, 1}, {0, 0, 1}};
    ASSERT_TRUE(ClipPolygonAgainstPlane(4, quad, kInsideZPositive, outCount, out, cutCount, cut));
    ASSERT_EQ(outCount, 4);
    EXPECT_EQ(out[0], Vector3f(1, 0, 0));
    EXPECT_EQ(out[1], Vector3f(1, 0, 1));
    EXPECT_EQ(out[2], Vector3f(0, 0, 1));
    EXPECT_EQ(out[3], Vector3f(0, 0, 0));
    ASSERT_EQ(cutCount, 2);
    EXPECT_EQ(cut[0], Vector3f(1, 0, 0));
    EXPECT_EQ(cut[1], Vector3f(0, 0, 0));
}

TEST(FrustumGeometryTests, ByteCountsThatWouldOverflowAreRefused)
{
    // 255 points alternating across the plane would write far more than 255.
    std::vector<Vector3f> zigzag(255), out(600), cut(600);
    for (int i = 0; i < 255; ++i)
        zigzag[i] = Vector3f(float(i), float(i % 7), (i & 1) ? 1.0f : -1.0f);
    uint8_t outCount = 0, cutCount = 0;
    LogCapture log;
    EXPECT_FALSE(ClipPolygonAgainstPlane(255, zigzag.data(), kInsideZPositive, outCount, out.data(), cutCount,
                                         cut.data()));
    EXPECT_EQ(outCount, 0);
    EXPECT_EQ(cutCount, 0);
    EXPECT_TRUE(log.Contains("Polygon clipping input exceeds the clipping storage; nothing was clipped"));

    // Projected bounds: more faces than the scratch holds add nothing.
    std::vector<uint8_t> counts(65, 3);
    std::vector<Vector3f> faces(65 * 3, Vector3f(0, 0, 1));
    MinMaxAABB bounds;
    log.Clear();
    CalculateProjectedBounds(faces.data(), counts.data(), 65, kInsideZPositive, Matrix4x4f::identity, bounds);
    EXPECT_EQ(bounds.min.z, MinMaxAABB().min.z);
    EXPECT_EQ(log.Count("Polygon clipping input exceeds the clipping storage"), 1u);
    // Fewer faces, but more clipped points than the scratch holds.
    CalculateProjectedBounds(faces.data(), counts.data(), 50, kInsideZPositive, Matrix4x4f::identity, bounds);
    EXPECT_EQ(bounds.min.z, MinMaxAABB().min.z);
    EXPECT_EQ(log.Count("Polygon clipping input exceeds the clipping storage"), 2u);
}

TEST(FrustumGeometryTests, ProjectedBoundsClampToTheScreen)
{
    // A cube around the camera, twice the size of the view volume, through an orthographic
    // projection of [-1, 1]: clipped at the near side (z <= -0.1 inside).
    Vector3f cube[8];
    for (int k = 0; k < 8; ++k)
        cube[k] = Vector3f((k & 1) ? 5.0f : -5.0f, (k & 2) ? 5.0f : -5.0f, (k & 4) ? 5.0f : -5.0f);
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    Vector3f points[24];
    uint8_t counts[6];
    for (int f = 0; f < 6; ++f)
    {
        counts[f] = 4;
        for (int i = 0; i < 4; ++i)
            points[f * 4 + i] = cube[quads[f][i]];
    }
    Matrix4x4f ortho;
    ortho.SetOrtho(-1, 1, -1, 1, 0.1f, 100);
    MinMaxAABB bounds;
    CalculateProjectedBounds(points, counts, 6, Plane(Vector3f(0, 0, -1), -0.1f), ortho, bounds);
    EXPECT_EQ(bounds.min.x, -1.0f);
    EXPECT_EQ(bounds.min.y, -1.0f);
    EXPECT_EQ(bounds.max.x, 1.0f);
    EXPECT_EQ(bounds.max.y, 1.0f);
    EXPECT_LT(bounds.min.z, bounds.max.z);

    // A small spot light's pyramid in the middle of the view stays unclamped.
    Matrix4x4f light;
    light.SetTranslate(Vector3f(0, 0, -1));
    light.Get(2, 2) = -1.0f; // looking down -z
    Vector3f pyramid[5];
    GetSpotLightPyramid(light, 2.0f, 4.0f, pyramid);
    EXPECT_EQ(pyramid[0], Vector3f(0, 0, -1));
    EXPECT_TRUE(CompareApproximately(pyramid[3], Vector3f(0.5f, 0.5f, -3)));
    const Vector3f faces[16] = {pyramid[1], pyramid[2], pyramid[3], pyramid[4], pyramid[0], pyramid[1],
                                pyramid[2], pyramid[0], pyramid[2], pyramid[3], pyramid[0], pyramid[3],
                                pyramid[4], pyramid[0], pyramid[4], pyramid[1]};
    const uint8_t pyramidCounts[5] = {4, 3, 3, 3, 3};
    MinMaxAABB spot;
    CalculateProjectedBounds(faces, pyramidCounts, 5, Plane(Vector3f(0, 0, -1), -0.1f), ortho, spot);
    EXPECT_TRUE(CompareApproximately(spot.min, Vector3f(-0.5f, -0.5f, spot.min.z)));
    EXPECT_TRUE(CompareApproximately(spot.max, Vector3f(0.5f, 0.5f, spot.max.z)));
}

TEST(FrustumGeometryTests, CasterPoints)
{
    Matrix4x4f ortho, inverse;
    ortho.SetOrtho(-1, 1, -1, 1, 1, 3);
    ASSERT_TRUE(InvertMatrix4x4Full(ortho, inverse));
    Vector3f corners[8];
    CalculateFrustumCorners(inverse, corners); // the box [-1,1] x [-1,1] x [-3,-1]

    dynamic_array<Vector3f> points(kMemDynamicArray);
    GetFrustumCasterPoints(corners, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), points);
    EXPECT_EQ(points.size(), 0u);

    // Scene bounds cover the frustum and reach y = 10 above it; light shining down (-y):
    // every frustum point gets a partner on the box's top face.
    const MinMaxAABB scene(Vector3f(-4, -4, -10), Vector3f(4, 10, 0));
    GetFrustumCasterPoints(corners, Vector3f(0, -1, 0), scene, points);
    ASSERT_GT(points.size(), 0u);
    ASSERT_EQ(points.size() % 2, 0u);
    for (size_t i = 0; i < points.size(); i += 2)
    {
        EXPECT_LE(std::fabs(points[i].x), 1.0f + 1e-5f);
        EXPECT_EQ(points[i + 1], Vector3f(points[i].x, 10, points[i].z));
    }

    // A direction along z is parallel to the x and y slabs: a point outside one (a crossing that
    // rounds past the box face) gets no partner, every other one is paired with the far z face.
    // Look for box faces where rounding puts a crossing outside.
    int unpaired = 0, paired = 0;
    for (int k = 0; k < 400 && unpaired == 0; ++k)
    {
        const MinMaxAABB box(Vector3f(-0.9f + 0.00731f * float(k), -4, -10), Vector3f(4, 4, 0));
        points.clear();
        GetFrustumCasterPoints(corners, Vector3f(0, 0, 1), box, points);
        for (size_t i = 0; i < points.size();)
        {
            const Vector3f r = points[i];
            if (r.x < box.min.x || r.x > box.max.x)
            {
                ++unpaired;
                ++i;
                continue;
            }
            ASSERT_LT(i + 1, points.size());
            EXPECT_TRUE(CompareApproximately(points[i + 1], Vector3f(r.x, r.y, -10), 1e-5f));
            ++paired;
            i += 2;
        }
    }
    EXPECT_GT(unpaired, 0);
    EXPECT_GT(paired, 0);
}

TEST(FrustumGeometryTests, BoundingSpheres)
{
    // A slice whose far edge P2-P3 (corners 5 and 7) encloses the near corners 0 and 3.
    Vector3f corners[8];
    corners[0] = Vector3f(-1, -1, 9);
    corners[3] = Vector3f(-1, 1, 9);
    corners[5] = Vector3f(5, -5, 10);
    corners[7] = Vector3f(-5, 5, 10);
    Vector3f center;
    float radius = 0;
    CalculateFrustumBoundingSphere(corners, center, radius);
    EXPECT_EQ(center, (corners[5] + corners[7]) * 0.5f);
    EXPECT_FLOAT_EQ(radius, Magnitude(corners[5] - center));

    // The near edge encloses the far one.
    corners[5] = Vector3f(-1, 0.5f, 9);
    corners[7] = Vector3f(-1, -0.5f, 9.2f);
    CalculateFrustumBoundingSphere(corners, center, radius);
    EXPECT_EQ(center, Vector3f(-1, 0, 9));
    EXPECT_FLOAT_EQ(radius, 1.0f);

    // Neither: the sphere through the four points.
    corners[0] = Vector3f(1, 0, 0);
    corners[3] = Vector3f(0, 1, 0);
    corners[5] = Vector3f(0, 0, 1);
    corners[7] = Vector3f(-1, 0, 0);
    CalculateFrustumBoundingSphere(corners, center, radius);
    EXPECT_TRUE(CompareApproximately(center, Vector3f(0, 0, 0)));
    EXPECT_NEAR(radius, 1.0f, 1e-5f);

    const Vector3f shifted[4] = {{3, 2, 1}, {1, 2, 1}, {2, 3, 1}, {2, 2, 2}};
    CalculateSphereFrom4Points(shifted, center, radius);
    EXPECT_TRUE(CompareApproximately(center, Vector3f(2, 2, 1)));
    EXPECT_NEAR(radius, 1.0f, 1e-5f);
    const Vector3f coplanar[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    CalculateSphereFrom4Points(coplanar, center, radius);
    EXPECT_FALSE(std::isfinite(center.x) && std::isfinite(radius));
}
} // namespace
