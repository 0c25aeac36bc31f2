// The 2D world's ray casts, 3D ray intersections and point overlaps over small scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "box2d/b2_body.h"
#include "box2d/b2_fixture.h"
#include "objects/modules/ModuleInterfaces.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/EdgeCollider2D.h"
#include "physics2d/queries/PhysicsQuery2D.h"
#include "physics2d/Physics2DScene.h"

namespace
{
constexpr float kQueryInf = std::numeric_limits<float>::infinity();
constexpr float kQueryNaN = std::numeric_limits<float>::quiet_NaN();

struct FilterSanitiseCase
{
    float minDepth, maxDepth, minAngle, maxAngle;
    float wantMinDepth, wantMaxDepth, wantMinAngle, wantMaxAngle;
};

TEST(ContactFilter2DTest, SanitisingOrdersAndBoundsTheRanges)
{
    const float big = std::numeric_limits<float>::max();
    const FilterSanitiseCase cases[] = {
        {kQueryInf, -kQueryInf, 0.0f, 10.0f, -big, big, 0.0f, 10.0f},
        {5.0f, 1.0f, 0.0f, 10.0f, 1.0f, 5.0f, 0.0f, 10.0f},
        {0.0f, 1.0f, kQueryNaN, 400.0f, 0.0f, 1.0f, 0.0f, 359.9999f},
        {0.0f, 1.0f, -20.0f, kQueryNaN, 0.0f, 1.0f, 0.0f, 359.9999f},
        {0.0f, 1.0f, 300.0f, -5.0f, 0.0f, 1.0f, 0.0f, 300.0f},
        {0.0f, 1.0f, 500.0f, 90.0f, 0.0f, 1.0f, 90.0f, 359.9999f},
    };
    for (const FilterSanitiseCase& c : cases)
    {
        ContactFilter2D filter;
        filter.minDepth = c.minDepth;
        filter.maxDepth = c.maxDepth;
        filter.minNormalAngle = c.minAngle;
        filter.maxNormalAngle = c.maxAngle;
        filter.Sanitise();
        EXPECT_EQ(filter.minDepth, c.wantMinDepth) << c.minDepth << " " << c.maxDepth;
        EXPECT_EQ(filter.maxDepth, c.wantMaxDepth) << c.minDepth << " " << c.maxDepth;
        EXPECT_EQ(filter.minNormalAngle, c.wantMinAngle) << c.minAngle << " " << c.maxAngle;
        EXPECT_EQ(filter.maxNormalAngle, c.wantMaxAngle) << c.minAngle << " " << c.maxAngle;
    }
}

class PhysicsQuery2DTest : public Physics2DScene
{
protected:
    BoxCollider2D* AddBox(const char* name, const Vector3f& position, const Vector2f& size, uint32_t layer = 0,
                          bool trigger = false)
    {
        GameObject* go = MakeObject(name, position);
        go->SetLayer(layer);
        BoxCollider2D* box = Add<BoxCollider2D>(*go);
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return box;
    }
    std::vector<Collider2D*> Colliders(const RaycastHit2D* hits, int count)
    {
        std::vector<Collider2D*> out;
        for (int i = 0; i < count; ++i)
            out.push_back(hits[i].m_Collider);
        return out;
    }
    PhysicsQuery2D& Query() { return manager->GetPhysicsQuery2D(); }
};

// Point overlaps over shapes with a radius: an edge chain is a capsule of the edge radius
// around each segment (the skin is not counted) and a box with an edge radius is rounded by
// that radius. A point inside two segments of one chain lists the chain once.
TEST_F(PhysicsQuery2DTest, OverlapPointAllFollowsTheRadiiAndListsEachColliderOnce)
{
    GameObject* chainObject = MakeObject("chain", Vector3f(20.0f, 0.0f, 0.0f));
    EdgeCollider2D* chain = Add<EdgeCollider2D>(*chainObject);
    const Vector2f bend[] = {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), Vector2f(1.0f, 1.0f)};
    ASSERT_TRUE(chain->SetPoints(bend, 3));
    chain->SetEdgeRadius(0.25f);
    GameObject* thinObject = MakeObject("thin", Vector3f(40.0f, 0.0f, 0.0f));
    EdgeCollider2D* thin = Add<EdgeCollider2D>(*thinObject);
    const Vector2f line[] = {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f)};
    ASSERT_TRUE(thin->SetPoints(line, 2));
    BoxCollider2D* rounded = AddBox("rounded", Vector3f(30.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    rounded->SetEdgeRadius(0.2f);

    struct Case
    {
        Vector2f point;
        Collider2D* expected; // null: nothing contains the point
    };
    const Case cases[] = {
        {Vector2f(20.95f, 0.05f), chain}, // inside both segments at the bend
        {Vector2f(20.5f, 0.2f), chain},   // within the edge radius
        {Vector2f(20.5f, 0.3f), nullptr}, // past the edge radius
        {Vector2f(40.5f, 0.005f), nullptr}, // a bare edge has no area: its skin is not counted
        {Vector2f(30.65f, 0.0f), rounded},  // beside a face, within the radius
        {Vector2f(30.75f, 0.0f), nullptr},
        {Vector2f(30.6f, 0.6f), rounded},   // off a corner by 0.141
        {Vector2f(30.65f, 0.65f), nullptr}, // off a corner by 0.212
    };
    ContactFilter2D none;
    for (const Case& c : cases)
    {
        dynamic_array<Collider2D*> found(kMemTest);
        const int count = Query().OverlapPointAll(c.point, none, nullptr, found);
        const std::vector<Collider2D*> want = c.expected != nullptr ? std::vector<Collider2D*>{c.expected} : std::vector<Collider2D*>{};
        EXPECT_EQ(count, int(want.size())) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(std::vector<Collider2D*>(found.begin(), found.end()), want) << c.point.x << ", " << c.point.y;
    }
}

// Boxes of size 1 at x = 3 (layer 0, z 0), x = 6 (layer 8, z 2) and a trigger at x = 9; the
// ray runs from the origin along +x for 20 units.
TEST_F(PhysicsQuery2DTest, RaycastFilterTable)
{
    BoxCollider2D* a = AddBox("A", Vector3f(3.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    BoxCollider2D* b = AddBox("B", Vector3f(6.0f, 0.0f, 2.0f), Vector2f(1.0f, 1.0f), 8);
    BoxCollider2D* t = AddBox("T", Vector3f(9.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f), 0, true);

    struct Case
    {
        const char* name;
        void (*setup)(ContactFilter2D&);
        bool settingsHitTriggers;
        std::vector<Collider2D*> want;
    };
    const std::vector<Case> cases = {
        {"no filter", [](ContactFilter2D&) {}, true, {a, b}},
        {"triggers asked, settings off", [](ContactFilter2D& f) { f.useTriggers = 1; }, false, {a, b}},
        {"triggers asked, settings on", [](ContactFilter2D& f) { f.useTriggers = 1; }, true, {a, b, t}},
        {"layer 8", [](ContactFilter2D& f) { f.useLayerMask = 1; f.layerMask = 1 << 8; }, false, {b}},
        {"depth 1..3", [](ContactFilter2D& f) { f.useDepth = 1; f.minDepth = 3.0f; f.maxDepth = 1.0f; }, false, {b}},
        {"outside depth 1..3",
         [](ContactFilter2D& f) { f.useDepth = 1; f.useOutsideDepth = 1; f.minDepth = 1.0f; f.maxDepth = 3.0f; },
         false,
         {a}},
        {"normal 170..190",
         [](ContactFilter2D& f) { f.useNormalAngle = 1; f.minNormalAngle = 170.0f; f.maxNormalAngle = 190.0f; },
         false,
         {a, b}},
        {"normal 0..90",
         [](ContactFilter2D& f) { f.useNormalAngle = 1; f.minNormalAngle = 0.0f; f.maxNormalAngle = 90.0f; },
         false,
         {}},
        {"outside normal 170..190",
         [](ContactFilter2D& f) {
             f.useNormalAngle = 1;
             f.useOutsideNormalAngle = 1;
             f.minNormalAngle = 170.0f;
             f.maxNormalAngle = 190.0f;
         },
         false,
         {}},
    };
    for (const Case& c : cases)
    {
        settings->SetQueriesHitTriggers(c.settingsHitTriggers);
        ContactFilter2D filter;
        c.setup(filter);
        RaycastHit2D hits[4] = {};
        const int n = Query().Raycast(Vector2f(0.0f, 0.0f), Vector2f(2.0f, 0.0f), 20.0f, filter, nullptr, false, hits, 4);
        EXPECT_EQ(Colliders(hits, n), c.want) << c.name;
        if (n > 0)
        {
            EXPECT_NEAR(hits[0].point.x, c.want[0] == a ? 2.5f : 5.5f, 1e-4f) << c.name;
            EXPECT_EQ(hits[0].centroid, hits[0].point) << c.name;
            EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-5f) << c.name;
            EXPECT_NEAR(hits[0].fraction * 20.0f, hits[0].distance, 1e-4f) << c.name;
        }
    }
    // The ignored collider is skipped and the cast goes on; capacity cuts the list.
    ContactFilter2D none;
    RaycastHit2D hits[4] = {};
    ASSERT_EQ(Query().Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 20.0f, none, a, false, hits, 4), 1);
    EXPECT_EQ(hits[0].m_Collider, b);
    ASSERT_EQ(Query().Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 20.0f, none, nullptr, false, hits, 1), 1);
    EXPECT_EQ(hits[0].m_Collider, a);
}

TEST_F(PhysicsQuery2DTest, RaycastEdgeCases)
{
    BoxCollider2D* a = AddBox("A", Vector3f(3.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    ContactFilter2D none;
    RaycastHit2D hits[4] = {};

    // A zero direction casts nothing; starting in colliders still reports the one holding the
    // origin, with normal (0, 0), distance 0 and fraction 0.
    settings->SetQueriesStartInColliders(false);
    EXPECT_EQ(Query().Raycast(Vector2f(3.0f, 0.0f), Vector2f(0.0f, 0.0f), 5.0f, none, nullptr, false, hits, 4), 0);
    settings->SetQueriesStartInColliders(true);
    ASSERT_EQ(Query().Raycast(Vector2f(3.0f, 0.0f), Vector2f(0.0f, 0.0f), 5.0f, none, nullptr, false, hits, 4), 1);
    EXPECT_EQ(hits[0].m_Collider, a);
    EXPECT_EQ(hits[0].normal, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].point, Vector2f(3.0f, 0.0f));
    // With a direction the start hit's normal points back along the ray.
    ASSERT_EQ(Query().Raycast(Vector2f(3.0f, 0.0f), Vector2f(1.0f, 0.0f), 5.0f, none, nullptr, false, hits, 4), 1);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-6f);
    // A rounded box cast from inside also reports its far side from within; the collider
    // holding the start is still listed once, with its start hit.
    BoxCollider2D* rounded = AddBox("rounded", Vector3f(0.0f, 30.0f, 0.0f), Vector2f(2.0f, 2.0f));
    rounded->SetEdgeRadius(0.2f);
    ASSERT_EQ(Query().Raycast(Vector2f(0.0f, 30.0f), Vector2f(1.0f, 0.0f), 5.0f, none, nullptr, false, hits, 4), 1);
    EXPECT_EQ(hits[0].m_Collider, rounded);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    settings->SetQueriesStartInColliders(false);
    ASSERT_EQ(Query().Raycast(Vector2f(0.0f, 30.0f), Vector2f(1.0f, 0.0f), 5.0f, none, nullptr, false, hits, 4), 1);
    EXPECT_GT(hits[0].fraction, 0.0f);

    // An infinite distance: fractions equal distances.
    ASSERT_EQ(Query().Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kQueryInf, none, nullptr, false, hits, 4), 1);
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-4f);
    EXPECT_NEAR(hits[0].fraction, 2.5f, 1e-2f);

    // A ray crossing a collider twice (a zig-zag edge) lists it once, with the nearer hit.
    GameObject* edgeObject = MakeObject("edge", Vector3f(0.0f, 0.0f, 0.0f));
    EdgeCollider2D* edge = Add<EdgeCollider2D>(*edgeObject);
    const Vector2f points[] = {Vector2f(3.0f, -11.0f), Vector2f(3.0f, -9.0f), Vector2f(4.0f, -11.0f)};
    ASSERT_TRUE(edge->SetPoints(points, 3));
    ASSERT_EQ(Query().Raycast(Vector2f(0.0f, -10.0f), Vector2f(1.0f, 0.0f), 10.0f, none, nullptr, false, hits, 4), 1);
    EXPECT_EQ(hits[0].m_Collider, edge);
    EXPECT_NEAR(hits[0].fraction, 0.3f, 1e-4f);
    EXPECT_NEAR(hits[0].point.x, 3.0f, 1e-4f);

    // Capacity 0 answers 0 and leaves a moved body where it was; a real cast syncs it.
    settings->SetAutoSyncTransforms(true);
    GameObject* moved = MakeObject("moved", Vector3f(20.0f, 50.0f, 0.0f));
    Rigidbody2D* body = AddBody(*moved, Rigidbody2D::kStatic);
    Add<BoxCollider2D>(*moved);
    TransformOf(*moved).SetPosition(Vector3f(25.0f, 50.0f, 0.0f));
    EXPECT_EQ(Query().Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 5.0f, none, nullptr, false, hits, 0), 0);
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 20.0f);
    Query().Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 5.0f, none, nullptr, false, hits, 1);
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 25.0f);
}

TEST_F(PhysicsQuery2DTest, EmptyWorldAnswersNothing)
{
    ContactFilter2D none;
    RaycastHit2D hits[1] = {};
    dynamic_array<Collider2D*> colliders(kMemTest);
    dynamic_array<RaycastHit2D> list(kMemTest);
    list.push_back(RaycastHit2D{});
    // Without settings an answer would need them; an empty world never asks.
    SetGameManagerByIndex(kPhysics2DSettingsIndex, nullptr);
    EXPECT_EQ(Query().Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 5.0f, none, nullptr, true, hits, 1), 0);
    EXPECT_EQ(Query().OverlapPointAll(Vector2f(0.0f, 0.0f), none, nullptr, colliders), 0);
    EXPECT_EQ(Query().GetRayIntersection(Vector3f(0, 0, -5), Vector3f(0, 0, 1), -1, nullptr, list, kQueryInf), 0);
    EXPECT_TRUE(list.empty());
    SetGameManagerByIndex(kPhysics2DSettingsIndex, settings);
}

// Three 2 x 2 boxes stacked in depth over the origin: C at z -2 (a child of a static body's
// GameObject), A at z 1 and B at z 3.
class RayIntersection2DTest : public PhysicsQuery2DTest
{
protected:
    void SetUp() override
    {
        PhysicsQuery2DTest::SetUp();
        holder = MakeObject("holder", Vector3f(0.0f, 0.0f, -2.0f));
        AddBody(*holder, Rigidbody2D::kStatic);
        GameObject* child = MakeObject("C", Vector3f(0.0f, 0.0f, -2.0f), &TransformOf(*holder));
        c = Add<BoxCollider2D>(*child);
        c->SetSize(Vector2f(2.0f, 2.0f));
        a = AddBox("A", Vector3f(0.0f, 0.0f, 1.0f), Vector2f(2.0f, 2.0f));
        b = AddBox("B", Vector3f(0.0f, 0.0f, 3.0f), Vector2f(2.0f, 2.0f), 8);
    }
    GameObject* holder = nullptr;
    BoxCollider2D* a = nullptr;
    BoxCollider2D* b = nullptr;
    BoxCollider2D* c = nullptr;
};

TEST_F(RayIntersection2DTest, OrdersAlongTheRayWithPointsOnEachPlane)
{
    dynamic_array<RaycastHit2D> hits(kMemTest);
    EXPECT_EQ(Query().GetRayIntersection(Vector3f(0.1f, 0.1f, -5.0f), Vector3f(1.0f, 0.0f, 0.0f), -1, nullptr, hits, kQueryInf), 0);

    // Oblique along +z: x = -0.9 + 0.2 (z + 5) on each plane.
    const Vector3f direction(0.2f, 0.0f, 1.0f);
    const float scale = Magnitude(direction);
    ASSERT_EQ(Query().GetRayIntersection(Vector3f(-0.9f, 0.0f, -5.0f), direction, -1, nullptr, hits, kQueryInf), 3);
    const BoxCollider2D* forward[] = {c, a, b};
    const float depths[] = {-2.0f, 1.0f, 3.0f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(hits[i].m_Collider, forward[i]) << i;
        EXPECT_NEAR(hits[i].point.x, -0.9f + 0.2f * (depths[i] + 5.0f), 1e-4f) << i;
        EXPECT_NEAR(hits[i].distance, (depths[i] + 5.0f) * scale, 1e-4f) << i;
        EXPECT_NEAR(hits[i].fraction, hits[i].distance, 1e-4f) << i;
    }
    // Along -z from above with a finite distance of 20: B, A, C, fractions distance / 20.
    ASSERT_EQ(Query().GetRayIntersection(Vector3f(0.5f, 0.5f, 10.0f), Vector3f(0.0f, 0.0f, -1.0f), -1, nullptr, hits, 20.0f), 3);
    EXPECT_EQ(hits[0].m_Collider, b);
    EXPECT_EQ(hits[1].m_Collider, a);
    EXPECT_EQ(hits[2].m_Collider, c);
    EXPECT_NEAR(hits[2].distance, 12.0f, 1e-4f);
    EXPECT_NEAR(hits[2].fraction, 0.6f, 1e-5f);
    // The layer mask and a distance that stops short of the deeper planes.
    ASSERT_EQ(Query().GetRayIntersection(Vector3f(0.5f, 0.5f, 10.0f), Vector3f(0.0f, 0.0f, -1.0f), 1 << 8, nullptr, hits, 20.0f), 1);
    EXPECT_EQ(hits[0].m_Collider, b);
    ASSERT_EQ(Query().GetRayIntersection(Vector3f(0.5f, 0.5f, 10.0f), Vector3f(0.0f, 0.0f, -1.0f), -1, b, hits, 10.0f), 1);
    EXPECT_EQ(hits[0].m_Collider, a);

    // The module interface copies the first hit and names the GameObject it addresses: the
    // attached body's for C, the collider's own for A.
    IPhysics2D& physics = *manager;
    RaycastHit2D first{};
    ASSERT_TRUE(physics.GetRayIntersectionIntoBuffer(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(0.0f, 0.0f, 1.0f), -1, &first, kQueryInf));
    EXPECT_EQ(first.m_Collider, c);
    EXPECT_EQ(physics.GetHitGameObject(&first), holder);
    first.m_Collider = a;
    EXPECT_EQ(physics.GetHitGameObject(&first), a->GetGameObjectPtr());
    first.m_Collider = nullptr;
    EXPECT_EQ(physics.GetHitGameObject(&first), nullptr);
    EXPECT_FALSE(physics.GetRayIntersectionIntoBuffer(Vector3f(5.0f, 5.0f, -5.0f), Vector3f(0.0f, 0.0f, 1.0f), -1, &first, kQueryInf));
}

TEST_F(RayIntersection2DTest, OverlapPointAllSortsByDepthAndSkipsTheIgnored)
{
    dynamic_array<Collider2D*> found(kMemTest);
    ContactFilter2D none;
    ASSERT_EQ(Query().OverlapPointAll(Vector2f(0.5f, 0.5f), none, nullptr, found), 3);
    EXPECT_EQ(found[0], c);
    EXPECT_EQ(found[1], a);
    EXPECT_EQ(found[2], b);
    found.clear();
    ASSERT_EQ(Query().OverlapPointAll(Vector2f(0.5f, 0.5f), none, a, found), 2);
    EXPECT_EQ(found[0], c);
    EXPECT_EQ(found[1], b);
    found.clear();
    ContactFilter2D deep;
    deep.useDepth = 1;
    deep.minDepth = 0.0f;
    deep.maxDepth = kQueryInf;
    ASSERT_EQ(Query().OverlapPointAll(Vector2f(0.5f, 0.5f), deep, nullptr, found), 2);
    EXPECT_EQ(found[0], a);
    found.clear();
    EXPECT_EQ(Query().OverlapPointAll(Vector2f(1.5f, 0.0f), none, nullptr, found), 0);
}
} // namespace
