#pragma once
// Collections of element types known only at run time. Every reference class shares the
// layout of Ref<System::Object>, so one instantiation serves them all; value types are
// instantiated for the types the kit has serializers for, an enumeration as its underlying
// type. The closed class of a collection made here is that of the real element types.
// Included only by the kit's sources that make or walk such collections.
#include "api/curves/Gradient.h"
#include "api/math/Bounds.h"
#include "api/math/Color.h"
#include "api/math/Matrix4x4.h"
#include "api/math/Quaternion.h"
#include "api/math/Rect.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/math/Vector4.h"
#include "cilnat/Liveness.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/DateTime.h"
#include "cilnat/System/Decimal.h"

namespace savekit::erased
{
namespace G = System::Collections::Generic;
using cilnat::ClassInfo;
using cilnat::Ref;

template<class T>
struct Tag
{
    using type = T;
};

template<class... Ts>
struct TypeList
{
};

// Dictionary keys: references and the integral primitives, the usual keys of saved tables.
using KeyTypes = TypeList<bool, uint8_t, char16_t, int16_t, int32_t, int64_t>;
using ValueTypes = TypeList<bool, uint8_t, int8_t, char16_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double,
                            System::Decimal, System::DateTime, TolvaEngine::Vector2, TolvaEngine::Vector3, TolvaEngine::Vector4,
                            TolvaEngine::Quaternion, TolvaEngine::Color, TolvaEngine::Color32, TolvaEngine::Rect, TolvaEngine::Bounds,
                            TolvaEngine::Matrix4x4, TolvaEngine::BoneWeight, TolvaEngine::GradientAlphaKey,
                            TolvaEngine::GradientColorKey>;

template<class F, class... Ts>
bool DispatchAmong(ClassInfo* klass, F& f, TypeList<Ts...>)
{
    if (!klass->isValueType)
    {
        f(Tag<Ref<System::Object>>{});
        return true;
    }
    ClassInfo* layout = klass->isEnum ? klass->elementClass : klass;
    return ((layout == cilnat::ClassOf<Ts>() ? (f(Tag<Ts>{}), true) : false) || ...);
}

// Calls f(Tag<T>{}) with the C++ type standing for the class; false when there is none.
template<class F>
bool WithValueType(ClassInfo* klass, F&& f)
{
    return DispatchAmong(klass, f, ValueTypes{});
}
template<class F>
bool WithKeyType(ClassInfo* klass, F&& f)
{
    return DispatchAmong(klass, f, KeyTypes{});
}

// Raises as a typed store would when the object cannot be an element of class klass: a
// reference must be a klass (null passes); a value type must be a boxed klass, an
// enumeration also its boxed underlying type (as the enum serializer reads it).
inline void CheckElement(const Ref<System::Object>& item, ClassInfo* klass)
{
    if (!klass->isValueType)
    {
        if (item.Get() != nullptr && !cilnat::ClassIsAssignableFrom(klass, item->GetClass()))
            cilnat::RaiseInvalidCast(item->GetClass(), klass);
        return;
    }
    if (item.Get() == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>();
    if (item->GetClass() != klass && !(klass->isEnum && item->GetClass() == klass->elementClass))
        cilnat::RaiseInvalidCast(item->GetClass(), klass);
}

// A boxed value's bytes.
inline const void* BoxedData(const Ref<System::Object>& item) { return reinterpret_cast<const char*>(item.Get()) + 16; }

template<class T>
T FromObject(Ref<System::Object> item, ClassInfo* klass)
{
    CheckElement(item, klass);
    if constexpr (cilnat::kIsRef<T>)
        return item;
    else
        return *static_cast<const T*>(BoxedData(item));
}

template<class T>
Ref<System::Object> ToObject(const T& value, ClassInfo* klass)
{
    if constexpr (cilnat::kIsRef<T>)
        return value;
    else
        return Ref<System::Object>::FromObject(cilnat::BoxValue(klass, &value));
}

// New empty collections whose closed classes name the real element classes.
template<class K, class V>
Ref<G::Dictionary<K, V>> NewDictionary(ClassInfo* keyClass, ClassInfo* valueClass)
{
    using D = G::Dictionary<K, V>;
    ClassInfo* closed = cilnat::WithStorageWalker(cilnat::GenericInstance(cilnat::ClassSlot<G::DictionaryBase>(), {keyClass, valueClass}),
                                                  &D::CilWalkStorage);
    Ref<D> dictionary = cilnat::NewObjectOfClass<D>(closed);
    dictionary->freeList = -1;
    return dictionary;
}

template<template<class> class C, class Base, class T>
Ref<C<T>> NewCollection(ClassInfo* elementClass)
{
    ClassInfo* closed = cilnat::GenericInstance(cilnat::ClassSlot<Base>(), {elementClass});
    if constexpr (requires { &C<T>::CilWalkStorage; })
        closed = cilnat::WithStorageWalker(closed, &C<T>::CilWalkStorage);
    return cilnat::NewObjectOfClass<C<T>>(closed);
}
} // namespace savekit::erased
