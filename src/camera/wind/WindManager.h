#pragma once
// The wind zones of the scene and the wind they blow: a directional zone blows along its
// transform's forward axis everywhere; a spherical zone blows outwards from its position at
// anything within its radius. The wind manager keeps the zones in a list and sums their
// forces for a place; the tree winds take their wind from it (SpeedTreeWindManager).
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/math/AABB.h"
#include "core/math/Vector3f.h"

class RuntimeInitializationRegistry;
class Transform;

// What the wind manager reads of a wind zone. Nothing in this system makes wind zones from
// scene data; the owner links the record with WindManager::AddWindZone and keeps it alive
// until RemoveWindZone.
struct WindZone
{
    Transform* transform = nullptr;
    int32_t mode = 0;        // kWindZoneModeDirectional or kWindZoneModeSpherical
    float radius = 20.0f;
    float windMain = 1.0f;   // main strength
    IntrusiveListNode<WindZone> node;

    // The zone's force on the bounds: false when a spherical zone does not reach them (or the
    // zone has no transform).
    bool ComputeWindForce(const AABB& bounds, Vector3f& direction, float& strength) const;
};

class WindManager
{
public:
    void AddWindZone(WindZone& zone);
    void RemoveWindZone(WindZone& zone);
    // The sum over the acting zones of the mode of direction times strength.
    Vector3f ComputeWindForce(const AABB& bounds, int32_t mode) const;
    size_t GetWindZoneCount() const { return m_Zones.size_slow(); }

private:
    IntrusiveList<WindZone> m_Zones;
};

// The process's wind manager, from the runtime initialisation to the runtime clean-up (label
// Wind, alignment 16); null outside that time.
WindManager* GetWindManager();
// Registers the manager's creation and destruction (order 0) and the tree-wind unit's start
// (order 1: the tree-wind manager, its local-wind pool and its property-set hashes) into the registry, or once into
// the process registry for null.
void RegisterWindRuntimeInitializers(RuntimeInitializationRegistry* registry = nullptr);
