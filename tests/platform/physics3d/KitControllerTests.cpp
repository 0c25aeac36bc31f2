// The capsule controller's move: stepping onto a low block, stopping the skin width short of a
// wall, not climbing a block above the step offset or a slope steeper than the limit, the
// minimum distance, filters and the hit report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "physics3d/Controller.h"
#include "physics3d/Physics.h"
#include "platform/physics3d/KitTestWorld.h"

using namespace physics3d;

namespace
{
// Drives a capsule controller through a small course of boxes and checks where it ends up, which
// collision flags the last move returned and what was reported. The fixture builds the scene for
// each test, and its controllers share one report object and one filter set. Tests call move
// repeatedly with short steps, so the final position shows the settled result rather than a single
// sweep. The recorder and the refusing filter only store or count what the callbacks pass them,
// for the assertions to read afterwards.
class RecordingReport : public UserControllerHitReport
{
public:
    void onShapeHit(const ControllerShapeHit& hit) override { shapeHits.push_back(hit); }
    void onControllerHit(const ControllersHit& hit) override { controllerHits.push_back(hit); }
    void onObstacleHit(const ControllerHit&) override {}
    std::vector<ControllerShapeHit> shapeHits;
    std::vector<ControllersHit> controllerHits;
};

class RefuseShape : public QueryFilterCallback
{
public:
    QueryHitType preFilter(const FilterData&, const Shape* shape, const RigidActor*) override
    {
        // Counted before the decision, so a test can tell that the filter was really consulted.
        ++calls;
        return shape == refused ? QueryHitType::kNone : QueryHitType::kBlock;
    }
    QueryHitType postFilter(const FilterData&, const Shape*) override { return QueryHitType::kBlock; }
    const Shape* refused = nullptr;
    int calls = 0;
};

// The walking course: ground with its top at y 0, a wall whose near face is at x 3, a block
// 0.2 high from x 1, a block 0.5 high from z 2 and a 60 degree ramp rising toward -x from x -2.
class ControllerCourse : public ::testing::Test
{
protected:
    // Order matters: AddBox uses the physics object, the material and the scene, so all three
    // exist before the first box, and the manager is created on the finished scene.
    void SetUp() override
    {
        foundation = Foundation::create(kKitVersion, allocator, errors);
        physics = Physics::create(kKitVersion, foundation, TolerancesScale());
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        scene = physics->createScene(SceneDesc());
        ground = AddBox({0, -0.5f, 0}, {10, 0.5f, 10});
        wall = AddBox({3.5f, 2, 0}, {0.5f, 2, 10});
        lowBlock = AddBox({2, 0.1f, 0}, {1, 0.1f, 1});
        highBlock = AddBox({0, 0.25f, 2.5f}, {1, 0.25f, 0.5f});
        // The quaternion turns the box by -60 degrees about z. Its half length of 2 spans 1 in x
        // and 1.732 in y, so with the centre at y 1.732 the lower end sits at x -2, y 0.
        ramp = AddBox({-3, 1.7320508f, 0}, {2, 0.1f, 1}, Quat{0, 0, -0.5f, 0.8660254f});
        manager = ControllerManager::create(*scene);
    }
    // Releases in reverse of creation: the manager goes before the scene it was created on, and
    // the physics object before its foundation.
    void TearDown() override
    {
        manager->release();
        scene->release();
        for (RigidActor* actor : actors)
            actor->release();
        material->release();
        physics->release();
        foundation->release();
    }
    // Takes half extents, not full sizes. The returned shape is what tests compare with hit.shape,
    // while the actor is kept in the list for TearDown.
    Shape* AddBox(const Vec3& centre, const Vec3& half, const Quat& rotation = Quat{})
    {
        RigidStatic* actor = physics->createRigidStatic(Pose{centre, rotation});
        Shape* shape = physics->createShape(Geometry::Box(half), *material);
        actor->attachShape(*shape);
        scene->addActor(*actor);
        actors.push_back(actor);
        return shape;
    }
    Controller* MakeController(float x = 0.0f, float z = 0.0f, float slopeDegrees = 45.0f)
    {
        CapsuleControllerDesc desc;
        // Standing height on the ground: half of the 1.4 height, plus the 0.3 radius, plus the
        // 0.08 contact offset, gives 1.08.
        desc.position = ExtendedVec3{x, 1.08, z};
        desc.radius = 0.3f;
        desc.height = 1.4f;
        desc.stepOffset = 0.3f;
        desc.contactOffset = 0.08f;
        // The limit is the cosine of the angle, so a larger value is stricter: 45 degrees gives
        // 0.707 and 70 gives 0.342, with the ramp's 0.5 between them. The clamp keeps angles past
        // 90 degrees from going negative.
        desc.slopeLimit = std::max(std::cos(slopeDegrees / 360.0f * 2.0f * 3.1415927f), 0.0f);
        desc.material = material;
        desc.reportCallback = &report;
        return manager->createController(desc);
    }

    KitTestAllocator allocator;
    KitTestErrors errors;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    Material* material = nullptr;
    Scene* scene = nullptr;
    ControllerManager* manager = nullptr;
    std::vector<RigidActor*> actors;
    Shape *ground = nullptr, *wall = nullptr, *lowBlock = nullptr, *highBlock = nullptr, *ramp = nullptr;
    RecordingReport report;
    // gtest makes a new fixture for each test, so filter changes do not carry over to the next
    // one.
    ControllerFilters filters;
};

TEST_F(ControllerCourse, ClimbsTheLowBlockAndStopsTheSkinShortOfTheWall)
{
    Controller* controller = MakeController();
    ASSERT_NE(controller, nullptr);
    bool landedOnBlock = false;
    int flags = 0;
    // Thirty moves of 0.1 ask for 3.0 along x, more than the 2.62 available, so the last ones
    // press against the wall.
    for (int i = 0; i < 30; ++i)
    {
        // Cleared before each move, so the hits examined after the loop belong to the last move
        // alone.
        report.shapeHits.clear();
        flags = controller->move(Vec3{0.1f, -0.2f, 0.0f}, 0.001f, 0.02f, filters);
        // At 1.3 the whole 0.3 radius is past the block's edge at x 1, so the height must be 1.08
        // + 0.2.
        if (controller->getPosition().x > 1.3)
        {
            EXPECT_NEAR(controller->getPosition().y, 1.28, 0.01) << "move " << i;
            EXPECT_NE(flags & kCollisionDown, 0) << "move " << i;
            landedOnBlock = true;
        }
    }
    EXPECT_TRUE(landedOnBlock);
    EXPECT_NEAR(controller->getPosition().x, 3.0 - 0.3 - 0.08, 0.01);
    EXPECT_NE(flags & kCollisionSides, 0);
    int wallHits = 0;
    for (const ControllerShapeHit& hit : report.shapeHits)
    {
        if (hit.shape != wall)
            continue;
        ++wallHits;
        EXPECT_NEAR(hit.worldPos.x, 3.0, 0.01);
        EXPECT_NEAR(hit.worldNormal.x, -1.0f, 1e-3f);
        EXPECT_NEAR(hit.worldNormal.y, 0.0f, 1e-3f);
        EXPECT_NEAR(hit.worldNormal.z, 0.0f, 1e-3f);
        EXPECT_EQ(hit.controller, controller);
        // The reported length is that of the whole requested move, sqrt(0.1² + 0.2²), not the
        // distance actually travelled.
        EXPECT_NEAR(hit.length, std::sqrt(0.05f), 1e-5f);
    }
    EXPECT_EQ(wallHits, 1);
}

TEST_F(ControllerCourse, StopsBeforeABlockAboveTheStepOffset)
{
    Controller* controller = MakeController();
    int flags = 0;
    for (int i = 0; i < 30; ++i)
        flags = controller->move(Vec3{0.0f, -0.2f, 0.1f}, 0.001f, 0.02f, filters);
    // The lifted capsule meets the block's top edge, too steep to land on: it stays in front.
    EXPECT_LT(controller->getPosition().z, 2.0 - 0.3);
    // The lower bound shows that the capsule did walk up to the block instead of stalling near its
    // start.
    EXPECT_GT(controller->getPosition().z, 1.5);
    EXPECT_NEAR(controller->getPosition().y, 1.08, 0.01);
    EXPECT_EQ(flags, kCollisionSides | kCollisionDown);
}

TEST_F(ControllerCourse, DoesNotWalkUpASlopeSteeperThanTheLimit)
{
    Controller* controller = MakeController();
    for (int i = 0; i < 40; ++i)
        controller->move(Vec3{-0.1f, -0.2f, 0.0f}, 0.001f, 0.02f, filters);
    EXPECT_NEAR(controller->getPosition().y, 1.08, 0.02);
    EXPECT_GT(controller->getPosition().x, -2.0);
}

TEST_F(ControllerCourse, WalksUpTheSameSlopeWhenTheLimitAllowsIt)
{
    Controller* controller = MakeController(0.0f, 0.0f, 70.0f);
    for (int i = 0; i < 40; ++i)
        controller->move(Vec3{-0.1f, -0.2f, 0.0f}, 0.001f, 0.02f, filters);
    // At least 0.42 above the starting height, which no flat ground allows.
    EXPECT_GT(controller->getPosition().y, 1.5);
}

TEST_F(ControllerCourse, ShortMovesAndFilteredShapes)
{
    Controller* controller = MakeController();
    const ExtendedVec3 start = controller->getPosition();
    // The 0.0005 move is under the 0.001 minimum: no flags and no change in x, yet the elapsed
    // time is still recorded.
    EXPECT_EQ(controller->move(Vec3{0.0005f, 0.0f, 0.0f}, 0.001f, 0.5f, filters), 0);
    EXPECT_EQ(controller->getPosition().x, start.x);
    EXPECT_EQ(controller->getLastElapsedTime(), 0.5f);

    // A pre-filter that refuses the wall lets the capsule through it.
    RefuseShape refuse;
    refuse.refused = wall;
    FilterData data;
    filters.filterData = &data;
    filters.filterCallback = &refuse;
    filters.queryFlags = kQueryStatic | kQueryDynamic | kQueryPreFilter;
    controller->setPosition(ExtendedVec3{2.5, 1.28, 0});
    controller->move(Vec3{1.0f, 0.0f, 0.0f}, 0.001f, 0.02f, filters);
    // The full 1.0 is travelled, ending at the wall's centre plane.
    EXPECT_NEAR(controller->getPosition().x, 3.5, 1e-4);
    EXPECT_GT(refuse.calls, 0);

    // Without static shapes in the query flags nothing stops it either.
    filters.queryFlags = kQueryDynamic;
    controller->setPosition(ExtendedVec3{0, 1.08, 0});
    controller->move(Vec3{0.0f, -1.0f, 0.0f}, 0.001f, 0.02f, filters);
    // The callback still refuses only the wall, so sinking into the ground comes from the query
    // flags.
    EXPECT_NEAR(controller->getPosition().y, 0.08, 1e-4);
}

TEST_F(ControllerCourse, ControllersMeetEachOtherUnlessFiltered)
{
    // At z -3 both stand clear of the blocks and the ramp, so only the other capsule can stop the
    // mover.
    Controller* mover = MakeController(-1.0f, -3.0f);
    Controller* other = MakeController(0.0f, -3.0f);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(manager->findController(other->getActor()), other);
    for (int i = 0; i < 10; ++i)
        mover->move(Vec3{0.1f, -0.2f, 0.0f}, 0.001f, 0.02f, filters);
    // Two radii of 0.3 plus the 0.08 contact offset separate the centres.
    EXPECT_NEAR(mover->getPosition().x, -0.6 - 0.08, 0.01);
    ASSERT_FALSE(report.controllerHits.empty());
    EXPECT_EQ(report.controllerHits.back().other, other);

    struct PassThrough : ControllerFilterCallback
    {
        bool filter(const Controller&, const Controller&) override { return false; }
    } passThrough;
    filters.controllerFilter = &passThrough;
    for (int i = 0; i < 10; ++i)
        mover->move(Vec3{0.1f, -0.2f, 0.0f}, 0.001f, 0.02f, filters);
    // Ten more moves from about -0.68 reach 0.32, past the other controller's centre.
    EXPECT_GT(mover->getPosition().x, 0.2);
}

TEST_F(ControllerCourse, InvalidDescriptionsMakeNoController)
{
    CapsuleControllerDesc desc;
    desc.radius = 0.3f;
    desc.height = 1.4f;
    desc.stepOffset = 0.3f;
    desc.contactOffset = 0.08f;
    desc.material = material;
    // Proves the base valid first; each copy then changes one field, so its refusal has a single
    // cause.
    EXPECT_TRUE(desc.isValid());
    CapsuleControllerDesc tooHighStep = desc;
    // The whole capsule is only 1.4 + 2 × 0.3 = 2.0 tall.
    tooHighStep.stepOffset = 3.0f;
    CapsuleControllerDesc noMaterial = desc;
    noMaterial.material = nullptr;
    CapsuleControllerDesc noSkin = desc;
    noSkin.contactOffset = 0.0f;
    for (const CapsuleControllerDesc& bad : {tooHighStep, noMaterial, noSkin})
    {
        EXPECT_FALSE(bad.isValid());
        EXPECT_EQ(manager->createController(bad), nullptr);
    }
    EXPECT_EQ(manager->getNbControllers(), 0u);
}
} // namespace
