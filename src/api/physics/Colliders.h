/*
 * Declares the managed types through which scripts reach 3D physics. Members common to the shapes
 * sit on Collider, while dimensions sit on each shape, and Rigidbody stands apart as a plain
 * Component. The types declare no fields of their own, so a property read or write is a call into
 * the engine. Vector getters return copies: to change one coordinate of a center, read it, edit it
 * and assign the whole vector back.
 */
#pragma once
// The 3D physics components: colliders of each shape, the character controller and the
// rigid body. The engine's 3D physics does all the work; the managed side only routes the
// properties (vectors by the address of a copy).
#include "api/components/Component.h"
#include "api/rendering/Mesh.h"

namespace TolvaEngine
{
// The numbers are what the engine receives, so they must not be renumbered.
enum class ForceMode : int32_t
{
    Force = 0,
    Impulse = 1,
    VelocityChange = 2,
    // The values are not contiguous: 3 and 4 have no name here, so a loop from Force to
    // Acceleration would pass undeclared modes.
    Acceleration = 5,
};

class Collider : public Component
{
    CIL_CLASS(Collider, Component)
public:
    Collider() {}
    CIL_METHOD(public, void, set_enabled, (bool value));
    CIL_METHOD(public, bool, get_isTrigger, ());
    CIL_METHOD(public, void, set_isTrigger, (bool value));
    // The empty getter slot makes the property write-only; enabled cannot be read through
    // Collider.
    CIL_PROPERTY(enabled, , set_enabled);
    CIL_PROPERTY(isTrigger, get_isTrigger, set_isTrigger);
};

class BoxCollider : public Collider
{
    CIL_CLASS(BoxCollider, Collider)
public:
    BoxCollider() {}
    CIL_METHOD(public, Vector3, get_center, ());
    CIL_METHOD(public, void, set_center, (Vector3 value));
    CIL_METHOD(public, Vector3, get_size, ());
    CIL_METHOD(public, void, set_size, (Vector3 value));
    CIL_PROPERTY(center, get_center, set_center);
    CIL_PROPERTY(size, get_size, set_size);
};

class CapsuleCollider : public Collider
{
    CIL_CLASS(CapsuleCollider, Collider)
public:
    CapsuleCollider() {}
    CIL_METHOD(public, Vector3, get_center, ());
    CIL_METHOD(public, void, set_center, (Vector3 value));
    CIL_METHOD(public, float, get_radius, ());
    CIL_METHOD(public, void, set_radius, (float value));
    CIL_METHOD(public, float, get_height, ());
    CIL_METHOD(public, void, set_height, (float value));
    // The axis the capsule runs along: 0, 1 or 2.
    CIL_METHOD(public, int32_t, get_direction, ());
    // Takes a plain integer, so the compiler does not stop a value outside the three axes.
    CIL_METHOD(public, void, set_direction, (int32_t value));
    CIL_PROPERTY(center, get_center, set_center);
    CIL_PROPERTY(radius, get_radius, set_radius);
    CIL_PROPERTY(height, get_height, set_height);
    CIL_PROPERTY(direction, get_direction, set_direction);
};

class SphereCollider : public Collider
{
    CIL_CLASS(SphereCollider, Collider)
public:
    SphereCollider() {}
    CIL_METHOD(public, Vector3, get_center, ());
    CIL_METHOD(public, void, set_center, (Vector3 value));
    CIL_METHOD(public, float, get_radius, ());
    CIL_METHOD(public, void, set_radius, (float value));
    CIL_PROPERTY(center, get_center, set_center);
    CIL_PROPERTY(radius, get_radius, set_radius);
};

// The shape comes from a Mesh reference instead of numeric dimensions, which is why there is no
// center or size here.
class MeshCollider : public Collider
{
    CIL_CLASS(MeshCollider, Collider)
public:
    MeshCollider() {}
    CIL_METHOD(public, cilnat::Ref<Mesh>, get_sharedMesh, ());
    CIL_METHOD(public, void, set_sharedMesh, (cilnat::Ref<Mesh> value));
    CIL_METHOD(public, bool, get_convex, ());
    CIL_METHOD(public, void, set_convex, (bool value));
    CIL_PROPERTY(sharedMesh, get_sharedMesh, set_sharedMesh);
    CIL_PROPERTY(convex, get_convex, set_convex);
};

// Being a Collider, it also takes enabled and isTrigger from the base class.
class CharacterController : public Collider
{
    CIL_CLASS(CharacterController, Collider)
public:
    CharacterController() {}
    // The collision flags of the move.
    CIL_METHOD(public, int32_t, Move, (Vector3 motion));
};

class Rigidbody : public Component
{
    CIL_CLASS(Rigidbody, Component)
public:
    Rigidbody() {}
    CIL_METHOD(public, void, set_velocity, (Vector3 value));
    CIL_PROPERTY(velocity, , set_velocity);
    CIL_METHOD(public, void, AddForce, (Vector3 force, ForceMode mode));
    // Without a mode the call uses Force, which is 0; the other modes need the two-argument
    // overload.
    CIL_METHOD(public, void, AddForce, (Vector3 force)) { AddForce(force, ForceMode::Force); }
};
} // namespace TolvaEngine
