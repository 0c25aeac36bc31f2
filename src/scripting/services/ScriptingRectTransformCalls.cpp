/*
 * Runs as the rect transform's hook: once installed, each firing calls the managed method with the
 * rect's wrapper as its argument.
 */
#include "scripting/services/ScriptingRectTransformCalls.h"

#include "objects/managers/GameManager.h"
#include "objects/recttransform/RectTransform.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

void SendManagedReapplyDrivenProperties(RectTransform& rect)
{
    if (!IsGameManagerLoaded(kScriptManagerIndex))
        return;
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingMethodPtr method =
        core != nullptr ? core->GetMethod(CoreModuleClass::kRectTransform_SendReapplyDrivenProperties) : nullptr;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    call.contextInstanceID = rect.GetInstanceID();
    call.arguments.AddObject(GetScriptingWrapper(&rect));
    // The local slot takes an exception the script throws; it is not passed on to the native
    // caller.
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void InstallScriptingRectTransformCalls() { SetRectTransformReapplyDrivenPropertiesHook(&SendManagedReapplyDrivenProperties); }

// Clears the hook whatever function it holds at the time.
void RemoveScriptingRectTransformCalls() { SetRectTransformReapplyDrivenPropertiesHook(nullptr); }
