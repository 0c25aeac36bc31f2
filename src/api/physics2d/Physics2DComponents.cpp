/*
 * Forwards the properties and methods of 2D colliders, bodies and joints to the engine, each
 * through an internal call named by its managed signature. Each method keeps its call object in a
 * function-local static and passes this as the first argument. No value is kept on the script
 * side, so every read asks the engine again. Vectors cross by address, enums as 32-bit integers,
 * and object references as bare pointers that are wrapped in a Ref when they come back.
 */
#include "api/physics2d/Physics2DComponents.h"

#include "api/bindings/InternalCall.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using BoolGetter = api::InternalCall<bool(System::Object*)>;
using BoolSetter = api::InternalCall<void(System::Object*, bool)>;
using FloatSetter = api::InternalCall<void(System::Object*, float)>;
using Vector2Call = api::InternalCall<void(System::Object*, Vector2*)>;
} // namespace

// The call type and the managed signature in the string must describe the same function: the
// object first, then the managed parameters in order. Change one and the other has to follow.
bool Collider2D::get_isTrigger()
{
    // constinit has the call object initialized at compile time, so the static needs no
    // initialization guard on each call.
    static constinit BoolGetter get("TolvaEngine.Collider2D::get_isTrigger()");
    return get(this);
}
void Collider2D::set_isTrigger(bool value)
{
    static constinit BoolSetter set("TolvaEngine.Collider2D::set_isTrigger(System.Boolean)");
    set(this, value);
}
bool Collider2D::get_usedByEffector()
{
    static constinit BoolGetter get("TolvaEngine.Collider2D::get_usedByEffector()");
    return get(this);
}
void Collider2D::set_usedByEffector(bool value)
{
    static constinit BoolSetter set("TolvaEngine.Collider2D::set_usedByEffector(System.Boolean)");
    set(this, value);
}
Vector2 Collider2D::get_offset()
{
    // The _Injected form returns nothing and writes the vector through a trailing pointer, which
    // is why the string lists a Vector2& that the getter itself does not have.
    static constinit Vector2Call get("TolvaEngine.Collider2D::get_offset_Injected(TolvaEngine.Vector2&)");
    return api::ResultThroughLocal<Vector2>(get, this);
}
void Collider2D::set_offset(Vector2 value)
{
    // value is this call's own copy, so its address stays good until the engine returns and the
    // caller's vector cannot be altered through it.
    static constinit Vector2Call set("TolvaEngine.Collider2D::set_offset_Injected(TolvaEngine.Vector2&)");
    set(this, &value);
}
Ref<Rigidbody2D> Collider2D::get_attachedRigidbody()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Collider2D::get_attachedRigidbody()");
    return Ref<Rigidbody2D>::FromObject(get(this));
}

Vector2 BoxCollider2D::get_size()
{
    static constinit Vector2Call get("TolvaEngine.BoxCollider2D::get_size_Injected(TolvaEngine.Vector2&)");
    return api::ResultThroughLocal<Vector2>(get, this);
}
void BoxCollider2D::set_size(Vector2 value)
{
    static constinit Vector2Call set("TolvaEngine.BoxCollider2D::set_size_Injected(TolvaEngine.Vector2&)");
    set(this, &value);
}

Ref<cilnat::Array<Vector2>> PolygonCollider2D::GetPath(int32_t index)
{
    // The index is passed on without a range check; rejecting one that names no path is left to
    // the engine.
    static constinit api::InternalCall<System::Object*(System::Object*, int32_t)> get(
        "TolvaEngine.PolygonCollider2D::GetPath(System.Int32)");
    return Ref<cilnat::Array<Vector2>>::FromObject(get(this, index));
}
void PolygonCollider2D::SetPath(int32_t index, Ref<cilnat::Array<Vector2>> points)
{
    // The array object itself is handed over, not a copy of its elements, and a null points
    // arrives as a null pointer.
    static constinit api::InternalCall<void(System::Object*, int32_t, System::Object*)> set(
        "TolvaEngine.PolygonCollider2D::SetPath(System.Int32,TolvaEngine.Vector2[])");
    set(this, index, points.Object());
}
int32_t PolygonCollider2D::get_pathCount()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.PolygonCollider2D::get_pathCount()");
    return get(this);
}

Vector2 Rigidbody2D::get_velocity()
{
    static constinit Vector2Call get("TolvaEngine.Rigidbody2D::get_velocity_Injected(TolvaEngine.Vector2&)");
    return api::ResultThroughLocal<Vector2>(get, this);
}
void Rigidbody2D::set_velocity(Vector2 value)
{
    static constinit Vector2Call set("TolvaEngine.Rigidbody2D::set_velocity_Injected(TolvaEngine.Vector2&)");
    set(this, &value);
}
void Rigidbody2D::set_mass(float value)
{
    static constinit FloatSetter set("TolvaEngine.Rigidbody2D::set_mass(System.Single)");
    set(this, value);
}
void Rigidbody2D::set_drag(float value)
{
    static constinit FloatSetter set("TolvaEngine.Rigidbody2D::set_drag(System.Single)");
    set(this, value);
}
float Rigidbody2D::get_gravityScale()
{
    static constinit api::InternalCall<float(System::Object*)> get("TolvaEngine.Rigidbody2D::get_gravityScale()");
    return get(this);
}
void Rigidbody2D::set_gravityScale(float value)
{
    static constinit FloatSetter set("TolvaEngine.Rigidbody2D::set_gravityScale(System.Single)");
    set(this, value);
}
RigidbodyType2D Rigidbody2D::get_bodyType()
{
    // The engine's number is cast without a check, so a value outside the enum would pass through
    // as it is; get_isKinematic is true only for 1.
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.Rigidbody2D::get_bodyType()");
    return RigidbodyType2D(get(this));
}
void Rigidbody2D::set_bodyType(RigidbodyType2D value)
{
    // The string names the enum while the C++ type is its underlying integer. Setting isKinematic
    // to false arrives here as Dynamic, 0.
    static constinit api::InternalCall<void(System::Object*, int32_t)> set(
        "TolvaEngine.Rigidbody2D::set_bodyType(TolvaEngine.RigidbodyType2D)");
    set(this, int32_t(value));
}
void Rigidbody2D::set_simulated(bool value)
{
    static constinit BoolSetter set("TolvaEngine.Rigidbody2D::set_simulated(System.Boolean)");
    set(this, value);
}
void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode)
{
    // Only the vector goes by address; the mode follows by value. The one-argument AddForce
    // arrives with mode 0, and an impulse passes 1.
    static constinit api::InternalCall<void(System::Object*, Vector2*, int32_t)> add(
        "TolvaEngine.Rigidbody2D::AddForce_Injected(TolvaEngine.Vector2&,TolvaEngine.ForceMode2D)");
    add(this, &force, int32_t(mode));
}
void Rigidbody2D::AddTorque(float torque, ForceMode2D mode)
{
    // Torque is a plain float passed by value, so this binding has no _Injected form.
    static constinit api::InternalCall<void(System::Object*, float, int32_t)> add(
        "TolvaEngine.Rigidbody2D::AddTorque(System.Single,TolvaEngine.ForceMode2D)");
    add(this, torque, int32_t(mode));
}

void Joint2D::set_connectedBody(Ref<Rigidbody2D> value)
{
    // A null body is passed on as a null pointer, which is how a joint is tied to the world.
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.Joint2D::set_connectedBody(TolvaEngine.Rigidbody2D)");
    set(this, value.Object());
}
void DistanceJoint2D::set_distance(float value)
{
    static constinit FloatSetter set("TolvaEngine.DistanceJoint2D::set_distance(System.Single)");
    set(this, value);
}
} // namespace TolvaEngine
