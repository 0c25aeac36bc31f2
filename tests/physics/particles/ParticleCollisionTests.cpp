// The particle queries: packets swept against the scene's colliders (records, the start-inside
// case, triggers, forces on bodies) and packets tested against a list of colliders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/particles/ParticleCollision.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Physics.h"

using namespace physicstest;

namespace
{
struct Particle
{
    int32_t index;
    Vector3f previous;
    Vector3f next;
    float radius;
};

// Packets of four lanes; unused lanes hold still particles far away with index past the live
// count.
std::vector<float> Packets(const std::vector<Particle>& particles, int floatsPerPacket)
{
    const size_t count = (particles.size() + 3) / 4;
    std::vector<float> data(count * size_t(floatsPerPacket), 0.0f);
    for (size_t p = 0; p < count * 4; ++p)
    {
        Particle particle = p < particles.size() ? particles[p]
                                                 : Particle{1000, Vector3f(0, 500, 0), Vector3f(0, 500, 0), 0.1f};
        float* packet = &data[(p / 4) * size_t(floatsPerPacket)];
        const int lane = int(p % 4);
        std::memcpy(&packet[lane], &particle.index, 4);
        const float values[7] = {particle.previous.x, particle.previous.y, particle.previous.z, particle.next.x,
                                 particle.next.y,     particle.next.z,     particle.radius};
        for (int v = 0; v < 7; ++v)
            packet[(v + 1) * 4 + lane] = values[v];
    }
    return data;
}

class ParticleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGameManagerByIndex(kPhysicsManagerIndex, manager.manager);
        // A unit box at the origin, a trigger box at x 10 and a box on a body at x 20.
        box = Box(Vector3f(0, 0, 0));
        trigger = Box(Vector3f(10, 0, 0));
        trigger->SetIsTrigger(true);
        bodyBox = Box(Vector3f(20, 0, 0));
        body = static_cast<Rigidbody*>(AddComponentUnchecked(*bodyBox->GetGameObjectPtr(), TypeOf<Rigidbody>()));
        body->SetUseGravity(false);
        parameters = ParticleCollisionParameters{-1, 16, 1.0f, true, false, false, false};
    }
    void TearDown() override
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = PPtrToObject(*it))
                DestroyObjectChecked(o);
        SetIsGameWorldRunning(false);
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
    }
    BoxCollider* Box(const Vector3f& position)
    {
        GameObject* go = CreateGameObjectWithComponents("box", true, {"Transform"});
        objects.push_back(go->GetInstanceID());
        go->GetTransform().SetPosition(position);
        return static_cast<BoxCollider*>(AddComponentUnchecked(*go, TypeOf<BoxCollider>()));
    }
    void Collide(const std::vector<Particle>& particles, int32_t live = 100)
    {
        std::vector<float> data = Packets(particles, ParticleCollision::kWorldPacketFloats);
        const ParticlePacketList list{data.data(), 0, int32_t(data.size() / ParticleCollision::kWorldPacketFloats)};
        const float time[1] = {0.5f};
        collisions.clear();
        forces.clear();
        ParticleCollision::WorldCollision(time, list, live, parameters, collisions, forces);
    }

    ManagerObject manager;
    std::vector<int32_t> objects;
    BoxCollider *box = nullptr, *trigger = nullptr, *bodyBox = nullptr;
    Rigidbody* body = nullptr;
    ParticleCollisionParameters parameters;
    dynamic_array<ParticleCollisionRecord> collisions{kMemTest};
    dynamic_array<ParticleForceRecord> forces{kMemTest};
};
} // namespace

TEST_F(ParticleFixture, AParticleMovingIntoABoxStopsAtItsSurface)
{
    Collide({{7, Vector3f(0, 3, 0), Vector3f(0, 0, 0), 0.1f}});
    ASSERT_EQ(collisions.size(), 1u);
    const ParticleCollisionRecord& record = collisions[0];
    EXPECT_EQ(record.particleIndex, 7);
    EXPECT_EQ(record.colliderInstanceID, box->GetInstanceID());
    EXPECT_EQ(record.bodyInstanceID, box->GetInstanceID());
    EXPECT_NEAR(record.direction.y, -1.0f, 1e-6f);
    EXPECT_NEAR(record.normal.y, 1.0f, 1e-3f);
    // The centre where the particle touches: its radius above the face (the swept sphere is a
    // skin smaller, and the contact is put back by that skin).
    EXPECT_NEAR(record.contactPosition.y, 0.6f, 1e-3f);
    // Past the live count nothing is swept; a maximum of 0 shapes gives nothing.
    Collide({{7, Vector3f(0, 3, 0), Vector3f(0, 0, 0), 0.1f}}, 7);
    EXPECT_EQ(collisions.size(), 0u);
    parameters.maxCollisionShapes = 0;
    Collide({{7, Vector3f(0, 3, 0), Vector3f(0, 0, 0), 0.1f}});
    EXPECT_EQ(collisions.size(), 0u);
}

TEST_F(ParticleFixture, AStillParticleStartingInsideGetsTheNegatedNormal)
{
    Collide({{1, Vector3f(0, 0.45f, 0), Vector3f(0, 0.45f, 0), 0.1f}});
    ASSERT_EQ(collisions.size(), 1u);
    const ParticleCollisionRecord& record = collisions[0];
    EXPECT_EQ(record.direction, Vector3f(0, 0, 0));
    // The way out is up: the recorded normal points down, and the contact lies a penetration
    // plus a skin past the start along the way out.
    EXPECT_NEAR(record.normal.y, -1.0f, 1e-3f);
    const float skin = 0.151f * 0.1f;
    const float depth = 0.05f + (0.1f - skin);
    EXPECT_NEAR(record.contactPosition.y, 0.45f + (depth + skin), 2e-3f);
}

TEST_F(ParticleFixture, TriggersNeverStopParticlesAndForcesReachDynamicBodies)
{
    SetIsGameWorldRunning(true);
    Collide({{0, Vector3f(10, 3, 0), Vector3f(10, 0, 0), 0.1f}});
    EXPECT_EQ(collisions.size(), 0u);

    struct Case
    {
        bool bySize;
        bool bySpeed;
        bool byAngle;
        bool kinematic;
        Vector3f from, to;
        float expected;
    };
    const Vector3f above(20, 3, 0), onTop(20, 0, 0);
    // Velocity 6 m/s straight down (3 m in a 0.5 s step); the slanted one meets the top face
    // at 45 degrees, in its middle.
    const Case cases[] = {
        {false, false, false, false, above, onTop, 1.0f},
        {true, false, false, false, above, onTop, 0.5235988f},
        {false, true, false, false, above, onTop, 6.0f},
        {false, false, true, false, above, onTop, 1.0f},
        {false, false, true, false, Vector3f(17.5f, 3.5f, 0), Vector3f(20.5f, 0.5f, 0), 0.7071068f},
        {false, false, false, true, above, onTop, -1.0f},
    };
    for (const Case& c : cases)
    {
        parameters.multiplyBySize = c.bySize;
        parameters.multiplyBySpeed = c.bySpeed;
        parameters.multiplyByAngle = c.byAngle;
        body->SetIsKinematic(c.kinematic);
        Collide({{0, c.from, c.to, 0.5f}});
        ASSERT_EQ(collisions.size(), 1u);
        EXPECT_EQ(collisions[0].bodyInstanceID, body->GetInstanceID());
        if (c.expected < 0.0f)
        {
            EXPECT_EQ(forces.size(), 0u);
            continue;
        }
        ASSERT_EQ(forces.size(), 1u);
        // Along the particle's travel, scaled by the factors asked for.
        const Vector3f travel = c.to - c.from;
        const Vector3f expected = travel / Magnitude(travel) * c.expected;
        EXPECT_NEAR(forces[0].force.x, expected.x, 1e-3f);
        EXPECT_NEAR(forces[0].force.y, expected.y, 1e-3f);
        EXPECT_EQ(forces[0].rigidbody, body);
    }
    parameters.multiplyByAngle = false;
    body->SetIsKinematic(false);
    Collide({{0, Vector3f(20, 3, 0), Vector3f(20, 0, 0), 0.5f}});
    ASSERT_EQ(forces.size(), 1u);
    ParticleCollision::ApplyForces(forces);
    manager->Simulate(0.02f);
    EXPECT_LT(body->GetVelocity().y, 0.0f);
}

TEST_F(ParticleFixture, TriggerTestMarksParticlesThatMeetTheColliders)
{
    std::vector<float> data = Packets({{0, Vector3f(10, 3, 0), Vector3f(10, 0, 0), 0.1f},
                                       {1, Vector3f(10, 0.2f, 0), Vector3f(10, 0.2f, 0), 0.1f},
                                       {2, Vector3f(13, 3, 0), Vector3f(13, 0, 0), 0.1f},
                                       {3, Vector3f(10, 2, 0), Vector3f(10, 2, 0), 0.1f}},
                                      ParticleCollision::kTriggerPacketFloats);
    const ParticlePacketList list{data.data(), 0, 1};
    Tolva::Component* colliders[] = {trigger};
    ParticleCollision::TriggerTest(list, colliders, 1);
    int32_t results[4];
    std::memcpy(results, &data[32], sizeof(results));
    EXPECT_EQ(results[0], 1); // passes through
    EXPECT_EQ(results[1], 1); // still, inside
    EXPECT_EQ(results[2], 0); // beside it
    EXPECT_EQ(results[3], 0); // still, above
}

TEST_F(ParticleFixture, HeightFieldsTakeTheLastPlacesOfAFullShapeList)
{
    // A flat height field across the unit box, just under its top, standing in for a terrain
    // collider through a box collider far away; and three more boxes where the particle falls.
    std::vector<physics3d::HeightFieldSample> samples(4);
    physics3d::HeightFieldDesc description;
    description.nbRows = 2;
    description.nbColumns = 2;
    description.samples = samples.data();
    physics3d::HeightField* field = GetKitPhysics()->createHeightField(description);
    ASSERT_NE(field, nullptr);
    physics3d::Shape* shape = GetKitPhysics()->createShape(physics3d::Geometry::Heights(field, 1.0f, 4.0f, 4.0f),
                                                           *GetDefaultPhysicsMaterial());
    field->release();
    ASSERT_NE(shape, nullptr);
    BoxCollider* terrain = Box(Vector3f(0, 100, 0));
    shape->userData = terrain;
    physics3d::Pose pose;
    pose.p = physics3d::Vec3{-2.0f, 0.4f, -2.0f};
    physics3d::RigidStatic* ground = GetKitPhysics()->createRigidStatic(pose);
    ground->attachShape(*shape);
    GetPhysicsScene()->addActor(*ground);
    for (float y : {-0.5f, -1.0f, -1.5f})
        Box(Vector3f(0, y, 0));

    // Room for one shape: the height field takes it.
    const Particle falling{7, Vector3f(0, 3, 0), Vector3f(0, 0, 0), 0.1f};
    parameters.maxCollisionShapes = 1;
    Collide({falling});
    ASSERT_EQ(collisions.size(), 1u);
    EXPECT_EQ(collisions[0].colliderInstanceID, terrain->GetInstanceID());
    EXPECT_NEAR(collisions[0].contactPosition.y, 0.5f, 1e-3f);
    // Room for all: the box's top is met first.
    parameters.maxCollisionShapes = 8;
    Collide({falling});
    ASSERT_EQ(collisions.size(), 1u);
    EXPECT_EQ(collisions[0].colliderInstanceID, box->GetInstanceID());
    ground->release();
}
