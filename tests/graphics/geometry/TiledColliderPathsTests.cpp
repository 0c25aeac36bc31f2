// Collider outlines and boxes reshaped for sliced and tiled sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/jobs/JobSystem.h"
#include "graphics/geometry/TiledColliderPaths.h"

namespace
{
// The section jobs run on a job queue of two workers, as in the player.
class TiledColliderPaths : public testing::Test
{
protected:
    void SetUp() override { CreateMainJobQueue("Tiling Test Jobs", "Worker Thread", 2); }
    void TearDown() override { CleanupJobSystem(); }
};

SpriteTilingProperty Tiling(Vector2f oldSize, Vector4f border, Vector2f newSize, int32_t drawMode, bool adaptive = false,
                            float threshold = 0.5f)
{
    SpriteTilingProperty p;
    p.border = border;
    p.pivot = Vector2f(0.5f, 0.5f);
    p.oldSize = oldSize;
    p.newSize = newSize;
    p.drawMode = drawMode;
    p.adaptiveTiling = adaptive;
    p.adaptiveTilingThreshold = threshold;
    return p;
}

Polygon2D Square(float minX, float minY, float maxX, float maxY)
{
    Polygon2D polygon;
    const Vector2f points[4] = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
    polygon.SetPath(0, points, 4);
    return polygon;
}

Polygon2D Tile(const SpriteTilingProperty& property, const Polygon2D& source, int32_t minimumPathSize = 3, float tolerance = 0.0025f)
{
    Polygon2D target;
    JobWaitHandle fence;
    ScheduleTiledPolygonPaths(fence, property, minimumPathSize, source, target, tolerance);
    WaitForJobCompletion(fence);
    return target;
}

struct Bounds
{
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    void Add(const Vector2f& p)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
};

float Area(const Polygon2D::Path& path)
{
    double twice = 0.0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        twice += double(a.x) * b.y - double(a.y) * b.x;
    }
    return float(std::fabs(twice) * 0.5);
}
} // namespace

TEST_F(TiledColliderPaths, OutlineEdgeCases)
{
    const Vector4f borders(1, 1, 1, 1);
    struct Case
    {
        const char* name;
        SpriteTilingProperty property;
        Polygon2D source;
        size_t paths;
        float area;    // summed over the output paths
        Bounds bounds; // of every output point
    };
    auto bounds = [](float a, float b, float c, float d) {
        Bounds out;
        out.minX = a;
        out.minY = b;
        out.maxX = c;
        out.maxY = d;
        return out;
    };
    const Case cases[] = {
        // A square one unit beyond the 4 × 4 sprite on every side, drawn at 8 × 6: nine closed
        // paths covering the draw rectangle widened by that unit.
        {"enclosing square, sliced", Tiling({4, 4}, borders, {8, 6}, 1), Square(-3, -3, 3, 3), 9, 10.0f * 8.0f,
         bounds(-5, -4, 5, 4)},
        // A 0.5 square in the centre of a 3 × 3 sprite, centre drawn 2.5 tiles wide: two whole
        // copies and a third cut at half a tile, closed on the cut line.
        {"centre outline over 2.5 tiles", Tiling({3, 3}, borders, {4.5f, 3}, 2), Square(-0.25f, -0.25f, 0.25f, 0.25f), 3,
         0.25f + 0.25f + 0.125f, bounds(-1.0f, -0.25f, 1.25f, 0.25f)},
        // No left border: what lies left of the sprite is not carried into the result.
        {"zero left border", Tiling({4, 4}, Vector4f(0, 1, 1, 1), {8, 6}, 1), Square(-3, -3, 3, 3), 6, 9.0f * 8.0f,
         bounds(-4, -4, 5, 4)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Polygon2D result = Tile(c.property, c.source);
        ASSERT_EQ(result.GetPathCount(), c.paths);
        float area = 0.0f;
        Bounds b;
        for (const Polygon2D::Path& path : result.paths)
        {
            EXPECT_GE(path.size(), 3u);
            area += Area(path);
            for (const Vector2f& p : path)
                b.Add(p);
        }
        EXPECT_NEAR(area, c.area, 1e-3f);
        EXPECT_NEAR(b.minX, c.bounds.minX, 1e-4f);
        EXPECT_NEAR(b.minY, c.bounds.minY, 1e-4f);
        EXPECT_NEAR(b.maxX, c.bounds.maxX, 1e-4f);
        EXPECT_NEAR(b.maxY, c.bounds.maxY, 1e-4f);
    }
}

TEST_F(TiledColliderPaths, PointsMergeAndShortPathsGo)
{
    // One section, no stretch: the outline comes back as it went in, less the near points.
    const SpriteTilingProperty plain = Tiling({4, 4}, Vector4f(0, 0, 0, 0), {4, 4}, 1);
    struct Case
    {
        std::vector<Vector2f> points;
        int32_t minimumPathSize;
        size_t paths, pointsOut;
    };
    const Case cases[] = {
        {{{-1, -1}, {1, -1}, {1.002f, -1}, {0, 1}}, 3, 1, 3},      // within 0.0025 of an earlier point
        {{{-1, -1}, {1, -1}, {1.003f, -1}, {0, 1}}, 3, 1, 4},      // beyond it
        {{{-1, -1}, {1, -1}, {1.000005f, -1}, {0, 1}}, 3, 1, 3},   // merged already by the split
        {{{-1, -1}, {1, -1}}, 3, 0, 0},                            // fewer points than the minimum
        {{{-1, -1}, {1, -1}}, 2, 1, 2},
    };
    for (const Case& c : cases)
    {
        Polygon2D source;
        source.SetPath(0, c.points.data(), c.points.size());
        const Polygon2D result = Tile(plain, source, c.minimumPathSize);
        ASSERT_EQ(result.GetPathCount(), c.paths);
        if (c.paths != 0)
        {
            EXPECT_EQ(result.paths[0].size(), c.pointsOut);
        }
    }

    // Regions split on their lines: a point on a border line belongs above or to the right.
    const SliceRegionLines lines(Tiling({4, 4}, Vector4f(1, 1, 1, 1), {4, 4}, 1));
    EXPECT_EQ(lines.Region(Vector2f(-1, -1)), 4);
    EXPECT_EQ(lines.Region(Vector2f(-1.0001f, -1)), 3);
    EXPECT_EQ(lines.Region(Vector2f(1, 1)), 8);

    // An edge from the lower-right to the upper-left region crosses all four border lines:
    // the centre region's part gets the two crossing points of each line it meets.
    Polygon2D regions[9];
    const Vector2f diagonal[3] = {{1.5f, -1.5f}, {-1.5f, 1.5f}, {-1.5f, -1.5f}};
    Polygon2D source;
    source.SetPath(0, diagonal, 3);
    SplitPathsIntoSliceRegions(Tiling({4, 4}, Vector4f(1, 1, 1, 1), {4, 4}, 1), source, regions);
    ASSERT_EQ(regions[4].GetPathCount(), 1u);
    EXPECT_GE(regions[4].paths[0].size(), 2u);
}

TEST_F(TiledColliderPaths, ThresholdsCompareWithinATolerance)
{
    SpriteTilingProperty a = Tiling({4, 4}, Vector4f(1, 1, 1, 1), {8, 8}, 2, true, 0.5f);
    SpriteTilingProperty b = a;
    b.adaptiveTilingThreshold = 0.5000005f;
    EXPECT_TRUE(a == b);
    b.border.x = 1.0000001f;
    EXPECT_TRUE(a != b);
}

TEST_F(TiledColliderPaths, BoxEdgeCases)
{
    const Vector4f borders(1, 1, 1, 1);
    struct Case
    {
        const char* name;
        SpriteTilingProperty property;
        float box[4];
        std::vector<std::vector<Vector2f>> paths; // empty: the target is left as it was
    };
    const Case cases[] = {
        {"sliced box over the whole sprite", Tiling({4, 4}, borders, {8, 6}, 1), {-2, -2, 2, 2},
         {{{-4, -3}, {-4, 3}, {4, 3}, {4, -3}}}},
        {"three tiles, one quad each", Tiling({3, 3}, borders, {5, 3}, 2), {-0.25f, -1.5f, 0.25f, 1.5f},
         {{{-1.25f, -1.5f}, {-1.25f, 1.5f}, {-0.75f, 1.5f}, {-0.75f, -1.5f}},
          {{-0.25f, -1.5f}, {-0.25f, 1.5f}, {0.25f, 1.5f}, {0.25f, -1.5f}},
          {{0.75f, -1.5f}, {0.75f, 1.5f}, {1.25f, 1.5f}, {1.25f, -1.5f}}}},
        {"below the bottom line without a bottom border", Tiling({4, 4}, Vector4f(1, 0, 1, 1), {8, 6}, 1),
         {-0.5f, -4, 0.5f, -3},
         {}},
        {"missing centre column: the neighbour section", Tiling({4, 4}, borders, {2, 4}, 1), {-1.5f, -1.5f, 0, 1.5f},
         {{{-0.5f, -1.5f}, {-0.5f, 1.5f}, {1, 1.5f}, {1, -1.5f}}}},
        {"zero-height centre band: no vertical fraction", Tiling({4, 2}, borders, {8, 2}, 2), {-1.5f, -0.9f, 1.5f, 0.9f},
         {{{-3.5f, -0.9f}, {-3.5f, 0.9f}, {3.5f, 0.9f}, {3.5f, -0.9f}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Polygon2D target;
        const Vector2f marker(7, 7);
        target.SetPath(0, &marker, 1);
        JobWaitHandle fence;
        ScheduleTiledBoxPath(fence, c.property, c.box, target, 0.0025f);
        WaitForJobCompletion(fence);
        if (c.paths.empty())
        {
            ASSERT_EQ(target.GetPathCount(), 1u);
            EXPECT_EQ(target.paths[0][0], marker);
            continue;
        }
        ASSERT_EQ(target.GetPathCount(), c.paths.size());
        for (size_t i = 0; i < c.paths.size(); ++i)
        {
            ASSERT_EQ(target.paths[i].size(), 4u);
            for (size_t k = 0; k < 4; ++k)
            {
                EXPECT_NEAR(target.paths[i][k].x, c.paths[i][k].x, 1e-5f) << i << "," << k;
                EXPECT_NEAR(target.paths[i][k].y, c.paths[i][k].y, 1e-5f) << i << "," << k;
            }
        }
    }
}
