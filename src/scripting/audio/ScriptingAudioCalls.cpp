#include "scripting/audio/ScriptingAudioCalls.h"

#include "audio/manager/AudioManager.h"
#include "audio/manager/ScriptBufferCache.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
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

void InvokeOnAudioManagerUpdate()
{
    InvokeAudioMethod(AudioModuleClass::kAudioSettings_InvokeOnAudioManagerUpdate, nullptr);
}

ScriptingObjectPtr NewFloatArray(uint32_t length)
{
    ScriptingClassPtr single = GetCommonScriptingClasses().single;
    return single != nullptr ? ScriptingArrayNew(single, sizeof(float), length) : nullptr;
}

uint32_t FloatArrayLength(ScriptingObjectPtr array) { return ScriptingArrayLength(array); }

float* FloatArrayData(ScriptingObjectPtr array)
{
    return static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float)));
}
} // namespace

void InstallScriptingAudioCalls()
{
    AudioManagerHooks hooks;
    hooks.invokeOnAudioConfigurationChanged = &InvokeOnAudioConfigurationChanged;
    hooks.invokeOnAudioManagerUpdate = &InvokeOnAudioManagerUpdate;
    SetAudioManagerHooks(hooks);
    ScriptFloatArrays arrays;
    arrays.create = &NewFloatArray;
    arrays.length = &FloatArrayLength;
    arrays.data = &FloatArrayData;
    SetScriptFloatArrays(arrays);
}

void RemoveScriptingAudioCalls()
{
    SetAudioManagerHooks(AudioManagerHooks());
    SetScriptFloatArrays(ScriptFloatArrays());
}
