/*
 * Converts rows of pixels between uncompressed formats with kernels picked from compile-time
 * tables. Integer formats pass through 8-bit ARGB, float formats have their channels matched by
 * name, and ARGB32 is the bridge between the two families. GetRowConversion chooses one kernel or
 * a chain of two, ConvertRow runs it on a row, and ConvertImageRows repeats that over the area two
 * images share. The intermediate row of a chain lives in the RowConversion object, so concurrent
 * callers need one object each.
 */
#include "graphics/image/RowConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/math/FloatToHalf.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"

namespace
{
// ---- The integer family: each format reads into and writes from ARGB32 bytes ----

struct Argb
{
    uint8_t a, r, g, b;
};

// Each product is truncated on its own, so the three weights of white are 76, 149 and 29, summing
// to 254. The sum for any colour therefore fits a byte.
constexpr std::array<LuminanceWeights, 256> MakeLuminanceTable()
{
    std::array<LuminanceWeights, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = LuminanceWeights{uint8_t(float(i) * 0.299f), uint8_t(float(i) * 0.587f), uint8_t(float(i) * 0.114f)};
    return table;
}
constinit const std::array<LuminanceWeights, 256> kLuminanceTable = MakeLuminanceTable();

// The top bits are repeated at the bottom so that the full range is reached: 31 becomes 248 | 7 =
// 255, and 16 becomes 128 | 4 = 132. The argument must already be masked to its field. Shifting
// the result back down returns the original value.
inline uint8_t Widen5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
inline uint8_t Widen6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }
inline uint8_t Widen4(uint32_t v) { return uint8_t(v * 17); }
// Assembled from single bytes, so the value is little-endian on every host and the pointer may be
// unaligned.
inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Alpha reads as opaque and is dropped on write. Grey may not survive a round trip: 255 is written
// back as 254 because of the truncated weights.
struct Luminance8Codec
{
    static constexpr int kBytes = 1;
    static Argb Read(const uint8_t* p) { return {255, p[0], p[0], p[0]}; }
    static void Write(uint8_t* p, Argb c)
    {
        p[0] = uint8_t(kLuminanceTable[c.r].red + kLuminanceTable[c.g].green + kLuminanceTable[c.b].blue);
    }
};
// Colour reads as black and is ignored on write; only alpha is carried.
struct Alpha8Codec
{
    static constexpr int kBytes = 1;
    static Argb Read(const uint8_t* p) { return {p[0], 0, 0, 0}; }
    static void Write(uint8_t* p, Argb c) { p[0] = c.a; }
};
struct RGB565Codec
{
    static constexpr int kBytes = 2;
    static Argb Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {255, Widen5(v >> 11), Widen6((v >> 5) & 0x3F), Widen5(v & 0x1F)};
    }
    // Low bits are cut off, not rounded: red 135 is stored as 16 and reads back as 132.
    static void Write(uint8_t* p, Argb c) { Store16(p, uint32_t(c.r >> 3) << 11 | uint32_t(c.g >> 2) << 5 | uint32_t(c.b >> 3)); }
};
struct ARGB1555Codec
{
    static constexpr int kBytes = 2;
    static Argb Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {uint8_t((v & 0x8000) ? 255 : 0), Widen5((v >> 10) & 0x1F), Widen5((v >> 5) & 0x1F), Widen5(v & 0x1F)};
    }
    static void Write(uint8_t* p, Argb c)
    {
        // The single alpha bit has its threshold at 128: 127 is stored as 0, and 128 as 1, which
        // reads back as 255.
        Store16(p, uint32_t(c.a >= 128) << 15 | uint32_t(c.r >> 3) << 10 | uint32_t(c.g >> 3) << 5 | uint32_t(c.b >> 3));
    }
};
struct ARGB4444Codec
{
    static constexpr int kBytes = 2;
    static Argb Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen4(v >> 12), Widen4((v >> 8) & 0xF), Widen4((v >> 4) & 0xF), Widen4(v & 0xF)};
    }
    static void Write(uint8_t* p, Argb c)
    {
        Store16(p, uint32_t(c.a >> 4) << 12 | uint32_t(c.r >> 4) << 8 | uint32_t(c.g >> 4) << 4 | uint32_t(c.b >> 4));
    }
};
// Alpha takes the lowest nibble and red the top one, so 0xF008 reads as red 255 and alpha 8 * 17 =
// 136.
struct RGBA4444Codec
{
    static constexpr int kBytes = 2;
    static Argb Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen4(v & 0xF), Widen4(v >> 12), Widen4((v >> 8) & 0xF), Widen4((v >> 4) & 0xF)};
    }
    static void Write(uint8_t* p, Argb c)
    {
        Store16(p, uint32_t(c.r >> 4) << 12 | uint32_t(c.g >> 4) << 8 | uint32_t(c.b >> 4) << 4 | uint32_t(c.a >> 4));
    }
};
// Byte-order formats: the positions of A, R, G, B in the pixel (-1: absent, alpha reads 255).
template<int Bytes, int A, int R, int G, int B>
struct ByteCodec
{
    static constexpr int kBytes = Bytes;
    static Argb Read(const uint8_t* p) { return {A < 0 ? uint8_t(255) : p[A < 0 ? 0 : A], p[R], p[G], p[B]}; }
    static void Write(uint8_t* p, Argb c)
    {
        // Without an alpha byte the store is not compiled at all, as p[-1] would lie before the
        // pixel.
        if constexpr (A >= 0)
            p[A] = c.a;
        p[R] = c.r;
        p[G] = c.g;
        p[B] = c.b;
    }
};
using RGB24Codec = ByteCodec<3, -1, 0, 1, 2>;
using BGR24Codec = ByteCodec<3, -1, 2, 1, 0>;
using RGBA32Codec = ByteCodec<4, 3, 0, 1, 2>;
using ARGB32Codec = ByteCodec<4, 0, 1, 2, 3>;
using BGRA32Codec = ByteCodec<4, 3, 2, 1, 0>;
using ABGR32Codec = ByteCodec<4, 0, 3, 2, 1>;

// One kernel for every pair: read into ARGB32, write out, pixel by pixel.
template<class Source, class Destination>
void ConvertIntegerRow(const RowConvertArgs& args)
{
    // Read returns the pixel by value before Write stores anything. Each side advances by its own
    // pixel size, so RGB24 to ARGB32 steps 3 bytes in and 4 bytes out.
    const uint8_t* src = static_cast<const uint8_t*>(args.source);
    uint8_t* dst = static_cast<uint8_t*>(args.destination);
    for (int32_t i = 0; i < args.count; ++i, src += Source::kBytes, dst += Destination::kBytes)
        Destination::Write(dst, Source::Read(src));
}

// RGBA32 to ARGB32 and back, a word at a time.
void ConvertRGBA32ToARGB32Row(const RowConvertArgs& args)
{
    const uint8_t* src = static_cast<const uint8_t*>(args.source);
    uint8_t* dst = static_cast<uint8_t*>(args.destination);
    for (int32_t i = 0; i < args.count; ++i)
    {
        uint32_t v;
        std::memcpy(&v, src + size_t(i) * 4, 4);
        // On a little-endian host the word reads 0xAABBGGRR; rotating it left by 8 gives
        // 0xBBGGRRAA, whose bytes in memory are A, R, G, B.
        v = (v << 8) | (v >> 24);
        std::memcpy(dst + size_t(i) * 4, &v, 4);
    }
}
void ConvertARGB32ToRGBA32Row(const RowConvertArgs& args)
{
    const uint8_t* src = static_cast<const uint8_t*>(args.source);
    uint8_t* dst = static_cast<uint8_t*>(args.destination);
    for (int32_t i = 0; i < args.count; ++i)
    {
        uint32_t v;
        std::memcpy(&v, src + size_t(i) * 4, 4);
        v = (v >> 8) | (v << 24);
        std::memcpy(dst + size_t(i) * 4, &v, 4);
    }
}

// The integer family in its table order.
constexpr int32_t kIntegerFamily[12] = {1001, 1, 7, 3, 1002, 2, 5, 8, 1000, 13, 14, 4};
// Positions in kIntegerFamily. Both lists must keep the same order, because a position found there
// indexes the table filled through these names.
enum IntegerIndex
{
    kIL8, kIA8, kI565, kIRGB24, kI1555, kI4444, kIARGB32, kIBGR24, kIABGR32, kIRGBA4444, kIBGRA32, kIRGBA32
};

template<class S, class D>
constexpr RowKernel K() { return &ConvertIntegerRow<S, D>; }

// Wraps the array so that a constexpr function can return it. Entries left unfilled stay null,
// meaning no direct kernel.
struct IntegerKernelTable
{
    RowKernel kernels[12][12] = {};
};

// Indexed by source, then destination. Every format other than ARGB32 has an entry both to and
// from ARGB32; GetRowConversion relies on this to chain pairs with no direct kernel, such as RGB24
// to BGRA32.
constexpr IntegerKernelTable MakeIntegerKernelTable()
{
    IntegerKernelTable t;
    auto& k = t.kernels;
    k[kIL8][kI565] = K<Luminance8Codec, RGB565Codec>();
    k[kIL8][kIRGB24] = K<Luminance8Codec, RGB24Codec>();
    k[kIL8][kI4444] = K<Luminance8Codec, ARGB4444Codec>();
    k[kIL8][kIARGB32] = K<Luminance8Codec, ARGB32Codec>();
    k[kIA8][kIARGB32] = K<Alpha8Codec, ARGB32Codec>();
    k[kI565][kIL8] = K<RGB565Codec, Luminance8Codec>();
    k[kI565][kIRGB24] = K<RGB565Codec, RGB24Codec>();
    k[kI565][kI4444] = K<RGB565Codec, ARGB4444Codec>();
    k[kI565][kIARGB32] = K<RGB565Codec, ARGB32Codec>();
    k[kI565][kIBGR24] = K<RGB565Codec, BGR24Codec>();
    k[kIRGB24][kIL8] = K<RGB24Codec, Luminance8Codec>();
    k[kIRGB24][kI565] = K<RGB24Codec, RGB565Codec>();
    k[kIRGB24][kI4444] = K<RGB24Codec, ARGB4444Codec>();
    k[kIRGB24][kIARGB32] = K<RGB24Codec, ARGB32Codec>();
    k[kI1555][kIARGB32] = K<ARGB1555Codec, ARGB32Codec>();
    k[kI1555][kIRGBA32] = K<ARGB1555Codec, RGBA32Codec>();
    k[kI4444][kIL8] = K<ARGB4444Codec, Luminance8Codec>();
    k[kI4444][kI565] = K<ARGB4444Codec, RGB565Codec>();
    k[kI4444][kIRGB24] = K<ARGB4444Codec, RGB24Codec>();
    k[kI4444][kIARGB32] = K<ARGB4444Codec, ARGB32Codec>();
    k[kI4444][kIABGR32] = K<ARGB4444Codec, ABGR32Codec>();
    k[kIARGB32][kIL8] = K<ARGB32Codec, Luminance8Codec>();
    k[kIARGB32][kIA8] = K<ARGB32Codec, Alpha8Codec>();
    k[kIARGB32][kI565] = K<ARGB32Codec, RGB565Codec>();
    k[kIARGB32][kIRGB24] = K<ARGB32Codec, RGB24Codec>();
    k[kIARGB32][kI1555] = K<ARGB32Codec, ARGB1555Codec>();
    k[kIARGB32][kI4444] = K<ARGB32Codec, ARGB4444Codec>();
    k[kIARGB32][kIBGR24] = K<ARGB32Codec, BGR24Codec>();
    k[kIARGB32][kIABGR32] = K<ARGB32Codec, ABGR32Codec>();
    k[kIARGB32][kIRGBA4444] = K<ARGB32Codec, RGBA4444Codec>();
    k[kIARGB32][kIBGRA32] = K<ARGB32Codec, BGRA32Codec>();
    k[kIARGB32][kIRGBA32] = &ConvertARGB32ToRGBA32Row;
    k[kIBGR24][kIARGB32] = K<BGR24Codec, ARGB32Codec>();
    k[kIABGR32][kIARGB32] = K<ABGR32Codec, ARGB32Codec>();
    k[kIRGBA4444][kIARGB32] = K<RGBA4444Codec, ARGB32Codec>();
    k[kIRGBA4444][kIABGR32] = K<RGBA4444Codec, ABGR32Codec>();
    k[kIBGRA32][kIARGB32] = K<BGRA32Codec, ARGB32Codec>();
    k[kIBGRA32][kIABGR32] = K<BGRA32Codec, ABGR32Codec>();
    k[kIRGBA32][kI1555] = K<RGBA32Codec, ARGB1555Codec>();
    k[kIRGBA32][kIARGB32] = &ConvertRGBA32ToARGB32Row;
    k[kIRGBA32][kIABGR32] = K<RGBA32Codec, ABGR32Codec>();
    return t;
}
constinit const IntegerKernelTable kIntegerKernels = MakeIntegerKernelTable();

int IntegerIndexOf(int32_t format)
{
    for (int i = 0; i < 12; ++i)
    {
        if (kIntegerFamily[i] == format)
            return i;
    }
    return -1;
}

// ---- The float family: channels matched by name; half and float components ----

// A float-family layout: component type and the index of R, G, B, A (-1: absent).
struct FloatFormat
{
    int32_t code;
    bool half;
    // Also sets the pixel size: 3 floats make 12 bytes, 4 halves make 8.
    int32_t components;
    int32_t index[4]; // red, green, blue, alpha
};
// The position in this list is the template argument of the kernels below and the index into their
// tables. The length 8 is repeated in those tables and in FloatIndexOf, so a new row means
// changing them too.
constexpr FloatFormat kFloatFamily[8] = {
    {18, false, 1, {0, -1, -1, -1}},
    {19, false, 2, {0, 1, -1, -1}},
    {23, false, 3, {0, 1, 2, -1}},
    {20, false, 4, {0, 1, 2, 3}},
    {6, false, 4, {1, 2, 3, 0}},
    {15, true, 1, {0, -1, -1, -1}},
    {16, true, 2, {0, 1, -1, -1}},
    {17, true, 4, {0, 1, 2, 3}},
};

int FloatIndexOf(int32_t format)
{
    for (int i = 0; i < 8; ++i)
    {
        if (kFloatFamily[i].code == format)
            return i;
    }
    return -1;
}

// The channel is 0 to 3 for red, green, blue, alpha and must exist in the format: an index of -1
// would address bytes before the pixel.
template<int S>
float ReadComponent(const uint8_t* pixel, int channel)
{
    constexpr FloatFormat f = kFloatFamily[S];
    const int index = f.index[channel];
    if constexpr (f.half)
    {
        uint16_t h;
        std::memcpy(&h, pixel + index * 2, 2);
        return HalfToFloat(h);
    }
    else
    {
        float v;
        std::memcpy(&v, pixel + index * 4, 4);
        return v;
    }
}

template<int D>
void WriteComponent(uint8_t* pixel, int channel, float value)
{
    constexpr FloatFormat f = kFloatFamily[D];
    const int index = f.index[channel];
    if constexpr (f.half)
    {
        const uint16_t h = FloatToHalf(value);
        std::memcpy(pixel + index * 2, &h, 2);
    }
    else
        std::memcpy(pixel + index * 4, &value, 4);
}

// Walks the destination's channels, so source channels it lacks are dropped and channels the
// source lacks become 1, colour included: code 15 to 17 converts red and sets green, blue and
// alpha to 1.0.
template<int S, int D>
void ConvertFloatRow(const RowConvertArgs& args)
{
    constexpr FloatFormat s = kFloatFamily[S];
    constexpr FloatFormat d = kFloatFamily[D];
    constexpr int sBytes = s.components * (s.half ? 2 : 4);
    constexpr int dBytes = d.components * (d.half ? 2 : 4);
    const uint8_t* src = static_cast<const uint8_t*>(args.source);
    uint8_t* dst = static_cast<uint8_t*>(args.destination);
    for (int32_t i = 0; i < args.count; ++i, src += sBytes, dst += dBytes)
    {
        for (int channel = 0; channel < 4; ++channel)
        {
            const int di = d.index[channel];
            if (di < 0)
                continue;
            const int si = s.index[channel];
            // Copying leaves even NaN bit patterns intact. For a channel the source lacks, 0x3C00
            // below is 1.0 in half precision.
            if (si >= 0 && s.half == d.half)
            {
                // Same component type: the bits are copied.
                const int size = s.half ? 2 : 4;
                std::memcpy(dst + di * size, src + si * size, size);
            }
            else if (si >= 0)
                WriteComponent<D>(dst, channel, ReadComponent<S>(src, channel));
            else if (d.half)
                Store16(dst + di * 2, 0x3C00);
            else
                WriteComponent<D>(dst, channel, 1.0f);
        }
    }
}

uint8_t FloatToByte(float v)
{
    // The negated comparison sends NaN to 0 along with negative values.
    if (!(v >= 0.0f))
        v = 0.0f;
    else if (v > 1.0f)
        v = 1.0f;
    // Adding 0.5 rounds to nearest: 0.5 gives 128.0 and so 128, while 1.0 gives 255.5 and so 255.
    return uint8_t(v * 255.0f + 0.5f);
}

// FloatToByte clamps values outside 0 to 1. A code 18 pixel of 0.5 becomes the bytes 255, 128,
// 255, 255.
template<int S>
void ConvertFloatToArgb32Row(const RowConvertArgs& args)
{
    constexpr FloatFormat s = kFloatFamily[S];
    constexpr int sBytes = s.components * (s.half ? 2 : 4);
    const uint8_t* src = static_cast<const uint8_t*>(args.source);
    uint8_t* dst = static_cast<uint8_t*>(args.destination);
    for (int32_t i = 0; i < args.count; ++i, src += sBytes, dst += 4)
    {
        // ARGB32 bytes: alpha, red, green, blue; a channel the source lacks is 255.
        constexpr int kOrder[4] = {3, 0, 1, 2};
        for (int byte = 0; byte < 4; ++byte)
        {
            const int channel = kOrder[byte];
            dst[byte] = s.index[channel] < 0 ? uint8_t(255) : FloatToByte(ReadComponent<S>(src, channel));
        }
    }
}

template<int D>
void ConvertArgb32ToFloatRow(const RowConvertArgs& args)
{
    constexpr FloatFormat d = kFloatFamily[D];
    constexpr int dBytes = d.components * (d.half ? 2 : 4);
    const uint8_t* src = static_cast<const uint8_t*>(args.source);
    uint8_t* dst = static_cast<uint8_t*>(args.destination);
    for (int32_t i = 0; i < args.count; ++i, src += 4, dst += dBytes)
    {
        const uint8_t bytes[4] = {src[1], src[2], src[3], src[0]}; // red, green, blue, alpha
        for (int channel = 0; channel < 4; ++channel)
        {
            // The factor is about 1 / 255, so 128 becomes roughly 0.502. Channels the destination
            // lacks are dropped, not blended into the others.
            if (d.index[channel] >= 0)
                WriteComponent<D>(dst, channel, float(bytes[channel]) * 0.003921569f);
        }
    }
}

template<int S, int... D>
constexpr std::array<RowKernel, 8> FloatKernelRow(std::integer_sequence<int, D...>)
{
    return {(S == D ? nullptr : &ConvertFloatRow<S, D>)...};
}
template<int... S>
constexpr std::array<std::array<RowKernel, 8>, 8> FloatKernelTable(std::integer_sequence<int, S...>)
{
    return {FloatKernelRow<S>(std::make_integer_sequence<int, 8>())...};
}
constexpr std::array<std::array<RowKernel, 8>, 8> kFloatKernels = FloatKernelTable(std::make_integer_sequence<int, 8>());

template<int... I>
constexpr std::array<RowKernel, 8> ToArgbKernels(std::integer_sequence<int, I...>)
{
    return {&ConvertFloatToArgb32Row<I>...};
}
template<int... I>
constexpr std::array<RowKernel, 8> FromArgbKernels(std::integer_sequence<int, I...>)
{
    return {&ConvertArgb32ToFloatRow<I>...};
}
constexpr std::array<RowKernel, 8> kFloatToArgb = ToArgbKernels(std::make_integer_sequence<int, 8>());
constexpr std::array<RowKernel, 8> kArgbToFloat = FromArgbKernels(std::make_integer_sequence<int, 8>());
} // namespace

const LuminanceWeights* GetLuminanceTable() { return kLuminanceTable.data(); }

bool IsIntegerFamilyFormat(int32_t format) { return IntegerIndexOf(format) >= 0; }
bool IsFloatFamilyFormat(int32_t format) { return FloatIndexOf(format) >= 0; }

// Null when either code is outside the family, when the formats are equal, or when the pair has no
// direct kernel.
RowKernel GetIntegerRowKernel(int32_t source, int32_t destination)
{
    const int s = IntegerIndexOf(source);
    const int d = IntegerIndexOf(destination);
    return s < 0 || d < 0 ? nullptr : kIntegerKernels.kernels[s][d];
}

// Null for equal formats or a code outside the family; any other pair has a kernel.
RowKernel GetFloatRowKernel(int32_t source, int32_t destination)
{
    const int s = FloatIndexOf(source);
    const int d = FloatIndexOf(destination);
    return s < 0 || d < 0 ? nullptr : kFloatKernels[s][d];
}

RowKernel GetArgb32ToFloatKernel(int32_t destination)
{
    const int d = FloatIndexOf(destination);
    return d < 0 ? nullptr : kArgbToFloat[d];
}

RowKernel GetFloatToArgb32Kernel(int32_t source)
{
    const int s = FloatIndexOf(source);
    return s < 0 ? nullptr : kFloatToArgb[s];
}

// Unknown codes lead to null kernels. Equal formats are not special-cased: RGBA32 to itself runs
// through ARGB32, while ARGB32 or a float code to itself yields null kernels.
RowConversion GetRowConversion(int32_t source, int32_t destination)
{
    const bool sourceFloat = IsFloatFamilyFormat(source);
    const bool destinationFloat = IsFloatFamilyFormat(destination);
    // Tested first, because the route through ARGB32 would clamp values to 0 to 1 and round them
    // to 8 bits.
    if (sourceFloat && destinationFloat)
        return RowConversion(GetFloatRowKernel(source, destination));
    // One leg to ARGB32 from the source, one from ARGB32 to the destination.
    auto toArgb = [](int32_t format) {
        return IsFloatFamilyFormat(format) ? GetFloatToArgb32Kernel(format) : GetIntegerRowKernel(format, kTexFormatARGB32);
    };
    auto fromArgb = [](int32_t format) {
        return IsFloatFamilyFormat(format) ? GetArgb32ToFloatKernel(format) : GetIntegerRowKernel(kTexFormatARGB32, format);
    };
    // With ARGB32 at one end a single leg is the whole conversion; the table holds no ARGB32 to
    // ARGB32 kernel to serve as the other.
    if (source == kTexFormatARGB32 && destination != kTexFormatARGB32)
        return RowConversion(fromArgb(destination));
    if (destination == kTexFormatARGB32 && source != kTexFormatARGB32)
        return RowConversion(toArgb(source));
    // A float code is outside the integer family, so a mixed pair finds nothing here and takes
    // both legs: 17 to 7 becomes 17 to ARGB32, then ARGB32 to 7.
    if (RowKernel direct = GetIntegerRowKernel(source, destination))
        return RowConversion(direct);
    return RowConversion(toArgb(source), fromArgb(destination));
}

void RowConversion::ConvertRow(void* destination, const void* source, int32_t count)
{
    if (!IsValid() || count <= 0)
        return;
    if (!m_TwoStep)
    {
        m_First(RowConvertArgs{destination, source, count});
        return;
    }
    // The intermediate row takes four bytes a pixel plus one extra pixel: 100 pixels need 404
    // bytes. The buffer only grows, so later rows reuse it.
    const size_t needed = (size_t(count) + 1) * 4;
    if (m_Buffer.size() < needed)
        m_Buffer.assign(needed, 0);
    // Cleared on each call, since a longer earlier row can have left pixels at this position.
    std::memset(m_Buffer.data() + size_t(count) * 4, 0, 4);
    m_First(RowConvertArgs{m_Buffer.data(), source, count});
    m_Second(RowConvertArgs{destination, m_Buffer.data(), count});
}

// The images' formats are not checked here: they must be the ones the conversion was made for.
// Nothing is scaled, and destination pixels beyond the common size keep their content.
void ConvertImageRows(const ImageReference& destination, const ImageReference& source, RowConversion& conversion)
{
    if (destination.data == nullptr || source.data == nullptr || !conversion.IsValid())
        return;
    const int32_t rows = std::min(source.height, destination.height);
    const int32_t count = std::min(source.width, destination.width);
    for (int32_t y = 0; y < rows; ++y)
        conversion.ConvertRow(destination.GetRowPtr(y), source.GetRowPtr(y), count);
}
