/*
 * Answers attribute questions about a class by calling static managed helper methods with the
 * class's System.Type as the argument. Each query builds its call through HelperCall, invokes it
 * and converts the result. Nothing is cached here, so a repeated query runs the managed code
 * again. One global instance serves all callers and has to be created before the getter can return
 * it.
 */
#include "scripting/services/ManagedAttributeManager.h"

#include "core/memory/MemoryManager.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
ManagedAttributeManager* gManager = nullptr;

// The helper's static method with the class's System.Type; an exception is logged by the call.
ScriptingMethodCall HelperCall(int slot, ScriptingClassPtr klass)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    // Without the core class table the call is built around a null method instead of reading
    // through a null table.
    ScriptingMethodCall call(core != nullptr ? core->GetMethod(slot) : nullptr);
    call.arguments.AddObject(ScriptingClassGetSystemType(klass));
    return call;
}
} // namespace

ScriptingClassPtr ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) const
{
    ScriptingMethodCall call = HelperCall(CoreModuleClass::kAttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, klass);
    // The exception lands in this local and is not passed on, so the caller sees only the result.
    ScriptingExceptionPtr exception = nullptr;
    return ScriptingClassFromSystemType(call.Invoke(&exception));
}

ScriptingArrayPtr ManagedAttributeManager::GetRequiredComponents(ScriptingClassPtr klass) const
{
    ScriptingMethodCall call = HelperCall(CoreModuleClass::kAttributeHelperEngine_GetRequiredComponents, klass);
    ScriptingExceptionPtr exception = nullptr;
    return call.Invoke(&exception);
}

int32_t ManagedAttributeManager::GetDefaultExecutionOrderFor(ScriptingClassPtr klass) const
{
    ScriptingMethodCall call = HelperCall(CoreModuleClass::kAttributeHelperEngine_GetDefaultExecutionOrderFor, klass);
    ScriptingExceptionPtr exception = nullptr;
    return call.InvokeInt(&exception);
}

void CreateManagedAttributeManager()
{
    // A second call keeps the existing instance, so pointers already handed out stay valid.
    if (gManager == nullptr)
        gManager = TOLVA_NEW(ManagedAttributeManager, kMemManagedAttributeManager)();
}

void DestroyManagedAttributeManager() { TOLVA_DELETE(gManager, kMemManagedAttributeManager); }

ManagedAttributeManager* GetManagedAttributeManagerPtr() { return gManager; }
