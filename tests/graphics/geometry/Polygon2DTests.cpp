// Polygon paths: editing, regular polygons, non-finite points and the serialized form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "graphics/geometry/Polygon2D.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferUtility.h"
#include "support/LogCapture.h"

namespace
{
// Some tests pass only part of this array by pointer and count, so the order of the points
// matters.
const std::vector<Vector2f> kTriangle = {{0, 0}, {1, 0}, {0, 1}};
}

TEST(Polygon2D, SetPathIndexRules)
{
    struct Case
    {
        int32_t index;
        bool ok;
        size_t paths;
    };
    // The polygon starts without paths. An index equal to the path count appends, so 0 works; 1
    // would leave a gap and is refused like -1, with a message and no path added.
    const Case cases[] = {{0, true, 1}, {1, false, 0}, {-1, false, 0}};
    for (const Case& c : cases)
    {
        Polygon2D polygon;
        LogCapture log;
        EXPECT_EQ(polygon.SetPath(c.index, kTriangle.data(), kTriangle.size()), c.ok) << c.index;
        EXPECT_EQ(polygon.GetPathCount(), c.paths) << c.index;
        EXPECT_EQ(log.Contains(kPolygonPathIndexMessage), !c.ok) << c.index;
        if (c.ok)
        {
            EXPECT_EQ(polygon.paths[0], kTriangle);
        }
    }
    // An empty point list leaves a path of no points; the path's own array is a no-op.
    Polygon2D polygon;
    // With a count of zero the pointer may be null, and the path is still created.
    ASSERT_TRUE(polygon.SetPath(0, nullptr, 0));
    EXPECT_EQ(polygon.GetPathCount(), 1u);
    EXPECT_TRUE(polygon.paths[0].empty());
    polygon.SetPath(0, kTriangle.data(), kTriangle.size());
    // Source and destination are the same array here, so clearing the path before copying would
    // lose the points.
    EXPECT_TRUE(polygon.SetPath(0, polygon.paths[0].data(), polygon.paths[0].size()));
    EXPECT_EQ(polygon.paths[0], kTriangle);
}

TEST(Polygon2D, PathCountKeepsTheFirstPaths)
{
    Polygon2D polygon;
    // Growing adds empty paths, which is what lets index 2 be set before index 1 has any points.
    polygon.SetPathCount(3);
    ASSERT_EQ(polygon.GetPathCount(), 3u);
    polygon.SetPath(0, kTriangle.data(), kTriangle.size());
    polygon.SetPath(2, kTriangle.data(), 2);
    polygon.SetPathCount(1);
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    EXPECT_EQ(polygon.paths[0], kTriangle);
    // The box replaces the triangle instead of joining it: still one path, now with seven points.
    polygon.ResetToUnitBox();
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    EXPECT_EQ(polygon.paths[0].size(), 7u);
    EXPECT_EQ(polygon.paths[0][3], Vector2f(-1, -1));
    polygon.Clear();
    EXPECT_EQ(polygon.GetPathCount(), 0u);
}

TEST(Polygon2D, RegularPolygons)
{
    Polygon2D polygon;
    polygon.CreateRegularPolygon(4, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    // The first point is at the top and the others follow counter-clockwise in steps of 360 / 4 =
    // 90 degrees.
    const std::vector<Vector2f> expected = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    ASSERT_EQ(polygon.paths[0].size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(polygon.paths[0][i].x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(polygon.paths[0][i].y, expected[i].y, 1e-6f) << i;
    }
    // Radius per axis and centre.
    polygon.CreateRegularPolygon(5, Vector2f(2, 3), Vector2f(10, 20));
    ASSERT_EQ(polygon.paths[0].size(), 5u);
    EXPECT_NEAR(polygon.paths[0][0].x, 10.0f, 1e-5f);
    // The top point is the centre's y plus the y radius, 20 + 3 = 23. The next point lies left of
    // the centre, which again shows the counter-clockwise order.
    EXPECT_NEAR(polygon.paths[0][0].y, 23.0f, 1e-5f);
    EXPECT_LT(polygon.paths[0][1].x, 10.0f);

    // Both counts replace the earlier pentagon with one empty path; only the negative one logs a
    // message.
    for (int32_t sides : {0, -3})
    {
        LogCapture log;
        polygon.CreateRegularPolygon(sides, Vector2f(1, 1), Vector2f(0, 0));
        ASSERT_EQ(polygon.GetPathCount(), 1u) << sides;
        EXPECT_TRUE(polygon.paths[0].empty()) << sides;
        EXPECT_EQ(log.Count("side count"), sides < 0 ? 1u : 0u) << sides;
    }
}

TEST(Polygon2D, NonFinitePointsBecomeOrigin)
{
    Polygon2D polygon;
    const std::vector<Vector2f> points = {{std::numeric_limits<float>::quiet_NaN(), 1.0f},
                                          {1.0f, std::numeric_limits<float>::infinity()},
                                          {3.0f, 4.0f}};
    polygon.SetPath(0, points.data(), points.size());
    polygon.RemoveNonFinitePoints();
    // Points are replaced, not erased, so the count and the later indices hold. One bad coordinate
    // resets the whole point: (NaN, 1) becomes (0, 0), not (0, 1).
    ASSERT_EQ(polygon.paths[0].size(), 3u);
    EXPECT_EQ(polygon.paths[0][0], Vector2f(0, 0));
    EXPECT_EQ(polygon.paths[0][1], Vector2f(0, 0));
    EXPECT_EQ(polygon.paths[0][2], Vector2f(3, 4));
}

TEST(Polygon2D, StreamRoundTripOfUnevenPaths)
{
    Polygon2D polygon;
    polygon.SetPathCount(3);
    polygon.SetPath(0, kTriangle.data(), 3);
    // One point, taken from the second element, (1, 0). Path 1 is never set, so an empty path sits
    // between two filled ones.
    polygon.SetPath(2, kTriangle.data() + 1, 1);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(polygon, bytes));
    // Count, then per path its count and its (x, y) pairs, each path ending 4-byte aligned.
    EXPECT_EQ(bytes.size(), 4u + (4u + 24u) + 4u + (4u + 8u));
    Polygon2D read;
    // Starting with more paths than the data holds shows that reading also shrinks the list.
    read.SetPathCount(7);
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    ASSERT_EQ(read.GetPathCount(), 3u);
    EXPECT_EQ(read.paths[0], kTriangle);
    EXPECT_TRUE(read.paths[1].empty());
    ASSERT_EQ(read.paths[2].size(), 1u);
    EXPECT_EQ(read.paths[2][0], Vector2f(1, 0));

    // The converting reader with the polygon's own tree reads the same.
    TypeTree tree;
    // The tree describes the layout of the bytes written above, which the converting reader needs
    // in order to interpret them.
    GenerateTypeTree(polygon, tree);
    Polygon2D converted;
    ASSERT_TRUE(ReadFromBytesConverting(converted, tree, bytes));
    EXPECT_EQ(converted.paths, polygon.paths);
}

TEST(Polygon2D, TypeTreeLayout)
{
    Polygon2D polygon;
    TypeTree tree;
    GenerateTypeTree(polygon, tree);
    struct Row
    {
        int level;
        const char* type;
        const char* name;
    };
    // Nodes are listed depth first, each parent before its children, with level as the depth. Rows
    // 7 to 9, the point and its two floats, are the ones expected to carry the vector mark.
    const Row rows[] = {
        {0, "Polygon2D", nullptr}, {1, "vector", "m_Paths"}, {2, "Array", "Array"}, {3, "int", "size"},
        {3, "vector", "data"},     {4, "Array", "Array"},    {5, "int", "size"},    {5, "Vector2f", "data"},
        {6, "float", "x"},         {6, "float", "y"},
    };
    // This has to stop the test on a mismatch, because the loop indexes both lists with the same
    // i.
    ASSERT_EQ(tree.m_Nodes.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(i);
        const TypeTreeNode& node = tree.m_Nodes[i];
        EXPECT_EQ(int(node.m_Level), rows[i].level);
        EXPECT_STREQ(tree.GetString(node.m_TypeStrOffset), rows[i].type);
        // The root row has no expected name, so only its type is checked.
        if (rows[i].name != nullptr)
        {
            EXPECT_STREQ(tree.GetString(node.m_NameStrOffset), rows[i].name);
        }
        // The point record is marked as a vector value (its fields inherit the mark).
        EXPECT_EQ((node.m_MetaFlag & kMetaVectorValue) != 0, i >= 7);
    }
}
