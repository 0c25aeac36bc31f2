#pragma once
// Single pixels, bilinear samples and rectangles of one texture image as colours, with the
// texture's wrap rule, and the decode vector shaders get for each texture's usage.
#include <cstdint>

#include "core/math/Color.h"

struct ImageReference;

ColorRGBAf ReadPixelColor(const uint8_t* pixel, int32_t format);
ColorRGBA32 ReadPixelColor32(const uint8_t* pixel, int32_t format);
void WritePixelColor(uint8_t* pixel, const ColorRGBAf& color, int32_t format);
void WritePixelColor32(uint8_t* pixel, const ColorRGBA32& color, int32_t format);

// Coordinates leaving the image are clamped (clamp flag set) or wrapped.
int32_t ApplyWrapMode(int32_t coordinate, int32_t size, bool clamp);

void SetImagePixel(const ImageReference& image, int32_t x, int32_t y, bool clampU, bool clampV, const ColorRGBAf& color);
ColorRGBAf GetImagePixel(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clampU, bool clampV, int32_t x,
                         int32_t y);
// u = i / width falls exactly on texel i: no half-texel offset.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clampU, bool clampV, float u,
                                 float v);
bool GetImagePixels(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                    ColorRGBAf* colors);
bool GetImagePixels32(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                      ColorRGBA32* colors);
bool SetImagePixels(uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                    const ColorRGBAf* colors, int32_t count);

// Formats of which a rectangle can be decoded without the rest of the image.
bool CanDecompressImageRegion(int32_t format);

// A decoded region of a compressed image: RGBA32 pixels of whole blocks from (left, top);
// pixel (x, y) of the image sits at (x - left) + (y - top) * rowLength. Frees its buffer.
struct DecompressedRegion
{
    DecompressedRegion() = default;
    ~DecompressedRegion();
    DecompressedRegion(const DecompressedRegion&) = delete;
    DecompressedRegion& operator=(const DecompressedRegion&) = delete;

    const uint8_t* PixelAt(int32_t x, int32_t y) const;

    uint8_t* pixels = nullptr;
    int32_t blockSize = 1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t rowLength = 0;
    bool isFloat = false;
};
// Decodes the whole blocks covering the rectangle (PVRTC: the whole image); false when the
// format has no decoder or the data does not decode.
bool DecompressImageRegion(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                           DecompressedRegion& region);

struct TextureDecodeValues
{
    float x, y, z, w;
};
TextureDecodeValues GetTextureDecodeValues(int32_t usage, bool linear);
TextureDecodeValues GetTextureDecodeValuesWithIntensity(int32_t usage, bool linear, int32_t colorSpace, float intensity);
