/*
 * Forwards the members of the colliders, the character controller and the rigid body to engine
 * bindings, one binding call per member, with no value kept or checked on this side. Scalars cross
 * by value, vectors by address and meshes as object references. Each binding is a static local to
 * its method, and its string names the engine member that the call goes to, so string and call
 * signature have to change together.
 */
#include "api/physics/Colliders.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using VectorCall = api::InternalCall<void(System::Object*, Vector3*)>;
using FloatGetter = api::InternalCall<float(System::Object*)>;
using FloatSetter = api::InternalCall<void(System::Object*, float)>;
using BoolGetter = api::InternalCall<bool(System::Object*)>;
using BoolSetter = api::InternalCall<void(System::Object*, bool)>;
} // namespace

void Collider::set_enabled(bool value)
{
    // constinit forces initialisation at compile time, so this local static needs no guard against
    // several threads making the first call.
    static constinit BoolSetter set("TolvaEngine.Collider::set_enabled(System.Boolean)");
    set(this, value);
}
bool Collider::get_isTrigger()
{
    static constinit BoolGetter get("TolvaEngine.Collider::get_isTrigger()");
    return get(this);
}
void Collider::set_isTrigger(bool value)
{
    static constinit BoolSetter set("TolvaEngine.Collider::set_isTrigger(System.Boolean)");
    set(this, value);
}

Vector3 BoxCollider::get_center()
{
    // The binding returns nothing and writes the vector through its pointer argument;
    // ResultThroughLocal turns that into a return value.
    static constinit VectorCall get("TolvaEngine.BoxCollider::INTERNAL_get_center(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(get, this);
}
// The parameter is already a copy, so its address can be handed over without exposing the caller's
// vector. It is valid only during the call.
void BoxCollider::set_center(Vector3 value)
{
    static constinit VectorCall set("TolvaEngine.BoxCollider::INTERNAL_set_center(TolvaEngine.Vector3&)");
    set(this, &value);
}
Vector3 BoxCollider::get_size()
{
    static constinit VectorCall get("TolvaEngine.BoxCollider::INTERNAL_get_size(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(get, this);
}
// The size goes over as given, zero or negative components included; any limit is left to the
// engine.
void BoxCollider::set_size(Vector3 value)
{
    static constinit VectorCall set("TolvaEngine.BoxCollider::INTERNAL_set_size(TolvaEngine.Vector3&)");
    set(this, &value);
}

// Collider declares no center, so each shape that has one uses its own binding. The class part of
// the name is the only difference between these bodies.
Vector3 CapsuleCollider::get_center()
{
    static constinit VectorCall get("TolvaEngine.CapsuleCollider::INTERNAL_get_center(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(get, this);
}
void CapsuleCollider::set_center(Vector3 value)
{
    static constinit VectorCall set("TolvaEngine.CapsuleCollider::INTERNAL_set_center(TolvaEngine.Vector3&)");
    set(this, &value);
}
float CapsuleCollider::get_radius()
{
    static constinit FloatGetter get("TolvaEngine.CapsuleCollider::get_radius()");
    return get(this);
}
void CapsuleCollider::set_radius(float value)
{
    static constinit FloatSetter set("TolvaEngine.CapsuleCollider::set_radius(System.Single)");
    set(this, value);
}
float CapsuleCollider::get_height()
{
    static constinit FloatGetter get("TolvaEngine.CapsuleCollider::get_height()");
    return get(this);
}
void CapsuleCollider::set_height(float value)
{
    static constinit FloatSetter set("TolvaEngine.CapsuleCollider::set_height(System.Single)");
    set(this, value);
}
int32_t CapsuleCollider::get_direction()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.CapsuleCollider::get_direction()");
    return get(this);
}
// The number is not checked against the range 0 to 2 before it is passed on.
void CapsuleCollider::set_direction(int32_t value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> set("TolvaEngine.CapsuleCollider::set_direction(System.Int32)");
    set(this, value);
}

Vector3 SphereCollider::get_center()
{
    static constinit VectorCall get("TolvaEngine.SphereCollider::INTERNAL_get_center(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(get, this);
}
void SphereCollider::set_center(Vector3 value)
{
    static constinit VectorCall set("TolvaEngine.SphereCollider::INTERNAL_set_center(TolvaEngine.Vector3&)");
    set(this, &value);
}
float SphereCollider::get_radius()
{
    static constinit FloatGetter get("TolvaEngine.SphereCollider::get_radius()");
    return get(this);
}
void SphereCollider::set_radius(float value)
{
    static constinit FloatSetter set("TolvaEngine.SphereCollider::set_radius(System.Single)");
    set(this, value);
}

Ref<Mesh> MeshCollider::get_sharedMesh()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.MeshCollider::get_sharedMesh()");
    return Ref<Mesh>::FromObject(get(this));
}
// A null reference crosses as a null pointer, while a destroyed mesh handle crosses as a non-null
// one, since Object() looks at the reference and not at cachedPtr.
void MeshCollider::set_sharedMesh(Ref<Mesh> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.MeshCollider::set_sharedMesh(TolvaEngine.Mesh)");
    set(this, value.Object());
}
bool MeshCollider::get_convex()
{
    static constinit BoolGetter get("TolvaEngine.MeshCollider::get_convex()");
    return get(this);
}
void MeshCollider::set_convex(bool value)
{
    static constinit BoolSetter set("TolvaEngine.MeshCollider::set_convex(System.Boolean)");
    set(this, value);
}

int32_t CharacterController::Move(Vector3 motion)
{
    // An INTERNAL_CALL_ name lists the component as its first parameter, whereas the INTERNAL_set_
    // names list only the vector. The call itself passes this first in both cases.
    static constinit api::InternalCall<int32_t(System::Object*, Vector3*)> move(
        "TolvaEngine.CharacterController::INTERNAL_CALL_Move(TolvaEngine.CharacterController,TolvaEngine.Vector3&)");
    return move(this, &motion);
}

void Rigidbody::set_velocity(Vector3 value)
{
    // The Rigidbody class has no matching getter, so managed code can replace the velocity through
    // this handle but not read it back.
    static constinit VectorCall set("TolvaEngine.Rigidbody::INTERNAL_set_velocity(TolvaEngine.Vector3&)");
    set(this, &value);
}
void Rigidbody::AddForce(Vector3 force, ForceMode mode)
{
    static constinit api::InternalCall<void(System::Object*, Vector3*, int32_t)> add(
        "TolvaEngine.Rigidbody::INTERNAL_CALL_AddForce(TolvaEngine.Rigidbody,TolvaEngine.Vector3&,TolvaEngine.ForceMode)");
    // The mode crosses as its number, so Impulse arrives as 1 and Acceleration as 5.
    add(this, &force, int32_t(mode));
}
} // namespace TolvaEngine
