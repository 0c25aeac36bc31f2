// TolvaEngine.Object: names, display text, hide flags, scene persistence, copies, destruction
// and the find-all of a managed type (the last two through the script-side object services).
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "objects/clone/CloneObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ObjectServices.h"

namespace
{
// The managed side reads an object's instance ID in place, this many bytes into the object.
int32_t InstanceIDOffset() { return 8; }

ScriptingObjectPtr ToString(ScriptingObjectPtr self)
{
    return ScriptingStringNew(GetScriptObjectDisplayName(NativeObjectOrNull(self)).c_str());
}

ScriptingObjectPtr GetName(ScriptingObjectPtr self) { return ScriptingStringNew(GetNativeObjectOrThrow(self).GetName()); }

void SetName(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    Object& object = GetNativeObjectOrThrow(self);
    object.SetName(ScriptingStringToUtf8(name).c_str());
}

void SetHideFlags(ScriptingObjectPtr self, int32_t hideFlags) { GetNativeObjectOrThrow(self).SetHideFlags(uint32_t(hideFlags)); }

void DontDestroyOnLoad(ScriptingObjectPtr target)
{
    if (Object* object = NativeObjectOrNull(target))
        GetRuntimeSceneManager().DontDestroyOnLoad(object);
}

ScriptingObjectPtr CloneSingle(ScriptingObjectPtr original)
{
    return GetScriptingWrapper(CloneObject(GetNativeObjectOrThrow(original)));
}

ScriptingObjectPtr InstantiateSingle(ScriptingObjectPtr original, Vector3f* position, Quaternionf* rotation)
{
    Object& object = GetNativeObjectOrThrow(original);
    return GetScriptingWrapper(CloneObject(object, *position, *rotation));
}

// A null or destroyed object passes ID 0, which the delayed destroy ignores.
void Destroy(ScriptingObjectPtr object, float delay)
{
    const Object* native = NativeObjectOrNull(object);
    DestroyDelayed(native != nullptr ? native->GetInstanceID() : 0, delay);
}

void DestroyImmediate(ScriptingObjectPtr object, bool allowDestroyingAssets)
{
    DestroyImmediateChecked(NativeObjectOrNull(object), allowDestroyingAssets);
}

// Scene-object mode: no persistent assets, nothing hidden from the find, active objects only.
constexpr int32_t kFindSceneObjects = 1;
ScriptingObjectPtr FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindObjectsOfTypeForScripting(type, kFindSceneObjects);
}
} // namespace

void RegisterObjectBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject", &InstanceIDOffset);
    registrar.Add("TolvaEngine.Object::ToString", &ToString);
    registrar.Add("TolvaEngine.Object::get_name", &GetName);
    registrar.Add("TolvaEngine.Object::set_name", &SetName);
    registrar.Add("TolvaEngine.Object::set_hideFlags", &SetHideFlags);
    registrar.Add("TolvaEngine.Object::DontDestroyOnLoad", &DontDestroyOnLoad);
    registrar.Add("TolvaEngine.Object::Internal_CloneSingle", &CloneSingle);
    registrar.Add("TolvaEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle", &InstantiateSingle);
    registrar.Add("TolvaEngine.Object::Destroy", &Destroy);
    registrar.Add("TolvaEngine.Object::DestroyImmediate", &DestroyImmediate);
    registrar.Add("TolvaEngine.Object::FindObjectsOfType", &FindObjectsOfType);
}
