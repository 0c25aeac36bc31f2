/*
 * Turns one image of stored texture data into pixels in a destination image, or copies its
 * compressed blocks unchanged. ExtractTextureImage first swaps crunched data for a temporary
 * decrunched copy and calls itself on that, then picks a level, finds its bytes with LevelData and
 * blits them, through a software decode if they are block-compressed. CopyPaddedMipBlocks shares
 * the level choice and the addressing but neither decrunches nor decodes. The source only points
 * at its data, which must outlive the call.
 */
#include "graphics/textures/TextureImageExtraction.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/decoders/TextureDecompression.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/PixelDataHelpers.h"
#include "graphics/textures/DecrunchTextureData.h"
#include "graphics/textures/SharedTextureData.h"

namespace
{
bool IsCrunchedFormat(int32_t format)
{
    return format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched || format == kTexFormatETC_RGB4Crunched ||
           format == kTexFormatETC2_RGBA8Crunched;
}

// Decrunched data owned by one extraction.
struct TemporaryTextureData
{
    ~TemporaryTextureData()
    {
        if (buffer != nullptr)
            TOLVA_FREE(kMemTempAlloc, buffer);
    }
    uint8_t* buffer = nullptr;
    TextureImageSource source;
};

// Fills the temporary with a copy of the source description, then replaces what decrunching
// changed: the data pointer, the format and the stride. Size, image count and mip count stay as
// they were, so image and level indices mean the same in both.
bool DecrunchToTemporaryData(TemporaryTextureData& temporary, const TextureImageSource& source)
{
    temporary.source = source;
    uint32_t size = uint32_t(std::min<uint64_t>(source.imageStride, UINT32_MAX));
    int32_t format = source.format;
    temporary.buffer = DecrunchTextureData(source.data, size, format, source.mipCount, source.width, source.height,
                                           std::max(source.imageCount, 1), kMemTempAlloc);
    if (temporary.buffer == nullptr)
    {
        ErrorString("Decrunching failed.");
        return false;
    }
    temporary.source.data = temporary.buffer;
    temporary.source.format = format;
    // LevelData steps from image to image by this stride, so it must describe the decrunched
    // bytes, not the crunched ones.
    temporary.source.imageStride = size / uint32_t(std::max(source.imageCount, 1));
    return true;
}

// Block-compressed data decodes into RGBA32; BC6H keeps its range in half floats where the
// device can take them.
int32_t DecodedFormat(int32_t format)
{
    return format == kTexFormatBC6H && GetGraphicsCaps().textureFormatSupported[kTexFormatRGBAHalf] ? kTexFormatRGBAHalf
                                                                                                   : kTexFormatRGBA32;
}

const uint8_t* LevelData(const TextureImageSource& source, int32_t imageIndex, int32_t level)
{
    // Images lie one after the other, each with its whole mip chain, largest level first. The
    // chain size of `level` levels is therefore the offset of that level: in an 8x8 RGBA32 image,
    // level 1 starts 256 bytes in.
    return source.data + uint64_t(imageIndex) * source.imageStride + CalculateMipChainSize(source.width, source.height, source.format, level);
}
} // namespace

TextureImageSource::TextureImageSource(const SharedTextureData& block)
    : data(block.GetData()), imageStride(block.GetImageSize()), width(block.GetWidth()), height(block.GetHeight()),
      format(block.GetFormat()), imageCount(block.GetImageCount()), mipCount(block.GetMipCount())
{
}

int32_t PickMipLevelForSize(const TextureImageSource& source, int32_t destinationWidth, int32_t destinationHeight)
{
    const int32_t level = GetClosestMipLevel(source.width, source.height, std::max(destinationWidth, 1), std::max(destinationHeight, 1));
    // A texture with 3 levels answers at most 2, however small the destination; a mip count of 0
    // still gives level 0.
    return std::min(level, std::max(source.mipCount - 1, 0));
}

bool ExtractTextureImage(const TextureImageSource& source, const ImageReference& destination, int32_t blitMode, bool pickMipBySize,
                         int32_t imageIndex)
{
    // An image count of 0 is read as one image, so index 0 stays valid for a source that never set
    // the count.
    if (source.data == nullptr || source.width <= 0 || source.height <= 0 || imageIndex < 0 ||
        imageIndex >= std::max(source.imageCount, 1))
        return false;
    if (IsCrunchedFormat(source.format))
    {
        // The temporary owns the decrunched buffer and frees it on leaving this block, so the
        // nested call must finish all its reading first. That call skips this branch because the
        // source now carries the format left by decrunching.
        TemporaryTextureData temporary;
        if (!DecrunchToTemporaryData(temporary, source))
            return false;
        return ExtractTextureImage(temporary.source, destination, blitMode, pickMipBySize, imageIndex);
    }
    const int32_t level = pickMipBySize ? PickMipLevelForSize(source, destination.width, destination.height) : 0;
    const int32_t width = std::max(1, source.width >> level);
    const int32_t height = std::max(1, source.height >> level);
    const uint8_t* data = LevelData(source, imageIndex, level);
    ImageReference target = destination;
    if (IsCompressedTextureFormat(source.format))
    {
        // Blocks cover 4x4 pixels, so the decode target is rounded up: a 5x3 level decodes into
        // 8x4. Only the 5x3 part is blitted below, which keeps the filler pixels out of the
        // result. Decoding into a separate image also leaves the destination untouched on failure.
        Image decoded((width + 3) & ~3, (height + 3) & ~3, DecodedFormat(source.format));
        if (decoded.data == nullptr ||
            !DecompressTextureImage(source.format, decoded.format, width, height, data,
                                    size_t(CalculateImageSize(width, height, source.format)), decoded.width, decoded.height, decoded.data))
            return false;
        target.BlitImage(decoded.ClipImage(0, 0, width, height), blitMode);
    }
    else
    {
        const ImageReference level(width, height, width * GetBytesPerPixel(source.format), source.format, const_cast<uint8_t*>(data));
        target.BlitImage(level, blitMode);
    }
    // Only the plain copy can leave part of a larger destination uncovered by the level; the
    // filled area is the smaller of both sizes on each axis.
    if (blitMode == kBlitCopy)
        PadImageEdges(destination, std::min(width, destination.width), std::min(height, destination.height));
    return true;
}

void CopyPaddedMipBlocks(const TextureImageSource& source, uint8_t* destination, int32_t destinationWidth,
                         int32_t destinationHeight, int32_t imageIndex)
{
    if (source.data == nullptr || destination == nullptr || imageIndex < 0 || imageIndex >= std::max(source.imageCount, 1))
        return;
    const int32_t level = PickMipLevelForSize(source, destinationWidth, destinationHeight);
    CopyCompressedImagePadded(source.format, LevelData(source, imageIndex, level), std::max(1, source.width >> level),
                              std::max(1, source.height >> level), destination, destinationWidth, destinationHeight, true);
}
