// TolvaEngine.ScriptableObject: script assets made from a type, or given the native object a
// script's "new" could not make.
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/services/ObjectServices.h"

namespace
{
// No self-check: the instance has no native object yet, which is why it is here.
void CreateScriptableObject(ScriptingObjectPtr self) { CreateScriptableObjectForInstance(self); }

ScriptingObjectPtr CreateInstanceFromType(ScriptingObjectPtr type)
{
    return type != nullptr ? CreateScriptableObjectFromType(type, true) : nullptr;
}
} // namespace

void RegisterScriptableObjectBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.ScriptableObject::Internal_CreateScriptableObject", &CreateScriptableObject);
    registrar.Add("TolvaEngine.ScriptableObject::CreateInstanceFromType", &CreateInstanceFromType);
}
