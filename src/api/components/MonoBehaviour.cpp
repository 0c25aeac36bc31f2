/*
 * Forwards each script-side call on a behaviour or a coroutine handle to an engine binding named
 * by its full managed signature. A method holds its binding as a function-local static, passes
 * itself as the first argument and hands references over as raw object pointers. Nothing about
 * pending calls or running coroutines is kept here, so arguments go on unchecked and results are
 * the engine's. The public overloads that take an enumerator or a handle are inline in the class
 * and end in the private methods defined here.
 */
#include "api/components/MonoBehaviour.h"

#include "api/bindings/InternalCall.h"
#include "api/objects/NativeOwner.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// Self and one reference argument: a method name, an enumerator or a coroutine handle.
using ObjectArgCall = api::InternalCall<void(System::Object*, System::Object*)>;
} // namespace

void Coroutine::ReleaseCoroutine()
{
    // constinit demands constant initialisation, so the static needs no first-call guard. The
    // template's parameter types must agree with the signature text, self first.
    static constinit api::InternalCall<void(System::Object*)> release("TolvaEngine.Coroutine::ReleaseCoroutine()");
    release(this);
}

void Coroutine::Finalize() { api::FinalizeNativeOwner(*this, &Coroutine::ReleaseCoroutine); }

void MonoBehaviour::Internal_CancelInvokeAll()
{
    static constinit api::InternalCall<void(System::Object*)> cancel("TolvaEngine.MonoBehaviour::Internal_CancelInvokeAll()");
    cancel(this);
}

void MonoBehaviour::CancelInvoke(Ref<System::String> methodName)
{
    static constinit ObjectArgCall cancel("TolvaEngine.MonoBehaviour::CancelInvoke(System.String)");
    cancel(this, methodName.Object());
}

void MonoBehaviour::Invoke(Ref<System::String> methodName, float time)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, float)> invoke(
        "TolvaEngine.MonoBehaviour::Invoke(System.String,System.Single)");
    invoke(this, methodName.Object(), time);
}

bool MonoBehaviour::IsInvoking(Ref<System::String> methodName)
{
    // ObjectArgCall returns void, so this query spells out its own type to get the bool back.
    static constinit api::InternalCall<bool(System::Object*, System::Object*)> query(
        "TolvaEngine.MonoBehaviour::IsInvoking(System.String)");
    return query(this, methodName.Object());
}

Ref<Coroutine> MonoBehaviour::StartCoroutine_Auto_Internal(Ref<IEnumerator> routine)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*)> start(
        "TolvaEngine.MonoBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)");
    return Ref<Coroutine>::FromObject(start(this, routine.Object()));
}

// The overload without a value comes through here with null, so the binding cannot tell a missing
// value from an explicit null.
Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<System::String> methodName, Ref<System::Object> value)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*, System::Object*)> start(
        "TolvaEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)");
    return Ref<Coroutine>::FromObject(start(this, methodName.Object(), value.Object()));
}

void MonoBehaviour::StopCoroutine(Ref<System::String> methodName)
{
    static constinit ObjectArgCall stop("TolvaEngine.MonoBehaviour::StopCoroutine(System.String)");
    stop(this, methodName.Object());
}

// The name, the enumerator and the handle each have their own binding, because the engine has to
// look the coroutine up by a different key.
void MonoBehaviour::StopCoroutineViaEnumerator_Auto(Ref<IEnumerator> routine)
{
    static constinit ObjectArgCall stop(
        "TolvaEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)");
    stop(this, routine.Object());
}

void MonoBehaviour::StopCoroutine_Auto(Ref<Coroutine> routine)
{
    static constinit ObjectArgCall stop("TolvaEngine.MonoBehaviour::StopCoroutine_Auto(TolvaEngine.Coroutine)");
    stop(this, routine.Object());
}

void MonoBehaviour::StopAllCoroutines()
{
    static constinit api::InternalCall<void(System::Object*)> stop("TolvaEngine.MonoBehaviour::StopAllCoroutines()");
    stop(this);
}
} // namespace TolvaEngine
