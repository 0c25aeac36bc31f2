/*
 * Builds the managed objects that 3D physics hands to scripts: collisions, controller hits and
 * raycast hits. The first two are made through function pointers registered with the physics code,
 * while the raycast conversions are called directly. A missing class table, class or allocation
 * gives null instead of an error. Collision and controller hit fields are found by name, but
 * raycast hits are copied as raw bytes, so their layout must be the same on the native and managed
 * sides.
 */
#include "scripting/physics/ScriptingPhysicsCalls.h"

#include <cstring>

#include "physics/colliders/Collider.h"
#include "physics/controller/CharacterController.h"
#include "physics/queries/PhysicsQuery.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// The first 40 bytes of a hit are the same on both sides, and the remaining 8 hold the reference
// to the collider's wrapper, which assumes 64-bit pointers.
constexpr int32_t kRaycastHitSize = 48;
constexpr size_t kColliderOffset = 40;

ScriptingClassPtr PhysicsClass(int slot)
{
    const ModuleClassTable* table = GetPhysicsModuleClassTable();
    return table != nullptr ? table->GetClass(slot) : nullptr;
}

MonoObject* MakeCollision(const PhysicsContactRecord& record)
{
    return CreateScriptingCollision(record);
}

// Copies sizeof(T) bytes without comparing them to the field, so the type passed must have the
// managed field's width. A field that the class lacks is skipped.
template<class T>
void SetField(ScriptingClassPtr klass, ScriptingObjectPtr object, const char* name, const T& value)
{
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name))
        std::memcpy(ScriptingObjectBytes(object) + ScriptingFieldGetOffset(field), &value, sizeof(T));
}

// The hit as scripts see it: the fields the managed class declares are filled.
MonoObject* MakeControllerHit(CharacterController& controller, const ControllerHitRecord& record)
{
    ScriptingClassPtr klass = PhysicsClass(PhysicsModuleClass::kControllerColliderHit);
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr hit = ScriptingObjectNew(klass);
    if (hit == nullptr)
        return nullptr;
    SetField(klass, hit, "m_Controller", GetScriptingWrapper(&controller));
    SetField(klass, hit, "m_Collider", record.collider != nullptr ? GetScriptingWrapper(record.collider) : nullptr);
    SetField(klass, hit, "m_Point", record.point);
    SetField(klass, hit, "m_Normal", record.normal);
    SetField(klass, hit, "m_MoveDirection", record.direction);
    SetField(klass, hit, "m_MoveLength", record.length);
    // The width written follows from the argument's type, and the cast fixes it at 4 bytes.
    SetField(klass, hit, "m_Push", int32_t(0));
    return hit;
}
} // namespace

void InstallScriptingPhysicsCalls()
{
    SetCreateManagedCollisionFunction(&MakeCollision);
    SetCreateManagedControllerHitFunction(&MakeControllerHit);
}

void RemoveScriptingPhysicsCalls()
{
    SetCreateManagedCollisionFunction(nullptr);
    SetCreateManagedControllerHitFunction(nullptr);
}

ScriptingObjectPtr CreateScriptingCollision(const PhysicsContactRecord& record)
{
    ScriptingClassPtr klass = PhysicsClass(PhysicsModuleClass::kCollision);
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr collision = ScriptingObjectNew(klass);
    if (collision == nullptr)
        return nullptr;
    // The Collision describes the other party as the receiver sees it.
    Rigidbody* other = record.rigidbodies[record.receiverSide == 1 ? 0 : 1];
    // With receiverSide 1 the other party is rigidbodies[0], otherwise rigidbodies[1]. A party
    // without a rigid body is stored as a null reference.
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, "m_Rigidbody"))
    {
        ScriptingObjectPtr wrapper = other != nullptr ? GetScriptingWrapper(other) : nullptr;
        std::memcpy(ScriptingObjectBytes(collision) + ScriptingFieldGetOffset(field), &wrapper, sizeof(wrapper));
    }
    return collision;
}

void ConvertRaycastHitToScripting(const RaycastHit& hit, void* managedHit)
{
    // Stops before the collider, so the native pointer never lands where the garbage collector
    // expects a managed reference.
    std::memcpy(managedHit, &hit, kColliderOffset);
    ScriptingObjectPtr wrapper = hit.collider != nullptr ? GetScriptingWrapper(hit.collider) : nullptr;
    std::memcpy(static_cast<char*>(managedHit) + kColliderOffset, &wrapper, sizeof(wrapper));
}

void ClearScriptingRaycastHitCollider(void* managedHit)
{
    const ScriptingObjectPtr none = nullptr;
    std::memcpy(static_cast<char*>(managedHit) + kColliderOffset, &none, sizeof(none));
}

ScriptingArrayPtr ConvertRaycastHitsToScripting(const RaycastHit* hits, size_t count)
{
    ScriptingClassPtr klass = PhysicsClass(PhysicsModuleClass::kRaycastHit);
    if (klass == nullptr)
        return nullptr;
    // The hits lie in the array as 48-byte structs and are converted in place. A count of 0 gives
    // an empty array, not null.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, kRaycastHitSize, count);
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        ConvertRaycastHitToScripting(hits[i], ScriptingArrayElementPtr(array, uint32_t(i), kRaycastHitSize));
    return array;
}
