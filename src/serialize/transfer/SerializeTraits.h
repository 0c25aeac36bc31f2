#pragma once
// How each kind of field is transferred. Every back end offers the same entry points:
// Transfer(field, name, metaFlags) for a named field, TransferBasicData for a primitive's
// bytes and TransferSTLStyleArray for a container's "Array"; SerializeTraits<T> picks the
// one that fits T and gives T's serialized type name.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/strings/SharedConstString.h"
#include "core/strings/String.h"
#include "serialize/transfer/CommonStringBuffer.h"

enum class SerializeKind
{
    kPrimitive,
    kRecord,
    kContainer,
};

namespace serialize_detail
{
template<typename T, typename = void>
struct AllowsTypeMismatch : std::false_type {};
template<typename T>
struct AllowsTypeMismatch<T, std::void_t<decltype(T::kAllowTypeMismatch)>> : std::bool_constant<T::kAllowTypeMismatch> {};

template<typename T, typename = void>
struct IsBulkCopyable : std::false_type {};
template<typename T>
struct IsBulkCopyable<T, std::void_t<decltype(T::kBulkCopyable)>> : std::bool_constant<T::kBulkCopyable> {};

template<typename T, typename = void>
struct IsObjectReference : std::false_type {};
template<typename T>
struct IsObjectReference<T, std::void_t<decltype(T::kIsObjectReference)>> : std::bool_constant<T::kIsObjectReference> {};
} // namespace serialize_detail

// Records: a type with its own routine, `template<class TransferFunction> void
// Transfer(TransferFunction&)`, and `static const char* GetTypeString()`. Optional members:
// kAllowTypeMismatch (read from a file node of any type name), kBulkCopyable (its memory
// is exactly its stream form, so arrays of it are copied in one piece) and
// kIsObjectReference (an object reference, see PPtrTransfer.h).
template<typename T, typename Enable = void>
struct SerializeTraits
{
    static constexpr SerializeKind kKind = SerializeKind::kRecord;
    static constexpr bool kAllowTypeMismatch = serialize_detail::AllowsTypeMismatch<T>::value;
    static constexpr bool kBulkCopyable = serialize_detail::IsBulkCopyable<T>::value;
    static constexpr uint64_t kMinStreamSize = kBulkCopyable ? sizeof(T) : 1;
    static const char* GetTypeString() { return T::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

template<typename T>
inline constexpr bool kIsObjectReference = serialize_detail::IsObjectReference<T>::value;

// Primitives: their bytes, in the machine's byte order in streams.
template<typename T>
struct SerializeTraitsPrimitive
{
    static constexpr SerializeKind kKind = SerializeKind::kPrimitive;
    static constexpr bool kAllowTypeMismatch = false;
    static constexpr bool kBulkCopyable = true;
    static constexpr uint64_t kMinStreamSize = sizeof(T);
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { transfer.TransferBasicData(data); }
};

#define TOLVA_SERIALIZE_PRIMITIVE(TYPE, NAME)                                         \
    template<>                                                                        \
    struct SerializeTraits<TYPE> : SerializeTraitsPrimitive<TYPE>                     \
    {                                                                                 \
        static const char* GetTypeString()                                            \
        {                                                                             \
            static const char* const name = SerializeCommonString(NAME);              \
            return name;                                                              \
        }                                                                             \
    }

TOLVA_SERIALIZE_PRIMITIVE(bool, "bool");
TOLVA_SERIALIZE_PRIMITIVE(char, "char");
TOLVA_SERIALIZE_PRIMITIVE(int8_t, "SInt8");
TOLVA_SERIALIZE_PRIMITIVE(uint8_t, "UInt8");
TOLVA_SERIALIZE_PRIMITIVE(int16_t, "SInt16");
TOLVA_SERIALIZE_PRIMITIVE(uint16_t, "UInt16");
TOLVA_SERIALIZE_PRIMITIVE(int32_t, "int");
TOLVA_SERIALIZE_PRIMITIVE(uint32_t, "unsigned int");
TOLVA_SERIALIZE_PRIMITIVE(int64_t, "SInt64");
TOLVA_SERIALIZE_PRIMITIVE(uint64_t, "UInt64");
TOLVA_SERIALIZE_PRIMITIVE(float, "float");
TOLVA_SERIALIZE_PRIMITIVE(double, "double");
#undef TOLVA_SERIALIZE_PRIMITIVE

// Containers: a node of the container's type holding the "Array" node, whose children are
// "size" and "data" (one element's description).
template<typename Container, typename Element>
struct SerializeTraitsContainer
{
    typedef Element value_type;
    static constexpr SerializeKind kKind = SerializeKind::kContainer;
    static constexpr uint64_t kMinStreamSize = 4;
    static constexpr bool kBulkCopyable = false;
};

template<typename Element>
struct SerializeTraits<std::vector<Element>, std::enable_if_t<!std::is_same_v<Element, bool>>>
    : SerializeTraitsContainer<std::vector<Element>, Element>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString()
    {
        static const char* const name = SerializeCommonString("vector");
        return name;
    }
    template<class TransferFunction>
    static void Transfer(std::vector<Element>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, false, 0);
    }
};

// Strings: an array of "char" (meta 1) that always aligns after its bytes.
template<>
struct SerializeTraits<std::string> : SerializeTraitsContainer<std::string, char>
{
    static constexpr bool kAllowTypeMismatch = false;
    static const char* GetTypeString()
    {
        static const char* const name = SerializeCommonString("string");
        return name;
    }
    template<class TransferFunction>
    static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, true, 1);
    }
};

// The engine's arrays have the same form as "vector".
template<typename Element, size_t Align>
struct SerializeTraits<dynamic_array<Element, Align>> : SerializeTraitsContainer<dynamic_array<Element, Align>, Element>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString()
    {
        static const char* const name = SerializeCommonString("vector");
        return name;
    }
    template<class TransferFunction>
    static void Transfer(dynamic_array<Element, Align>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, false, 0);
    }
};

// Engine strings have the same form as std::string.
template<typename Storage>
struct SerializeTraits<core::basic_string<char, Storage>> : SerializeTraitsContainer<core::basic_string<char, Storage>, char>
{
    static constexpr bool kAllowTypeMismatch = false;
    static const char* GetTypeString()
    {
        static const char* const name = SerializeCommonString("string");
        return name;
    }
    template<class TransferFunction>
    static void Transfer(core::basic_string<char, Storage>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, true, 1);
    }
};

// A shared constant string is a "string" in files. It goes through a temporary engine
// string; a read assigns the text afterwards (a common string is used in place, any other
// text becomes a shared copy under the String label). A null string writes as empty.
template<>
struct SerializeTraits<SharedConstString> : SerializeTraitsContainer<SharedConstString, char>
{
    static constexpr bool kAllowTypeMismatch = false;
    static const char* GetTypeString()
    {
        static const char* const name = SerializeCommonString("string");
        return name;
    }
    template<class TransferFunction>
    static void Transfer(SharedConstString& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsRemapping)
            return;
        // Prefilled for readers too: a field absent from the file keeps its text.
        core::string text(data.c_str() != nullptr ? data.c_str() : "", kMemTempAlloc);
        transfer.TransferSTLStyleArray(text, true, 1);
        if constexpr (TransferFunction::kIsReading)
        {
            if (data.c_str() == nullptr || strcmp(data.c_str(), text.c_str()) != 0)
                data.Assign(text.c_str(), kMemString);
        }
    }
};

// A container whose class aligns right after its array: the "Array" node carries the
// align-after mark. Use TransferAlignedArray(transfer, field, name, metaFlags).
template<typename Container>
struct AlignedArray
{
    Container& m_Data;
};

template<typename Container>
struct SerializeTraits<AlignedArray<Container>> : SerializeTraitsContainer<Container, typename SerializeTraits<Container>::value_type>
{
    static constexpr bool kAllowTypeMismatch = SerializeTraits<Container>::kAllowTypeMismatch;
    static const char* GetTypeString() { return SerializeTraits<Container>::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(AlignedArray<Container>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.m_Data, true, 0);
    }
};

template<class TransferFunction, typename Container>
inline void TransferAlignedArray(TransferFunction& transfer, Container& data, const char* name, uint32_t metaFlags = 0)
{
    AlignedArray<Container> aligned{data};
    transfer.Transfer(aligned, name, metaFlags);
}

// A sequence of "pair" records kept in memory as an array (sorted by its owner) and stored
// as a "map". Use TransferAsMap(transfer, field, name).
template<typename Container>
struct MapArray
{
    Container& m_Data;
};

template<typename Container>
struct SerializeTraits<MapArray<Container>> : SerializeTraitsContainer<Container, typename SerializeTraits<Container>::value_type>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString()
    {
        static const char* const name = SerializeCommonString("map");
        return name;
    }
    template<class TransferFunction>
    static void Transfer(MapArray<Container>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.m_Data, false, 0);
    }
};

template<class TransferFunction, typename Container>
inline void TransferAsMap(TransferFunction& transfer, Container& data, const char* name, uint32_t metaFlags = 0)
{
    MapArray<Container> map{data};
    transfer.Transfer(map, name, metaFlags);
}

// Elements of containers of records and references are looked up with type mismatches
// allowed; primitive elements (the chars of strings) are converted one by one instead.
template<typename Element>
inline constexpr bool kElementAllowsTypeMismatch =
    SerializeTraits<Element>::kKind != SerializeKind::kPrimitive || SerializeTraits<Element>::kAllowTypeMismatch;

// Arrays whose element memory is the element's stream form are read and written in one
// piece by the stream back ends.
template<typename Container>
inline constexpr bool kIsContiguousBulkArray =
    SerializeTraits<typename SerializeTraits<Container>::value_type>::kBulkCopyable;
