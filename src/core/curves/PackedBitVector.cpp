/*
 * Packs floats, integers and quaternions into byte arrays and reads them back. Each packer settles
 * its bit widths, zero-fills enough bytes and streams the items through PackedBitWriter; each
 * unpacker first asks IsComplete, then pulls the same widths in the same order through
 * PackedBitReader. Nothing in the bytes marks where an item starts, so a change of width or order
 * on one side must be matched on the other.
 */
#include "core/curves/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Appends items least significant bit first into a zero-filled byte array.
class PackedBitWriter
{
public:
    explicit PackedBitWriter(uint8_t* data) : m_Data(data) {}
    // Splits an item at byte borders: 5 bits written at position 6 put the low 2 into the top of
    // byte 0 and the other 3 into the bottom of byte 1. Bits are ORed in, so the array must start
    // zeroed, and bits of value above the given width are dropped.
    void Write(uint32_t value, int bits)
    {
        while (bits > 0)
        {
            const int used = int(m_Position & 7);
            const int take = std::min(8 - used, bits);
            m_Data[m_Position >> 3] |= uint8_t((value & ((1u << take) - 1u)) << used);
            value = take == 32 ? 0 : value >> take;
            bits -= take;
            m_Position += uint64_t(take);
        }
    }

private:
    uint8_t* m_Data;
    uint64_t m_Position = 0;
};

int PackedBitLength(uint32_t value)
{
    int bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

uint32_t PackedItemMask(int bits)
{
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for full width.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

template<typename T>
void PackIntItems(PackedIntVector& vector, const T* values, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    vector.m_NumItems = count;
    // For 0, 50 and 76 the largest needs 7 bits, so three items take 21 bits, or 3 bytes. When all
    // are 0 the width is 0 and the data stays empty.
    vector.m_BitSize = uint8_t(PackedBitLength(largest));
    vector.m_Data.clear();
    vector.m_Data.resize_initialized(size_t(PackedBitBytes(count, vector.m_BitSize)), 0);
    PackedBitWriter writer(vector.m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(values[i], vector.m_BitSize);
}

template<typename T>
bool UnpackIntItems(const PackedIntVector& vector, T* destination)
{
    if (!vector.IsComplete())
        return false;
    const int bits = vector.m_BitSize;
    if (bits == 0)
    {
        std::fill_n(destination, vector.m_NumItems, T(0));
        return true;
    }
    PackedBitReader reader(vector.m_Data.data(), 0);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        destination[i] = T(reader.Read(bits));
    return true;
}

// Quaternion components: the one after the largest takes 9 bits, the other two 10.
int QuatComponentBits(int largest, int component)
{
    // With the 3-bit header this makes 3 + 9 + 10 + 10 = 32 bits. If w (3) is the largest, the
    // index wraps and x (0) takes 9.
    return component == ((largest + 1) & 3) ? 9 : 10;
}
} // namespace

void PackedFloatVector::PackFloats(const float* source, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t chunkCount,
                                   int bitSize, bool widen)
{
    auto item = [&](uint32_t chunk, uint32_t k) {
        float v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(source) + uint64_t(chunk) * chunkStride + uint64_t(k) * 4, 4);
        return v;
    };
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (uint32_t c = 0; c < chunkCount; ++c)
    {
        for (uint32_t k = 0; k < itemsPerChunk; ++k)
        {
            const float v = item(c, k);
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    }
    m_Range = maximum - minimum;
    m_Start = minimum;
    int bits = bitSize;
    // With bitSize 6, a range of 3 adds ceil(1.58) = 2 for 8 bits, and a range of 0.25 adds -2 for
    // 4, so the step between codes stays of similar size.
    if (widen && m_Range > 0.0f)
        bits += int(std::ceil(std::log2(m_Range)));
    // A very small range can widen below zero; 0 to 24 is what the format holds.
    bits = std::clamp(bits, 0, 24);
    // Equal items need no bits, as m_Start alone restores them.
    if (maximum == minimum)
        bits = 0;
    m_NumItems = chunkCount * itemsPerChunk;
    m_BitSize = uint8_t(bits);
    m_Data.clear();
    m_Data.resize_initialized(size_t(PackedBitBytes(m_NumItems, uint64_t(bits))), 0);
    if (bits == 0)
        return;
    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    const uint32_t topBits = PackedItemMask(bits);
    const float top = float(topBits);
    PackedBitWriter writer(m_Data.data());
    for (uint32_t c = 0; c < chunkCount; ++c)
    {
        for (uint32_t k = 0; k < itemsPerChunk; ++k)
        {
            const float x = std::clamp((item(c, k) - m_Start) * scale, 0.0f, 1.0f);
            // Rounds to the nearest code: at 6 bits, x = 0.5 gives 31.5 + 0.5 = 32 of 63. At 24
            // bits, 16777215 + 0.5 rounds to 16777216 as a float, which needs 25 bits; the min
            // keeps the largest item from being written as 0.
            const uint32_t q = std::min(uint32_t(top * x + 0.5f), topBits);
            writer.Write(q, bits);
        }
    }
}

bool PackedFloatVector::IsComplete() const
{
    return m_BitSize <= 24 && m_Data.size() >= PackedBitBytes(m_NumItems, m_BitSize);
}

bool PackedFloatVector::UnpackFloats(float* destination, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t startItem,
                                     int32_t chunkCount) const
{
    if (itemsPerChunk == 0 || !IsComplete())
        return false;
    // A negative count is worked out from the whole vector, not from startItem on, and drops the
    // remainder: 10 items in chunks of 3 give 3 chunks.
    const uint64_t chunks = chunkCount < 0 ? m_NumItems / itemsPerChunk : uint64_t(chunkCount);
    if (uint64_t(startItem) + chunks * itemsPerChunk > m_NumItems)
        return false;
    const int bits = m_BitSize;
    uint8_t* chunk = reinterpret_cast<uint8_t*>(destination);
    if (bits == 0)
    {
        // Every item is the one value the formula gives for 0.
        const float v = float(double(m_Range) * 0.0 + double(m_Start));
        for (uint64_t c = 0; c < chunks; ++c, chunk += chunkStride)
            for (uint32_t k = 0; k < itemsPerChunk; ++k)
                std::memcpy(chunk + uint64_t(k) * 4, &v, 4);
        return true;
    }
    // Inverse of the packing: code 0 gives m_Start and the top code m_Start + m_Range. Width 0 has
    // returned above, so the divisor is not 0.
    const double step = double(m_Range) / double(PackedItemMask(bits));
    PackedBitReader reader(m_Data.data(), uint64_t(startItem) * uint64_t(bits));
    for (uint64_t c = 0; c < chunks; ++c, chunk += chunkStride)
    {
        for (uint32_t k = 0; k < itemsPerChunk; ++k)
        {
            const float v = float(step * double(reader.Read(bits)) + double(m_Start));
            std::memcpy(chunk + uint64_t(k) * 4, &v, 4);
        }
    }
    return true;
}

void PackedIntVector::PackInts(const uint32_t* values, uint32_t count) { PackIntItems(*this, values, count); }
void PackedIntVector::PackInts(const uint16_t* values, uint32_t count) { PackIntItems(*this, values, count); }
bool PackedIntVector::UnpackInts(uint32_t* destination) const { return UnpackIntItems(*this, destination); }
bool PackedIntVector::UnpackInts(uint16_t* destination) const { return UnpackIntItems(*this, destination); }

bool PackedIntVector::IsComplete() const
{
    return m_BitSize <= 32 && m_Data.size() >= PackedBitBytes(m_NumItems, m_BitSize);
}

void PackedQuatVector::PackQuats(const Quaternionf* quaternions, uint32_t count)
{
    m_NumItems = count;
    m_Data.clear();
    m_Data.resize_initialized(size_t(count) * 4, 0);
    PackedBitWriter writer(m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
    {
        const float q[4] = {quaternions[i].x, quaternions[i].y, quaternions[i].z, quaternions[i].w};
        // Ties keep the lower component.
        int largest = 0;
        for (int c = 1; c < 4; ++c)
        {
            if (std::fabs(q[c]) > std::fabs(q[largest]))
                largest = c;
        }
        // The low 2 bits name the largest component and bit 2 holds its sign. This goes first
        // because the reader needs the index to know the widths that follow.
        writer.Write(uint32_t(largest) | (q[largest] < 0.0f ? 4u : 0u), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int bits = QuatComponentBits(largest, c);
            const float t = std::clamp((q[c] + 1.0f) * 0.5f, 0.0f, 1.0f);
            // Maps -1 to 1 onto 0 to the mask and truncates: a component of 0 in 10 bits becomes
            // 511, which decodes to 511 / 511.5 - 1, about -0.001.
            writer.Write(uint32_t(float(PackedItemMask(bits)) * t), bits);
        }
    }
}

bool PackedQuatVector::UnpackQuats(Quaternionf* destination) const
{
    if (!IsComplete())
        return false;
    PackedBitReader reader(m_Data.data(), 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const uint32_t code = reader.Read(3);
        const int largest = int(code & 3u);
        float q[4] = {0, 0, 0, 0};
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int bits = QuatComponentBits(largest, c);
            q[c] = float(double(reader.Read(bits)) / (double(PackedItemMask(bits)) * 0.5) - 1.0);
            sum += q[c] * q[c];
        }
        // Stored components whose squares sum past 1 leave nothing for the largest: 0.
        const float rest = 1.0f - sum;
        // Rebuilds the omitted component from unit length, so the packed quaternions are expected
        // to be normalised.
        q[largest] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        if ((code & 4u) != 0)
            q[largest] = -q[largest];
        destination[i] = Quaternionf(q[0], q[1], q[2], q[3]);
    }
    return true;
}
