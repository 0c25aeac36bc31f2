#pragma once
// TolvaEngine.MonoBehaviour, the base of every script component, and TolvaEngine.Coroutine,
// the script's handle on a running coroutine. A script defers work in two ways: delayed calls
// of a method by name, and coroutines, which the engine steps once per frame or when what
// they yielded is done. All of it lives in the engine; these members only reach the bindings.
#include "api/components/Component.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace TolvaEngine
{
// Made only by the engine (the start bindings return it), which sets nativeCoroutinePtr to
// its coroutine record; the finalizer hands the record back.
class Coroutine : public YieldInstruction
{
    CIL_CLASS(Coroutine, YieldInstruction)
public:
    Coroutine() {}
    CIL_FIELD(internal, void*, nativeCoroutinePtr);

public:
    // The engine frees the record once the coroutine no longer runs.
    CIL_METHOD(private, void, ReleaseCoroutine, ());
public:
    // ReleaseCoroutine, then the base finalizer, which runs also when the release raises.
    void Finalize() override;

    // Platform invoke of the handle: the native coroutine pointer crosses alone.
    struct Record
    {
        void* nativeCoroutinePtr;
    };
    using Marshal = api::FieldMarshalling<&Coroutine::nativeCoroutinePtr, &Record::nativeCoroutinePtr>;
};

class MonoBehaviour : public Behaviour
{
    CIL_CLASS(MonoBehaviour, Behaviour)
public:
    static constexpr bool kCilReceivesEngineMessages = true;
    MonoBehaviour() {}

    using IEnumerator = System::Collections::IEnumerator;

    // Delayed calls, identified by method name; Invoke never repeats.
    CIL_METHOD(private, void, Internal_CancelInvokeAll, ());
    CIL_METHOD(public, void, CancelInvoke, ()) { Internal_CancelInvokeAll(); }
    CIL_METHOD(public, void, CancelInvoke, (cilnat::Ref<System::String> methodName));
    CIL_METHOD(public, void, Invoke, (cilnat::Ref<System::String> methodName, float time));
    CIL_METHOD(public, bool, IsInvoking, (cilnat::Ref<System::String> methodName));

    // The engine runs the first step at once: the handle is null when the coroutine ended
    // in it, or when the start was refused (inactive game object, unknown method: logged).
    CIL_METHOD(public, cilnat::Ref<Coroutine>, StartCoroutine, (cilnat::Ref<IEnumerator> routine))
    {
        return StartCoroutine_Auto_Internal(routine);
    }
    CIL_METHOD(private, cilnat::Ref<Coroutine>, StartCoroutine_Auto_Internal, (cilnat::Ref<IEnumerator> routine));
    // The value is passed to the method when it takes one.
    CIL_METHOD(public, cilnat::Ref<Coroutine>, StartCoroutine, (cilnat::Ref<System::String> methodName, cilnat::Ref<System::Object> value));
    CIL_METHOD(public, cilnat::Ref<Coroutine>, StartCoroutine, (cilnat::Ref<System::String> methodName))
    {
        return StartCoroutine(methodName, nullptr);
    }
    // Stops the first running coroutine started with that method name.
    CIL_METHOD(public, void, StopCoroutine, (cilnat::Ref<System::String> methodName));
    CIL_METHOD(public, void, StopCoroutine, (cilnat::Ref<IEnumerator> routine)) { StopCoroutineViaEnumerator_Auto(routine); }
    CIL_METHOD(public, void, StopCoroutine, (cilnat::Ref<Coroutine> routine)) { StopCoroutine_Auto(routine); }
    CIL_METHOD(private, void, StopCoroutineViaEnumerator_Auto, (cilnat::Ref<IEnumerator> routine));
    CIL_METHOD(private, void, StopCoroutine_Auto, (cilnat::Ref<Coroutine> routine));
    CIL_METHOD(public, void, StopAllCoroutines, ());
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::Coroutine, nativeCoroutinePtr, 16)
