/*
 * Sweeps particles, packed four to a packet, against collision shapes, and turns the hits into
 * collision records, pushes on rigid bodies or trigger flags. Both queries narrow the work in the
 * same order: one box around all particles limits the candidate shapes, a group test drops whole
 * packets, a box test drops single pairs, and what remains is swept as a sphere. WorldCollision
 * finds its candidates in the scene and leaves the bodies alone; its force records take effect
 * when they are handed to ApplyForces. TriggerTest gets its colliders from the caller and writes
 * its answers back into the packets.
 */
#include "physics/particles/ParticleCollision.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/math/AABB.h"
#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"
#include "physics/colliders/Collider.h"
#include "physics/queries/PhysicsQuery.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Actor.h"
#include "physics3d/Scene.h"
#include "physics3d/Shape.h"

namespace ParticleCollision
{
namespace
{
// The shortest step that still gives a direction; dividing by anything smaller would mostly
// magnify rounding noise.
constexpr float kSmallestLength = 0.000001f;
// Share of the radius by which the swept sphere shrinks. For radius 1 the skin is 0.151 and the
// sphere 0.849; taking the skin off the hit distance again leaves the full particle just touching
// a surface it meets head-on.
constexpr float kSkinFactor = 0.151f;
// Four thirds of pi: times the cubed radius it gives a sphere's volume.
constexpr float kSphereVolume = 4.1887903f;

typedef AABB Bounds;

// Boxes overlap when, on each axis, the centres are no further apart than the two extents
// together. Touching counts: centres 3 apart with extents 1 and 2 pass.
bool Overlaps(const Bounds& a, const Bounds& b)
{
    return std::fabs(a.center.x - b.center.x) <= a.extent.x + b.extent.x &&
           std::fabs(a.center.y - b.center.y) <= a.extent.y + b.extent.y &&
           std::fabs(a.center.z - b.center.z) <= a.extent.z + b.extent.z;
}

// The group test of a packet: its four swept boxes side by side against every candidate's
// bounds, so that the particles are swept one by one only when one of them can hit.
bool AnyLaneOverlaps(const Bounds (&swept)[4], const std::vector<Bounds>& candidates)
{
    // One box per particle is turned into one array per component, the layout the four-wide test
    // takes.
    float centerX[4], centerY[4], centerZ[4], extentX[4], extentY[4], extentZ[4];
    for (int i = 0; i < 4; ++i)
    {
        centerX[i] = swept[i].center.x;
        centerY[i] = swept[i].center.y;
        centerZ[i] = swept[i].center.z;
        extentX[i] = swept[i].extent.x;
        extentY[i] = swept[i].extent.y;
        extentZ[i] = swept[i].extent.z;
    }
    return IntersectAABBsWithFourAABBs(centerX, centerY, centerZ, extentX, extentY, extentZ, candidates.data(),
                                       int(candidates.size()));
}

// One particle's view into a packet. Packets are laid out by component, four floats to a vector,
// so the new y (vector 5) of particle 2 is float 5 * 4 + 2 = 22. The lane keeps a plain pointer,
// so the packet must outlive it.
struct Lane
{
    const float* packet;
    int index;
    float Get(int vector) const { return packet[vector * 4 + index]; }
    int32_t GetInt(int vector) const
    {
        // The slot holds an integer's bits, not a float's value; copying them avoids a numeric
        // conversion and an aliasing violation.
        int32_t value;
        std::memcpy(&value, &packet[vector * 4 + index], sizeof(value));
        return value;
    }
    Vector3f Previous() const { return Vector3f(Get(1), Get(2), Get(3)); }
    Vector3f Next() const { return Vector3f(Get(4), Get(5), Get(6)); }
    float Radius() const { return Get(7); }
    Bounds Swept() const
    {
        // The box is centred on the middle of the step. A move from x = 0 to x = 4 with radius 0.5
        // gives centre 2 and extent 2.5; the absolute value keeps the extent positive for a move
        // the other way.
        const Vector3f p = Previous(), n = Next();
        const float r = Radius();
        const Vector3f half = (n - p) * 0.5f;
        return Bounds{p + half, Vector3f(std::fabs(half.x) + r, std::fabs(half.y) + r, std::fabs(half.z) + r)};
    }
};

// The box around every particle's previous and new position, grown by the largest radius.
Bounds AllParticles(const ParticlePacketList& list, int floatsPerPacket)
{
    // The corners start inverted so that the first position replaces both. Without packets they
    // would stay inverted, which is why both callers return early on a count of 0. Lanes that
    // WorldCollision later skips by liveCount are included too.
    Vector3f low(3.4e38f, 3.4e38f, 3.4e38f), high(-3.4e38f, -3.4e38f, -3.4e38f);
    float radius = 0.0f;
    for (int p = 0; p < list.count; ++p)
        for (int i = 0; i < 4; ++i)
        {
            const Lane lane{list.packets + size_t(p) * size_t(floatsPerPacket), i};
            for (const Vector3f& v : {lane.Previous(), lane.Next()})
            {
                low = Vector3f(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
                high = Vector3f(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
            }
            radius = std::max(radius, lane.Radius());
        }
    const float grow = radius + kMargin;
    return Bounds{(low + high) * 0.5f, (high - low) * 0.5f + Vector3f(grow, grow, grow)};
}

Bounds ShapeBounds(const physics3d::Shape& shape)
{
    // Corners become centre and half size: x from 2 to 6 gives centre 4 and extent 2, plus the
    // margin, which also gives a flat shape's box some thickness.
    physics3d::Vec3 low, high;
    shape.getWorldBounds(low, high);
    return Bounds{Vector3f((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f),
                  Vector3f((high.x - low.x) * 0.5f + kMargin, (high.y - low.y) * 0.5f + kMargin,
                           (high.z - low.z) * 0.5f + kMargin)};
}

// The broad phase's filter: the cast rules of the queries, and dynamic actors only when the
// collision parameters ask for them. What it accepts is sorted by TerrainLast.
struct CollectBroadphaseTerrain
{
    int32_t layerMask;
    bool hitTriggers;
    bool dynamic;
};

// Called back by overlapBox; the context is the filter on WorldCollision's stack, valid for the
// length of that call. Static actors pass the first test whatever the dynamic flag says.
bool Collect(const physics3d::Shape& shape, const physics3d::RigidActor& actor, void* context)
{
    const CollectBroadphaseTerrain& filter = *static_cast<const CollectBroadphaseTerrain*>(context);
    if (actor.isDynamic() && !filter.dynamic)
        return false;
    return PhysicsQuery::PassesCastFilter(shape, actor, filter.layerMask, filter.hitTriggers);
}

physics3d::Vec3 Kit(const Vector3f& v)
{
    return physics3d::Vec3{v.x, v.y, v.z};
}

Vector3f Engine(const physics3d::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// At most `capacity` shapes: the others in the order found, then the height fields (each kind
// up to the capacity) written backwards from the end, so height fields take the places of the
// last others when the buffer is full.
std::vector<physics3d::Shape*> TerrainLast(const std::vector<physics3d::Shape*>& found, size_t capacity)
{
    std::vector<physics3d::Shape*> others, fields;
    for (physics3d::Shape* shape : found)
    {
        std::vector<physics3d::Shape*>& list =
            shape->getGeometry().type == physics3d::GeometryType::kHeightField ? fields : others;
        if (list.size() < capacity)
            list.push_back(shape);
    }
    // With capacity 4, others A B C and fields F G, the sum of 5 is cut to 4. Resizing gives A B C
    // and a null, then F goes to slot 3 and G to slot 2: A B G F, with C dropped. Resizing adds no
    // more nulls than there are fields, so each one is overwritten, and the index cannot fall
    // below 0 because fields never outnumber count.
    const size_t count = std::min(others.size() + fields.size(), capacity);
    others.resize(count);
    for (size_t i = 0; i < fields.size(); ++i)
        others[count - 1 - i] = fields[i];
    return others;
}

int32_t BodyOrColliderID(const Collider& collider)
{
    const Rigidbody* body = collider.GetAttachedRigidbody();
    return body != nullptr ? body->GetInstanceID() : collider.GetInstanceID();
}
} // namespace

// Appends at most one collision record per particle, and a force record when the body that was hit
// can be pushed. Neither array is cleared first. A null time counts as a step of 0, which still
// gives collision records but zero forces.
void WorldCollision(const float* time, const ParticlePacketList& packets, int32_t liveCount,
                    const ParticleCollisionParameters& parameters, dynamic_array<ParticleCollisionRecord>& collisions,
                    dynamic_array<ParticleForceRecord>& forces)
{
    const physics3d::Scene* scene = GetPhysicsScene();
    // A capacity of 0 or less has to stop here: the cast to size_t further down would turn a
    // negative value into a huge one.
    if (parameters.maxCollisionShapes <= 0 || scene == nullptr || packets.packets == nullptr || packets.count <= 0)
        return;
    const float stepLength = time != nullptr ? time[0] : 0.0f;

    // The broad phase once for all particles.
    const Bounds all = AllParticles(packets, kWorldPacketFloats);
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    // Without a manager triggers are let in, as in the ray casts. This decides about the candidate
    // list alone, since the sweep drops a trigger's hit anyway.
    CollectBroadphaseTerrain filter{parameters.layerMask, manager == nullptr || manager->GetQueriesHitTriggers(),
                                    parameters.collideWithDynamic};
    std::vector<physics3d::Shape*> found;
    scene->overlapBox(Kit(all.extent), physics3d::Pose{Kit(all.center), physics3d::Quat()}, &Collect, &filter, found);
    const std::vector<physics3d::Shape*> shapes = TerrainLast(found, size_t(parameters.maxCollisionShapes));
    // Runs parallel to shapes: bounds[s] belongs to shapes[s], so neither may be reordered alone.
    std::vector<Bounds> bounds;
    bounds.reserve(shapes.size());
    for (const physics3d::Shape* shape : shapes)
        bounds.push_back(ShapeBounds(*shape));

    for (int p = 0; p < packets.count; ++p)
    {
        const float* packet = packets.packets + size_t(p) * kWorldPacketFloats;
        Bounds swept[4];
        for (int i = 0; i < 4; ++i)
            swept[i] = Lane{packet, i}.Swept();
        if (!AnyLaneOverlaps(swept, bounds))
            continue;
        for (int i = 0; i < 4; ++i)
        {
            const Lane lane{packet, i};
            const int32_t particle = lane.GetInt(0);
            const Vector3f previous = lane.Previous();
            const Vector3f delta = lane.Next() - previous;
            const float length = Magnitude(delta);
            const Vector3f direction = length > kSmallestLength ? delta / length : Vector3f(0.0f, 0.0f, 0.0f);
            // Lanes with an index at or past liveCount give no record, though their boxes took
            // part in the group test.
            if (particle >= liveCount)
                continue;

            // The particle sweep: a sphere a skin smaller than the particle.
            const float radius = lane.Radius();
            const float skin = kSkinFactor * radius;
            // The floor keeps the sphere's radius above zero for a particle of size 0.
            const float sphere = std::max(radius - skin, 0.000001f);
            float best = 3.4e38f;
            const Collider* hitCollider = nullptr;
            Vector3f normal, contact;
            bool inside = false;
            physics3d::SweepHit hit;
            for (size_t s = 0; s < shapes.size(); ++s)
            {
                if (!Overlaps(swept[i], bounds[s]))
                    continue;
                // The sweep runs a skin further than the step, because the smaller sphere would
                // otherwise miss surfaces the full particle just reaches.
                if (!scene->sweepSphere(*shapes[s], sphere, Kit(previous), Kit(direction), length + skin, hit))
                    continue;
                // The negated comparison drops a NaN distance too. On a tie the earlier shape
                // stays, so height fields, being last, lose to other shapes.
                if (!(hit.distance - skin < best))
                    continue;
                const auto* collider = static_cast<const Collider*>(shapes[s]->userData);
                // Skipping here leaves best unchanged, so a solid collider behind a trigger is
                // still found.
                if (collider == nullptr || collider->GetIsTrigger())
                    continue;
                hitCollider = collider;
                normal = Engine(hit.normal);
                if (hit.distance <= 0.0f)
                {
                    // Starting inside: pushed out along the negated normal. Exactly 0 is no hit.
                    inside = hit.distance < 0.0f;
                    if (!inside)
                        hitCollider = nullptr;
                    else
                    {
                        normal = -normal;
                        contact = previous - Engine(hit.normal) * (hit.distance - skin);
                    }
                    break;
                }
                // The particle's centre at the hit, not the surface point: with radius 1 and a hit
                // at distance 2 it lies 1.849 along the path.
                contact = previous + direction * (hit.distance - skin);
                best = hit.distance - skin;
            }
            if (hitCollider == nullptr)
                continue;
            ParticleCollisionRecord record;
            record.particleIndex = particle;
            record.previousPosition = previous;
            record.direction = direction;
            record.normal = normal;
            record.contactPosition = contact;
            record.colliderInstanceID = hitCollider->GetInstanceID();
            record.bodyInstanceID = BodyOrColliderID(*hitCollider);
            collisions.push_back(record);

            Rigidbody* body = hitCollider->GetAttachedRigidbody();
            float force = parameters.colliderForce;
            // Hits on static colliders, on kinematic bodies or outside a running game world stay
            // in the collision records but push nothing. The negated test also turns away a NaN
            // force.
            if (!IsGameWorldRunning() || body == nullptr || body->GetIsKinematic() || !(force > 0.0f))
                continue;
            const Vector3f velocity = stepLength > 0.0f ? delta / stepLength : Vector3f(0.0f, 0.0f, 0.0f);
            const float speed = Magnitude(velocity);
            const Vector3f unit = speed > 0.0f ? velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
            // The normal faces the incoming particle, so a head-on hit gives factor 1, one 60
            // degrees off the normal 0.5, and a particle moving away 0.
            if (parameters.multiplyByAngle)
                force *= std::max(0.0f, -Dot(unit, record.normal));
            if (parameters.multiplyBySpeed)
                force *= speed;
            // Radius 0.5 gives 0.125 * 4.18879, about 0.52, so the push grows eightfold when the
            // radius doubles.
            if (parameters.multiplyBySize)
                force *= radius * radius * radius * kSphereVolume;
            // The body is stored as a plain pointer, so the records must be applied while it still
            // exists.
            forces.push_back(ParticleForceRecord{unit * force, contact, body});
        }
    }
}

// Runs apart from the query that made the records, so the actor, its scene and its kinematic state
// are checked again here.
void ApplyForces(const dynamic_array<ParticleForceRecord>& forces)
{
    for (const ParticleForceRecord& record : forces)
    {
        auto* body = static_cast<Rigidbody*>(record.rigidbody);
        physics3d::RigidDynamic* actor = body != nullptr ? body->GetActor() : nullptr;
        if (actor == nullptr || actor->getScene() == nullptr || actor->isKinematic())
            continue;
        // Records made with a step length of 0 or an angle factor of 0 end here.
        if (record.force.x == 0.0f && record.force.y == 0.0f && record.force.z == 0.0f)
            continue;
        // Force mode 0: a force, applied at the contact.
        actor->addForceAtPosition(Kit(record.force), Kit(record.position));
    }
}

// Marks the particles that touch one of the given colliders. Unlike WorldCollision it sweeps the
// full radius without a skin and has no live count, so all four lanes of a packet are tested. The
// list may hold nulls, but its other entries must be colliders, as the cast does not check.
void TriggerTest(const ParticlePacketList& packets, Tolva::Component* const* colliders, int32_t count)
{
    const physics3d::Scene* scene = GetPhysicsScene();
    if (scene == nullptr || packets.packets == nullptr || packets.count <= 0 || colliders == nullptr)
        return;
    const Bounds all = AllParticles(packets, kTriggerPacketFloats);
    std::vector<const physics3d::Shape*> kept;
    std::vector<Bounds> bounds;
    for (int32_t c = 0; c < count; ++c)
    {
        const auto* collider = static_cast<const Collider*>(colliders[c]);
        if (collider == nullptr || collider->GetGameObjectPtr() == nullptr || !collider->GetGameObjectPtr()->IsActive() ||
            collider->GetShape() == nullptr)
            continue;
        const Bounds b = ShapeBounds(*collider->GetShape());
        if (!Overlaps(b, all))
            continue;
        // Both lists grow together after the last test, which keeps their indices in step.
        kept.push_back(collider->GetShape());
        bounds.push_back(b);
    }
    if (kept.empty())
        return;
    for (int p = 0; p < packets.count; ++p)
    {
        float* packet = packets.packets + size_t(p) * kTriggerPacketFloats;
        Bounds swept[4];
        for (int i = 0; i < 4; ++i)
            swept[i] = Lane{packet, i}.Swept();
        // A skipped packet is not written to, so its result slots keep what the caller put there;
        // the early returns above leave them alone too.
        if (!AnyLaneOverlaps(swept, bounds))
            continue;
        for (int i = 0; i < 4; ++i)
        {
            const Lane lane{packet, i};
            const Vector3f previous = lane.Previous();
            const Vector3f delta = lane.Next() - previous;
            const float length = Magnitude(delta);
            // A particle that hardly moved still needs a direction; with a length this close to 0
            // the sweep is in effect an overlap test at its place.
            const Vector3f direction = length > kSmallestLength ? delta / length : Vector3f(0.0f, 1.0f, 0.0f);
            int32_t result = 0;
            physics3d::SweepHit hit;
            for (size_t s = 0; s < kept.size() && result == 0; ++s)
                if (Overlaps(swept[i], bounds[s]) &&
                    scene->sweepSphere(*kept[s], std::max(lane.Radius(), 0.000001f), Kit(previous), Kit(direction), length, hit))
                    result = 1;
            // Vector 8 holds the answers as integer bits, so that of particle 1 goes to float 33.
            std::memcpy(&packet[8 * 4 + i], &result, sizeof(result));
        }
    }
}
} // namespace ParticleCollision
