#pragma once
// The runtime calls of one to four typed arguments and the cached call that always passes a
// saved argument. Value-type arguments (bool, int, float, Color, Vector2, ...) have C++
// instances of their own; reference-type arguments share one body over System.Object, and
// each call object knows its argument classes from its closed class (made on demand, also
// at run time through reflection).
#include "api/events/CallBase.h"
#include "api/events/ReferenceEventCallbacks.h"
#include "api/internal/ReflectionExtensions.h"
#include "api/objects/Object.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngine::Events
{
// The C++ type an argument of type T is kept as: references share System.Object's body.
template<class T>
using SharedArgument = std::conditional_t<cilnat::kIsRef<T>, cilnat::Ref<System::Object>, T>;

namespace detail
{
// The class of a closed call or event class's generic argument at index (System.Object
// when the object's class names none).
cilnat::ClassInfo* GenericArgumentOf(const System::Object* object, size_t index);
// The closed callback delegate class of the given argument classes.
cilnat::ClassInfo* CallbackClassOf(std::initializer_list<cilnat::ClassInfo*> arguments);
// The argument as the call's parameter class takes it: a reference passes a type test (null
// passes; InvalidCastException otherwise).
System::Object* CastArgument(System::Object* argument, cilnat::ClassInfo* klass);
} // namespace detail

// RuntimeCall`1: a call of a callback of one argument.
template<class T1>
class RuntimeCall1 : public CallBase
{
    CIL_CLASS(RuntimeCall1, CallBase)
public:
    using Argument = T1;
    using Callback = EventCallback1<T1>;

private:
    CIL_FIELD(private, cilnat::Event<Callback>, m_Callback);

public:
    RuntimeCall1() {}
    CIL_CONSTRUCTOR(public, RuntimeCall1, (cilnat::Ref<System::Object> target, cilnat::Ref<System::Reflection::MethodInfo> function))
        : CallBase(target, function)
    {
        add_Callback(TolvaEngineInternal::ReflectionExtensions::CreateDelegate<Callback>(function, CallbackClass(), target));
    }
    CIL_CONSTRUCTOR(public, RuntimeCall1, (cilnat::Ref<Callback> callback)) { add_Callback(callback); }

    // The closed class of this call's argument type (known to the shared body only at run time).
    static cilnat::ClassInfo* CilClosedClassOf(cilnat::ClassInfo* argument)
    {
        return cilnat::GenericInstance(cilnat::ClassSlot<RuntimeCall1<cilnat::Ref<System::Object>>>(), {argument});
    }
    static cilnat::ClassInfo* CilClosedClass() { return CilClosedClassOf(cilnat::ClassOf<T1>()); }

    CIL_METHOD(public, void, add_Callback, (cilnat::Ref<Callback> value))
    {
        CheckCallbackClass(value.Get(), CallbackClass());
        m_Callback.Add(value);
    }
    CIL_METHOD(public, void, remove_Callback, (cilnat::Ref<Callback> value)) { m_Callback.Remove(value); }

    CIL_OVERRIDE_METHOD(public, void, Invoke, (cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args))
    {
        if (args->Length() != 1)
            cilnat::RaiseNew<System::ArgumentException>(kWrongArgumentCountMessage);
        cilnat::ClassInfo* argumentClass = ArgumentClass();
        System::Object* argument = args->At<cilnat::Ref<System::Object>>(0).Object();
        ThrowOnInvalidArg(cilnat::Ref<System::Object>::FromObject(argument), argumentClass);
        if (!AllowInvoke(m_Callback.Get()))
            return;
        if constexpr (cilnat::kIsRef<T1>)
            m_Callback.Get()->Invoke(T1::FromObject(detail::CastArgument(argument, argumentClass)));
        else
            m_Callback.Get()->Invoke(cilnat::Unbox<T1>(cilnat::Ref<System::Object>::FromObject(argument)));
    }
    CIL_VIRTUAL_METHOD(public, void, Invoke, (T1 args0))
    {
        if (AllowInvoke(m_Callback.Get()))
            m_Callback.Get()->Invoke(args0);
    }
    CIL_OVERRIDE_METHOD(public, bool, Find, (cilnat::Ref<System::Object> targetObj, cilnat::Ref<System::Reflection::MethodInfo> method))
    {
        return FindIn(m_Callback.Get().Get(), targetObj.Object(), method.Get());
    }

    bool HoldsCallback(System::Delegate* callback) override { return SameCallback(m_Callback.Get().Get(), callback); }
    // The class of the argument type this call was closed over.
    cilnat::ClassInfo* ArgumentClass() const { return detail::GenericArgumentOf(this, 0); }

protected:
    cilnat::ClassInfo* CallbackClass() const { return detail::CallbackClassOf({ArgumentClass()}); }
    // The typed invocation of this class, whatever a derived class does with its own.
    void InvokeCallback(T1 args0)
    {
        if (AllowInvoke(m_Callback.Get()))
            m_Callback.Get()->Invoke(args0);
    }
};

// RuntimeCall`2 to RuntimeCall`4: calls of callbacks of N arguments, over reference types
// only (one shared body each; the argument classes come from the call's closed class).
namespace detail
{
using ObjectRef = cilnat::Ref<System::Object>;
using ObjectArray = cilnat::Ref<cilnat::Array<ObjectRef>>;
cilnat::ClassInfo* ReferenceCallbackClass(const System::Object* call, int32_t arity);
// The count check, then each element's type check, in order.
void CheckReferenceArguments(const System::Object* call, ObjectArray args, int32_t arity);
// Element i cast to the call's argument class i.
ObjectRef ReferenceArgument(const System::Object* call, ObjectArray args, int32_t i);
} // namespace detail

#define TOLVA_REFERENCE_RUNTIME_CALL(Name, Arity, CallbackType, ...)                                                    \
    class Name : public CallBase                                                                                        \
    {                                                                                                                   \
        CIL_CLASS(Name, CallBase)                                                                                       \
    public:                                                                                                             \
        using Callback = CIL_UNPAREN(CallbackType);                                                                                \
                                                                                                                        \
    private:                                                                                                            \
        CIL_FIELD(private, cilnat::Ref<Callback>, m_Callback);                                                          \
                                                                                                                        \
    public:                                                                                                             \
        Name() {}                                                                                                       \
        /* The checking base constructor; the new delegate replaces the field. */                                       \
        CIL_CONSTRUCTOR(public, Name, (detail::ObjectRef target, cilnat::Ref<System::Reflection::MethodInfo> function)) \
            : CallBase(target, function)                                                                                \
        {                                                                                                               \
            cilnat::ClassInfo* klass = detail::ReferenceCallbackClass(this, Arity);                                     \
            cilnat::Ref<Callback> made = TolvaEngineInternal::ReflectionExtensions::CreateDelegate<Callback>(function, klass, target); \
            CheckCallbackClass(made.Get(), klass);                                                                      \
            m_Callback = made;                                                                                          \
        }                                                                                                               \
        CIL_OVERRIDE_METHOD(public, void, Invoke, (detail::ObjectArray args))                                           \
        {                                                                                                               \
            detail::CheckReferenceArguments(this, args, Arity);                                                         \
            if (AllowInvoke(m_Callback))                                                                                \
                m_Callback->Invoke(__VA_ARGS__);                                                                        \
        }                                                                                                               \
        CIL_OVERRIDE_METHOD(public, bool, Find, (detail::ObjectRef targetObj, cilnat::Ref<System::Reflection::MethodInfo> method)) \
        {                                                                                                               \
            return FindIn(m_Callback.Get(), targetObj.Object(), method.Get());                                          \
        }                                                                                                               \
        bool HoldsCallback(System::Delegate* callback) override { return SameCallback(m_Callback.Get(), callback); }    \
    };

#define TOLVA_ARG_(i) detail::ReferenceArgument(this, args, i)
TOLVA_REFERENCE_RUNTIME_CALL(RuntimeCall2, 2, (EventCallback2<detail::ObjectRef, detail::ObjectRef>), TOLVA_ARG_(0), TOLVA_ARG_(1))
TOLVA_REFERENCE_RUNTIME_CALL(RuntimeCall3, 3, (EventCallback3<detail::ObjectRef, detail::ObjectRef, detail::ObjectRef>),
                             TOLVA_ARG_(0), TOLVA_ARG_(1), TOLVA_ARG_(2))
TOLVA_REFERENCE_RUNTIME_CALL(RuntimeCall4, 4,
                             (EventCallback4<detail::ObjectRef, detail::ObjectRef, detail::ObjectRef, detail::ObjectRef>),
                             TOLVA_ARG_(0), TOLVA_ARG_(1), TOLVA_ARG_(2), TOLVA_ARG_(3))
#undef TOLVA_ARG_
#undef TOLVA_REFERENCE_RUNTIME_CALL

// CachedRuntimeCall`1: a call of a one-argument callback that always passes the argument
// saved with it, whatever the invocation gives.
template<class T>
class CachedRuntimeCall : public RuntimeCall1<T>
{
    CIL_CLASS(CachedRuntimeCall, RuntimeCall1<T>)
    CIL_FIELD(private, T, m_CachedArg, cilnat::OfGenericArgument<0>);

public:
    CachedRuntimeCall() {}
    CIL_CONSTRUCTOR(public, CachedRuntimeCall,
                    (cilnat::Ref<TolvaEngine::Object> obj, cilnat::Ref<System::Reflection::MethodInfo> method, T value))
        : RuntimeCall1<T>(cilnat::Ref<System::Object>(obj), method), m_CachedArg(value)
    {
    }

    static cilnat::ClassInfo* CilClosedClassOf(cilnat::ClassInfo* argument)
    {
        return cilnat::GenericInstance(cilnat::ClassSlot<CachedRuntimeCall<cilnat::Ref<System::Object>>>(), {argument});
    }
    static cilnat::ClassInfo* CilClosedClass() { return CilClosedClassOf(cilnat::ClassOf<T>()); }

    CIL_OVERRIDE_METHOD(public, void, Invoke, (cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args))
    {
        (void)args;
        this->InvokeCallback(m_CachedArg);
    }
    CIL_OVERRIDE_METHOD(public, void, Invoke, (T args0))
    {
        (void)args0;
        this->InvokeCallback(m_CachedArg);
    }

    const T& CachedArgument() const { return m_CachedArg; }
};
} // namespace TolvaEngine::Events
