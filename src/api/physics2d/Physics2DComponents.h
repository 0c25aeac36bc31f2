#pragma once
// The script faces of the engine's 2D physics components: colliders, the rigid body and the
// joints. Their properties are bindings; the rigid body adds isKinematic over the body type
// and the one-argument force forms.
#include "api/components/Component.h"
#include "api/math/Vector2.h"

namespace TolvaEngine
{
enum class RigidbodyType2D : int32_t
{
    Dynamic = 0,
    Kinematic = 1,
    Static = 2,
};

enum class ForceMode2D : int32_t
{
    Force = 0,    // accumulated into the next step
    Impulse = 1,  // an immediate change of velocity
};

class Rigidbody2D;

class Collider2D : public Behaviour
{
    CIL_CLASS(Collider2D, Behaviour)
public:
    Collider2D() {}
    CIL_METHOD(public, bool, get_isTrigger, ());
    CIL_METHOD(public, void, set_isTrigger, (bool value));
    CIL_METHOD(public, bool, get_usedByEffector, ());
    CIL_METHOD(public, void, set_usedByEffector, (bool value));
    CIL_METHOD(public, Vector2, get_offset, ());
    CIL_METHOD(public, void, set_offset, (Vector2 value));
    CIL_METHOD(public, cilnat::Ref<Rigidbody2D>, get_attachedRigidbody, ());
    CIL_PROPERTY(isTrigger, get_isTrigger, set_isTrigger);
    CIL_PROPERTY(usedByEffector, get_usedByEffector, set_usedByEffector);
    CIL_PROPERTY(offset, get_offset, set_offset);
    CIL_PROPERTY(attachedRigidbody, get_attachedRigidbody, );
};

class BoxCollider2D : public Collider2D
{
    CIL_CLASS(BoxCollider2D, Collider2D)
public:
    BoxCollider2D() {}
    CIL_METHOD(public, Vector2, get_size, ());
    CIL_METHOD(public, void, set_size, (Vector2 value));
    CIL_PROPERTY(size, get_size, set_size);
};

class PolygonCollider2D : public Collider2D
{
    CIL_CLASS(PolygonCollider2D, Collider2D)
public:
    PolygonCollider2D() {}
    // A new array; ArgumentException from the engine for an index that names no path.
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<Vector2>>, GetPath, (int32_t index));
    CIL_METHOD(public, void, SetPath, (int32_t index, cilnat::Ref<cilnat::Array<Vector2>> points));
    CIL_METHOD(public, int32_t, get_pathCount, ());
    CIL_PROPERTY(pathCount, get_pathCount, );
};

class Rigidbody2D : public Component
{
    CIL_CLASS(Rigidbody2D, Component)
public:
    Rigidbody2D() {}
    CIL_METHOD(public, Vector2, get_velocity, ());
    CIL_METHOD(public, void, set_velocity, (Vector2 value));
    CIL_METHOD(public, void, set_mass, (float value));
    CIL_METHOD(public, void, set_drag, (float value));
    CIL_METHOD(public, float, get_gravityScale, ());
    CIL_METHOD(public, void, set_gravityScale, (float value));
    CIL_METHOD(public, RigidbodyType2D, get_bodyType, ());
    CIL_METHOD(public, void, set_bodyType, (RigidbodyType2D value));
    CIL_METHOD(public, bool, get_isKinematic, ()) { return get_bodyType() == RigidbodyType2D::Kinematic; }
    // False makes the body dynamic, whatever it was (a static body too).
    CIL_METHOD(public, void, set_isKinematic, (bool value))
    {
        set_bodyType(value ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
    }
    CIL_METHOD(public, void, set_simulated, (bool value));
    CIL_METHOD(public, void, AddForce, (Vector2 force)) { AddForce(force, ForceMode2D::Force); }
    CIL_METHOD(public, void, AddForce, (Vector2 force, ForceMode2D mode));
    CIL_METHOD(public, void, AddTorque, (float torque)) { AddTorque(torque, ForceMode2D::Force); }
    CIL_METHOD(public, void, AddTorque, (float torque, ForceMode2D mode));
    CIL_PROPERTY(velocity, get_velocity, set_velocity);
    CIL_PROPERTY(mass, , set_mass);
    CIL_PROPERTY(drag, , set_drag);
    CIL_PROPERTY(gravityScale, get_gravityScale, set_gravityScale);
    CIL_PROPERTY(bodyType, get_bodyType, set_bodyType);
    CIL_PROPERTY(isKinematic, get_isKinematic, set_isKinematic);
    CIL_PROPERTY(simulated, , set_simulated);
};

class Joint2D : public Behaviour
{
    CIL_CLASS(Joint2D, Behaviour)
public:
    Joint2D() {}
    // Null connects the joint to the world.
    CIL_METHOD(public, void, set_connectedBody, (cilnat::Ref<Rigidbody2D> value));
    CIL_PROPERTY(connectedBody, , set_connectedBody);
};

class DistanceJoint2D : public Joint2D
{
    CIL_CLASS(DistanceJoint2D, Joint2D)
public:
    DistanceJoint2D() {}
    CIL_METHOD(public, void, set_distance, (float value));
    CIL_PROPERTY(distance, , set_distance);
};
} // namespace TolvaEngine
