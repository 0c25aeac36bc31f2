/*
 * Unpacks a Crunch blob into one aligned block of ordinary block-compressed data, image after
 * image with a full mip chain each. The blob's header is read and checked against the caller's
 * dimensions first, then its block format picks the output format, which fixes the image stride
 * and the allocation size. Levels are decoded from largest to smallest, each decoder call filling
 * that level for all images at once. Size and format are both input and output, and change only
 * after the decoder has closed successfully.
 */
#include "graphics/textures/DecrunchTextureData.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "graphics/crunch/CrunchDecoder.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureImageSize.h"

namespace
{
// Block formats without an entry here keep the caller's format, and the sizes are then computed
// from that one.
int32_t DecodedTextureFormat(uint32_t blockFormat, int32_t format)
{
    switch (blockFormat)
    {
        case 0: return kTexFormatDXT1;
        case 1: return kTexFormatDXT3;
        case 2: return kTexFormatDXT5;
        case 10: return kTexFormatETC_RGB4;
        case 12: return kTexFormatETC2_RGBA8;
        default: return format;
    }
}

// Closes the context on every way out.
struct ScopedContext
{
    crnd::crnd_unpack_context context = nullptr;
    ~ScopedContext()
    {
        if (context != nullptr)
            crnd::crnd_close(context);
    }
};
} // namespace

uint8_t* DecrunchTextureData(const uint8_t* blob, uint32_t& size, int32_t& format, int32_t mipCount, int32_t width, int32_t height,
                             int32_t imageCount, MemLabelId label)
{
    ScopedContext scoped;
    scoped.context = crnd::crnd_open(blob, size);
    crnd::CrnTextureInfo info = {};
    info.m_struct_size = crnd::kTextureInfoSize;
    if (!crnd::crnd_read_texture_info(blob, size, &info))
    {
        ErrorString("Failed getting crunch texture info.");
        return nullptr;
    }
    if (info.m_userdata0 != 1)
    {
        ErrorString("The texture could not be loaded because it has been encoded with an older version of Crunch. This can happen when "
                    "loading AssetBundles containing Crunch-compressed textures built with Tolva version prior to 2017.3");
        return nullptr;
    }
    // The blob's own sizes decide what it writes: they must be the texture's.
    if (scoped.context == nullptr || width <= 0 || height <= 0 || mipCount <= 0 || imageCount <= 0 || int64_t(info.m_width) != width ||
        int64_t(info.m_height) != height || int64_t(info.m_faces) != imageCount || int64_t(info.m_levels) < mipCount ||
        mipCount > CalculateMipMapCount(width, height, 1))
    {
        ErrorString("Failed unpacking crunch mip level.");
        return nullptr;
    }
    const int32_t decoded = DecodedTextureFormat(info.m_format, format);
    // The stride covers the full chain even when mipCount is smaller, so image n starts at n *
    // stride.
    const uint64_t stride = CalculateFullMipChainSize(width, height, decoded);
    const uint64_t total = stride * uint64_t(imageCount);
    // The size goes back to the caller in 32 bits, so a larger total is refused before anything is
    // allocated.
    if (total == 0 || total > UINT32_MAX)
    {
        ErrorString("Failed unpacking crunch mip level.");
        return nullptr;
    }
    uint8_t* data = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(label, size_t(total), 16));
    int32_t levelWidth = width, levelHeight = height;
    for (int32_t level = 0; level < mipCount; ++level)
    {
        void* destinations[6] = {};
        const uint64_t offset = CalculateMipChainSize(width, height, decoded, level);
        for (int32_t image = 0; image < imageCount; ++image)
            destinations[image] = data + uint64_t(image) * stride + offset;
        // Sizes round up to whole 4x4 blocks: a 10x10 level is 3 blocks wide and 3 high, so with
        // 8-byte blocks the pitch is 24 and the level takes 72 bytes.
        const uint32_t pitch = uint32_t((levelWidth + 3) / 4) * info.m_bytes_per_block;
        const uint32_t levelSize = pitch * uint32_t((levelHeight + 3) / 4);
        // Never more than the level's room in the allocation.
        if (imageCount > 6 || levelSize > CalculateMipLevelSize(width, height, decoded, level) ||
            !crnd::crnd_decode_level(scoped.context, destinations, levelSize, pitch, uint32_t(level)))
        {
            ErrorString("Failed unpacking crunch mip level.");
            TOLVA_FREE(label, data);
            return nullptr;
        }
        levelWidth = std::max(levelWidth / 2, 1);
        levelHeight = std::max(levelHeight / 2, 1);
    }
    // Closed by hand so that a failed close can be reported; the pointer is then cleared, or the
    // destructor would close the context a second time.
    const bool closed = crnd::crnd_close(scoped.context);
    scoped.context = nullptr;
    if (!closed)
    {
        ErrorString("Failed crunch end.");
        TOLVA_FREE(label, data);
        return nullptr;
    }
    size = uint32_t(total);
    format = decoded;
    return data;
}
