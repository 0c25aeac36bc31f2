// Height fields: the grid laid out from the shape's origin along X (rows) and Z (columns),
// a body resting on it, queries meeting it at the interpolated height, the description's
// refusals and the references shapes hold.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physics3d/KitTestWorld.h"

using namespace physics3d;

namespace
{
class HeightFieldTest : public KitTestWorld
{
protected:
    // rows × columns samples, height(r, c) stored as given.
    template<class Height>
    HeightField* Make(uint32_t rows, uint32_t columns, Height height)
    {
        std::vector<HeightFieldSample> samples(size_t(rows) * columns);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
                samples[size_t(r) * columns + c].height = int16_t(height(r, c));
        HeightFieldDesc description;
        description.nbRows = rows;
        description.nbColumns = columns;
        description.samples = samples.data();
        return physics->createHeightField(description);
    }
};
} // namespace

TEST_F(HeightFieldTest, ASphereComesToRestOnAFlatFieldAtItsScaledHeight)
{
    // 20 × 0.05 = 1 everywhere over x 0..8, z 0..8; a second field of the same samples under
    // an actor moved by (20, -1, 0).
    HeightField* field = Make(5, 5, [](uint32_t, uint32_t) { return 20; });
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getHeight(2, 3), 20);
    Add(physics->createRigidStatic(Pose()), Geometry::Heights(field, 0.05f, 2.0f, 2.0f));
    Add(physics->createRigidStatic(KitPoseAt(20, -1, 0)), Geometry::Heights(field, 0.05f, 2.0f, 2.0f));
    field->release(); // the shapes keep it
    auto* ball = Add(physics->createRigidDynamic(KitPoseAt(4, 3, 4)), Geometry::Sphere(0.5f));
    auto* moved = Add(physics->createRigidDynamic(KitPoseAt(26, 3, 2)), Geometry::Sphere(0.5f));
    auto* beside = Add(physics->createRigidDynamic(KitPoseAt(-3, 3, 4)), Geometry::Sphere(0.5f));
    Step(240);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 1.5f, 0.02f);
    EXPECT_NEAR(ball->getGlobalPose().p.x, 4.0f, 0.01f);
    EXPECT_NEAR(moved->getGlobalPose().p.y, 0.5f, 0.02f);
    EXPECT_LT(beside->getGlobalPose().p.y, -5.0f) << "outside the grid nothing holds it";
}

TEST_F(HeightFieldTest, RaysAndSweepsMeetTheSurfaceBetweenSamples)
{
    // Rising by one along x per row (height r × 10 × 0.1), flat along z; rows 1 apart,
    // columns 0.5 apart: the field covers x 0..4, z 0..2.
    HeightField* field = Make(5, 5, [](uint32_t r, uint32_t) { return int(r) * 10; });
    RigidStatic* ground = Add(physics->createRigidStatic(Pose()), Geometry::Heights(field, 0.1f, 1.0f, 0.5f));
    field->release();
    struct Case
    {
        Vec3 origin;
        bool hits;
        float distance; // down from y = 10
    };
    const Case cases[] = {
        {{2.5f, 10, 1.0f}, true, 7.5f},  // between rows 2 and 3
        {{0.25f, 10, 0.1f}, true, 9.75f}, // near the first sample
        {{3.9f, 10, 1.9f}, true, 6.1f},  // near the last corner
        {{-0.5f, 10, 1.0f}, false, 0.0f}, // before the first row
        {{2.0f, 10, 2.5f}, false, 0.0f},  // past the last column
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.origin.x * 100 + c.origin.z);
        RaycastHit hit;
        ASSERT_EQ(scene->raycastClosest(c.origin, Vec3{0, -1, 0}, 20, nullptr, nullptr, hit), c.hits);
        if (!c.hits)
            continue;
        EXPECT_EQ(hit.shape, ground->getShapes()[0]);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The slope's normal leans back against the rise.
        EXPECT_NEAR(hit.normal.x, -std::sqrt(0.5f), 1e-3f);
        EXPECT_NEAR(hit.normal.y, std::sqrt(0.5f), 1e-3f);
    }
    // A capsule swept down meets the slope; a box overlapping the surface finds the shape.
    SweepHit sweep;
    ASSERT_TRUE(scene->sweepCapsule(0.25f, 0.5f, Vec3{2.0f, 10, 1.0f}, Vec3{0, -1, 0}, 20, nullptr, nullptr, sweep));
    EXPECT_EQ(sweep.shape, ground->getShapes()[0]);
    EXPECT_GT(sweep.distance, 5.0f);
    EXPECT_LT(sweep.distance, 7.25f);
    std::vector<Shape*> shapes;
    scene->overlapBox(Vec3{0.2f, 0.2f, 0.2f}, KitPoseAt(1.0f, 1.0f, 1.0f), nullptr, nullptr, shapes);
    EXPECT_EQ(shapes, std::vector<Shape*>{ground->getShapes()[0]});
    shapes.clear();
    scene->overlapBox(Vec3{0.2f, 0.2f, 0.2f}, KitPoseAt(1.0f, 3.0f, 1.0f), nullptr, nullptr, shapes);
    EXPECT_TRUE(shapes.empty());
    Vec3 low, high;
    ground->getShapes()[0]->getWorldBounds(low, high);
    EXPECT_NEAR(low.x, 0.0f, 1e-4f);
    EXPECT_NEAR(high.x, 4.0f, 1e-4f);
    EXPECT_NEAR(high.z, 2.0f, 1e-4f);
    EXPECT_NEAR(high.y, 4.0f, 1e-4f);
}

TEST_F(HeightFieldTest, BadDescriptionsAndScalesAreRefusedAndShapesHoldTheField)
{
    std::vector<HeightFieldSample> samples(4);
    struct Case
    {
        uint32_t rows, columns;
        bool withSamples;
        uint32_t stride;
    };
    for (const Case& c : {Case{1, 4, true, 4}, Case{4, 1, true, 4}, Case{2, 2, false, 4}, Case{2, 2, true, 2},
                          Case{40000, 2, true, 4}})
    {
        HeightFieldDesc description;
        description.nbRows = c.rows;
        description.nbColumns = c.columns;
        description.samples = c.withSamples ? samples.data() : nullptr;
        description.sampleStride = c.stride;
        const int before = errors.count;
        EXPECT_EQ(physics->createHeightField(description), nullptr) << c.rows << " x " << c.columns;
        EXPECT_EQ(errors.count, before + 1);
    }
    HeightField* field = Make(2, 2, [](uint32_t, uint32_t) { return 0; });
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(physics->createShape(Geometry::Heights(field, 0.0f, 1, 1), *material), nullptr);
    EXPECT_EQ(physics->createShape(Geometry::Heights(field, 1, NAN, 1), *material), nullptr);
    EXPECT_EQ(physics->createShape(Geometry::Heights(nullptr, 1, 1, 1), *material), nullptr);
    Shape* shape = physics->createShape(Geometry::Heights(field, 1, 1, 1), *material);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(field->getReferenceCount(), 2u);
    RigidStatic* actor = physics->createRigidStatic(Pose());
    actor->attachShape(*shape);
    field->release();
    EXPECT_EQ(Physics::getNbMeshes(), 1u);
    actor->release();
    EXPECT_EQ(Physics::getNbMeshes(), 0u);
}
