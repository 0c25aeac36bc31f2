#pragma once
// Fixed-capacity arrays of records. Every element always exists; the stored form is a
// "staticvector": an int32 count (the writer always writes the capacity) and the elements. A
// read keeps at most the capacity's worth of elements, skips stored elements beyond it and
// leaves the slots a shorter array does not reach as they were.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "serialize/transfer/SerializeTraits.h"
#include "serialize/transfer/TransferStreamReader.h"

template<typename T, size_t N>
class StaticVectorTransfer
{
public:
    typedef T value_type;
    explicit StaticVectorTransfer(T (&data)[N]) : m_Data(data) {}

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T* begin() const { return m_Data; }
    T* end() const { return m_Data + m_Size; }
    T& operator[](size_t i) const { return m_Data[i]; }
    void resize(size_t n) { m_Size = n < N ? n : N; }
    void clear() { m_Size = 0; }

    // The stored count clamped to the capacity; the capacity before a read.
    void ReadStream(TransferStreamReader& reader)
    {
        int32_t count = 0;
        reader.TransferBasicData(count);
        if (!reader.CheckCount(count, SerializeTraits<T>::kMinStreamSize))
            return;
        resize(size_t(count));
        for (size_t i = 0; i < size_t(count); ++i)
        {
            if (i < N)
                reader.Transfer(m_Data[i], "data");
            else
            {
                T skipped{};
                reader.Transfer(skipped, "data");
            }
        }
    }

private:
    T* m_Data;
    size_t m_Size = N;
};

template<typename T, size_t N>
struct SerializeTraits<StaticVectorTransfer<T, N>> : SerializeTraitsContainer<StaticVectorTransfer<T, N>, T>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString()
    {
        static const char* const name = SerializeCommonString("staticvector");
        return name;
    }
    template<class TransferFunction>
    static void Transfer(StaticVectorTransfer<T, N>& data, TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, TransferStreamReader>)
            data.ReadStream(transfer);
        else if constexpr (!TransferFunction::kIsRemapping)
            transfer.TransferSTLStyleArray(data, false, 0);
    }
};
