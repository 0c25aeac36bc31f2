#pragma once
// Decompression of compressed texture images on the CPU, for formats the GPU cannot sample.
#include <cstddef>
#include <cstdint>

// A compressed texture format the graphics capabilities mark unsupported.
bool IsCompressedFormatUnsupported(int32_t format);

// The one-line console warning printed before a texture of the format is decompressed.
void WarnTextureDecompression(int32_t format);

// Decodes one width x height image of the compressed source format into a destination of
// destinationWidth x destinationHeight pixels (rows destinationWidth pixels apart). The
// destination format selects the output of the ETC family (RGB565 7, RGBA4444 13 or RGBA32
// 4); BC6H is decoded only into RGBAHalf (17); the other decoders always write RGBA32.
// Returns false, writing nothing, for formats without a decoder, a source shorter than the
// image's size or a destination smaller than the image; true for a handled format even when
// its destination format selects no output.
bool DecompressTextureImage(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                            const uint8_t* source, size_t sourceSize, int32_t destinationWidth, int32_t destinationHeight,
                            uint8_t* destination);
