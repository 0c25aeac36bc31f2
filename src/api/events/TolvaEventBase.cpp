#include "api/events/TolvaEventBase.h"

#include <vector>

#include "api/internal/ReflectionExtensions.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngine::Events
{
using cilnat::Ref;
using System::Reflection::BindingFlags;
using System::Reflection::MethodInfo;

namespace
{
// What ToString puts between the object's own text and its class's full name.
const char* const kToStringSeparator = " ";

Ref<System::String> AssemblyQualifiedNameOf(const System::Object* object)
{
    return System::String::New(System::TypeOps::AssemblyQualifiedName(object->GetClass()));
}
} // namespace

TolvaEventBase::TolvaEventBase()
    : m_CallList(cilnat::NewObject<EventCallList>()), m_SavedCalls(cilnat::NewObject<SerializedCallGroup>()), m_SavedCallsDirty(true)
{
    m_EventTypeName = AssemblyQualifiedNameOf(this);
}

void TolvaEventBase::OnAfterDeserialize()
{
    MarkSavedCallsDirty();
    m_EventTypeName = AssemblyQualifiedNameOf(this);
}

Ref<System::String> TolvaEventBase::ToString()
{
    return System::Object::ToString() + kToStringSeparator + System::TypeOps::FullName(GetClass()).c_str();
}

Ref<MethodInfo> TolvaEventBase::FindMethod(Ref<SerializedCall> call)
{
    cilnat::ClassInfo* argumentClass = call->get_arguments()->ResolveObjectArgumentClass();
    return FindMethod(call->get_methodName(), call->get_target(), call->get_mode(), System::TypeOps::Of(argumentClass));
}

Ref<MethodInfo> TolvaEventBase::FindMethod(Ref<System::String> name, Ref<System::Object> listener, CallArgumentMode mode,
                                           Ref<System::Type> argumentType)
{
    cilnat::ClassInfo* argument = nullptr;
    switch (mode)
    {
        case CallArgumentMode::FromEvent:
            return FindEventMethod(name, listener);
        case CallArgumentMode::None:
            return FindCompatibleMethod(listener, name, TypeArray({}));
        case CallArgumentMode::Object:
            argument = argumentType.Get() != nullptr ? argumentType->m_Impl : cilnat::ClassOf<TolvaEngine::Object>();
            break;
        case CallArgumentMode::Int:
            argument = cilnat::ClassOf<int32_t>();
            break;
        case CallArgumentMode::Float:
            argument = cilnat::ClassOf<float>();
            break;
        case CallArgumentMode::String:
            argument = cilnat::ClassOf<System::String>();
            break;
        case CallArgumentMode::Bool:
            argument = cilnat::ClassOf<bool>();
            break;
        default:
            return nullptr;
    }
    return FindCompatibleMethod(listener, name, TypeArray({argument}));
}

Ref<MethodInfo> TolvaEventBase::FindCompatibleMethod(Ref<System::Object> obj, Ref<System::String> functionName,
                                                     Ref<cilnat::Array<Ref<System::Type>>> argumentTypes)
{
    std::vector<cilnat::ClassInfo*> types;
    for (const Ref<System::Type>& type : *argumentTypes)
        types.push_back(type->m_Impl);
    const std::string name = functionName->ToUtf8();
    cilnat::ClassInfo* root = cilnat::ClassOf<System::Object>();
    for (cilnat::ClassInfo* klass = obj->GetClass(); klass != nullptr && klass != root; klass = klass->parent)
    {
        const cilnat::MethodInfo* method = System::TypeOps::FindMethod(
            klass, name, BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic, types);
        if (method == nullptr)
            continue;
        // The lookup accepts parameters the argument types convert to; a primitive argument
        // must still meet a primitive parameter and the other way round.
        bool agree = true;
        for (size_t i = 0; i < types.size() && agree; ++i)
        {
            cilnat::ClassInfo* parameter = method->parameters[i] != nullptr ? method->parameters[i]->klass : nullptr;
            agree = System::TypeOps::IsPrimitive(parameter) == System::TypeOps::IsPrimitive(types[i]);
        }
        if (agree)
            return MethodInfo::For(method);
    }
    return nullptr;
}

void TolvaEventBase::MarkSavedCallsDirty()
{
    m_CallList->ClearSaved();
    m_SavedCallsDirty = true;
}

void TolvaEventBase::RebuildSavedCallsIfDirty()
{
    if (!m_SavedCallsDirty)
        return;
    // A build that an exception ended left the calls it had made in the list: start clean so
    // that none of them is added (and invoked) twice.
    m_CallList->ClearSaved();
    m_SavedCalls->Initialize(m_CallList, Ref<TolvaEventBase>(this));
    m_SavedCallsDirty = false;
}

void TolvaEventBase::AddCall(Ref<CallBase> call) { m_CallList->AddListener(call); }

void TolvaEventBase::RemoveListener(Ref<System::Object> targetObj, Ref<MethodInfo> method) { m_CallList->RemoveListener(targetObj, method); }

void TolvaEventBase::RemoveAllListeners() { m_CallList->Clear(); }

Ref<System::Collections::Generic::List<Ref<CallBase>>> TolvaEventBase::PrepareInvoke()
{
    RebuildSavedCallsIfDirty();
    return m_CallList->PrepareInvoke();
}

void TolvaEventBase::RemoveCallback(Ref<System::Delegate> callback)
{
    Ref<MethodInfo> method = TolvaEngineInternal::ReflectionExtensions::GetMethodInfo(callback);
    if (method.Get() != nullptr)
        RemoveListener(callback->Target(), method);
    else
        m_CallList->RemoveCallback(callback);
}

cilnat::ClassInfo* TolvaEventBase::EventArgumentClass(int32_t index) const
{
    for (cilnat::ClassInfo* klass = GetClass(); klass != nullptr; klass = klass->parent)
        if (size_t(index) < klass->genericArguments.size())
            return klass->genericArguments[size_t(index)];
    return cilnat::ClassOf<System::Object>();
}

Ref<cilnat::Array<Ref<System::Type>>> TolvaEventBase::TypeArray(std::initializer_list<cilnat::ClassInfo*> classes)
{
    Ref<cilnat::Array<Ref<System::Type>>> types = cilnat::Array<Ref<System::Type>>::New(int32_t(classes.size()));
    int32_t i = 0;
    for (cilnat::ClassInfo* klass : classes)
        (*types)[i++] = System::TypeOps::Of(klass);
    return types;
}
} // namespace TolvaEngine::Events
