/*
 * Unpacks a compressed texture file into GPU-ready DXT or ETC blocks, one mip level per call.
 * Opening parses the header, reads the prefix-code models and decodes the palettes of endpoints
 * and selectors, with the selectors already in the bit layout of the target blocks. Decoding a
 * level then reads palette indices from that level's bit stream and writes out the entries they
 * pick. The context keeps a pointer to the caller's data, so that memory must stay in place until
 * the context is closed. A decode also writes the context's row buffer, so two threads must not
 * decode from one context at once.
 */
#include "graphics/crunch/CrunchDecoder.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace crnd
{
namespace
{
constexpr uint32_t kContextMarker = 0x1EF9CABD;
// The fixed fields end at byte 70, and the table of 4-byte level offsets that follows needs at
// least one entry.
constexpr uint32_t kMinHeaderSize = 74;
constexpr size_t kMaxAllocation = 0x7FFF0000;

// Every failure names the decoder's one assertion site, as the decoder has always reported.
constexpr const char* kAssertionFile = "External/TextureCompressors/Crunch/inc/crn_decomp";
constexpr unsigned kAssertionLine = 2011;

void ReportFailure(const char* text)
{
    char message[256];
    std::snprintf(message, sizeof(message), "%s(%u): Assertion failure: \"%s\"\n", kAssertionFile, kAssertionLine, text);
    std::puts(message);
}

// Serves as malloc, realloc and free in one: a null block allocates, size zero frees, anything
// else resizes. A block that may not move is not resized at all; the call returns null and leaves
// it as it was. The reported size is what the heap reserved, which can exceed the request.
void* DefaultRealloc(void* block, size_t size, size_t* actualSize, bool movable, void*)
{
    void* result = nullptr;
    if (block == nullptr)
        result = std::malloc(size);
    else if (size == 0)
    {
        std::free(block);
        result = nullptr;
    }
    else if (movable)
        result = std::realloc(block, size);
    if (actualSize != nullptr)
        *actualSize = result != nullptr ? malloc_usable_size(result) : 0;
    return result;
}

// Read by each allocation call when it runs, so a custom function has to be set before a context
// is opened and stay set until it is closed. Of a context, only the Context object itself comes
// from here; its vectors use the ordinary C++ heap.
crnd_realloc_func g_Realloc = &DefaultRealloc;
void* g_ReallocUserData = nullptr;

uint32_t ReadBE(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

// The byte range of one palette's stream in the file and the number of entries it yields. The
// count is read from two bytes, so a palette index fits the 16-bit slots of the row buffer.
struct PaletteDesc
{
    uint32_t offset;
    uint32_t size;
    uint32_t count;
};

struct Header
{
    uint32_t headerSize, dataSize, width, height, levels, faces, format, user0, user1;
    PaletteDesc colorEndpoints, colorSelectors, alphaEndpoints, alphaSelectors;
    uint32_t tablesSize, tablesOffset;
};

// The stated data size may be smaller than the buffer but not larger. A failure after the first
// two bytes leaves h partly filled, so callers must not use it then.
bool ReadHeader(const void* data, uint32_t size, Header& h)
{
    if (data == nullptr || size < kMinHeaderSize)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (p[0] != 0x48 || p[1] != 0x78)
        return false;
    h.headerSize = ReadBE(p + 2, 2);
    h.dataSize = ReadBE(p + 6, 4);
    if (h.headerSize < kMinHeaderSize || h.dataSize > size)
        return false;
    h.width = ReadBE(p + 12, 2);
    h.height = ReadBE(p + 14, 2);
    h.levels = p[16];
    h.faces = p[17];
    h.format = p[18];
    h.user0 = ReadBE(p + 25, 4);
    h.user1 = ReadBE(p + 29, 4);
    // A descriptor takes 8 bytes: 3 for the offset, 3 for the size and 2 for the count. The four
    // therefore start at 33, 41, 49 and 57, and the tables' fields follow at 65.
    auto palette = [&](int at) { return PaletteDesc{ReadBE(p + at, 3), ReadBE(p + at + 3, 3), ReadBE(p + at + 6, 2)}; };
    h.colorEndpoints = palette(33);
    h.colorSelectors = palette(41);
    h.alphaEndpoints = palette(49);
    h.alphaSelectors = palette(57);
    h.tablesSize = ReadBE(p + 65, 2);
    h.tablesOffset = ReadBE(p + 67, 3);
    return true;
}

uint32_t BytesPerBlock(uint32_t format) { return format == 0 || format == 9 || format == 10 || format == 11 ? 8 : 16; }
bool IsEtcFormat(uint32_t format) { return format >= 10 && format <= 12; }

// MSB-first bits; past the end of the stream every bit is zero.
class BitReader
{
public:
    void Start(const uint8_t* data, uint32_t size)
    {
        m_Data = data;
        m_Size = size;
        m_Bit = 0;
    }
    uint32_t Bits(int count)
    {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i)
            v = v << 1 | Bit();
        return v;
    }
    uint32_t Bit()
    {
        // Bit 0 is the top bit of the first byte: position 10 takes byte 1 and shifts it right by
        // 5.
        const uint64_t byte = m_Bit >> 3;
        const uint32_t bit = byte < m_Size ? (m_Data[byte] >> (7 - (m_Bit & 7))) & 1 : 0;
        ++m_Bit;
        return bit;
    }

private:
    const uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    // Counted in 64 bits because bit positions in a buffer larger than 512 MB no longer fit in 32.
    uint64_t m_Bit = 0;
};

// A canonical prefix code read length by length.
class Model
{
public:
    // Codes are handed out by length and, within a length, by symbol. Lengths {1, 2, 2} give the
    // codes 0, 10 and 11, with m_First[2] = 2 and m_Index[2] = 1. Length 0 means the symbol has no
    // code. An incomplete set is accepted, and Decode then fails on the codes left over.
    bool Build(const std::vector<uint8_t>& lengths)
    {
        m_Count = uint32_t(lengths.size());
        std::fill(std::begin(m_PerLength), std::end(m_PerLength), 0u);
        for (uint8_t l : lengths)
        {
            if (l > 16)
                return false;
            ++m_PerLength[l];
        }
        m_Symbols.clear();
        for (int l = 1; l <= 16; ++l)
            for (uint32_t s = 0; s < m_Count; ++s)
                if (lengths[s] == l)
                    m_Symbols.push_back(s);
        uint32_t code = 0, index = 0;
        for (int l = 1; l <= 16; ++l)
        {
            m_First[l] = code;
            m_Index[l] = index;
            // Length l has only 1 << l codes. Two symbols of length 1 bring code to 4 at length 2,
            // so a further symbol of length 2 would need a fifth code and is refused.
            if (code + m_PerLength[l] > (1u << l))
                return false; // over-subscribed
            code = (code + m_PerLength[l]) << 1;
            index += m_PerLength[l];
        }
        return true;
    }
    uint32_t Count() const { return m_Count; }
    // False for an empty model or a code that matches no symbol.
    bool Decode(BitReader& bits, uint32_t& symbol) const
    {
        if (m_Symbols.empty())
            return false;
        uint32_t code = 0;
        for (int l = 1; l <= 16; ++l)
        {
            code = code << 1 | bits.Bit();
            // The subtraction is unsigned, so a code below the first of this length wraps to a
            // huge number and fails the same comparison that checks the upper end.
            if (code - m_First[l] < m_PerLength[l])
            {
                symbol = m_Symbols[m_Index[l] + code - m_First[l]];
                return true;
            }
        }
        return false;
    }

private:
    uint32_t m_Count = 0;
    uint32_t m_PerLength[17] = {};
    uint32_t m_First[17] = {};
    uint32_t m_Index[17] = {};
    std::vector<uint32_t> m_Symbols;
};

// A model is stored as a list of code lengths that is itself prefix-coded: a 14-bit symbol count,
// a 5-bit count of length codes, their 3-bit lengths, then the run-length coded list. A symbol
// count of zero succeeds with an empty model; the failure comes later, if something decodes with
// it.
bool ReadModel(BitReader& bits, Model& model)
{
    const uint32_t n = bits.Bits(14);
    if (n == 0)
        return model.Build({});
    const uint32_t k = bits.Bits(5);
    if (k < 1 || k > 21)
        return false;
    static constexpr uint8_t kOrder[21] = {17, 18, 19, 20, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15, 16};
    std::vector<uint8_t> codeLengths(21, 0);
    // Lengths arrive in kOrder and those not sent stay 0, so a small k leaves out the symbols at
    // the end of that order.
    for (uint32_t i = 0; i < k; ++i)
        codeLengths[kOrder[i]] = uint8_t(bits.Bits(3));
    Model lengthModel;
    if (!lengthModel.Build(codeLengths))
        return false;
    std::vector<uint8_t> lengths;
    lengths.reserve(n);
    while (lengths.size() < n)
    {
        uint32_t s;
        if (!lengthModel.Decode(bits, s) || s > 20)
            return false;
        if (s <= 16)
        {
            lengths.push_back(uint8_t(s));
            continue;
        }
        uint32_t run;
        uint8_t value = 0;
        // 17 and 18 stand for runs of zeros, 3 to 10 and 11 to 138 long. 19 and 20 repeat the
        // previous length 3 to 6 or 7 to 70 times, so a previous length must exist and be
        // non-zero.
        if (s == 17)
            run = 3 + bits.Bits(3);
        else if (s == 18)
            run = 11 + bits.Bits(7);
        else
        {
            if (lengths.empty() || lengths.back() == 0)
                return false;
            value = lengths.back();
            run = s == 19 ? 3 + bits.Bits(2) : 7 + bits.Bits(6);
        }
        // A run has to end within the n lengths. The subtraction cannot wrap, because the loop
        // runs only while the list is shorter than n.
        if (run > n - lengths.size())
            return false;
        lengths.insert(lengths.end(), run, value);
    }
    return model.Build(lengths);
}

// OpenContext fills the models and palettes, and level decodes only read them, so levels can be
// decoded in any order. rowBuffer is scratch space for a level decode.
struct Context
{
    uint32_t marker;
    const uint8_t* data;
    uint32_t size;
    Header header;
    Model reference, colorDelta, alphaDelta, colorSelectorIndex, alphaSelectorIndex;
    std::vector<uint32_t> colorEndpoints;
    std::vector<uint32_t> colorSelectors; // ETC: two words per entry
    std::vector<uint16_t> alphaEndpoints;
    std::vector<uint16_t> alphaSelectors; // three words per entry; format 12: six
    std::vector<uint16_t> rowBuffer;      // four slots per entry
};

bool StartStream(const Context& c, BitReader& bits, uint32_t offset, uint32_t size)
{
    if (uint64_t(offset) + size > c.size)
        return false;
    bits.Start(c.data + offset, size);
    return true;
}

bool DecodeColorEndpoints(Context& c, BitReader& bits)
{
    const uint32_t count = c.header.colorEndpoints.count;
    c.colorEndpoints.resize(count);
    if (IsEtcFormat(c.header.format))
    {
        Model model;
        if (!ReadModel(bits, model))
            return false;
        uint32_t value = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            for (int k = 0; k < 4; ++k)
            {
                uint32_t s;
                if (!model.Decode(bits, s))
                    return false;
                value += s << (8 * k);
            }
            // Each byte is a running sum kept to 5 bits: a byte at 30 plus a delta of 5 becomes 35
            // and is masked to 3. Bytes 0 to 2 are colour components and byte 3 is the intensity
            // table. The mask lets table numbers up to 31 through, so DecodeEtcLevel checks them
            // against 7.
            value &= 0x1F1F1F1F;
            c.colorEndpoints[i] = value;
        }
        return true;
    }
    Model a, b;
    if (!ReadModel(bits, a) || !ReadModel(bits, b))
        return false;
    // Two RGB565 colours, each component a running sum modulo its range. The 6-bit components, k =
    // 1 and 4, have a model of their own. The first colour goes into the low 16 bits: components
    // 31, 0 and 0 give 0xF800 there.
    uint32_t comp[6] = {};
    static constexpr uint32_t kModulo[6] = {32, 64, 32, 32, 64, 32};
    for (uint32_t i = 0; i < count; ++i)
    {
        for (int k = 0; k < 6; ++k)
        {
            uint32_t s;
            if (!(k == 1 || k == 4 ? b : a).Decode(bits, s))
                return false;
            comp[k] = (comp[k] + s) % kModulo[k];
        }
        c.colorEndpoints[i] = comp[0] << 11 | comp[1] << 5 | comp[2] | comp[3] << 27 | comp[4] << 21 | comp[5] << 16;
    }
    return true;
}

// Turns 16 two-bit selectors, stored row by row from the low bits, into the selector word of an
// ETC block. kEtcIndex maps the linear order, darkest first, to ETC's codes, in which 3 and 2 are
// the negative modifiers. The transposed form swaps rows and columns.
uint32_t EtcSelectorWord(uint32_t linear, bool transposed)
{
    static constexpr uint32_t kEtcIndex[4] = {3, 2, 0, 1};
    uint32_t word = 0;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            const uint32_t index = kEtcIndex[(linear >> (2 * (4 * y + x))) & 3];
            const uint32_t p = transposed ? x + 4 * y : 4 * x + y;
            // ETC stores this word big-endian with the high index bits in its upper half. Swapping
            // the bytes here lets a little-endian Store32 write it as it is: pixel 0 has its high
            // bit at 8 and its low bit at 24.
            const uint32_t at = (p + 8) % 16;
            word |= (index >> 1) << at | (index & 1) << (16 + at);
        }
    return word;
}

bool DecodeColorSelectors(Context& c, BitReader& bits)
{
    const uint32_t count = c.header.colorSelectors.count;
    Model model;
    if (!ReadModel(bits, model))
        return false;
    const bool etc = IsEtcFormat(c.header.format);
    c.colorSelectors.resize(size_t(count) * (etc ? 2 : 1));
    uint32_t w = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        for (int k = 0; k < 8; ++k)
        {
            uint32_t s;
            if (!model.Decode(bits, s))
                return false;
            // w is not reset between entries, so an entry is coded as its difference from the one
            // before. A symbol covers 4 bits, the selectors of two pixels.
            w ^= s << (4 * k);
        }
        // Outside ETC, the linear selectors 0, 1, 2, 3 become DXT's 0, 2, 3, 1, since DXT gives
        // its two end colours the numbers 0 and 1. For the pair 01, w ^ (w << 1) sets the high bit
        // and w >> 1 clears the low one, giving 2.
        if (etc)
        {
            // An entry may be used by blocks of either orientation, so both words are prepared.
            // DecodeEtcLevel adds the block's flip bit to the index to choose one.
            c.colorSelectors[2 * i] = EtcSelectorWord(w, true);
            c.colorSelectors[2 * i + 1] = EtcSelectorWord(w, false);
        }
        else
            c.colorSelectors[i] = ((w ^ (w << 1)) & 0xAAAAAAAAu) | ((w >> 1) & 0x55555555u);
    }
    return true;
}

bool DecodeAlphaEndpoints(Context& c, BitReader& bits)
{
    const uint32_t count = c.header.alphaEndpoints.count;
    Model model;
    if (!ReadModel(bits, model))
        return false;
    c.alphaEndpoints.resize(count);
    uint32_t first = 0, second = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t s0, s1;
        if (!model.Decode(bits, s0) || !model.Decode(bits, s1))
            return false;
        // Both ends are running sums modulo 256: 250 plus a delta of 10 gives 4.
        first = (first + s0) & 0xFF;
        second = (second + s1) & 0xFF;
        c.alphaEndpoints[i] = uint16_t(first | second << 8);
    }
    return true;
}

// Writes three bits from a position counted from the top of the first byte. It only sets bits, so
// the field must start zeroed. Value 5 at position 6 sets the lowest but one bit of byte 0 and the
// top bit of byte 1.
void PutBitsMsbFirst(uint8_t* field, uint32_t position, uint32_t value)
{
    for (int b = 0; b < 3; ++b)
    {
        const uint32_t bit = (value >> (2 - b)) & 1;
        const uint32_t at = position + uint32_t(b);
        field[at >> 3] |= uint8_t(bit << (7 - (at & 7)));
    }
}

bool DecodeAlphaSelectors(Context& c, BitReader& bits)
{
    const uint32_t count = c.header.alphaSelectors.count;
    Model model;
    if (!ReadModel(bits, model))
        return false;
    if (c.header.format == 12)
    {
        c.alphaSelectors.resize(size_t(count) * 6);
        // Each running byte holds two neighbouring pixels, 3 bits each, and carries over from
        // entry to entry. The even pixel reads the symbol and takes the low 3 bits; the odd one
        // after it takes the next 3 without reading.
        uint8_t running[8] = {};
        static constexpr uint32_t kEacIndex[8] = {3, 2, 1, 0, 4, 5, 6, 7};
        for (uint32_t e = 0; e < count; ++e)
        {
            uint8_t fields[12] = {};
            for (uint32_t i = 0; i < 16; ++i)
            {
                uint32_t v;
                if ((i & 1) == 0)
                {
                    uint32_t s;
                    if (!model.Decode(bits, s))
                        return false;
                    running[i / 2] = uint8_t(running[i / 2] ^ s);
                    v = running[i / 2] & 7;
                }
                else
                    v = (running[i / 2] >> 3) & 7;
                const uint32_t index = kEacIndex[v];
                const uint32_t x = i % 4, y = i / 4;
                // The selectors are written twice, row by row for flip 0 and column by column for
                // flip 1, so that a block can copy the half it needs.
                PutBitsMsbFirst(fields, 3 * i, index);
                PutBitsMsbFirst(fields + 6, 3 * (4 * x + y), index);
            }
            std::memcpy(&c.alphaSelectors[size_t(e) * 6], fields, 12);
        }
        return true;
    }
    c.alphaSelectors.resize(size_t(count) * 3);
    // An entry is 16 selectors of 3 bits. A symbol changes two of them, four symbols cover one
    // 24-bit half, and the halves carry over from entry to entry.
    uint32_t halves[2] = {};
    static constexpr uint64_t kDxtIndex[8] = {0, 2, 3, 4, 5, 6, 7, 1};
    for (uint32_t e = 0; e < count; ++e)
    {
        for (int k = 0; k < 8; ++k)
        {
            uint32_t s;
            if (!model.Decode(bits, s))
                return false;
            halves[k / 4] ^= (s & 63) << (6 * (k % 4));
        }
        const uint64_t linear = uint64_t(halves[0]) | uint64_t(halves[1]) << 24;
        // Linear order has the two end values at 0 and 7, while DXT numbers them 0 and 1. So 7
        // becomes 1, and 1 to 6 each move up by one.
        uint64_t mapped = 0;
        for (int i = 0; i < 16; ++i)
            mapped |= kDxtIndex[(linear >> (3 * i)) & 7] << (3 * i);
        for (int w = 0; w < 3; ++w)
            c.alphaSelectors[size_t(e) * 3 + size_t(w)] = uint16_t(mapped >> (16 * w));
    }
    return true;
}

// The tables stream holds its models in a fixed order: reference, colour deltas, colour selectors,
// alpha deltas, alpha selectors. A palette pair whose endpoint count is zero has no models there,
// so the counts decide what is read next. At least one of the two endpoint palettes must have
// entries.
bool OpenContext(Context& c)
{
    const Header& h = c.header;
    BitReader bits;
    if (h.tablesSize == 0 || !StartStream(c, bits, h.tablesOffset, h.tablesSize))
        return false;
    if (!ReadModel(bits, c.reference))
        return false;
    if (h.colorEndpoints.count != 0)
    {
        if (!ReadModel(bits, c.colorDelta) || !ReadModel(bits, c.colorSelectorIndex))
            return false;
    }
    else if (h.alphaEndpoints.count == 0)
        return false;
    if (h.alphaEndpoints.count != 0)
    {
        if (!ReadModel(bits, c.alphaDelta) || !ReadModel(bits, c.alphaSelectorIndex))
            return false;
    }
    if (h.colorEndpoints.count != 0)
    {
        if (h.colorEndpoints.size == 0 || !StartStream(c, bits, h.colorEndpoints.offset, h.colorEndpoints.size) ||
            !DecodeColorEndpoints(c, bits))
            return false;
        // With a size of zero the reader is not moved, and the selectors are read on from where
        // the endpoints stopped.
        if (h.colorSelectors.size != 0 && !StartStream(c, bits, h.colorSelectors.offset, h.colorSelectors.size))
            return false;
        if (!DecodeColorSelectors(c, bits))
            return false;
    }
    if (h.alphaEndpoints.count != 0)
    {
        if (h.alphaEndpoints.size == 0 || !StartStream(c, bits, h.alphaEndpoints.offset, h.alphaEndpoints.size) ||
            !DecodeAlphaEndpoints(c, bits))
            return false;
        if (h.alphaSelectors.size != 0 && !StartStream(c, bits, h.alphaSelectors.offset, h.alphaSelectors.size))
            return false;
        if (!DecodeAlphaSelectors(c, bits))
            return false;
    }
    return true;
}

// Decodes a delta and adds it to the running index, wrapping once; false past the palette.
bool NextIndex(const Model& model, BitReader& bits, uint32_t& index, uint32_t paletteSize)
{
    uint32_t delta;
    if (!model.Decode(bits, delta))
        return false;
    // In a palette of 10, index 8 plus a delta of 5 gives 13 and wraps to 3. A delta of 15 gives
    // 23, is still 13 after the one wrap, and fails.
    index += delta;
    if (index >= paletteSize)
        index -= paletteSize;
    return index < paletteSize;
}

bool DecodeSelector(const Model& model, BitReader& bits, uint32_t& index, uint32_t paletteSize)
{
    // Selectors are coded as absolute indices, so unlike the endpoints they carry nothing over
    // from the previous block.
    return model.Decode(bits, index) && index < paletteSize;
}

// The copy goes out in the machine's byte order, and the palette words are packed for a
// little-endian one. memcpy also allows any destination alignment.
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

struct LevelGeometry
{
    uint32_t blocksX, blocksY, pitch, bytesPerBlock;
};

bool DecodeDxtLevel(Context& c, BitReader& bits, uint8_t** faces, const LevelGeometry& g)
{
    const uint32_t format = c.header.format;
    // Blocks are coded in 2x2 groups, so an odd size is rounded up. The extra blocks must still be
    // decoded in full to keep the bit position and the running indices in step; only their output
    // is dropped.
    const uint32_t evenX = (g.blocksX + 1) & ~1u, evenY = (g.blocksY + 1) & ~1u;
    const uint32_t colorCount = uint32_t(c.colorEndpoints.size()), alphaCount = uint32_t(c.alphaEndpoints.size());
    const uint32_t colorSelCount = uint32_t(c.colorSelectors.size()), alphaSelCount = uint32_t(c.alphaSelectors.size() / 3);
    // The running indices go on across rows and faces and start from zero only at the beginning of
    // a level.
    uint32_t color = 0, alpha0 = 0, alpha1 = 0, reference = 0;
    for (uint32_t face = 0; face < c.header.faces; ++face)
    {
        for (uint32_t y = 0; y < evenY; ++y)
        {
            for (uint32_t x = 0; x < evenX; ++x)
            {
                uint16_t* row = &c.rowBuffer[size_t(x) * 4];
                uint32_t code;
                if ((y & 1) == 0)
                {
                    // One symbol covers a 2x2 group with two bits per block, from the low end: top
                    // left, bottom left, top right, bottom right. 0x41 gives the codes 1, 0, 0 and
                    // 1. The bottom codes wait in slot 0 until the odd row is reached.
                    if ((x & 1) == 0)
                    {
                        if (!c.reference.Decode(bits, reference))
                            return false;
                        code = reference & 3;
                        row[0] = uint16_t((reference >> 2) & 3);
                    }
                    else
                    {
                        code = (reference >> 4) & 3;
                        row[0] = uint16_t((reference >> 6) & 3);
                    }
                }
                else
                    code = row[0];
                // A later face may copy from above in its first row, because the buffer then holds
                // the last row of the face before it.
                if (code >= 2 && face == 0 && y == 0)
                    return false; // no row above
                const bool hasColor = format == 0 || (format >= 2 && format <= 6);
                const bool hasAlpha = format != 0;
                // Code 0 reads new indices as deltas, 1 keeps those of the block decoded just
                // before, and 2 and 3 take those of the block above.
                if (code == 0)
                {
                    if (hasColor && !NextIndex(c.colorDelta, bits, color, colorCount))
                        return false;
                    if (hasAlpha && !NextIndex(c.alphaDelta, bits, alpha0, alphaCount))
                        return false;
                    if ((format == 7 || format == 8) && !NextIndex(c.alphaDelta, bits, alpha1, alphaCount))
                        return false;
                }
                else if (code >= 2)
                {
                    color = row[1];
                    alpha0 = row[2];
                    alpha1 = row[3];
                }
                // Stored whatever the code was, since the row below may copy from this block.
                row[1] = uint16_t(color);
                row[2] = uint16_t(alpha0);
                row[3] = uint16_t(alpha1);
                // Covers the paths that skip NextIndex: with code 1 in the first block, index 0 is
                // already out of range if the palette is empty.
                if ((hasColor && color >= colorCount) || (hasAlpha && alpha0 >= alphaCount) ||
                    ((format == 7 || format == 8) && alpha1 >= alphaCount))
                    return false;
                uint32_t colorSel = 0, alphaSel0 = 0, alphaSel1 = 0;
                if (hasColor && !DecodeSelector(c.colorSelectorIndex, bits, colorSel, colorSelCount))
                    return false;
                if (hasAlpha && !DecodeSelector(c.alphaSelectorIndex, bits, alphaSel0, alphaSelCount))
                    return false;
                if ((format == 7 || format == 8) && !DecodeSelector(c.alphaSelectorIndex, bits, alphaSel1, alphaSelCount))
                    return false;
                if (x >= g.blocksX || y >= g.blocksY)
                    continue;
                uint8_t* block = faces[face] + size_t(y) * g.pitch + size_t(x) * g.bytesPerBlock;
                // An alpha block is 8 bytes: two endpoint bytes, then six bytes of selectors.
                auto putAlpha = [&](uint8_t* out, uint32_t endpoint, uint32_t selector) {
                    Store16(out, c.alphaEndpoints[endpoint]);
                    std::memcpy(out + 2, &c.alphaSelectors[size_t(selector) * 3], 6);
                };
                if (format == 0)
                {
                    Store32(block, c.colorEndpoints[color]);
                    Store32(block + 4, c.colorSelectors[colorSel]);
                }
                else if (format == 9)
                    putAlpha(block, alpha0, alphaSel0);
                else if (format == 7 || format == 8)
                {
                    putAlpha(block, alpha0, alphaSel0);
                    putAlpha(block + 8, alpha1, alphaSel1);
                }
                else
                {
                    putAlpha(block, alpha0, alphaSel0);
                    Store32(block + 8, c.colorEndpoints[color]);
                    Store32(block + 12, c.colorSelectors[colorSel]);
                }
            }
        }
    }
    return true;
}

// An ETC block has an endpoint for each of its two halves, so a column takes eight slots in the
// row buffer. first[0] keeps the code for the odd row, first[1] and second[1] the two endpoint
// indices, and second[2] the alpha index.
bool DecodeEtcLevel(Context& c, BitReader& bits, uint8_t** faces, const LevelGeometry& g)
{
    const bool withAlpha = c.header.format == 12;
    const uint32_t evenX = (g.blocksX + 1) & ~1u, evenY = (g.blocksY + 1) & ~1u;
    const uint32_t colorCount = uint32_t(c.colorEndpoints.size()), alphaCount = uint32_t(c.alphaEndpoints.size());
    const uint32_t selectorCount = uint32_t(c.colorSelectors.size() / 2), alphaSelCount = uint32_t(c.alphaSelectors.size() / 6);
    uint32_t running = 0, runningAlpha = 0, diagonal = 0, diagonalAlpha = 0;
    for (uint32_t face = 0; face < c.header.faces; ++face)
    {
        for (uint32_t y = 0; y < evenY; ++y)
        {
            for (uint32_t x = 0; x < evenX; ++x)
            {
                uint16_t* first = &c.rowBuffer[size_t(x) * 8];
                uint16_t* second = first + 4;
                uint32_t code;
                if ((y & 1) == 0)
                {
                    uint32_t symbol;
                    if (!c.reference.Decode(bits, symbol))
                        return false;
                    // Here a symbol covers one block and the block below it. The low two bits of a
                    // code say where the first endpoint comes from, the upper two describe the
                    // second half. 0x24 gives this row code 8 (how 0, a second endpoint, flip 0)
                    // and the next row code 1.
                    code = (symbol & 3) | ((symbol >> 4) & 3) << 2;
                    first[0] = uint16_t(((symbol >> 2) & 3) | ((symbol >> 6) & 3) << 2);
                }
                else
                    code = first[0];
                const uint32_t how = code & 3;
                if (how >= 2 && face == 0 && y == 0)
                    return false; // no row above
                // Saved before this block overwrites the slots, because the next column uses them
                // as its diagonal values.
                const uint32_t aboveSecond = second[1], aboveAlpha = second[2];
                uint32_t e1 = 0, alpha = runningAlpha;
                // 0 adds a delta to the last index used and 1 repeats that index. 2 takes the
                // first half of the block above, and 3 the second half of the block decoded one
                // column earlier in the row above. Alpha follows the same choice.
                switch (how)
                {
                    case 0:
                        e1 = running;
                        if (!NextIndex(c.colorDelta, bits, e1, colorCount))
                            return false;
                        if (withAlpha && !NextIndex(c.alphaDelta, bits, alpha, alphaCount))
                            return false;
                        break;
                    case 1: e1 = running; break;
                    case 2:
                        e1 = first[1];
                        alpha = aboveAlpha;
                        break;
                    default:
                        e1 = diagonal;
                        alpha = diagonalAlpha;
                        break;
                }
                diagonal = aboveSecond;
                diagonalAlpha = aboveAlpha;
                first[1] = uint16_t(e1);
                uint32_t selector, alphaSelector = 0;
                if (!DecodeSelector(c.colorSelectorIndex, bits, selector, selectorCount))
                    return false;
                if (withAlpha && !DecodeSelector(c.alphaSelectorIndex, bits, alphaSelector, alphaSelCount))
                    return false;
                // The second delta comes after the selectors in the bit stream, so it cannot be
                // read together with the first. When the upper code bits are zero, both halves
                // share one endpoint.
                uint32_t e2 = e1;
                if ((code >> 2) != 0 && !NextIndex(c.colorDelta, bits, e2, colorCount))
                    return false;
                second[1] = uint16_t(e2);
                second[2] = uint16_t(alpha);
                running = e2;
                runningAlpha = alpha;
                if (e1 >= colorCount || e2 >= colorCount || (withAlpha && alpha >= alphaCount))
                    return false;
                const uint32_t flip = 1 - ((code >> 3) & 1);
                const uint32_t p1 = c.colorEndpoints[e1], p2 = c.colorEndpoints[e2];
                const uint32_t t1 = p1 >> 24, t2 = p2 >> 24;
                if (t1 > 7 || t2 > 7)
                    return false;
                if (x >= g.blocksX || y >= g.blocksY)
                    continue;
                uint8_t* block = faces[face] + size_t(y) * g.pitch + size_t(x) * g.bytesPerBlock;
                if (withAlpha)
                {
                    Store16(block, c.alphaEndpoints[alpha]);
                    std::memcpy(block + 2, &c.alphaSelectors[size_t(alphaSelector) * 6 + (flip ? 3 : 0)], 6);
                    block += 8;
                }
                bool differential = true;
                // Differential mode keeps 5 bits of the first colour but can only reach -4 to 3
                // from it, so all three components must fit. Otherwise both colours drop to 4 bits
                // each. Components 10 and 8 give 10 << 3 | 6 = 86; in the other mode, 10 and 20
                // give 5 << 4 | 10 = 90.
                for (int k = 0; k < 3; ++k)
                {
                    const int d = int((p2 >> (8 * k)) & 0x1F) - int((p1 >> (8 * k)) & 0x1F);
                    differential = differential && d >= -4 && d <= 3;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const uint32_t c1 = (p1 >> (8 * k)) & 0x1F, c2 = (p2 >> (8 * k)) & 0x1F;
                    block[k] = differential ? uint8_t(c1 << 3 | ((c2 - c1) & 7)) : uint8_t((c1 >> 1) << 4 | (c2 >> 1));
                }
                block[3] = uint8_t(t1 << 5 | t2 << 2 | uint32_t(differential) << 1 | flip);
                Store32(block + 4, c.colorSelectors[size_t(selector) * 2 + flip]);
            }
        }
    }
    return true;
}

// The marker is read through the pointer, so a handle must be null or point to live memory.
Context* AsContext(crnd_unpack_context context)
{
    Context* c = static_cast<Context*>(context);
    return c != nullptr && c->marker == kContextMarker ? c : nullptr;
}
} // namespace

void crnd_set_realloc_func(crnd_realloc_func function, void* userData)
{
    g_Realloc = function != nullptr ? function : &DefaultRealloc;
    g_ReallocUserData = function != nullptr ? userData : nullptr;
}

void* crnd_malloc(size_t size, size_t* actualSize)
{
    if (actualSize != nullptr)
        *actualSize = 0;
    // Checked before rounding up, which would wrap the largest sizes round to tiny blocks.
    if (size > kMaxAllocation)
    {
        ReportFailure("crnd_malloc: size too big");
        return nullptr;
    }
    // Rounds up to a multiple of 4 and to at least 4: 0 gives 4, and 5 gives 8.
    size = std::max<size_t>((size + 3) & ~size_t(3), 4);
    // Preset so that a custom function which does not report a size counts as having met the
    // request.
    size_t actual = size;
    void* block = g_Realloc(nullptr, size, &actual, true, g_ReallocUserData);
    if (block == nullptr || actual < size)
    {
        ReportFailure("crnd_malloc: out of memory");
        return nullptr;
    }
    if (actualSize != nullptr)
        *actualSize = actual;
    return block;
}

// A null block passes the alignment test and becomes a plain allocation. Unlike crnd_malloc, the
// size is passed on without rounding and a failed request is not reported.
void* crnd_realloc(void* block, size_t size, size_t* actualSize, bool movable)
{
    if ((reinterpret_cast<uintptr_t>(block) & 7) != 0)
    {
        ReportFailure("crnd_realloc: bad ptr");
        return nullptr;
    }
    if (size > kMaxAllocation)
    {
        ReportFailure("crnd_malloc: size too big");
        return nullptr;
    }
    size_t actual = size;
    void* result = g_Realloc(block, size, &actual, movable, g_ReallocUserData);
    if (actualSize != nullptr)
        *actualSize = actual;
    return result;
}

void crnd_free(void* block)
{
    if (block == nullptr)
        return;
    if ((reinterpret_cast<uintptr_t>(block) & 7) != 0)
    {
        ReportFailure("crnd_free: bad ptr");
        return;
    }
    // Size zero is the request to free, and a custom function has to treat it so.
    g_Realloc(block, 0, nullptr, true, g_ReallocUserData);
}

bool crnd_read_texture_info(const void* data, uint32_t size, CrnTextureInfo* info)
{
    Header h;
    // The caller must set m_struct_size beforehand. On failure the structure is left untouched.
    if (info == nullptr || info->m_struct_size != kTextureInfoSize || !ReadHeader(data, size, h))
        return false;
    info->m_width = h.width;
    info->m_height = h.height;
    info->m_levels = h.levels;
    info->m_faces = h.faces;
    info->m_bytes_per_block = BytesPerBlock(h.format);
    info->m_userdata0 = h.user0;
    info->m_userdata1 = h.user1;
    info->m_format = h.format;
    return true;
}

crnd_unpack_context crnd_open(const void* data, uint32_t size)
{
    Header header;
    if (!ReadHeader(data, size, header))
        return nullptr;
    void* memory = crnd_malloc(sizeof(Context));
    if (memory == nullptr)
        return nullptr;
    // The object is built in place, so a custom function must return suitably aligned memory;
    // crnd_free also refuses addresses that are not multiples of 8.
    Context* c = new (memory) Context();
    c->marker = kContextMarker;
    c->data = static_cast<const uint8_t*>(data);
    c->size = size;
    c->header = header;
    bool opened = false;
    // The palette and model sizes come from the file, so running out of memory here is reported as
    // a failed open and not as an exception.
    try
    {
        opened = OpenContext(*c);
    }
    catch (const std::bad_alloc&)
    {
        opened = false;
    }
    if (!opened)
    {
        // The destructor has to be called by hand after placement new. It releases the vectors,
        // which crnd_free knows nothing about.
        c->~Context();
        crnd_free(memory);
        return nullptr;
    }
    return c;
}

// Writes each face to its own destination of destinationSize bytes. Bad arguments are refused
// before anything is written, but a stream that fails halfway leaves the blocks already decoded in
// place.
bool crnd_decode_level(crnd_unpack_context context, void** destinations, uint32_t destinationSize, uint32_t rowPitch, uint32_t level)
{
    Context* c = AsContext(context);
    if (c == nullptr || destinations == nullptr || destinationSize <= 7 || level > 15 || level >= c->header.levels)
        return false;
    const Header& h = c->header;
    // A 2D texture or the six faces of a cubemap: never more destinations than that.
    if (h.format == 1 || h.format >= 13 || h.faces < 1 || h.faces > 6)
        return false;
    const uint32_t w = std::max(1u, h.width >> level), ht = std::max(1u, h.height >> level);
    LevelGeometry g{(w + 3) / 4, (ht + 3) / 4, 0, BytesPerBlock(h.format)};
    // A width of 10 pixels makes 3 blocks, so at 8 bytes per block the smallest pitch is 24.
    const uint32_t minimumPitch = g.bytesPerBlock * g.blocksX;
    if (rowPitch == 0)
        rowPitch = minimumPitch;
    // The last block row counts with its full pitch too, and the product is taken in 64 bits so it
    // cannot wrap.
    if ((rowPitch & 3) != 0 || rowPitch < minimumPitch || uint64_t(rowPitch) * g.blocksY > destinationSize)
        return false;
    g.pitch = rowPitch;
    if (70 + 4 * uint64_t(h.levels) > c->size)
        return false;
    // A level runs from its own offset to that of the next level, and the last one to the end of
    // the data, so the offsets have to rise.
    const uint32_t start = ReadBE(c->data + 70 + 4 * level, 4);
    const uint32_t next = level + 1 < h.levels ? ReadBE(c->data + 70 + 4 * (level + 1), 4) : c->size;
    if (next <= start || next > c->size)
        return false;
    for (uint32_t face = 0; face < h.faces; ++face)
        if (destinations[face] == nullptr)
            return false;
    BitReader bits;
    bits.Start(c->data + start, next - start);
    const uint32_t evenX = (g.blocksX + 1) & ~1u;
    const size_t entries = size_t(evenX) * (IsEtcFormat(h.format) ? 8 : 4);
    try
    {
        // The buffer only grows and is not cleared between levels, so it can still hold indices
        // from an earlier one.
        if (c->rowBuffer.size() < entries)
            c->rowBuffer.resize(entries, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    uint8_t** faces = reinterpret_cast<uint8_t**>(destinations);
    return IsEtcFormat(h.format) ? DecodeEtcLevel(*c, bits, faces, g) : DecodeDxtLevel(*c, bits, faces, g);
}

// Returns false and frees nothing for a null handle or one without the marker. The caller's file
// data is left alone.
bool crnd_close(crnd_unpack_context context)
{
    Context* c = AsContext(context);
    if (c == nullptr)
        return false;
    c->marker = 0;
    c->~Context();
    crnd_free(c);
    return true;
}
} // namespace crnd
