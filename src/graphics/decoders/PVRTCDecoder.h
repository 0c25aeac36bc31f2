#pragma once
// Decoder of PVRTC (version 1) data, 2 and 4 bits per pixel, into RGBA32 pixels.
#include <cstddef>
#include <cstdint>

// Blocks per side of the stored grid: never fewer than two.
int32_t GetPVRTCGridWidth(int32_t width, bool twoBitsPerPixel);
int32_t GetPVRTCGridHeight(int32_t height);
// Bytes the grid of an image takes (8 a block).
uint64_t GetPVRTCDataSize(int32_t width, int32_t height, bool twoBitsPerPixel);

// Decodes width x height pixels into rows destinationWidth pixels apart. Refuses (false,
// nothing written) a grid that is not a power of two each way or does not cover the image,
// and a source shorter than the grid.
bool DecodePVRTC(uint8_t* destination, int32_t destinationWidth, const uint8_t* source, size_t sourceSize, int32_t width,
                 int32_t height, bool twoBitsPerPixel);
