#pragma once
// What the typed writes and reads know of a C++ value form: its collection code, its
// element (and key) type, and how values of the element type become objects and back.
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/MultiArray.h"
#include "cilnat/System/Reflection.h"
#include "savekit/format/SaveKitFormat.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/serializers/SaveKitPrimitiveSerializers.h"

namespace savekit::typed
{
namespace G = System::Collections::Generic;

template<uint8_t Code, class E>
struct FormOf
{
    static constexpr uint8_t code = Code;
    using Element = E;
};
template<class T>
struct Form : FormOf<format::kSingle, T>
{
};
template<class T>
struct Form<Ref<cilnat::Array<T>>> : FormOf<format::kArray, T>
{
};
template<class T, int R>
struct Form<Ref<cilnat::MultiArray<T, R>>> : FormOf<format::kArray, T>
{
    static constexpr int rank = R;
};
template<class T>
struct Form<Ref<G::List<T>>> : FormOf<format::kList, T>
{
};
template<class T>
struct Form<Ref<G::HashSet<T>>> : FormOf<format::kHashSet, T>
{
};
template<class T>
struct Form<Ref<G::Queue<T>>> : FormOf<format::kQueue, T>
{
};
template<class T>
struct Form<Ref<G::Stack<T>>> : FormOf<format::kStack, T>
{
};
template<class K, class V>
struct Form<Ref<G::Dictionary<K, V>>> : FormOf<format::kDictionary, V>
{
    using Key = K;
};

template<class T>
Ref<System::Object> ToObject(const T& value)
{
    if constexpr (cilnat::kIsRef<T>)
        return Ref<System::Object>::FromObject(value.Object());
    else
        return cilnat::Box(value);
}

// A value of exactly T from what a serializer read: a reference type is cast (null stays
// null), a value type must be a boxed T (null raises NullReferenceException).
template<class T>
T FromObject(Ref<System::Object> object)
{
    if constexpr (cilnat::kIsRef<T>)
        return cilnat::Cast<typename T::element_type>(object);
    else
    {
        if (object.Get() == nullptr)
            cilnat::RaiseNew<System::NullReferenceException>();
        return cilnat::Unbox<T>(object);
    }
}

template<class T>
Ref<System::Type> DeclaredType()
{
    if constexpr (cilnat::kIsRef<T>)
        return System::TypeOps::Of<typename T::element_type>();
    else
        return System::TypeOps::Of<T>();
}

// The serializer of the type argument as declared.
template<class T>
Ref<SaveKitTypeSerializer> DeclaredSerializer()
{
    return SaveKitTypeRegistry::GetType(DeclaredType<T>());
}

// The element type a form looks its serializer up by: single values and arrays by run-time
// type, the other collections by the declared argument. A null value or array raises
// NullReferenceException.
template<class T>
Ref<System::Type> ElementType(const T& value)
{
    using E = typename Form<T>::Element;
    if constexpr (Form<T>::code == format::kSingle && cilnat::kIsRef<T>)
        return System::TypeOps::Of(value->GetClass());
    else if constexpr (Form<T>::code == format::kArray && cilnat::kIsRef<E>)
        return System::TypeOps::Of(value->ElementClass());
    else
        return DeclaredType<E>();
}

template<class T>
Ref<SaveKitTypeSerializer> ElementSerializer(const T& value)
{
    return SaveKitTypeRegistry::GetType(ElementType(value));
}
// The built-in serializer whose body is exactly the binary writer's own write of E; an
// element handed to it is written straight, without the boxed copy (same bytes).
template<class E>
struct DirectSerializer
{
    using type = void;
};
#define SAVEKIT_DIRECT(E, S)      \
    template<>                    \
    struct DirectSerializer<E>    \
    {                             \
        using type = S;           \
    };
SAVEKIT_DIRECT(bool, SaveKitBoolSerializer)
SAVEKIT_DIRECT(uint8_t, SaveKitByteSerializer)
SAVEKIT_DIRECT(int16_t, SaveKitShortSerializer)
SAVEKIT_DIRECT(int32_t, SaveKitIntSerializer)
SAVEKIT_DIRECT(int64_t, SaveKitLongSerializer)
SAVEKIT_DIRECT(float, SaveKitFloatSerializer)
SAVEKIT_DIRECT(double, SaveKitDoubleSerializer)
SAVEKIT_DIRECT(Ref<System::String>, SaveKitStringSerializer)
#undef SAVEKIT_DIRECT

template<class E>
bool IsDirect(const Ref<SaveKitTypeSerializer>& serializer)
{
    if constexpr (std::is_void_v<typename DirectSerializer<E>::type>)
        return false;
    else
        return serializer.Get() != nullptr && serializer->GetClass() == cilnat::ClassOf<typename DirectSerializer<E>::type>();
}
} // namespace savekit::typed
