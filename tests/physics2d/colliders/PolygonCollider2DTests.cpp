// The polygon collider: outlines into convex Box2D polygons, the checks a piece must pass,
// the default outline, following a tiled sprite (box too), the path utilities' guards,
// and the serialized form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "box2d/b2_fixture.h"
#include "core/jobs/JobSystem.h"
#include "box2d/b2_polygon_shape.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics2d/Physics2DScene.h"
#include "physics2d/Physics2DTestSupport.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/ColliderPaths2D.h"
#include "physics2d/colliders/PolygonCollider2D.h"
#include "physics2d/colliders/PolygonDecomposition2D.h"
#include "physics2d/colliders/SpriteServices2D.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferConversions.h"
#include "serialize/transfer/TypeTree.h"
#include "support/LogCapture.h"

namespace
{
// The same type that Polygon2D keeps in its paths, so these constants can be assigned to an
// outline and compared with one directly.
typedef std::vector<Vector2f> Path;

// Adds to the scene the restoring of the sprite services, which some of these tests replace, and a
// helper for polygons with given outlines.
class PolygonCollider2DTest : public Physics2DScene
{
protected:
    // The services are a global pointer, so a test table left in place would leak into later
    // tests. Restoring it here works even when an ASSERT leaves a test early, and it comes first
    // so that the scene is torn down with the engine's services.
    void TearDown() override
    {
        SetSpriteServices2D(GetEngineSpriteServices2D());
        Physics2DScene::TearDown();
    }
    PolygonCollider2D* MakePolygon(const std::vector<Path>& paths, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* go = MakeObject("polygon", position);
        PolygonCollider2D* polygon = Add<PolygonCollider2D>(*go);
        // This writes straight into the stored outline, which the collider cannot notice, so
        // RefreshPaths must follow to build the fixtures. It also replaces the default outline the
        // component got when it was added.
        polygon->GetPoints().paths = paths;
        polygon->RefreshPaths();
        return polygon;
    }
    // Valid only for polygon fixtures, since the cast is not checked.
    static int VertexCount(const b2Fixture* fixture) { return static_cast<const b2PolygonShape*>(fixture->GetShape())->m_count; }
};

const Path kSquare = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
// The corner at (1, 1) points inward, so one convex piece cannot cover this shape and at least two
// are needed.
const Path kLShape = {{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 2.0f}, {0.0f, 2.0f}};

// How an outline is cut up is left open. Each case gives a range for the number of pieces, and
// every piece is then checked against the limits that hold for all.
TEST_F(PolygonCollider2DTest, OutlinesBecomeConvexPieces)
{
    struct Case
    {
        const char* name;
        std::vector<Path> paths;
        size_t minShapes;
        size_t maxShapes;
        int32_t status;
    };
    const Path tiny = {{0.0f, 0.0f}, {0.001f, 0.0f}, {0.001f, 0.001f}, {0.0f, 0.001f}};
    // Seven points, but only four different corners. The repeats must go without adding a vertex
    // or a piece.
    const Path duplicated = {{0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}};
    // Twenty points, 18 degrees apart, alternate between radius 2 and radius 1, which makes ten
    // spikes with an inward corner between each pair.
    const Path star = [] {
        Path p;
        for (int k = 0; k < 20; ++k)
        {
            const float r = k % 2 == 0 ? 2.0f : 1.0f;
            p.emplace_back(r * std::cos(0.31415927f * float(k)), r * std::sin(0.31415927f * float(k)));
        }
        return p;
    }();
    // The two-point case shows that a first path too short to be an outline refuses everything,
    // even the good square after it, with status 1. The tiny outline also gives no shape but keeps
    // status 0, so an empty result alone is not an error.
    const Case cases[] = {
        {"square", {kSquare}, 1, 1, 0},
        {"L shape", {kLShape}, 2, 4, 0},
        {"all within the weld distance", {tiny}, 0, 0, 0},
        {"consecutive duplicates", {duplicated}, 1, 1, 0},
        {"a star", {star}, 3, 20, 0},
        {"two-point first path", {{{0.0f, 0.0f}, {1.0f, 0.0f}}, kSquare}, 0, 0, 1},
        {"no path", {}, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PolygonCollider2D* polygon = MakePolygon(c.paths);
        EXPECT_GE(polygon->GetFixtures().size(), c.minShapes);
        EXPECT_LE(polygon->GetFixtures().size(), c.maxShapes);
        EXPECT_EQ(polygon->GetShapeStatus(), c.status);
        for (const b2Fixture* fixture : polygon->GetFixtures())
        {
            // Box2D polygons hold at most eight vertices, so a larger convex area has to be split
            // as well.
            EXPECT_LE(VertexCount(fixture), 8);
            EXPECT_FLOAT_EQ(fixture->GetShape()->m_radius, 0.01f);
        }
        // Only the plain square and the one with duplicates expect exactly one shape, and both
        // must end with four corners. The condition also keeps the index away from the cases that
        // build nothing.
        if (c.minShapes == 1 && c.maxShapes == 1)
        {
            EXPECT_EQ(VertexCount(polygon->GetFixtures()[0]), 4);
        }
    }
}

TEST_F(PolygonCollider2DTest, OverlapsOfTwoPathsAreHolesAndBadPointsAreCleaned)
{
    // The second square runs from 0.5 to 1.5, so the two share the strip from 0.5 to 1.
    const Path shifted = {{0.5f, 0.0f}, {1.5f, 0.0f}, {1.5f, 1.0f}, {0.5f, 1.0f}};
    PolygonCollider2D* polygon = MakePolygon({kSquare, shifted});
    ASSERT_FALSE(polygon->GetFixtures().empty());
    // A point counts as inside when an odd number of paths covers it. The points at 0.25 and 1.25
    // lie in one square each, while 0.75 lies in both and so is outside.
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(0.25f, 0.5f)));
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(1.25f, 0.5f)));
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(0.75f, 0.5f))) << "odd winding: the overlap is outside";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Path withNaN = {{nan, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    // SetPath only stores the points here. The test looks for the cleaned value after
    // RefreshPaths, where a point that is not finite becomes (0, 0).
    ASSERT_TRUE(polygon->GetPoints().SetPath(0, withNaN.data(), withNaN.size()));
    polygon->RefreshPaths();
    EXPECT_EQ(polygon->GetPoints().paths[0][0].x, 0.0f);
    EXPECT_EQ(polygon->GetPoints().paths[0][0].y, 0.0f);
    LogCapture log;
    // The collider has two paths, so index 5 does not exist. The call must refuse and log, and
    // must not grow the list.
    EXPECT_FALSE(polygon->GetPoints().SetPath(5, withNaN.data(), withNaN.size()));
    EXPECT_TRUE(log.Contains("Failed setting path. Index is out of bounds."));

    // A far point drops its path; the other path still counts.
    const Path far = {{0.0f, 0.0f}, {2000000.0f, 0.0f}, {0.0f, 1.0f}};
    polygon->GetPoints().paths = {kSquare, far};
    polygon->RefreshPaths();
    EXPECT_EQ(polygon->GetFixtures().size(), 1u);
}

// Box2D asserts on or mishandles degenerate polygons, so each piece is tested before it becomes a
// shape. The helper is tried directly first and then through the whole decomposition.
TEST_F(PolygonCollider2DTest, PiecesBox2DWouldRejectAreSkipped)
{
    // The weld distance is passed squared, so lengths can be compared without taking a root.
    const float weld = kPolygonWeldDistance2D * kPolygonWeldDistance2D;
    // Nine points on a circle, 40 degrees apart. The first eight alone are valid, so it is the
    // count of nine that fails and not the form.
    b2Vec2 nine[9];
    for (int k = 0; k < 9; ++k)
        nine[k].Set(std::cos(0.6981317f * float(k)), std::sin(0.6981317f * float(k)));
    // Three points on one line enclose no area, so no convex polygon can be made from them.
    const b2Vec2 flat[3] = {b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f), b2Vec2(2.0f, 0.0f)};
    // The first two points are 0.001 apart and would weld into one, leaving only two corners.
    const b2Vec2 welded[3] = {b2Vec2(0.0f, 0.0f), b2Vec2(0.001f, 0.0f), b2Vec2(1.0f, 1.0f)};
    const b2Vec2 square[4] = {b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f), b2Vec2(1.0f, 1.0f), b2Vec2(0.0f, 1.0f)};
    EXPECT_FALSE(IsValidPolygon(nine, 9, weld));
    EXPECT_TRUE(IsValidPolygon(nine, 8, weld));
    EXPECT_FALSE(IsValidPolygon(flat, 3, weld));
    EXPECT_FALSE(IsValidPolygon(welded, 3, weld));
    EXPECT_TRUE(IsValidPolygon(square, 4, weld));

    // A sliver of almost no area beside a square: the square stays, the sliver is rejected.
    Polygon2D outline;
    outline.paths = {kSquare, {{10.0f, 5.0f}, {10.4f, 5.0f}, {10.2f, 5.0000005f}}};
    // The shapes in this list belong to the caller. Each must be given to DestroyTemporaryShape,
    // as the loop at the end does.
    dynamic_array<b2Shape*> shapes(kMemTempAlloc);
    int32_t status = 0;
    // The result is true as soon as one piece was made, so the status must be read as well to
    // learn that another was rejected.
    EXPECT_TRUE(DecomposePolygon(shapes, outline, Matrix4x4f::identity, Vector2f(0.0f, 0.0f), status));
    EXPECT_EQ(shapes.size(), 1u);
    EXPECT_EQ(status, kPolygonPieceRejected);
    for (b2Shape* shape : shapes)
        DestroyTemporaryShape(shape);
}

// Feeds the decomposition outlines that commonly upset such code. It does not fix what comes out,
// only that each piece would be accepted by Box2D.
TEST_F(PolygonCollider2DTest, AwkwardOutlinesDecomposeIntoValidPiecesOnly)
{
    const float weld = kPolygonWeldDistance2D * kPolygonWeldDistance2D;
    // Forty points along the bottom and forty up the right side lie on two straight lines, and one
    // more closes the shape. A cut that uses only neighbours on one line would give a flat piece.
    Path collinear;
    for (int i = 0; i < 40; ++i)
        collinear.emplace_back(0.05f * float(i), 0.0f);
    for (int i = 0; i < 40; ++i)
        collinear.emplace_back(2.0f, 0.05f * float(i));
    collinear.emplace_back(0.0f, 2.0f);
    // Each corner is followed by two points about 0.0022 away, so twelve points describe a square
    // that has only four real corners.
    Path nearDuplicates;
    for (const Vector2f& p : kSquare)
    {
        nearDuplicates.push_back(p);
        nearDuplicates.emplace_back(p.x + 0.0017f, p.y - 0.0013f);
        nearDuplicates.emplace_back(p.x - 0.0011f, p.y + 0.0019f);
    }
    const struct
    {
        const char* name;
        std::vector<Path> paths;
        // False does not demand an empty result, it only allows one.
        bool anyPiece;  // at least one piece must come out
    } cases[] = {
        {"self-touching at a vertex", {{{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}}, true},
        {"self-crossing bow tie", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, true},
        {"collinear runs along the edges", {collinear}, true},
        {"near-duplicate points within the weld distance", {nearDuplicates}, true},
        {"a sliver thinner than the weld distance", {{{0, 0}, {3, 0}, {3, 0.002f}, {1.5f, 0.0021f}, {0, 0.002f}}}, false},
        {"one huge coordinate", {{{0, 0}, {999999.0f, 0}, {999999.0f, 1}, {0, 1}}}, true},
        {"one tiny coordinate", {{{0, 0}, {1, 0.0000005f}, {1, 1}, {0.0000001f, 1}}}, true},
        {"everything within the weld distance", {{{0, 0}, {0.001f, 0}, {0.001f, 0.001f}, {0, 0.001f}}}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Polygon2D outline;
        outline.paths = c.paths;
        dynamic_array<b2Shape*> shapes(kMemTempAlloc);
        int32_t status = 0;
        const bool made = DecomposePolygon(shapes, outline, Matrix4x4f::identity, Vector2f(0.0f, 0.0f), status);
        // The return value and the list must agree, so a caller may rely on either.
        EXPECT_EQ(made, !shapes.empty());
        if (c.anyPiece)
        {
            EXPECT_FALSE(shapes.empty());
        }
        // Losing pieces is allowed, but none of these outlines may be refused as a whole.
        EXPECT_TRUE(status == kPolygonShapesBuilt || status == kPolygonPieceRejected) << status;
        for (b2Shape* shape : shapes)
        {
            const b2PolygonShape* piece = static_cast<const b2PolygonShape*>(shape);
            // Checks the vertices held by the finished shape and not those passed in, because
            // Box2D builds its own hull and may reorder or merge points.
            EXPECT_TRUE(IsValidPolygon(piece->m_vertices, piece->m_count, weld)) << piece->m_count << " vertices";
            // Comes last in the loop, as the piece pointer refers to the same shape.
            DestroyTemporaryShape(shape);
        }
    }
}

TEST_F(PolygonCollider2DTest, PathUtilitiesGuardClipper)
{
    // Far or non-finite points drop their path before Clipper sees it.
    Polygon2D outline;
    // Only the square can be used: the second path has a coordinate of 5e11 and the third an
    // infinite one. One bad point drops its whole path, but not the others.
    outline.paths = {kSquare, {{0.0f, 0.0f}, {5e11f, 0.0f}, {0.0f, 1.0f}}, {{INFINITY, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}}};
    FixedPointPaths2D fixed;
    AppendFixedPointPaths(outline, Matrix4x4f::identity, Vector2f(1.0f, 0.0f), fixed);
    ASSERT_EQ(fixed.size(), 1u);
    // The square's second point (1, 0) plus the offset (1, 0) is x 2, which becomes 20000000, so
    // one unit is ten million fixed-point steps.
    EXPECT_EQ(fixed[0][1].x, 20000000);
    // Coordinates outside Clipper's range make it throw: caught, no paths.
    LogCapture log;
    // The largest 64-bit integers lie outside the range Clipper accepts. The exception must not
    // leave the function, and the list must end empty so that no caller goes on with the bad
    // input.
    FixedPointPaths2D hostile = {{{0, 0}, {INT64_MAX, 0}, {0, INT64_MAX}}};
    EXPECT_FALSE(MergeFixedPointPaths(hostile));
    EXPECT_TRUE(hostile.empty());
    // Two overlapping squares merge into one outline.
    FixedPointPaths2D two;
    Polygon2D squares;
    squares.paths = {kSquare, {{0.5f, 0.0f}, {1.5f, 0.0f}, {1.5f, 1.0f}, {0.5f, 1.0f}}};
    AppendFixedPointPaths(squares, Matrix4x4f::identity, Vector2f(0.0f, 0.0f), two);
    ASSERT_TRUE(MergeFixedPointPaths(two));
    ASSERT_EQ(two.size(), 1u);
    // The shared strip and the inner edges are gone, and the points along the top and bottom are
    // merged, which leaves the four corners of a rectangle 1.5 wide. This is a union, unlike the
    // collider's own paths, where an overlap is a hole.
    EXPECT_EQ(two[0].size(), 4u);
}

// A test sprite module: the renderer's record is settable, a tiled polygon is the source
// twice side by side, overlapping by half, a tiled box two tiles.
SpriteTilingProperty gRendererTiling;
// Decides what the record and outline callbacks report. While it is false, a GameObject counts as
// having no sprite renderer.
bool gHasRenderer = false;
Polygon2D gSpriteOutline;
// Counts the polygon layouts, so a test can tell a cached result from one worked out again.
int gPolygonLayouts = 0;

// The entries are matched by position: the renderer's record, the box layout, the polygon layout
// and the sprite outline. The lambdas capture nothing, so they fit plain function pointers and
// take their data from the globals above.
const SpriteServices2D kTestSprites = {
    [](const GameObject&, SpriteTilingProperty& out) {
        out = gRendererTiling;
        return gHasRenderer;
    },
    [](const SpriteTilingProperty&, const Vector2f& c0, const Vector2f& c2, Polygon2D& out, float) {
        // The two arguments are opposite corners. For a centred box of (2, 1) they are (-1, -0.5)
        // and (1, 0.5), so the tiles meet at x 0.
        const float mid = 0.5f * (c0.x + c2.x);
        out.paths = {{{c0.x, c0.y}, {mid, c0.y}, {mid, c2.y}, {c0.x, c2.y}}, {{mid, c0.y}, {c2.x, c0.y}, {c2.x, c2.y}, {mid, c2.y}}};
    },
    [](const SpriteTilingProperty&, int mode, const Polygon2D& source, Polygon2D& out, float) {
        EXPECT_EQ(mode, 3);
        ++gPolygonLayouts;
        out = source;
        // Each path is taken by value, so it can be shifted without touching the source. The
        // square from 0 to 1 gets a copy from 0.5 to 1.5, and the two overlap on purpose.
        for (Polygon2D::Path path : source.paths)
        {
            for (Vector2f& p : path)
                p.x += 0.5f;
            out.paths.push_back(path);
        }
    },
    [](const GameObject&, Polygon2D& out) {
        out = gSpriteOutline;
        return gHasRenderer && !gSpriteOutline.paths.empty();
    },
};

TEST_F(PolygonCollider2DTest, DefaultOutlineIsThePentagonOrTheSpriteShape)
{
    // The outline is emptied first, so the five points found afterwards must come from the fit.
    PolygonCollider2D* pentagon = MakePolygon({});
    pentagon->FitToRendererBounds();
    ASSERT_EQ(pentagon->GetPoints().paths.size(), 1u);
    // Five points on a circle of radius 1, 72 degrees apart, starting at the top and going
    // counter-clockwise. They are written to three decimals, which is why the comparison allows
    // 0.0005.
    const float expected[5][2] = {{0.0f, 1.0f}, {-0.951f, 0.309f}, {-0.588f, -0.809f}, {0.588f, -0.809f}, {0.951f, 0.309f}};
    ASSERT_EQ(pentagon->GetPoints().paths[0].size(), 5u);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_NEAR(pentagon->GetPoints().paths[0][size_t(k)].x, expected[k][0], 0.0005f) << k;
        EXPECT_NEAR(pentagon->GetPoints().paths[0][size_t(k)].y, expected[k][1], 0.0005f) << k;
    }
    // Added at run time: the same outline, and fixtures made from it.
    GameObject* added = MakeObject("added", Vector3f(0.0f, 0.0f, 0.0f));
    // Added directly and not through MakePolygon, which would have replaced the default outline.
    PolygonCollider2D* fresh = Add<PolygonCollider2D>(*added);
    ASSERT_EQ(fresh->GetPoints().paths.size(), 1u);
    EXPECT_EQ(fresh->GetPoints().paths[0].size(), 5u);
    EXPECT_FALSE(fresh->GetFixtures().empty());

    SetSpriteServices2D(&kTestSprites);
    gHasRenderer = true;
    gSpriteOutline.paths = {kLShape};
    gRendererTiling = SpriteTilingProperty();
    gRendererTiling.drawMode = 2;
    pentagon->FitToRendererBounds();
    EXPECT_EQ(pentagon->GetPoints().paths, gSpriteOutline.paths);
    EXPECT_EQ(pentagon->GetSpriteTilingProperty().drawMode, 2) << "the tiling record is refreshed with the outline";
    // TearDown restores the service table but not this flag, so the test clears it itself.
    gHasRenderer = false;
}

// Follows the tiling record through its life: first a message with a new record, then an equal
// one, then one with jobs running, and last a refresh straight from the renderer.
TEST_F(PolygonCollider2DTest, CollidersFollowTheSpriteTiling)
{
    SetSpriteServices2D(&kTestSprites);
    gHasRenderer = true;
    gRendererTiling = SpriteTilingProperty();
    // The counter is global and may hold counts from another test.
    gPolygonLayouts = 0;
    PolygonCollider2D* polygon = MakePolygon({kSquare});
    // Auto tiling is on, but the record is still the simple one, so no layout runs and each
    // collider starts with its plain shape.
    polygon->SetAutoTiling(true);
    GameObject* boxObject = MakeObject("box", Vector3f(5.0f, 0.0f, 0.0f));
    BoxCollider2D* box = Add<BoxCollider2D>(*boxObject);
    box->SetAutoTiling(true);
    box->SetSize(Vector2f(2.0f, 1.0f));
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    auto mark = [](Collider2D* c) { c->GetFixtures()[0]->SetFriction(123.0f); };
    auto rebuilt = [](Collider2D* c) { return c->GetFixtures()[0]->GetFriction() != 123.0f; };

    // The renderer switches from simple to tiled and sends its record.
    SpriteTilingProperty tiled;
    tiled.drawMode = 2;
    tiled.adaptiveTilingThreshold = 0.5f;
    // The message carries a bare pointer with a type beside it. The property is not really an
    // Object, so the receiver must go by the type and cast it back. The property must also outlive
    // the call, as nothing is copied here.
    auto send = [&](GameObject& go, SpriteTilingProperty& property) {
        MessageData data;
        data.SetObject(TypeOf<SpriteTilingProperty>(), reinterpret_cast<Object*>(&property));
        go.SendMessageAny(kOnSpriteTilingPropertyChange, data);
    };
    send(*polygon->GetGameObjectPtr(), tiled);
    send(*boxObject, tiled);
    // One layout for the one polygon collider. The box has its own callback, which does not count.
    EXPECT_EQ(gPolygonLayouts, 1);
    EXPECT_EQ(box->GetFixtures().size(), 2u) << "one shape per tile";
    // Merged by Clipper: one outline 1.5 wide, not the square.
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(1.25f, 0.5f)));
    // The copies overlap here, and under the odd rule this would be a hole. It is inside because
    // the copies are merged before they are cut into pieces.
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(0.75f, 0.5f))) << "the overlap of the two copies is inside";
    EXPECT_EQ(polygon->GetPoints().paths, std::vector<Path>{kSquare}) << "the stored points stay";

    // The same record again, or a threshold within the tolerance, changes nothing.
    mark(polygon);
    mark(box);
    SpriteTilingProperty same = tiled;
    // Differs by 0.0000005, which the comparison treats as equal, so the colliders must skip both
    // the layout and the rebuild.
    same.adaptiveTilingThreshold = 0.5000005f;
    EXPECT_TRUE(same == tiled);
    send(*polygon->GetGameObjectPtr(), same);
    send(*boxObject, same);
    EXPECT_FALSE(rebuilt(polygon));
    EXPECT_FALSE(rebuilt(box));
    EXPECT_EQ(gPolygonLayouts, 1);

    // With a job system the layouts run as jobs that are waited for at once.
    CreateMainJobQueue("Physics2D Test Jobs", "Worker Thread", 2);
    SpriteTilingProperty sliced = tiled;
    // A different draw mode makes the record unequal again, so both colliders have to lay out
    // anew.
    sliced.drawMode = 1;
    send(*polygon->GetGameObjectPtr(), sliced);
    send(*boxObject, sliced);
    CleanupJobSystem();
    // Exactly one more than before. The checks run after the job system is gone, so the results
    // must already be in the colliders.
    EXPECT_EQ(gPolygonLayouts, 2);
    EXPECT_EQ(box->GetFixtures().size(), 2u);
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(1.25f, 0.5f)));
    // Marked after the rebuild above, so that the next check sees only what the refresh does.
    mark(polygon);

    // Refreshing from the renderer stores the record without a rebuild.
    gRendererTiling = SpriteTilingProperty();
    // The result tells whether the stored record changed. The first call replaces the sliced
    // record with the simple one and returns true, and the second finds them equal and returns
    // false.
    EXPECT_TRUE(polygon->RefreshTilingFromRenderer(polygon->GetGameObjectPtr()));
    EXPECT_EQ(polygon->GetSpriteTilingProperty().drawMode, 0);
    EXPECT_FALSE(rebuilt(polygon));
    EXPECT_FALSE(polygon->RefreshTilingFromRenderer(polygon->GetGameObjectPtr())) << "nothing changed";
    gHasRenderer = false;
    EXPECT_FALSE(box->RefreshTilingFromRenderer(boxObject)) << "no sprite renderer";
    // Without the auto tiling switch the tiled record builds the plain outline.
    box->SetAutoTiling(false);
    // The box still holds the sliced record, because its refresh found no renderer. One fixture
    // instead of two shows that the switch alone decides here.
    box->RecreateCollider(nullptr);
    EXPECT_EQ(box->GetFixtures().size(), 1u);
}

// Checks the names and their order, a round trip, reading the points under their old name, and the
// cleaning of bad points.
TEST_F(PolygonCollider2DTest, SerializedFormAndOldName)
{
    ObjectView<PolygonCollider2D> view;
    view.object->GetPoints().paths = {kSquare, kLShape};
    TypeTree tree;
    GenerateObjectTypeTree(*view.object, tree, 0);
    std::vector<std::string> names;
    for (TypeTreeIterator n = RootOf(tree).Children(); !n.IsNull(); n = n.Next())
        names.push_back(tree.GetString(n.GetNode().m_NameStrOffset));
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled", "m_Density", "m_Material", "m_IsTrigger", "m_UsedByEffector",
                                               "m_UsedByComposite", "m_Offset", "m_SpriteTilingProperty", "m_AutoTiling", "m_Points"};
    EXPECT_EQ(names, expected);
    ExpectTransferConformance(view);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*view.object, bytes, 0));
    // Only the name in the tree changes and the bytes stay as written, so the points can load only
    // if the old name is accepted. Unlike the box and circle offset, the version is left alone.
    for (TypeTreeNode& node : tree.m_Nodes)
        if (tree.GetString(node.m_NameStrOffset) == std::string("m_Points"))
            node.m_NameStrOffset = tree.AddString("m_Poly");
    ObjectView<PolygonCollider2D> loaded;
    ASSERT_TRUE(ReadObjectConverting(*loaded.object, tree, bytes));
    // Exact equality is right here, since the floats travel as raw bytes and are never
    // recalculated.
    EXPECT_EQ(loaded.object->GetPoints().paths, view.object->GetPoints().paths);

    // The y of 1 is valid by itself, yet it must become 0 too: a point with one bad coordinate is
    // replaced whole. Here CheckConsistency does the cleaning, with no call to RefreshPaths.
    view.object->GetPoints().paths[1][2] = Vector2f(std::numeric_limits<float>::quiet_NaN(), 1.0f);
    view.object->CheckConsistency();
    EXPECT_EQ(view.object->GetPoints().paths[1][2].x, 0.0f);
    EXPECT_EQ(view.object->GetPoints().paths[1][2].y, 0.0f);
}
} // namespace
