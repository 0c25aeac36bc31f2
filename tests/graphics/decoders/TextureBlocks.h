#pragma once
// Compressed blocks built bit by bit from the published format definitions.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace texture_blocks
{
// A 64-bit word stored big-endian, as ETC, ETC2 and EAC blocks are.
inline void AppendBigEndian(std::vector<uint8_t>& out, uint64_t word)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(uint8_t(word >> shift));
}

inline uint64_t Put(uint64_t value, int low) { return value << low; }

// Pixel indices (0 to 3) of a 4 x 4 block given in raster order, as the two index planes.
inline uint64_t EtcIndices(const std::array<int, 16>& raster)
{
    uint64_t word = 0;
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const int i = x * 4 + y;
            const int index = raster[size_t(y * 4 + x)];
            word |= Put(uint64_t(index >> 1), 16 + i) | Put(uint64_t(index & 1), i);
        }
    }
    return word;
}

inline std::array<int, 16> Uniform(int index)
{
    std::array<int, 16> out;
    out.fill(index);
    return out;
}

// Individual mode: two 4-bit base colours, their modifier tables, the flip bit.
inline uint64_t EtcIndividual(int r1, int g1, int b1, int r2, int g2, int b2, int table1, int table2, bool flip,
                              const std::array<int, 16>& indices)
{
    return Put(uint64_t(r1), 60) | Put(uint64_t(r2), 56) | Put(uint64_t(g1), 52) | Put(uint64_t(g2), 48) |
           Put(uint64_t(b1), 44) | Put(uint64_t(b2), 40) | Put(uint64_t(table1), 37) | Put(uint64_t(table2), 34) |
           Put(flip ? 1u : 0u, 32) | EtcIndices(indices);
}

// Differential mode: a 5-bit base and signed 3-bit deltas; bit 33 is the diff bit (the
// opaque bit in punch-through blocks).
inline uint64_t EtcDifferential(int r, int g, int b, int dr, int dg, int db, int table1, int table2, bool bit33,
                                const std::array<int, 16>& indices)
{
    return Put(uint64_t(r), 59) | Put(uint64_t(dr & 7), 56) | Put(uint64_t(g), 51) | Put(uint64_t(dg & 7), 48) |
           Put(uint64_t(b), 43) | Put(uint64_t(db & 7), 40) | Put(uint64_t(table1), 37) | Put(uint64_t(table2), 34) |
           Put(bit33 ? 1u : 0u, 33) | EtcIndices(indices);
}

// Sets the free bits of a T, H or planar block so that the differential reading of red,
// green and blue gives the overflows that select the mode (-1: in range, 1: overflow, 0: any).
inline uint64_t SteerOverflows(uint64_t word, std::initializer_list<int> freeBits, int red, int green, int blue)
{
    auto check = [](uint64_t w, int baseLow, int deltaLow, int wanted) {
        const int base = int((w >> baseLow) & 31);
        const int delta = int((w >> deltaLow) & 7);
        const int sum = base + (delta >= 4 ? delta - 8 : delta);
        const bool overflow = sum < 0 || sum > 31;
        return wanted == 0 || (wanted > 0) == overflow;
    };
    const std::vector<int> bits(freeBits);
    for (uint32_t pattern = 0; pattern < (1u << bits.size()); ++pattern)
    {
        uint64_t candidate = word;
        for (size_t i = 0; i < bits.size(); ++i)
            candidate = (candidate & ~Put(1, bits[i])) | Put(uint64_t((pattern >> i) & 1), bits[i]);
        if (check(candidate, 59, 56, red) && check(candidate, 51, 48, green) && check(candidate, 43, 40, blue))
            return candidate;
    }
    return word;
}

// T mode: two 4-bit colours and a distance index, chosen by a red overflow.
inline uint64_t EtcT(int r1, int g1, int b1, int r2, int g2, int b2, int distance, const std::array<int, 16>& indices)
{
    const uint64_t word = Put(uint64_t(r1 >> 2), 59) | Put(uint64_t(r1 & 3), 56) | Put(uint64_t(g1), 52) | Put(uint64_t(b1), 48) |
                          Put(uint64_t(r2), 44) | Put(uint64_t(g2), 40) | Put(uint64_t(b2), 36) | Put(uint64_t(distance >> 1), 34) |
                          Put(1, 33) | Put(uint64_t(distance & 1), 32) | EtcIndices(indices);
    return SteerOverflows(word, {63, 62, 61, 58}, 1, 0, 0);
}

// H mode: two 4-bit colours and the top two bits of the distance index (the low bit is the
// order of the colours), chosen by a green overflow with red in range.
inline uint64_t EtcH(int r1, int g1, int b1, int r2, int g2, int b2, int distanceHigh, const std::array<int, 16>& indices)
{
    const uint64_t word = Put(uint64_t(r1), 59) | Put(uint64_t(g1 >> 1), 56) | Put(uint64_t(g1 & 1), 52) | Put(uint64_t(b1 >> 3), 51) |
                          Put(uint64_t(b1 & 7), 47) | Put(uint64_t(r2), 43) | Put(uint64_t(g2), 39) | Put(uint64_t(b2), 35) |
                          Put(uint64_t(distanceHigh >> 1), 34) | Put(1, 33) | Put(uint64_t(distanceHigh & 1), 32) | EtcIndices(indices);
    return SteerOverflows(word, {63, 55, 54, 53, 50}, -1, 1, 0);
}

// Planar mode: origin, horizontal and vertical colours (6-7-6 bits), chosen by a blue
// overflow with red and green in range.
inline uint64_t EtcPlanar(int ro, int go, int bo, int rh, int gh, int bh, int rv, int gv, int bv)
{
    const uint64_t word = Put(uint64_t(ro), 57) | Put(uint64_t(go >> 6), 56) | Put(uint64_t(go & 63), 49) |
                          Put(uint64_t(bo >> 5), 48) | Put(uint64_t((bo >> 3) & 3), 43) | Put(uint64_t(bo & 7), 39) |
                          Put(uint64_t(rh >> 1), 34) | Put(uint64_t(rh & 1), 32) | Put(uint64_t(gh), 25) | Put(uint64_t(bh), 19) |
                          Put(uint64_t(rv), 13) | Put(uint64_t(gv), 6) | Put(uint64_t(bv), 0) | Put(1, 33);
    return SteerOverflows(word, {63, 55, 47, 46, 45, 42}, -1, -1, 1);
}

// The 8-bit EAC definition: base, multiplier, table and a 3-bit index per pixel (raster order).
inline uint64_t EacBlock(int base, int multiplier, int table, const std::array<int, 16>& raster)
{
    uint64_t word = Put(uint64_t(base), 56) | Put(uint64_t(multiplier), 52) | Put(uint64_t(table), 48);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
            word |= Put(uint64_t(raster[size_t(y * 4 + x)]), 45 - 3 * (x * 4 + y));
    }
    return word;
}

// A PVRTC block: modulation word, then the colour word (low colour with the mode flag in
// bit 0, high colour above), both little-endian.
inline void AppendPvrtcBlock(std::vector<uint8_t>& out, uint32_t modulation, uint16_t high, uint16_t low, bool modeFlag)
{
    const uint32_t colours = uint32_t(high) << 16 | (low & 0xFFFEu) | (modeFlag ? 1u : 0u);
    for (uint32_t word : {modulation, colours})
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(word >> (8 * i)));
    }
}
// Opaque colours: 5-5-5 high, 5-5-4 low.
inline uint16_t PvrtcHighOpaque(int r, int g, int b) { return uint16_t(0x8000 | r << 10 | g << 5 | b); }
inline uint16_t PvrtcLowOpaque(int r, int g, int b4) { return uint16_t(0x8000 | r << 10 | g << 5 | b4 << 1); }

// An ASTC void-extent block of an LDR constant colour (16-bit unsigned normalised channels).
inline std::array<uint8_t, 16> AstcConstantBlock(uint16_t r, uint16_t g, uint16_t b, uint16_t a)
{
    std::array<uint8_t, 16> block{};
    block[0] = 0xFC;
    block[1] = 0xFD;
    for (int i = 2; i < 8; ++i)
        block[size_t(i)] = 0xFF;
    const uint16_t channels[4] = {r, g, b, a};
    for (int c = 0; c < 4; ++c)
    {
        block[size_t(8 + 2 * c)] = uint8_t(channels[c]);
        block[size_t(9 + 2 * c)] = uint8_t(channels[c] >> 8);
    }
    return block;
}
// A single-region BC6H block of mode code 3 (two 10-bit endpoints, stored as they are) with
// 4-bit pixel indices in raster order; pixel 0's index keeps only its low 3 bits.
inline std::array<uint8_t, 16> Bc6hDirectBlock(const std::array<int, 3>& first, const std::array<int, 3>& second,
                                               const std::array<int, 16>& indices)
{
    std::array<uint8_t, 16> block{};
    int position = 0;
    auto put = [&](uint32_t value, int count) {
        for (int i = 0; i < count; ++i, ++position)
            block[size_t(position >> 3)] |= uint8_t(((value >> i) & 1) << (position & 7));
    };
    put(3, 5);
    for (const auto* endpoint : {&first, &second})
        for (int channel : *endpoint)
            put(uint32_t(channel), 10);
    for (int i = 0; i < 16; ++i)
        put(uint32_t(indices[size_t(i)]), i == 0 ? 3 : 4);
    return block;
}
} // namespace texture_blocks
