#pragma once
// Where each channel sits inside a pixel of each uncompressed texture format.
#include <cstdint>

struct PixelChannel
{
    int32_t bits;  // field width; 1 for float and half components; 0 when absent
    int32_t shift; // lowest bit of the field, or the component's index for float and half
    uint32_t mask; // the field within the pixel read as a little-endian integer, or 1 << index
};

struct PixelLayout
{
    bool isInteger;
    bool isFloat;
    bool isHalf;
    int32_t bytesPerPixel;
    PixelChannel alpha;
    PixelChannel red;
    PixelChannel green;
    PixelChannel blue;
};

// Unlisted codes give the RGBA32 layout.
const PixelLayout& GetPixelLayout(int32_t format);
