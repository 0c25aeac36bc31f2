/*
 * Turns BC6H blocks into half-float RGBA pixels. For each block the mode code selects a table
 * entry, whose run list says where the scattered header bits belong. The gathered fields become
 * two or four endpoints, which are widened to 16 bits, and the bits after the header give each
 * pixel a weight between the two endpoints of its region. One bit reader passes through the code,
 * the header and the indices in stored order, so a wrong length anywhere shifts all that follows.
 * The image function checks sizes first, then decodes whole blocks and cuts them at the right and
 * bottom edges.
 */
#include "graphics/decoders/BC6HDecoder.h"

#include <algorithm>
#include <cstring>

namespace
{
// The fields a block's header bits go to: the four endpoints (w and x of region 0, y and z
// of region 1) per channel, and the partition.
enum Field : uint8_t
{
    // Red, green and blue of an endpoint must stay adjacent and in this order, because the decoder
    // reaches a channel as RW + c, RX + c and so on. kFieldCount doubles as the end mark of a run
    // list.
    RW, GW, BW, RX, GX, BX, RY, GY, BY, RZ, GZ, BZ, D, kFieldCount
};

// A run of header bits: stored one after the other, going from bit `first` of the field to
// bit `last` (the high bits of the widest endpoints are stored from the top down).
struct Run
{
    uint8_t field, first, last;
};

// The code, endpoints, deltas and partition add up to 82 bits with two regions and 65 with one,
// which leaves 46 or 63 bits of the 128 for indices. The first entry, for example, has 2 + 3 * 10
// + 9 * 5 + 5 = 82. A run list that misses a bit would misplace the indices.
struct Mode
{
    uint8_t modeBits;      // 2 or 5
    uint8_t regions;       // 1 or 2
    bool transformed;      // x, y and z are signed deltas from w
    uint8_t endpointBits;  // bits of w
    uint8_t deltaBits[3];  // bits of x, y and z for red, green and blue
    Run runs[26];          // ends at the run of field kFieldCount
};

constexpr Run End = {kFieldCount, 0, 0};

// Indexed by the mode number 0 .. 13 in the order of the mode codes below.
const Mode kModes[14] = {
    {2, 2, true, 10, {5, 5, 5},
     {{GY, 4, 4}, {BY, 4, 4}, {BZ, 4, 4}, {RW, 0, 9}, {GW, 0, 9}, {BW, 0, 9}, {RX, 0, 4}, {GZ, 4, 4}, {GY, 0, 3}, {GX, 0, 4},
      {BZ, 0, 0}, {GZ, 0, 3}, {BX, 0, 4}, {BZ, 1, 1}, {BY, 0, 3}, {RY, 0, 4}, {BZ, 2, 2}, {RZ, 0, 4}, {BZ, 3, 3}, {D, 0, 4}, End}},
    {2, 2, true, 7, {6, 6, 6},
     {{GY, 5, 5}, {GZ, 4, 5}, {RW, 0, 6}, {BZ, 0, 1}, {BY, 4, 4}, {GW, 0, 6}, {BY, 5, 5}, {BZ, 2, 2}, {GY, 4, 4}, {BW, 0, 6},
      {BZ, 3, 3}, {BZ, 5, 5}, {BZ, 4, 4}, {RX, 0, 5}, {GY, 0, 3}, {GX, 0, 5}, {GZ, 0, 3}, {BX, 0, 5}, {BY, 0, 3}, {RY, 0, 5},
      {RZ, 0, 5}, {D, 0, 4}, End}},
    {5, 2, true, 11, {5, 4, 4},
     {{RW, 0, 9}, {GW, 0, 9}, {BW, 0, 9}, {RX, 0, 4}, {RW, 10, 10}, {GY, 0, 3}, {GX, 0, 3}, {GW, 10, 10}, {BZ, 0, 0}, {GZ, 0, 3},
      {BX, 0, 3}, {BW, 10, 10}, {BZ, 1, 1}, {BY, 0, 3}, {RY, 0, 4}, {BZ, 2, 2}, {RZ, 0, 4}, {BZ, 3, 3}, {D, 0, 4}, End}},
    {5, 2, true, 11, {4, 5, 4},
     {{RW, 0, 9}, {GW, 0, 9}, {BW, 0, 9}, {RX, 0, 3}, {RW, 10, 10}, {GZ, 4, 4}, {GY, 0, 3}, {GX, 0, 4}, {GW, 10, 10}, {GZ, 0, 3},
      {BX, 0, 3}, {BW, 10, 10}, {BZ, 1, 1}, {BY, 0, 3}, {RY, 0, 3}, {BZ, 0, 0}, {BZ, 2, 2}, {RZ, 0, 3}, {GY, 4, 4}, {BZ, 3, 3},
      {D, 0, 4}, End}},
    {5, 2, true, 11, {4, 4, 5},
     {{RW, 0, 9}, {GW, 0, 9}, {BW, 0, 9}, {RX, 0, 3}, {RW, 10, 10}, {BY, 4, 4}, {GY, 0, 3}, {GX, 0, 3}, {GW, 10, 10}, {BZ, 0, 0},
      {GZ, 0, 3}, {BX, 0, 4}, {BW, 10, 10}, {BY, 0, 3}, {RY, 0, 3}, {BZ, 1, 2}, {RZ, 0, 3}, {BZ, 4, 4}, {BZ, 3, 3}, {D, 0, 4}, End}},
    {5, 2, true, 9, {5, 5, 5},
     {{RW, 0, 8}, {BY, 4, 4}, {GW, 0, 8}, {GY, 4, 4}, {BW, 0, 8}, {BZ, 4, 4}, {RX, 0, 4}, {GZ, 4, 4}, {GY, 0, 3}, {GX, 0, 4},
      {BZ, 0, 0}, {GZ, 0, 3}, {BX, 0, 4}, {BZ, 1, 1}, {BY, 0, 3}, {RY, 0, 4}, {BZ, 2, 2}, {RZ, 0, 4}, {BZ, 3, 3}, {D, 0, 4}, End}},
    {5, 2, true, 8, {6, 5, 5},
     {{RW, 0, 7}, {GZ, 4, 4}, {BY, 4, 4}, {GW, 0, 7}, {BZ, 2, 2}, {GY, 4, 4}, {BW, 0, 7}, {BZ, 3, 4}, {RX, 0, 5}, {GY, 0, 3},
      {GX, 0, 4}, {BZ, 0, 0}, {GZ, 0, 3}, {BX, 0, 4}, {BZ, 1, 1}, {BY, 0, 3}, {RY, 0, 5}, {RZ, 0, 5}, {D, 0, 4}, End}},
    {5, 2, true, 8, {5, 6, 5},
     {{RW, 0, 7}, {BZ, 0, 0}, {BY, 4, 4}, {GW, 0, 7}, {GY, 5, 4}, {BW, 0, 7}, {GZ, 5, 5}, {BZ, 4, 4}, {RX, 0, 4}, {GZ, 4, 4},
      {GY, 0, 3}, {GX, 0, 5}, {GZ, 0, 3}, {BX, 0, 4}, {BZ, 1, 1}, {BY, 0, 3}, {RY, 0, 4}, {BZ, 2, 2}, {RZ, 0, 4}, {BZ, 3, 3},
      {D, 0, 4}, End}},
    {5, 2, true, 8, {5, 5, 6},
     {{RW, 0, 7}, {BZ, 1, 1}, {BY, 4, 4}, {GW, 0, 7}, {BY, 5, 5}, {GY, 4, 4}, {BW, 0, 7}, {BZ, 5, 4}, {RX, 0, 4}, {GZ, 4, 4},
      {GY, 0, 3}, {GX, 0, 4}, {BZ, 0, 0}, {GZ, 0, 3}, {BX, 0, 5}, {BY, 0, 3}, {RY, 0, 4}, {BZ, 2, 2}, {RZ, 0, 4}, {BZ, 3, 3},
      {D, 0, 4}, End}},
    {5, 2, false, 6, {6, 6, 6},
     {{RW, 0, 5}, {GZ, 4, 4}, {BZ, 0, 1}, {BY, 4, 4}, {GW, 0, 5}, {GY, 5, 5}, {BY, 5, 5}, {BZ, 2, 2}, {GY, 4, 4}, {BW, 0, 5},
      {GZ, 5, 5}, {BZ, 3, 3}, {BZ, 5, 5}, {BZ, 4, 4}, {RX, 0, 5}, {GY, 0, 3}, {GX, 0, 5}, {GZ, 0, 3}, {BX, 0, 5}, {BY, 0, 3},
      {RY, 0, 5}, {RZ, 0, 5}, {D, 0, 4}, End}},
    {5, 1, false, 10, {10, 10, 10}, {{RW, 0, 9}, {GW, 0, 9}, {BW, 0, 9}, {RX, 0, 9}, {GX, 0, 9}, {BX, 0, 9}, End}},
    {5, 1, true, 11, {9, 9, 9},
     {{RW, 0, 9}, {GW, 0, 9}, {BW, 0, 9}, {RX, 0, 8}, {RW, 10, 10}, {GX, 0, 8}, {GW, 10, 10}, {BX, 0, 8}, {BW, 10, 10}, End}},
    {5, 1, true, 12, {8, 8, 8},
     {{RW, 0, 9}, {GW, 0, 9}, {BW, 0, 9}, {RX, 0, 7}, {RW, 11, 10}, {GX, 0, 7}, {GW, 11, 10}, {BX, 0, 7}, {BW, 11, 10}, End}},
    {5, 1, true, 16, {4, 4, 4},
     {{RW, 0, 9}, {GW, 0, 9}, {BW, 0, 9}, {RX, 0, 3}, {RW, 15, 10}, {GX, 0, 3}, {GW, 15, 10}, {BX, 0, 3}, {BW, 15, 10}, End}},
};

// The mode number of a block, or -1 for the four reserved 5-bit codes.
int ModeOf(const uint8_t* block)
{
    // Low bits 00 and 01 are complete two-bit codes; with 10 or 11 the code is five bits long.
    const int low = block[0] & 3;
    if (low < 2)
        return low;
    // Slots whose low two bits are 00 or 01 are not reached, as those blocks have returned above.
    // A first byte whose low five bits are 7 gives mode number 11.
    static const int kFiveBit[32] = {-1, -1, 2, 10, -1, -1, 3, 11, -1, -1, 4, 12, -1, -1, 5, 13,
                                     -1, -1, 6, -1, -1, -1, 7, -1, -1, -1, 8, -1, -1, -1, 9, -1};
    return kFiveBit[block[0] & 31];
}

// Bit i of the mask is the region (0 or 1) of pixel i, for the 32 two-region partitions.
const uint16_t kPartitions[32] = {0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80, 0xC800, 0xFFEC, 0xFE80,
                                  0xE800, 0xFFE8, 0xFF00, 0xFFF0, 0xF000, 0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310,
                                  0x3100, 0x8CCE, 0x088C, 0x3110, 0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C};
// The pixel of region 1 whose index drops its top bit.
const uint8_t kAnchors[32] = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                              15, 2,  8,  2,  2,  8,  8,  15, 2,  8,  2,  2,  8,  8,  2,  2};

// Weights out of 64 of a region's second endpoint, for 3-bit and 4-bit indices. The first and last
// entries reproduce the endpoints exactly.
const int kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
const int kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// Takes bits from the low end of each byte upwards; the first bit read becomes bit 0 of the
// result. The position carries over between calls and is not checked against the block's 16 bytes.
class BitReader
{
public:
    explicit BitReader(const uint8_t* block) : m_Block(block) {}
    uint32_t Read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++m_Position)
            value |= uint32_t((m_Block[m_Position >> 3] >> (m_Position & 7)) & 1) << i;
        return value;
    }

private:
    const uint8_t* m_Block;
    int m_Position = 0;
};

// Flipping the sign bit and then subtracting it maps the upper half of the range to negative
// numbers: with 5 bits, 15 stays 15, 16 becomes 0 - 16 = -16 and 31 becomes 15 - 16 = -1.
int32_t SignExtend(uint32_t value, int bits)
{
    const uint32_t sign = 1u << (bits - 1);
    return int32_t((value ^ sign) - sign);
}

// An endpoint of `bits` bits widened to 16 bits: the extremes map to the extremes.
int32_t Unquantize(int32_t value, int bits)
{
    // Only the mode with 16-bit endpoints passes through here unchanged. At 10 bits, 1023 becomes
    // 0xFFFF and 512 becomes (512 * 65536 + 32768) >> 10 = 32800.
    if (bits >= 15 || value == 0)
        return value;
    if (value == (1 << bits) - 1)
        return 0xFFFF;
    return ((value << 16) + 0x8000) >> bits;
}
} // namespace

void DecodeBC6HBlock(const uint8_t* block, uint16_t* pixels)
{
    const uint16_t kOne = 0x3C00;
    const int modeIndex = ModeOf(block);
    if (modeIndex < 0)
    {
        // Reserved mode codes decode to black.
        for (int i = 0; i < 16; ++i)
        {
            pixels[i * 4 + 0] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = 0;
            pixels[i * 4 + 3] = kOne;
        }
        return;
    }
    const Mode& mode = kModes[modeIndex];
    BitReader bits(block);
    // ModeOf looked at the code without the reader, so it has to be skipped here.
    bits.Read(mode.modeBits);
    // Must start at zero: a field's bits are ORed in and may come from several runs.
    uint32_t fields[kFieldCount] = {};
    for (const Run* run = mode.runs; run->field != kFieldCount; ++run)
    {
        // The run {RW, 11, 10} puts its first bit into bit 11 and the next into bit 10. The loop
        // tests for the end after storing, so a run with equal ends still reads one bit.
        const int step = run->last >= run->first ? 1 : -1;
        for (int bit = run->first;; bit += step)
        {
            fields[run->field] |= bits.Read(1) << bit;
            if (bit == run->last)
                break;
        }
    }

    // endpoints[region][end][channel]
    int32_t endpoints[2][2][3];
    const uint32_t mask = (1u << mode.endpointBits) - 1;
    for (int c = 0; c < 3; ++c)
    {
        const int32_t w = int32_t(fields[RW + c]);
        // With one region the y and z fields stay zero; region 1 is then filled in but not used.
        const uint32_t others[3] = {fields[RX + c], fields[RY + c], fields[RZ + c]};
        int32_t values[4] = {w, 0, 0, 0};
        for (int e = 0; e < 3; ++e)
        {
            // The sum wraps within the endpoint's width: at 10 bits, w = 3 with a delta of -5
            // gives -2 & 1023 = 1022. The delta width may differ per channel.
            if (mode.transformed)
                values[e + 1] = int32_t(uint32_t(w + SignExtend(others[e], mode.deltaBits[c])) & mask);
            else
                values[e + 1] = int32_t(others[e]);
        }
        // The order w, x, y, z becomes region 0 ends 0 and 1, then region 1 ends 0 and 1.
        for (int e = 0; e < 4; ++e)
            endpoints[e / 2][e % 2][c] = Unquantize(values[e], mode.endpointBits);
    }

    const int partition = int(fields[D]);
    const int indexBits = mode.regions == 2 ? 3 : 4;
    const int* weights = mode.regions == 2 ? kWeights3 : kWeights4;
    for (int i = 0; i < 16; ++i)
    {
        const int region = mode.regions == 2 ? (kPartitions[partition] >> i) & 1 : 0;
        // The first pixel, and in two-region modes the anchor of region 1, store one bit less,
        // their top bit being zero. Reading the full width there would shift the indices after it.
        const bool anchor = i == 0 || (mode.regions == 2 && i == kAnchors[partition]);
        const int weight = weights[bits.Read(anchor ? indexBits - 1 : indexBits)];
        for (int c = 0; c < 3; ++c)
        {
            // Adding 32 rounds the division by 64. The result is at most 65535, so the scaling
            // below ends at (65535 * 31) >> 6 = 31743 = 0x7BFF.
            const int32_t value = (endpoints[region][0][c] * (64 - weight) + endpoints[region][1][c] * weight + 32) >> 6;
            // Unsigned data: the 16-bit value scaled to the largest finite half, 0x7BFF.
            pixels[i * 4 + c] = uint16_t((value * 31) >> 6);
        }
        pixels[i * 4 + 3] = kOne;
    }
}

bool DecodeBC6H(uint8_t* destination, int32_t destinationWidth, const uint8_t* source, size_t sourceSize, int32_t width,
                int32_t height)
{
    const int32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    // A 5 x 5 image has 2 x 2 blocks and needs 64 bytes. Checking the total here means the loops
    // need no checks of their own.
    if (destination == nullptr || source == nullptr || width <= 0 || height <= 0 || destinationWidth < width ||
        sourceSize < size_t(blocksWide) * size_t(blocksHigh) * 16)
        return false;
    uint16_t pixels[16 * 4];
    for (int32_t by = 0; by < blocksHigh; ++by)
        for (int32_t bx = 0; bx < blocksWide; ++bx)
        {
            DecodeBC6HBlock(source + (size_t(by) * blocksWide + bx) * 16, pixels);
            // At width 6 the second block of a row gives 2 columns; its other pixels are decoded
            // but not copied.
            const int32_t columns = std::min(4, width - bx * 4);
            for (int32_t row = 0; row < 4 && by * 4 + row < height; ++row)
                std::memcpy(destination + (size_t(by * 4 + row) * destinationWidth + bx * 4) * 8, pixels + row * 16,
                            size_t(columns) * 4 * sizeof(uint16_t));
        }
    return true;
}
