// Joints: a fixed joint holding a body to the world, to a static actor or to another body,
// the force it applies, breaking once over its limit (reported with the joint in that step's
// results), and the refusals and releases around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics3d/KitTestWorld.h"

using namespace physics3d;

namespace
{
float Length(const Vec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

class BreakRecorder : public SimulationEventCallback
{
public:
    void onConstraintBreak(Joint* const* joints, size_t count) override
    {
        for (size_t i = 0; i < count; ++i)
        {
            Vec3 linear, angular;
            joints[i]->getForce(linear, angular);
            broken.push_back(joints[i]);
            forces.push_back(Length(linear));
        }
    }
    void onContact(const ContactPair*, size_t) override {}
    void onTrigger(const TriggerPair*, size_t) override {}
    std::vector<Joint*> broken;
    std::vector<float> forces;
};

class JointTest : public KitTestWorld
{
protected:
    void SetUp() override
    {
        KitTestWorld::SetUp();
        scene->setSimulationEventCallback(&recorder);
    }
    // A box of the given mass at (x, 5, 0).
    RigidDynamic* Hanging(float x, float mass)
    {
        RigidDynamic* box = Add(physics->createRigidDynamic(KitPoseAt(x, 5, 0)), Geometry::Box(Vec3{0.5f, 0.5f, 0.5f}));
        box->setMass(mass);
        return box;
    }
    BreakRecorder recorder;
};
} // namespace

TEST_F(JointTest, AFixedJointHoldsABodyWithTheForceOfItsWeight)
{
    struct Case
    {
        bool staticAnchor; // a static actor at (x, 6, 0) instead of the world
        float mass;
    };
    float x = 0.0f;
    for (const Case& c : {Case{false, 2.0f}, Case{true, 3.0f}})
    {
        SCOPED_TRACE(c.mass);
        RigidDynamic* box = Hanging(x, c.mass);
        RigidActor* anchor = nullptr;
        Pose anchorFrame = KitPoseAt(x, 6, 0); // the world's frame is in world space
        if (c.staticAnchor)
        {
            anchor = Add(physics->createRigidStatic(KitPoseAt(x, 6, 0)), Geometry::Box(Vec3{0.1f, 0.1f, 0.1f}));
            anchorFrame = Pose();
        }
        Joint* joint = physics->createFixedJoint(anchor, anchorFrame, box, KitPoseAt(0, 1, 0));
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->getScene(), scene);
        Step(60);
        EXPECT_NEAR(box->getGlobalPose().p.y, 5.0f, 0.01f);
        EXPECT_NEAR(box->getGlobalPose().p.x, x, 0.01f);
        Vec3 linear, angular;
        joint->getForce(linear, angular);
        EXPECT_NEAR(Length(linear), c.mass * 9.81f, 0.05f * c.mass * 9.81f);
        joint->release();
        x += 5.0f;
    }
    EXPECT_TRUE(scene->getJoints().empty());
    EXPECT_TRUE(recorder.broken.empty());
}

TEST_F(JointTest, AJointOverItsLimitBreaksOnceAndLetsGo)
{
    RigidDynamic* box = Hanging(0, 2.0f);
    Joint* joint = physics->createFixedJoint(nullptr, KitPoseAt(0, 6, 0), box, KitPoseAt(0, 1, 0));
    ASSERT_NE(joint, nullptr);
    joint->setBreakForce(30.0f, Joint::kUnbreakable);
    int tag = 7;
    joint->userData = &tag;
    Step(30);
    EXPECT_TRUE(recorder.broken.empty()) << "19.6 N is under the limit";
    EXPECT_FALSE(joint->isBroken());
    // Heavier (the body is rebuilt; the joint goes with it): 49 N is over the limit.
    box->setMass(5.0f);
    Step(1);
    ASSERT_EQ(recorder.broken.size(), 1u);
    EXPECT_EQ(recorder.broken[0], joint);
    EXPECT_EQ(recorder.broken[0]->userData, &tag);
    EXPECT_GT(recorder.forces[0], 30.0f);
    EXPECT_TRUE(joint->isBroken());
    Step(90);
    EXPECT_EQ(recorder.broken.size(), 1u) << "reported once";
    EXPECT_LT(box->getGlobalPose().p.y, 0.0f) << "the box fell";
    joint->release();
}

TEST_F(JointTest, TwoJointedBodiesMoveTogetherAndDoNotCollide)
{
    // Overlapping boxes: without the joint they would push apart.
    RigidDynamic* a = Hanging(0, 1.0f);
    RigidDynamic* b = Hanging(0.5f, 1.0f);
    Joint* joint = physics->createFixedJoint(a, KitPoseAt(0.25f, 0, 0), b, KitPoseAt(-0.25f, 0, 0));
    ASSERT_NE(joint, nullptr);
    a->setGravityEnabled(false);
    b->setGravityEnabled(false);
    a->setLinearVelocity(Vec3{1, 0, 0});
    b->setLinearVelocity(Vec3{1, 0, 0});
    Step(60);
    EXPECT_NEAR(b->getGlobalPose().p.x - a->getGlobalPose().p.x, 0.5f, 0.01f);
    EXPECT_NEAR(a->getGlobalPose().p.x, 1.0f, 0.05f);
    joint->release();
}

TEST_F(JointTest, RefusalsAndReleasedActors)
{
    RigidStatic* ground = Add(physics->createRigidStatic(Pose()), Geometry::Box(Vec3{1, 1, 1}));
    RigidDynamic* box = Hanging(0, 1.0f);
    const int before = errors.count;
    EXPECT_EQ(physics->createFixedJoint(ground, Pose(), nullptr, Pose()), nullptr) << "nothing dynamic";
    EXPECT_EQ(physics->createFixedJoint(box, Pose(), box, Pose()), nullptr) << "one actor";
    EXPECT_EQ(errors.count, before + 2);

    // Outside a scene the joint waits; once the body is in, it acts.
    RigidDynamic* loose = physics->createRigidDynamic(KitPoseAt(10, 5, 0));
    Joint* waiting = physics->createFixedJoint(nullptr, KitPoseAt(10, 5, 0), loose, Pose());
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->getScene(), nullptr);
    Shape* shape = physics->createShape(Geometry::Sphere(0.5f), *material);
    loose->attachShape(*shape);
    scene->addActor(*loose);
    EXPECT_EQ(waiting->getScene(), scene);
    Step(30);
    EXPECT_NEAR(loose->getGlobalPose().p.y, 5.0f, 0.01f);
    scene->removeActor(*loose);
    EXPECT_EQ(waiting->getScene(), nullptr);
    scene->addActor(*loose);

    // A released actor leaves its joint inert for good.
    Joint* held = physics->createFixedJoint(ground, KitPoseAt(0, 5, 0), box, Pose());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(scene->getJoints().size(), 2u);
    actors.erase(std::find(actors.begin(), actors.end(), box));
    box->release();
    EXPECT_EQ(held->getActor(1), nullptr);
    EXPECT_EQ(held->getScene(), nullptr);
    EXPECT_EQ(scene->getJoints().size(), 1u);
    Step(1);
    held->release();
    waiting->release();
    loose->release();
}
