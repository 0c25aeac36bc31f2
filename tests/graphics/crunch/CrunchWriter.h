/*
 * Turns whole blocks into the bytes of one CRN file, in two passes with the palettes in between.
 * The first pass splits the blocks into endpoints and linear selectors and stores them once each
 * in palettes, leaving palette indices per block. The palettes are then written as differences
 * between neighbouring entries, and the second pass writes the indices level by level. Tables,
 * palettes and levels go to separate bit streams, which are joined behind the header only once
 * their sizes are known. The bit layout and the order of symbols are a contract with the decoder,
 * so a change in either must be matched there.
 */
#pragma once
// A writer of CRN blobs for tests: it turns given DXT, BC4, BC5 and ETC blocks back into
// palettes and coded block streams, so decoding must give the same blocks. Every prefix
// code it writes gives all its symbols the same length.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace crn_writer
{
// Packs bits from the top of a byte downwards: Put(5, 3) on an empty writer leaves 0xA0. The
// unused low bits of the last byte stay zero, so a finished stream needs no flush.
class BitWriter
{
public:
    void Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            // A byte is added only when a bit needs it, so bytes.back() below exists and a stream
            // with nothing written stays empty.
            if (m_Bit == 0)
                bytes.push_back(0);
            bytes.back() = uint8_t(bytes.back() | ((value >> i) & 1) << (7 - m_Bit));
            m_Bit = (m_Bit + 1) & 7;
        }
    }
    std::vector<uint8_t> bytes;

private:
    int m_Bit = 0;
};

// N symbols, each coded by its own value in L bits.
struct FlatModel
{
    explicit FlatModel(uint32_t symbols) : count(symbols)
    {
        // Starts at 1, so a model with a single symbol still spends one bit per symbol. With 5
        // symbols the loop stops at 3, as 1 << 3 is the first power not below 5.
        length = 1;
        while ((1u << length) < count)
            ++length;
    }
    void Write(BitWriter& out) const
    {
        // The symbol count has 14 bits, so a palette indexed through a model may hold at most
        // 16383 entries. That also keeps the code length within 14. A count of zero ends the table
        // here.
        out.Put(count, 14);
        if (count == 0)
            return;
        // The symbol lengths are themselves prefix coded, so the lengths of that inner code come
        // first. As the 21 of them are equal, the order in which a reader assigns them makes no
        // difference.
        out.Put(21, 5);
        for (int i = 0; i < 21; ++i)
            out.Put(5, 3); // every code-length symbol in 5 bits: symbol s is code s
        for (uint32_t i = 0; i < count; ++i)
            out.Put(uint32_t(length), 5);
    }
    // The symbol must be below count; this is not checked, and higher bits would be dropped
    // silently by Put.
    void Encode(BitWriter& out, uint32_t symbol) const { out.Put(symbol, length); }
    uint32_t count;
    int length;
};

struct Blob
{
    // Selects which halves a block has, their offsets and the block size in Write.
    uint32_t format = 0; // block format of the header
    // Size of level 0 in pixels; Write halves it per level. The face count goes only into the
    // header, while the streams follow the levels vector, so the two must agree.
    uint32_t width = 0, height = 0, faces = 1;
    uint32_t user0 = 1;
    // levels[level][face]: the level's blocks, row by row.
    std::vector<std::vector<std::vector<uint8_t>>> levels;
};

// Returns the position of value in the palette and appends it on first sight, so entries stand in
// order of first use and duplicates share one. The palette and lookup must be used as a pair,
// since the map stores positions in that vector.
template<typename T>
uint32_t IndexOf(std::vector<T>& palette, std::map<T, uint32_t>& lookup, T value)
{
    auto it = lookup.find(value);
    if (it != lookup.end())
        return it->second;
    lookup.emplace(value, uint32_t(palette.size()));
    palette.push_back(value);
    return uint32_t(palette.size() - 1);
}

inline uint32_t Load32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// DXT1 selector word back to linear 2-bit selectors.
inline uint32_t DxtLinear(uint32_t word)
{
    // DXT1 stores the two endpoints as codes 0 and 1 and the blends between them as 2 and 3.
    // Linear order runs from the first endpoint to the second, so code 1 becomes 3 and code 2
    // becomes 1.
    static constexpr uint32_t kInverse[4] = {0, 3, 1, 2};
    uint32_t out = 0;
    for (int i = 0; i < 16; ++i)
        out |= kInverse[(word >> (2 * i)) & 3] << (2 * i);
    return out;
}

// DXT5 alpha selector field (6 bytes) back to linear 3-bit selectors.
inline uint64_t AlphaLinear(const uint8_t* field)
{
    // The same reordering for eight values: code 1, the second endpoint, moves to the end as 7,
    // and the codes from 2 up each drop by one.
    static constexpr uint64_t kInverse[8] = {0, 7, 1, 2, 3, 4, 5, 6};
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(field[i]) << (8 * i);
    uint64_t out = 0;
    for (int i = 0; i < 16; ++i)
        out |= kInverse[(bits >> (3 * i)) & 7] << (3 * i);
    return out;
}

// ETC selector indices (standard block layout) back to linear selectors for a flip bit.
inline uint32_t EtcLinear(const uint8_t* block, uint32_t flip)
{
    // Linear order runs from the most negative modifier to the most positive. Indices 3 and 2 are
    // the large and small negative ones and become 0 and 1; indices 0 and 1 are the positive ones
    // and become 2 and 3.
    static constexpr uint32_t kInverse[4] = {2, 3, 1, 0};
    const uint32_t msb = uint32_t(block[4]) << 8 | block[5];
    const uint32_t lsb = uint32_t(block[6]) << 8 | block[7];
    uint32_t out = 0;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            // ETC numbers pixels down the columns. With flip set this reads them upright; without
            // it the block is transposed, so output pixel (1, 0) reads bit 1, which is column 0,
            // row 1. Either way the first two output rows belong to the first sub-block.
            const uint32_t p = flip ? 4 * x + y : x + 4 * y;
            const uint32_t index = ((msb >> p) & 1) << 1 | ((lsb >> p) & 1);
            out |= kInverse[index] << (2 * (4 * y + x));
        }
    return out;
}

// EAC selector field back to linear 3-bit selectors (column order when flip is set).
inline uint64_t EacLinear(const uint8_t* field, uint32_t flip)
{
    // Codes 0 to 3 are negative modifiers of growing size, so they are reversed to make 0 the
    // lowest; codes 4 to 7 already rise.
    static constexpr uint64_t kInverse[8] = {3, 2, 1, 0, 4, 5, 6, 7};
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits = bits << 8 | field[i];
    uint64_t out = 0;
    for (uint32_t i = 0; i < 16; ++i)
    {
        const uint32_t x = i % 4, y = i / 4;
        // The first pixel sits in the top three bits, 47 to 45, hence the shift from 45 down. The
        // transposition must match EtcLinear, because a block has one flip bit for both its colour
        // and its alpha.
        const uint32_t position = flip ? 3 * (4 * x + y) : 3 * i;
        out |= kInverse[(bits >> (45 - position)) & 7] << (3 * i);
    }
    return out;
}

// ETC endpoints (r | g << 8 | b << 16 | table << 24) of a block.
inline void EtcEndpoints(const uint8_t* block, uint32_t& first, uint32_t& second)
{
    const bool differential = (block[3] & 2) != 0;
    first = uint32_t(block[3] >> 5) << 24;
    second = uint32_t((block[3] >> 2) & 7) << 24;
    for (int k = 0; k < 3; ++k)
    {
        uint32_t c1, c2;
        if (differential)
        {
            c1 = block[k] >> 3;
            // The low three bits are a signed delta from -4 to 3: bits 110 give 6 - 8 = -2. The
            // second colour wraps within 5 bits.
            const int delta = int(block[k] & 7) - ((block[k] & 4) ? 8 : 0);
            c2 = uint32_t(int(c1) + delta) & 31;
        }
        else
        {
            // Four-bit colours are doubled to share the 5-bit palette with differential ones, so 9
            // is stored as 18.
            c1 = uint32_t(block[k] >> 4) << 1;
            c2 = uint32_t(block[k] & 15) << 1;
        }
        first |= c1 << (8 * k);
        second |= c2 << (8 * k);
    }
}

// Writes the low bytes of value, highest first, over existing bytes. The vector must already reach
// at + bytes, and a value too large for the field loses its top bytes.
inline void PutBE(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + size_t(i)] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

inline std::vector<uint8_t> Write(const Blob& blob)
{
    const uint32_t f = blob.format;
    const bool etc = f >= 10 && f <= 12;
    const bool hasColor = f == 0 || (f >= 2 && f <= 6) || etc;
    const bool hasAlpha = f != 0 && f != 10 && f != 11;
    const uint32_t bytesPerBlock = f == 0 || f == 9 || f == 10 || f == 11 ? 8 : 16;
    // Formats 7 and 8 consist of two alpha blocks of 8 bytes and no colour; the two share one
    // endpoint palette and one selector palette.
    const int alphaBlocks = f == 7 || f == 8 ? 2 : hasAlpha ? 1 : 0;
    const size_t alphaOffset = 0;
    // Where a block has both parts, the alpha comes first and the colour takes the second 8 bytes.
    const size_t colorOffset = etc ? (f == 12 ? 8 : 0) : (hasAlpha ? 8 : 0);

    std::vector<uint32_t> colorEndpoints, colorSelectors;
    std::vector<uint16_t> alphaEndpoints;
    std::vector<uint64_t> alphaSelectors;
    std::map<uint32_t, uint32_t> ceLookup, csLookup;
    std::map<uint16_t, uint32_t> aeLookup;
    std::map<uint64_t, uint32_t> asLookup;

    struct BlockIndices
    {
        // These defaults also describe padding blocks outside the image: palette entry 0
        // throughout, with flip set.
        uint32_t e1 = 0, e2 = 0, selector = 0, flip = 1;
        uint32_t alpha[2] = {0, 0}, alphaSelector[2] = {0, 0};
    };
    // indices[level][face][block]
    std::vector<std::vector<std::vector<BlockIndices>>> indices(blob.levels.size());
    for (size_t level = 0; level < blob.levels.size(); ++level)
    {
        for (const std::vector<uint8_t>& blocks : blob.levels[level])
        {
            std::vector<BlockIndices> out;
            // Only whole blocks are read; leftover bytes at the end of a face are ignored.
            for (size_t at = 0; at + bytesPerBlock <= blocks.size(); at += bytesPerBlock)
            {
                const uint8_t* block = blocks.data() + at;
                BlockIndices b;
                if (etc)
                {
                    const uint8_t* color = block + colorOffset;
                    b.flip = color[3] & 1;
                    uint32_t first, second;
                    EtcEndpoints(color, first, second);
                    b.e1 = IndexOf(colorEndpoints, ceLookup, first);
                    b.e2 = IndexOf(colorEndpoints, ceLookup, second);
                    b.selector = IndexOf(colorSelectors, csLookup, EtcLinear(color, b.flip));
                    if (f == 12)
                    {
                        b.alpha[0] = IndexOf(alphaEndpoints, aeLookup, uint16_t(block[0] | block[1] << 8));
                        b.alphaSelector[0] = IndexOf(alphaSelectors, asLookup, EacLinear(block + 2, b.flip));
                    }
                }
                else
                {
                    if (hasColor)
                    {
                        b.e1 = IndexOf(colorEndpoints, ceLookup, Load32(block + colorOffset));
                        b.selector = IndexOf(colorSelectors, csLookup, DxtLinear(Load32(block + colorOffset + 4)));
                    }
                    for (int a = 0; a < alphaBlocks; ++a)
                    {
                        const uint8_t* alpha = block + alphaOffset + 8 * a;
                        b.alpha[a] = IndexOf(alphaEndpoints, aeLookup, uint16_t(alpha[0] | alpha[1] << 8));
                        b.alphaSelector[a] = IndexOf(alphaSelectors, asLookup, AlphaLinear(alpha + 2));
                    }
                }
                out.push_back(b);
            }
            indices[level].push_back(out);
        }
    }

    // Tables: the reference model, then the colour and alpha index models.
    const uint32_t ce = uint32_t(colorEndpoints.size()), cs = uint32_t(colorSelectors.size());
    const uint32_t ae = uint32_t(alphaEndpoints.size()), as = uint32_t(alphaSelectors.size());
    // The index models need the final palette sizes, so they can be built only after the pass over
    // every level and face.
    const FlatModel reference(256), colorDelta(ce), colorSel(cs), alphaDelta(ae), alphaSel(as);
    BitWriter tables;
    reference.Write(tables);
    // An empty palette gets no models at all, not even empty ones; the palette streams below
    // follow the same condition.
    if (ce != 0)
    {
        colorDelta.Write(tables);
        colorSel.Write(tables);
    }
    if (ae != 0)
    {
        alphaDelta.Write(tables);
        alphaSel.Write(tables);
    }

    BitWriter cePalette, csPalette, aePalette, asPalette;
    if (ce != 0)
    {
        if (etc)
        {
            const FlatModel model(32);
            model.Write(cePalette);
            uint32_t previous = 0;
            for (uint32_t v : colorEndpoints)
            {
                // The three colour parts and the table number are coded as differences modulo 32,
                // through one model. A part going from 30 to 3 is coded as (3 - 30) & 31 = 5.
                for (int k = 0; k < 4; ++k)
                    model.Encode(cePalette, (((v >> (8 * k)) & 31) - ((previous >> (8 * k)) & 31)) & 31);
                previous = v;
            }
        }
        else
        {
            const FlatModel a(32), b(64);
            a.Write(cePalette);
            b.Write(cePalette);
            uint32_t previous[6] = {};
            for (uint32_t v : colorEndpoints)
            {
                // Red, green and blue of the first 5:6:5 colour, held in the low 16 bits, then
                // those of the second. Green has 6 bits, so positions 1 and 4 use the 64-symbol
                // model and wrap at 64.
                const uint32_t comp[6] = {(v >> 11) & 31, (v >> 5) & 63, v & 31, (v >> 27) & 31, (v >> 21) & 63, (v >> 16) & 31};
                for (int k = 0; k < 6; ++k)
                {
                    const uint32_t modulo = k == 1 || k == 4 ? 64 : 32;
                    (k == 1 || k == 4 ? b : a).Encode(cePalette, (comp[k] - previous[k]) & (modulo - 1));
                    previous[k] = comp[k];
                }
            }
        }
        const FlatModel nibbles(16);
        nibbles.Write(csPalette);
        uint32_t previous = 0;
        for (uint32_t v : colorSelectors)
        {
            // Selectors change by XOR, not by subtraction, so no carry crosses pixels. A nibble
            // covers two pixels, lowest first; the alpha selectors below do the same with 6 bits
            // for two 3-bit pixels.
            for (int k = 0; k < 8; ++k)
                nibbles.Encode(csPalette, ((v ^ previous) >> (4 * k)) & 15);
            previous = v;
        }
    }
    if (ae != 0)
    {
        const FlatModel bytes(256);
        bytes.Write(aePalette);
        uint32_t previous0 = 0, previous1 = 0;
        for (uint16_t v : alphaEndpoints)
        {
            bytes.Encode(aePalette, ((v & 255) - previous0) & 255);
            bytes.Encode(aePalette, ((v >> 8) - previous1) & 255);
            previous0 = v & 255;
            previous1 = v >> 8;
        }
        const FlatModel sixBits(64);
        sixBits.Write(asPalette);
        uint64_t previous = 0;
        for (uint64_t v : alphaSelectors)
        {
            for (int k = 0; k < 8; ++k)
                sixBits.Encode(asPalette, uint32_t(((v ^ previous) >> (6 * k)) & 63));
            previous = v;
        }
    }

    // Level streams: every block codes its indices anew (reference code 0).
    std::vector<BitWriter> levelStreams(blob.levels.size());
    for (size_t level = 0; level < blob.levels.size(); ++level)
    {
        BitWriter& out = levelStreams[level];
        const uint32_t w = std::max(1u, blob.width >> level), h = std::max(1u, blob.height >> level);
        const uint32_t bx = (w + 3) / 4, by = (h + 3) / 4;
        // Blocks are coded in groups of 2 x 2, so odd counts are rounded up: a width of 20 pixels
        // gives 5 blocks and 6 coded columns.
        const uint32_t ex = (bx + 1) & ~1u, ey = (by + 1) & ~1u;
        // The running indices restart at zero for a level but carry over from one face to the
        // next.
        uint32_t running = 0, runningAlpha[2] = {0, 0};
        for (size_t face = 0; face < indices[level].size(); ++face)
        {
            const std::vector<BlockIndices>& blocks = indices[level][face];
            auto at = [&](uint32_t x, uint32_t y) {
                // Padding blocks take part in the running index like real ones, so they must be
                // coded in full to keep the later differences right.
                return x < bx && y < by && size_t(y * bx + x) < blocks.size() ? blocks[y * bx + x] : BlockIndices();
            };
            for (uint32_t y = 0; y < ey; ++y)
            {
                for (uint32_t x = 0; x < ex; ++x)
                {
                    const BlockIndices b = at(x, y);
                    if (etc)
                    {
                        auto code = [](const BlockIndices& block) { return block.flip ? 4u : 8u; };
                        if ((y & 1) == 0)
                        {
                            // One symbol serves a block and the one below it, so odd rows write
                            // none. Each 4-bit code is split, low halves first: flip set above (4)
                            // and clear below (8) gives 1 << 4 | 2 << 6 = 144.
                            const uint32_t mine = code(b), below = code(at(x, y + 1));
                            reference.Encode(out, (mine & 3) | (below & 3) << 2 | (mine >> 2) << 4 | (below >> 2) << 6);
                        }
                        // Adding ce first keeps the unsigned difference from going below zero.
                        // With 10 entries, a running index of 7 and a new index of 2, the symbol
                        // is (2 + 10 - 7) % 10 = 5.
                        colorDelta.Encode(out, (b.e1 + ce - running) % ce);
                        if (f == 12)
                            alphaDelta.Encode(out, (b.alpha[0] + ae - runningAlpha[0]) % ae);
                        colorSel.Encode(out, b.selector);
                        if (f == 12)
                            alphaSel.Encode(out, b.alphaSelector[0]);
                        // The second endpoint is coded relative to the first of the same block,
                        // after the selectors, and it is the one the next block starts from.
                        colorDelta.Encode(out, (b.e2 + ce - b.e1) % ce);
                        running = b.e2;
                        runningAlpha[0] = b.alpha[0];
                        continue;
                    }
                    // One symbol covers the whole 2 x 2 group, so it is written only at the
                    // group's top left block.
                    if ((y & 1) == 0 && (x & 1) == 0)
                        reference.Encode(out, 0);
                    if (hasColor)
                    {
                        colorDelta.Encode(out, (b.e1 + ce - running) % ce);
                        running = b.e1;
                    }
                    // The endpoint indices of a block, colour then alpha, precede its selector
                    // indices. Selector indices are coded as they are, without a running value.
                    for (int a = 0; a < alphaBlocks; ++a)
                    {
                        alphaDelta.Encode(out, (b.alpha[a] + ae - runningAlpha[a]) % ae);
                        runningAlpha[a] = b.alpha[a];
                    }
                    if (hasColor)
                        colorSel.Encode(out, b.selector);
                    for (int a = 0; a < alphaBlocks; ++a)
                        alphaSel.Encode(out, b.alphaSelector[a]);
                }
            }
        }
    }

    // Header, then the streams in order.
    const uint32_t levelCount = uint32_t(blob.levels.size());
    // The level offsets end the header, at 4 bytes a level, and room for one is kept even when
    // there are no levels.
    const uint32_t headerSize = 70 + 4 * std::max(levelCount, 1u);
    std::vector<uint8_t> data(headerSize, 0);
    auto append = [&](const BitWriter& stream) {
        // The offset must be taken before the insertion, as it is where the stream will begin.
        const uint32_t offset = uint32_t(data.size());
        data.insert(data.end(), stream.bytes.begin(), stream.bytes.end());
        return offset;
    };
    const uint32_t tablesOffset = append(tables);
    const uint32_t ceOffset = append(cePalette), csOffset = append(csPalette);
    const uint32_t aeOffset = append(aePalette), asOffset = append(asPalette);
    std::vector<uint32_t> levelOffsets;
    for (const BitWriter& stream : levelStreams)
    {
        levelOffsets.push_back(uint32_t(data.size()));
        data.insert(data.end(), stream.bytes.begin(), stream.bytes.end());
        data.push_back(0); // never empty
    }
    data[0] = 0x48;
    data[1] = 0x78;
    PutBE(data, 2, headerSize, 2);
    // The total size is final only after the last level has been appended. Header bytes that are
    // not set here keep the zero from the vector's construction.
    PutBE(data, 6, uint32_t(data.size()), 4);
    PutBE(data, 12, blob.width, 2);
    PutBE(data, 14, blob.height, 2);
    data[16] = uint8_t(levelCount);
    data[17] = uint8_t(blob.faces);
    data[18] = uint8_t(f);
    PutBE(data, 25, blob.user0, 4);
    // A palette record takes 8 bytes: offset in 3, byte size in 3 and entry count in 2. An unused
    // palette is marked by a size and count of zero, though its offset is still filled in.
    auto palette = [&](size_t at, uint32_t offset, const BitWriter& stream, uint32_t count) {
        PutBE(data, at, offset, 3);
        PutBE(data, at + 3, uint32_t(stream.bytes.size()), 3);
        PutBE(data, at + 6, count, 2);
    };
    palette(33, ceOffset, cePalette, ce);
    palette(41, csOffset, csPalette, cs);
    palette(49, aeOffset, aePalette, ae);
    palette(57, asOffset, asPalette, as);
    // The table size has only 2 bytes, so the models together must stay below 65536 bytes.
    PutBE(data, 65, uint32_t(tables.bytes.size()), 2);
    PutBE(data, 67, tablesOffset, 3);
    for (uint32_t i = 0; i < levelCount; ++i)
        PutBE(data, 70 + 4 * i, levelOffsets[i], 4);
    return data;
}
} // namespace crn_writer
