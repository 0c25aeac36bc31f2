/*
 * Turns a quaternion curve into three bit streams and back. Compression stores the steps between
 * key times in hundredths of a second, packs each value into 32 bits and quantises the slopes to 6
 * bits, so a round trip is lossy. Decompression first holds the counts against each other and
 * against the bytes present, then sizes its buffers and unpacks. Packing and unpacking must walk
 * the same fields with the same widths in the same order, or later items come out shifted.
 */
#include "animation/clips/CompressedRotationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/logging/Log.h"

namespace
{
// Rounds up to whole bytes: 3 items of 7 bits are 21 bits and take 3 bytes. The arithmetic is
// 64-bit so that a large item count read from a file cannot wrap to a small size.
uint64_t BytesFor(uint64_t items, uint64_t bits) { return (items * bits + 7) / 8; }

// Writes the low bits of each item one after another, least significant bit first.
class BitWriter
{
public:
    explicit BitWriter(dynamic_array<uint8_t>& data) : m_Data(data) {}
    void Write(uint32_t value, int bits)
    {
        for (int b = 0; b < bits; ++b, ++m_Position)
        {
            // A zero byte is appended at each byte boundary, so set bits only need to be or-ed in.
            // The position counts from bit 0, so the vector must be empty when the writer is made.
            if ((m_Position & 7) == 0)
                m_Data.push_back(0);
            if ((value >> b) & 1u)
                m_Data[m_Position >> 3] |= uint8_t(1u << (m_Position & 7));
        }
    }

private:
    dynamic_array<uint8_t>& m_Data;
    uint64_t m_Position = 0;
};

// Reads back what BitWriter wrote. It does no bounds check, so each Unpack compares the data size
// with its need before reading.
class BitReader
{
public:
    explicit BitReader(const dynamic_array<uint8_t>& data) : m_Data(data) {}
    uint32_t Read(int bits)
    {
        uint32_t value = 0;
        for (int b = 0; b < bits; ++b, ++m_Position)
            value |= uint32_t((m_Data[m_Position >> 3] >> (m_Position & 7)) & 1u) << b;
        return value;
    }

private:
    const dynamic_array<uint8_t>& m_Data;
    uint64_t m_Position = 0;
};

// Counts the bits up to the highest one set: 75 needs 7, and 0 needs none, so a vector of zeros
// packs into no data at all.
int BitLength(uint32_t value)
{
    int bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// Maps -1 to 1 onto 0 to 2^bits - 1 and truncates. With 9 bits, 0 becomes 511 × 0.5 = 255.5,
// stored as 255, which ExpandComponent returns as 255 / 255.5 - 1, about -0.002. The ends -1 and 1
// come back exactly.
uint32_t QuantiseComponent(float c, int bits)
{
    const float scale = float((1u << bits) - 1u);
    return uint32_t(scale * std::clamp((c + 1.0f) * 0.5f, 0.0f, 1.0f));
}

float ExpandComponent(uint32_t u, int bits)
{
    return float(double(u) / (double((1u << bits) - 1u) * 0.5) - 1.0);
}
} // namespace

void PackedIntVector::Pack(const uint32_t* items, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, items[i]);
    m_NumItems = count;
    m_BitSize = uint8_t(BitLength(largest));
    m_Data.clear();
    m_Data.reserve(size_t(BytesFor(count, m_BitSize)));
    BitWriter writer(m_Data);
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(items[i], m_BitSize);
    m_Data.resize_initialized(size_t(BytesFor(count, m_BitSize)), 0);
}

bool PackedIntVector::Unpack(uint32_t* items) const
{
    // A width over 32 would shift past the 32-bit result in Read, so such a stored size is refused
    // along with short data.
    if (m_BitSize > 32 || m_Data.size() < BytesFor(m_NumItems, m_BitSize))
        return false;
    BitReader reader(m_Data);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        items[i] = reader.Read(m_BitSize);
    return true;
}

void PackedQuatVector::Pack(const Quaternionf* items, uint32_t count)
{
    m_NumItems = count;
    m_Data.clear();
    m_Data.reserve(size_t(count) * 4);
    BitWriter writer(m_Data);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float q[4] = {items[i].x, items[i].y, items[i].z, items[i].w};
        int largest = 0;
        for (int c = 1; c < 4; ++c)
        {
            if (std::fabs(q[c]) > std::fabs(q[largest]))
                largest = c;
        }
        // Two bits name the dropped component and the third holds its sign, which the square root
        // in Unpack cannot recover.
        const uint32_t header = uint32_t(largest) | (q[largest] < 0.0f ? 4u : 0u);
        writer.Write(header, 3);
        for (int k = 1; k < 4; ++k)
        {
            // The other three follow in cyclic order from the dropped one. For (0, 0, 0, 1) the
            // header is 3, then x, y and z take 9, 10 and 10 bits; with the 3 header bits that
            // makes 32.
            const int c = (largest + k) & 3;
            const int bits = k == 1 ? 9 : 10;
            writer.Write(QuantiseComponent(q[c], bits), bits);
        }
    }
}

bool PackedQuatVector::Unpack(Quaternionf* items) const
{
    if (m_Data.size() < uint64_t(m_NumItems) * 4)
        return false;
    BitReader reader(m_Data);
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const uint32_t header = reader.Read(3);
        const int largest = int(header & 3u);
        float q[4] = {0, 0, 0, 0};
        float sum = 0;
        for (int k = 1; k < 4; ++k)
        {
            const int c = (largest + k) & 3;
            const int bits = k == 1 ? 9 : 10;
            q[c] = ExpandComponent(reader.Read(bits), bits);
            sum += q[c] * q[c];
        }
        // Rounding can take the sum just past 1.
        q[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (header & 4u)
            q[largest] = -q[largest];
        items[i] = Quaternionf(q[0], q[1], q[2], q[3]);
    }
    return true;
}

// Each item becomes its rounded position between the smallest and the largest. For slopes from -1
// to 1 at 6 bits, 0 becomes 63 × 0.5 + 0.5 = 32 and unpacks as 32 × 2 / 63 - 1, about 0.016.
void PackedFloatVector::Pack(const float* items, uint32_t count, int bitSize)
{
    float smallest = std::numeric_limits<float>::infinity();
    float largest = -std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < count; ++i)
    {
        smallest = std::min(smallest, items[i]);
        largest = std::max(largest, items[i]);
    }
    m_NumItems = count;
    m_Start = smallest;
    m_Range = largest - smallest;
    bitSize = std::min(bitSize, 24);
    // Equal items need no bits: m_Start alone gives them back.
    if (count != 0 && m_Range == 0.0f)
        bitSize = 0;
    m_BitSize = uint8_t(bitSize);
    const uint32_t most = (1u << bitSize) - 1u;
    const float factor = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    m_Data.clear();
    m_Data.reserve(size_t(BytesFor(count, m_BitSize)));
    BitWriter writer(m_Data);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t q = uint32_t(float(most) * std::clamp((items[i] - m_Start) * factor, 0.0f, 1.0f) + 0.5f);
        // At 24 bits, adding 0.5 to the top step rounds to 2^24 in a float, which no longer fits
        // the width, hence the limit.
        writer.Write(std::min(q, most), m_BitSize);
    }
    m_Data.resize_initialized(size_t(BytesFor(count, m_BitSize)), 0);
}

bool PackedFloatVector::Unpack(float* items) const
{
    if (m_BitSize > 24 || m_Data.size() < BytesFor(m_NumItems, m_BitSize))
        return false;
    BitReader reader(m_Data);
    const double step = m_BitSize == 0 ? 0.0 : double(m_Range) / double((1u << m_BitSize) - 1u);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        items[i] = float(step * double(reader.Read(m_BitSize)) + double(m_Start));
    return true;
}

void CompressQuaternionCurve(const QuaternionCurve& curve, CompressedAnimationCurve& compressed)
{
    const dynamic_array<KeyframeTpl<Quaternionf>>& keys = curve.curve.m_Curve;
    const uint32_t count = uint32_t(keys.size());

    float base = 0.0f;
    for (const KeyframeTpl<Quaternionf>& key : keys)
        base = std::min(base, key.time);
    std::vector<uint32_t> times(count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Steps keep the numbers, and so the common bit size, small. Keys at 0, 0.5 and 1.25
        // seconds give 0, 50 and 125, stored as 0, 50 and 75 in 7 bits each.
        const uint32_t q = uint32_t((keys[i].time - base) * 100.0f);
        times[i] = q - previous;
        previous = q;
    }
    compressed.m_Times.Pack(times.data(), count);

    std::vector<Quaternionf> values(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = keys[i].value;
    compressed.m_Values.Pack(values.data(), count);

    // Out slopes are stored only when some key's differ from its in slopes. The slope count alone
    // tells the reader which form it has: 4 floats per key or 8.
    bool outEqualsIn = true;
    for (const KeyframeTpl<Quaternionf>& key : keys)
    {
        for (int c = 0; c < 4; ++c)
            outEqualsIn = outEqualsIn && key.inSlope[c] == key.outSlope[c];
    }
    std::vector<float> slopes;
    slopes.reserve(size_t(count) * (outEqualsIn ? 4 : 8));
    for (const KeyframeTpl<Quaternionf>& key : keys)
        for (int c = 0; c < 4; ++c)
            slopes.push_back(key.inSlope[c]);
    if (!outEqualsIn)
    {
        for (const KeyframeTpl<Quaternionf>& key : keys)
            for (int c = 0; c < 4; ++c)
                slopes.push_back(key.outSlope[c]);
    }
    compressed.m_Slopes.Pack(slopes.data(), uint32_t(slopes.size()), 6);

    compressed.m_PreInfinity = curve.curve.m_PreInfinity;
    compressed.m_PostInfinity = curve.curve.m_PostInfinity;
    compressed.m_Path = curve.path;
}

void DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& curve)
{
    const uint32_t count = compressed.m_Times.m_NumItems;
    const uint32_t slopeCount = compressed.m_Slopes.m_NumItems;
    std::vector<uint32_t> times;
    std::vector<Quaternionf> values;
    std::vector<float> slopes;
    // The products are taken in 64 bits, as a damaged count times 4 or 8 could wrap in 32 and
    // match by accident.
    bool valid = compressed.m_Values.m_NumItems == count && (uint64_t(slopeCount) == uint64_t(count) * 4 || uint64_t(slopeCount) == uint64_t(count) * 8);
    // The item counts were checked against the data before anything is sized by them.
    valid = valid && compressed.m_Times.m_Data.size() >= BytesFor(count, std::min<uint8_t>(compressed.m_Times.m_BitSize, 32)) &&
            compressed.m_Values.m_Data.size() >= uint64_t(count) * 4 &&
            compressed.m_Slopes.m_Data.size() >= BytesFor(slopeCount, std::min<uint8_t>(compressed.m_Slopes.m_BitSize, 24));
    if (valid)
    {
        // The 4 bytes required per value bound the count even where a bit size of 0 lets times and
        // slopes pass without data.
        times.resize(count);
        values.resize(count);
        slopes.resize(slopeCount);
        valid = compressed.m_Times.Unpack(times.data()) && compressed.m_Values.Unpack(values.data()) &&
                compressed.m_Slopes.Unpack(slopes.data());
    }
    // Cleared in both cases, so a corrupt record leaves no old keys behind; its path and infinity
    // modes are still copied below.
    curve.curve.m_Curve.clear();
    if (!valid)
    {
        ErrorStringMsg("Compressed rotation curve '%s' is corrupt: its %u times, %u values and %u slopes disagree with "
                       "each other or with their data",
                       compressed.m_Path.c_str(), count, compressed.m_Values.m_NumItems, slopeCount);
    }
    else
    {
        curve.curve.m_Curve.resize_initialized(count);
        uint32_t sum = 0;
        const bool separateOut = uint64_t(slopeCount) == uint64_t(count) * 8;
        for (uint32_t i = 0; i < count; ++i)
        {
            KeyframeTpl<Quaternionf>& key = curve.curve.m_Curve[i];
            // Undoes the steps: 0, 50 and 75 sum to 0, 50 and 125, which give 0, 0.5 and 1.25
            // seconds.
            sum += times[i];
            key.time = float(double(sum) * 0.01);
            key.value = values[i];
            const size_t in = size_t(i) * 4;
            // All in slopes precede all out slopes. With 2 keys, key 1 reads its in slopes from
            // index 4 and its separate out slopes from 2 × 4 + 4 = 12.
            const size_t out = separateOut ? size_t(count) * 4 + in : in;
            key.inSlope = Quaternionf(slopes[in], slopes[in + 1], slopes[in + 2], slopes[in + 3]);
            key.outSlope = Quaternionf(slopes[out], slopes[out + 1], slopes[out + 2], slopes[out + 3]);
        }
    }
    curve.curve.m_PreInfinity = compressed.m_PreInfinity;
    curve.curve.InvalidateCache();
    curve.curve.m_PostInfinity = compressed.m_PostInfinity;
    curve.curve.InvalidateCache();
    curve.path = compressed.m_Path;
}
