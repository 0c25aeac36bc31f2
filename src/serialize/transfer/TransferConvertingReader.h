#pragma once
// Reads data written with another layout (or in the other byte order): every field is
// looked up by name in the file's type tree, its bytes located and read, and values of
// another type converted through the conversion table.
#include <vector>

#include "core/memory/MemLabel.h"
#include "serialize/transfer/SwapEndianBytes.h"
#include "serialize/transfer/TransferBase.h"
#include "serialize/transfer/TransferConversions.h"
#include "serialize/transfer/TransferCursor.h"
#include "serialize/transfer/TypeTree.h"

class TransferConvertingReader : public TransferBase
{
public:
    TransferConvertingReader(uint32_t flags, MemLabelId label);

    static constexpr bool kIsReading = true;
    static constexpr bool kIsConverting = true;

    TransferReadCursor& GetCachedReader() { return m_Cache; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }

    // The object's data in the file, and the root of the file's tree of its type (setting a
    // tree ends a read in progress).
    void SetDataRange(uint64_t start, uint64_t size);
    void SetOldBaseType(const TypeTreeIterator& root);

    template<typename T>
    void Transfer(T& data, const char* name, uint32_t = 0)
    {
        TransferField(data, name, SerializeTraits<T>::kAllowTypeMismatch);
    }

    template<typename T>
    void TransferBasicData(T& data)
    {
        ReadCurrentValue(data);
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, bool, uint32_t);

    // Result: 0 not found (nothing pushed); 1 found, read field by field; 2 found, same type,
    // fixed size, no alignment (elements may be located by multiplication); -1 found with
    // another type name (conversion receives the registered conversion or null).
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** conversion, bool allowMismatch);
    void EndTransfer();
    // 1 when found (size receives the count), 0 when absent (size unchanged).
    int BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;
    bool DidReadLastTransfer() const { return m_DidReadLastTransfer; }

    // Replaces the requested type name of the current entry (field renames registered under
    // that name then apply to its fields).
    void SetCurrentConversionData(const char* name);

    // For conversion functions: the current entry's data start and file node.
    uint64_t GetCurrentPosition() const { return m_Positions.back().position; }
    TypeTreeIterator GetCurrentFileNode() const { return m_Positions.back().type; }

    // Reads a value at the current entry's start, swapped under kTransferSwapBytes.
    template<typename T>
    void ReadCurrentValue(T& value)
    {
        ReadValueAt(value, m_Positions.back().position);
    }
    template<typename T>
    void ReadValueAt(T& value, uint64_t position)
    {
        m_Cache.ReadAt(value, position);
        if (m_Flags & kTransferSwapBytes)
            SwapEndianBytes(value);
    }

    void TransferTypelessSize(int32_t& size, const char* name, uint32_t = 0);
    void TransferTypelessBytes(int32_t size, void* buffer);

    size_t GetPositionDepth() const { return m_Positions.size(); }
    size_t GetArrayDepth() const { return m_Arrays.size(); }

    // Inside an array just begun: whether count elements fit into the data left after the
    // count (each element takes at least one byte, or the file element node's fixed size).
    // A count that does not fit is logged, naming the field when one is given.
    bool CheckArrayCount(int32_t count, const char* fieldName = nullptr);
    // Reads the current node's array ("Array" with "size" and "data") into data. The stored
    // count is checked against the data left before anything is sized: a count that does
    // not fit is logged (naming fieldName when given) and false returned with data as it
    // was. No "Array" node leaves data as it was. readElement(element) reads one element
    // once its "data" node is current and readable; an element stored as another type is
    // converted when a conversion is registered, else (or when absent) keeps its value.
    template<typename Container, typename ReadElement>
    bool ReadArrayElements(Container& data, const char* elementType, bool allowMismatch, const char* fieldName,
                           ReadElement readElement)
    {
        return ReadArrayElementsChecked(data, elementType, allowMismatch, readElement,
                                        [this, fieldName](int32_t count) { return CheckArrayCount(count, fieldName); });
    }
    // The same with the caller's own count check (it logs what it refuses); a container that
    // does not take the count (its storage could not be obtained) is read as far as it did.
    template<typename Container, typename ReadElement, typename CountCheck>
    bool ReadArrayElementsChecked(Container& data, const char* elementType, bool allowMismatch, ReadElement readElement,
                                  CountCheck countCheck);
    // Inside an array just begun: the bytes after its count, and the fixed size of the file's
    // element node (0 when variable).
    uint64_t GetArrayBytesLeft() const;
    uint64_t GetArrayFileElementSize() const;

private:
    struct PositionEntry
    {
        TypeTreeIterator type;
        const char* requestedType;
        uint64_t position;
        int32_t version;
        uint64_t resumePosition;
        TypeTreeIterator resumeCursor;
    };
    struct ArrayEntry
    {
        int32_t nextIndex;
        uint64_t cachedPosition;
        int32_t cachedIndex;
    };

    template<typename T>
    void TransferField(T& data, const char* name, bool allowMismatch)
    {
        typedef SerializeTraits<T> Traits;
        ConversionFunction* conversion = nullptr;
        const int result = BeginTransfer(name, Traits::GetTypeString(), &conversion, allowMismatch);
        if (result == 0)
            return;
        // A field stored as another type without a registered conversion keeps its value,
        // silently: older data may hold fields whose type the class has since changed.
        if (result > 0)
            Traits::Transfer(data, *this);
        else if (conversion != nullptr)
            conversion(&data, *this);
        EndTransfer();
    }

    // The facts of the file's tree, gathered once when the tree is set: a field search steps
    // over siblings and compares names many times, and through the tree each step walks the
    // levels and each name checks its string offset again. Every node the reader holds (an
    // entry's type or resume cursor, a node being skipped) lies in the file's tree.
    // The node's next sibling and first child, as TypeTreeIterator's Next and Children give them.
    TypeTreeIterator NextSibling(const TypeTreeIterator& node) const;
    TypeTreeIterator FirstChild(const TypeTreeIterator& node) const;
    TypeTreeIterator FileNode(uint32_t index) const
    {
        return index == kNoNode ? TypeTreeIterator() : TypeTreeIterator(m_OldBaseType.GetTree(), index);
    }
    static uint32_t NodeIndex(const TypeTreeIterator& node) { return node.IsNull() ? kNoNode : uint32_t(node.GetIndex()); }
    // Advances p past the data of a node; kInvalidPosition once the data is corrupt.
    uint64_t SkipNode(const TypeTreeIterator& node, uint64_t p);
    // Moves the current entry (a fixed-size element) to the element that starts at position.
    void SetCurrentEntryPosition(uint64_t position);
    uint64_t DataEnd() const { return m_DataStart + m_DataSize; }

    MemLabelId m_MemLabel;
    TransferReadCursor m_Cache;
    uint64_t m_DataStart = 0;
    uint64_t m_DataSize = 0;
    TypeTreeIterator m_OldBaseType;
    // Per node of the file's tree: the indices of its next sibling and first child (kNoNode
    // for none), its name and its type name as TypeTreeIterator's GetName and GetType give them.
    static constexpr uint32_t kNoNode = ~uint32_t(0);
    struct NodeFacts
    {
        uint32_t nextSibling;
        uint32_t firstChild;
        const char* name;
        const char* type;
    };
    std::vector<NodeFacts> m_NodeFacts;
    std::vector<PositionEntry> m_Positions;
    std::vector<ArrayEntry> m_Arrays;
    uint64_t m_LastArrayCountPosition = 0;
    uint64_t m_TypelessDataPosition = 0;
    bool m_DidReadLastTransfer = false;
};

template<typename Container>
void TransferConvertingReader::TransferSTLStyleArray(Container& data, bool, uint32_t)
{
    typedef typename SerializeTraits<Container>::value_type Element;
    typedef SerializeTraits<Element> ElementTraits;
    constexpr bool allowMismatch = kElementAllowsTypeMismatch<Element>;
    if (!ReadArrayElements(data, ElementTraits::GetTypeString(), allowMismatch, nullptr,
                           [this](Element& element) { ElementTraits::Transfer(element, *this); }))
        data.clear();
}

template<typename Container, typename ReadElement, typename CountCheck>
bool TransferConvertingReader::ReadArrayElementsChecked(Container& data, const char* elementType, bool allowMismatch,
                                                        ReadElement readElement, CountCheck countCheck)
{
    typedef typename Container::value_type Element;
    int32_t count = int32_t(data.size());
    if (BeginArrayTransfer("Array", "Array", count) == 0)
        return true;
    if (!countCheck(count))
    {
        EndArrayTransfer();
        return false;
    }
    data.resize(size_t(count));
    if (data.size() != size_t(count))
        count = int32_t(data.size());
    if (count != 0)
    {
        const int result = BeginTransfer("data", elementType, nullptr, allowMismatch);
        m_Arrays.back().nextIndex = 0;
        if (result == 2)
        {
            // Same type, fixed size: element n lies at start + n * size.
            const uint64_t start = m_Positions.back().position;
            const uint64_t size = uint64_t(m_Positions.back().type.GetNode().m_ByteSize);
            bool done = false;
            if constexpr (SerializeTraits<Element>::kKind == SerializeKind::kPrimitive)
            {
                if (size == sizeof(Element))
                {
                    m_Cache.SetPosition(start);
                    m_Cache.ReadSpan(&data[0], size_t(count) * sizeof(Element));
                    if (m_Flags & kTransferSwapBytes)
                        for (auto& element : data)
                            SwapEndianBytes(element);
                    done = true;
                }
            }
            if (!done)
            {
                for (int32_t n = 0; n < count; ++n)
                {
                    SetCurrentEntryPosition(start + uint64_t(n) * size);
                    readElement(data[size_t(n)]);
                }
            }
            EndTransfer();
        }
        else
        {
            if (result != 0)
                EndTransfer();
            for (auto& element : data)
            {
                ConversionFunction* conversion = nullptr;
                const int found = BeginTransfer("data", elementType, &conversion, allowMismatch);
                if (found == 0)
                    continue;
                // An element stored as another type without a conversion keeps its value.
                if (found > 0)
                    readElement(element);
                else if (conversion != nullptr)
                    conversion(&element, *this);
                EndTransfer();
            }
        }
    }
    EndArrayTransfer();
    return true;
}
