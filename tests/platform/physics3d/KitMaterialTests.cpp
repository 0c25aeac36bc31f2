// Materials in the kit: how two shapes' friction and bounciness combine by their modes (read
// back from the contacts the scene reports), static and dynamic friction on a slope, a bounce,
// and the contact offset rounding a box no further than itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "KitTestWorld.h"

using namespace physics3d;

namespace
{
constexpr float kStep = 0.02f;
constexpr float kGravity = 9.81f;
constexpr float kDegrees = 3.14159265f / 180.0f;

class ContactRecorder : public SimulationEventCallback
{
public:
    void onContact(const ContactPair* pairs, size_t count) override
    {
        for (size_t i = 0; i < count; ++i)
        {
            if ((pairs[i].events & kPairNotifyTouchFound) != 0)
                ++found;
            points.insert(points.end(), pairs[i].points.begin(), pairs[i].points.end());
        }
    }
    void onTrigger(const TriggerPair*, size_t) override {}
    int found = 0;
    std::vector<ContactPoint> points;
};

bool ReportPoints(bool, const FilterData&, bool, const FilterData&, int& pairFlags)
{
    pairFlags |= kPairNotifyContactPoints;
    return true;
}

Pose Turned(const Vec3& position, float angle)
{
    Pose pose;
    pose.p = position;
    pose.q = Quat{0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle)};
    return pose;
}

class KitMaterials : public KitTestWorld
{
protected:
    KitMaterials()
    {
        desc.eventCallback = &recorder;
        desc.filterShader = &ReportPoints;
    }
    void TearDown() override
    {
        KitTestWorld::TearDown();
        for (Material* made : materials)
            made->release();
    }
    Material* MakeMaterial(float staticFriction, float dynamicFriction, float restitution,
                           CombineMode friction = kCombineAverage, CombineMode restitutionMode = kCombineAverage)
    {
        Material* made = physics->createMaterial(staticFriction, dynamicFriction, restitution);
        made->setFrictionCombineMode(friction);
        made->setRestitutionCombineMode(restitutionMode);
        materials.push_back(made);
        return made;
    }
    template<class Actor>
    Actor* AddWith(Actor* actor, const Geometry& geometry, Material& surface)
    {
        Add(actor, geometry);
        actor->getShapes()[0]->setMaterial(&surface);
        return actor;
    }

    // Releases actors this test made, leaving the scene to the next case.
    void Remove(std::initializer_list<RigidActor*> made)
    {
        for (RigidActor* actor : made)
        {
            actors.erase(std::find(actors.begin(), actors.end(), actor));
            actor->release();
        }
    }
    // The sphere's lowest point above the ground's top (y 0), highest between its first
    // landing and the top of its rebound.
    float ReboundHeight(RigidDynamic& ball, float radius)
    {
        float highest = -1.0f;
        bool landed = false, rising = false;
        for (int i = 0; i < 400; ++i)
        {
            Step(1, kStep);
            landed = landed || recorder.found > 0;
            if (!landed)
                continue;
            if (ball.getLinearVelocity().y > 0.0f)
                rising = true;
            else if (rising)
                break;
            highest = std::max(highest, ball.getGlobalPose().p.y - radius);
        }
        return highest;
    }

    ContactRecorder recorder;
    std::vector<Material*> materials;
};

struct CombineCase
{
    const char* name;
    CombineMode modeA, modeB;
    float expected;
};

// 0.2 on the ground, 0.8 on the box, for both friction and bounciness.
const CombineCase kCombineCases[] = {
    {"average", kCombineAverage, kCombineAverage, 0.5f},
    {"minimum", kCombineMin, kCombineMin, 0.2f},
    {"multiply", kCombineMultiply, kCombineMultiply, 0.16f},
    {"maximum", kCombineMax, kCombineMax, 0.8f},
    {"average with maximum", kCombineAverage, kCombineMax, 0.8f},
    {"minimum with average", kCombineMin, kCombineAverage, 0.2f},
    {"multiply with minimum", kCombineMultiply, kCombineMin, 0.16f},
    {"average with multiply", kCombineAverage, kCombineMultiply, 0.16f},
    {"maximum with minimum", kCombineMax, kCombineMin, 0.8f},
};

TEST_F(KitMaterials, APairCombinesFrictionAndBouncinessByTheLaterOfItsModes)
{
    for (const CombineCase& c : kCombineCases)
        for (const bool friction : {true, false})
        {
            // Only the quantity under test uses the case's modes; the other is averaged.
            Material* ground = MakeMaterial(0.2f, 0.2f, 0.2f, friction ? c.modeA : kCombineAverage,
                                            friction ? kCombineAverage : c.modeA);
            Material* box = MakeMaterial(0.8f, 0.8f, 0.8f, friction ? c.modeB : kCombineAverage,
                                         friction ? kCombineAverage : c.modeB);
            RigidStatic* floor = AddWith(physics->createRigidStatic(KitPoseAt(0, -0.5f, 0)),
                                         Geometry::Box(Vec3{5, 0.5f, 5}), *ground);
            RigidDynamic* block =
                AddWith(physics->createRigidDynamic(KitPoseAt(0, 0.5f, 0)), Geometry::Box(Vec3{0.5f, 0.5f, 0.5f}), *box);
            recorder.points.clear();
            Step(2, kStep);
            ASSERT_FALSE(recorder.points.empty()) << c.name;
            for (const ContactPoint& point : recorder.points)
            {
                EXPECT_NEAR(friction ? point.friction : point.restitution, c.expected, 1e-6f)
                    << c.name << (friction ? " friction" : " bounciness");
                EXPECT_NEAR(friction ? point.restitution : point.friction, 0.5f, 1e-6f) << c.name;
            }
            Remove({floor, block});
        }
}

TEST_F(KitMaterials, AnUnknownCombineModeIsRefusedAndReported)
{
    Material* made = MakeMaterial(0.5f, 0.5f, 0.0f, kCombineMultiply, kCombineMin);
    const int before = errors.count;
    made->setFrictionCombineMode(CombineMode(7));
    made->setRestitutionCombineMode(CombineMode(-1));
    EXPECT_EQ(made->getFrictionCombineMode(), kCombineMultiply);
    EXPECT_EQ(made->getRestitutionCombineMode(), kCombineMin);
    EXPECT_EQ(errors.count, before + 2);
}

struct SlopeCase
{
    const char* name;
    float degrees;
    float staticFriction, dynamicFriction;
    float startSpeed; // down the slope
    bool holds;
};

// A 1 m box on a static box tilted about z, both of one material, for 75 steps of 0.02 s.
// A box that slides is where the dynamic friction takes it: s = v0 t + a t^2 / 2 with
// a = g (sin θ - μ cos θ).
const SlopeCase kSlopeCases[] = {
    {"30 degrees, friction 0.6 (above tan 30)", 30.0f, 0.6f, 0.6f, 0.0f, true},
    {"20 degrees, friction 0.3", 20.0f, 0.3f, 0.3f, 0.0f, false},
    {"30 degrees, static 0.8 holds at rest", 30.0f, 0.8f, 0.2f, 0.0f, true},
    {"30 degrees, dynamic 0.2 once sliding", 30.0f, 0.8f, 0.2f, 1.0f, false},
};

TEST_F(KitMaterials, ABoxOnASlopeHoldsOrSlidesAsItsPairFrictionSays)
{
    for (const SlopeCase& c : kSlopeCases)
    {
        const float angle = c.degrees * kDegrees;
        Material* surface = MakeMaterial(c.staticFriction, c.dynamicFriction, 0.0f);
        const Vec3 normal{-std::sin(angle), std::cos(angle), 0.0f};
        const Vec3 down{-std::cos(angle), -std::sin(angle), 0.0f};
        RigidStatic* slope = AddWith(physics->createRigidStatic(Turned(Vec3{0, 0, 0}, angle)),
                                     Geometry::Box(Vec3{10, 0.5f, 2}), *surface);
        const Vec3 start{normal.x, normal.y, 0.0f};
        RigidDynamic* box = AddWith(physics->createRigidDynamic(Turned(start, angle)),
                                    Geometry::Box(Vec3{0.5f, 0.5f, 0.5f}), *surface);
        box->setLinearVelocity(Vec3{down.x * c.startSpeed, down.y * c.startSpeed, 0.0f});
        Step(75, kStep);
        const Vec3 p = box->getGlobalPose().p;
        const Vec3 moved{p.x - start.x, p.y - start.y, p.z - start.z};
        const float along = moved.x * down.x + moved.y * down.y;
        const float off = moved.x * normal.x + moved.y * normal.y;
        if (c.holds)
        {
            EXPECT_LT(std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z), 0.01f) << c.name;
        }
        else
        {
            const float t = 75 * kStep;
            const float a = kGravity * (std::sin(angle) - c.dynamicFriction * std::cos(angle));
            EXPECT_NEAR(along, c.startSpeed * t + 0.5f * a * t * t, 0.05f) << c.name;
        }
        EXPECT_NEAR(off, 0.0f, 0.01f) << c.name << ": the box stays on the slope";
        Remove({slope, box});
    }
}

struct BounceCase
{
    const char* name;
    CombineMode groundMode;
    float pairBounciness;
};

const BounceCase kBounceCases[] = {
    {"ground 0.6 by maximum", kCombineMax, 0.6f},
    {"ground 0.6 by average", kCombineAverage, 0.3f},
};

TEST_F(KitMaterials, ASphereDroppedFromFiveMetresReboundsByThePairBounciness)
{
    for (const BounceCase& c : kBounceCases)
    {
        Material* ground = MakeMaterial(0.6f, 0.6f, 0.6f, kCombineAverage, c.groundMode);
        RigidStatic* floor = AddWith(physics->createRigidStatic(KitPoseAt(0, -0.5f, 0)),
                                     Geometry::Box(Vec3{5, 0.5f, 5}), *ground);
        // The sphere keeps the world's material: friction 0.6, no bounciness, averaged.
        RigidDynamic* ball = Add(physics->createRigidDynamic(KitPoseAt(0, 5.5f, 0)), Geometry::Sphere(0.5f));
        recorder.found = 0;
        const float height = ReboundHeight(*ball, 0.5f);
        // With no loss a bounciness e returns e^2 of the 5 m drop.
        const float expected = c.pairBounciness * c.pairBounciness * 5.0f;
        EXPECT_NEAR(height, expected, 0.25f * expected) << c.name;
        if (c.groundMode == kCombineMax)
        {
            EXPECT_GT(height, 0.8f) << c.name;
        }
        Remove({floor, ball});
    }
}

// A capsule swept along the diagonal at a box's upright edge: the library rounds a box's edges
// by its margin, which is the shape's contact offset, so the capsule meets the box within the
// offset of the exact edge.
TEST_F(KitMaterials, TheContactOffsetRoundsABoxNoFurtherThanItself)
{
    struct Case
    {
        float offset;
        bool afterAttaching;
    } cases[] = {{0.001f, false}, {0.001f, true}, {0.01f, false}, {0.02f, true}};
    for (const Case& c : cases)
    {
        Shape* shape = physics->createShape(Geometry::Box(Vec3{0.5f, 0.5f, 0.5f}), *material);
        ASSERT_NE(shape, nullptr);
        if (!c.afterAttaching)
            shape->setContactOffset(c.offset);
        RigidStatic* box = physics->createRigidStatic(Pose());
        box->attachShape(*shape);
        scene->addActor(*box);
        if (c.afterAttaching)
            shape->setContactOffset(c.offset);
        EXPECT_FLOAT_EQ(shape->getContactOffset(), c.offset);
        const float half = std::sqrt(0.5f);
        SweepHit hit;
        ASSERT_TRUE(scene->sweepCapsule(0.25f, 0.25f, Vec3{2, 0, 2}, Vec3{-half, 0, -half}, 5.0f, nullptr, nullptr, hit));
        // The capsule's axis starts 1.5 √2 from the edge and stops at its radius.
        const float exact = 1.5f * std::sqrt(2.0f) - 0.25f;
        EXPECT_GE(hit.distance, exact - 1e-3f) << c.offset;
        EXPECT_LE(hit.distance, exact + c.offset + 1e-3f) << c.offset;
        box->release();
    }
    // An offset that is not a distance is refused and reported.
    Shape* shape = physics->createShape(Geometry::Box(Vec3{0.5f, 0.5f, 0.5f}), *material);
    const int before = errors.count;
    shape->setContactOffset(-0.01f);
    shape->setContactOffset(NAN);
    EXPECT_FLOAT_EQ(shape->getContactOffset(), 0.02f);
    EXPECT_EQ(errors.count, before + 2);
    RigidStatic* holder = physics->createRigidStatic(Pose());
    holder->attachShape(*shape);
    holder->release();
}
} // namespace
