// TolvaEngine.Animator: playing a state by its name hash, the controller parameters by name,
// the state a layer is in, speed, leaving playback, the controller, whether outputs are bound
// and the name hash itself. Every native but StringToHash needs a live animator; a parameter
// call that fails names the parameter and the reason in a warning and changes nothing.
#include <cstring>

#include "animation/animator/Animator.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// The single place where the natives here turn a managed object into an animator; it raises for a
// null or destroyed one, so callers use the reference without a test.
Animator& GetNativeAnimatorOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Animator>(self); }

// Shared by StringToHash and the parameter calls, so a hash a script computes in advance equals
// the one used for a lookup by name.
int32_t HashOfName(ScriptingObjectPtr name)
{
    // A null name hashes to 0 instead of raising; in a parameter call the animator is then asked
    // for ID 0.
    if (name == nullptr)
        return 0;
    const core::string text = ScriptingStringToUtf8(name);
    return Animator::StringToHash(text.c_str(), text.size());
}

// Resolve self, hash the name, ask the animator, report anything but plain success.
template<typename F>
void ByName(ScriptingObjectPtr self, ScriptingObjectPtr name, F operation)
{
    // Resolved before the name is hashed, so a missing animator raises before any string is
    // converted.
    Animator& animator = GetNativeAnimatorOrThrow(self);
    // The operation receives the hash, not the text. It runs before ByName returns, so the lambdas
    // below can capture their caller's locals by reference.
    const int32_t status = operation(animator, HashOfName(name));
    // Status 1 is silent and any other value is reported. The name is converted a second time
    // here, so a call that succeeds pays for one conversion.
    if (status != 1)
        animator.ReportParameterStatus(status, ScriptingStringToUtf8(name).c_str());
}

void Binding_Animator_Play(ScriptingObjectPtr self, int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    // The script passes the hash first and the native call takes the layer first. Both are
    // int32_t, so a swap would compile: a script's Play(77, 0, 0.5) must become Play(0, 77, 0.5,
    // 0, 0).
    GetNativeAnimatorOrThrow(self).Play(layer, stateNameHash, normalizedTime, 0.0f, 0.0f);
}

int32_t Binding_Animator_StringToHash(ScriptingObjectPtr name) { return HashOfName(name); }

void Binding_Animator_SetFloatString(ScriptingObjectPtr self, ScriptingObjectPtr name, float value)
{
    ByName(self, name, [&](Animator& a, int32_t id) { return a.SetFloatID(id, value); });
}

float Binding_Animator_GetFloatString(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    // Set to zero first, so a script gets 0 when the lookup fails without writing a value.
    float value = 0.0f;
    ByName(self, name, [&](Animator& a, int32_t id) { return a.GetFloatID(id, value); });
    return value;
}

void Binding_Animator_SetBoolString(ScriptingObjectPtr self, ScriptingObjectPtr name, bool value)
{
    ByName(self, name, [&](Animator& a, int32_t id) { return a.SetBoolID(id, value); });
}

void Binding_Animator_SetIntegerString(ScriptingObjectPtr self, ScriptingObjectPtr name, int32_t value)
{
    ByName(self, name, [&](Animator& a, int32_t id) { return a.SetIntegerID(id, value); });
}

void Binding_Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    ByName(self, name, [](Animator& a, int32_t id) { return a.SetTriggerID(id); });
}

void Binding_Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    ByName(self, name, [](Animator& a, int32_t id) { return a.ResetTriggerID(id); });
}

// The managed record: eight 4-byte values and the loop flag in the ninth slot.
void Binding_Animator_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, int32_t layerIndex, AnimatorStateInfo* result)
{
    const AnimatorStateInfo info = GetNativeAnimatorOrThrow(self).GetAnimatorStateInfo(layerIndex, 0);
    // Copies the native record byte for byte, so its layout must stay in step with the managed
    // one; the caller's result has to provide room for sizeof(info) bytes.
    std::memcpy(result, &info, sizeof(info));
}

void Binding_Animator_set_speed(ScriptingObjectPtr self, float value) { GetNativeAnimatorOrThrow(self).SetSpeed(value); }

void Binding_Animator_StopPlayback(ScriptingObjectPtr self) { GetNativeAnimatorOrThrow(self).StopPlayback(); }

ScriptingObjectPtr Binding_Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    RuntimeAnimatorController* controller = GetNativeAnimatorOrThrow(self).GetRuntimeAnimatorController();
    // An animator without a controller is a normal case and gives the script null, not an
    // exception.
    return controller != nullptr ? GetScriptingWrapper(controller) : nullptr;
}

bool Binding_Animator_get_hasBoundPlayables(ScriptingObjectPtr self) { return GetNativeAnimatorOrThrow(self).HasBoundPlayables(); }
} // namespace

void RegisterAnimatorBindings(BindingRegistrar& registrar)
{
    // These strings must match the build's binding list exactly, because start-up looks functions
    // up by that text; a name spelled differently is logged as an error and not registered. The
    // function's signature has to agree with the managed declaration too, as the list holds names
    // alone.
    registrar.Add("TolvaEngine.Animator::Play", &Binding_Animator_Play);
    registrar.Add("TolvaEngine.Animator::StringToHash", &Binding_Animator_StringToHash);
    registrar.Add("TolvaEngine.Animator::SetFloatString", &Binding_Animator_SetFloatString);
    registrar.Add("TolvaEngine.Animator::GetFloatString", &Binding_Animator_GetFloatString);
    registrar.Add("TolvaEngine.Animator::SetBoolString", &Binding_Animator_SetBoolString);
    registrar.Add("TolvaEngine.Animator::SetIntegerString", &Binding_Animator_SetIntegerString);
    registrar.Add("TolvaEngine.Animator::SetTriggerString", &Binding_Animator_SetTriggerString);
    registrar.Add("TolvaEngine.Animator::ResetTriggerString", &Binding_Animator_ResetTriggerString);
    registrar.Add("TolvaEngine.Animator::GetCurrentAnimatorStateInfo", &Binding_Animator_GetCurrentAnimatorStateInfo);
    registrar.Add("TolvaEngine.Animator::set_speed", &Binding_Animator_set_speed);
    registrar.Add("TolvaEngine.Animator::StopPlayback", &Binding_Animator_StopPlayback);
    registrar.Add("TolvaEngine.Animator::get_runtimeAnimatorController", &Binding_Animator_get_runtimeAnimatorController);
    registrar.Add("TolvaEngine.Animator::get_hasBoundPlayables", &Binding_Animator_get_hasBoundPlayables);
}
