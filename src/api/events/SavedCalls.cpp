#include "api/events/SavedCalls.h"

#include <string>

#include "api/events/EventCallList.h"
#include "api/events/RuntimeCalls.h"
#include "api/events/TolvaEventBase.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngine::Events
{
using cilnat::Ref;
using System::String;

namespace
{
// Where the version, culture and public key parts of an assembly-qualified name begin.
const char* const kAssemblyNameParts[] = {", Version=", ", Culture=", ", PublicKeyToken="};
// Types saved while every engine class lived in one assembly now live in the core module.
const char* const kOldEngineAssembly = ", TolvaEngine";
const char* const kCoreModuleAssembly = ", TolvaEngine.CoreModule";

// The type name with the core module's full assembly name appended, unless it names an
// assembly of its own.
std::string RuntimeAddAssemblyToTypeName(const std::string& name)
{
    int depth = 0;
    for (char c : name)
    {
        if (c == '[')
            ++depth;
        else if (c == ']')
            --depth;
        else if (c == ',' && depth == 0)
            return name;
    }
    return name + ", TolvaEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}
} // namespace

void SerializedArguments::TidyTypeName()
{
    if (String::IsNullOrEmpty(m_ObjectArgTypeName))
        return;
    int32_t cut = INT32_MAX;
    for (const char* part : kAssemblyNameParts)
    {
        int32_t at = m_ObjectArgTypeName->IndexOf(String::New(part));
        if (at >= 0 && at < cut)
            cut = at;
    }
    if (cut != INT32_MAX)
        m_ObjectArgTypeName = m_ObjectArgTypeName->Substring(0, cut);
    int32_t old = m_ObjectArgTypeName->IndexOf(String::New(kOldEngineAssembly));
    if (old < 0)
        return;
    if (m_ObjectArgTypeName->EndsWith(String::New(kOldEngineAssembly)))
        m_ObjectArgTypeName = System::Concat(m_ObjectArgTypeName->Substring(0, old), String::New(kCoreModuleAssembly));
}

cilnat::ClassInfo* SerializedArguments::ResolveObjectArgumentClass()
{
    cilnat::ClassInfo* klass = cilnat::ClassOf<TolvaEngine::Object>();
    if (String::IsNullOrEmpty(m_ObjectArgTypeName))
        return klass;
    Ref<System::Type> type = System::TypeOps::GetType(String::New(RuntimeAddAssemblyToTypeName(m_ObjectArgTypeName->ToUtf8())));
    if (type.Get() == nullptr)
        type = System::TypeOps::GetType(m_ObjectArgTypeName);
    return type.Get() != nullptr ? type->m_Impl : klass;
}

SerializedCall::SerializedCall()
    : m_ArgumentMode(CallArgumentMode::FromEvent), m_Arguments(cilnat::NewObject<SerializedArguments>()), m_CallState(CallState::Always)
{
}

bool SerializedCall::IsValid() { return TolvaEngine::Object::op_Implicit(m_TargetObject) && !String::IsNullOrEmpty(m_MethodName); }

Ref<CallBase> SerializedCall::GetRuntimeCall(Ref<TolvaEventBase> theEvent)
{
    if (m_CallState == CallState::Off || theEvent.Get() == nullptr)
        return nullptr;
    Ref<System::Reflection::MethodInfo> method = theEvent->FindMethod(Ref<SerializedCall>(this));
    if (method.Get() == nullptr)
        return nullptr;
    Ref<System::Object> target(m_TargetObject);
    switch (m_ArgumentMode)
    {
        case CallArgumentMode::FromEvent:
            return theEvent->GetDelegate(target, method);
        case CallArgumentMode::None:
            return cilnat::NewObject<RuntimeCall>(target, method);
        case CallArgumentMode::Object:
            return GetObjectCall(m_TargetObject, method, m_Arguments);
        case CallArgumentMode::Int:
            return cilnat::NewObjectOfClass<CachedRuntimeCall<int32_t>>(CachedRuntimeCall<int32_t>::CilClosedClass(), m_TargetObject,
                                                                         method, m_Arguments->get_intArgument());
        case CallArgumentMode::Float:
            return cilnat::NewObjectOfClass<CachedRuntimeCall<float>>(CachedRuntimeCall<float>::CilClosedClass(), m_TargetObject, method,
                                                                       m_Arguments->get_floatArgument());
        case CallArgumentMode::String:
            return cilnat::NewObjectOfClass<CachedRuntimeCall<Ref<System::Object>>>(
                CachedRuntimeCall<Ref<System::Object>>::CilClosedClassOf(cilnat::ClassOf<String>()), m_TargetObject, method,
                Ref<System::Object>(m_Arguments->get_stringArgument()));
        case CallArgumentMode::Bool:
            return cilnat::NewObjectOfClass<CachedRuntimeCall<bool>>(CachedRuntimeCall<bool>::CilClosedClass(), m_TargetObject, method,
                                                                      m_Arguments->get_boolArgument());
        default:
            return nullptr;
    }
}

Ref<CallBase> SerializedCall::GetObjectCall(Ref<TolvaEngine::Object> target, Ref<System::Reflection::MethodInfo> method,
                                            Ref<SerializedArguments> arguments)
{
    cilnat::ClassInfo* type = arguments->ResolveObjectArgumentClass();
    Ref<System::Type> definition = System::TypeOps::Of(cilnat::ClassSlot<CachedRuntimeCall<Ref<System::Object>>>());
    Ref<System::Type> closed = System::TypeOps::MakeGenericType(definition, {System::TypeOps::Of(type)});
    Ref<System::Reflection::ConstructorInfo> constructor = System::TypeOps::GetConstructor(
        closed, {cilnat::ClassOf<TolvaEngine::Object>(), cilnat::ClassOf<System::Reflection::MethodInfo>(), type});
    Ref<TolvaEngine::Object> argument = arguments->get_objectArgument();
    // A live argument of a type the parameter does not take passes null instead.
    if (TolvaEngine::Object::op_Implicit(argument) && !cilnat::ClassIsAssignableFrom(type, argument->GetClass()))
        argument = nullptr;
    Ref<cilnat::Array<Ref<System::Object>>> parameters = cilnat::Array<Ref<System::Object>>::New(3);
    (*parameters)[0] = target;
    (*parameters)[1] = method;
    (*parameters)[2] = argument;
    Ref<System::Object> made = constructor->Invoke(Ref<System::Array>(parameters));
    return cilnat::As<CallBase>(made);
}

SerializedCallGroup::SerializedCallGroup() : m_Calls(System::Collections::Generic::List<Ref<SerializedCall>>::New()) {}

void SerializedCallGroup::Initialize(Ref<EventCallList> callList, Ref<TolvaEventBase> theEvent)
{
    for (Ref<SerializedCall> call : m_Calls)
    {
        if (!call->IsValid())
            continue;
        Ref<CallBase> runtimeCall = call->GetRuntimeCall(theEvent);
        if (runtimeCall.Get() != nullptr)
            callList->AddSavedCall(runtimeCall);
    }
}
} // namespace TolvaEngine::Events
