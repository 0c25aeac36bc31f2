#pragma once
// Views of pixel memory (ImageReference) and images that own their pixels (Image). Every CPU
// image operation works through these; a view of a format it cannot address, or of no
// pixels, has null data and every operation treats it as empty.
#include <cstdint>

#include "core/math/Color.h"

// Colour and alpha channel selection of ClearImage.
enum ClearChannels : int32_t
{
    kClearColor = 1,
    kClearAlpha = 2,
    kClearAll = 3,
};

struct ImageReference
{
    ImageReference() = default;
    // Data becomes null unless the sizes are positive and the format is addressable.
    ImageReference(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* data);

    int32_t GetFormat() const { return format; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t GetRowBytes() const { return rowBytes; }
    uint8_t* GetImageData() const { return data; }
    uint8_t* GetRowPtr(int32_t y) const { return data + int64_t(y) * rowBytes; }

    // A view of a sub-rectangle clamped to this image, sharing its pixels and row pitch.
    ImageReference ClipImage(int32_t x, int32_t y, int32_t clipWidth, int32_t clipHeight) const;
    // Mirrors the rows in place.
    void FlipImageY();
    // Fills the channels `channels` selects (ClearChannels) with the colour.
    void ClearImage(const ColorRGBA32& color, int32_t channels = kClearAll);
    // Copies, converts and scales the source into this image (BlitMode, ImageBlit.h).
    void BlitImage(const ImageReference& source, int32_t mode = 0);
    // Copies the source with its top-left corner at (x, y), clipped, converting, never scaling.
    void BlitImage(int32_t x, int32_t y, const ImageReference& source);

    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0; // negative for a bottom-up view
    uint8_t* data = nullptr;
};

// Codes 1 to 8, 13 to 23, 62, 63, 1000 and 1002.
bool IsAddressableImageFormat(int32_t format);

// An image owning a 16-byte aligned buffer: the pixels, uninitialised, then 16 zeroed bytes.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int32_t width, int32_t height, int32_t format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // New size and format; the buffer stays when it is large enough (exact: exactly as large).
    void ReformatImage(int32_t newWidth, int32_t newHeight, int32_t newFormat, bool exact = false);
    // This image becomes a copy of the source, in its size and format.
    void SetImage(const ImageReference& source, bool exact = false);

private:
    void AllocateBuffer();
    void FreeBuffer();
};
