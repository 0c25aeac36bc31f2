#pragma once
// PNG and JPEG bytes in memory into the pixels of a 2D texture, which is re-created to the
// image's size and format unless it already has both. Bytes that do not decode leave the
// 8 x 8 placeholder image (a red question mark on white) in the texture, with a warning.
#include <cstddef>
#include <cstdint>

class Texture2D;
struct ImageReference;

// The placeholder's 192 bytes, texture format 3, bottom row first.
const uint8_t* GetImagePlaceholderPixels();
inline constexpr int32_t kImagePlaceholderSize = 8;

// Decodes into the texture, then rebuilds its mip levels and uploads it. True when the image
// was loaded; the placeholder is uploaded too, but answers false, so that a script can tell
// a broken download from a loaded image (the warning alone does not reach its code).
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);

// By the first byte: 0xFF JPEG into format 3, 0x89 PNG into format 5; anything else, no
// data, or a decoder failure stores the placeholder and answers false (placeholderStored
// tells whether it could). With markNonReadable, a texture that received pixels is no
// longer readable. Compressed loading is not offered: compress decodes as without it.
bool DecodeImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable,
                            bool* placeholderStored = nullptr);

// One decoder over the bytes into the texture in the given format; false when the header,
// the texture or the decoding fails.
bool DecodePngIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int32_t format);
bool DecodeJpegIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int32_t format);

// Makes the texture hold a width x height image of the format (keeping its image block when
// it already holds one of that size and format) and gives its writable top level.
bool PrepareDecodeDestination(Texture2D& texture, int32_t format, int32_t width, int32_t height, ImageReference& destination);
