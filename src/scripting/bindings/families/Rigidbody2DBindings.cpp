// TolvaEngine.Rigidbody2D: velocity, mass, drag, gravity scale, body type, simulation and
// forces of a 2D body. Vector2 passes through a pointer (two floats); the body type and the
// force mode are 32-bit enums.
#include "core/math/Vector2f.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"

// Script calls on a 2D body are thin forwards: Body resolves the managed self or throws, and the
// native Rigidbody2D does the work, with no state kept here. Vectors cross the boundary as
// pointers to the caller's Vector2, which is read or written as a native Vector2f. This assertion
// stops the build if the native type is no longer the two packed floats the managed side has.
static_assert(sizeof(Vector2f) == 8);

namespace
{
Rigidbody2D& Body(ScriptingObjectPtr self) { return GetNativeOrThrow<Rigidbody2D>(self); }

// The result is written into the caller's storage, so nothing is returned.
void GetVelocity(ScriptingObjectPtr self, Vector2f* value) { *value = Body(self).GetVelocity(); }
void SetVelocity(ScriptingObjectPtr self, Vector2f* value) { Body(self).SetVelocity(*value); }
void SetMass(ScriptingObjectPtr self, float value) { Body(self).SetMass(value); }
void SetDrag(ScriptingObjectPtr self, float value) { Body(self).SetDrag(value); }
float GetGravityScale(ScriptingObjectPtr self) { return Body(self).GetGravityScale(); }
void SetGravityScale(ScriptingObjectPtr self, float value) { Body(self).SetGravityScale(value); }
int32_t GetBodyType(ScriptingObjectPtr self) { return Body(self).GetBodyType(); }
// Scripts supply only the type; the second argument is fixed to false here.
void SetBodyType(ScriptingObjectPtr self, int32_t type) { Body(self).SetBodyType(type, false); }
// The second argument is likewise fixed, this time to true.
void SetSimulated(ScriptingObjectPtr self, bool value) { Body(self).SetSimulated(value, true); }
// The mode is passed on as its raw 32-bit value, as in AddTorque, while the force is read through
// the pointer.
void AddForce(ScriptingObjectPtr self, Vector2f* force, int32_t mode) { Body(self).AddForce(*force, mode); }
void AddTorque(ScriptingObjectPtr self, float torque, int32_t mode) { Body(self).AddTorque(torque, mode); }
} // namespace

void RegisterRigidbody2DBindings(BindingRegistrar& registrar)
{
    // The names ending in _Injected are the ones whose functions take a Vector2 by pointer; the
    // rest pass plain scalars.
    registrar.Add("TolvaEngine.Rigidbody2D::get_velocity_Injected", &GetVelocity);
    registrar.Add("TolvaEngine.Rigidbody2D::set_velocity_Injected", &SetVelocity);
    registrar.Add("TolvaEngine.Rigidbody2D::set_mass", &SetMass);
    registrar.Add("TolvaEngine.Rigidbody2D::set_drag", &SetDrag);
    registrar.Add("TolvaEngine.Rigidbody2D::get_gravityScale", &GetGravityScale);
    registrar.Add("TolvaEngine.Rigidbody2D::set_gravityScale", &SetGravityScale);
    registrar.Add("TolvaEngine.Rigidbody2D::get_bodyType", &GetBodyType);
    registrar.Add("TolvaEngine.Rigidbody2D::set_bodyType", &SetBodyType);
    registrar.Add("TolvaEngine.Rigidbody2D::set_simulated", &SetSimulated);
    registrar.Add("TolvaEngine.Rigidbody2D::AddForce_Injected", &AddForce);
    registrar.Add("TolvaEngine.Rigidbody2D::AddTorque", &AddTorque);
}
