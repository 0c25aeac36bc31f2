/*
 * Implements the 2D queries: ray casts, ray intersections, point overlaps and lookups by instance
 * ID. Overloads that take a layer mask and depth range are turned into a ContactFilter2D first, so
 * they share the engine entry points of the filter-based forms. Building that filter tidies the
 * depth and angle limits, while a filter supplied by the caller is passed on as it is. The hit
 * record and filter helpers defined here serve these queries and their marshalling.
 */
#include "api/physics2d/Physics2D.h"

#include <cmath>
#include <limits>
#include <utility>

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;
using ColliderArray = cilnat::Array<Ref<Collider2D>>;
using HitArray = cilnat::Array<RaycastHit2D>;

namespace
{
constexpr float kInfinity2D = std::numeric_limits<float>::infinity();
constexpr float kMaxFloat = std::numeric_limits<float>::max();

// False for NaN as well as for both infinities, which lets CheckConsistency treat them alike.
bool IsFinite(float value)
{
    return std::isfinite(value);
}
// Limits an angle to 0 up to kNormalAngleUpperLimit, so -10 becomes 0. NaN fails both comparisons
// and would come back unchanged, so callers have to test for it first.
float ClampAngle(float angle)
{
    return angle < 0.0f ? 0.0f : (angle > ContactFilter2D::kNormalAngleUpperLimit ? ContactFilter2D::kNormalAngleUpperLimit : angle);
}
} // namespace

// ---- ContactFilter2D ------------------------------------------------------------------------
void ContactFilter2D::CheckConsistency()
{
    // Any non-finite bound is replaced by the widest finite one. The sign is not looked at: a
    // minDepth of +infinity also becomes -kMaxFloat.
    if (!IsFinite(minDepth))
        minDepth = -kMaxFloat;
    if (!IsFinite(maxDepth))
        maxDepth = kMaxFloat;
    // Has to follow the replacements above, since NaN can't be ordered. Depths of 5 and -5 become
    // -5 to 5, but 5 and -infinity become 5 to kMaxFloat, because the second was already replaced.
    if (maxDepth < minDepth)
        std::swap(minDepth, maxDepth);
    // Only NaN needs its own case, and it opens the range at its end; infinities are handled by
    // the clamp, +infinity giving the upper limit and -infinity giving 0.
    minNormalAngle = std::isnan(minNormalAngle) ? 0.0f : ClampAngle(minNormalAngle);
    maxNormalAngle = std::isnan(maxNormalAngle) ? kNormalAngleUpperLimit : ClampAngle(maxNormalAngle);
    // Both angles are within limits by now, so swapping them leaves a valid, ordered range.
    if (maxNormalAngle < minNormalAngle)
        std::swap(minNormalAngle, maxNormalAngle);
}

// Switches depth filtering on along with the bounds. The consistency check covers the whole
// filter, so it may also adjust the normal angles.
void ContactFilter2D::SetDepth(float min, float max)
{
    minDepth = min;
    maxDepth = max;
    useDepth = true;
    CheckConsistency();
}

// Bridges the mask-and-depth overloads to the filter-based engine calls. With the default bounds
// of -infinity and +infinity, useDepth is still set, but the range becomes -kMaxFloat to
// kMaxFloat.
ContactFilter2D ContactFilter2D::CreateLegacyFilter(int32_t layerMask, float minDepth, float maxDepth)
{
    ContactFilter2D filter{};
    // Read from the engine for each filter, so a changed setting applies from the next query on.
    filter.useTriggers = Physics2D::get_queriesHitTriggers();
    filter.SetLayerMask(LayerMask::op_Implicit(layerMask));
    filter.SetDepth(minDepth, maxDepth);
    return filter;
}

// Copies field by field, writing each bool as exactly 1 or 0. A field added to the filter has to
// be added here and in FromNative.
void ContactFilter2D::Marshal::ToNative(const ContactFilter2D& managed, Record& record)
{
    record.useTriggers = managed.useTriggers ? 1 : 0;
    record.useLayerMask = managed.useLayerMask ? 1 : 0;
    record.useDepth = managed.useDepth ? 1 : 0;
    record.useOutsideDepth = managed.useOutsideDepth ? 1 : 0;
    record.useNormalAngle = managed.useNormalAngle ? 1 : 0;
    record.useOutsideNormalAngle = managed.useOutsideNormalAngle ? 1 : 0;
    // The record holds the bare mask bits, not the LayerMask wrapper.
    record.layerMask = managed.layerMask.m_Mask;
    record.minDepth = managed.minDepth;
    record.maxDepth = managed.maxDepth;
    record.minNormalAngle = managed.minNormalAngle;
    record.maxNormalAngle = managed.maxNormalAngle;
}

// Any non-zero flag reads as true, so a 2 in the record would go back out as 1. The limits are
// taken over without a consistency check.
void ContactFilter2D::Marshal::FromNative(const Record& record, ContactFilter2D& managed)
{
    managed.useTriggers = record.useTriggers != 0;
    managed.useLayerMask = record.useLayerMask != 0;
    managed.useDepth = record.useDepth != 0;
    managed.useOutsideDepth = record.useOutsideDepth != 0;
    managed.useNormalAngle = record.useNormalAngle != 0;
    managed.useOutsideNormalAngle = record.useOutsideNormalAngle != 0;
    managed.layerMask.m_Mask = record.layerMask;
    managed.minDepth = record.minDepth;
    managed.maxDepth = record.maxDepth;
    managed.minNormalAngle = record.minNormalAngle;
    managed.maxNormalAngle = record.maxNormalAngle;
}

// ---- RaycastHit2D ---------------------------------------------------------------------------
Ref<Rigidbody2D> RaycastHit2D::get_rigidbody() const
{
    // A hit without a collider, such as a default-constructed one, gives null here instead of a
    // call through a null reference.
    return m_Collider != nullptr ? m_Collider->get_attachedRigidbody() : nullptr;
}

// Prefers the body's transform, then the collider's, and returns null when the hit has neither.
Ref<Transform> RaycastHit2D::get_transform() const
{
    Ref<Rigidbody2D> body = get_rigidbody();
    if (body != nullptr)
        return body->get_transform();
    if (m_Collider != nullptr)
        return m_Collider->get_transform();
    return nullptr;
}

// ---- Physics2D ------------------------------------------------------------------------------
bool Physics2D::get_queriesHitTriggers()
{
    static constinit api::InternalCall<bool()> get("TolvaEngine.Physics2D::get_queriesHitTriggers()");
    return get();
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction)
{
    // The infinite distance goes to the engine unchanged; the infinite depths are made finite when
    // the filter is built.
    return Raycast(origin, direction, kInfinity2D, kDefaultRaycastLayers, -kInfinity2D, kInfinity2D);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance)
{
    return Raycast(origin, direction, distance, kDefaultRaycastLayers, -kInfinity2D, kInfinity2D);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Raycast(origin, direction, distance, layerMask, -kInfinity2D, kInfinity2D);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth)
{
    // Leaves the far side open: a minDepth of 2 gives a filter range of 2 to kMaxFloat.
    return Raycast(origin, direction, distance, layerMask, minDepth, kInfinity2D);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth)
{
    // All the overloads that return a hit by value meet here, where mask and depths turn into a
    // filter.
    return Raycast_Internal(ContactFilter2D::CreateLegacyFilter(layerMask, minDepth, maxDepth), origin, direction, distance);
}
// The filter already carries mask, depth and trigger settings, so only the distance is left to
// default.
int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, Ref<HitArray> results)
{
    return Raycast(origin, direction, contactFilter, results, kInfinity2D);
}
int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, Ref<HitArray> results, float distance)
{
    // The filter moves to the front and results to the end; the engine's integer is returned
    // unchanged.
    return RaycastNonAlloc_Internal(contactFilter, origin, direction, distance, results);
}

Ref<HitArray> Physics2D::GetRayIntersectionAll(Ray ray)
{
    return GetRayIntersectionAll(ray, kInfinity2D, kDefaultRaycastLayers);
}
Ref<HitArray> Physics2D::GetRayIntersectionAll(Ray ray, float distance)
{
    return GetRayIntersectionAll(ray, distance, kDefaultRaycastLayers);
}
// Takes no ContactFilter2D, so unlike the ray casts above it passes neither depth bounds nor a
// trigger setting.
Ref<HitArray> Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    static constinit api::InternalCall<System::Object*(Ray*, float, int32_t)> call(
        "TolvaEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(TolvaEngine.Ray&,System.Single,System.Int32)");
    return Ref<HitArray>::FromObject(call(&ray, distance, layerMask));
}

Ref<ColliderArray> Physics2D::OverlapPointAll(Vector2 point)
{
    return OverlapPointAll(point, kDefaultRaycastLayers, -kInfinity2D, kInfinity2D);
}
Ref<ColliderArray> Physics2D::OverlapPointAll(Vector2 point, int32_t layerMask, float minDepth, float maxDepth)
{
    // Uses the same filter construction as Raycast, so masks, depth bounds and the trigger setting
    // are treated alike in both.
    return OverlapPointAll_Internal(ContactFilter2D::CreateLegacyFilter(layerMask, minDepth, maxDepth), point);
}

void Physics2D::IgnoreCollision(Ref<Collider2D> collider1, Ref<Collider2D> collider2, bool ignore)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, bool)> call(
        "TolvaEngine.Physics2D::IgnoreCollision(TolvaEngine.Collider2D,TolvaEngine.Collider2D,System.Boolean)");
    // The flag is forwarded as given, so one entry point serves both values of ignore.
    call(collider1.Object(), collider2.Object(), ignore);
}

// Looks the object up anew on each call; Collision2D relies on this to avoid holding on to a
// collider between requests.
Ref<Collider2D> Physics2D::GetColliderFromInstanceID(int32_t instanceID)
{
    static constinit api::InternalCall<System::Object*(int32_t)> call("TolvaEngine.Physics2D::GetColliderFromInstanceID(System.Int32)");
    return Ref<Collider2D>::FromObject(call(instanceID));
}
Ref<Rigidbody2D> Physics2D::GetRigidbodyFromInstanceID(int32_t instanceID)
{
    static constinit api::InternalCall<System::Object*(int32_t)> call("TolvaEngine.Physics2D::GetRigidbodyFromInstanceID(System.Int32)");
    return Ref<Rigidbody2D>::FromObject(call(instanceID));
}

// The private members pass copies of their struct arguments by address.
RaycastHit2D Physics2D::Raycast_Internal(ContactFilter2D contactFilter, Vector2 origin, Vector2 direction, float distance)
{
    static constinit api::InternalCall<int32_t(Vector2*, Vector2*, float, ContactFilter2D*, RaycastHit2D*)> call(
        "TolvaEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(TolvaEngine.Vector2&,TolvaEngine.Vector2&,System.Single,"
        "TolvaEngine.ContactFilter2D&,TolvaEngine.RaycastHit2D&)");
    // The engine writes the hit through the last pointer of the signature. Only four arguments are
    // given here; the helper supplies the fifth, the address of a local RaycastHit2D, and returns
    // that local by value.
    return api::ResultThroughLocal<RaycastHit2D>(call, &origin, &direction, distance, &contactFilter);
}
int32_t Physics2D::RaycastNonAlloc_Internal(ContactFilter2D contactFilter, Vector2 origin, Vector2 direction, float distance,
                                            Ref<HitArray> results)
{
    static constinit api::InternalCall<int32_t(Vector2*, Vector2*, float, ContactFilter2D*, System::Object*)> call(
        "TolvaEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc(TolvaEngine.Vector2&,TolvaEngine.Vector2&,System.Single,"
        "TolvaEngine.ContactFilter2D&,TolvaEngine.RaycastHit2D[])");
    // Passes the caller's array object itself, so hits are written into existing storage and no
    // array is allocated on this side.
    return call(&origin, &direction, distance, &contactFilter, results.Object());
}
Ref<ColliderArray> Physics2D::OverlapPointAll_Internal(ContactFilter2D contactFilter, Vector2 point)
{
    static constinit api::InternalCall<System::Object*(Vector2*, ContactFilter2D*)> call(
        "TolvaEngine.Physics2D::INTERNAL_CALL_Internal_OverlapPointAll(TolvaEngine.Vector2&,TolvaEngine.ContactFilter2D&)");
    // Here the engine supplies the array, in contrast to the non-allocating ray cast, where the
    // caller brings it.
    return Ref<ColliderArray>::FromObject(call(&point, &contactFilter));
}
} // namespace TolvaEngine
