/*
 * Answers ray casts and box overlaps by handing the kit's scene a filter callback and translating
 * what it finds into engine types. Each query first looks up the scene and gives an empty answer
 * without one, then builds a CastFilter, which also pushes pending Transform changes, and only
 * then asks the kit. PreFilter leads the kit's candidates to PassesCastFilter, the rule set that
 * the particle broad phase shares.
 */
#include "physics/queries/PhysicsQuery.h"

#include <cmath>
#include <limits>

#include "objects/gameobject/GameObject.h"
#include "physics/colliders/Collider.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Actor.h"
#include "physics3d/Scene.h"
#include "physics3d/Shape.h"

namespace
{
// The largest finite float, standing in for an infinite cast length.
constexpr float kLargestDistance = 3.4028235e38f;

struct CastFilter
{
    int32_t layerMask;
    bool hitTriggers;
    // The closest and every-hit casts meet mesh back faces when the settings ask for it; the
    // any-hit test asks for no hit data and meets front faces only.
    bool hitBackfaces;
};

// Has a side effect that must come before the kit is asked: the sync moves actors to where their
// Transforms are now. Without a manager triggers are hit and back faces are not.
CastFilter MakeFilter(int32_t layerMask, int32_t interaction)
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager != nullptr)
        manager->AutoSyncTransforms();
    const bool global = manager != nullptr ? manager->GetQueriesHitTriggers() : true;
    // Ignore and Collide override the global setting; any other value, such as 0 or 7, falls
    // through to it.
    const bool hitTriggers = interaction == kQueryTriggerIgnore ? false : interaction == kQueryTriggerCollide ? true : global;
    const bool hitBackfaces = manager != nullptr && manager->GetQueriesHitBackfaces();
    return CastFilter{layerMask, hitTriggers, hitBackfaces};
}

bool PreFilter(const physics3d::Shape& shape, const physics3d::RigidActor& actor, void* context)
{
    const CastFilter& filter = *static_cast<const CastFilter*>(context);
    return PhysicsQuery::PassesCastFilter(shape, actor, filter.layerMask, filter.hitTriggers);
}

// Positive infinity alone is replaced; negative and NaN distances reach the kit unchanged.
float KitDistance(float maxDistance)
{
    return std::isinf(maxDistance) && maxDistance > 0.0f ? kLargestDistance : maxDistance;
}

physics3d::Vec3 Kit(const Vector3f& v)
{
    return physics3d::Vec3{v.x, v.y, v.z};
}

// Needs a real hit, since the shape is dereferenced. The collider is null when the shape carries
// no user data.
RaycastHit Convert(const physics3d::RaycastHit& kit)
{
    RaycastHit hit;
    hit.point = Vector3f(kit.position.x, kit.position.y, kit.position.z);
    hit.normal = Vector3f(kit.normal.x, kit.normal.y, kit.normal.z);
    // Only triangle meshes carry face indices (their source triangle); the primitives answer -1.
    hit.faceID = kit.faceIndex;
    hit.distance = kit.distance;
    hit.barycentric = Vector2f(kit.u, kit.v);
    hit.collider = static_cast<Collider*>(kit.shape->userData);
    return hit;
}

// Kept between calls so that RaycastAll reuses the memory; the caller has to clear it before each
// use.
std::vector<physics3d::RaycastHit>& KitHits()
{
    static std::vector<physics3d::RaycastHit> hits;
    return hits;
}
} // namespace

namespace PhysicsQuery
{
bool PassesCastFilter(const physics3d::Shape& shape, const physics3d::RigidActor& actor, int32_t layerMask,
                      bool hitTriggers)
{
    if (shape.isTrigger() && !hitTriggers)
        return false;
    // An actor's user data is its Rigidbody, as Rigidbody::Create sets it; an actor without any
    // skips this test.
    if (actor.userData != nullptr && !static_cast<const Rigidbody*>(actor.userData)->GetDetectCollisions())
        return false;
    // A query's own filter data is all zero and names no collider, so no ignore list matches
    // it; the test stays so that every filter of the scene asks the same question.
    if (PhysicsManager::IsPairIgnored(physics3d::FilterData{}, shape.getQueryFilterData()))
        return false;
    // The low byte of word0 is the layer. Layer 9 asks for mask bit 0x200; the modulo keeps the
    // shift below 32, beyond which it would be undefined.
    const uint32_t layer = shape.getQueryFilterData().word0 & 0xFF;
    return (uint32_t(layerMask) & (1u << (layer % 32))) != 0;
}

// The hit data is thrown away, so the answer is just whether something was met.
bool RaycastTest(const Ray3& ray, float maxDistance, int32_t layerMask, int32_t interaction)
{
    const physics3d::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    CastFilter filter = MakeFilter(layerMask, interaction);
    physics3d::RaycastHit kit;
    return scene->raycastClosest(Kit(ray.origin), Kit(ray.direction), KitDistance(maxDistance), &PreFilter, &filter, kit,
                                 false);
}

// On a miss or without a scene, hit is left as the caller passed it.
bool Raycast(const Ray3& ray, RaycastHit& hit, float maxDistance, int32_t layerMask, int32_t interaction)
{
    const physics3d::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    CastFilter filter = MakeFilter(layerMask, interaction);
    physics3d::RaycastHit kit;
    if (!scene->raycastClosest(Kit(ray.origin), Kit(ray.direction), KitDistance(maxDistance), &PreFilter, &filter, kit,
                               filter.hitBackfaces))
        return false;
    hit = Convert(kit);
    return true;
}

const std::vector<RaycastHit>& RaycastAll(const Ray3& ray, float maxDistance, int32_t layerMask, int32_t interaction)
{
    static std::vector<RaycastHit> results;
    // Cleared before the scene check, so that a call without a scene returns an empty list instead
    // of the last call's hits. A caller that needs the hits beyond the next call must copy them.
    results.clear();
    const physics3d::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return results;
    CastFilter filter = MakeFilter(layerMask, interaction);
    std::vector<physics3d::RaycastHit>& kit = KitHits();
    kit.clear();
    scene->raycast(Kit(ray.origin), Kit(ray.direction), KitDistance(maxDistance), &PreFilter, &filter, kit,
                   filter.hitBackfaces);
    for (const physics3d::RaycastHit& hit : kit)
        results.push_back(Convert(hit));
    return results;
}

void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                int32_t interaction, IColliderVisitor& visitor)
{
    const physics3d::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    // The mask and the trigger interaction apply to the overlap as to the ray casts.
    CastFilter filter = MakeFilter(layerMask, interaction);
    // A local list, unlike the buffers of RaycastAll, so a visitor may start another query. It
    // must not destroy shapes still waiting in the list, as their user data is read when their
    // turn comes.
    std::vector<physics3d::Shape*> shapes;
    scene->overlapBox(Kit(halfExtents), ToKitPose(center, rotation), &PreFilter, &filter, shapes);
    for (physics3d::Shape* shape : shapes)
        if (shape->userData != nullptr)
            visitor.Visit(*static_cast<Collider*>(shape->userData));
}

GameObject* GetHitGameObject(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // The body comes first, so a hit on a child's collider answers with the object that carries
    // the Rigidbody.
    if (Rigidbody* body = hit.collider->GetAttachedRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}
} // namespace PhysicsQuery
