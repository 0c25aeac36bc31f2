/*
 * Converts between stored pixels and colours, one pixel, one filtered sample or one rectangle at a
 * time. The rectangle and sampling functions check their arguments, find the pixel's address and
 * leave the format-specific work to ReadPixelColor, WritePixelColor and their byte variants.
 * Compressed images take another path: the blocks around the requested pixels are decoded into a
 * temporary RGBA buffer owned by a DecompressedRegion, and colours are read from there. Compressed
 * formats cannot be written. The last functions choose decode constants for a texture usage and do
 * not touch pixels.
 */
#include "graphics/image/PixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/logging/Log.h"
#include "core/math/FloatToHalf.h"
#include "core/memory/MemoryManager.h"
#include "graphics/decoders/TextureDecompression.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/SharedExponent.h"

namespace
{
const char kReadFormatError[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one "
                                "of supported compressed formats.";
const char kWriteFormatError[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char kPartialDecodeError[] =
    "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).";

constexpr float kByteScale = 1.0f / 255.0f;
// These are 1/15, 1/31 and 1/63, so a 4, 5 or 6-bit field with all bits set reads as 1.
constexpr float kNibbleScale = 0.06666667f;
constexpr float kFiveBitScale = 0.032258064f;
constexpr float kSixBitScale = 0.015873017f;

// Where red, green, blue and alpha sit in a pixel of byte channels; -1 when absent.
struct ByteOrder
{
    int r, g, b, a;
};
// A null result means the format is not made of plain byte channels; the readers and writers use
// that to move on to their own switch. The tables are static, so the returned pointer stays valid.
const ByteOrder* GetByteOrder(int32_t format)
{
    static constexpr ByteOrder kRGB24{0, 1, 2, -1}, kBGR24{2, 1, 0, -1}, kRGBA32{0, 1, 2, 3}, kARGB32{1, 2, 3, 0},
        kBGRA32{2, 1, 0, 3}, kABGR32{3, 2, 1, 0};
    switch (format)
    {
        case kTexFormatRGB24: return &kRGB24;
        case kTexFormatBGR24: return &kBGR24;
        case kTexFormatRGBA32: return &kRGBA32;
        case kTexFormatARGB32: return &kARGB32;
        case kTexFormatBGRA32: return &kBGRA32;
        case kTexFormatABGR32Internal: return &kABGR32;
        default: return nullptr;
    }
}

// Assembled low byte first, so the 16-bit formats read the same on any host and at any address.
uint32_t LoadWord16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
void StoreWord16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint32_t LoadWord32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float LoadFloatAt(const uint8_t* p, int index)
{
    float v;
    std::memcpy(&v, p + index * 4, 4);
    return v;
}
void StoreFloatAt(uint8_t* p, int index, float v) { std::memcpy(p + index * 4, &v, 4); }
float LoadHalfAt(const uint8_t* p, int index) { return HalfToFloat(uint16_t(LoadWord16(p + index * 2))); }
void StoreHalfAt(uint8_t* p, int index, float v) { StoreWord16(p + index * 2, FloatToHalf(v)); }

// Maps 0..1 to 0..n, rounding to nearest: 0.5 with n = 255 gives 128. The negated test also sends
// NaN to 0, and values above 1 end at n, so the result always fits its bit field.
uint32_t Quantize(float v, uint32_t n)
{
    if (!(v >= 0.0f))
        return 0;
    return uint32_t(std::min(v, 1.0f) * float(n) + 0.5f);
}

// Channels present in the half and float formats (red, green, blue, alpha order).
int ComponentCount(int32_t format)
{
    // Zero means the format is not a half or float format in red-first order, which the writers
    // report as unsupported. ARGBFloat is left out because its alpha comes first.
    switch (format)
    {
        case kTexFormatRHalf:
        case kTexFormatRFloat: return 1;
        case kTexFormatRGHalf:
        case kTexFormatRGFloat: return 2;
        case kTexFormatRGBFloat: return 3;
        case kTexFormatRGBAHalf:
        case kTexFormatRGBAFloat: return 4;
        default: return 0;
    }
}

void LogOutOfBounds(int32_t x, int32_t y, int32_t w, int32_t h, int32_t width, int32_t height)
{
    // The last test that applies names the fault.
    char text[128] = {};
    if (x < 0)
        std::snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d < 0)", y);
    // Added in 64 bits, so a large x plus w cannot wrap and hide the fault.
    if (int64_t(x) + w > width)
        std::snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d + %d > %d)", x, w, width);
    if (int64_t(y) + h > height)
        std::snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d + %d > %d)", y, h, height);
    ErrorString(text);
}

bool IsPVRTCFormat(int32_t format) { return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4; }
bool IsASTCFormat(int32_t format) { return format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12; }

// Edge of the square blocks that a region must be aligned to. DecompressImageRegion widens
// rectangles to multiples of it; 1 leaves them as they are.
int32_t RegionBlockSize(int32_t format)
{
    if (IsASTCFormat(format))
        return GetCompressedBlockEdge(format);
    switch (format)
    {
        case 10: case 11: case 12: case 24: case 25: case 26: case 27: case 28: case 29: case 34: case 35: case 36:
        case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 64: case 65: return 4;
        default: return 1;
    }
}

// The block format the decoder reads for a region of the image.
int32_t DecodedFormat(int32_t format)
{
    // Image sizes, block offsets and the decoder call all use the format returned here, so
    // crunched data is addressed as plain ETC blocks.
    if (format == kTexFormatETC_RGB4Crunched)
        return kTexFormatETC_RGB4;
    if (format == kTexFormatETC2_RGBA8Crunched)
        return kTexFormatETC2_RGBA8;
    return format;
}

// Shared body of GetImagePixels and GetImagePixels32; convert decides the colour type. Colours are
// written row by row without gaps, and since no count is passed, the caller's array must hold w *
// h of them. Every failure returns false before the first colour is written.
template<typename Color, typename Convert>
bool ReadRectangle(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                   Color* colors, Convert convert)
{
    if (w <= 0 || h <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + w > width || int64_t(y) + h > height)
    {
        LogOutOfBounds(x, y, w, h, width, height);
        return false;
    }
    if (data == nullptr || colors == nullptr)
        return false;
    if (!IsCompressedTextureFormat(format))
    {
        // The format is checked once here, so an unsupported one logs a single error instead of
        // one for each pixel.
        switch (format)
        {
            case 1: case 3: case 4: case 5: case 7: case 14: case 17: case 20: case 22: break;
            default: ErrorString(kReadFormatError); return false;
        }
        const int64_t bpp = GetBytesPerPixel(format);
        for (int32_t row = 0; row < h; ++row)
        {
            // Rows are packed with no padding: in a 10-pixel-wide image of 4 bytes per pixel, x =
            // 2 and y = 3 start at byte (3 * 10 + 2) * 4 = 128.
            const uint8_t* pixel = data + (int64_t(y + row) * width + x) * bpp;
            for (int32_t column = 0; column < w; ++column, pixel += bpp)
                *colors++ = convert.FromPixel(pixel, format);
        }
        return true;
    }
    // PVRTC is decoded only as a complete image, so it is accepted just when the rectangle covers
    // everything.
    const bool whole = x == 0 && y == 0 && w == width && h == height;
    if (!CanDecompressImageRegion(format) && !(IsPVRTCFormat(format) && whole))
    {
        ErrorString(kPartialDecodeError);
        return false;
    }
    // Owns the decoded pixels and frees them on either way out of the function.
    DecompressedRegion region;
    if (!DecompressImageRegion(data, width, height, format, x, y, w, h, region))
        return false;
    // PixelAt takes image coordinates, not coordinates within the rectangle, hence the added x and
    // y.
    for (int32_t row = 0; row < h; ++row)
        for (int32_t column = 0; column < w; ++column)
            *colors++ = convert.FromDecoded(region.PixelAt(x + column, y + row));
    return true;
}

// One of the two converters for ReadRectangle. FromPixel reads a pixel in the image's own format,
// FromDecoded the four RGBA bytes left by the decompressor.
struct ToFloatColor
{
    ColorRGBAf FromPixel(const uint8_t* pixel, int32_t format) const { return ReadPixelColor(pixel, format); }
    ColorRGBAf FromDecoded(const uint8_t* p) const
    {
        return ColorRGBAf(p[0] * kByteScale, p[1] * kByteScale, p[2] * kByteScale, p[3] * kByteScale);
    }
};
struct ToByteColor
{
    ColorRGBA32 FromPixel(const uint8_t* pixel, int32_t format) const { return ReadPixelColor32(pixel, format); }
    ColorRGBA32 FromDecoded(const uint8_t* p) const { return ColorRGBA32(p[0], p[1], p[2], p[3]); }
};
} // namespace

// Colour channels that a format lacks read as 1, and so does a missing alpha. Half and float
// values are returned as stored, without clamping to 0..1.
ColorRGBAf ReadPixelColor(const uint8_t* pixel, int32_t format)
{
    if (const ByteOrder* order = GetByteOrder(format))
        return ColorRGBAf(pixel[order->r] * kByteScale, pixel[order->g] * kByteScale, pixel[order->b] * kByteScale,
                          order->a < 0 ? 1.0f : pixel[order->a] * kByteScale);
    switch (format)
    {
        case kTexFormatAlpha8: return ColorRGBAf(1.0f, 1.0f, 1.0f, pixel[0] * kByteScale);
        case kTexFormatARGB4444:
        {
            const uint32_t v = LoadWord16(pixel);
            // The word 0xF8C4 splits into alpha 15, red 8, green 12 and blue 4, so red becomes
            // 8/15, about 0.533.
            return ColorRGBAf(float((v >> 8) & 15) * kNibbleScale, float((v >> 4) & 15) * kNibbleScale, float(v & 15) * kNibbleScale,
                              float(v >> 12) * kNibbleScale);
        }
        case kTexFormatRGBA4444:
        {
            const uint32_t v = LoadWord16(pixel);
            return ColorRGBAf(float(v >> 12) * kNibbleScale, float((v >> 8) & 15) * kNibbleScale, float((v >> 4) & 15) * kNibbleScale,
                              float(v & 15) * kNibbleScale);
        }
        case kTexFormatARGBFloat: return ColorRGBAf(LoadFloatAt(pixel, 1), LoadFloatAt(pixel, 2), LoadFloatAt(pixel, 3), LoadFloatAt(pixel, 0));
        case kTexFormatRGB565:
        {
            const uint32_t v = LoadWord16(pixel);
            return ColorRGBAf(float(v >> 11) * kFiveBitScale, float((v >> 5) & 63) * kSixBitScale, float(v & 31) * kFiveBitScale, 1.0f);
        }
        case kTexFormatRHalf: return ColorRGBAf(LoadHalfAt(pixel, 0), 1.0f, 1.0f, 1.0f);
        case kTexFormatRFloat: return ColorRGBAf(LoadFloatAt(pixel, 0), 1.0f, 1.0f, 1.0f);
        case kTexFormatRGHalf: return ColorRGBAf(LoadHalfAt(pixel, 0), LoadHalfAt(pixel, 1), 1.0f, 1.0f);
        case kTexFormatRGFloat: return ColorRGBAf(LoadFloatAt(pixel, 0), LoadFloatAt(pixel, 1), 1.0f, 1.0f);
        case kTexFormatRGBAHalf: return ColorRGBAf(LoadHalfAt(pixel, 0), LoadHalfAt(pixel, 1), LoadHalfAt(pixel, 2), LoadHalfAt(pixel, 3));
        case kTexFormatRGBAFloat: return ColorRGBAf(LoadFloatAt(pixel, 0), LoadFloatAt(pixel, 1), LoadFloatAt(pixel, 2), LoadFloatAt(pixel, 3));
        case kTexFormatRGB9e5Float: return DecodeRGB9E5(LoadWord32(pixel));
        case kTexFormatRGBFloat: return ColorRGBAf(LoadFloatAt(pixel, 0), LoadFloatAt(pixel, 1), LoadFloatAt(pixel, 2), 1.0f);
        case kTexFormatLuminance8Internal:
        {
            const float l = pixel[0] * kByteScale;
            return ColorRGBAf(l, l, l, 1.0f);
        }
        case kTexFormatARGB1555Internal:
        {
            const uint32_t v = LoadWord16(pixel);
            // Alpha is the single top bit, so it reads as exactly 0 or 1.
            return ColorRGBAf(float((v >> 10) & 31) * kFiveBitScale, float((v >> 5) & 31) * kFiveBitScale, float(v & 31) * kFiveBitScale,
                              float(v >> 15));
        }
        // An unknown format logs an error and reads as opaque white, so callers still get a usable
        // colour.
        default: ErrorString(kReadFormatError); return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

// Integer counterpart of ReadPixelColor: packed fields are widened with shifts or a
// multiplication, without going through float.
ColorRGBA32 ReadPixelColor32(const uint8_t* pixel, int32_t format)
{
    if (const ByteOrder* order = GetByteOrder(format))
        return ColorRGBA32(pixel[order->r], pixel[order->g], pixel[order->b], order->a < 0 ? uint8_t(255) : pixel[order->a]);
    // Widening repeats the top bits in the gap so that the full range is reached: five maps 31 to
    // 255 and 16 to 132, six maps 63 to 255, and nibble maps 8 to 136. A plain shift would stop at
    // 248 for five bits.
    auto five = [](uint32_t v) { return uint8_t((v << 3) | (v >> 2)); };
    auto six = [](uint32_t v) { return uint8_t((v << 2) | (v >> 4)); };
    auto nibble = [](uint32_t v) { return uint8_t(v * 17); };
    switch (format)
    {
        case kTexFormatAlpha8: return ColorRGBA32(255, 255, 255, pixel[0]);
        case kTexFormatARGB4444:
        {
            const uint32_t v = LoadWord16(pixel);
            return ColorRGBA32(nibble((v >> 8) & 15), nibble((v >> 4) & 15), nibble(v & 15), nibble(v >> 12));
        }
        case kTexFormatRGBA4444:
        {
            const uint32_t v = LoadWord16(pixel);
            return ColorRGBA32(nibble(v >> 12), nibble((v >> 8) & 15), nibble((v >> 4) & 15), nibble(v & 15));
        }
        case kTexFormatRGB565:
        {
            const uint32_t v = LoadWord16(pixel);
            return ColorRGBA32(five(v >> 11), six((v >> 5) & 63), five(v & 31), 255);
        }
        case kTexFormatLuminance8Internal: return ColorRGBA32(pixel[0], pixel[0], pixel[0], 255);
        case kTexFormatARGB1555Internal:
        {
            const uint32_t v = LoadWord16(pixel);
            return ColorRGBA32(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31), (v >> 15) ? 255 : 0);
        }
        case kTexFormatRGB9e5Float: return DecodeRGB9e5Texel(reinterpret_cast<const uint32_t*>(pixel));
        // Half and float formats are read as float colours first and then converted to bytes.
        case kTexFormatARGBFloat:
        case kTexFormatRHalf:
        case kTexFormatRGHalf:
        case kTexFormatRGBAHalf:
        case kTexFormatRFloat:
        case kTexFormatRGFloat:
        case kTexFormatRGBAFloat:
        case kTexFormatRGBFloat: return ColorRGBA32::FromColorRGBAf(ReadPixelColor(pixel, format));
        default: ErrorString(kReadFormatError); return ColorRGBA32(255, 255, 255, 255);
    }
}

// Fixed-point formats are clamped to 0..1 and rounded by Quantize; half and float formats receive
// the components unclamped.
void WritePixelColor(uint8_t* pixel, const ColorRGBAf& c, int32_t format)
{
    // Byte-channel formats are quantized here and then share the channel placement of
    // WritePixelColor32.
    if (GetByteOrder(format) != nullptr)
        return WritePixelColor32(pixel, ColorRGBA32(uint8_t(Quantize(c.r, 255)), uint8_t(Quantize(c.g, 255)), uint8_t(Quantize(c.b, 255)),
                                                    uint8_t(Quantize(c.a, 255))),
                                 format);
    switch (format)
    {
        case kTexFormatAlpha8: pixel[0] = uint8_t(Quantize(c.a, 255)); return;
        case kTexFormatARGB4444:
            StoreWord16(pixel, Quantize(c.a, 15) << 12 | Quantize(c.r, 15) << 8 | Quantize(c.g, 15) << 4 | Quantize(c.b, 15));
            return;
        case kTexFormatRGBA4444:
            StoreWord16(pixel, Quantize(c.r, 15) << 12 | Quantize(c.g, 15) << 8 | Quantize(c.b, 15) << 4 | Quantize(c.a, 15));
            return;
        case kTexFormatARGBFloat:
            StoreFloatAt(pixel, 0, c.a);
            StoreFloatAt(pixel, 1, c.r);
            StoreFloatAt(pixel, 2, c.g);
            StoreFloatAt(pixel, 3, c.b);
            return;
        case kTexFormatRGB565: StoreWord16(pixel, Quantize(c.r, 31) << 11 | Quantize(c.g, 63) << 5 | Quantize(c.b, 31)); return;
        case kTexFormatRGB9e5Float:
        {
            uint32_t word;
            EncodeRGB9E5(c.r, c.g, c.b, word);
            std::memcpy(pixel, &word, 4);
            return;
        }
        // The three weights add up to 1, so a grey input keeps its level. Alpha is not stored.
        case kTexFormatLuminance8Internal: pixel[0] = uint8_t(Quantize(c.r * 0.299f + c.g * 0.587f + c.b * 0.114f, 255)); return;
        case kTexFormatARGB1555Internal:
            // With one bit of alpha, Quantize sets it from 0.5 upwards.
            StoreWord16(pixel, Quantize(c.a, 1) << 15 | Quantize(c.r, 31) << 10 | Quantize(c.g, 31) << 5 | Quantize(c.b, 31));
            return;
        default: break;
    }
    const int components = ComponentCount(format);
    if (components == 0)
    {
        ErrorString(kWriteFormatError);
        return;
    }
    // The first one, two, three or all four values are stored, in red, green, blue, alpha order;
    // the rest are dropped.
    const float values[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < components; ++i)
    {
        if (IsHalfTextureFormat(format))
            StoreHalfAt(pixel, i, values[i]);
        else
            StoreFloatAt(pixel, i, values[i]);
    }
}

// Packed formats keep the top bits of each byte instead of rounding: 15 becomes 0 in a 4-bit
// field, where WritePixelColor would store 1 for 15/255. A field widened by ReadPixelColor32
// shifts back to its old value, so reading and rewriting a packed pixel leaves it unchanged.
void WritePixelColor32(uint8_t* pixel, const ColorRGBA32& c, int32_t format)
{
    if (const ByteOrder* order = GetByteOrder(format))
    {
        pixel[order->r] = c.r;
        pixel[order->g] = c.g;
        pixel[order->b] = c.b;
        if (order->a >= 0)
            pixel[order->a] = c.a;
        return;
    }
    switch (format)
    {
        case kTexFormatAlpha8: pixel[0] = c.a; return;
        case kTexFormatARGB4444: StoreWord16(pixel, uint32_t(c.a >> 4) << 12 | uint32_t(c.r >> 4) << 8 | uint32_t(c.g >> 4) << 4 | (c.b >> 4)); return;
        case kTexFormatRGBA4444: StoreWord16(pixel, uint32_t(c.r >> 4) << 12 | uint32_t(c.g >> 4) << 8 | uint32_t(c.b >> 4) << 4 | (c.a >> 4)); return;
        case kTexFormatRGB565: StoreWord16(pixel, uint32_t(c.r >> 3) << 11 | uint32_t(c.g >> 2) << 5 | (c.b >> 3)); return;
        case kTexFormatARGB1555Internal:
            // The alpha bit is the byte's top bit, so it is set from 128 upwards.
            StoreWord16(pixel, uint32_t(c.a >> 7) << 15 | uint32_t(c.r >> 3) << 10 | uint32_t(c.g >> 3) << 5 | (c.b >> 3));
            return;
        // The sum is truncated, not rounded: red 100 alone gives 29.9 and is stored as 29.
        case kTexFormatLuminance8Internal: pixel[0] = uint8_t(float(c.r) * 0.299f + float(c.g) * 0.587f + float(c.b) * 0.114f); return;
        default: break;
    }
    // ARGBFloat and RGB9e5Float have no case in the switch above and a count of zero, so they end
    // in the error here although WritePixelColor accepts them.
    const int components = ComponentCount(format);
    if (components == 0)
    {
        ErrorString(kWriteFormatError);
        return;
    }
    const uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < components; ++i)
    {
        // The factor is 1/255, so bytes become floats from 0 to 1.
        const float value = float(bytes[i]) * 0.003921569f;
        if (IsHalfTextureFormat(format))
            StoreHalfAt(pixel, i, value);
        else
            StoreFloatAt(pixel, i, value);
    }
}

// Brings a coordinate into 0..size - 1. For size 4, clamping turns -1 into 0 and 5 into 3, while
// repeating turns them into 3 and 1.
int32_t ApplyWrapMode(int32_t coordinate, int32_t size, bool clamp)
{
    if (coordinate >= 0 && coordinate < size)
        return coordinate;
    // Size is tested first because std::clamp requires its lower bound not to exceed the upper
    // one.
    if (clamp)
        return size < 1 ? 0 : std::clamp(coordinate, 0, size - 1);
    if (size == 0)
        return 0;
    // The remainder takes the sign of the coordinate, so -5 % 4 is -1 and needs size added to
    // become 3. A zero size has been handled above, since dividing by it is undefined.
    const int32_t r = coordinate % size;
    return r < 0 ? r + size : r;
}

// Goes through GetRowPtr, so rows may be padded here, unlike in the functions that take a plain
// data pointer. An image without data is ignored.
void SetImagePixel(const ImageReference& image, int32_t x, int32_t y, bool clampU, bool clampV, const ColorRGBAf& color)
{
    if (image.data == nullptr)
        return;
    x = ApplyWrapMode(x, image.width, clampU);
    y = ApplyWrapMode(y, image.height, clampV);
    WritePixelColor(image.GetRowPtr(y) + int64_t(x) * GetBytesPerPixel(image.format), color, image.format);
}

// Every failure returns opaque white. Sizes are checked before wrapping, so the wrapped
// coordinates always lie inside the image.
ColorRGBAf GetImagePixel(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clampU, bool clampV, int32_t x,
                         int32_t y)
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (data == nullptr || width <= 0 || height <= 0)
        return white;
    x = ApplyWrapMode(x, width, clampU);
    y = ApplyWrapMode(y, height, clampV);
    if (IsCompressedTextureFormat(format))
    {
        if (!CanDecompressImageRegion(format))
        {
            ErrorString(kReadFormatError);
            return white;
        }
        // Each call decodes the block around the pixel again and frees it afterwards; reading many
        // pixels of a compressed image is cheaper through GetImagePixels.
        DecompressedRegion region;
        if (!DecompressImageRegion(data, width, height, format, x, y, 1, 1, region))
            return white;
        const uint8_t* p = region.PixelAt(x, y);
        return ColorRGBAf(p[0] * kByteScale, p[1] * kByteScale, p[2] * kByteScale, p[3] * kByteScale);
    }
    // Luminance8 is refused here although ReadPixelColor can read it.
    if (!IsAddressableImageFormat(format) || format == kTexFormatLuminance8Internal)
    {
        ErrorString(kReadFormatError);
        return white;
    }
    const int64_t bpp = GetBytesPerPixel(format);
    return ReadPixelColor(data + (int64_t(y) * width + x) * bpp, format);
}

// Samples without a half-pixel shift: at width 4, u = 0.5 gives fx = 2 and returns column 2
// unmixed, and u = 0.625 mixes columns 2 and 3 equally.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clampU, bool clampV, float u,
                                 float v)
{
    const float fx = float(width) * u;
    const float fy = float(height) * v;
    const float floorX = std::floor(fx);
    const float floorY = std::floor(fy);
    // Out-of-range samples are wrapped or clamped; keep the integer conversion defined.
    const int32_t ix = int32_t(std::clamp(floorX, -1073741824.0f, 1073741824.0f));
    const int32_t iy = int32_t(std::clamp(floorY, -1073741824.0f, 1073741824.0f));
    // Weights come from the unclamped floor, so they are fractions from 0 up to 1 for negative
    // positions too: -0.25 has floor -1 and weight 0.75 towards column 0.
    const float sx = fx - floorX;
    const float sy = fy - floorY;
    ColorRGBAf taps[4];
    // A compressed format that cannot be decoded in part fails once, not once per tap.
    if (IsCompressedTextureFormat(format) && !CanDecompressImageRegion(format))
    {
        ErrorString(kReadFormatError);
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // When all four taps lie inside the image, they are decoded as one 2 x 2 region rather than by
    // four separate decodes. At the edges each tap has to be wrapped or clamped by itself, which
    // the other branch does.
    if (IsCompressedTextureFormat(format) && ix >= 0 && iy >= 0 && ix + 1 < width && iy + 1 < height)
    {
        if (!GetImagePixels(data, width, height, format, ix, iy, 2, 2, taps))
            return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    else
    {
        taps[0] = GetImagePixel(data, width, height, format, clampU, clampV, ix, iy);
        taps[1] = GetImagePixel(data, width, height, format, clampU, clampV, ix + 1, iy);
        taps[2] = GetImagePixel(data, width, height, format, clampU, clampV, ix, iy + 1);
        taps[3] = GetImagePixel(data, width, height, format, clampU, clampV, ix + 1, iy + 1);
    }
    // Mixes along x within both rows, then between the rows along y. The order of the arguments
    // matches the order of taps: the upper pair first, then the pair of row iy + 1.
    auto mix = [&](float t00, float t10, float t01, float t11) {
        return (t00 * (1.0f - sx) + t10 * sx) * (1.0f - sy) + (t01 * (1.0f - sx) + t11 * sx) * sy;
    };
    return ColorRGBAf(mix(taps[0].r, taps[1].r, taps[2].r, taps[3].r), mix(taps[0].g, taps[1].g, taps[2].g, taps[3].g),
                      mix(taps[0].b, taps[1].b, taps[2].b, taps[3].b), mix(taps[0].a, taps[1].a, taps[2].a, taps[3].a));
}

bool GetImagePixels(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                    ColorRGBAf* colors)
{
    return ReadRectangle(data, width, height, format, x, y, w, h, colors, ToFloatColor());
}

bool GetImagePixels32(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                      ColorRGBA32* colors)
{
    return ReadRectangle(data, width, height, format, x, y, w, h, colors, ToByteColor());
}

// All checks come before the first write, so a call that returns false leaves the image as it was.
// The colours are read row by row, and any beyond w * h are ignored.
bool SetImagePixels(uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                    const ColorRGBAf* colors, int32_t count)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kWriteFormatError);
        return false;
    }
    if (w <= 0 || h <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Multiplied in 64 bits, so a huge rectangle cannot wrap to a small number and pass.
    if (int64_t(count) < int64_t(w) * h)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + w > width || int64_t(y) + h > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // Checked once up front, so that WritePixelColor is not called with a format outside this
    // list.
    switch (format)
    {
        case 1: case 3: case 4: case 5: case 7: case 15: case 16: case 17: case 18: case 19: case 20: case 22: break;
        default: ErrorString(kWriteFormatError); return false;
    }
    if (data == nullptr || colors == nullptr)
        return false;
    const int64_t bpp = GetBytesPerPixel(format);
    for (int32_t row = 0; row < h; ++row)
    {
        uint8_t* pixel = data + (int64_t(y + row) * width + x) * bpp;
        for (int32_t column = 0; column < w; ++column, pixel += bpp)
            WritePixelColor(pixel, *colors++, format);
    }
    return true;
}

// Tells whether a block can be decoded without the rest of the image. PVRTC answers false;
// ReadRectangle makes its own exception for whole images.
bool CanDecompressImageRegion(int32_t format)
{
    return format == 34 || (format >= 45 && format <= 47) || IsASTCFormat(format) || format == 64 || format == 65;
}

DecompressedRegion::~DecompressedRegion()
{
    if (pixels != nullptr)
        TOLVA_FREE(kMemTempAlloc, pixels);
}

const uint8_t* DecompressedRegion::PixelAt(int32_t x, int32_t y) const
{
    // Offsets from the region's origin: a region of several blocks holds them side by side.
    return pixels + (size_t(x - left) + size_t(y - top) * size_t(rowLength)) * (isFloat ? 16 : 4);
}

// Decodes the smallest block-aligned area that covers the rectangle into a new RGBA32 buffer owned
// by region. The caller must have checked that the rectangle lies inside the image, and must pass
// a fresh region, because its pixels pointer is overwritten. After a failed decode the buffer
// stays with region, whose destructor frees it.
bool DecompressImageRegion(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                           DecompressedRegion& region)
{
    if (data == nullptr || width <= 0 || height <= 0 || w <= 0 || h <= 0)
        return false;
    const int32_t decoded = DecodedFormat(format);
    const size_t imageSize = size_t(CalculateImageSize(width, height, decoded));
    // Decodes the whole image whatever rectangle was asked for, and leaves left and top as they
    // were constructed.
    if (IsPVRTCFormat(format))
    {
        region.pixels = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(kMemTempAlloc, size_t(width) * size_t(height) * 4, 16));
        region.blockSize = width;
        region.rowLength = width;
        return DecompressTextureImage(format, kTexFormatRGBA32, width, height, data, imageSize, width, height, region.pixels);
    }
    const int32_t block = RegionBlockSize(format);
    // Start is rounded down and end up to block edges: with blocks of 4, x = 5 and w = 6 give left
    // = 4 and a width of 8, covering columns 4 to 11.
    const int32_t left = x / block * block;
    const int32_t top = y / block * block;
    const int32_t regionWidth = (x + w - left + block - 1) / block * block;
    const int32_t regionHeight = (y + h - top + block - 1) / block * block;
    region.pixels = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(kMemTempAlloc, size_t(regionWidth) * size_t(regionHeight) * 4, 16));
    region.blockSize = block;
    region.left = left;
    region.top = top;
    region.rowLength = regionWidth;
    // One block row at a time: the blocks of the region within a block row are contiguous.
    for (int32_t row = 0; row < regionHeight; row += block)
    {
        // Bytes of the block rows above plus those of the blocks to the left. With 8-byte 4 x 4
        // blocks in a 16-wide image, row 8 and column 4 give 64 + 8 = 72.
        const size_t offset = size_t(CalculateImageSize(width, top + row, decoded)) + size_t(CalculateImageSize(left, block, decoded));
        // Also keeps imageSize - offset below from wrapping around, as both are unsigned.
        if (offset >= imageSize)
            return false;
        if (!DecompressTextureImage(decoded, kTexFormatRGBA32, regionWidth, block, data + offset, imageSize - offset, regionWidth, block,
                                    region.pixels + size_t(row) * size_t(regionWidth) * 4))
            return false;
    }
    return true;
}

// In linear mode the first factor is the gamma one raised to 2.2: 2 becomes 4.5947936 and 5
// becomes 34.493244. Usages without a case get the neutral set 1, 1, 0, 0.
TextureDecodeValues GetTextureDecodeValues(int32_t usage, bool linear)
{
    switch (usage)
    {
        case 1:
        case 7: return linear ? TextureDecodeValues{4.5947936f, 1, 0, 0} : TextureDecodeValues{2, 1, 0, 0};
        case 2:
        case 5:
        case 9: return linear ? TextureDecodeValues{34.493244f, 2.2f, 0, 1} : TextureDecodeValues{5, 1, 0, 1};
        case 4: return {2, 1, -1, 0};
        default: return {1, 1, 0, 0};
    }
}

namespace
{
// Uses the sRGB curve below 1 and a plain power of 2.2 above it: 0.5 gives about 0.214 and 2 about
// 4.595. Exactly 1 is returned unchanged, and negative values follow the linear part.
float GammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}
} // namespace

// Variant of GetTextureDecodeValues scaled by an intensity; an intensity of 1 gives the same
// values up to rounding.
TextureDecodeValues GetTextureDecodeValuesWithIntensity(int32_t usage, bool linear, int32_t colorSpace, float intensity)
{
    // Conversion of g depends on colorSpace, while the linear branches below convert the intensity
    // themselves and ignore g.
    const float g = colorSpace == 1 ? GammaToLinear(intensity) : intensity;
    switch (usage)
    {
        case 0: return {g, 1, 0, 0};
        case 1:
        // Doubled before the conversion, which is not the same as doubling afterwards: in linear
        // mode an intensity of 0.5 gives 1, not 2 * 0.214.
        case 7: return {linear ? GammaToLinear(2.0f * intensity) : 2.0f * intensity, 1, 0, 0};
        case 2:
        case 5:
        case 9: return linear ? TextureDecodeValues{GammaToLinear(intensity) * 34.493244f, 2.2f, 0, 1} : TextureDecodeValues{5.0f * g, 1, 0, 1};
        case 4: return {2, 1, -1, 0};
        default: return {1, 1, 0, 0};
    }
}
