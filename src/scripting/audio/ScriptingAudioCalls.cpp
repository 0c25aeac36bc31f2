/*
 * Connects the audio module to managed code by filling four tables of function pointers: manager
 * hooks, float arrays, clip callbacks and script filters. InstallScriptingAudioCalls hands the
 * tables over, and RemoveScriptingAudioCalls replaces them with default-constructed ones. Calls to
 * the AudioSettings and AudioClip entry points look up their method in the audio module's class
 * table at each call and do nothing while it is missing. Filter calls go to the script's own
 * message slot instead. Clip readers and filters can run on audio threads, so their tables also
 * carry the functions that attach a thread to the scripting runtime and detach it.
 */
#include "scripting/audio/ScriptingAudioCalls.h"

#include "audio/clips/AudioClip.h"
#include "audio/listener/AudioCustomFilter.h"
#include "audio/manager/AudioManager.h"
#include "audio/manager/ScriptBufferCache.h"
#include "cilnat/RuntimeApi.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// A static method of the audio module's table; nothing while the table does not have it. An
// exception is logged by the call and the update goes on.
void InvokeAudioMethod(int slot, ScriptingCallArguments* arguments)
{
    const ModuleClassTable* audio = GetAudioModuleClassTable();
    ScriptingMethodPtr method = audio != nullptr ? audio->GetMethod(slot) : nullptr;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    // A null pointer stands for a method without parameters; otherwise the arguments are copied
    // into the call before it is invoked.
    if (arguments != nullptr)
        call.arguments = *arguments;
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    ScriptingCallArguments arguments;
    arguments.AddBoolean(deviceWasChanged);
    InvokeAudioMethod(AudioModuleClass::kAudioSettings_InvokeOnAudioConfigurationChanged, &arguments);
}

// The managed per-frame update reads the audio settings bindings (the spatializer's name); it
// runs once the audio script API's binding family has registered them.
void InvokeOnAudioManagerUpdate()
{
    // Stays false until the lookup finds the binding, so the lookup is repeated at each update up
    // to then. Once true it is kept for the life of the process and later updates skip the lookup.
    static bool bound = false;
    if (!bound)
        bound = RuntimeResolveInternalCall("TolvaEngine.AudioSettings::GetSpatializerPluginName()") != nullptr;
    if (bound)
        InvokeAudioSettingsOnAudioManagerUpdate();
}

ScriptingObjectPtr NewFloatArray(uint32_t length)
{
    // Null when the runtime's Single class is not known yet, so a caller has to expect that no
    // array is made.
    ScriptingClassPtr single = GetCommonScriptingClasses().single;
    return single != nullptr ? ScriptingArrayNew(single, sizeof(float), length) : nullptr;
}

// A method of the clip's managed object from the audio module's table; false when the clip
// has no managed object, the table lacks the method or the script raised.
bool InvokeClipMethod(AudioClip& clip, int slot, ScriptingCallArguments& arguments)
{
    // The managed object is resolved anew for each call. Both it and the method must exist, since
    // this is an instance call.
    ScriptingObjectPtr target = clip.GetScriptingHandle().Resolve();
    const ModuleClassTable* audio = GetAudioModuleClassTable();
    ScriptingMethodPtr method = audio != nullptr ? audio->GetMethod(slot) : nullptr;
    if (target == nullptr || method == nullptr)
        return false;
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(target, method);
    call.arguments = arguments;
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    return exception == nullptr;
}

bool InvokePCMReader(AudioClip& clip, ScriptingObjectPtr buffer)
{
    // The reader script fills the array it is given, and the result tells the caller whether the
    // script ran to its end without raising.
    ScriptingCallArguments arguments;
    arguments.AddArray(buffer);
    return InvokeClipMethod(clip, AudioModuleClass::kAudioClip_InvokePCMReaderCallback_Internal, arguments);
}

void InvokePCMSetPosition(AudioClip& clip, int32_t position)
{
    // The result of InvokeClipMethod is dropped here: a clip whose script raised or has no managed
    // object looks the same to the caller as one that took the position.
    ScriptingCallArguments arguments;
    arguments.AddInt(position);
    InvokeClipMethod(clip, AudioModuleClass::kAudioClip_InvokePCMSetPositionCallback_Internal, arguments);
}

// The kit's stream thread runs script readers: it joins the runtime first.
void AttachKitThread() { AttachScriptingThreadIfNeeded(ScriptingDomainGet()); }
// Shared by the clip and the filter tables, since detaching needs no domain.
void DetachKitThread() { DetachScriptingThreadIfNeeded(); }

uint32_t FloatArrayLength(ScriptingObjectPtr array) { return ScriptingArrayLength(array); }

void InvokeOnAudioSourcePlay(Object& source) { InvokeAudioSettingsOnAudioSourcePlay(GetScriptingWrapper(&source)); }

// Script filters: the filter of a script component, made on demand, and its script call on the
// kit's mixer thread.
MonoBehaviour* AsScriptBehaviour(Tolva::Component& component)
{
    // A component that is no script gives null, which both filter functions below turn into "no
    // filter".
    return component.Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(&component) : nullptr;
}

AudioCustomFilter* GetScriptFilter(Tolva::Component& component)
{
    // Only looks at what exists; a filter is made by GetOrCreateScriptFilterDSP alone.
    MonoBehaviour* behaviour = AsScriptBehaviour(component);
    return behaviour != nullptr ? behaviour->GetAudioCustomFilter() : nullptr;
}

sound::DSP* GetOrCreateScriptFilterDSP(Tolva::Component& component)
{
    MonoBehaviour* behaviour = AsScriptBehaviour(component);
    // The component hands its DSP out as a void pointer, so the cast back to the sound library's
    // type belongs here.
    return behaviour != nullptr ? static_cast<sound::DSP*>(behaviour->GetOrCreateAudioFilterDSP()) : nullptr;
}

bool InvokeFilterRead(Behaviour& target, ScriptingObjectPtr buffer, int32_t channels)
{
    // The cast is not checked: the target must be a script component, which holds for filters made
    // through GetOrCreateAudioFilterDSP.
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(target);
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingMethodPtr method = behaviour.GetMethod(kScriptMessageAudioFilterRead);
    if (instance == nullptr || method == nullptr)
        return false;
    // The arguments follow the order of the script's method: the sample array first, then the
    // channel count. The instance ID gives a logged exception its component.
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(instance, method);
    call.contextInstanceID = behaviour.GetInstanceID();
    call.arguments.AddArray(buffer);
    call.arguments.AddInt(channels);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    return exception == nullptr;
}

// The domain travels through the filter table as a plain pointer; AttachFilterThread casts it
// back, so it must be given a value that came from here.
void* CurrentDomain() { return ScriptingDomainGet(); }
void AttachFilterThread(void* domain) { AttachScriptingThreadIfNeeded(static_cast<ScriptingDomainPtr>(domain)); }

float* FloatArrayData(ScriptingObjectPtr array)
{
    // The element size must be the one NewFloatArray creates its arrays with, or the address would
    // not fit the array's layout.
    return static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float)));
}
} // namespace

void InstallScriptingAudioCalls()
{
    AudioManagerHooks hooks;
    hooks.invokeOnAudioConfigurationChanged = &InvokeOnAudioConfigurationChanged;
    hooks.invokeOnAudioManagerUpdate = &InvokeOnAudioManagerUpdate;
    hooks.invokeOnAudioSourcePlay = &InvokeOnAudioSourcePlay;
    SetAudioManagerHooks(hooks);
    ScriptFloatArrays arrays;
    arrays.create = &NewFloatArray;
    arrays.length = &FloatArrayLength;
    arrays.data = &FloatArrayData;
    SetScriptFloatArrays(arrays);
    AudioClipScriptCalls clipCalls;
    clipCalls.invokePCMReader = &InvokePCMReader;
    clipCalls.invokePCMSetPosition = &InvokePCMSetPosition;
    clipCalls.attachThread = &AttachKitThread;
    clipCalls.detachThread = &DetachKitThread;
    SetAudioClipScriptCalls(clipCalls);
    AudioFilterScriptCalls filterCalls;
    filterCalls.getFilter = &GetScriptFilter;
    filterCalls.getOrCreateFilterDSP = &GetOrCreateScriptFilterDSP;
    filterCalls.invokeFilterRead = &InvokeFilterRead;
    filterCalls.currentDomain = &CurrentDomain;
    filterCalls.attachThread = &AttachFilterThread;
    filterCalls.detachThread = &DetachKitThread;
    SetAudioFilterScriptCalls(filterCalls);
}

void RemoveScriptingAudioCalls()
{
    // Default-constructed tables take the place of the four set at installation; each set call
    // above needs its counterpart here.
    SetAudioManagerHooks(AudioManagerHooks());
    SetScriptFloatArrays(ScriptFloatArrays());
    SetAudioClipScriptCalls(AudioClipScriptCalls());
    SetAudioFilterScriptCalls(AudioFilterScriptCalls());
}
