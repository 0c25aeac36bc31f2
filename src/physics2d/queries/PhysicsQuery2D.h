#pragma once
// PhysicsQuery2D: the questions scripts, the camera and the lens flares ask of the 2D world:
// which colliders a 2D segment crosses, which a 3D ray meets where it passes through the
// colliders' depth planes, and which contain a point. Every query checks for an empty world
// first, then brings the bodies up to date with the auto transform sync.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "physics2d/queries/ContactFilter2D.h"
#include "physics2d/queries/RaycastHit2D.h"

class Collider2D;
class GameObject;

class PhysicsQuery2D
{
public:
    virtual ~PhysicsQuery2D() = default;

    // The hits of a ray from origin along direction, nearest first, at most capacity of them
    // written into hits; the count written. An infinite distance casts 100000 units and
    // gives fractions equal to distances.
    int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, const ContactFilter2D& filter,
                Collider2D* ignoredCollider, bool forceStartInColliders, RaycastHit2D* hits, int capacity);

    // The colliders a 3D ray meets at their own depth, ordered along the ray; each hit's
    // point is where the ray crosses the collider's plane.
    int GetRayIntersection(const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                           Collider2D* ignoredCollider, dynamic_array<RaycastHit2D>& hits, float distance);

    // The colliders containing point, by increasing depth, each once.
    int OverlapPointAll(const Vector2f& point, const ContactFilter2D& filter, Collider2D* ignoredCollider,
                        dynamic_array<Collider2D*>& results);

    // The 2D cast from start to end with every accepted hit, each collider once with its
    // nearest hit, sorted by fraction.
    int RaycastIntoList(const Vector2f& start, const Vector2f& end, const ContactFilter2D& filter,
                        Collider2D* ignoredCollider, bool forceStartInColliders, dynamic_array<RaycastHit2D>& hits);

    // The first hit of a 3D ray copied into hit; false when there is none.
    bool GetRayIntersectionIntoBuffer(const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                      RaycastHit2D& hit, float distance);
    // The GameObject a hit addresses: its collider's attached body's, else the collider's own.
    static GameObject* GetHitGameObject(const RaycastHit2D& hit);
};
