/*
 * Answers questions about raw texture and render texture format codes, mostly by comparing them
 * with hard-coded ranges, so a new or renumbered code means checking each range here. Codes
 * outside the ranges get a neutral answer such as false, 0 or 1. Row bytes and padding build on
 * the bytes-per-pixel lookup, and only the NPOT query reads the device capabilities.
 */
#include "graphics/formats/TextureFormatQueries.h"

#include <algorithm>
#include <bit>

#include "gfx/caps/GraphicsCaps.h"

namespace
{
bool InRange(int32_t value, int32_t first, int32_t last) { return value >= first && value <= last; }

// Zero marks codes without a whole byte count per pixel, such as the block-compressed ones, and
// codes with no format.
constexpr int32_t kTextureBytesPerPixel[kTexFormatTotalCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2,  // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8,   // 10-19
    16, 2, 4, 12, 0, 0, 0, 0, 0, 0, // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 50-59
    0, 0, 2, 1, 0, 0,               // 60-65
};
constexpr int32_t kInternalBytesPerPixel[3] = {4, 1, 2};

// 256 has a bit width of 9 and gives 8; zero and negative sizes give -1, one below the result for
// size 1.
int32_t FloorLog2(int32_t value) { return value > 0 ? int32_t(std::bit_width(uint32_t(value))) - 1 : -1; }
} // namespace

bool IsValidTextureFormat(int32_t format) { return InRange(format, 1, 36) || InRange(format, 41, 65); }

bool IsCompressedTextureFormat(int32_t format)
{
    return InRange(format, 10, 12) || InRange(format, 24, 36) || InRange(format, 41, 59) || format == 64 || format == 65;
}

int32_t GetTextureFormatBlockSize(int32_t format)
{
    // A result of 1 does not imply uncompressed: codes 30 to 33 and 48 to 59 also get it.
    const bool fourByFour = InRange(format, 10, 12) || InRange(format, 24, 29) || InRange(format, 34, 36) ||
                            InRange(format, 41, 47) || format == 64 || format == 65;
    return fourByFour ? 4 : 1;
}

int32_t GetMinimumTextureMipSize(int32_t format)
{
    // 16 is the longer side of the 16x8 block these two codes have in the format table.
    if (format == 30 || format == 31)
        return 16;
    if (format == 32 || format == 33 || format == 60 || format == 61)
        return 8;
    if (InRange(format, 10, 12) || InRange(format, 24, 27) || InRange(format, 34, 36) || InRange(format, 41, 47) ||
        format == 64 || format == 65)
        return 4;
    return 1;
}

int32_t GetBytesPerPixel(int32_t format)
{
    if (InRange(format, 0, kTexFormatTotalCount - 1))
        return kTextureBytesPerPixel[format];
    // These codes lie past the table, so they are rebased to index 0; the array must keep the
    // enum's order.
    if (InRange(format, kTexFormatABGR32Internal, kTexFormatARGB1555Internal))
        return kInternalBytesPerPixel[format - kTexFormatABGR32Internal];
    return 0;
}

// Gives 0 for block-compressed codes, whose rows have to be sized by blocks.
int32_t GetRowBytesFromWidthAndFormat(int32_t width, int32_t format) { return width * GetBytesPerPixel(format); }

int32_t GetTextureDataPadding(int32_t format) { return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format); }

bool IsHalfTextureFormat(int32_t format) { return InRange(format, 15, 17); }

bool IsFloatTextureFormat(int32_t format) { return format == 6 || InRange(format, 18, 20) || format == 23; }

bool IsHDRTextureFormat(int32_t format)
{
    // Codes 22 and 24 are RGB9E5 and BC6H, floating point without being plain half or float
    // layouts.
    return IsHalfTextureFormat(format) || IsFloatTextureFormat(format) || format == 22 || format == 24;
}

bool HasAlphaTextureFormat(int32_t format)
{
    switch (format)
    {
        case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20:
        case 25: case 29: case 31: case 33: case 36: case 46: case 47: case 61: case 65:
            return true;
        default:
            // Codes 48 to 53 map to the same ASTC rows as 54 to 59, so only the code tells whether
            // alpha is meant.
            return InRange(format, 54, 59);
    }
}

bool IsReadPixelsFormat(int32_t format, int32_t rendererType)
{
    switch (format)
    {
        case 3: case 4: case 5: case 6: case 17: case 20:
            return true;
        case 1:
            return rendererType == 8 || rendererType == 11 || rendererType == 16;
        default:
            return false;
    }
}

bool IsDepthRenderTextureFormat(int32_t format) { return format == kRTFormatDepth || format == kRTFormatShadowMap; }

bool IsHalfRenderTextureFormat(int32_t format)
{
    return format == kRTFormatARGBHalf || format == kRTFormatRGHalf || format == kRTFormatRHalf;
}

bool IsFloatRenderTextureFormat(int32_t format)
{
    return format == kRTFormatARGBFloat || format == kRTFormatRGFloat || format == kRTFormatRFloat;
}

bool IsHDRRenderTextureFormat(int32_t format)
{
    switch (format)
    {
        case 2: case 11: case 12: case 13: case 14: case 15: case 22:
            return true;
        default:
            return false;
    }
}

bool IsNPOTTextureAllowed(bool hasMipMaps)
{
    const int32_t support = GetGraphicsCaps().npotSupport;
    // Level 1 allows such sizes only without mipmaps; a full chain needs level 2.
    return hasMipMaps ? support == 2 : support > 0;
}

int32_t GetClosestMipLevel(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight)
{
    // The larger drop wins: 1024x512 to 256x256 gives max(2, 1) = 2, a 256x128 mip, so one side
    // may end up below the target.
    const int32_t levels = std::max(FloorLog2(sourceWidth) - FloorLog2(targetWidth), FloorLog2(sourceHeight) - FloorLog2(targetHeight));
    return std::max(levels, 0);
}
