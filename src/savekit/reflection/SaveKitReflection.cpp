#include "savekit/reflection/SaveKitReflection.h"

#include <string>

#include "api/logging/Debug.h"
#include "cilnat/System/Reflection.h"
#include "savekit/SaveKitText.h"
#include "savekit/format/SaveKitFormat.h"
#include "savekit/reflection/SaveKitErasedTypes.h"

namespace savekit
{
using System::Object;
using System::String;
using System::Type;
using System::TypeOps;
using System::Reflection::BindingFlags;

namespace
{
const BindingFlags kMemberFlags = BindingFlags::Instance | BindingFlags::Public;

void LogNoCollection(Ref<Type> closed)
{
    TolvaEngine::Debug::LogError(String::New(std::string(text::kNoErasedCollectionOpen) + closed->ToString()->ToUtf8() + text::kNoErasedCollectionClose));
}
} // namespace

uint8_t SaveKitReflection::GetCollectionCode(Ref<Type> type)
{
    if (!IsCollectionType(type))
        return format::kSingle;
    const cilnat::ClassInfo* klass = type->m_Impl;
    if (klass->isArray)
        return format::kArray;
    const cilnat::ClassInfo* definition = klass->genericDefinition;
    if (definition == cilnat::ClassSlot<erased::G::DictionaryBase>())
        return format::kDictionary;
    if (definition == cilnat::ClassSlot<erased::G::ListBase>())
        return format::kList;
    if (definition == cilnat::ClassSlot<erased::G::HashSetBase>())
        return format::kHashSet;
    if (definition == cilnat::ClassSlot<erased::G::QueueBase>())
        return format::kQueue;
    if (definition == cilnat::ClassSlot<erased::G::StackBase>())
        return format::kStack;
    return format::kSingle;
}

bool SaveKitReflection::IsCollectionType(Ref<Type> type) { return type->m_Impl->isArray || !type->m_Impl->genericArguments.empty(); }

Ref<Object> SaveKitReflection::GetMemberValue(Ref<Object> target, Ref<String> name, bool isProperty)
{
    Ref<Type> type = TypeOps::Of(target->GetClass());
    if (isProperty)
    {
        Ref<System::Reflection::PropertyInfo> property = TypeOps::GetProperty(type, name, kMemberFlags);
        return property.Get() != nullptr ? property->GetValue(target) : nullptr;
    }
    Ref<System::Reflection::FieldInfo> field = TypeOps::GetField(type, name, kMemberFlags);
    return field.Get() != nullptr ? field->GetValue(target) : nullptr;
}

bool SaveKitReflection::SetMemberValue(Ref<Object> target, Ref<String> name, Ref<Object> value, bool isProperty)
{
    Ref<Type> type = TypeOps::Of(target->GetClass());
    if (isProperty)
    {
        Ref<System::Reflection::PropertyInfo> property = TypeOps::GetProperty(type, name, kMemberFlags);
        if (property.Get() == nullptr)
            return false;
        property->SetValue(target, value);
        return true;
    }
    Ref<System::Reflection::FieldInfo> field = TypeOps::GetField(type, name, kMemberFlags);
    if (field.Get() == nullptr)
        return false;
    field->SetValue(target, value);
    return true;
}

Ref<Object> SaveKitReflection::CreateGenericInstance(Ref<Type> definition, Ref<Type> argument)
{
    Ref<Type> closed = TypeOps::MakeGenericType(definition, {argument});
    cilnat::ClassInfo* element = argument->m_Impl;
    Ref<Object> made;
    // The kit's collections keep their elements outside their fields: they are made with
    // the storage their element type needs.
    auto make = [&]<template<class> class C, class Base>() {
        erased::WithValueType(element, [&](auto tag) { made = erased::NewCollection<C, Base, typename decltype(tag)::type>(element); });
    };
    const cilnat::ClassInfo* kind = definition->m_Impl;
    if (kind == cilnat::ClassSlot<erased::G::ListBase>())
        make.template operator()<erased::G::List, erased::G::ListBase>();
    else if (kind == cilnat::ClassSlot<erased::G::HashSetBase>())
        make.template operator()<erased::G::HashSet, erased::G::HashSetBase>();
    else if (kind == cilnat::ClassSlot<erased::G::QueueBase>())
        make.template operator()<erased::G::Queue, erased::G::QueueBase>();
    else if (kind == cilnat::ClassSlot<erased::G::StackBase>())
        make.template operator()<erased::G::Stack, erased::G::StackBase>();
    else
        return System::Activator::CreateInstance(closed);
    if (made.Get() == nullptr)
        LogNoCollection(closed);
    return made;
}

Ref<Object> SaveKitReflection::CreateGenericInstance(Ref<Type> definition, Ref<Type> keyArgument, Ref<Type> valueArgument)
{
    Ref<Type> closed = TypeOps::MakeGenericType(definition, {keyArgument, valueArgument});
    if (definition->m_Impl != cilnat::ClassSlot<erased::G::DictionaryBase>())
        return System::Activator::CreateInstance(closed);
    cilnat::ClassInfo* keyClass = keyArgument->m_Impl;
    cilnat::ClassInfo* valueClass = valueArgument->m_Impl;
    Ref<Object> made;
    erased::WithKeyType(keyClass, [&](auto key) {
        erased::WithValueType(valueClass, [&](auto value) {
            made = erased::NewDictionary<typename decltype(key)::type, typename decltype(value)::type>(keyClass, valueClass);
        });
    });
    if (made.Get() == nullptr)
        LogNoCollection(closed);
    return made;
}

bool SaveKitReflection::IsAssignableFrom(Ref<Type> target, Ref<Type> source) { return TypeOps::IsAssignableFrom(target, source); }

bool SaveKitReflection::IsGenericType(Ref<Type> type) { return !type->m_Impl->genericArguments.empty() || !type->m_Impl->genericParameters.empty(); }

Ref<cilnat::Array<Ref<Type>>> SaveKitReflection::GetGenericArguments(Ref<Type> type)
{
    const std::vector<cilnat::ClassInfo*>& arguments = type->m_Impl->genericArguments;
    Ref<cilnat::Array<Ref<Type>>> types = cilnat::Array<Ref<Type>>::New(int32_t(arguments.size()));
    for (size_t i = 0; i < arguments.size(); ++i)
        (*types)[int32_t(i)] = TypeOps::Of(arguments[i]);
    return types;
}
} // namespace savekit
