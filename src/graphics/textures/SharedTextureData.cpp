/*
 * Lays images out back to back, each with its whole mip chain, and turns an image and mip index
 * into an address or a view. The shared block and the upload descriptor go through the same two
 * helpers, so both follow one layout. The block's own lookup checks format and indices first; the
 * upload functions take theirs as given.
 */
#include "graphics/textures/SharedTextureData.h"

#include <algorithm>
#include <cstring>

#include "core/memory/MemoryManager.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"

namespace
{
bool IsBlockTextureFormat(int32_t format)
{
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 36) || (format >= 41 && format <= 59) || format == 64 ||
           format == 65;
}

uint8_t* MipLevelData(uint8_t* data, uint64_t imageSize, int32_t width, int32_t height, int32_t format, int32_t image, int32_t mip)
{
    // For 4 x 4 pixels of 4 bytes with three levels, an image takes 64 + 16 + 4 = 84 bytes, so
    // image 1, mip 1 starts at 84 + 64 = 148.
    return data + uint64_t(image) * imageSize + CalculateMipChainSize(width, height, format, mip);
}

ImageReference MipImageReference(uint8_t* data, uint64_t imageSize, int32_t width, int32_t height, int32_t format, int32_t image, int32_t mip)
{
    uint8_t* level = MipLevelData(data, imageSize, width, height, format, image, mip);
    // A side never drops below 1: 8 x 2 at mip 2 gives 2 x 1, as 2 >> 2 is 0.
    const int32_t mipWidth = std::max(width >> mip, 1);
    const int32_t mipHeight = std::max(height >> mip, 1);
    return ImageReference(mipWidth, mipHeight, GetRowBytesFromWidthAndFormat(mipWidth, format), format, level);
}
} // namespace

SharedTextureData::SharedTextureData(MemLabelId label) : GfxSharedObject(label), m_Data(label) {}

SharedTextureData::SharedTextureData(MemLabelId label, int32_t width, int32_t height, int32_t format, uint64_t imageSize,
                                     int32_t imageCount, int32_t mipCount, bool fill, bool allocate)
    : GfxSharedObject(label), m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    if (!allocate)
        return;
    // A negative image count is taken as 0, since the cast to size_t would turn it into a huge
    // size.
    m_Data.resize_uninitialized(size_t(imageSize) * size_t(std::max(imageCount, 0)) + size_t(GetTextureDataPadding(format)));
    if (fill && !m_Data.empty())
        std::memset(m_Data.data(), 0xCD, m_Data.size());
}

bool SharedTextureData::GetImageReference(ImageReference& out, int32_t image, int32_t mip) const
{
    // Counts below 1 are taken as 1, so index 0 stays valid for a block that has bytes.
    if (m_Data.empty() || IsBlockTextureFormat(m_Format) || image < 0 || image >= std::max(m_ImageCount, 1) || mip < 0 ||
        mip >= std::max(m_MipCount, 1))
        return false;
    out = MipImageReference(const_cast<uint8_t*>(m_Data.data()), m_ImageSize, m_Width, m_Height, m_Format, image, mip);
    return true;
}

ImageReference SharedTextureData::GetImageReference(int32_t image, int32_t mip) const
{
    ImageReference out;
    if (!GetImageReference(out, image, mip))
        return ImageReference();
    return out;
}

ImageReference GetUploadImageReference(const UploadImageDescriptor& image, int32_t imageIndex, int32_t mip)
{
    return MipImageReference(image.data, image.imageSize, image.width, image.height, image.format, imageIndex, mip);
}

uint8_t* GetUploadImageLevelData(const UploadImageDescriptor& image, int32_t imageIndex, int32_t mip)
{
    return MipLevelData(image.data, image.imageSize, image.width, image.height, image.format, imageIndex, mip);
}

void ClearUploadImageDescriptor(UploadImageDescriptor& image) { image = UploadImageDescriptor(); }
