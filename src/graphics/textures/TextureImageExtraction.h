#pragma once
// One mip level of one image of stored texture data as plain pixels, whatever the stored
// format: crunched data is decrunched first, block-compressed data decoded in software,
// plain data used in place.
#include <cstdint>

struct ImageReference;
class SharedTextureData;

struct TextureImageSource
{
    TextureImageSource() = default;
    explicit TextureImageSource(const SharedTextureData& data);

    const uint8_t* data = nullptr;
    uint64_t imageStride = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    int32_t imageCount = 0;
    int32_t mipCount = 0;
};

// The level whose size best matches a destination (GetClosestMipLevel), limited to the
// source's levels.
int32_t PickMipLevelForSize(const TextureImageSource& source, int32_t destinationWidth, int32_t destinationHeight);

// Blits the level (0, or picked by the destination's size) of one image into the
// destination with the blit mode; in mode 0 the destination beyond the level repeats its
// last column and row. False, the destination unchanged, when decoding fails.
bool ExtractTextureImage(const TextureImageSource& source, const ImageReference& destination, int32_t blitMode, bool pickMipBySize,
                      int32_t imageIndex);

// Copies the compressed blocks of the level picked by the destination size into a larger
// destination, zeroing the rest.
void CopyPaddedMipBlocks(const TextureImageSource& source, uint8_t* destination, int32_t destinationWidth,
                         int32_t destinationHeight, int32_t imageIndex);
