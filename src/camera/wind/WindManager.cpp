/*
 * Keeps the scene's wind zones in an intrusive list and sums direction times strength over those
 * of one mode. A query walks the list, and each zone of the mode answers whether it reaches the
 * bounds and which way it blows. The manager exists between the creation and clean-up callbacks
 * registered here, and the tree-wind objects have the later order number.
 */
#include "camera/wind/WindManager.h"

#include <iterator>

#include "camera/wind/SpeedTreeWindManager.h"
#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/memory/MemoryManager.h"
#include "core/math/Intersection.h"
#include "objects/transform/Transform.h"

namespace
{
WindManager* gWindManager = nullptr;
bool gProcessRegistryDone = false;

void CreateWindManager(void*)
{
    if (gWindManager == nullptr)
        gWindManager = TOLVA_NEW_ALIGNED(WindManager, kMemWind, 16)();
}

void DestroyWindManager(void*)
{
    if (gWindManager != nullptr)
        TOLVA_DELETE(gWindManager, kMemWind);
}

// A zone sitting exactly on its target (or a zero axis) blows in no direction, rather than
// in a direction of NaNs.
Vector3f DirectionOf(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

// direction and strength are written only when the result is true, so a caller must not rely on
// them after false.
bool WindZone::ComputeWindForce(const AABB& bounds, Vector3f& direction, float& strength) const
{
    if (transform == nullptr)
        return false;
    if (mode == kWindZoneModeSpherical)
    {
        const Vector3f position = transform->GetPosition();
        const float distanceSqr = SqrDistancePointAABB(position, bounds);
        // Radius 20 and distance 12 give 1 - 144 / 400 = 0.64, which reaches; distance 20 gives 0,
        // which does not. The value only decides the reach: the strength does not fall off with
        // distance.
        if (1.0f - distanceSqr / (radius * radius) <= 0.0f)
            return false;
        // Aimed at the middle of the target's upper half.
        const Vector3f target = bounds.center + Vector3f(0.0f, bounds.extent.y * 0.5f, 0.0f);
        direction = DirectionOf(target - position);
        strength = windMain;
        return true;
    }
    direction = DirectionOf(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    strength = windMain;
    return true;
}

void WindManager::AddWindZone(WindZone& zone)
{
    // The walk gets from a node back to its zone through owner, so it is set before linking. The
    // node sits inside the zone, so a linked zone must not move in memory.
    zone.node.owner = &zone;
    m_Zones.PushBack(zone.node);
}

void WindManager::RemoveWindZone(WindZone& zone) { zone.node.RemoveFromList(); }

Vector3f WindManager::ComputeWindForce(const AABB& bounds, int32_t mode) const
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    for (const IntrusiveListNode<WindZone>* n = m_Zones.begin(); n != m_Zones.end(); n = n->next)
    {
        const WindZone& zone = *n->owner;
        Vector3f direction;
        float strength = 0.0f;
        if (zone.mode == mode && zone.ComputeWindForce(bounds, direction, strength))
            sum += direction * strength;
    }
    return sum;
}

WindManager* GetWindManager() { return gWindManager; }

void RegisterWindRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    static const RuntimeInitializeAndCleanupEntry kEntries[] = {
        {&CreateWindManager, &DestroyWindManager, 0},
        {[](void*) {
             CreateSpeedTreeWindManager();
             CreateSpeedTreeLocalWindPool();
             ComputeTreeWindPropertyHashes();
         },
         [](void*) {
             // Taken down in the reverse order of creation.
             DestroySpeedTreeLocalWindPool();
             DestroySpeedTreeWindManager();
         },
         1},
    };
    RegisterRuntimeEntries(kEntries, std::size(kEntries), registry, gProcessRegistryDone);
}
