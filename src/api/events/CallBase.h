#pragma once
// The calls a persistent event invokes: every listener, added by code or built from a saved
// call, is wrapped in one. CallBase gives the two checks every invocation makes (argument
// types and target liveness); RuntimeCall wraps a callback without arguments.
#include <cstdint>

#include "api/events/EventCallback.h"
#include "cilnat/Class.h"
#include "cilnat/Event.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngine::Events
{
// The texts of the argument checks of every runtime call type.
inline constexpr const char* kWrongArgumentCountMessage = "The number of arguments given does not match the call.";
inline constexpr const char* kWrongArgumentTypeMessage = "An argument of type {0} was given where {1} is expected.";

class CallBase : public System::Object
{
    CIL_CLASS(CallBase, System::Object)
public:
    CallBase() {}

protected:
    // The checking constructor of the calls made from a target and a method: raises
    // ArgumentNullException naming "target" or "function" for a null one.
    CallBase(cilnat::Ref<System::Object> target, cilnat::Ref<System::Reflection::MethodInfo> function);

public:

    CIL_ABSTRACT_METHOD(public, void, Invoke, (cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args));
    CIL_ABSTRACT_METHOD(public, bool, Find, (cilnat::Ref<System::Object> targetObj, cilnat::Ref<System::Reflection::MethodInfo> method));

    // Null and instances of the expected class (for a value type: a box of exactly it) pass;
    // anything else raises ArgumentException with both types in the message.
    static void ThrowOnInvalidArg(cilnat::Ref<System::Object> arg, cilnat::ClassInfo* expected);
    template<class T>
    static void ThrowOnInvalidArg(cilnat::Ref<System::Object> arg)
    {
        ThrowOnInvalidArg(arg, cilnat::ClassOf<T>());
    }
    // A static method or a plain managed target always runs; an engine-object target only
    // while it is alive. A null delegate raises NullReferenceException.
    CIL_STATIC_METHOD(protected, bool, AllowInvoke, (cilnat::Ref<System::Delegate> callback));

public:
    // Whether this call wraps exactly the given delegate (listeners bound to C++ code have no
    // method record, so removing them compares the delegates themselves).
    virtual bool HoldsCallback(System::Delegate* callback) = 0;

protected:
    // Find over one callback: the same target reference and an equal method.
    static bool FindIn(System::Delegate* callback, System::Object* target, const System::Reflection::MethodInfo* method);
    static bool SameCallback(System::Delegate* held, System::Delegate* callback);
    // The add accessor's check: the combined delegate must be exactly of the field's class.
    static void CheckCallbackClass(System::Delegate* combined, cilnat::ClassInfo* expected);
};

// A call of a callback without arguments.
class RuntimeCall : public CallBase
{
    CIL_CLASS(RuntimeCall, CallBase)
    CIL_FIELD(private, cilnat::Event<EventCallback>, m_Callback);

public:
    RuntimeCall() {}
    CIL_CONSTRUCTOR(public, RuntimeCall, (cilnat::Ref<System::Object> target, cilnat::Ref<System::Reflection::MethodInfo> function));
    CIL_CONSTRUCTOR(public, RuntimeCall, (cilnat::Ref<EventCallback> callback));

    CIL_METHOD(public, void, add_Callback, (cilnat::Ref<EventCallback> value));
    CIL_METHOD(public, void, remove_Callback, (cilnat::Ref<EventCallback> value));
    // The arguments are ignored.
    CIL_OVERRIDE_METHOD(public, void, Invoke, (cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>>)) { Invoke(); }
    CIL_METHOD(public, void, Invoke, ());
    CIL_OVERRIDE_METHOD(public, bool, Find, (cilnat::Ref<System::Object> targetObj, cilnat::Ref<System::Reflection::MethodInfo> method));

    bool HoldsCallback(System::Delegate* callback) override;
    // The callback field as it is now.
    cilnat::Ref<EventCallback> CurrentCallback() const { return m_Callback.Get(); }
};
} // namespace TolvaEngine::Events
