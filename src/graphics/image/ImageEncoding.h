#pragma once
// Writes images into file bytes in memory. Images are stored bottom-up, so each encoder
// writes the image's last row as the file's first. All three append to what output holds.
#include <cstdint>

#include "core/containers/dynamic_array.h"

struct ImageReference;

// A PNG of the image: 8-bit RGBA (colour type 6) for formats with alpha, RGB (colour type 2)
// otherwise; other layouts are converted first. True when the whole file was appended.
bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output);

// A baseline JPEG of the image's colour (converted to R, G, B first) at the quality given
// (1 to 100). True when the file was appended; a library error releases everything and fails.
bool EncodeImageToJPG(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t quality);

// EXR flags: how the samples are stored and compressed (the first of ZIP, RLE, PIZ set wins).
enum EXRFlags : int32_t
{
    kEXRFloat = 1, // 32-bit float samples, else 16-bit half floats
    kEXRCompressZIP = 2,
    kEXRCompressRLE = 4,
    kEXRCompressPIZ = 8,
};
// An EXR of the image as channels A (with alpha), B, G, R, converted to 32-bit floats first.
bool EncodeImageToEXR(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t flags);
