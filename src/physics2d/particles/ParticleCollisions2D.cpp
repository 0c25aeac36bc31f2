/*
 * Sweeps particle circles, packed four to a batch, against the fixtures of the Box2D world and
 * records where they hit and how hard they push. One world query over a box around all the
 * particles gathers candidate fixtures; each batch is then narrowed by swept boxes, and each
 * remaining lane takes its earliest impact and a temporary contact for the normal. Pushes are only
 * recorded during the search and reach the bodies through a separate later call, so the
 * rigidbodies in the records must still exist then. A further entry point marks particles that lie
 * in, or cross into, given colliders by writing into the batches themselves.
 */
#include "physics2d/particles/ParticleCollisions2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "box2d/b2_block_allocator.h"
#include "box2d/b2_body.h"
#include "box2d/b2_circle_shape.h"
#include "box2d/b2_collision.h"
#include "box2d/b2_common.h"
#include "box2d/b2_contact.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_query_proxy.h"
#include "box2d/b2_time_of_impact.h"
#include "box2d/b2_world.h"
#include "core/memory/MemLabel.h"
#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/world/PhysicsManager2D.h"

namespace ParticleCollisions2D
{
namespace
{
constexpr float kQueryMargin = 1e-5f;
// Shorter moves get a zero direction instead of a division by a length close to zero.
constexpr float kShortestDirection = 1e-5f;
// A separation below this is a penetration the position solver would correct.
constexpr float kPenetrationSeparation = 1.1920929e-6f;
constexpr float kPi = 3.14159265f;

// One lane of a batch: group g of lane i is float g * 4 + i.
struct ParticleLane2D
{
    const float* batch;
    int lane;
    float Get(int group) const { return batch[group * 4 + lane]; }
    // The slot holds the bits of an integer, not a float value, so the bytes are copied; a numeric
    // conversion would give a different number.
    int32_t GetInt(int group) const
    {
        int32_t value;
        std::memcpy(&value, &batch[group * 4 + lane], sizeof(value));
        return value;
    }
};

// Inclusive on all sides: a box ending at x = 1 touches one starting at x = 1.
bool BoxesTouch(const b2AABB& a, const b2AABB& b)
{
    return a.lowerBound.x <= b.upperBound.x && b.lowerBound.x <= a.upperBound.x && a.lowerBound.y <= b.upperBound.y &&
           b.lowerBound.y <= a.upperBound.y;
}

Collider2D* ParticleColliderOf(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

// The particle's side of a temporary contact: a fixture that belongs to no body's list and
// only carries the particle's circle (b2Fixture's constructor is for Box2D's own use).
class ParticleFixture2D : public b2Fixture
{
public:
    // The shape is borrowed, not owned, and must outlive the fixture. Friction, restitution and
    // threshold need values because the b2Contact constructor mixes those of both fixtures.
    ParticleFixture2D(b2Shape* shape, b2Body* body)
    {
        m_shape = shape;
        m_body = body;
        m_friction = 0.0f;
        m_restitution = 0.0f;
        m_restitutionThreshold = 0.0f;
        m_isSensor = false;
    }
};

// The proxy query over the box around every particle: collects the fixtures (per child) a
// particle may hit, up to the candidate maximum.
class FindParticleCollisions2D : public b2QueryProxyCallback
{
public:
    struct Candidate
    {
        b2AABB box;
        b2Fixture* fixture;
        // A chain shape has one proxy per child, so the same fixture can appear several times,
        // each time using up one place of the maximum.
        int32_t childIndex;
        // Valid for the current batch only; FlagLanes rewrites it for the next one.
        bool lanes[4];
    };

    FindParticleCollisions2D(const b2AABB& box, int32_t particleCount, const ParticleCollisionParameters& parameters,
                             bool hitTriggers)
        : m_Box(box), m_ParticleCount(particleCount), m_Candidates(kMemTempAlloc), m_Parameters(parameters),
          m_HitTriggers(hitTriggers)
    {
    }

    // Returning true continues the query and false ends it, so a rejected fixture must return
    // true.
    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        b2Fixture* fixture = proxy->fixture;
        if (fixture->GetBody()->GetType() == b2_dynamicBody && !m_Parameters.collideWithDynamic)
            return true;
        if (fixture->IsSensor() && !m_HitTriggers)
            return true;
        const Collider2D* collider = ParticleColliderOf(fixture);
        if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
            return true;
        const uint32_t layer = collider->GetGameObjectPtr()->GetLayer();
        // The & 31 keeps the shift within the width of the mask. Layer 8 tests bit 0x100.
        if ((uint32_t(m_Parameters.layerMask) & (1u << (layer & 31u))) == 0)
            return true;
        m_Candidates.push_back(Candidate{proxy->aabb, fixture, proxy->childIndex, {false, false, false, false}});
        // The count is tested after the push: with a maximum of 2, the second candidate ends the
        // query. Which fixtures make it depends on the order the query reports them in, not on
        // their distance to a particle.
        return int32_t(m_Candidates.size()) < m_Parameters.maxCollisionShapes;
    }

    void Run(b2World& world, const float* stepInformation, const ParticlePacketList& batches,
             dynamic_array<ParticleCollisionRecord>& collisions, dynamic_array<ParticleForceRecord>& forces);

private:
    bool FlagLanes(const float* batch);
    void CollideLane(const ParticleLane2D& lane, float timeStep, dynamic_array<ParticleCollisionRecord>& collisions,
                     dynamic_array<ParticleForceRecord>& forces);

    b2AABB m_Box;
    int32_t m_ParticleCount;
    dynamic_array<Candidate> m_Candidates;
    ParticleCollisionParameters m_Parameters;
    bool m_HitTriggers;
    b2BlockAllocator m_ContactAllocator;
};

// Flags, per candidate, the lanes whose swept box (grown by the batch's largest radius)
// touches the candidate's box; false when no lane is flagged.
bool FindParticleCollisions2D::FlagLanes(const float* batch)
{
    // One radius serves all four lanes. That can only flag too many candidates, never too few, and
    // the time of impact sorts them out with the lane's own radius.
    float radius = 0.0f;
    for (int i = 0; i < 4; ++i)
        radius = std::max(radius, ParticleLane2D{batch, i}.Get(kRadiusGroup));
    b2AABB swept[4];
    for (int i = 0; i < 4; ++i)
    {
        const ParticleLane2D lane{batch, i};
        const float sx = lane.Get(kStartXGroup), sy = lane.Get(kStartYGroup);
        const float ex = lane.Get(kEndXGroup), ey = lane.Get(kEndYGroup);
        swept[i].lowerBound.Set(std::min(sx, ex) - radius, std::min(sy, ey) - radius);
        swept[i].upperBound.Set(std::max(sx, ex) + radius, std::max(sy, ey) + radius);
    }
    bool any = false;
    for (Candidate& candidate : m_Candidates)
        for (int i = 0; i < 4; ++i)
        {
            // No early exit once a lane is flagged, as each flag has to be overwritten or the last
            // batch's value would remain.
            candidate.lanes[i] = BoxesTouch(swept[i], candidate.box);
            any = any || candidate.lanes[i];
        }
    return any;
}

void FindParticleCollisions2D::CollideLane(const ParticleLane2D& lane, float timeStep,
                                           dynamic_array<ParticleCollisionRecord>& collisions,
                                           dynamic_array<ParticleForceRecord>& forces)
{
    const float radius = lane.Get(kRadiusGroup);
    const b2Vec2 start(lane.Get(kStartXGroup), lane.Get(kStartYGroup));
    const b2Vec2 end(lane.Get(kEndXGroup), lane.Get(kEndYGroup));
    b2CircleShape circle;
    circle.m_radius = radius;
    // The circle sits at its own origin, so the centre of sweep A is the particle's position.
    circle.m_p.SetZero();

    // The earliest impact of the circle moving from start to end, each candidate's body held
    // where it is; of equal times the later candidate wins.
    float best = 1.0f;
    const Candidate* hit = nullptr;
    for (const Candidate& candidate : m_Candidates)
    {
        if (!candidate.lanes[lane.lane])
            continue;
        const b2Body* body = candidate.fixture->GetBody();
        b2TOIInput input;
        input.proxyA.Set(&circle, 0);
        input.proxyB.Set(candidate.fixture->GetShape(), candidate.childIndex);
        input.sweepA.localCenter.SetZero();
        input.sweepA.c0 = start;
        input.sweepA.c = end;
        input.sweepA.a0 = input.sweepA.a = 0.0f;
        input.sweepA.alpha0 = 0.0f;
        input.sweepB.localCenter = body->GetLocalCenter();
        // Equal start and end values hold the body still, so the resulting time is a fraction of
        // the particle's own path.
        input.sweepB.c0 = input.sweepB.c = body->GetWorldCenter();
        input.sweepB.a0 = input.sweepB.a = body->GetAngle();
        input.sweepB.alpha0 = 0.0f;
        input.tMax = 1.0f;
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        // An overlap at the start counts as a hit at time 0. Failed and separated results are
        // ignored. Times 0.7, 0.3 and 0.5 leave 0.3 as the best.
        if ((output.state == b2TOIOutput::e_overlapped || output.state == b2TOIOutput::e_touching) && output.t <= best)
        {
            best = output.t;
            hit = &candidate;
        }
    }
    if (hit == nullptr)
        return;

    // A path from (0, 0) to (4, 0) with best = 0.25 gives (1, 0).
    const b2Vec2 impact = start + best * (end - start);
    b2Fixture* fixture = hit->fixture;
    b2Body* body = fixture->GetBody();
    // The particle has no body of its own, so the collider's body stands in for it; the poses are
    // passed to Evaluate separately and do not come from this body.
    ParticleFixture2D particle(&circle, body);
    // Created directly and not through the world's contact manager, so the contact never joins the
    // world's lists and has to be destroyed below.
    b2Contact* contact = b2Contact::Create(&particle, 0, fixture, hit->childIndex, &m_ContactAllocator);
    if (contact == nullptr)
        return;
    // The contact may have put the particle second.
    const bool particleFirst = contact->GetFixtureA() == &particle;
    const b2Transform particlePose(impact, b2Rot(0.0f));
    const b2Transform& colliderPose = body->GetTransform();
    const b2Transform& poseA = particleFirst ? particlePose : colliderPose;
    const b2Transform& poseB = particleFirst ? colliderPose : particlePose;
    b2Manifold* manifold = contact->GetManifold();
    // Evaluate is called directly because Update makes no manifold for sensors and may call a
    // contact listener. This way triggers, when allowed, also give a normal.
    contact->Evaluate(manifold, poseA, poseB);
    // An impact whose manifold turns out empty records nothing.
    if (manifold->pointCount > 0)
    {
        b2WorldManifold world;
        // Box2D's world normal points from fixture A to fixture B, hence the sign change below
        // when the particle is A.
        world.Initialize(manifold, poseA, contact->GetFixtureA()->GetShape()->m_radius, poseB,
                         contact->GetFixtureB()->GetShape()->m_radius);
        // From the collider towards the particle.
        const b2Vec2 normal = particleFirst ? -world.normal : world.normal;
        const float separation = world.separations[0];
        b2Vec2 position = impact;
        if (separation < kPenetrationSeparation)
        {
            // Mirrors one step of Box2D's position solver. With a slop of 0.005 and a factor of
            // 0.2, a separation of -0.015 gives -0.002, moving the position 0.002 along the
            // normal, out of the collider. At -0.004 the sum is positive, so min makes it 0 and
            // nothing moves.
            float correction = std::min((separation + b2_linearSlop) * b2_baumgarte, 0.0f);
            correction = std::max(correction, -b2_maxLinearCorrection);
            position = impact - correction * normal;
        }

        // Not null here, because ReportProxy rejects fixtures without a collider.
        const Collider2D* collider = ParticleColliderOf(fixture);
        Rigidbody2D* rigidbody = collider->GetAttachedRigidbody(false);
        const b2Vec2 delta = end - start;
        const float length = delta.Length();
        // The simulation has no depth, so the start's z is carried into both recorded positions.
        const float startZ = lane.Get(kStartZGroup);
        ParticleCollisionRecord record;
        record.particleIndex = lane.GetInt(kIndexGroup);
        record.previousPosition = Vector3f(start.x, start.y, startZ);
        record.direction = length > kShortestDirection ? Vector3f(delta.x / length, delta.y / length, 0.0f)
                                                       : Vector3f(0.0f, 0.0f, 0.0f);
        record.normal = Vector3f(normal.x, normal.y, 0.0f);
        record.contactPosition = Vector3f(position.x, position.y, startZ);
        record.colliderInstanceID = collider->GetInstanceID();
        // A collider without a Rigidbody2D reports its own ID as the body's.
        record.bodyInstanceID = rigidbody != nullptr ? rigidbody->GetInstanceID() : collider->GetInstanceID();
        collisions.push_back(record);

        // The push on a dynamic body. Without a positive time step there is no particle
        // velocity to derive it from, so no force is recorded.
        if (rigidbody != nullptr && rigidbody->GetBodyType() == Rigidbody2D::kDynamic && IsGameWorldRunning() &&
            m_Parameters.colliderForce > 0.0f && timeStep > 0.0f)
        {
            // Example: a move of (0.2, 0) in 0.02 s is a speed of 10. With colliderForce 3, a
            // head-on hit and radius 0.5, the angle factor 1 leaves 3, speed makes it 30 and the
            // circle's area of about 0.785 gives about 23.6. The force acts along the particle's
            // motion, not along the normal.
            const b2Vec2 velocity = (1.0f / timeStep) * delta;
            const float speed = velocity.Length();
            const b2Vec2 unit = speed > 0.0f ? (1.0f / speed) * velocity : b2Vec2(0.0f, 0.0f);
            float force = m_Parameters.colliderForce;
            if (m_Parameters.multiplyByAngle)
                force *= std::max(-b2Dot(unit, normal), 0.0f);
            if (m_Parameters.multiplyBySpeed)
                force *= speed;
            if (m_Parameters.multiplyBySize)
                force *= radius * radius * kPi;
            // The point of the circle's rim that faces the collider, taken from the impact and not
            // from the corrected position.
            const b2Vec2 point = impact - radius * normal;
            forces.push_back(ParticleForceRecord{Vector3f(unit.x * force, unit.y * force, 0.0f),
                                                 Vector3f(point.x, point.y, 0.0f), rigidbody});
        }
        // A temporary contact wakes nobody.
        manifold->pointCount = 0;
    }
    b2Contact::Destroy(contact, &m_ContactAllocator);
}

void FindParticleCollisions2D::Run(b2World& world, const float* stepInformation, const ParticlePacketList& batches,
                                   dynamic_array<ParticleCollisionRecord>& collisions,
                                   dynamic_array<ParticleForceRecord>& forces)
{
    // Fills m_Candidates through ReportProxy. The list must not grow after this, as CollideLane
    // keeps a pointer into it.
    world.QueryProxies(this, m_Box);
    if (m_Candidates.empty())
        return;
    // Without step information the time step is 0: collisions are still recorded, but no forces.
    const float timeStep = stepInformation != nullptr ? stepInformation[0] : 0.0f;
    for (int32_t b = 0; b < batches.count; ++b)
    {
        const float* batch = batches.packets + size_t(b) * kCollisionBatchFloats;
        if (!FlagLanes(batch))
            continue;
        for (int i = 0; i < 4; ++i)
        {
            const ParticleLane2D lane{batch, i};
            // Skips unused lanes: with a count of 6, indices 6 and 7 are passed over. The negated
            // comparison also rejects a NaN radius. Skipped lanes still count towards the query
            // box and the largest radius, which only widens the early tests.
            if (lane.GetInt(kIndexGroup) >= m_ParticleCount || !(lane.Get(kRadiusGroup) > kSmallestRadius))
                continue;
            bool flagged = false;
            for (const Candidate& candidate : m_Candidates)
                flagged = flagged || candidate.lanes[i];
            if (flagged)
                CollideLane(lane, timeStep, collisions, forces);
        }
    }
}

// The box around every lane's start and end, grown by the largest radius and a margin.
b2AABB ParticleQueryBox(const ParticlePacketList& batches)
{
    // Starting inside out lets the first position replace both corners. With no batches the box
    // would stay inverted, so the caller rules that case out.
    b2Vec2 low(b2_maxFloat, b2_maxFloat), high(-b2_maxFloat, -b2_maxFloat);
    float radius = 0.0f;
    for (int32_t b = 0; b < batches.count; ++b)
        for (int i = 0; i < 4; ++i)
        {
            const ParticleLane2D lane{batches.packets + size_t(b) * kCollisionBatchFloats, i};
            const float xs[2] = {lane.Get(kStartXGroup), lane.Get(kEndXGroup)};
            const float ys[2] = {lane.Get(kStartYGroup), lane.Get(kEndYGroup)};
            for (int k = 0; k < 2; ++k)
            {
                low.Set(std::min(low.x, xs[k]), std::min(low.y, ys[k]));
                high.Set(std::max(high.x, xs[k]), std::max(high.y, ys[k]));
            }
            radius = std::max(radius, lane.Get(kRadiusGroup));
        }
    // Positions from x = 1 to 4 with a largest radius of 0.5 give a box from 0.49999 to 4.50001.
    const float grow = radius + kQueryMargin;
    b2AABB box;
    box.lowerBound.Set(low.x - grow, low.y - grow);
    box.upperBound.Set(high.x + grow, high.y + grow);
    return box;
}
} // namespace

void FindParticleCollisions(PhysicsManager2D& manager, const float* stepInformation, const ParticlePacketList& batches,
                            int32_t particleCount, const ParticleCollisionParameters& parameters,
                            dynamic_array<ParticleCollisionRecord>& collisions,
                            dynamic_array<ParticleForceRecord>& forces)
{
    // The maximum is checked here because ReportProxy adds a candidate before it compares counts.
    // On these returns both arrays keep their contents, and later results are appended, not
    // cleared first.
    if (manager.IsWorldEmpty() || parameters.maxCollisionShapes <= 0 || batches.packets == nullptr ||
        batches.count <= 0)
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Without settings, triggers are not hit.
    const bool hitTriggers = settings != nullptr && settings->GetQueriesHitTriggers();
    FindParticleCollisions2D query(ParticleQueryBox(batches), particleCount, parameters, hitTriggers);
    query.Run(*manager.GetPhysics2DWorld(), stepInformation, batches, collisions, forces);
}

void ApplyParticleForces(const dynamic_array<ParticleForceRecord>& forces)
{
    for (const ParticleForceRecord& record : forces)
    {
        const auto* rigidbody = static_cast<const Rigidbody2D*>(record.rigidbody);
        b2Body* body = rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
        // Checked again because the body may have been removed or changed type since the force was
        // recorded.
        if (body == nullptr || body->GetType() != b2_dynamicBody)
            continue;
        // Box2D sums forces until its next step, so several particles add up, and a point off the
        // centre of mass also gives torque. The final true wakes a sleeping body.
        body->ApplyForce(b2Vec2(record.force.x, record.force.y), b2Vec2(record.position.x, record.position.y), true);
    }
}

void FindParticlesInColliders(PhysicsManager2D& manager, const ParticlePacketList& batches,
                              Tolva::Component* const* colliders, int32_t count)
{
    if (manager.IsWorldEmpty() || batches.packets == nullptr || batches.count <= 0 || colliders == nullptr)
        return;
    for (int32_t b = 0; b < batches.count; ++b)
    {
        // These batches have their own size and groups, but the same four-lane order.
        float* batch = batches.packets + size_t(b) * kInsideBatchFloats;
        for (int i = 0; i < 4; ++i)
        {
            const ParticleLane2D lane{batch, i};
            const b2Vec2 first(lane.Get(kFirstXGroup), lane.Get(kFirstYGroup));
            b2RayCastInput ray;
            ray.p1 = first;
            ray.p2.Set(lane.Get(kSecondXGroup), lane.Get(kSecondYGroup));
            // Ends the ray at the second position, so a surface beyond it does not count.
            ray.maxFraction = 1.0f;
            for (int32_t c = 0; c < count; ++c)
            {
                const auto* collider = static_cast<const Collider2D*>(colliders[c]);
                if (collider == nullptr)
                    continue;
                for (const b2Fixture* fixture : collider->GetFixtures())
                {
                    const b2Shape* shape = fixture->GetShape();
                    const b2Transform& pose = fixture->GetBody()->GetTransform();
                    b2RayCastOutput output;
                    // Both tests are needed: a ray that starts inside a solid polygon reports no
                    // hit, and TestPoint does not see a path that enters from outside. The
                    // particle's radius plays no part.
                    if (shape->TestPoint(pose, first) || shape->RayCast(&output, ray, pose, 0))
                    {
                        const int32_t inside = 1;
                        // Stored as integer bits in a float slot. A miss writes nothing, so the
                        // caller has to clear the result group beforehand.
                        std::memcpy(&batch[kResultGroup * 4 + i], &inside, sizeof(inside));
                        // Leaves only the fixture loop; later colliders are still tested and can
                        // at most write the same 1 again.
                        break;
                    }
                }
            }
        }
    }
}
} // namespace ParticleCollisions2D
