#pragma once
// JSONRead: the transfer back end that fills engine values from JSON text. The text is
// parsed once, in the constructor; a value's transfer routine then names its fields, and each
// named transfer finds the field's member in the current node and converts it into the field.
//
// Reading never stops: an absent member leaves its field as it was (LastMemberFound tells),
// a member of the wrong kind gives the field a default (an array field keeps its contents and
// the reader logs "Unexpected node type."). Text that does not parse logs one error and leaves
// every field unchanged; DidParse reports it.
//
// Only the sources include the JSON library: nodes are opaque here.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "scriptdata/json/JSONForms.h"
#include "serialize/transfer/TransferBase.h"

class TransferConversionRegistry;

namespace json_detail
{
template<class T>
inline constexpr bool kIsJSONString = std::is_same_v<T, std::string> || std::is_same_v<T, core::string>;
// The scalars the back ends convert themselves.
template<class T>
inline constexpr bool kIsJSONScalar = std::is_arithmetic_v<T> || kIsJSONString<T>;

template<class T>
const char* TypeName()
{
    if constexpr (JSONForm<T>::kDefined)
        return JSONForm<T>::GetTypeString();
    else
        return SerializeTraits<T>::GetTypeString();
}

// Grows new elements as zeros.
template<class Container>
void ResizeZeroed(Container& container, size_t size)
{
    if constexpr (requires { container.resize_initialized(size); })
        container.resize_initialized(size);
    else
        container.resize(size);
}
} // namespace json_detail

// Transfer and meta flags the JSON back ends consult.
inline constexpr uint32_t kJSONTransferSkipMarkedFields = 0x2; // with a field's meta flag 0x80000
inline constexpr uint32_t kJSONMetaSkippable = 0x80000;
inline constexpr uint32_t kJSONMetaBoolAsUInt8 = 0x100;
inline constexpr uint32_t kJSONMetaHex64 = 0x1000000;

class JSONRead : public TransferBase
{
public:
    static constexpr bool kIsReading = true;

    // Parses the zero-terminated UTF-8 text; strings are copied, so the text may go away.
    // creatorValue is kept for the caller and not consulted.
    JSONRead(const char* text, uint32_t flags, int creatorValue = 1);
    // Parses in place: the buffer is changed and its strings are used where they lie, so it
    // must outlive the reader. With inSitu false, as the constructor above.
    JSONRead(char* text, uint32_t flags, int creatorValue, bool inSitu);
    ~JSONRead();
    JSONRead(const JSONRead&) = delete;
    JSONRead& operator=(const JSONRead&) = delete;

    // False when the text did not parse (the error was logged then).
    bool DidParse() const { return m_Parsed; }
    int GetCreatorValue() const { return m_CreatorValue; }

    // The version the value being read declares; only recorded.
    void SetVersion(int version) { m_DeclaredVersion = version; }
    int GetDeclaredVersion() const { return m_DeclaredVersion; }
    // The data version of the value being read: its "serializedVersion" member (a number or
    // a decimal string), 1 without one. Looked up once per node-info record.
    int GetDataVersion();
    bool IsCurrentVersion() { return GetDataVersion() == m_DeclaredVersion; }
    bool IsOldVersion(int version) { return GetDataVersion() == version; }
    bool IsVersionSmallerOrEqual(int version) { return GetDataVersion() <= version; }

    // Whether the last named transfer found its member.
    bool LastMemberFound() const { return m_Found; }
    bool DidReadLastTransfer() const { return m_Found; }

    // Old member names consulted before the global registry; null for none.
    void SetRenameRegistry(const TransferConversionRegistry* registry) { m_Renames = registry; }

    // One named field. An unnamed transfer on an array node takes the node's next element.
    template<class T>
    void Transfer(T& value, const char* name, uint32_t metaFlags = 0);
    // One array field (any container of scalars, strings or records).
    template<class Container>
    void TransferArray(Container& array, const char* name, uint32_t metaFlags = 0) { Transfer(array, name, metaFlags); }

    // What records' routines call for their containers and strings.
    template<class Container>
    void TransferSTLStyleArray(Container& container, bool, uint32_t);

    // A named transfer whose conversion is body(), run with the member as the current node;
    // typeName is the serialized type name of what body reads.
    template<class Body>
    void TransferNode(const char* name, uint32_t metaFlags, const char* typeName, Body&& body);
    // With an array member or element as the current node: resize(count) is told the element
    // count (0 for null) and returns how many elements to read; element(i) then runs with
    // element i as the current node. Another kind of node logs "Unexpected node type." and
    // calls neither.
    template<class Resize, class Element>
    void TransferElements(const char* elementTypeName, Resize&& resize, Element&& element);

    // Opaque document value.
    struct Node;

    // The member called name of an object node (byte for byte); for an array node the name
    // is ignored and the element at the node's cursor is taken (the cursor advances); null
    // for a null node, any other kind, or no name on an object.
    const Node* FindMember(const Node* node, const char* name);
    const Node* FindMemberInCurrentNode(const char* name);
    // FindMember, and when that finds nothing inside a typed value, the first of the old
    // names recorded for (current type name, name) that is present: the reader's rename
    // registry first, then the global one. Every named transfer looks its member up this way.
    const Node* FindMemberOrRenamed(const Node* node, const char* name);

private:
    struct NodeInfo
    {
        int32_t cachedVersion;
        uint32_t metaFlags;
    };
    // What a named transfer restores when it is done.
    struct Saved
    {
        const Node* node;
        const char* typeName;
    };
    struct Document;

    void Parse(char* text, bool inSitu);
    // Steps before the conversion: false when nothing is to be read.
    bool EnterMember(const char* name, uint32_t metaFlags, const char* typeName, Saved& saved);
    void LeaveMember(const Saved& saved);
    // Array elements: the element count of the current node, or -1 when the array is to be
    // emptied (null), -2 when it stays (another kind; logged).
    int64_t CurrentArrayCount() const;
    void EnterElement(size_t index, const char* typeName, Saved& saved);
    void LeaveElement(const Saved& saved);

    uint32_t TopMetaFlags() const { return m_NodeInfo.back().metaFlags; }
    template<class T>
    void ReadInto(T& value);

    // The conversions of the current node into each scalar.
    void ReadScalar(bool& value);
    void ReadScalar(uint8_t& value);
    void ReadScalar(int8_t& value);
    void ReadScalar(char& value);
    void ReadScalar(int16_t& value);
    void ReadScalar(uint16_t& value);
    void ReadScalar(int32_t& value);
    void ReadScalar(uint32_t& value);
    void ReadScalar(int64_t& value);
    void ReadScalar(uint64_t& value);
    void ReadScalar(float& value);
    void ReadScalar(double& value);
    void ReadScalar(core::string& value);
    void ReadScalar(std::string& value);

    int m_CreatorValue;
    int m_DeclaredVersion = 0;
    const char* m_TypeName = nullptr;
    bool m_Found = false;
    bool m_Parsed = false;
    const Node* m_Node = nullptr;
    dynamic_array<NodeInfo> m_NodeInfo{kMemTempAlloc};
    // One cursor per node entered: unnamed transfers on an array node take its elements in order.
    dynamic_array<uint32_t> m_Cursors{kMemTempAlloc};
    const TransferConversionRegistry* m_Renames = nullptr;
    std::unique_ptr<Document> m_Document;
};

template<class T>
void JSONRead::ReadInto(T& value)
{
    if constexpr (std::is_arithmetic_v<T>)
        ReadScalar(value);
    else if constexpr (JSONForm<T>::kDefined)
        JSONForm<T>::Transfer(value, *this);
    else
        SerializeTraits<T>::Transfer(value, *this);
}

template<class Body>
void JSONRead::TransferNode(const char* name, uint32_t metaFlags, const char* typeName, Body&& body)
{
    m_Found = false;
    Saved saved;
    if (!EnterMember(name, metaFlags, typeName, saved))
        return;
    body();
    LeaveMember(saved);
    m_Found = true;
}

template<class T>
void JSONRead::Transfer(T& value, const char* name, uint32_t metaFlags)
{
    TransferNode(name, metaFlags, json_detail::TypeName<T>(), [&] { ReadInto(value); });
}

template<class Resize, class Element>
void JSONRead::TransferElements(const char* elementTypeName, Resize&& resize, Element&& element)
{
    const int64_t count = CurrentArrayCount();
    if (count == -2)
        return;
    const size_t taken = resize(count < 0 ? size_t(0) : size_t(count));
    for (size_t index = 0; index < taken; ++index)
    {
        Saved saved;
        EnterElement(index, elementTypeName, saved);
        element(index);
        LeaveElement(saved);
    }
}

template<class Container>
void JSONRead::TransferSTLStyleArray(Container& container, bool, uint32_t)
{
    if constexpr (json_detail::kIsJSONString<Container>)
        ReadScalar(container);
    else
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        TransferElements(
            json_detail::TypeName<Element>(),
            [&](size_t count) {
                json_detail::ResizeZeroed(container, count);
                return container.size();
            },
            [&](size_t index) { ReadInto(container[index]); });
    }
}
