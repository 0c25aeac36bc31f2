/*
 * Implements the checks shared by event calls, the call without arguments, and helpers for calls
 * with reference arguments. A RuntimeCall receives its delegate ready-made or binds it from a
 * target and a method; both ways go through add_Callback. Invoke asks AllowInvoke before it runs
 * the delegate, while Find and HoldsCallback only compare it. The detail helpers read the expected
 * types from the call object's generic class, check an argument array against them and hand out
 * single arguments.
 */
#include "api/events/CallBase.h"

#include "api/events/RuntimeCalls.h"
#include "api/formatting/TextFormat.h"
#include "api/internal/ReflectionExtensions.h"
#include "api/objects/Object.h"

namespace TolvaEngine::Events
{
using cilnat::Ref;

CallBase::CallBase(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> function)
{
    if (target.Get() == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, "target");
    if (function.Get() == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, "function");
}

void CallBase::ThrowOnInvalidArg(Ref<System::Object> arg, cilnat::ClassInfo* expected)
{
    System::Object* object = arg.Object();
    if (object == nullptr)
        return;
    // Value types need the exact class, with no widening: a boxed Int32 is refused where Int64 is
    // expected. A reference of a derived class passes for its base.
    const bool matches = expected->isValueType ? object->GetClass() == expected : cilnat::ClassIsAssignableFrom(expected, object->GetClass());
    if (matches)
        return;
    // The order follows the message: {0} is the type given, {1} the type expected.
    Ref<cilnat::Array<Ref<System::Object>>> types = cilnat::Array<Ref<System::Object>>::New(2);
    (*types)[0] = System::TypeOps::Of(object->GetClass());
    (*types)[1] = System::TypeOps::Of(expected);
    Ref<System::String> message = TextFormat::Format(System::String::New(kWrongArgumentTypeMessage), types);
    cilnat::RaiseNew<System::ArgumentException>(message->ToUtf8().c_str());
}

bool CallBase::AllowInvoke(Ref<System::Delegate> callback)
{
    Ref<System::Object> target = callback->Target();
    if (target.Object() == nullptr)
        return true;
    // The managed object can outlive its engine side. A null cachedPtr shows that, and
    // RuntimeCall::Invoke then does nothing instead of raising.
    if (Ref<TolvaEngine::Object> engineObject = cilnat::As<TolvaEngine::Object>(target); engineObject.Object() != nullptr)
        return engineObject->cachedPtr != nullptr;
    return true;
}

bool CallBase::FindIn(System::Delegate* callback, System::Object* target, const System::Reflection::MethodInfo* method)
{
    // Targets are compared by reference, so a null target finds a callback that has none.
    if (callback == nullptr || callback->Target().Object() != target)
        return false;
    const cilnat::MethodInfo* held = callback->Method();
    // A null method matches only a delegate that has no method record.
    const cilnat::MethodInfo* wanted = method != nullptr ? method->m_Impl : nullptr;
    return held == wanted;
}

bool CallBase::SameCallback(System::Delegate* held, System::Delegate* callback)
{
    return held != nullptr && callback != nullptr && held->Equals(Ref<System::Object>(callback));
}

void CallBase::CheckCallbackClass(System::Delegate* combined, cilnat::ClassInfo* expected)
{
    if (combined != nullptr && combined->GetClass() != expected)
        cilnat::RaiseInvalidCast(combined->GetClass(), expected);
}

RuntimeCall::RuntimeCall(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> function) : CallBase(target, function)
{
    // The base constructor has already raised for a null target or function, so both are set here.
    add_Callback(TolvaEngineInternal::ReflectionExtensions::CreateDelegate<EventCallback>(function, cilnat::ClassOf<EventCallback>(), target));
}

RuntimeCall::RuntimeCall(Ref<EventCallback> callback) { add_Callback(callback); }

void RuntimeCall::add_Callback(Ref<EventCallback> value)
{
    // Checked before the add, so a refused delegate leaves the field as it was.
    CheckCallbackClass(value.Get(), cilnat::ClassOf<EventCallback>());
    m_Callback.Add(value);
}

void RuntimeCall::remove_Callback(Ref<EventCallback> value) { m_Callback.Remove(value); }

void RuntimeCall::Invoke()
{
    if (AllowInvoke(m_Callback.Get()))
        m_Callback.Get()->Invoke();
}

bool RuntimeCall::Find(Ref<System::Object> targetObj, Ref<System::Reflection::MethodInfo> method)
{
    return FindIn(m_Callback.Get().Get(), targetObj.Object(), method.Get());
}

bool RuntimeCall::HoldsCallback(System::Delegate* callback) { return SameCallback(m_Callback.Get().Get(), callback); }

namespace detail
{
cilnat::ClassInfo* GenericArgumentOf(const System::Object* object, size_t index)
{
    // Climbs the base classes until one has enough generic arguments, so a plain class derived
    // from a generic call still finds its types. Without a match the answer is Object, which
    // accepts any reference.
    for (cilnat::ClassInfo* c = object != nullptr ? object->GetClass() : nullptr; c != nullptr; c = c->parent)
        if (index < c->genericArguments.size())
            return c->genericArguments[index];
    return cilnat::ClassSlot<System::Object>();
}

cilnat::ClassInfo* CallbackClassOf(std::initializer_list<cilnat::ClassInfo*> arguments)
{
    switch (arguments.size())
    {
        case 1:
            return cilnat::GenericInstance(cilnat::ClassSlot<EventCallbackDefinition<1>>(), arguments);
        case 2:
            return cilnat::GenericInstance(cilnat::ClassSlot<EventCallbackDefinition<2>>(), arguments);
        case 3:
            return cilnat::GenericInstance(cilnat::ClassSlot<EventCallbackDefinition<3>>(), arguments);
        case 4:
            return cilnat::GenericInstance(cilnat::ClassSlot<EventCallbackDefinition<4>>(), arguments);
        // No arguments, or more than four, fall back to the plain callback class.
        default:
            return cilnat::ClassOf<EventCallback>();
    }
}

System::Object* CastArgument(System::Object* argument, cilnat::ClassInfo* klass)
{
    // Null has no class to test and passes through.
    if (argument != nullptr && !cilnat::ClassIsAssignableFrom(klass, argument->GetClass()))
        cilnat::RaiseInvalidCast(argument->GetClass(), klass);
    return argument;
}

cilnat::ClassInfo* ReferenceCallbackClass(const System::Object* call, int32_t arity)
{
    switch (arity)
    {
        case 2:
            return CallbackClassOf({GenericArgumentOf(call, 0), GenericArgumentOf(call, 1)});
        case 3:
            return CallbackClassOf({GenericArgumentOf(call, 0), GenericArgumentOf(call, 1), GenericArgumentOf(call, 2)});
        // Any arity other than 2 or 3 is treated as 4.
        default:
            return CallbackClassOf(
                {GenericArgumentOf(call, 0), GenericArgumentOf(call, 1), GenericArgumentOf(call, 2), GenericArgumentOf(call, 3)});
    }
}

void CheckReferenceArguments(const System::Object* call, ObjectArray args, int32_t arity)
{
    // The count must be checked first, because the loop indexes args up to arity.
    if (args->Length() != arity)
        cilnat::RaiseNew<System::ArgumentException>(kWrongArgumentCountMessage);
    for (int32_t i = 0; i < arity; ++i)
        CallBase::ThrowOnInvalidArg((*args)[i], GenericArgumentOf(call, size_t(i)));
}

ObjectRef ReferenceArgument(const System::Object* call, ObjectArray args, int32_t i)
{
    // Checks the type itself, so a mismatch raises even if CheckReferenceArguments was not called
    // before.
    return ObjectRef::FromObject(CastArgument((*args)[i].Object(), GenericArgumentOf(call, size_t(i))));
}
} // namespace detail
} // namespace TolvaEngine::Events
