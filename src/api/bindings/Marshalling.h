#pragma once
// The platform-invoke marshalling of a script API type laid out in declaration order: to-native
// copies the field into the native record, back-from-native copies it the other way, cleanup
// does nothing. Each type instantiates it over its field:
//
//   using Marshal = api::FieldMarshalling<&TrackedReference::m_Ptr, &TrackedReferenceRecord::m_Ptr>;
//
// A field that holds a managed reference cannot cross: both copies raise
// System.Runtime.InteropServices.MarshalDirectiveException naming the field and its type.
#include <type_traits>

#include "cilnat/Class.h"

namespace api
{
[[noreturn]] void RaiseReferenceFieldMarshaling(cilnat::ClassInfo* klass, int32_t fieldOffset);

namespace detail
{
template<class M>
struct MemberOf;
template<class C, class V>
struct MemberOf<V C::*>
{
    using Class = C;
    using Value = V;
};

// Offset of the field as the registry records it (value types count their box header).
template<class C, class V>
int32_t RegisteredOffset(V C::*member)
{
    alignas(C) unsigned char storage[sizeof(C)] = {};
    const C* probe = reinterpret_cast<const C*>(storage);
    int32_t offset = int32_t(reinterpret_cast<const unsigned char*>(&(probe->*member)) - storage);
    return std::is_base_of_v<System::Object, C> ? offset : offset + 16;
}
} // namespace detail

template<auto ManagedField, auto RecordField>
struct FieldMarshalling
{
    using Managed = typename detail::MemberOf<decltype(ManagedField)>::Class;
    using Value = typename detail::MemberOf<decltype(ManagedField)>::Value;
    using Record = typename detail::MemberOf<decltype(RecordField)>::Class;

    static void ToNative(const Managed& managed, Record& record)
    {
        if constexpr (cilnat::kIsRef<Value>)
            RaiseReferenceFieldMarshaling(cilnat::ClassOf<Managed>(), detail::RegisteredOffset(ManagedField));
        else
            record.*RecordField = managed.*ManagedField;
    }
    static void FromNative(const Record& record, Managed& managed)
    {
        if constexpr (cilnat::kIsRef<Value>)
            RaiseReferenceFieldMarshaling(cilnat::ClassOf<Managed>(), detail::RegisteredOffset(ManagedField));
        else
            managed.*ManagedField = record.*RecordField;
    }
    static void Cleanup(Record&) {}
};
} // namespace api
