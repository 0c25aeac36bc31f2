/*
 * Funnels the 3D ray cast overloads into three engine calls: a yes-or-no test, a cast that fills
 * one hit record, and a cast that returns an array of hits. Shorter overloads fill in the missing
 * arguments and forward to the fullest overload of their group, and the Ray overloads then unpack
 * the ray into origin and direction. Only the fullest origin-and-direction forms lead to an engine
 * call, so a change in one of them reaches its whole group. No state is kept beyond one static
 * call object per engine entry point.
 */
#include "api/physics/Physics.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;
using QTI = QueryTriggerInteraction;

namespace
{
constexpr float kInfinity = Physics::kInfinity;
// Equals -5, which has every bit set except the one worth 4. The overloads without a mask
// parameter pass it, so they skip layer 2 unless the caller names a mask.
constexpr int32_t kDefaultLayers = Physics::DefaultRaycastLayers;
} // namespace

// hitInfo is a reference, so &hitInfo is the caller's own storage and the engine writes straight
// into it; origin and direction are local copies whose addresses stay valid only during the call.
bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layermask,
                               QTI queryTriggerInteraction)
{
    // constinit guarantees constant initialisation, so this object depends on no start-up order.
    // The template signature has to agree with the parameter list in the string: each & type
    // travels as a pointer, the enum as int32_t.
    static constinit api::InternalCall<bool(Vector3*, Vector3*, RaycastHit*, float, int32_t, int32_t)> cast(
        "TolvaEngine.Physics::INTERNAL_CALL_Internal_Raycast(TolvaEngine.Vector3&,TolvaEngine.Vector3&,TolvaEngine.RaycastHit&,"
        "System.Single,System.Int32,TolvaEngine.QueryTriggerInteraction)");
    return cast(&origin, &direction, &hitInfo, maxDistance, layermask, int32_t(queryTriggerInteraction));
}
// The same query without a hit record, for the overloads that only answer yes or no.
bool Physics::Internal_RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layermask, QTI queryTriggerInteraction)
{
    static constinit api::InternalCall<bool(Vector3*, Vector3*, float, int32_t, int32_t)> test(
        "TolvaEngine.Physics::INTERNAL_CALL_Internal_RaycastTest(TolvaEngine.Vector3&,TolvaEngine.Vector3&,System.Single,"
        "System.Int32,TolvaEngine.QueryTriggerInteraction)");
    return test(&origin, &direction, maxDistance, layermask, int32_t(queryTriggerInteraction));
}

// ---- Origin and direction ------------------------------------------------------------------------
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QTI queryTriggerInteraction)
{
    return Internal_RaycastTest(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask)
{
    return Raycast(origin, direction, maxDistance, layerMask, QTI::UseGlobal);
}
// An integer third argument converts silently to float and lands here as a distance:
// Raycast(origin, direction, 8) casts 8 units against the default layers, not against mask 8. To
// pass a mask, pass the distance as well.
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance)
{
    return Raycast(origin, direction, maxDistance, kDefaultLayers, QTI::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction) { return Raycast(origin, direction, kInfinity, kDefaultLayers, QTI::UseGlobal); }

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                      QTI queryTriggerInteraction)
{
    // hitInfo is not reset on the way down, so callers should read it only after a true result.
    return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    return Raycast(origin, direction, hitInfo, maxDistance, layerMask, QTI::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance)
{
    return Raycast(origin, direction, hitInfo, maxDistance, kDefaultLayers, QTI::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo)
{
    return Raycast(origin, direction, hitInfo, kInfinity, kDefaultLayers, QTI::UseGlobal);
}

// ---- Rays ----------------------------------------------------------------------------------------
bool Physics::Raycast(Ray ray, float maxDistance, int32_t layerMask, QTI queryTriggerInteraction)
{
    // The ray forms without a hit record join the vector forms here.
    return Raycast(ray.get_origin(), ray.get_direction(), maxDistance, layerMask, queryTriggerInteraction);
}
bool Physics::Raycast(Ray ray, float maxDistance, int32_t layerMask) { return Raycast(ray, maxDistance, layerMask, QTI::UseGlobal); }
bool Physics::Raycast(Ray ray, float maxDistance) { return Raycast(ray, maxDistance, kDefaultLayers, QTI::UseGlobal); }
bool Physics::Raycast(Ray ray) { return Raycast(ray, kInfinity, kDefaultLayers, QTI::UseGlobal); }

bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, QTI queryTriggerInteraction)
{
    // hitInfo stays the same object through every hop: Raycast(ray, hitInfo) passes through this
    // overload, the full vector form and Internal_Raycast before the engine fills it.
    return Raycast(ray.get_origin(), ray.get_direction(), hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    return Raycast(ray, hitInfo, maxDistance, layerMask, QTI::UseGlobal);
}
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance)
{
    return Raycast(ray, hitInfo, maxDistance, kDefaultLayers, QTI::UseGlobal);
}
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo) { return Raycast(ray, hitInfo, kInfinity, kDefaultLayers, QTI::UseGlobal); }

// ---- Every hit -----------------------------------------------------------------------------------
Ref<Physics::Hits> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layermask,
                                       QTI queryTriggerInteraction)
{
    static constinit api::InternalCall<System::Object*(Vector3*, Vector3*, float, int32_t, int32_t)> all(
        "TolvaEngine.Physics::INTERNAL_CALL_RaycastAll(TolvaEngine.Vector3&,TolvaEngine.Vector3&,System.Single,System.Int32,"
        "TolvaEngine.QueryTriggerInteraction)");
    // The engine returns an untyped object pointer; FromObject gives it the array type. Its
    // elements are read as RaycastHit, so they rely on the 48-byte layout asserted beside that
    // struct.
    return Ref<Hits>::FromObject(all(&origin, &direction, maxDistance, layermask, int32_t(queryTriggerInteraction)));
}
Ref<Physics::Hits> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layermask)
{
    return RaycastAll(origin, direction, maxDistance, layermask, QTI::UseGlobal);
}
Ref<Physics::Hits> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance)
{
    return RaycastAll(origin, direction, maxDistance, kDefaultLayers, QTI::UseGlobal);
}
Ref<Physics::Hits> Physics::RaycastAll(Vector3 origin, Vector3 direction)
{
    return RaycastAll(origin, direction, kInfinity, kDefaultLayers, QTI::UseGlobal);
}
Ref<Physics::Hits> Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask, QTI queryTriggerInteraction)
{
    // Joins the vector form, which owns the only RaycastAll engine call.
    return RaycastAll(ray.get_origin(), ray.get_direction(), maxDistance, layerMask, queryTriggerInteraction);
}
Ref<Physics::Hits> Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask)
{
    return RaycastAll(ray, maxDistance, layerMask, QTI::UseGlobal);
}
Ref<Physics::Hits> Physics::RaycastAll(Ray ray, float maxDistance) { return RaycastAll(ray, maxDistance, kDefaultLayers, QTI::UseGlobal); }
Ref<Physics::Hits> Physics::RaycastAll(Ray ray) { return RaycastAll(ray, kInfinity, kDefaultLayers, QTI::UseGlobal); }
} // namespace TolvaEngine
