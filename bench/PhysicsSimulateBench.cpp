// One simulation step of 500 boxes resting on a plane: PhysicsManager::Simulate (through the
// kit layer, its pair tracking and the step's refusals and bookkeeping) against stepping a
// world of the same bodies in the simulation library directly. Both sides run the same
// number of steps per round, interleaved. "ratio" is the manager's time over the library's
// (goal: at most 1.3).
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "objects/base/ObjectModel.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/settings/PhysicsManager.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Physics.h"

namespace
{
// Builds the same scene twice, a ground slab with a 25 by 20 grid of unit boxes: once as kit
// actors in the manager's scene and once as Bullet bodies in DirectWorld. BoxX and BoxZ place the
// boxes for both, so the two solvers meet the same contacts. Each benchmark round then advances
// both worlds by ten steps of 0.02 s. Teardown goes inwards out: the direct world first, then the
// actors, the manager and the object model.
constexpr int kBoxes = 500;
constexpr int kColumns = 25;
constexpr float kStep = 0.02f;
constexpr int kStepsPerRound = 10;

// Columns 0 to 24 run from x = -18 to x = 18. A 1.5 spacing between boxes 1 wide leaves gaps of
// 0.5, so neighbours don't touch and each box has contacts with the ground alone.
float BoxX(int i)
{
    return float(i % kColumns) * 1.5f - 18.0f;
}
float BoxZ(int i)
{
    // The integer division picks the row before the conversion to float: box 499 is in row 19, at
    // z = 13.5. The whole grid therefore lies well within the ground's half extent of 50.
    return float(i / kColumns) * 1.5f - 15.0f;
}

// Bullet keeps raw pointers to the parts it is given, so this struct owns them all. Members are
// declared in the order they depend on each other, because destruction runs in reverse and the
// world must go before its solver, broadphase, dispatcher and configuration.
struct DirectWorld
{
    DirectWorld()
    {
        configuration = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          configuration.get());
        world->setGravity(btVector3(0, -9.81f, 0));
        groundShape = std::make_unique<btBoxShape>(btVector3(50, 0.5f, 50));
        ground = std::make_unique<btCollisionObject>();
        ground->setCollisionShape(groundShape.get());
        // With a half height of 0.5, a centre at y = -0.5 puts the top face at y = 0, just where
        // boxes centred at y = 0.5 have their undersides.
        ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world->addCollisionObject(ground.get());
        boxShape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        btVector3 inertia;
        // btVector3's default constructor sets nothing, so this call must fill the inertia before
        // the bodies use it.
        boxShape->calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kBoxes; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, boxShape.get(), inertia);
            // With no motion state (the nullptr above), the body takes its starting pose from this
            // field.
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(BoxX(i), 0.5f, BoxZ(i)));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world->addRigidBody(bodies.back().get());
        }
    }
    // The bodies vector is declared last and so destroyed first, while the world still exists.
    // Taking everything out here keeps the world from holding pointers to dead objects.
    ~DirectWorld()
    {
        for (auto& body : bodies)
            world->removeRigidBody(body.get());
        world->removeCollisionObject(ground.get());
    }
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btCollisionShape> groundShape;
    std::unique_ptr<btCollisionObject> ground;
    std::unique_ptr<btCollisionShape> boxShape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

void BM_ManagerSimulateOverDirectStep(benchmark::State& state)
{
    InitializeObjectModel([] { RegisterPhysicsClasses(); });
    {
        auto* manager = static_cast<PhysicsManager*>(Object::Produce(
            TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        physics3d::Physics& physics = *GetKitPhysics();
        physics3d::Scene& scene = *GetPhysicsScene();
        std::vector<physics3d::RigidActor*> actors;
        physics3d::Pose groundPose;
        groundPose.p.y = -0.5f;
        actors.push_back(physics.createRigidStatic(groundPose));
        actors.back()->attachShape(
            *physics.createShape(physics3d::Geometry::Box(physics3d::Vec3{50, 0.5f, 50}), *GetDefaultPhysicsMaterial()));
        for (int i = 0; i < kBoxes; ++i)
        {
            physics3d::Pose pose;
            pose.p = physics3d::Vec3{BoxX(i), 0.5f, BoxZ(i)};
            actors.push_back(physics.createRigidDynamic(pose));
            actors.back()->attachShape(*physics.createShape(physics3d::Geometry::Box(physics3d::Vec3{0.5f, 0.5f, 0.5f}),
                                                            *GetDefaultPhysicsMaterial()));
        }
        for (physics3d::RigidActor* actor : actors)
            scene.addActor(*actor);
        {
            DirectWorld direct;
            bench::SideBySide sides;
            for (auto _ : state)
                sides.Round(
                    [&] {
                        for (int i = 0; i < kStepsPerRound; ++i)
                            manager->Simulate(kStep);
                    },
                    [&] {
                        // Zero substeps makes Bullet advance once by exactly the time passed in,
                        // without its accumulator or interpolation, so one call is one step.
                        for (int i = 0; i < kStepsPerRound; ++i)
                            direct.world->stepSimulation(kStep, 0, kStep);
                    });
            sides.Report(state);
        }
        for (physics3d::RigidActor* actor : actors)
            actor->release();
        DestroySingleObject(manager);
    }
    CleanupObjectModel();
}
} // namespace

// The fixed count gives each side 60 × 10 = 600 steps, or 12 simulated seconds, from a single
// setup.
BENCHMARK(BM_ManagerSimulateOverDirectStep)->Iterations(60);
TOLVA_BENCHMARK_MAIN()
