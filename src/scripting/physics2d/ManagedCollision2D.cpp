/*
 * Makes the managed Collision2D for the 2D physics world through a factory function that is
 * registered on installation and cleared on removal. A missing class table, class or allocation
 * gives null, and fields the class does not declare are passed over.
 */
#include "scripting/physics2d/ManagedCollision2D.h"

#include <cstring>

#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// Writes a field by its name; false when the class has no such field.
template<class T>
bool SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const T& value)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    if (field == nullptr)
        return false;
    // The number of bytes written comes from T alone, so each value must be passed in a type as
    // wide as its managed field.
    memcpy(reinterpret_cast<uint8_t*>(object) + ScriptingFieldGetOffset(field), &value, sizeof(T));
    return true;
}

MonoObject* MakeManagedCollision2D(const Collision2DData& data)
{
    const ModuleClassTable* table = GetPhysics2DModuleClassTable();
    ScriptingClassPtr klass = table != nullptr ? table->GetClass(Physics2DModuleClass::kCollision2D) : nullptr;
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    // Two floats in a row let SetField write both components as one 8-byte value, x first.
    const float velocity[2] = {data.relativeVelocity.x, data.relativeVelocity.y};
    SetField(object, klass, "m_Collider", data.colliderID);
    SetField(object, klass, "m_OtherCollider", data.otherColliderID);
    SetField(object, klass, "m_Rigidbody", data.rigidbodyID);
    SetField(object, klass, "m_OtherRigidbody", data.otherRigidbodyID);
    SetField(object, klass, "m_RelativeVelocity", velocity);
    // Widened from the native flag to a 4-byte 0 or 1, because SetField would otherwise write as
    // many bytes as the flag has.
    SetField(object, klass, "m_Enabled", int32_t(data.enabled ? 1 : 0));
    return object;
}
} // namespace

void InstallManagedCollision2DFactory() { SetCollision2DFactory(&MakeManagedCollision2D); }
void RemoveManagedCollision2DFactory() { SetCollision2DFactory(nullptr); }
