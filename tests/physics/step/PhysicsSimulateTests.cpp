// PhysicsManager::Simulate: the two refusals, a static-only scene, a step with a body run
// inline and as a job of the main queue, and a step asked for from inside a step's report.
#include <gtest/gtest.h>

#include "core/jobs/JobSystem.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Physics.h"
#include "support/LogCapture.h"

using namespace physicstest;

namespace
{
// The log text is matched as a whole, so a change of wording in the manager must be made here too.
constexpr const char* kNegative =
    "Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run.";
constexpr const char* kFromCallback =
    "Physics.Simulate(...) was called from a physics callback. This is not supported as it can cause many side "
    "effects therefore the simulation was not run.";

// Actors that the tests add are recorded in a list and released in TearDown, which gtest runs
// before the fixture's members are destroyed, so the manager still exists at that moment.
class SceneFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (physics3d::RigidActor* actor : actors)
            actor->release();
    }
    // The shape gets its filter data before it is attached, and the actor gets its pose and shape
    // before it enters the scene, so the first step already sees the final setup.
    physics3d::RigidActor* Add(physics3d::RigidActor* actor, const physics3d::Geometry& geometry, float y)
    {
        physics3d::Pose pose;
        pose.p.y = y;
        actor->setGlobalPose(pose);
        physics3d::Shape* shape = GetKitPhysics()->createShape(geometry, *GetDefaultPhysicsMaterial());
        // Word0 asks the pair filter for enter and exit reports.
        physics3d::FilterData data;
        data.word0 = 0x21400;
        shape->setSimulationFilterData(data);
        actor->attachShape(*shape);
        GetPhysicsScene()->addActor(*actor);
        actors.push_back(actor);
        return actor;
    }
    physics3d::RigidDynamic* AddBall(float y)
    {
        return static_cast<physics3d::RigidDynamic*>(
            Add(GetKitPhysics()->createRigidDynamic(physics3d::Pose()), physics3d::Geometry::Sphere(0.5f), y));
    }
    void AddGround()
    {
        // The box is given by half extents: 0.5 high around a centre at y = -0.5, its top lies at
        // y = 0. A ball of radius 0.5 therefore rests with its centre at y = 0.5.
        Add(GetKitPhysics()->createRigidStatic(physics3d::Pose()), physics3d::Geometry::Box(physics3d::Vec3{5, 0.5f, 5}),
            -0.5f);
    }
    ManagerObject manager;
    std::vector<physics3d::RigidActor*> actors;
};
} // namespace

TEST_F(SceneFixture, RefusalsAndAStaticOnlySceneRunNothing)
{
    LogCapture log;
    manager->Simulate(-0.02f);
    // Zero is refused with the same message as a negative time, hence the count of two.
    manager->Simulate(0.0f);
    EXPECT_EQ(log.Count(kNegative), 2u);
    EXPECT_EQ(log.Levels(), (std::vector<int>{2, 2}));

    AddGround();
    manager->Simulate(0.02f);
    // With only a static body, no step is recorded: the last step stays 0 although 0.02 was asked
    // for.
    EXPECT_FLOAT_EQ(manager->GetLastSimulationStep(), 0.0f);
    EXPECT_FALSE(manager->IsInSimulation());
}

TEST_F(SceneFixture, AStepMovesBodiesInlineAndAsAJobOfTheMainQueue)
{
    AddGround();
    physics3d::RigidDynamic* ball = AddBall(5.0f);
    manager->Simulate(0.02f);
    EXPECT_FLOAT_EQ(manager->GetLastSimulationStep(), 0.02f);
    const float afterOne = ball->getGlobalPose().p.y;
    EXPECT_LT(afterOne, 5.0f);

    // The queue is created only now, so the step above ran without one and the steps below run
    // with it.
    CreateMainJobQueue("Physics Test Jobs", "Worker Thread", 2);
    // 200 steps of 0.02 make four seconds, time for the ball to fall and settle on the ground.
    for (int i = 0; i < 200; ++i)
        manager->Simulate(0.02f);
    CleanupJobSystem();
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.02f);
}

TEST_F(SceneFixture, AStepAskedForFromAReportIsRefused)
{
    struct Reentering : physics3d::SimulationEventCallback
    {
        void onContact(const physics3d::ContactPair*, size_t) override
        {
            manager->Simulate(0.02f);
            // Counted after Simulate has come back, so each count stands for one finished nested
            // call and can be compared with the number of log lines.
            ++calls;
        }
        void onTrigger(const physics3d::TriggerPair*, size_t) override {}
        PhysicsManager* manager = nullptr;
        int calls = 0;
    } callback;
    callback.manager = manager.manager;
    AddGround();
    // At y = 0.5 the ball just touches the ground's top, so a single step is enough to produce a
    // contact report.
    physics3d::RigidDynamic* ball = AddBall(0.5f);
    (void)ball;
    GetPhysicsScene()->setSimulationEventCallback(&callback);
    LogCapture log;
    manager->Simulate(0.02f);
    // The callback is a local object. It is taken out of the scene before ASSERT_GE, which may
    // leave the function early and would otherwise leave the scene pointing at a dead object.
    GetPhysicsScene()->setSimulationEventCallback(manager->GetSimulationEventCallback());
    ASSERT_GE(callback.calls, 1);
    EXPECT_EQ(log.Count(kFromCallback), size_t(callback.calls));
    EXPECT_FALSE(manager->IsInSimulation());
}
