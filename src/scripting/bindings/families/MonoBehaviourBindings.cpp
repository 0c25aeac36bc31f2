// TolvaEngine.MonoBehaviour: the delayed method calls and the coroutines of a script
// behaviour. The rules live in the delayed-invoke service and in the script component's
// coroutine operations; these bindings check their arguments and forward.
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/coroutines/Coroutine.h"
#include "scripting/services/DelayedInvoke.h"

namespace
{
constexpr const char* kStartOnlyOnMonoBehaviour = "Coroutines can only be started from a MonoBehaviour";
constexpr const char* kStopOnlyOnMonoBehaviour = "Coroutines can only be stopped on a MonoBehaviour";

// The coroutine bindings accept only a live script component (after the self-check and the
// argument checks): the wrapper's class is not enough, as a wrapper may outlive or predate the
// native object it names.
MonoBehaviour& AsLiveMonoBehaviourOrThrow(Object& object, const char* message)
{
    if (object.GetInstanceID() == 0 || !object.Is<MonoBehaviour>())
        RaiseArgumentException("%s", message);
    return static_cast<MonoBehaviour&>(object);
}

void Invoke(ScriptingObjectPtr self, ScriptingObjectPtr methodName, float time)
{
    MonoBehaviour& behaviour = GetNativeMonoBehaviourOrThrow(self);
    InvokeDelayed(behaviour, ScriptingStringToUtf8(methodName).c_str(), time, 0.0f);
}

void CancelInvokeName(ScriptingObjectPtr self, ScriptingObjectPtr methodName)
{
    MonoBehaviour& behaviour = GetNativeMonoBehaviourOrThrow(self);
    CancelInvoke(behaviour, ScriptingStringToUtf8(methodName).c_str());
}

void CancelInvokeAll(ScriptingObjectPtr self) { CancelAllInvokes(GetNativeMonoBehaviourOrThrow(self)); }

bool IsInvokingName(ScriptingObjectPtr self, ScriptingObjectPtr methodName)
{
    MonoBehaviour& behaviour = GetNativeMonoBehaviourOrThrow(self);
    return IsInvoking(behaviour, ScriptingStringToUtf8(methodName).c_str());
}

ScriptingObjectPtr StartCoroutineAuto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    Object& object = GetNativeObjectOrThrow(self);
    CheckArgumentNotNull(enumerator);
    return AsLiveMonoBehaviourOrThrow(object, kStartOnlyOnMonoBehaviour).StartCoroutineFromEnumerator(enumerator);
}

ScriptingObjectPtr StartCoroutine(ScriptingObjectPtr self, ScriptingObjectPtr methodName, ScriptingObjectPtr value)
{
    Object& object = GetNativeObjectOrThrow(self);
    CheckArgumentNotNull(methodName);
    MonoBehaviour& behaviour = AsLiveMonoBehaviourOrThrow(object, kStartOnlyOnMonoBehaviour);
    // A zero-terminated copy of its own: the call may run script code that collects the string.
    const core::string name = ScriptingStringToUtf8(methodName);
    return behaviour.StartCoroutineManaged(name.c_str(), value);
}

void StopCoroutine(ScriptingObjectPtr self, ScriptingObjectPtr methodName)
{
    MonoBehaviour& behaviour = GetNativeMonoBehaviourOrThrow(self);
    behaviour.StopCoroutineByName(ScriptingStringToUtf8(methodName).c_str());
}

void StopCoroutineViaEnumerator(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    Object& object = GetNativeObjectOrThrow(self);
    CheckArgumentNotNull(enumerator);
    AsLiveMonoBehaviourOrThrow(object, kStopOnlyOnMonoBehaviour).StopCoroutineByEnumerator(enumerator);
}

void StopCoroutineAuto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    Object& object = GetNativeObjectOrThrow(self);
    Coroutine* record = CheckArgumentNotNull(Coroutine::FromManagedObject(routine));
    AsLiveMonoBehaviourOrThrow(object, kStopOnlyOnMonoBehaviour).StopCoroutineByRecord(record);
}

void StopAllCoroutines(ScriptingObjectPtr self) { GetNativeMonoBehaviourOrThrow(self).StopAllCoroutines(); }
} // namespace

void RegisterMonoBehaviourBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.MonoBehaviour::CancelInvoke", &CancelInvokeName);
    registrar.Add("TolvaEngine.MonoBehaviour::Internal_CancelInvokeAll", &CancelInvokeAll);
    registrar.Add("TolvaEngine.MonoBehaviour::Invoke", &Invoke);
    registrar.Add("TolvaEngine.MonoBehaviour::IsInvoking", &IsInvokingName);
    registrar.Add("TolvaEngine.MonoBehaviour::StopAllCoroutines", &StopAllCoroutines);
    registrar.Add("TolvaEngine.MonoBehaviour::StopCoroutine", &StopCoroutine);
    registrar.Add("TolvaEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", &StopCoroutineViaEnumerator);
    registrar.Add("TolvaEngine.MonoBehaviour::StopCoroutine_Auto", &StopCoroutineAuto);
    registrar.Add("TolvaEngine.MonoBehaviour::StartCoroutine", &StartCoroutine);
    registrar.Add("TolvaEngine.MonoBehaviour::StartCoroutine_Auto_Internal", &StartCoroutineAuto);
}
