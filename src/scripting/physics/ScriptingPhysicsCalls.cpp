#include "scripting/physics/ScriptingPhysicsCalls.h"

#include <cstring>

#include "physics/colliders/Collider.h"
#include "physics/queries/PhysicsQuery.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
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
} // namespace

void InstallScriptingPhysicsCalls()
{
    SetCreateManagedCollisionFunction(&MakeCollision);
}

void RemoveScriptingPhysicsCalls()
{
    SetCreateManagedCollisionFunction(nullptr);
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
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, "m_Rigidbody"))
    {
        ScriptingObjectPtr wrapper = other != nullptr ? GetScriptingWrapper(other) : nullptr;
        std::memcpy(ScriptingObjectBytes(collision) + ScriptingFieldGetOffset(field), &wrapper, sizeof(wrapper));
    }
    return collision;
}

void ConvertRaycastHitToScripting(const RaycastHit& hit, void* managedHit)
{
    std::memcpy(managedHit, &hit, kColliderOffset);
    ScriptingObjectPtr wrapper = hit.collider != nullptr ? GetScriptingWrapper(hit.collider) : nullptr;
    std::memcpy(static_cast<char*>(managedHit) + kColliderOffset, &wrapper, sizeof(wrapper));
}

ScriptingArrayPtr ConvertRaycastHitsToScripting(const RaycastHit* hits, size_t count)
{
    ScriptingClassPtr klass = PhysicsClass(PhysicsModuleClass::kRaycastHit);
    if (klass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(klass, kRaycastHitSize, count);
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        ConvertRaycastHitToScripting(hits[i], ScriptingArrayElementPtr(array, uint32_t(i), kRaycastHitSize));
    return array;
}
