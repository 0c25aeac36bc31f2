#pragma once
// The scene queries: ray casts (any hit, closest hit, every hit) and the box overlap, with
// the layer mask, the trigger interaction and the bodies that do not detect collisions
// filtered out. Main thread; they first push pending Transform changes when asked to.
#include <cstdint>
#include <vector>

#include "core/math/Quaternionf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"

class Collider;
class GameObject;

// 0: the PhysicsManager's m_QueriesHitTriggers; 1: ignore triggers; 2: hit them. Any other
// value counts as 0.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

// The hit record scripts share (48 bytes; the collider is replaced by its managed wrapper).
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceID;
    float distance;
    Vector2f barycentric;
    Collider* collider;
};
static_assert(sizeof(RaycastHit) == 48, "RaycastHit is shared with scripts");

struct Ray3
{
    Vector3f origin;
    Vector3f direction; // unit length
};

class IColliderVisitor
{
public:
    virtual ~IColliderVisitor() = default;
    virtual void Visit(Collider& collider) = 0;
};

namespace physics3d
{
class Shape;
class RigidActor;
} // namespace physics3d

namespace PhysicsQuery
{
// The rules every cast and broad-phase collection of the scene filters a candidate by: not a
// trigger unless triggers are hit, not on a body that does not detect collisions, not a pair
// that ignores each other, and on a layer of the mask.
bool PassesCastFilter(const physics3d::Shape& shape, const physics3d::RigidActor& actor, int32_t layerMask,
                      bool hitTriggers);
bool RaycastTest(const Ray3& ray, float maxDistance, int32_t layerMask, int32_t interaction);
bool Raycast(const Ray3& ray, RaycastHit& hit, float maxDistance, int32_t layerMask, int32_t interaction);
// The hits in the kit's order (not sorted), in a buffer the next call reuses.
const std::vector<RaycastHit>& RaycastAll(const Ray3& ray, float maxDistance, int32_t layerMask, int32_t interaction);
void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                int32_t interaction, IColliderVisitor& visitor);
// The GameObject of the hit collider's body, or of the collider itself; null without one.
GameObject* GetHitGameObject(const RaycastHit& hit);
} // namespace PhysicsQuery
