/*
 * Lets the graphics library call managed code through two stateless objects that are installed as
 * its call targets. An atlas request goes to a fixed method of the core class table, while a
 * pipeline call finds its method by name on the asset's own class; both turn a missing method or
 * an exception into a plain result. Removal takes back a target only if it is still the one
 * installed here.
 */
#include "scripting/services/ScriptingGraphicsCalls.h"

#include "objects/base/Object.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
ScriptingSpriteAtlasCalls gAtlasCalls;
ScriptingRenderPipelineCalls gPipelineCalls;
} // namespace

SpriteAtlasRequestResult ScriptingSpriteAtlasCalls::RequestAtlas(const char* tag, const char* exceptionMessage)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingMethodPtr method = core != nullptr ? core->GetMethod(CoreModuleClass::kU2D_SpriteAtlasManager_RequestAtlas) : nullptr;
    if (method == nullptr)
        return kSpriteAtlasRequestUnavailable;
    ScriptingMethodCall call(method);
    // The exception is logged below with the caller's message, so the call itself must not log it
    // as well.
    call.logException = false;
    call.arguments.AddString(tag);
    ScriptingExceptionPtr exception = nullptr;
    const bool listened = call.InvokeBool(&exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, 0, exceptionMessage, false);
        return kSpriteAtlasRequestException;
    }
    return listened ? kSpriteAtlasRequestListened : kSpriteAtlasRequestNotListened;
}

Object* ScriptingRenderPipelineCalls::CallObjectMethod(Object& asset, const char* methodName)
{
    ScriptingObjectPtr target = asset.GetScriptingHandle().Resolve();
    if (target == nullptr)
        return nullptr;
    // Only an instance method without parameters qualifies, because no arguments are passed.
    ScriptingMethodPtr method = ScriptingFindMethodByName(ScriptingObjectGetClass(target), methodName, 0,
                                                          kScriptingMethodInstanceOnly | kScriptingMethodNoParameters);
    if (method == nullptr)
        return nullptr;
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(target, method);
    call.contextInstanceID = asset.GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    // A method that throws and one that returns null look the same to the caller.
    if (exception != nullptr || result == nullptr)
        return nullptr;
    // Only a managed engine object caches a native pointer.
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingClassPtr engineObject = core != nullptr ? core->GetClass(CoreModuleClass::kObject) : nullptr;
    // The cached pointer is read only after this test, since the method may return some other
    // managed type.
    if (engineObject == nullptr || !ScriptingClassHasParent(ScriptingObjectGetClass(result), engineObject))
        return nullptr;
    return static_cast<Object*>(ScriptingObjectGetCachedPtr(result));
}

void InstallScriptingGraphicsCalls()
{
    SetSpriteAtlasManagedCalls(&gAtlasCalls);
    SetRenderPipelineManagedCalls(&gPipelineCalls);
}

void RemoveScriptingGraphicsCalls()
{
    if (&GetSpriteAtlasManagedCalls() == &gAtlasCalls)
        SetSpriteAtlasManagedCalls(nullptr);
    if (&GetRenderPipelineManagedCalls() == &gPipelineCalls)
        SetRenderPipelineManagedCalls(nullptr);
}
