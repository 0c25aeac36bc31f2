// TolvaEngine.Collider, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, CharacterController
// and Rigidbody, and the any-hit ray cast of TolvaEngine.Physics. Vector3 values pass through pointers (three
// floats); a null or destroyed component raises the managed missing-object error. Ray casts
// normalise the direction; one of length 0.00001 or less answers no hit without a query.
#include <vector>

#include "core/math/Vector3f.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/CapsuleCollider.h"
#include "physics/controller/CharacterController.h"
#include "physics/meshcollider/MeshCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "physics/queries/PhysicsQuery.h"
#include "physics/rigidbody/Rigidbody.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/physics/ScriptingPhysicsCalls.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// These helpers fix the native class for each group of bindings below. They return a reference,
// and the raise happens inside them, so the callers need no null test of their own.
Collider& GetNativeColliderOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Collider>(self); }
BoxCollider& GetNativeBoxColliderOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<BoxCollider>(self); }
SphereCollider& GetNativeSphereColliderOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<SphereCollider>(self); }
CapsuleCollider& GetNativeCapsuleColliderOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<CapsuleCollider>(self); }
MeshCollider& GetNativeMeshColliderOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<MeshCollider>(self); }
CharacterController& GetNativeCharacterControllerOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<CharacterController>(self); }
Rigidbody& GetNativeRigidbodyOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Rigidbody>(self); }

// ---- Collider -------------------------------------------------------------------------------------
void ColliderSetEnabled(ScriptingObjectPtr self, bool value) { GetNativeColliderOrThrow(self).SetEnabled(value); }
// A bool crosses by value in both directions, so no pointer is needed as for the vectors.
bool ColliderGetIsTrigger(ScriptingObjectPtr self) { return GetNativeColliderOrThrow(self).GetIsTrigger(); }
void ColliderSetIsTrigger(ScriptingObjectPtr self, bool value) { GetNativeColliderOrThrow(self).SetIsTrigger(value); }

// ---- Box ------------------------------------------------------------------------------------------
void BoxGetCenter(ScriptingObjectPtr self, Vector3f* value) { *value = GetNativeBoxColliderOrThrow(self).GetCenter(); }
void BoxSetCenter(ScriptingObjectPtr self, Vector3f* value) { GetNativeBoxColliderOrThrow(self).SetCenter(*value); }
// A missing box raises before the assignment takes place, so the script's vector then keeps its
// old value. The other vector getters work the same way.
void BoxGetSize(ScriptingObjectPtr self, Vector3f* value) { *value = GetNativeBoxColliderOrThrow(self).GetSize(); }
void BoxSetSize(ScriptingObjectPtr self, Vector3f* value) { GetNativeBoxColliderOrThrow(self).SetSize(*value); }

// ---- Sphere ---------------------------------------------------------------------------------------
void SphereGetCenter(ScriptingObjectPtr self, Vector3f* value) { *value = GetNativeSphereColliderOrThrow(self).GetCenter(); }
// The vector is read only after the component has been found; a missing sphere raises first.
void SphereSetCenter(ScriptingObjectPtr self, Vector3f* value) { GetNativeSphereColliderOrThrow(self).SetCenter(*value); }
float SphereGetRadius(ScriptingObjectPtr self) { return GetNativeSphereColliderOrThrow(self).GetRadius(); }
// The radius goes on as the script gave it. No range is checked here, so zero or negative values
// reach SphereCollider::SetRadius unchanged.
void SphereSetRadius(ScriptingObjectPtr self, float value) { GetNativeSphereColliderOrThrow(self).SetRadius(value); }

// ---- Capsule --------------------------------------------------------------------------------------
void CapsuleGetCenter(ScriptingObjectPtr self, Vector3f* value) { *value = GetNativeCapsuleColliderOrThrow(self).GetCenter(); }
void CapsuleSetCenter(ScriptingObjectPtr self, Vector3f* value) { GetNativeCapsuleColliderOrThrow(self).SetCenter(*value); }
float CapsuleGetRadius(ScriptingObjectPtr self) { return GetNativeCapsuleColliderOrThrow(self).GetRadius(); }
void CapsuleSetRadius(ScriptingObjectPtr self, float value) { GetNativeCapsuleColliderOrThrow(self).SetRadius(value); }
float CapsuleGetHeight(ScriptingObjectPtr self) { return GetNativeCapsuleColliderOrThrow(self).GetHeight(); }
// As with the radius, height is neither clamped nor compared with the other dimensions in this
// binding.
void CapsuleSetHeight(ScriptingObjectPtr self, float value) { GetNativeCapsuleColliderOrThrow(self).SetHeight(value); }
int32_t CapsuleGetDirection(ScriptingObjectPtr self) { return GetNativeCapsuleColliderOrThrow(self).GetDirection(); }
// The direction crosses as a plain number in both the getter and the setter. The managed side and
// CapsuleCollider must agree on its meaning, since nothing is translated or range-checked here.
void CapsuleSetDirection(ScriptingObjectPtr self, int32_t value) { GetNativeCapsuleColliderOrThrow(self).SetDirection(value); }

// ---- MeshCollider and CharacterController ---------------------------------------------------------
bool MeshGetConvex(ScriptingObjectPtr self) { return GetNativeMeshColliderOrThrow(self).GetConvex(); }
void MeshSetConvex(ScriptingObjectPtr self, bool value) { GetNativeMeshColliderOrThrow(self).SetConvex(value); }
// The collider's mesh reference is resolved to an object on each call. When it resolves to nothing
// the script gets null, not an error; only a missing collider raises.
ScriptingObjectPtr MeshGetSharedMesh(ScriptingObjectPtr self)
{
    Object* mesh = PPtrToObject(GetNativeMeshColliderOrThrow(self).GetSharedMesh());
    return mesh != nullptr ? GetScriptingWrapper(mesh) : nullptr;
}
// Passes on the mesh's instance ID, not a native pointer. The mesh is not resolved here, so unlike
// a missing collider, a destroyed mesh does not raise through GetNativeOrThrow.
void MeshSetSharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    GetNativeMeshColliderOrThrow(self).SetSharedMesh(ScriptingObjectGetInstanceID(mesh));
}

// Whatever number CharacterController::Move answers is handed to the script unchanged.
int32_t ControllerMove(ScriptingObjectPtr self, Vector3f* motion) { return GetNativeCharacterControllerOrThrow(self).Move(*motion); }

// ---- Rigidbody ------------------------------------------------------------------------------------
void RigidbodySetVelocity(ScriptingObjectPtr self, Vector3f* value) { GetNativeRigidbodyOrThrow(self).SetVelocity(*value); }
// The mode is passed as a bare number, so the values of the managed enum must match those
// Rigidbody::AddForce expects.
void RigidbodyAddForce(ScriptingObjectPtr self, Vector3f* force, int32_t mode)
{
    GetNativeRigidbodyOrThrow(self).AddForce(*force, mode);
}

// ---- Physics --------------------------------------------------------------------------------------
// The direction is normalised; one of length 0.00001 or less answers false without a query.
bool RaycastTest(Vector3f* origin, Vector3f* direction, float maxDistance, int32_t layerMask, int32_t interaction)
{
    // The length is kept because it serves twice: for the test below and as the divisor that makes
    // the direction a unit vector.
    const float length = Magnitude(*direction);
    // Written as a negated "greater than" so that a NaN length is refused too: every comparison
    // with NaN is false, and "length <= 0.00001f" would let it through to the division.
    if (!(length > 0.00001f))
        return false;
    // With a unit direction maxDistance is a true distance. A direction of (0, 3, 4) has length 5
    // and becomes (0, 0.6, 0.8), so a maximum of 10 reaches 10 units, not 50.
    return PhysicsQuery::RaycastTest(Ray3{*origin, *direction / length}, maxDistance, layerMask, interaction);
}

// The closest hit, written into the script's RaycastHit in place. The record's collider is
// cleared first, so a cast that finds nothing leaves no collider of an earlier hit in it.
bool Raycast(Vector3f* origin, Vector3f* direction, void* managedHit, float maxDistance, int32_t layerMask,
             int32_t interaction)
{
    // Has to stay ahead of the length test, whose early return would otherwise leave the old
    // collider in place.
    ClearScriptingRaycastHitCollider(managedHit);
    const float length = Magnitude(*direction);
    // The same test as in RaycastTest, NaN included; the three ray casts should keep one limit so
    // that they agree on which directions count as empty.
    if (!(length > 0.00001f))
        return false;
    // The query fills this local record, and the script's record receives it only after a hit. On
    // a miss nothing but the clearing above has touched the script's record.
    RaycastHit hit{};
    if (!PhysicsQuery::Raycast(Ray3{*origin, *direction / length}, hit, maxDistance, layerMask, interaction))
        return false;
    ConvertRaycastHitToScripting(hit, managedHit);
    return true;
}

// Returns a new managed array with the hits, where Raycast fills a record the script owns. The
// layer mask and interaction go to the query unchanged, as in the other two casts.
ScriptingArrayPtr RaycastAll(Vector3f* origin, Vector3f* direction, float maxDistance, int32_t layerMask,
                             int32_t interaction)
{
    const float length = Magnitude(*direction);
    // A direction that is too short goes through the same conversion as a cast with no hits, so
    // the script sees the same result in both cases.
    if (!(length > 0.00001f))
        return ConvertRaycastHitsToScripting(nullptr, 0);
    // Bound by reference to avoid copying the hits. They are converted straight away, with no
    // further query made in between, so keep it that way if code is added here.
    const std::vector<RaycastHit>& hits =
        PhysicsQuery::RaycastAll(Ray3{*origin, *direction / length}, maxDistance, layerMask, interaction);
    // The hits are handed over in the order the query gave them; no sorting by distance happens in
    // this function.
    return ConvertRaycastHitsToScripting(hits.data(), hits.size());
}
} // namespace

// Ties the managed method names to the functions above. The C++ names are free to change, but a
// string must match the managed type and method exactly.
void RegisterPhysicsBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Collider::set_enabled", &ColliderSetEnabled);
    registrar.Add("TolvaEngine.Collider::get_isTrigger", &ColliderGetIsTrigger);
    registrar.Add("TolvaEngine.Collider::set_isTrigger", &ColliderSetIsTrigger);
    // The INTERNAL_ names mark the entries whose functions take a vector through a pointer, for
    // reading or for the result.
    registrar.Add("TolvaEngine.BoxCollider::INTERNAL_get_center", &BoxGetCenter);
    registrar.Add("TolvaEngine.BoxCollider::INTERNAL_set_center", &BoxSetCenter);
    registrar.Add("TolvaEngine.BoxCollider::INTERNAL_get_size", &BoxGetSize);
    registrar.Add("TolvaEngine.BoxCollider::INTERNAL_set_size", &BoxSetSize);
    registrar.Add("TolvaEngine.SphereCollider::INTERNAL_get_center", &SphereGetCenter);
    registrar.Add("TolvaEngine.SphereCollider::INTERNAL_set_center", &SphereSetCenter);
    // Plain accessor names go with values that cross directly, such as floats, bools, integers and
    // object references.
    registrar.Add("TolvaEngine.SphereCollider::get_radius", &SphereGetRadius);
    registrar.Add("TolvaEngine.SphereCollider::set_radius", &SphereSetRadius);
    registrar.Add("TolvaEngine.CapsuleCollider::INTERNAL_get_center", &CapsuleGetCenter);
    registrar.Add("TolvaEngine.CapsuleCollider::INTERNAL_set_center", &CapsuleSetCenter);
    registrar.Add("TolvaEngine.CapsuleCollider::get_radius", &CapsuleGetRadius);
    registrar.Add("TolvaEngine.CapsuleCollider::set_radius", &CapsuleSetRadius);
    registrar.Add("TolvaEngine.CapsuleCollider::get_height", &CapsuleGetHeight);
    registrar.Add("TolvaEngine.CapsuleCollider::set_height", &CapsuleSetHeight);
    registrar.Add("TolvaEngine.CapsuleCollider::get_direction", &CapsuleGetDirection);
    registrar.Add("TolvaEngine.CapsuleCollider::set_direction", &CapsuleSetDirection);
    registrar.Add("TolvaEngine.CharacterController::INTERNAL_CALL_Move", &ControllerMove);
    registrar.Add("TolvaEngine.MeshCollider::get_convex", &MeshGetConvex);
    registrar.Add("TolvaEngine.MeshCollider::set_convex", &MeshSetConvex);
    registrar.Add("TolvaEngine.MeshCollider::get_sharedMesh", &MeshGetSharedMesh);
    registrar.Add("TolvaEngine.MeshCollider::set_sharedMesh", &MeshSetSharedMesh);
    registrar.Add("TolvaEngine.Rigidbody::INTERNAL_set_velocity", &RigidbodySetVelocity);
    registrar.Add("TolvaEngine.Rigidbody::INTERNAL_CALL_AddForce", &RigidbodyAddForce);
    // The three ray casts share the parameter order origin, direction, distance, layer mask,
    // interaction; Raycast alone has the script's hit record between direction and distance.
    registrar.Add("TolvaEngine.Physics::INTERNAL_CALL_Internal_RaycastTest", &RaycastTest);
    registrar.Add("TolvaEngine.Physics::INTERNAL_CALL_Internal_Raycast", &Raycast);
    registrar.Add("TolvaEngine.Physics::INTERNAL_CALL_RaycastAll", &RaycastAll);
}
