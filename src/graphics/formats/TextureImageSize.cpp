/*
 * Turns a width, height and format code into byte counts. CalculateImageSize picks a rule by code:
 * whole blocks, bits per pixel with a minimum size, or plain bytes per pixel. The level and chain
 * functions shrink the sides and add up its results, so changing a rule also moves the offsets of
 * levels inside stored data.
 */
#include "graphics/formats/TextureImageSize.h"

#include <algorithm>
#include <bit>

#include "graphics/formats/TextureFormatQueries.h"

namespace
{
int64_t CeilDiv(int64_t value, int64_t divisor) { return (value + divisor - 1) / divisor; }

// Partly covered blocks count as whole ones: 5 x 5 pixels with edge 4 and 8 bytes a block take 2 *
// 2 * 8 = 32 bytes.
int64_t BlockImageSize(int64_t w, int64_t h, int64_t edge, int64_t blockBytes)
{
    return CeilDiv(w, edge) * CeilDiv(h, edge) * blockBytes;
}

// Sized by bits per pixel with a minimum size in pixels.
int64_t BitImageSize(int64_t w, int64_t h, int64_t minWidth, int64_t minHeight, int64_t bits)
{
    // The + 7 rounds bits up to bytes. One pixel under a 4 x 4 minimum at 4 bits counts as 16
    // pixels, 64 bits, so 8 bytes.
    return (std::max(w, minWidth) * std::max(h, minHeight) * bits + 7) / 8;
}

constexpr int32_t kAstcBlockEdges[6] = {4, 5, 6, 8, 10, 12};
} // namespace

int32_t CalculateMipMapCount(int32_t width, int32_t height, int32_t depth)
{
    const int32_t largest = std::max({width, height, depth});
    if (largest <= 0)
        return 0;
    // Halving rounds down, so the bit width of the largest side is the level count: 5 goes 5, 2,
    // 1, and its bit width is 3.
    return int32_t(std::bit_width(uint32_t(largest)));
}

uint64_t CalculateImageSize(int32_t width, int32_t height, int32_t format)
{
    if (width < 1 || height < 1)
        return 0;
    // Widened before multiplying, since the product of two 32-bit sides can overflow 32 bits.
    const int64_t w = width;
    const int64_t h = height;
    switch (format)
    {
        case 10: case 26: case 35:
            return uint64_t(BlockImageSize(w, h, 4, 8));
        case 11: case 12: case 24: case 25: case 27: case 36:
            return uint64_t(BlockImageSize(w, h, 4, 16));
        case 30: case 31:
            return uint64_t(BitImageSize(w, h, 16, 8, 2));
        case 32: case 33:
            return uint64_t(BitImageSize(w, h, 8, 8, 4));
        case 34: case 41: case 42: case 45: case 46: case 60:
            return uint64_t(BitImageSize(w, h, 4, 4, 4));
        case 43: case 44: case 47: case 61:
            return uint64_t(BitImageSize(w, h, 4, 4, 8));
        case 21:
            return uint64_t(w * h * 2);
        default:
            break;
    }
    if (format >= 48 && format <= 59)
        return uint64_t(BlockImageSize(w, h, GetCompressedBlockEdge(format), 16));
    return uint64_t(h * (w * GetBytesPerPixel(format)));
}

uint64_t CalculateMipLevelSize(int32_t width, int32_t height, int32_t format, int32_t mipLevel)
{
    const int32_t shift = std::clamp(mipLevel, 0, 31);
    // Sides stop at 1, so a zero width is sized as one pixel here; the chain function rejects such
    // sizes before it calls.
    return CalculateImageSize(std::max(1, width >> shift), std::max(1, height >> shift), format);
}

uint64_t CalculateMipChainSize(int32_t width, int32_t height, int32_t format, int32_t levelCount)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Past 32 levels every level is 1 x 1; counts come from files, so those are multiplied.
    const int32_t walked = std::clamp(levelCount, 0, 32);
    uint64_t total = 0;
    for (int32_t level = 0; level < walked; ++level)
        total += CalculateMipLevelSize(width, height, format, level);
    if (levelCount > walked)
        total += uint64_t(levelCount - walked) * CalculateImageSize(1, 1, format);
    return total;
}

uint64_t CalculateFullMipChainSize(int32_t width, int32_t height, int32_t format)
{
    return CalculateMipChainSize(width, height, format, CalculateMipMapCount(width, height, 1));
}

int32_t GetCompressedBlockEdge(int32_t format)
{
    // Codes 48 to 53 and 54 to 59 run through the same six edges: 56 gives index 8 % 6 = 2, an
    // edge of 6.
    if (format >= 48 && format <= 59)
        return kAstcBlockEdges[(format - 48) % 6];
    return 4;
}

int32_t GetCompressedBlockBytes(int32_t format)
{
    switch (format)
    {
        case 10: case 26: case 34: case 35: case 41: case 42: case 45: case 46:
            return 8;
        default:
            return 16;
    }
}
