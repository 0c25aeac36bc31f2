#pragma once
// Writes images into file bytes in memory.
#include <cstdint>

#include "core/containers/dynamic_array.h"

struct ImageReference;

// A PNG of the image: 8-bit RGBA (colour type 6) for images with alpha, RGB (colour type 2)
// otherwise. Images are stored bottom-up, so the image's last row becomes the file's first.
// True when the whole file was appended to output.
bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output);
