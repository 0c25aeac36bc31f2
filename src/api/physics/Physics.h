/*
 * Declares the static 3D ray cast interface together with the constants its default arguments come
 * from. A caller picks a form by what it wants back: a bool alone, a bool plus one filled
 * RaycastHit, or an array of hits. The bool forms end in one of the two private members, while
 * RaycastAll makes its engine call itself. No instance data is involved, so the calls need no
 * particular order on this side.
 */
#pragma once
// TolvaEngine.Physics: the 3D ray casts. Each family takes a ray or an origin and direction,
// with optional maximum distance (+infinity), layer mask (every layer but layer 2) and
// trigger handling (the engine's global setting); the engine calls Raycast and RaycastAll by
// name. Vectors go to the engine by the address of a copy.
#include "api/math/Ray.h"
#include "api/physics/RaycastHit.h"

namespace TolvaEngine
{
// The underlying type is fixed to int32_t because the value is cast to that type and handed to the
// engine as a plain integer. The numbers are therefore part of the engine contract and must not be
// reordered.
enum class QueryTriggerInteraction : int32_t
{
    // Passed by the overloads that have no trigger parameter.
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};

class Physics : public System::Object
{
    CIL_CLASS(Physics, System::Object)
public:
    // A mask, not a layer index: 4 is 1 << 2, the single bit of layer 2.
    CIL_CONST(public, int32_t, IgnoreRaycastLayer, 4);
    // The complement of IgnoreRaycastLayer: ~4 is -5 in two's complement. So -5 & 4 is 0 and layer
    // 2 is skipped, while -5 & 8 is 8 and layer 3 is tested. The two constants have to change
    // together.
    CIL_CONST(public, int32_t, DefaultRaycastLayers, -5);
    // All 32 bits set, including the one DefaultRaycastLayers leaves out: -1 & 4 is 4.
    CIL_CONST(public, int32_t, AllLayers, -1);
    using Hits = cilnat::Array<RaycastHit>;
    // A compiler builtin, usable in a constant expression without a further header.
    static constexpr float kInfinity = __builtin_inff();

    // Whether anything is hit.
    CIL_STATIC_METHOD(public, bool, Raycast,
                      (Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction));
    CIL_STATIC_METHOD(public, bool, Raycast, (Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask));
    // Distance comes before mask in every overload, so a mask can't be given without a distance.
    CIL_STATIC_METHOD(public, bool, Raycast, (Vector3 origin, Vector3 direction, float maxDistance));
    CIL_STATIC_METHOD(public, bool, Raycast, (Vector3 origin, Vector3 direction));
    // The nearest hit.
    CIL_STATIC_METHOD(public, bool, Raycast,
                      (Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                       QueryTriggerInteraction queryTriggerInteraction));
    CIL_STATIC_METHOD(public, bool, Raycast, (Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask));
    CIL_STATIC_METHOD(public, bool, Raycast, (Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance));
    // hitInfo sits ahead of the optional arguments, so leaving those out never moves it.
    CIL_STATIC_METHOD(public, bool, Raycast, (Vector3 origin, Vector3 direction, RaycastHit& hitInfo));
    // Along a ray.
    CIL_STATIC_METHOD(public, bool, Raycast,
                      (Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction));
    CIL_STATIC_METHOD(public, bool, Raycast, (Ray ray, float maxDistance, int32_t layerMask));
    CIL_STATIC_METHOD(public, bool, Raycast, (Ray ray, float maxDistance));
    CIL_STATIC_METHOD(public, bool, Raycast, (Ray ray));
    CIL_STATIC_METHOD(public, bool, Raycast,
                      (Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction));
    CIL_STATIC_METHOD(public, bool, Raycast, (Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask));
    CIL_STATIC_METHOD(public, bool, Raycast, (Ray ray, RaycastHit& hitInfo, float maxDistance));
    CIL_STATIC_METHOD(public, bool, Raycast, (Ray ray, RaycastHit& hitInfo));
    // Every hit; an empty array when nothing is hit.
    CIL_STATIC_METHOD(public, cilnat::Ref<Hits>, RaycastAll,
                      (Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction));
    CIL_STATIC_METHOD(public, cilnat::Ref<Hits>, RaycastAll, (Ray ray, float maxDistance, int32_t layerMask));
    CIL_STATIC_METHOD(public, cilnat::Ref<Hits>, RaycastAll, (Ray ray, float maxDistance));
    CIL_STATIC_METHOD(public, cilnat::Ref<Hits>, RaycastAll, (Ray ray));
    CIL_STATIC_METHOD(public, cilnat::Ref<Hits>, RaycastAll,
                      (Vector3 origin, Vector3 direction, float maxDistance, int32_t layermask,
                       QueryTriggerInteraction queryTriggerInteraction));
    CIL_STATIC_METHOD(public, cilnat::Ref<Hits>, RaycastAll, (Vector3 origin, Vector3 direction, float maxDistance, int32_t layermask));
    CIL_STATIC_METHOD(public, cilnat::Ref<Hits>, RaycastAll, (Vector3 origin, Vector3 direction, float maxDistance));
    CIL_STATIC_METHOD(public, cilnat::Ref<Hits>, RaycastAll, (Vector3 origin, Vector3 direction));

private:
    // Behind the forms that take hitInfo; the engine fills the referenced record.
    CIL_STATIC_METHOD(private, bool, Internal_Raycast,
                      (Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layermask,
                       QueryTriggerInteraction queryTriggerInteraction));
    // Behind the forms that return only a bool.
    CIL_STATIC_METHOD(private, bool, Internal_RaycastTest,
                      (Vector3 origin, Vector3 direction, float maxDistance, int32_t layermask,
                       QueryTriggerInteraction queryTriggerInteraction));
    // All the methods are static, so ordinary callers have no use for an instance and can't
    // construct one.
    Physics() {}
};
} // namespace TolvaEngine
