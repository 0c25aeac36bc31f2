/*
 * Implements the player's calls into managed code and its scripting services, and installs them.
 * Most ScriptingPlayerManagedCalls methods pack their values into ScriptingCallArguments and pass
 * a core-module slot to InvokeCoreMethod; CallStaticMethod finds its target by name instead.
 * ScriptingPlayerScripting serves script unloading, garbage collection and runtime shutdown. Both
 * are single static objects, published by InstallScriptingPlayerManagedCalls along with the
 * web-request, connect and camera parts. The last function hands built-in resources to scripts by
 * managed class and path.
 */
#include "scripting/player/ScriptingPlayerCalls.h"

#include "scripting/player/ScriptingCameraEvents.h"

#include "player/resources/BuiltinResourceManager.h"
#include "scripting/analytics/ScriptingConnectCalls.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
ScriptingPlayerManagedCalls gCalls;
ScriptingPlayerScripting gScripting;

// A method of the core module's table; nothing while the table does not have it.
void InvokeCoreMethod(int slot, ScriptingCallArguments* arguments)
{
    // Looked up on each call instead of being kept, so no stale method pointer remains if the
    // table changes.
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingMethodPtr method = core != nullptr ? core->GetMethod(slot) : nullptr;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    // Null stands for a method without parameters; the call then keeps its own empty argument
    // list.
    if (arguments != nullptr)
        call.arguments = *arguments;
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// The native class a managed class stands for: its own, or the nearest base's.
const RuntimeTypeInfo* NativeTypeOf(ScriptingClassPtr klass)
{
    const MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    // Walks from the class itself upwards and stops at the first hit. If C derives from B and only
    // B has a native type, the first pass finds nothing and the second returns B's type; a chain
    // without one gives null.
    for (ScriptingClassPtr c = klass; c != nullptr; c = ScriptingClassGetParent(c))
        if (const RuntimeTypeInfo* type = manager->FindNativeTypeForClass(c))
            return type;
    return nullptr;
}
} // namespace

void ScriptingPlayerManagedCalls::ExecuteSynchronizationContextTasks()
{
    InvokeCoreMethod(CoreModuleClass::kTolvaSynchronizationContext_ExecuteTasks, nullptr);
}

void ScriptingPlayerManagedCalls::DoSendMouseEvents(int32_t skipRTCameras)
{
    ScriptingCallArguments arguments;
    arguments.AddInt(skipRTCameras);
    InvokeCoreMethod(CoreModuleClass::kSendMouseEvents_DoSendMouseEvents, &arguments);
}

void ScriptingPlayerManagedCalls::InvokeOnBeforeRender()
{
    InvokeCoreMethod(CoreModuleClass::kApplication_InvokeOnBeforeRender, nullptr);
}

void ScriptingPlayerManagedCalls::SceneLoaded(int32_t sceneHandle, int32_t mode)
{
    // The managed scene is a value holding the handle alone.
    ScriptingCallArguments arguments;
    arguments.AddStruct(&sceneHandle);
    arguments.AddEnum(mode);
    InvokeCoreMethod(CoreModuleClass::kSceneManagement_SceneManager_Internal_SceneLoaded, &arguments);
}

void ScriptingPlayerManagedCalls::SceneUnloaded(int32_t sceneHandle)
{
    ScriptingCallArguments arguments;
    // The address is that of the parameter, which stays valid because the invocation finishes
    // before this function returns.
    arguments.AddStruct(&sceneHandle);
    InvokeCoreMethod(CoreModuleClass::kSceneManagement_SceneManager_Internal_SceneUnloaded, &arguments);
}

void ScriptingPlayerManagedCalls::ActiveSceneChanged(int32_t previousHandle, int32_t newHandle)
{
    ScriptingCallArguments arguments;
    // The managed method receives the previous scene first. Both handles are plain integers, so
    // swapping these two lines would still compile.
    arguments.AddStruct(&previousHandle);
    arguments.AddStruct(&newHandle);
    InvokeCoreMethod(CoreModuleClass::kSceneManagement_SceneManager_Internal_ActiveSceneChanged, &arguments);
}

void ScriptingPlayerManagedCalls::LowMemory() { InvokeCoreMethod(CoreModuleClass::kApplication_CallLowMemory, nullptr); }

// True means the method was found and invoked, not that it succeeded: a managed exception does not
// change the result. False means the class or a suitable method is missing.
bool ScriptingPlayerManagedCalls::CallStaticMethod(const char* assembly, const char* namespaze, const char* className,
                                                   const char* methodName)
{
    ScriptingClassPtr klass = FindClassInAssembly(assembly, namespaze, className);
    if (klass == nullptr)
        return false;
    // The call has neither a target nor arguments, so only a static method without parameters
    // can be called safely; an instance method or an overload taking parameters of the same
    // name is passed over rather than called with nothing (the base classes are still searched).
    ScriptingMethodPtr method = ScriptingFindMethodByName(klass, methodName, kScriptingAnyParameterCount,
                                                          kScriptingMethodStaticOnly | kScriptingMethodNoParameters);
    if (method == nullptr)
        return false;
    ScriptingMethodCall call(method);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    return true;
}

void ScriptingPlayerScripting::CollectScriptsToUnload(std::vector<Object*>& out)
{
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), behaviours, false);
    // Matches are appended in the order the search returned them, without clearing the vector or
    // sorting it; CompareExecutionOrder supplies the ordering.
    for (Object* o : behaviours)
        if (!static_cast<MonoBehaviour*>(o)->IsAddedToManager())
            out.push_back(o);
}

bool ScriptingPlayerScripting::CompareExecutionOrder(Object* a, Object* b)
{
    // The leading :: is required: without it the name would resolve to this member function, which
    // takes objects and not instance IDs.
    return ::CompareExecutionOrder(a->GetInstanceID(), b->GetInstanceID());
}

void ScriptingPlayerScripting::WillUnloadScriptableObject(Object* script)
{
    if (MonoBehaviour* behaviour = script->Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(script) : nullptr)
        behaviour->WillUnloadScriptableObject();
}

void ScriptingPlayerScripting::CollectGarbage()
{
    // The preparation has to run before the collection it prepares.
    ScriptingGCCollectPrepare();
    ScriptingGCCollect();
}
void ScriptingPlayerScripting::ShutdownRuntime() { ShutdownScriptingRuntime(); }

void InstallScriptingPlayerManagedCalls()
{
    SetPlayerManagedCalls(&gCalls);
    SetPlayerScripting(&gScripting);
    InstallWebRequestRedirectResolver();
    InstallScriptDownloadHandlerCalls();
    InstallScriptingConnectCalls();
    InstallScriptingCameraEvents();
}

void RemoveScriptingPlayerManagedCalls()
{
    RemoveWebRequestRedirectResolver();
    RemoveScriptDownloadHandlerCalls();
    RemoveScriptingConnectCalls();
    RemoveScriptingCameraEvents();
    // Only this file's own objects are withdrawn; a replacement installed by someone else is kept.
    if (&GetPlayerManagedCalls() == &gCalls)
        SetPlayerManagedCalls(nullptr);
    if (&GetPlayerScripting() == &gScripting)
        SetPlayerScripting(nullptr);
}

ScriptingObjectPtr BuiltinResourceManager::GetResourceFromScript(ScriptingClassPtr klass, const char* path) const
{
    if (path == nullptr || path[0] == '\0')
        RaiseArgumentException("Invalid path");
    // The native type may be that of a base class, so the lookup can return an object broader than
    // the class the script asked for. The check on the wrapper below settles it.
    Object* object = GetResource(NativeTypeOf(klass), path);
    if (object == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
    // Compares the wrapper's real managed class with the requested one; a resource of another
    // class is reported as null, just like one that was not found.
    if (wrapper == nullptr || !ScriptingClassHasParent(ScriptingObjectGetClass(wrapper), klass))
        return nullptr;
    return wrapper;
}
