/*
 * Decodes ETC, ETC2 and EAC blocks into 16-bit or 32-bit pixels. A single walk serves all formats:
 * a BlockDecoders entry tells it how to load one or two 64-bit words per block and which stage
 * handles each. A stage decodes its word into a shared 4 x 4 temporary, and WriteVisible then
 * converts and stores the pixels that fall inside the destination. In two-word formats the second
 * stage completes pixels the first has written, so the order of stages is part of the format. The
 * public functions differ just in the entry and the pixel size they pass on.
 */
#include "graphics/decoders/ETCDecoder.h"

#include <algorithm>
#include <cstring>

namespace
{
// ---- Block contents ----

constexpr int kIntensityModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// Colour offsets of the T and H modes, selected by a 3-bit number.
constexpr int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// The row is the block's 4-bit table number and the column a pixel's 3-bit index. Columns 0 to 3
// lower the base value; columns 4 to 7 raise it or, at the one zero entry, leave it.
constexpr int kAlphaModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// Bit 0 is the lowest bit of the word. The count must stay below 32, or the mask's shift would be
// undefined.
inline uint32_t Bits(uint64_t word, int low, int count) { return uint32_t(word >> low) & ((1u << count) - 1); }
// The Extend helpers widen a value to 8 bits by repeating its top bits at the bottom, so 0 stays 0
// and the largest value becomes 255. Extend5(16), for example, is 128 | 4 = 132.
inline int Extend4(uint32_t v) { return int(v << 4 | v); }
inline int Extend5(uint32_t v) { return int(v << 3 | v >> 2); }
inline int Extend6(uint32_t v) { return int(v << 2 | v >> 4); }
inline int Extend7(uint32_t v) { return int(v << 1 | v >> 6); }
// Two's complement in three bits: 3 stays 3, 4 becomes -4 and 7 becomes -1.
inline int Signed3(uint32_t v) { return v >= 4 ? int(v) - 8 : int(v); }
inline uint8_t Clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// A decoded block: 16 pixels in raster order, bytes red, green, blue, alpha.
struct DecodedBlock
{
    alignas(16) uint8_t pixels[64];
    uint8_t* At(int x, int y) { return pixels + (y * 4 + x) * 4; }
};

// Pixel index of (x, y): the most significant bit in bits 16-31, the least in 0-15, pixels
// numbered down the columns.
inline int PixelIndex(uint64_t word, int x, int y)
{
    // Pixel (1, 2) has i = 6, so its index is made of bits 22 and 6.
    const int i = x * 4 + y;
    return int(Bits(word, 16 + i, 1) << 1 | Bits(word, i, 1));
}

inline void SetPixel(uint8_t* p, int r, int g, int b, uint8_t a)
{
    p[0] = Clamp255(r);
    p[1] = Clamp255(g);
    p[2] = Clamp255(b);
    p[3] = a;
}

// Holds ints because a colour plus or minus an offset can leave 0 to 255; SetPixel clamps it when
// it is stored.
struct Rgb
{
    int r, g, b;
};

// Individual and differential modes: two sub-blocks with a base colour and a modifier table
// each. Without the opaque bit (punch-through) index 2 is transparent and index 0 adds nothing.
void DecodeSubBlocks(uint64_t word, Rgb base1, Rgb base2, bool opaque, DecodedBlock& block)
{
    // A set flip bit splits the block into a top and a bottom half, a clear one into a left and a
    // right half.
    const bool flip = Bits(word, 32, 1) != 0;
    const int tables[2] = {int(Bits(word, 37, 3)), int(Bits(word, 34, 3))};
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const int sub = flip ? (y >= 2) : (x >= 2);
            const Rgb base = sub ? base2 : base1;
            const int index = PixelIndex(word, x, y);
            uint8_t* p = block.At(x, y);
            if (!opaque && index == 2)
            {
                SetPixel(p, 0, 0, 0, 0);
                continue;
            }
            // The low index bit picks the small or large step and the high bit negates it: with
            // table 0, indices 0 to 3 give 2, 8, -2 and -8. The same step goes to all three
            // channels, so it changes brightness rather than hue, apart from clamping.
            int modifier = kIntensityModifiers[tables[sub]][index & 1];
            if (index & 2)
                modifier = -modifier;
            if (!opaque && index == 0)
                modifier = 0;
            SetPixel(p, base.r + modifier, base.g + modifier, base.b + modifier, 255);
        }
    }
}

// T and H modes: four paint colours chosen by the pixel index.
void DecodePaints(uint64_t word, const Rgb paints[4], bool opaque, DecodedBlock& block)
{
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const int index = PixelIndex(word, x, y);
            // Index 2 is transparent here too, but index 0 keeps its paint: these modes have no
            // special case for it.
            if (!opaque && index == 2)
                SetPixel(block.At(x, y), 0, 0, 0, 0);
            else
                SetPixel(block.At(x, y), paints[index].r, paints[index].g, paints[index].b, 255);
        }
    }
}

// Bits 58 and 61 to 63 are passed over: they belong to the red sum whose overflow selected this
// mode and carry no colour. Bit 33 is left out as well, being the mode or opaque bit. The first
// colour is used as it is, while the second also appears lightened and darkened by the distance.
void DecodeTMode(uint64_t word, bool opaque, DecodedBlock& block)
{
    const Rgb c1{Extend4(Bits(word, 59, 2) << 2 | Bits(word, 56, 2)), Extend4(Bits(word, 52, 4)), Extend4(Bits(word, 48, 4))};
    const Rgb c2{Extend4(Bits(word, 44, 4)), Extend4(Bits(word, 40, 4)), Extend4(Bits(word, 36, 4))};
    const int d = kDistances[Bits(word, 34, 2) << 1 | Bits(word, 32, 1)];
    const Rgb paints[4] = {c1, {c2.r + d, c2.g + d, c2.b + d}, c2, {c2.r - d, c2.g - d, c2.b - d}};
    DecodePaints(word, paints, opaque, block);
}

// The colour fields go around bits 50, 53 to 55 and 63, which serve to make the green sum overflow
// while the red one stays in range. Both colours are used only with the distance added or
// subtracted.
void DecodeHMode(uint64_t word, bool opaque, DecodedBlock& block)
{
    const Rgb c1{Extend4(Bits(word, 59, 4)), Extend4(Bits(word, 56, 3) << 1 | Bits(word, 52, 1)),
                 Extend4(Bits(word, 51, 1) << 3 | Bits(word, 47, 3))};
    const Rgb c2{Extend4(Bits(word, 43, 4)), Extend4(Bits(word, 39, 4)), Extend4(Bits(word, 35, 4))};
    const int value1 = c1.r << 16 | c1.g << 8 | c1.b;
    const int value2 = c2.r << 16 | c2.g << 8 | c2.b;
    // Two bits of the distance number are stored; the lowest comes from the order of the two
    // colours. With bits 34 and 32 set and the first colour not smaller than the second, the
    // number is 4 + 2 + 1 = 7 and the distance 64. Swapping the colours would therefore change the
    // distance.
    const int d = kDistances[Bits(word, 34, 1) << 2 | Bits(word, 32, 1) << 1 | (value1 >= value2 ? 1 : 0)];
    const Rgb paints[4] = {{c1.r + d, c1.g + d, c1.b + d}, {c1.r - d, c1.g - d, c1.b - d},
                           {c2.r + d, c2.g + d, c2.b + d}, {c2.r - d, c2.g - d, c2.b - d}};
    DecodePaints(word, paints, opaque, block);
}

// Here o is the colour at pixel (0, 0), and h and v are the colours the gradient would reach at x
// = 4 and y = 4, just outside the block. With o.r = 0 and h.r = 130, pixel (3, 0) gets (3 * 130 +
// 2) >> 2 = 98. Far from the origin the result can leave 0 to 255 and is clamped. Alpha is always
// 255, so there is no opaque parameter.
void DecodePlanar(uint64_t word, DecodedBlock& block)
{
    const Rgb o{Extend6(Bits(word, 57, 6)), Extend7(Bits(word, 56, 1) << 6 | Bits(word, 49, 6)),
                Extend6(Bits(word, 48, 1) << 5 | Bits(word, 43, 2) << 3 | Bits(word, 39, 3))};
    const Rgb h{Extend6(Bits(word, 34, 5) << 1 | Bits(word, 32, 1)), Extend7(Bits(word, 25, 7)), Extend6(Bits(word, 19, 6))};
    const Rgb v{Extend6(Bits(word, 13, 6)), Extend7(Bits(word, 6, 7)), Extend6(Bits(word, 0, 6))};
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            SetPixel(block.At(x, y), (x * (h.r - o.r) + y * (v.r - o.r) + 4 * o.r + 2) >> 2,
                     (x * (h.g - o.g) + y * (v.g - o.g) + 4 * o.g + 2) >> 2,
                     (x * (h.b - o.b) + y * (v.b - o.b) + 4 * o.b + 2) >> 2, 255);
        }
    }
}

// An ETC2 colour block (ETC blocks are the subset in individual and differential mode). With
// punch-through, bit 33 is the opaque bit and the mode is always differential.
void DecodeColourBlock(uint64_t word, bool punchthrough, DecodedBlock& block)
{
    const bool bit33 = Bits(word, 33, 1) != 0;
    const bool opaque = punchthrough ? bit33 : true;
    // Punch-through blocks have no individual mode, which frees bit 33 to carry opacity.
    const bool differential = punchthrough || bit33;
    if (!differential)
    {
        // Individual mode stores two independent 4-bit values per channel, so no sum can overflow
        // and no other mode can be meant.
        const Rgb base1{Extend4(Bits(word, 60, 4)), Extend4(Bits(word, 52, 4)), Extend4(Bits(word, 44, 4))};
        const Rgb base2{Extend4(Bits(word, 56, 4)), Extend4(Bits(word, 48, 4)), Extend4(Bits(word, 40, 4))};
        DecodeSubBlocks(word, base1, base2, true, block);
        return;
    }
    // The second base colour is the first plus a signed 3-bit delta. A sum outside 0 to 31 is no
    // colour but selects another mode: r = 30 with a delta of 3 gives 33 and so T mode. Red must
    // be tested before green and green before blue, because in a T or H block the later channels'
    // bits are payload and may overflow by chance.
    const int r = int(Bits(word, 59, 5));
    const int g = int(Bits(word, 51, 5));
    const int b = int(Bits(word, 43, 5));
    const int r2 = r + Signed3(Bits(word, 56, 3));
    const int g2 = g + Signed3(Bits(word, 48, 3));
    const int b2 = b + Signed3(Bits(word, 40, 3));
    if (r2 < 0 || r2 > 31)
        DecodeTMode(word, opaque, block);
    else if (g2 < 0 || g2 > 31)
        DecodeHMode(word, opaque, block);
    else if (b2 < 0 || b2 > 31)
        DecodePlanar(word, block);
    else
    {
        const Rgb base1{Extend5(uint32_t(r)), Extend5(uint32_t(g)), Extend5(uint32_t(b))};
        const Rgb base2{Extend5(uint32_t(r2)), Extend5(uint32_t(g2)), Extend5(uint32_t(b2))};
        DecodeSubBlocks(word, base1, base2, opaque, block);
    }
}

// The 8-bit EAC definition: base, multiplier, modifier table, 3-bit indices down the columns.
void DecodeAlphaValues(uint64_t word, uint8_t values[16])
{
    // A multiplier of 0 gives all 16 pixels the base value.
    const int base = int(Bits(word, 56, 8));
    const int multiplier = int(Bits(word, 52, 4));
    const int* modifiers = kAlphaModifiers[Bits(word, 48, 4)];
    for (int y = 0; y < 4; ++y)
    {
        // Pixel (0, 0) has its index in bits 45 to 47 and pixel (3, 3) in bits 0 to 2. With base
        // 128, multiplier 2 and table 0, index 7 gives 128 + 14 * 2 = 156 and index 3 gives 128 -
        // 15 * 2 = 98.
        for (int x = 0; x < 4; ++x)
            values[y * 4 + x] = Clamp255(base + modifiers[Bits(word, 45 - 3 * (x * 4 + y), 3)] * multiplier);
    }
}

// ---- The block walk ----

// Where a block's visible pixels go.
struct BlockTarget
{
    uint8_t* topLeft;
    int32_t pitch;
    // The part of the block inside the destination, 0 to 4 each way. With 0 the block is still
    // decoded but stores nothing.
    int32_t columns;
    int32_t rows;
    // Owned by the walk and shared by all its blocks and both stages.
    DecodedBlock* temporary;
    uint8_t* Pixel(int x, int y) const { return topLeft + int64_t(y) * pitch + x * pixelBytes; }
    int32_t pixelBytes;
};

typedef uint64_t (*ReadBlockWord)(const uint8_t* block);
typedef void (*DecodeBlockWord)(uint64_t word, const BlockTarget& target);

// The first byte ends up in bits 56 to 63 whatever the host's byte order; the bit positions used
// by the decoders rely on this.
uint64_t ReadFirstWord(const uint8_t* block)
{
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word = word << 8 | block[i];
    return word;
}
uint64_t ReadSecondWord(const uint8_t* block) { return ReadFirstWord(block + 8); }
// Formats with 8-byte blocks use this for the second word. It leaves the pointer alone, since 8
// bytes further on lies the next block or, after the last one, the end of the data.
uint64_t ReadNoWord(const uint8_t*) { return 0; }
void DecodeNothing(uint64_t, const BlockTarget&) {}

// 16-bit pixels are handled as two bytes, low byte first, so the output does not depend on the
// host's byte order or on alignment.
inline uint16_t LoadPixel16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void StorePixel16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Clipping happens here alone, so the stages can always decode full blocks. The callback gets the
// destination pixel first and the decoded RGBA pixel second.
template<typename WritePixel>
void WriteVisible(const BlockTarget& target, WritePixel write)
{
    for (int y = 0; y < target.rows; ++y)
    {
        for (int x = 0; x < target.columns; ++x)
            write(target.Pixel(x, y), target.temporary->At(x, y));
    }
}

void ColourToRGBA32(uint64_t word, const BlockTarget& target)
{
    DecodeColourBlock(word, false, *target.temporary);
    WriteVisible(target, [](uint8_t* out, const uint8_t* c) {
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        out[3] = 255;
    });
}

// The low bits are dropped without rounding: (255, 128, 8) becomes 31, 32 and 1, stored as 0xFC01.
void ColourToRGB565(uint64_t word, const BlockTarget& target)
{
    DecodeColourBlock(word, false, *target.temporary);
    WriteVisible(target, [](uint8_t* out, const uint8_t* c) { StorePixel16(out, uint32_t(c[0] >> 3) << 11 | uint32_t(c[1] >> 2) << 5 | uint32_t(c[2] >> 3)); });
}

// The colour half of ETC2 RGBA: alpha stays as the alpha block wrote it.
void ColourKeepAlphaToRGBA32(uint64_t word, const BlockTarget& target)
{
    DecodeColourBlock(word, false, *target.temporary);
    WriteVisible(target, [](uint8_t* out, const uint8_t* c) {
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
    });
}

// Reads the pixel back to keep its low four bits, so AlphaToRGBA4444 must have written it first.
// Colour (255, 128, 16) over alpha bits of 15 gives 0xF81F.
void ColourKeepAlphaToRGBA4444(uint64_t word, const BlockTarget& target)
{
    DecodeColourBlock(word, false, *target.temporary);
    WriteVisible(target, [](uint8_t* out, const uint8_t* c) {
        StorePixel16(out, uint32_t(c[0] >> 4) << 12 | uint32_t(c[1] >> 4) << 8 | uint32_t(c[2] >> 4) << 4 | (LoadPixel16(out) & 0xFu));
    });
}

// The decoder has already set alpha to 0 or 255, and transparent pixels have zero colour too, so
// the four bytes are copied as they are.
void PunchthroughToRGBA32(uint64_t word, const BlockTarget& target)
{
    DecodeColourBlock(word, true, *target.temporary);
    WriteVisible(target, [](uint8_t* out, const uint8_t* c) { std::memcpy(out, c, 4); });
}

void PunchthroughToRGBA4444(uint64_t word, const BlockTarget& target)
{
    DecodeColourBlock(word, true, *target.temporary);
    WriteVisible(target, [](uint8_t* out, const uint8_t* c) {
        StorePixel16(out, uint32_t(c[0] >> 4) << 12 | uint32_t(c[1] >> 4) << 8 | uint32_t(c[2] >> 4) << 4 | uint32_t(c[3] >> 4));
    });
}

// Puts the 8-bit EAC values of a word into the temporary's byte `channel`.
void DecodeChannelBlock(uint64_t word, const BlockTarget& target, int channel)
{
    uint8_t values[16];
    DecodeAlphaValues(word, values);
    for (int i = 0; i < 16; ++i)
        target.temporary->pixels[i * 4 + channel] = values[i];
}

void AlphaToRGBA32(uint64_t word, const BlockTarget& target)
{
    DecodeChannelBlock(word, target, 3);
    WriteVisible(target, [](uint8_t* out, const uint8_t* c) { out[3] = c[3]; });
}

// Stores the whole 16-bit pixel and so clears the colour bits, which the colour stage then fills
// in by OR. Run after the colour stage, it would erase the colours.
void AlphaToRGBA4444(uint64_t word, const BlockTarget& target)
{
    DecodeChannelBlock(word, target, 3);
    WriteVisible(target, [](uint8_t* out, const uint8_t* c) { StorePixel16(out, uint32_t(c[3] >> 4)); });
}

// Sets all four bytes, which makes a complete pixel for the one-channel format. For two channels,
// EACGreenToRGBA32 must come afterwards, as this stage zeroes green.
void EACRedToRGBA32(uint64_t word, const BlockTarget& target)
{
    DecodeChannelBlock(word, target, 0);
    WriteVisible(target, [](uint8_t* out, const uint8_t* c) {
        out[0] = c[0];
        out[1] = 0;
        out[2] = 0;
        out[3] = 255;
    });
}

void EACGreenToRGBA32(uint64_t word, const BlockTarget& target)
{
    DecodeChannelBlock(word, target, 1);
    WriteVisible(target, [](uint8_t* out, const uint8_t* c) { out[1] = c[1]; });
}

// Describes a format to the walk: two loaders, two stages run in this order, and the distance
// between blocks in the source. One-word formats fill the second pair with ReadNoWord and
// DecodeNothing, so the walk needs no branch for them.
struct BlockDecoders
{
    ReadBlockWord readFirst;
    DecodeBlockWord decodeFirst;
    ReadBlockWord readSecond;
    DecodeBlockWord decodeSecond;
    int32_t blockBytes;
};

void DecodeETCBlocks(const BlockDecoders& decoders, int32_t pixelBytes, void* destination, const uint8_t* source,
                     int32_t width, int32_t height, int32_t destinationWidth, int32_t destinationHeight)
{
    // Nothing is reported to the caller; the destination simply stays unchanged. The source size
    // is not a parameter, so the caller must supply ceil(width / 4) * ceil(height / 4) blocks.
    if (destination == nullptr || source == nullptr || width <= 0 || height <= 0)
        return;
    DecodedBlock temporary;
    // Cleared once and not between blocks: each stage rewrites the bytes that its own writer
    // reads.
    std::memset(temporary.pixels, 0, sizeof(temporary.pixels));
    const int32_t blocksWide = (width + 3) / 4;
    const int32_t blocksHigh = (height + 3) / 4;
    const int32_t pitch = destinationWidth * pixelBytes;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int32_t by = 0; by < blocksHigh; ++by)
    {
        for (int32_t bx = 0; bx < blocksWide; ++bx)
        {
            // The source row length follows from width, not from destinationWidth; blocks are
            // packed without gaps between rows.
            const uint8_t* block = source + (int64_t(by) * blocksWide + bx) * decoders.blockBytes;
            BlockTarget target;
            target.topLeft = out + int64_t(by) * 4 * pitch + int64_t(bx) * 4 * pixelBytes;
            target.pitch = pitch;
            // The limit is the destination's size, not the image's. With width 5 and
            // destinationWidth 8, the second block writes all 4 columns, padding included; with
            // width 8 and destinationWidth 6 it writes 2. Blocks wholly outside are clamped to 0
            // instead of going negative.
            target.columns = std::clamp(destinationWidth - 4 * bx, 0, 4);
            target.rows = std::clamp(destinationHeight - 4 * by, 0, 4);
            target.temporary = &temporary;
            target.pixelBytes = pixelBytes;
            const uint64_t first = decoders.readFirst(block);
            const uint64_t second = decoders.readSecond(block);
            // The first stage may overwrite the whole pixel and the second adds to it, so these
            // calls cannot be swapped.
            decoders.decodeFirst(first, target);
            decoders.decodeSecond(second, target);
        }
    }
}

// The walkers for the 16-bit outputs (RGB565, RGBA4444) and for RGBA32.
void DecodeETCBlocks16(const BlockDecoders& decoders, void* destination, const uint8_t* source, int32_t width,
                       int32_t height, int32_t destinationWidth, int32_t destinationHeight)
{
    DecodeETCBlocks(decoders, 2, destination, source, width, height, destinationWidth, destinationHeight);
}

void DecodeETCBlocks32(const BlockDecoders& decoders, void* destination, const uint8_t* source, int32_t width,
                       int32_t height, int32_t destinationWidth, int32_t destinationHeight)
{
    DecodeETCBlocks(decoders, 4, destination, source, width, height, destinationWidth, destinationHeight);
}

constexpr BlockDecoders kETCToRGB565{ReadFirstWord, ColourToRGB565, ReadNoWord, DecodeNothing, 8};
constexpr BlockDecoders kETCToRGBA32{ReadFirstWord, ColourToRGBA32, ReadNoWord, DecodeNothing, 8};
constexpr BlockDecoders kPunchthroughToRGBA4444{ReadFirstWord, PunchthroughToRGBA4444, ReadNoWord, DecodeNothing, 8};
constexpr BlockDecoders kPunchthroughToRGBA32{ReadFirstWord, PunchthroughToRGBA32, ReadNoWord, DecodeNothing, 8};
// The alpha word comes first in the 16-byte block and the colour word second, which is also the
// order the 4444 stages need.
constexpr BlockDecoders kRGBAToRGBA4444{ReadFirstWord, AlphaToRGBA4444, ReadSecondWord, ColourKeepAlphaToRGBA4444, 16};
constexpr BlockDecoders kRGBAToRGBA32{ReadFirstWord, AlphaToRGBA32, ReadSecondWord, ColourKeepAlphaToRGBA32, 16};
constexpr BlockDecoders kEACRToRGBA32{ReadFirstWord, EACRedToRGBA32, ReadNoWord, DecodeNothing, 8};
// Red comes from the first word and green from the second; blue stays 0 and alpha 255 from the red
// stage.
constexpr BlockDecoders kEACRGToRGBA32{ReadFirstWord, EACRedToRGBA32, ReadSecondWord, EACGreenToRGBA32, 16};
} // namespace

// Destination sizes are in pixels here and in the functions below. Rows are destinationWidth
// pixels apart with no extra padding, so here 2 * destinationWidth bytes.
void DecodeETCToRGB565(void* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                       int32_t destinationHeight)
{
    DecodeETCBlocks16(kETCToRGB565, destination, source, width, height, destinationWidth, destinationHeight);
}

void DecodeETCToRGBA32(void* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                       int32_t destinationHeight)
{
    DecodeETCBlocks32(kETCToRGBA32, destination, source, width, height, destinationWidth, destinationHeight);
}

// Alpha comes out as 0 or 15, since punch-through pixels are either transparent or opaque.
void DecodeETC2PunchthroughToRGBA4444(void* destination, const uint8_t* source, int32_t width, int32_t height,
                                      int32_t destinationWidth, int32_t destinationHeight)
{
    DecodeETCBlocks16(kPunchthroughToRGBA4444, destination, source, width, height, destinationWidth, destinationHeight);
}

void DecodeETC2PunchthroughToRGBA32(void* destination, const uint8_t* source, int32_t width, int32_t height,
                                    int32_t destinationWidth, int32_t destinationHeight)
{
    DecodeETCBlocks32(kPunchthroughToRGBA32, destination, source, width, height, destinationWidth, destinationHeight);
}

// Keeps the top four bits of each channel, alpha included, so the 256 alpha levels are reduced to
// 16.
void DecodeETC2RGBAToRGBA4444(void* destination, const uint8_t* source, int32_t width, int32_t height,
                              int32_t destinationWidth, int32_t destinationHeight)
{
    DecodeETCBlocks16(kRGBAToRGBA4444, destination, source, width, height, destinationWidth, destinationHeight);
}

void DecodeETC2RGBAToRGBA32(void* destination, const uint8_t* source, int32_t width, int32_t height,
                            int32_t destinationWidth, int32_t destinationHeight)
{
    DecodeETCBlocks32(kRGBAToRGBA32, destination, source, width, height, destinationWidth, destinationHeight);
}

// The single channel lands in red, reduced to 8 bits by the same formula that ETC2 alpha uses.
void DecodeEACRToRGBA32(void* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                        int32_t destinationHeight)
{
    DecodeETCBlocks32(kEACRToRGBA32, destination, source, width, height, destinationWidth, destinationHeight);
}

void DecodeEACRGToRGBA32(void* destination, const uint8_t* source, int32_t width, int32_t height,
                         int32_t destinationWidth, int32_t destinationHeight)
{
    DecodeETCBlocks32(kEACRGToRGBA32, destination, source, width, height, destinationWidth, destinationHeight);
}
