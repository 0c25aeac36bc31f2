// Outline tracing, simplification and triangulation over small pixel pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/sprites/SpriteOutline.h"
#include "support/LogCapture.h"

namespace
{
// RGBA pixels, all transparent; Fill makes a rectangle of them opaque (alpha 255 unless given).
struct Picture
{
    Picture(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t alpha = 255)
    {
        for (int32_t i = y; i < y + h; ++i)
            for (int32_t j = x; j < x + w; ++j)
                pixels[(size_t(i) * size_t(width) + size_t(j)) * 4 + 3] = alpha;
    }
    int32_t width, height;
    std::vector<uint8_t> pixels;
};

float ShoelaceArea(const std::vector<OutlineVertex>& points)
{
    double twice = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlineVertex& a = points[i];
        const OutlineVertex& b = points[(i + 1) % points.size()];
        twice += double(a.x) * b.y - double(a.y) * b.x;
    }
    return float(twice * 0.5);
}

std::vector<OutlineVertex> MakePoints(const std::vector<Vector2f>& xy)
{
    std::vector<OutlineVertex> out;
    for (const Vector2f& p : xy)
    {
        OutlineVertex v;
        v.x = p.x;
        v.y = p.y;
        out.push_back(v);
    }
    return out;
}

OutlinePath MakePath(const std::vector<Vector2f>& xy, int32_t orientation, int32_t width, int32_t height)
{
    OutlinePath path;
    path.width = width;
    path.height = height;
    path.orientation = orientation;
    path.points = MakePoints(xy);
    path.referencePoints = path.points;
    path.UpdateBounds();
    return path;
}
} // namespace

// ---- Tracing -----------------------------------------------------------------------------

TEST(SpriteOutlineTracing, TransparentPicturesAndThresholdsGiveNoPaths)
{
    Picture clear(8, 8);
    OutlineGenerator generator;
    generator.Generate(clear.pixels.data(), 8, 8, 0, 1, 0, -1.0f, 1.0f);
    EXPECT_EQ(generator.GetPathCount(), 0u);
    Rectf rect(1, 2, 3, 4);
    EXPECT_FALSE(generator.GetRect(rect));
    EXPECT_EQ(rect.x, 1.0f);

    // Alpha equal to the threshold is transparent; one above it is opaque.
    Picture half(8, 8);
    half.Fill(2, 2, 4, 4, 128);
    generator.Generate(half.pixels.data(), 8, 8, 128, 1, 0, 0.0f, 0.0f);
    EXPECT_EQ(generator.GetPathCount(), 0u);
    generator.Generate(half.pixels.data(), 8, 8, 127, 1, 0, 0.0f, 0.0f);
    EXPECT_EQ(generator.GetPathCount(), 1u);
    Picture full(8, 8);
    full.Fill(0, 0, 8, 8, 255);
    generator.Generate(full.pixels.data(), 8, 8, 255, 1, 0, 0.0f, 0.0f);
    EXPECT_EQ(generator.GetPathCount(), 0u);
}

TEST(SpriteOutlineTracing, SinglePixelGrowsToACrossOnlyWithDilation)
{
    Picture dot(9, 9);
    dot.Fill(4, 4, 1, 1);
    OutlineGenerator generator;
    // Without dilation the contour has area 1, below the minimum of 4.
    generator.Generate(dot.pixels.data(), 9, 9, 0, 1, 0, 0.0f, 0.0f);
    EXPECT_EQ(generator.GetPathCount(), 0u);

    std::vector<OutlineVertex> traced;
    int32_t orientation = 0;
    float area = 0.0f;
    generator.Generate(dot.pixels.data(), 9, 9, 0, 1, 1, 0.0f, 0.0f);
    ASSERT_EQ(generator.GetPathCount(), 1u);
    // The cross covers five pixels and spans 3 × 3; the corner trace cuts its four inner
    // corners diagonally, which adds half a pixel each.
    const OutlinePath& path = generator.GetPath(0);
    EXPECT_EQ(path.orientation, kOutlineOuter);
    EXPECT_FLOAT_EQ(path.signedArea, 5.0f + 4.0f * 0.5f);
    EXPECT_FLOAT_EQ(path.bounds[0], 3.0f);
    EXPECT_FLOAT_EQ(path.bounds[1], 3.0f);
    EXPECT_FLOAT_EQ(path.bounds[2], 6.0f);
    EXPECT_FLOAT_EQ(path.bounds[3], 6.0f);
    EXPECT_FALSE(generator.TraceNextContour(traced, orientation, area));
}

TEST(SpriteOutlineTracing, SquareKeepsItsCornersPushedOutByTheOffset)
{
    Picture square(8, 8);
    square.Fill(2, 2, 4, 4);
    for (float offset : {0.0f, 1.0f})
    {
        OutlineGenerator generator;
        generator.Generate(square.pixels.data(), 8, 8, 0, 1, 0, 0.0f, offset);
        ASSERT_EQ(generator.GetPathCount(), 1u) << offset;
        const OutlinePath& path = generator.GetPath(0);
        EXPECT_EQ(path.orientation, kOutlineOuter);
        EXPECT_FLOAT_EQ(path.signedArea, 16.0f);
        // The staircase reduces to the four corners, moved along the diagonal normals by the
        // offset (then rounded); positive shoelace area.
        ASSERT_EQ(path.referencePoints.size(), 4u) << offset;
        const float d = offset * std::sqrt(0.5f);
        for (const OutlineVertex& v : path.referencePoints)
        {
            const float cx = v.x < 4.0f ? 2.0f - d : 6.0f + d;
            const float cy = v.y < 4.0f ? 2.0f - d : 6.0f + d;
            EXPECT_NEAR(v.x, cx, 1e-5f);
            EXPECT_NEAR(v.y, cy, 1e-5f);
        }
        EXPECT_GT(ShoelaceArea(path.referencePoints), 0.0f);
        Rectf rect;
        ASSERT_TRUE(generator.GetRect(rect));
        EXPECT_NEAR(rect.x, 2.0f - d, 1e-5f);
        EXPECT_NEAR(rect.width, 4.0f + 2.0f * d, 1e-5f);
    }
}

TEST(SpriteOutlineTracing, RingGivesAHoleWhenAsked)
{
    // A 12 × 12 ring two pixels thick around an 8 × 8 hole, inside a 16 × 16 picture.
    Picture ring(16, 16);
    ring.Fill(2, 2, 12, 12);
    for (int32_t i = 4; i < 12; ++i)
        for (int32_t j = 4; j < 12; ++j)
            ring.pixels[(size_t(i) * 16 + size_t(j)) * 4 + 3] = 0;
    struct Case
    {
        int32_t holes;
        float reduction;
        size_t paths;
    };
    // The hole's traced area is below a quarter of the picture (64 of 256 is not below; the
    // traced hole corners enclose 7 × 7 = 49), so automatic reduction drops it.
    const Case cases[] = {{1, 0.0f, 2}, {0, 0.0f, 1}, {1, -1.0f, 1}};
    for (const Case& c : cases)
    {
        OutlineGenerator generator;
        generator.Generate(ring.pixels.data(), 16, 16, 0, c.holes, 0, c.reduction, 1.0f);
        ASSERT_EQ(generator.GetPathCount(), c.paths) << c.holes << " " << c.reduction;
        EXPECT_EQ(generator.GetPath(0).orientation, kOutlineOuter);
        EXPECT_GT(generator.GetPath(0).signedArea, 0.0f);
        if (c.paths == 2)
        {
            EXPECT_EQ(generator.GetPath(1).orientation, kOutlineHole);
            EXPECT_LT(generator.GetPath(1).signedArea, 0.0f);
            EXPECT_LT(ShoelaceArea(generator.GetPath(1).points), 0.0f);
        }
    }
}

TEST(SpriteOutlineTracing, BoundsClampToThePicture)
{
    OutlinePath path = MakePath({{-0.5f, 1.0f}, {12.0f, 2.0f}, {3.0f, 9.0f}}, kOutlineOuter, 10, 8);
    EXPECT_FLOAT_EQ(path.bounds[0], 0.0f);
    EXPECT_FLOAT_EQ(path.bounds[1], 1.0f);
    EXPECT_FLOAT_EQ(path.bounds[2], 10.0f);
    EXPECT_FLOAT_EQ(path.bounds[3], 8.0f);
    OutlinePath empty = MakePath({}, kOutlineOuter, 10, 8);
    EXPECT_FLOAT_EQ(empty.bounds[0], 10.0f);
    EXPECT_FLOAT_EQ(empty.bounds[1], 8.0f);
    EXPECT_FLOAT_EQ(empty.bounds[2], 1.1754944e-38f);
}

// ---- Simplification ----------------------------------------------------------------------

TEST(SpriteOutlineSimplify, FourPointsAreOnlyClipped)
{
    // A quadrilateral poking out past the picture's right edge: it is not simplified, but as
    // an outer outline it is clipped to its (clamped) bounds.
    OutlinePath path = MakePath({{1, 1}, {14, 4}, {4, 6}, {1, 5}}, kOutlineOuter, 10, 8);
    path.Simplify(1.0f);
    for (const OutlineVertex& v : path.points)
        EXPECT_LE(v.x, 10.0f);
    EXPECT_EQ(path.points.size(), 5u);

    // A hole is neither simplified nor clipped.
    OutlinePath hole = MakePath({{1, 1}, {1, 5}, {4, 6}, {14, 4}}, kOutlineHole, 10, 8);
    hole.Simplify(1.0f);
    EXPECT_EQ(hole.points.size(), 4u);
    EXPECT_FLOAT_EQ(hole.points[3].x, 14.0f);
}

TEST(SpriteOutlineSimplify, ReductionZeroRemovesOneVertex)
{
    // Ten points on a convex-ish outline with a small concave dent.
    std::vector<Vector2f> xy = {{0, 0}, {4, 0}, {8, 0}, {10, 3}, {10, 7}, {8, 10}, {5, 9}, {2, 10}, {0, 7}, {0, 3}};
    OutlinePath path = MakePath(xy, kOutlineHole, 20, 20);
    path.Simplify(0.0f);
    EXPECT_EQ(path.points.size(), 9u);
    // Every simplification restarts from the reference points.
    path.Simplify(0.0f);
    EXPECT_EQ(path.points.size(), 9u);
}

TEST(SpriteOutlineSimplify, NeighbouringRectangleCornersAreNotRemovable)
{
    // Counter-clockwise rectangle: at the corner (4, 0) the neighbours' normals point apart.
    OutlinePath path = MakePath({{0, 0}, {4, 0}, {4, 3}, {2, 3}, {0, 3}}, kOutlineOuter, 10, 10);
    for (int32_t i = 0; i < 5; ++i)
    {
        path.UpdateNormal(i);
        path.UpdateConvexity(i);
    }
    EXPECT_EQ(path.points[1].convexity, -1);
    path.UpdateConvexCost(1);
    EXPECT_FLOAT_EQ(path.points[1].cost, -1.0f);
    EXPECT_FLOAT_EQ(path.points[1].moveDistance, 0.0f);
    // The point on the chord of its neighbours: tie rule, concave, cost 0.
    EXPECT_EQ(path.points[3].convexity, 1);
    path.UpdateConcaveCost(3);
    EXPECT_FLOAT_EQ(path.points[3].cost, 0.0f);
}

TEST(SpriteOutlineSimplify, NotchWhoseCutWouldCrossThePathIsRefused)
{
    // A deep concave notch at index 2 whose chord (1 -> 3) passes through the spike at 6.
    OutlinePath path = MakePath({{0, 0}, {10, 0}, {5, 8}, {10, 10}, {0, 10}, {0, 6}, {12, 5}, {0, 4}}, kOutlineHole, 20, 20);
    for (OutlineVertex& v : path.points)
        v.cost = -1.0f;
    path.points[2].convexity = 1;
    path.points[2].cost = 0.5f;
    EXPECT_TRUE(path.SegmentCrossesPath(Vector2f(10, 0), Vector2f(10, 10)));
    EXPECT_FALSE(path.RemoveCheapestVertex());
    EXPECT_FLOAT_EQ(path.points[2].cost, -1.0f);
    EXPECT_EQ(path.points.size(), 8u);

    // With another removable vertex the next cheapest is taken instead.
    path.points[2].cost = 0.5f;
    path.points[3].convexity = 1;
    path.points[3].cost = 1.0f;
    EXPECT_TRUE(path.RemoveCheapestVertex());
    EXPECT_EQ(path.points.size(), 7u);
    EXPECT_FLOAT_EQ(path.points[3].x, 0.0f);
    EXPECT_FLOAT_EQ(path.points[3].y, 10.0f);
    EXPECT_FLOAT_EQ(path.points[2].cost, -1.0f);
}

TEST(SpriteOutlineSimplify, ClipOfAPathInsideItsBoundsRotatesByOne)
{
    const std::vector<Vector2f> in = {{1, 1}, {5, 1}, {6, 3}, {5, 4}, {1, 4}};
    OutlinePath path = MakePath(in, kOutlineOuter, 10, 10);
    // One boundary: every edge adds its end point, the closing edge's (point 0) last.
    path.bounds[0] = 0.0f;
    path.bounds[1] = 0.0f;
    path.bounds[2] = 10.0f;
    path.bounds[3] = 10.0f;
    path.ClipToBounds();
    // Four boundaries, one rotation each.
    ASSERT_EQ(path.points.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_FLOAT_EQ(path.points[i].x, in[(i + 4) % in.size()].x) << i;
        EXPECT_FLOAT_EQ(path.points[i].y, in[(i + 4) % in.size()].y) << i;
    }
    // A corner beyond the right bound is cut by two crossing points on it.
    OutlinePath cut = MakePath({{1, 1}, {5, 1}, {8, 3}, {5, 5}, {1, 5}}, kOutlineOuter, 10, 10);
    cut.bounds[2] = 6.0f;
    cut.ClipToBounds();
    ASSERT_EQ(cut.points.size(), 6u);
    int onBound = 0;
    for (const OutlineVertex& v : cut.points)
    {
        EXPECT_LE(v.x, 6.0f);
        onBound += v.x == 6.0f;
    }
    EXPECT_EQ(onBound, 2);
}

TEST(SpriteOutlineSimplify, ConvexVertexGoesByPushingItsNeighboursOut)
{
    // A regular 12-gon of radius 10, counter-clockwise: at the vertex (10, 0) the
    // neighbours' normals are 60 degrees apart, so it can go. Its neighbours move out along
    // their (radial) normals until the edge between them is the line x = 10 through it.
    std::vector<Vector2f> xy;
    for (int32_t k = 0; k < 12; ++k)
    {
        const float a = float(k) * 3.14159265f / 6.0f;
        xy.push_back(Vector2f(10.0f * std::cos(a), 10.0f * std::sin(a)));
    }
    OutlinePath path = MakePath(xy, kOutlineHole, 40, 40);
    for (int32_t i = 0; i < 12; ++i)
    {
        path.UpdateNormal(i);
        path.UpdateConvexity(i);
    }
    ASSERT_EQ(path.points[0].convexity, -1);
    EXPECT_NEAR(path.points[1].nx, std::cos(3.14159265f / 6.0f), 1e-4f);
    EXPECT_NEAR(path.points[1].ny, std::sin(3.14159265f / 6.0f), 1e-4f);
    path.UpdateConvexCost(0);
    const float cos30 = std::cos(3.14159265f / 6.0f);
    const float t = (10.0f - 10.0f * cos30) / cos30;
    EXPECT_NEAR(path.points[0].moveDistance, t, 1e-3f);
    const float cost = path.points[0].cost;
    EXPECT_GT(cost, 0.0f);

    // The new edge runs through the vertex itself, so the crossing test against the edges
    // that meet there decides by rounding. Pushed half a unit further, the edge clears it
    // and the removal uses the stored move distance.
    const float pushed = t + 0.5f;
    path.points[0].moveDistance = pushed;
    for (size_t i = 1; i < path.points.size(); ++i)
        path.points[i].cost = -1.0f;
    const float areaBefore = ShoelaceArea(path.points);
    ASSERT_TRUE(path.RemoveCheapestVertex());
    ASSERT_EQ(path.points.size(), 11u);
    // The old neighbours (now the last point and point 0) moved out radially, symmetric
    // about y = 0.
    const float x = (10.0f + pushed) * cos30, y = (10.0f + pushed) * 0.5f;
    EXPECT_NEAR(path.points[0].x, x, 1e-3f);
    EXPECT_NEAR(path.points[0].y, y, 1e-3f);
    EXPECT_NEAR(path.points[10].x, x, 1e-3f);
    EXPECT_NEAR(path.points[10].y, -y, 1e-3f);
    EXPECT_FLOAT_EQ(path.points[0].accumulatedCost, cost);
    EXPECT_FLOAT_EQ(path.points[10].accumulatedCost, cost);
    // The outline only grows, and the four neighbours are queued for new costs.
    EXPECT_GT(ShoelaceArea(path.points), areaBefore);
    EXPECT_EQ(path.workList, (std::vector<int32_t>{9, 10, 0, 1}));
}

// ---- Triangulation -----------------------------------------------------------------------

TEST(SpriteOutlineTriangulation, NoPathsLeavesTheOutputsAlone)
{
    OutlineGenerator generator;
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    vertices.push_back(Vector2f(7, 7));
    indices.push_back(3);
    TriangulateOutline(generator, vertices, indices, 1);
    ASSERT_EQ(vertices.size(), 1u);
    EXPECT_EQ(vertices[0].x, 7.0f);
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices[0], 3);
}

TEST(SpriteOutlineTriangulation, CollinearPointsTable)
{
    struct Case
    {
        std::vector<Vector2f> in;
        size_t out;
    };
    const Case cases[] = {
        {{{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, 4},       // mid-side point goes
        {{{0, 0}, {2, -0.0002f}, {4, 0}, {4, 4}, {0, 4}}, 5}, // 0.0002 off stays
        {{{2, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, 4},       // point 0 on the closing edge
        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}}, 4},       // last point on the closing edge
    };
    for (const Case& c : cases)
    {
        std::vector<OutlineVertex> points = MakePoints(c.in);
        RemoveCollinearPoints(points);
        EXPECT_EQ(points.size(), c.out);
    }
    EXPECT_TRUE(IsPointNearSegment(Vector2f(2, 0.0001f), Vector2f(0, 0), Vector2f(4, 0)));
    EXPECT_FALSE(IsPointNearSegment(Vector2f(-0.001f, 0), Vector2f(0, 0), Vector2f(4, 0)));
}

TEST(SpriteOutlineTriangulation, SquareWithHoleGivesTheRing)
{
    OutlineGenerator generator;
    generator.GetPaths().push_back(MakePath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, kOutlineOuter, 10, 10));
    generator.GetPaths().push_back(MakePath({{3, 3}, {3, 7}, {7, 7}, {7, 3}}, kOutlineHole, 10, 10));
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    TriangulateOutline(generator, vertices, indices, 0);
    EXPECT_EQ(vertices.size(), 8u);
    ASSERT_EQ(indices.size(), 24u);
    float area = 0.0f;
    for (size_t t = 0; t < indices.size(); t += 3)
    {
        const Vector2f a = vertices[indices[t]], b = vertices[indices[t + 1]], c = vertices[indices[t + 2]];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
    }
    EXPECT_FLOAT_EQ(area, 100.0f - 16.0f);
}

TEST(SpriteOutlineTriangulation, NearCornersShareAnIndexAndRoundingSnaps)
{
    // Two triangles that touch at corners 5e-6 apart share one vertex; rounding moves
    // (3.5, -0.5) to (4, 0).
    OutlineGenerator generator;
    generator.GetPaths().push_back(MakePath({{0, 0}, {3.5f, -0.5f}, {2, 2}}, kOutlineOuter, 10, 10));
    generator.GetPaths().push_back(MakePath({{3.500005f, -0.5f}, {6, 0}, {5, 2}}, kOutlineOuter, 10, 10));
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    TriangulateOutline(generator, vertices, indices, 0);
    EXPECT_EQ(indices.size(), 6u);
    EXPECT_EQ(vertices.size(), 5u);
    TriangulateOutline(generator, vertices, indices, 1);
    bool snapped = false;
    for (const Vector2f& v : vertices)
        snapped |= v.x == 4.0f && v.y == 0.0f;
    EXPECT_TRUE(snapped);
    for (const Vector2f& v : vertices)
        EXPECT_EQ(v.x, std::floor(v.x));
}

TEST(SpriteOutlineTriangulation, TooManyVerticesGiveNoMesh)
{
    // 22000 separate triangles: 66000 corners, more than 16-bit indices can name.
    OutlineGenerator generator;
    for (int32_t k = 0; k < 22000; ++k)
    {
        const float x = float(k % 200) * 4.0f, y = float(k / 200) * 4.0f;
        generator.GetPaths().push_back(MakePath({{x, y}, {x + 2, y}, {x, y + 2}}, kOutlineOuter, 1000, 1000));
    }
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    LogCapture log;
    TriangulateOutline(generator, vertices, indices, 0);
    EXPECT_TRUE(log.Contains(kOutlineTooManyVerticesMessage));
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(indices.empty());
}

TEST(SpriteOutlineGenerate, TracedMeshCoversTheOpaqueArea)
{
    // An L shape: triangulated, the mesh covers its outline's area and every point is whole.
    Picture shape(32, 32);
    shape.Fill(4, 4, 20, 6);
    shape.Fill(4, 4, 6, 20);
    OutlineGenerator generator;
    generator.Generate(shape.pixels.data(), 32, 32, 0, 1, 1, -1.0f, 1.0f);
    ASSERT_EQ(generator.GetPathCount(), 1u);
    const OutlinePath clean = generator.GetCleanPath(0);
    EXPECT_GE(clean.points.size(), 6u);
    EXPECT_GE(ShoelaceArea(clean.points), 20.0f * 6.0f + 6.0f * 14.0f);
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    TriangulateOutline(generator, vertices, indices, 1);
    EXPECT_GE(indices.size(), 12u);
    float area = 0.0f;
    for (size_t t = 0; t < indices.size(); t += 3)
    {
        const Vector2f a = vertices[indices[t]], b = vertices[indices[t + 1]], c = vertices[indices[t + 2]];
        area += ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
    }
    EXPECT_NEAR(area, ShoelaceArea(clean.points), 1e-3f);
}
