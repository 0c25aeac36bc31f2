#pragma once
// TolvaEngine.Physics2D: the query face of the engine's 2D physics world. Queries take a
// ContactFilter2D, built here from the classic (layer mask, depth range) arguments, and answer
// with RaycastHit2D records the engine fills.
#include "api/bindings/Marshalling.h"
#include "api/math/Ray.h"
#include "api/physics2d/Physics2DComponents.h"

namespace TolvaEngine
{
struct ContactFilter2D
{
    CIL_VALUE_TYPE(ContactFilter2D)
    CIL_FIELD(public, bool, useTriggers) = false;
    CIL_FIELD(public, bool, useLayerMask) = false;
    CIL_FIELD(public, bool, useDepth) = false;
    CIL_FIELD(public, bool, useOutsideDepth) = false;
    CIL_FIELD(public, bool, useNormalAngle) = false;
    CIL_FIELD(public, bool, useOutsideNormalAngle) = false;
    CIL_FIELD(public, LayerMask, layerMask);
    CIL_FIELD(public, float, minDepth) = 0.0f;
    CIL_FIELD(public, float, maxDepth) = 0.0f;
    CIL_FIELD(public, float, minNormalAngle) = 0.0f;
    CIL_FIELD(public, float, maxNormalAngle) = 0.0f;

    // The largest normal angle a filter holds, just below a full turn.
    static constexpr float kNormalAngleUpperLimit = 359.9999f;

    // Every depth range becomes finite (an infinite or NaN bound means no limit on that side)
    // and ordered; the angles are clamped into [0, 359.9999] and ordered.
    CIL_METHOD(public, void, CheckConsistency, ());
    CIL_METHOD(public, void, SetLayerMask, (LayerMask mask))
    {
        layerMask = mask;
        useLayerMask = true;
    }
    CIL_METHOD(public, void, SetDepth, (float minDepth, float maxDepth));
    CIL_STATIC_METHOD(internal, ContactFilter2D, CreateLegacyFilter, (int32_t layerMask, float minDepth, float maxDepth));

    // The platform-invoke form: the six flags widened to 0 or 1, then the mask and the floats.
    struct Record
    {
        int32_t useTriggers, useLayerMask, useDepth, useOutsideDepth, useNormalAngle, useOutsideNormalAngle;
        int32_t layerMask;
        float minDepth, maxDepth, minNormalAngle, maxNormalAngle;
    };
    struct Marshal
    {
        static void ToNative(const ContactFilter2D& managed, Record& record);
        static void FromNative(const Record& record, ContactFilter2D& managed);
        static void Cleanup(Record&) {}
    };
};
static_assert(sizeof(ContactFilter2D) == 28, "ContactFilter2D crosses the bindings by reference");
static_assert(sizeof(ContactFilter2D::Record) == 44, "the platform-invoke form widens the flags");

struct RaycastHit2D
{
    CIL_VALUE_TYPE(RaycastHit2D)
    CIL_FIELD(internal, Vector2, m_Centroid);
    CIL_FIELD(internal, Vector2, m_Point);
    CIL_FIELD(internal, Vector2, m_Normal);
    CIL_FIELD(internal, float, m_Distance) = 0.0f;
    CIL_FIELD(internal, float, m_Fraction) = 0.0f;
    CIL_FIELD(internal, cilnat::Ref<Collider2D>, m_Collider);

public:
    RaycastHit2D() = default;
    CIL_METHOD(public, Vector2, get_point, () const) { return m_Point; }
    CIL_METHOD(public, Vector2, get_normal, () const) { return m_Normal; }
    CIL_METHOD(public, float, get_distance, () const) { return m_Distance; }
    CIL_METHOD(public, cilnat::Ref<Collider2D>, get_collider, () const) { return m_Collider; }
    // The collider's body; null when the collider is null or destroyed.
    CIL_METHOD(public, cilnat::Ref<Rigidbody2D>, get_rigidbody, () const);
    // The body's transform, else the collider's, else null.
    CIL_METHOD(public, cilnat::Ref<Transform>, get_transform, () const);
    // True exactly when something was hit (and is still alive).
    CIL_STATIC_METHOD(public, bool, op_Implicit, (RaycastHit2D hit)) { return hit.m_Collider != nullptr; }
    CIL_PROPERTY(point, get_point, );
    CIL_PROPERTY(normal, get_normal, );
    CIL_PROPERTY(distance, get_distance, );
    CIL_PROPERTY(collider, get_collider, );
    CIL_PROPERTY(rigidbody, get_rigidbody, );
    CIL_PROPERTY(transform, get_transform, );

    // The collider reference never crosses platform invoke: both copies raise.
    struct Record
    {
        void* m_Collider;
    };
    using Marshal = api::FieldMarshalling<&RaycastHit2D::m_Collider, &Record::m_Collider>;
};
static_assert(sizeof(RaycastHit2D) == 40, "RaycastHit2D is filled by the engine in place");

class Physics2D : public System::Object
{
    CIL_CLASS(Physics2D, System::Object)
public:
    Physics2D() {}
    // Every layer except layer 2.
    static constexpr int32_t kDefaultRaycastLayers = -5;

    CIL_STATIC_METHOD(public, bool, get_queriesHitTriggers, ());
    CIL_PROPERTY(queriesHitTriggers, get_queriesHitTriggers, );

    // The single closest hit (collider null when nothing was hit).
    CIL_STATIC_METHOD(public, RaycastHit2D, Raycast, (Vector2 origin, Vector2 direction));
    CIL_STATIC_METHOD(public, RaycastHit2D, Raycast, (Vector2 origin, Vector2 direction, float distance));
    CIL_STATIC_METHOD(public, RaycastHit2D, Raycast, (Vector2 origin, Vector2 direction, float distance, int32_t layerMask));
    CIL_STATIC_METHOD(public, RaycastHit2D, Raycast,
                      (Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth));
    CIL_STATIC_METHOD(public, RaycastHit2D, Raycast,
                      (Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth));
    // Up to results.Length hits into the caller's array; the count. Allocates nothing.
    CIL_STATIC_METHOD(public, int32_t, Raycast,
                      (Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, cilnat::Ref<cilnat::Array<RaycastHit2D>> results));
    CIL_STATIC_METHOD(public, int32_t, Raycast,
                      (Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, cilnat::Ref<cilnat::Array<RaycastHit2D>> results,
                       float distance));

    // Every hit of a 3D ray with the 2D world, in a new array.
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<RaycastHit2D>>, GetRayIntersectionAll, (Ray ray));
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<RaycastHit2D>>, GetRayIntersectionAll, (Ray ray, float distance));
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<RaycastHit2D>>, GetRayIntersectionAll,
                      (Ray ray, float distance, int32_t layerMask));

    // Every collider containing the point, in a new array.
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<Collider2D>>>, OverlapPointAll, (Vector2 point));
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<Collider2D>>>, OverlapPointAll,
                      (Vector2 point, int32_t layerMask, float minDepth, float maxDepth));

    CIL_STATIC_METHOD(public, void, IgnoreCollision, (cilnat::Ref<Collider2D> collider1, cilnat::Ref<Collider2D> collider2))
    {
        IgnoreCollision(collider1, collider2, true);
    }
    CIL_STATIC_METHOD(public, void, IgnoreCollision,
                      (cilnat::Ref<Collider2D> collider1, cilnat::Ref<Collider2D> collider2, bool ignore));

    // The managed collider or body with that engine instance ID, or null.
    CIL_STATIC_METHOD(internal, cilnat::Ref<Collider2D>, GetColliderFromInstanceID, (int32_t instanceID));
    CIL_STATIC_METHOD(internal, cilnat::Ref<Rigidbody2D>, GetRigidbodyFromInstanceID, (int32_t instanceID));

private:
    CIL_STATIC_METHOD(private, RaycastHit2D, Raycast_Internal,
                      (ContactFilter2D contactFilter, Vector2 origin, Vector2 direction, float distance));
    CIL_STATIC_METHOD(private, int32_t, RaycastNonAlloc_Internal,
                      (ContactFilter2D contactFilter, Vector2 origin, Vector2 direction, float distance,
                       cilnat::Ref<cilnat::Array<RaycastHit2D>> results));
    CIL_STATIC_METHOD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<Collider2D>>>, OverlapPointAll_Internal,
                      (ContactFilter2D contactFilter, Vector2 point));
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::RaycastHit2D, m_Distance, 24)
CIL_ASSERT_OFFSET(TolvaEngine::RaycastHit2D, m_Collider, 32)
CIL_ASSERT_OFFSET(TolvaEngine::ContactFilter2D, layerMask, 8)
CIL_ASSERT_OFFSET(TolvaEngine::ContactFilter2D, maxNormalAngle, 24)
