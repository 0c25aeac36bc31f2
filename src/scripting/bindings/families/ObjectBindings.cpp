// TolvaEngine.Object: names, display text, hide flags, scene persistence and copies.
// Destroy, DestroyImmediate and FindObjectsOfType reach the script-side object services and
// are registered by the unit that builds them.
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "objects/clone/CloneObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingWrappers.h"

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
}
