#pragma once
// Byte sizes of texture images by texture format code: one image, one mip level, a chain of
// levels, and the level count of a full chain. Stored textures are sized by these rules.
#include <cstdint>

int32_t CalculateMipMapCount(int32_t width, int32_t height, int32_t depth);
uint64_t CalculateImageSize(int32_t width, int32_t height, int32_t format);
uint64_t CalculateMipLevelSize(int32_t width, int32_t height, int32_t format, int32_t mipLevel);
// Also the byte offset, inside a texture's data, of the level numbered levelCount.
uint64_t CalculateMipChainSize(int32_t width, int32_t height, int32_t format, int32_t levelCount);
uint64_t CalculateFullMipChainSize(int32_t width, int32_t height, int32_t format);

// Pixels per block side of the block-compressed families as the padded copy walks them: the
// ASTC block size for the ASTC codes, 4 for every other code.
int32_t GetCompressedBlockEdge(int32_t format);
// Bytes per block as the padded copy walks them: 8 for the 8-byte families, 16 otherwise.
int32_t GetCompressedBlockBytes(int32_t format);
