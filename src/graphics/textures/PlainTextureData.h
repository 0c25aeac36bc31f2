#pragma once
// The pixel block of the array, volume and cube-array textures: one plain byte block (no
// sharing, no copy on write), 32-byte aligned under the Texture label.
#include <cstdint>
#include <utility>

class PlainTextureData
{
public:
    PlainTextureData() = default;
    ~PlainTextureData() { Free(); }
    PlainTextureData(const PlainTextureData&) = delete;
    PlainTextureData& operator=(const PlainTextureData&) = delete;

    // Replaces the block with `size` bytes (plus `spare` bytes past the data size), each set
    // to `fill` when it is 0..255. A failed allocation keeps the old block and answers false.
    bool Allocate(uint64_t size, uint64_t spare, int32_t fill);
    void Free();
    uint8_t* Get() const { return m_Data; }
    uint64_t GetSize() const { return m_Size; }
    bool IsEmpty() const { return m_Data == nullptr; }
    void Swap(PlainTextureData& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
    }

    // The "image data" field. Writing writes the block; reading keeps the bytes only when
    // `accept` holds and the count equals `expected`, otherwise skips them and leaves the
    // block empty. True when the bytes were kept.
    template<class TransferFunction>
    bool TransferImageData(TransferFunction& transfer, bool accept, uint64_t expected, uint64_t spare)
    {
        int32_t byteCount = 0;
        if constexpr (!TransferFunction::kIsReading)
        {
            byteCount = m_Size <= uint64_t(INT32_MAX) ? int32_t(m_Size) : 0;
            transfer.TransferTypelessSize(byteCount, "image data");
            transfer.TransferTypelessBytes(byteCount, byteCount > 0 ? m_Data : nullptr);
            return true;
        }
        else
        {
            transfer.TransferTypelessSize(byteCount, "image data");
            Free();
            if (accept && byteCount > 0 && uint64_t(byteCount) == expected && Allocate(expected, spare, -1))
            {
                transfer.TransferTypelessBytes(byteCount, m_Data);
                return true;
            }
            transfer.TransferTypelessBytes(byteCount, nullptr);
            return false;
        }
    }

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
};
