#pragma once
// The persistent event classes scripts declare: PersistentEvent without arguments and
// PersistentEvent`1 to `4. Code adds and removes listeners as callback delegates, data adds
// saved calls; an invocation runs every call, saved calls first, each given its argument the
// way its kind takes it. Listeners changed during an invocation count from the next one.
#include "api/events/RuntimeCalls.h"
#include "api/events/TolvaEventBase.h"

namespace TolvaEngine::Events
{
class PersistentEvent : public TolvaEventBase
{
    CIL_CLASS(PersistentEvent, TolvaEventBase)
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>>, m_InvokeArgs);

public:
    PersistentEvent() {}

    CIL_METHOD(public, void, AddListener, (cilnat::Ref<EventCallback> call)) { AddCall(GetDelegate(call)); }
    // A null callback raises NullReferenceException.
    CIL_METHOD(public, void, RemoveListener, (cilnat::Ref<EventCallback> call)) { RemoveCallback(call); }
    CIL_OVERRIDE_METHOD(protected, cilnat::Ref<System::Reflection::MethodInfo>, FindEventMethod,
                        (cilnat::Ref<System::String> name, cilnat::Ref<System::Object> targetObj))
    {
        return FindCompatibleMethod(targetObj, name, TypeArray({}));
    }
    CIL_OVERRIDE_METHOD(protected, cilnat::Ref<CallBase>, GetDelegate,
                        (cilnat::Ref<System::Object> target, cilnat::Ref<System::Reflection::MethodInfo> theFunction))
    {
        return cilnat::NewObject<RuntimeCall>(target, theFunction);
    }
    CIL_STATIC_METHOD(private, cilnat::Ref<CallBase>, GetDelegate, (cilnat::Ref<EventCallback> action))
    {
        return cilnat::NewObject<RuntimeCall>(action);
    }
    CIL_METHOD(public, void, Invoke, ());

    // The argument array handed to calls that take their arguments as objects (null until
    // an invocation first needs it).
    cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> InvokeArgs() const { return m_InvokeArgs; }
};

// PersistentEvent`1 of T0. A reference-type T0 shares the body over System.Object; its
// argument class is read from the event's closed class.
template<class T0>
class PersistentEvent1 : public TolvaEventBase
{
    CIL_CLASS(PersistentEvent1, TolvaEventBase)
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>>, m_InvokeArgs);

public:
    using Callback = EventCallback1<T0>;
    using Call = RuntimeCall1<T0>;

    PersistentEvent1() {}
    static cilnat::ClassInfo* CilClosedClassOf(cilnat::ClassInfo* argument)
    {
        return cilnat::GenericInstance(cilnat::ClassSlot<PersistentEvent1<cilnat::Ref<System::Object>>>(), {argument});
    }
    static cilnat::ClassInfo* CilClosedClass() { return CilClosedClassOf(cilnat::ClassOf<T0>()); }

    CIL_METHOD(public, void, AddListener, (cilnat::Ref<Callback> call)) { AddCall(GetDelegate(call)); }
    CIL_METHOD(public, void, RemoveListener, (cilnat::Ref<Callback> call)) { RemoveCallback(call); }
    CIL_OVERRIDE_METHOD(protected, cilnat::Ref<System::Reflection::MethodInfo>, FindEventMethod,
                        (cilnat::Ref<System::String> name, cilnat::Ref<System::Object> targetObj))
    {
        return FindCompatibleMethod(targetObj, name, TypeArray({EventArgumentClass(0)}));
    }
    CIL_OVERRIDE_METHOD(protected, cilnat::Ref<CallBase>, GetDelegate,
                        (cilnat::Ref<System::Object> target, cilnat::Ref<System::Reflection::MethodInfo> theFunction))
    {
        return cilnat::NewObjectOfClass<Call>(Call::CilClosedClassOf(EventArgumentClass(0)), target, theFunction);
    }
    // The call of a callback: closed over the callback's own argument class.
    CIL_STATIC_METHOD(private, cilnat::Ref<CallBase>, GetDelegate, (cilnat::Ref<Callback> action))
    {
        cilnat::ClassInfo* argument = action.Get() != nullptr ? detail::GenericArgumentOf(action.Get(), 0) : cilnat::ClassOf<T0>();
        return cilnat::NewObjectOfClass<Call>(Call::CilClosedClassOf(argument), action);
    }

    CIL_METHOD(public, void, Invoke, (T0 arg0))
    {
        auto calls = PrepareInvoke();
        cilnat::ClassInfo* argumentClass = EventArgumentClass(0);
        for (int32_t i = 0; i < calls->Count(); ++i)
        {
            cilnat::Ref<CallBase> call = (*calls)[i];
            if (Call* typed = dynamic_cast<Call*>(call.Get()); typed != nullptr && typed->ArgumentClass() == argumentClass)
                typed->Invoke(arg0);
            else if (RuntimeCall* plain = dynamic_cast<RuntimeCall*>(call.Get()))
                plain->Invoke();
            else
            {
                if (m_InvokeArgs.Get() == nullptr)
                    m_InvokeArgs = cilnat::Array<cilnat::Ref<System::Object>>::New(1);
                // A value argument is boxed anew at every step.
                (*m_InvokeArgs)[0] = cilnat::Ref<System::Object>(arg0);
                call->Invoke(m_InvokeArgs);
            }
        }
    }

    cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> InvokeArgs() const { return m_InvokeArgs; }
};

// PersistentEvent`2 to `4 over reference types: saved calls of FromEvent mode can be built
// for them; they have no members for adding listeners or invoking.
#define TOLVA_REFERENCE_PERSISTENT_EVENT(Name, Arity, CallType, ...)                                                     \
    class Name : public TolvaEventBase                                                                                  \
    {                                                                                                                   \
        CIL_CLASS(Name, TolvaEventBase)                                                                                 \
        CIL_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>>, m_InvokeArgs);                      \
                                                                                                                        \
    public:                                                                                                             \
        Name() {}                                                                                                       \
        CIL_OVERRIDE_METHOD(protected, cilnat::Ref<System::Reflection::MethodInfo>, FindEventMethod,                    \
                            (cilnat::Ref<System::String> name, cilnat::Ref<System::Object> targetObj))                  \
        {                                                                                                               \
            return FindCompatibleMethod(targetObj, name, TypeArray({__VA_ARGS__}));                                     \
        }                                                                                                               \
        CIL_OVERRIDE_METHOD(protected, cilnat::Ref<CallBase>, GetDelegate,                                              \
                            (cilnat::Ref<System::Object> target, cilnat::Ref<System::Reflection::MethodInfo> theFunction)) \
        {                                                                                                               \
            return cilnat::NewObjectOfClass<CallType>(                                                                  \
                cilnat::GenericInstance(cilnat::ClassSlot<CallType>(), {__VA_ARGS__}), target, theFunction);            \
        }                                                                                                               \
    };
#define TOLVA_EVENT_ARG_(i) EventArgumentClass(i)
TOLVA_REFERENCE_PERSISTENT_EVENT(PersistentEvent2, 2, RuntimeCall2, TOLVA_EVENT_ARG_(0), TOLVA_EVENT_ARG_(1))
TOLVA_REFERENCE_PERSISTENT_EVENT(PersistentEvent3, 3, RuntimeCall3, TOLVA_EVENT_ARG_(0), TOLVA_EVENT_ARG_(1), TOLVA_EVENT_ARG_(2))
TOLVA_REFERENCE_PERSISTENT_EVENT(PersistentEvent4, 4, RuntimeCall4, TOLVA_EVENT_ARG_(0), TOLVA_EVENT_ARG_(1), TOLVA_EVENT_ARG_(2),
                                 TOLVA_EVENT_ARG_(3))
#undef TOLVA_EVENT_ARG_
#undef TOLVA_REFERENCE_PERSISTENT_EVENT
} // namespace TolvaEngine::Events
