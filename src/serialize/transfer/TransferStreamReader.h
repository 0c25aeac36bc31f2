#pragma once
// Reads fields at the cursor in declaration order: the back end for data whose layout is
// the class's own and whose byte order is the machine's.
#include "core/memory/MemLabel.h"
#include "serialize/transfer/TransferBase.h"
#include "serialize/transfer/TransferCursor.h"

class TransferStreamReader : public TransferBase
{
public:
    TransferStreamReader(uint32_t flags, MemLabelId label) : TransferBase(flags), m_MemLabel(label) {}

    static constexpr bool kIsReading = true;

    TransferReadCursor& GetCachedReader() { return m_Cache; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }

    template<typename T>
    void Transfer(T& data, const char*, uint32_t = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<typename T>
    void TransferBasicData(T& data)
    {
        m_Cache.Read(data);
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, bool alignAfterArray, uint32_t)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        int32_t count = 0;
        m_Cache.Read(count);
        if (!CheckCount(count, SerializeTraits<Element>::kMinStreamSize))
        {
            data.clear();
            return;
        }
        data.resize(size_t(count));
        if constexpr (kIsContiguousBulkArray<Container>)
        {
            if (count != 0)
                ReadDirect(&data[0], size_t(count) * sizeof(Element));
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
        if (alignAfterArray)
            Align();
    }

    void Align() { m_Cache.Align(); }
    void ReadDirect(void* buffer, size_t size) { m_Cache.ReadSpan(buffer, size); }

    // Typeless data: int32 count, the bytes, filler up to a multiple of 4.
    void TransferTypelessSize(int32_t& size, const char*, uint32_t = 0);
    void TransferTypelessBytes(int32_t size, void* buffer);

    // A count read from the data must fit into what is left of the window before anything
    // is allocated for it. A bad count logs, puts the cursor out of bounds and fails.
    bool CheckCount(int32_t count, uint64_t minElementSize);

private:
    MemLabelId m_MemLabel;
    TransferReadCursor m_Cache;
};

class TransferStreamWriter : public TransferBase
{
public:
    explicit TransferStreamWriter(uint32_t flags) : TransferBase(flags) {}

    static constexpr bool kIsWriting = true;

    TransferWriteCursor& GetCachedWriter() { return m_Cache; }

    template<typename T>
    void Transfer(T& data, const char*, uint32_t = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<typename T>
    void TransferBasicData(T& data)
    {
        m_Cache.Write(data);
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, bool alignAfterArray, uint32_t)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        const int32_t count = int32_t(data.size());
        m_Cache.Write(count);
        if constexpr (kIsContiguousBulkArray<Container>)
        {
            if (count != 0)
                m_Cache.WriteSpan(&data[0], size_t(count) * sizeof(Element));
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
        if (alignAfterArray)
            Align();
    }

    void Align() { m_Cache.Align(); }

    void TransferTypelessSize(int32_t& size, const char*, uint32_t = 0) { m_Cache.Write(size); }
    void TransferTypelessBytes(int32_t size, void* buffer)
    {
        if (size <= 0)
            return;
        if (buffer != nullptr)
            m_Cache.WriteSpan(buffer, size_t(size));
        Align();
    }

private:
    TransferWriteCursor m_Cache;
};
