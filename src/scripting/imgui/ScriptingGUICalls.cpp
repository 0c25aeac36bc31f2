/*
 * Carries calls from the native immediate-mode GUI into managed code: the static entry points of
 * the managed GUI module, and the GUI of script components. Calls into that module first check
 * that its assembly is loaded and otherwise do nothing or answer false, null or -1. Calls about a
 * component first narrow it to a script component; other behaviours get false, 0 or null. Managed
 * exceptions cross this boundary as untyped pointers, which some calls return to the GUI code and
 * others drop. One object without fields of its own serves all calls, from
 * InstallScriptingGUICalls until RemoveScriptingGUICalls.
 */
#include "scripting/imgui/ScriptingGUICalls.h"

#include "imgui/state/GUIState.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
ScriptingGUICalls gGUICalls;

// The managed GUI module is an assembly of its own: while the build's script assemblies do not
// include it there is nothing to call, and its class table is not built (which would report
// every entry as missing).
bool IsManagedGUIModuleLoaded()
{
    // Asked afresh on each call and not cached, so a change in the loaded assemblies takes effect
    // at the next GUI call.
    const MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return false;
    const std::vector<core::string>& names = manager->GetAssemblyNames();
    const std::vector<ScriptingImagePtr>& images = manager->GetImages();
    // Names and images run in parallel: index i is the same assembly in both. The shorter list
    // bounds the loop, and a listed name whose image is null does not count as loaded.
    for (size_t i = 0; i < names.size() && i < images.size(); ++i)
        if (images[i] != nullptr && names[i] == "TolvaEngine.IMGUIModule.dll")
            return true;
    return false;
}

ScriptingMethodPtr GUIMethod(int slot)
{
    const ModuleClassTable* table = IsManagedGUIModuleLoaded() ? GetIMGUIModuleClassTable() : nullptr;
    return table != nullptr ? table->GetMethod(slot) : nullptr;
}

// Only script components join the GUI list; anything else is answered as having no GUI.
MonoBehaviour* AsScriptBehaviour(const Behaviour& behaviour)
{
    if (!behaviour.IsScriptBehaviour())
        return nullptr;
    // The cast is valid only after the test above. Dropping const lets one helper serve both the
    // const queries and the calls that run script code.
    return const_cast<MonoBehaviour*>(static_cast<const MonoBehaviour*>(&behaviour));
}
} // namespace

void ScriptingGUICalls::MakeMasterEventCurrent(int32_t displayIndex)
{
    if (IsManagedGUIModuleLoaded())
        InvokeEventMakeMasterEventCurrent(displayIndex);
}

void ScriptingGUICalls::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    if (IsManagedGUIModuleLoaded())
        InvokeGUIUtilityBeginGUI(skinMode, instanceID, useGUILayout);
}

void ScriptingGUICalls::EndGUI(int32_t useGUILayout)
{
    if (IsManagedGUIModuleLoaded())
        InvokeGUIUtilityEndGUI(useGUILayout);
}

bool ScriptingGUICalls::EndGUIFromException(void* exception)
{
    // Without the module the exception is not passed on and the answer is false.
    return IsManagedGUIModuleLoaded() && InvokeGUIUtilityEndGUIFromException(static_cast<ScriptingExceptionPtr>(exception));
}

void ScriptingGUICalls::TakeCapture()
{
    // The exception is caught in a local and goes no further, as this call has no result to carry
    // it.
    ScriptingExceptionPtr dropped = nullptr;
    if (IsManagedGUIModuleLoaded())
        InvokeGUIUtilityTakeCapture(&dropped);
}

void ScriptingGUICalls::RemoveCapture()
{
    ScriptingExceptionPtr dropped = nullptr;
    if (IsManagedGUIModuleLoaded())
        InvokeGUIUtilityRemoveCapture(&dropped);
}

int32_t ScriptingGUICalls::GetGUITargetAttrValue(const void* scriptClass)
{
    // The managed method gets the script class's System.Type and the name "OnGUI". A missing
    // module or method, a class without a type object and a throwing method all give -1, so the
    // caller cannot tell them apart.
    ScriptingMethodPtr method = GUIMethod(IMGUIModuleClass::kGUITargetAttribute_GetGUITargetAttrValue);
    ScriptingObjectPtr type = ScriptingClassGetSystemType(static_cast<ScriptingClassPtr>(const_cast<void*>(scriptClass)));
    if (method == nullptr || type == nullptr)
        return -1;
    ScriptingMethodCall call(method);
    // With logging off, a throw shows only as the -1 returned below.
    call.logException = false;
    call.arguments.AddObject(type);
    call.arguments.AddString("OnGUI");
    ScriptingExceptionPtr exception = nullptr;
    const int32_t mask = call.InvokeInt(&exception);
    return exception != nullptr ? -1 : mask;
}

void ScriptingGUICalls::SetMouseMoved()
{
    // This method lives in the core module's class table, so the call does not depend on the GUI
    // module being loaded.
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingMethodPtr method = core != nullptr ? core->GetMethod(CoreModuleClass::kSendMouseEvents_SetMouseMoved) : nullptr;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void* ScriptingGUICalls::GetGUIStyleClass()
{
    const ModuleClassTable* table = IsManagedGUIModuleLoaded() ? GetIMGUIModuleClassTable() : nullptr;
    return table != nullptr ? table->GetClass(IMGUIModuleClass::kGUIStyle) : nullptr;
}

void* ScriptingGUICalls::CallWindowDelegate(MonoObject* function, int32_t id, int32_t ownerInstanceID, MonoObject* skin,
                                            int32_t forceRect, float width, float height, MonoObject* style)
{
    // A window whose function reference was released has nothing to run.
    if (function == nullptr || !IsManagedGUIModuleLoaded())
        return nullptr;
    // The exception is the result: null means that the window function ran without throwing, or
    // that there was nothing to run.
    ScriptingExceptionPtr exception = nullptr;
    InvokeGUICallWindowDelegate(function, id, ownerInstanceID, skin, forceRect, width, height, style, &exception);
    return exception;
}

void* ScriptingGUICalls::InvokeOnGUI(int32_t instanceID, const void* method)
{
    // The component is looked up by instance ID at call time, so one that is no longer loaded
    // comes back as null and is skipped instead of being called through a stale pointer.
    Object* object = InstanceIDToLoadedObject(instanceID);
    MonoBehaviour* behaviour = object != nullptr && object->IsScriptBehaviour() ? static_cast<MonoBehaviour*>(object) : nullptr;
    if (behaviour == nullptr || method == nullptr)
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    behaviour->CallMessage(static_cast<ScriptingMethodPtr>(const_cast<void*>(method)), nullptr, &exception);
    return exception;
}

void ScriptingGUICalls::LogException(void* exception, int32_t instanceID)
{
    LogScriptingException(static_cast<ScriptingExceptionPtr>(exception), instanceID, "", true);
}

bool ScriptingGUICalls::CallBehaviourGUI(Behaviour& behaviour, const GUIBehaviourCall& call)
{
    MonoBehaviour* script = AsScriptBehaviour(behaviour);
    // DoGUI takes a pointer it may write through, so it works on a local copy and the caller's
    // const arguments stay as they were.
    GUIBehaviourCall arguments = call;
    return script != nullptr && script->DoGUI(&arguments);
}

bool ScriptingGUICalls::UsesGUILayout(const Behaviour& behaviour)
{
    const MonoBehaviour* script = AsScriptBehaviour(behaviour);
    return script != nullptr && script->GetUseGUILayout();
}

int32_t ScriptingGUICalls::GetDisplayMask(const Behaviour& behaviour)
{
    const MonoBehaviour* script = AsScriptBehaviour(behaviour);
    return script != nullptr ? script->GetGUIValue() : 0;
}

ControlIDList* ScriptingGUICalls::GetControlIDList(Behaviour& behaviour)
{
    MonoBehaviour* script = AsScriptBehaviour(behaviour);
    if (script == nullptr)
        return nullptr;
    // The slot is a reference into the component: the list made on the first request is stored
    // there, and later requests return the same list.
    void*& slot = script->GetGUIStateSlot();
    if (slot == nullptr)
        slot = NewControlIDList();
    return static_cast<ControlIDList*>(slot);
}

// The GUI code receives a plain pointer to an object with static storage, so nothing is allocated
// here or freed on removal.
void InstallScriptingGUICalls() { SetGUIScriptCalls(&gGUICalls); }
void RemoveScriptingGUICalls() { SetGUIScriptCalls(nullptr); }
