// The 2D world's particle services over small scenes: particles swept as circles against
// boxes, the pushes they give bodies, and particles tested against a list of colliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "box2d/b2_body.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_polygon_shape.h"
#include "box2d/b2_query_proxy.h"
#include "box2d/b2_world.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/particles/ParticleCollisions2D.h"
#include "physics2d/Physics2DScene.h"

namespace
{
using namespace ParticleCollisions2D;

struct ParticleSpec
{
    int32_t index;
    Vector3f start;
    Vector2f end;
    float radius;
};

void SetLaneInt(float* batch, int group, int lane, int32_t value)
{
    std::memcpy(&batch[group * 4 + lane], &value, sizeof(value));
}

int32_t LaneInt(const float* batch, int group, int lane)
{
    int32_t value;
    std::memcpy(&value, &batch[group * 4 + lane], sizeof(value));
    return value;
}

// Collision batches of the particles; unused lanes copy the first particle's positions with
// an index no particle count reaches and no radius.
std::vector<float> CollisionBatches(const std::vector<ParticleSpec>& particles)
{
    const size_t batchCount = (particles.size() + 3) / 4;
    std::vector<float> data(batchCount * kCollisionBatchFloats, 0.0f);
    for (size_t p = 0; p < batchCount * 4; ++p)
    {
        ParticleSpec entry = particles[0];
        entry.index = 1 << 30;
        entry.radius = 0.0f;
        if (p < particles.size())
            entry = particles[p];
        float* batch = data.data() + (p / 4) * kCollisionBatchFloats;
        const int lane = int(p % 4);
        SetLaneInt(batch, kIndexGroup, lane, entry.index);
        batch[kStartXGroup * 4 + lane] = entry.start.x;
        batch[kStartYGroup * 4 + lane] = entry.start.y;
        batch[kStartZGroup * 4 + lane] = entry.start.z;
        batch[kEndXGroup * 4 + lane] = entry.end.x;
        batch[kEndYGroup * 4 + lane] = entry.end.y;
        batch[kRadiusGroup * 4 + lane] = entry.radius;
    }
    return data;
}

// The order in which the world's proxy query reports the fixtures under a box.
struct ProxyOrderRecorder : b2QueryProxyCallback
{
    std::vector<b2Fixture*> fixtures;
    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        fixtures.push_back(proxy->fixture);
        return true;
    }
};

class ParticleCollisions2DTest : public Physics2DScene
{
protected:
    BoxCollider2D* AddBox(const char* name, const Vector3f& position, int32_t bodyType = -1, uint32_t layer = 0,
                          bool trigger = false)
    {
        GameObject* go = MakeObject(name, position);
        go->SetLayer(layer);
        if (bodyType >= 0)
            AddBody(*go, bodyType)->SetGravityScale(0.0f);
        BoxCollider2D* box = Add<BoxCollider2D>(*go);
        box->SetSize(Vector2f(1.0f, 1.0f));
        box->SetIsTrigger(trigger);
        return box;
    }
    // The box's top face in world space: its core polygon's top plus the shape's skin.
    static float TopOf(const BoxCollider2D& box)
    {
        const b2Fixture* fixture = box.GetFixtures()[0];
        const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
        float top = -1e30f;
        for (int i = 0; i < polygon->m_count; ++i)
            top = std::max(top, b2Mul(fixture->GetBody()->GetTransform(), polygon->m_vertices[i]).y);
        return top + polygon->m_radius;
    }
    void Collide(const std::vector<ParticleSpec>& particles, int32_t particleCount = 100, float timeStep = 0.02f)
    {
        std::vector<float> data = CollisionBatches(particles);
        const ParticlePacketList batches{data.data(), 0, int32_t(data.size() / kCollisionBatchFloats)};
        const float step[4] = {timeStep, 0.0f, 0.0f, 0.0f};
        collisions.clear();
        forces.clear();
        manager->FindParticleCollisions(step, batches, particleCount, parameters, collisions, forces);
    }

    ParticleCollisionParameters parameters{-1, 16, 1.0f, true, false, false, false};
    dynamic_array<ParticleCollisionRecord> collisions{kMemTest};
    dynamic_array<ParticleForceRecord> forces{kMemTest};
};

// A particle falling onto a static box stops at the face: direction and normal, the start's
// depth kept, the contact just above the face (the sweep's target distance, pushed out by
// the position correction), and the collider standing in for the missing body.
TEST_F(ParticleCollisions2DTest, FallingParticleHitsTheTopFace)
{
    BoxCollider2D* box = AddBox("box", Vector3f(0.0f, 0.0f, 0.0f));
    Collide({{7, Vector3f(0.2f, 2.0f, 3.5f), Vector2f(0.2f, 0.0f), 0.1f}});
    ASSERT_EQ(collisions.size(), 1u);
    const ParticleCollisionRecord& hit = collisions[0];
    EXPECT_EQ(hit.particleIndex, 7);
    EXPECT_EQ(hit.previousPosition, Vector3f(0.2f, 2.0f, 3.5f));
    EXPECT_EQ(hit.direction, Vector3f(0.0f, -1.0f, 0.0f));
    EXPECT_NEAR(hit.normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(hit.normal.z, 0.0f);
    EXPECT_NEAR(hit.contactPosition.x, 0.2f, 1e-5f);
    EXPECT_EQ(hit.contactPosition.z, 3.5f);
    // The sweep stops 3 slops inside the touching distance; the correction gives back
    // (0.015 - 0.005) x 0.2.
    EXPECT_NEAR(hit.contactPosition.y, TopOf(*box) + 0.1f - 0.015f + 0.002f, 0.0015f);
    EXPECT_EQ(hit.colliderInstanceID, box->GetInstanceID());
    EXPECT_EQ(hit.bodyInstanceID, box->GetInstanceID());
    EXPECT_TRUE(forces.empty()) << "no body to push";
}

// Which particles collide at all: the radius floor, the live count, the layer mask, triggers
// (with the settings' switch) and dynamic bodies (with the parameters' switch).
TEST_F(ParticleCollisions2DTest, WhichParticlesAndFixturesTakePart)
{
    AddBox("ground", Vector3f(0.0f, 0.0f, 0.0f), -1, 8);
    AddBox("trigger", Vector3f(5.0f, 0.0f, 0.0f), -1, 0, true);
    AddBox("dynamic", Vector3f(10.0f, 0.0f, 0.0f), Rigidbody2D::kDynamic);

    struct Case
    {
        const char* name;
        float x;
        float radius;
        int32_t particleCount;
        int32_t layerMask;
        bool hitTriggers;
        bool collideWithDynamic;
        size_t want;
    };
    const Case cases[] = {
        {"radius at the floor", 0.0f, 0.0001f, 100, -1, true, true, 0},
        {"radius above the floor", 0.0f, 0.0002f, 100, -1, true, true, 1},
        {"index at the live count", 0.0f, 0.1f, 0, -1, true, true, 0},
        {"layer 8 masked out", 0.0f, 0.1f, 100, ~(1 << 8), true, true, 0},
        {"layer 8 asked", 0.0f, 0.1f, 100, 1 << 8, true, true, 1},
        {"trigger, settings hit triggers", 5.0f, 0.1f, 100, -1, true, true, 1},
        {"trigger, settings do not", 5.0f, 0.1f, 100, -1, false, true, 0},
        {"dynamic body asked", 10.0f, 0.1f, 100, -1, true, true, 1},
        {"dynamic body not asked", 10.0f, 0.1f, 100, -1, true, false, 0},
    };
    for (const Case& c : cases)
    {
        settings->SetQueriesHitTriggers(c.hitTriggers);
        parameters.layerMask = c.layerMask;
        parameters.collideWithDynamic = c.collideWithDynamic;
        Collide({{0, Vector3f(c.x, 2.0f, 0.0f), Vector2f(c.x, 0.0f), c.radius}}, c.particleCount);
        EXPECT_EQ(collisions.size(), c.want) << c.name;
    }
}

// A particle starting inside a box is reported at its start (time of impact 0), pushed out
// along the normal by the position correction of the penetration.
TEST_F(ParticleCollisions2DTest, ParticleStartingInsideIsPushedOutByTheCorrection)
{
    BoxCollider2D* box = AddBox("box", Vector3f(0.0f, 0.0f, 0.0f));
    const float startY = 0.45f, radius = 0.1f;
    Collide({{0, Vector3f(0.0f, startY, 0.0f), Vector2f(0.0f, -1.0f), radius}});
    ASSERT_EQ(collisions.size(), 1u);
    const ParticleCollisionRecord& hit = collisions[0];
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    const float separation = startY - TopOf(*box) - radius;
    const float correction = std::max(std::min((separation + 0.005f) * settings->GetBaumgarteScale(), 0.0f),
                                      -settings->GetMaxLinearCorrection());
    ASSERT_LT(correction, 0.0f);
    EXPECT_NEAR(hit.contactPosition.x, 0.0f, 1e-5f);
    EXPECT_NEAR(hit.contactPosition.y, startY - correction, 1e-4f);
}

// Two identical boxes at one place are hit at the same time: the one the proxy query
// reports later wins. A candidate maximum of 0 considers nothing.
TEST_F(ParticleCollisions2DTest, EqualTimesTakeTheLaterFixture)
{
    BoxCollider2D* first = AddBox("first", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D* second = AddBox("second", Vector3f(0.0f, 0.0f, 0.0f));
    ProxyOrderRecorder order;
    b2AABB everything;
    everything.lowerBound.Set(-100.0f, -100.0f);
    everything.upperBound.Set(100.0f, 100.0f);
    manager->GetPhysics2DWorld()->QueryProxies(&order, everything);
    ASSERT_EQ(order.fixtures.size(), 2u);
    const int32_t laterID = order.fixtures[1] == first->GetFixtures()[0] ? first->GetInstanceID() : second->GetInstanceID();

    Collide({{0, Vector3f(0.0f, 2.0f, 0.0f), Vector2f(0.0f, 0.0f), 0.1f}});
    ASSERT_EQ(collisions.size(), 1u);
    EXPECT_EQ(collisions[0].colliderInstanceID, laterID);

    parameters.maxCollisionShapes = 0;
    Collide({{0, Vector3f(0.0f, 2.0f, 0.0f), Vector2f(0.0f, 0.0f), 0.1f}});
    EXPECT_TRUE(collisions.empty());
}

// With the candidate maximum at 1 only the first box the proxy query reports is considered,
// even for a particle that would only hit the other.
TEST_F(ParticleCollisions2DTest, CandidateMaximumLeavesLaterFixturesOut)
{
    BoxCollider2D* left = AddBox("left", Vector3f(-3.0f, 0.0f, 0.0f));
    BoxCollider2D* right = AddBox("right", Vector3f(3.0f, 0.0f, 0.0f));
    ProxyOrderRecorder order;
    b2AABB everything;
    everything.lowerBound.Set(-100.0f, -100.0f);
    everything.upperBound.Set(100.0f, 100.0f);
    manager->GetPhysics2DWorld()->QueryProxies(&order, everything);
    ASSERT_EQ(order.fixtures.size(), 2u);
    const int32_t firstID = order.fixtures[0] == left->GetFixtures()[0] ? left->GetInstanceID() : right->GetInstanceID();

    const std::vector<ParticleSpec> particles = {{0, Vector3f(-3.0f, 2.0f, 0.0f), Vector2f(-3.0f, 0.0f), 0.1f},
                                                 {1, Vector3f(3.0f, 2.0f, 0.0f), Vector2f(3.0f, 0.0f), 0.1f}};
    Collide(particles);
    EXPECT_EQ(collisions.size(), 2u);
    parameters.maxCollisionShapes = 1;
    Collide(particles);
    ASSERT_EQ(collisions.size(), 1u);
    EXPECT_EQ(collisions[0].colliderInstanceID, firstID);
}

// The push on the hit body: only a dynamic body while the game world runs with a positive
// collider force and a positive particle step; the collision is recorded in every row.
TEST_F(ParticleCollisions2DTest, ForcesOnlyForDynamicBodiesAndPositiveSteps)
{
    BoxCollider2D* dynamicBox = AddBox("dynamic", Vector3f(0.0f, 0.0f, 0.0f), Rigidbody2D::kDynamic);
    BoxCollider2D* kinematicBox = AddBox("kinematic", Vector3f(5.0f, 0.0f, 0.0f), Rigidbody2D::kKinematic);
    BoxCollider2D* staticBox = AddBox("static", Vector3f(10.0f, 0.0f, 0.0f), Rigidbody2D::kStatic);

    struct Case
    {
        const char* name;
        BoxCollider2D* box;
        float timeStep;
        float colliderForce;
        bool running;
        size_t wantForces;
    };
    const Case cases[] = {
        {"dynamic", dynamicBox, 0.02f, 1.0f, true, 1},
        {"dynamic, step 0", dynamicBox, 0.0f, 1.0f, true, 0},
        {"dynamic, negative step", dynamicBox, -0.02f, 1.0f, true, 0},
        {"dynamic, no collider force", dynamicBox, 0.02f, 0.0f, true, 0},
        {"dynamic, game world stopped", dynamicBox, 0.02f, 1.0f, false, 0},
        {"kinematic", kinematicBox, 0.02f, 1.0f, true, 0},
        {"static", staticBox, 0.02f, 1.0f, true, 0},
    };
    for (const Case& c : cases)
    {
        SetIsGameWorldRunning(c.running);
        parameters.colliderForce = c.colliderForce;
        const float x = c.box->GetGameObject().QueryComponent<Transform>()->GetPosition().x;
        Collide({{0, Vector3f(x, 2.0f, 0.0f), Vector2f(x, 0.0f), 0.1f}}, 100, c.timeStep);
        ASSERT_EQ(collisions.size(), 1u) << c.name;
        const Rigidbody2D* body = c.box->GetAttachedRigidbody(false);
        ASSERT_NE(body, nullptr) << c.name;
        EXPECT_EQ(collisions[0].bodyInstanceID, body->GetInstanceID()) << c.name;
        EXPECT_EQ(forces.size(), c.wantForces) << c.name;
        for (const ParticleForceRecord& force : forces)
        {
            EXPECT_TRUE(std::isfinite(force.force.x) && std::isfinite(force.force.y)) << c.name;
            EXPECT_EQ(force.rigidbody, body) << c.name;
        }
    }
    SetIsGameWorldRunning(true);
}

// The force's size: the collider force, times the head-on share of the motion, the speed
// and the particle's disc area as asked; along the motion, applied at the particle's edge.
TEST_F(ParticleCollisions2DTest, ForceScalesWithAngleSpeedAndSize)
{
    AddBox("dynamic", Vector3f(0.0f, 0.0f, 0.0f), Rigidbody2D::kDynamic);
    const float radius = 0.2f, step = 0.5f;
    // From (-1, 2) to (0, 0): speed |(1, -2)| / 0.5; the head-on share 2 / sqrt(5).
    const float speed = std::sqrt(5.0f) / step;
    const float headOn = 2.0f / std::sqrt(5.0f);
    struct Case
    {
        bool angle, speed, size;
        float want;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {false, false, false, 3.0f},
        {true, false, false, 3.0f * headOn},
        {false, true, false, 3.0f * speed},
        {false, false, true, 3.0f * radius * radius * pi},
        {true, true, true, 3.0f * headOn * speed * radius * radius * pi},
    };
    parameters.colliderForce = 3.0f;
    for (const Case& c : cases)
    {
        parameters.multiplyByAngle = c.angle;
        parameters.multiplyBySpeed = c.speed;
        parameters.multiplyBySize = c.size;
        Collide({{0, Vector3f(-1.0f, 2.0f, 0.0f), Vector2f(0.0f, 0.0f), radius}}, 100, step);
        ASSERT_EQ(forces.size(), 1u);
        const ParticleForceRecord& force = forces[0];
        EXPECT_NEAR(Magnitude(force.force), c.want, c.want * 1e-4f) << c.angle << c.speed << c.size;
        EXPECT_NEAR(force.force.x * 2.0f, -force.force.y, 1e-4f) << "along the motion";
        EXPECT_EQ(force.force.z, 0.0f);
        // The particle's edge towards the box: its centre at the impact less the radius
        // along the normal, which is the top face's.
        ASSERT_EQ(collisions.size(), 1u);
        EXPECT_NEAR(force.position.y, collisions[0].contactPosition.y - radius, 0.005f);
    }
}

// Applying the records wakes a sleeping dynamic body and pushes it (off its centre, so it
// also turns); records of bodies without a dynamic Box2D body are passed over.
TEST_F(ParticleCollisions2DTest, ApplyParticleForcesWakesAndPushesDynamicBodies)
{
    manager->SetGravity(0.0f, 0.0f);
    BoxCollider2D* dynamicBox = AddBox("dynamic", Vector3f(0.0f, 0.0f, 0.0f), Rigidbody2D::kDynamic);
    BoxCollider2D* staticBox = AddBox("static", Vector3f(5.0f, 0.0f, 0.0f), Rigidbody2D::kStatic);
    Rigidbody2D* body = dynamicBox->GetAttachedRigidbody(false);
    Rigidbody2D* still = staticBox->GetAttachedRigidbody(false);
    body->GetBody()->SetAwake(false);
    ASSERT_FALSE(body->GetBody()->IsAwake());

    dynamic_array<ParticleForceRecord> records(kMemTest);
    records.push_back(ParticleForceRecord{Vector3f(10.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.5f, 0.0f), body});
    records.push_back(ParticleForceRecord{Vector3f(10.0f, 0.0f, 0.0f), Vector3f(5.0f, 0.5f, 0.0f), still});
    records.push_back(ParticleForceRecord{Vector3f(10.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), nullptr});
    manager->ApplyParticleForces(records);
    EXPECT_TRUE(body->GetBody()->IsAwake());
    Step();
    EXPECT_GT(body->GetBody()->GetLinearVelocity().x, 0.0f);
    EXPECT_LT(body->GetBody()->GetAngularVelocity(), 0.0f) << "pushed above its centre, it turns clockwise";
    EXPECT_EQ(still->GetBody()->GetLinearVelocity().x, 0.0f);
}

// The inside test: a lane is flagged when its first position is in a listed collider or its
// segment crosses one; flags are set, never cleared; unlisted colliders do not count.
TEST_F(ParticleCollisions2DTest, FindParticlesInCollidersFlagsLanesInOrCrossing)
{
    BoxCollider2D* listed = AddBox("listed", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox("unlisted", Vector3f(5.0f, 0.0f, 0.0f));
    struct Lane
    {
        Vector2f first, second;
        int32_t before, want;
    };
    const Lane lanes[8] = {
        {Vector2f(0.1f, 0.1f), Vector2f(0.1f, 0.1f), 0, 1},   // inside, not moving
        {Vector2f(-2.0f, 0.0f), Vector2f(2.0f, 0.0f), 0, 1},  // crossing
        {Vector2f(-2.0f, 2.0f), Vector2f(2.0f, 2.0f), 0, 0},  // passing above
        {Vector2f(-2.0f, 2.0f), Vector2f(2.0f, 2.0f), 1, 1},  // set before, kept
        {Vector2f(5.0f, 0.0f), Vector2f(5.0f, 0.0f), 0, 0},   // inside the unlisted box
        {Vector2f(-2.0f, 0.0f), Vector2f(-1.0f, 0.0f), 0, 0}, // stopping short
        {Vector2f(0.0f, 2.0f), Vector2f(0.0f, 0.3f), 0, 1},   // ending inside
        {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 2.0f), 0, 1},   // leaving
    };
    std::vector<float> data(2 * kInsideBatchFloats, 0.0f);
    for (int l = 0; l < 8; ++l)
    {
        float* batch = data.data() + (l / 4) * kInsideBatchFloats;
        const int lane = l % 4;
        batch[kFirstXGroup * 4 + lane] = lanes[l].first.x;
        batch[kFirstYGroup * 4 + lane] = lanes[l].first.y;
        batch[kSecondXGroup * 4 + lane] = lanes[l].second.x;
        batch[kSecondYGroup * 4 + lane] = lanes[l].second.y;
        SetLaneInt(batch, kResultGroup, lane, lanes[l].before);
    }
    Tolva::Component* colliders[] = {nullptr, listed};
    manager->FindParticlesInColliders(ParticlePacketList{data.data(), 0, 2}, colliders, 2);
    for (int l = 0; l < 8; ++l)
        EXPECT_EQ(LaneInt(data.data() + (l / 4) * kInsideBatchFloats, kResultGroup, l % 4), lanes[l].want) << "lane " << l;
}

// An empty world answers nothing.
TEST_F(ParticleCollisions2DTest, EmptyWorldAnswersNothing)
{
    ASSERT_TRUE(manager->IsWorldEmpty());
    Collide({{0, Vector3f(0.0f, 2.0f, 0.0f), Vector2f(0.0f, 0.0f), 0.1f}});
    EXPECT_TRUE(collisions.empty());
}
} // namespace
