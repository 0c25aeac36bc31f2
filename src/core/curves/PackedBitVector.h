#pragma once
// Bit-packed arrays of compressed meshes and compressed rotation curves: m_NumItems items of
// m_BitSize bits each, back to back, least significant bit first (stream bit p is bit p mod 8
// of byte p div 8). Floats are quantised between the smallest and the largest item; integers
// keep the bit length of the largest; quaternions take 32 bits each, the largest component
// left out. The readers check the stored bytes against the item count before they read.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Quaternionf.h"

// The bytes m_NumItems items of bitSize bits take.
inline uint64_t PackedBitBytes(uint64_t items, uint64_t bitSize)
{
    return (items * bitSize + 7) / 8;
}

// Reads items of up to 32 bits in stream order. It loads a byte only when the item being read
// reaches into it, so it never touches a byte past the last item read; callers check that the
// data holds every item they read (IsComplete) before they start.
class PackedBitReader
{
public:
    PackedBitReader(const uint8_t* data, uint64_t startBit) : m_Next(data + (startBit >> 3))
    {
        const int skip = int(startBit & 7);
        if (skip != 0)
        {
            m_Buffer = uint64_t(*m_Next++) >> skip;
            m_Count = 8 - skip;
        }
    }
    uint32_t Read(int bits)
    {
        while (m_Count < bits)
        {
            m_Buffer |= uint64_t(*m_Next++) << m_Count;
            m_Count += 8;
        }
        const uint32_t value = uint32_t(m_Buffer & ((uint64_t(1) << bits) - 1u));
        m_Buffer >>= bits;
        m_Count -= bits;
        return value;
    }

private:
    const uint8_t* m_Next;
    uint64_t m_Buffer = 0;
    int m_Count = 0;
};

struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{kMemDynamicArray};

    // Quantises chunkCount × itemsPerChunk floats, consecutive within a chunk, chunks
    // chunkStride bytes apart. With widen the bit size grows by ceil(log2(range)); the size
    // is kept within 0 to 24 and is 0 when every item is equal.
    void PackFloats(const float* source, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t chunkCount, int bitSize,
                    bool widen);
    // Decodes chunkCount × itemsPerChunk items from startItem on into the same layout;
    // chunkCount -1 means m_NumItems / itemsPerChunk. False (nothing written) when the items
    // asked lie past m_NumItems or the data is short.
    bool UnpackFloats(float* destination, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t startItem, int32_t chunkCount) const;
    // Bit size within 0 to 24 and the bytes the items need present.
    bool IsComplete() const;
};

struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{kMemDynamicArray};

    // Packs at the bit length of the largest value.
    void PackInts(const uint32_t* values, uint32_t count);
    void PackInts(const uint16_t* values, uint32_t count);
    // All m_NumItems items; false (nothing written) when the data is short.
    bool UnpackInts(uint32_t* destination) const;
    bool UnpackInts(uint16_t* destination) const;
    // Bit size within 0 to 32 and the bytes the items need present.
    bool IsComplete() const;
};

struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data{kMemDynamicArray};

    void PackQuats(const Quaternionf* quaternions, uint32_t count);
    // All m_NumItems quaternions; false (nothing written) when the data holds fewer than
    // 4 bytes per quaternion.
    bool UnpackQuats(Quaternionf* destination) const;
    bool IsComplete() const { return m_Data.size() >= uint64_t(m_NumItems) * 4; }
};
