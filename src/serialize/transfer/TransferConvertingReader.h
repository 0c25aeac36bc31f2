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

    // The object's data in the file, and the root of the file's tree of its type.
    void SetDataRange(uint64_t start, uint64_t size);
    void SetOldBaseType(const TypeTreeIterator& root) { m_OldBaseType = root; }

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

    // Advances p past the data of a node; kInvalidPosition once the data is corrupt.
    uint64_t SkipNode(const TypeTreeIterator& node, uint64_t p);
    // Checks a container count against the bytes left after the array's count.
    bool CheckArrayCount(int32_t count);
    uint64_t DataEnd() const { return m_DataStart + m_DataSize; }

    MemLabelId m_MemLabel;
    TransferReadCursor m_Cache;
    uint64_t m_DataStart = 0;
    uint64_t m_DataSize = 0;
    TypeTreeIterator m_OldBaseType;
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
    int32_t count = int32_t(data.size());
    if (BeginArrayTransfer("Array", "Array", count) == 0)
        return;
    if (!CheckArrayCount(count))
    {
        data.clear();
        EndArrayTransfer();
        return;
    }
    data.resize(size_t(count));
    if (count != 0)
    {
        constexpr bool allowMismatch = kElementAllowsTypeMismatch<Element>;
        const int result = BeginTransfer("data", ElementTraits::GetTypeString(), nullptr, allowMismatch);
        m_Arrays.back().nextIndex = 0;
        if (result == 2)
        {
            // Same type, fixed size: element n lies at start + n * size.
            PositionEntry& entry = m_Positions.back();
            const uint64_t start = entry.position;
            const uint64_t size = uint64_t(entry.type.GetNode().m_ByteSize);
            bool done = false;
            if constexpr (ElementTraits::kKind == SerializeKind::kPrimitive)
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
                const TypeTreeIterator firstChild = entry.type.Children();
                for (int32_t n = 0; n < count; ++n)
                {
                    PositionEntry& e = m_Positions.back();
                    e.position = e.resumePosition = start + uint64_t(n) * size;
                    e.resumeCursor = firstChild;
                    m_Arrays.back().nextIndex++;
                    ElementTraits::Transfer(data[size_t(n)], *this);
                }
            }
            EndTransfer();
        }
        else
        {
            if (result != 0)
                EndTransfer();
            for (auto& element : data)
                TransferField(element, "data", allowMismatch);
        }
    }
    EndArrayTransfer();
}
