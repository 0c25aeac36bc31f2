// TolvaEngine.Physics2D's instance-ID lookups, through which a script's Collision2D finds
// its colliders and bodies: the managed object of the collider or body with that ID, loaded
// from its file when it is not in memory yet, or null (none, destroyed, or of another class).
#include "objects/base/Object.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/Collider2D.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
template<class T>
ScriptingObjectPtr FromInstanceID(int32_t instanceID)
{
    Object* object = PPtrToObject(instanceID);
    return object != nullptr && object->Is<T>() ? GetScriptingWrapper(object) : nullptr;
}
} // namespace

void RegisterPhysics2DLookupBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Physics2D::GetColliderFromInstanceID", &FromInstanceID<Collider2D>);
    registrar.Add("TolvaEngine.Physics2D::GetRigidbodyFromInstanceID", &FromInstanceID<Rigidbody2D>);
}
