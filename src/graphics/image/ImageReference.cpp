/*
 * Implements views of pixel memory and the images that own such memory: clipping, flipping,
 * clearing, allocating and copying. Null data is the shared sign of an empty image; the view
 * constructor and AllocateBuffer set it for sizes or formats they cannot address, and the
 * operations test it before touching pixels. Clearing turns the colour into one packed pixel value
 * and a write mask, which are then applied to every pixel. An owned image changes shape through
 * ReformatImage, which reuses or replaces its buffer.
 */
#include "graphics/image/ImageReference.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/image/PixelLayout.h"

namespace
{
// Row bytes of an owned image; 0 when they would not fit the field.
int32_t RowBytesOf(int32_t width, int32_t format)
{
    // Multiplied in 64 bits: 600,000,000 pixels of 4 bytes are 2,400,000,000, past INT32_MAX, and
    // give 0, for which AllocateBuffer allocates nothing.
    const int64_t bytes = int64_t(width) * GetBytesPerPixel(format);
    return bytes > 0 && bytes <= INT32_MAX ? int32_t(bytes) : 0;
}

bool IsHalfOrFloatImage(int32_t format) { return IsHalfTextureFormat(format) || IsFloatTextureFormat(format); }

// The 8-bit value placed into a mask with its top bit on the mask's highest bit.
uint32_t PlaceInMask(uint8_t value, uint32_t mask)
{
    // __builtin_clz is undefined for 0, and a channel the format lacks has no bits to fill.
    if (mask == 0)
        return 0;
    const int highest = 31 - __builtin_clz(mask);
    // Mask 0xF800 has highest bit 15, so 0xFF moves up 8 and is cut to 0xF800. Mask 0x1F has
    // highest bit 4, so 0x90 moves down 3 to 0x12.
    const int shift = highest - 7;
    const uint32_t placed = shift >= 0 ? uint32_t(value) << shift : uint32_t(value) >> -shift;
    return placed & mask;
}

template<typename Word>
void ClearRows(const ImageReference& image, uint32_t fill, uint32_t writeMask)
{
    // Bits outside the write mask keep their old value, so colour can be cleared without alpha and
    // the reverse.
    const Word keep = Word(~writeMask);
    const Word put = Word(fill & writeMask);
    for (int32_t y = 0; y < image.height; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int32_t x = 0; x < image.width; ++x)
        {
            Word pixel;
            // memcpy makes no demand on the row's alignment for Word.
            std::memcpy(&pixel, row + size_t(x) * sizeof(Word), sizeof(Word));
            pixel = Word((pixel & keep) | put);
            std::memcpy(row + size_t(x) * sizeof(Word), &pixel, sizeof(Word));
        }
    }
}

void ClearRows24(const ImageReference& image, uint32_t fill, uint32_t writeMask)
{
    for (int32_t y = 0; y < image.height; ++y)
    {
        uint8_t* pixel = image.GetRowPtr(y);
        for (int32_t x = 0; x < image.width; ++x, pixel += 3)
        {
            // There is no 3-byte word, so the pixel is put together with byte 0 in the lowest
            // bits, the order the masks are applied in.
            uint32_t value = uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16;
            value = (value & ~writeMask) | (fill & writeMask);
            pixel[0] = uint8_t(value);
            pixel[1] = uint8_t(value >> 8);
            pixel[2] = uint8_t(value >> 16);
        }
    }
}
} // namespace

bool IsAddressableImageFormat(int32_t format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == 62 || format == 63 ||
           format == kTexFormatABGR32Internal || format == kTexFormatARGB1555Internal;
}

ImageReference::ImageReference(int32_t width_, int32_t height_, int32_t rowBytes_, int32_t format_, void* data_)
    : format(format_), width(width_), height(height_), rowBytes(rowBytes_), data(static_cast<uint8_t*>(data_))
{
    // Only the pointer is reset; sizes and format stay as given, so emptiness has to be read from
    // data.
    if (width <= 0 || height <= 0 || !IsAddressableImageFormat(format))
        data = nullptr;
}

ImageReference ImageReference::ClipImage(int32_t x, int32_t y, int32_t clipWidth, int32_t clipHeight) const
{
    if (data == nullptr)
        return ImageReference(0, 0, 0, format, nullptr);
    const int64_t x0 = std::clamp<int64_t>(x, 0, width);
    const int64_t y0 = std::clamp<int64_t>(y, 0, height);
    // Sums are in 64 bits so that x0 + clipWidth cannot overflow. In a 100 wide image, x = 90 with
    // width 30 leaves 10; x = 120 leaves 0, and the constructor then makes the view empty.
    const int64_t w = std::max<int64_t>(std::min<int64_t>(x0 + clipWidth, width) - x0, 0);
    const int64_t h = std::max<int64_t>(std::min<int64_t>(y0 + clipHeight, height) - y0, 0);
    uint8_t* origin = data + x0 * GetBytesPerPixel(format) + y0 * rowBytes;
    return ImageReference(int32_t(w), int32_t(h), rowBytes, format, origin);
}

void ImageReference::FlipImageY()
{
    if (data == nullptr || width == 0 || height == 0 || int64_t(height) * rowBytes - rowBytes <= 0)
        return;
    const size_t rowSize = size_t(width) * size_t(GetBytesPerPixel(format));
    uint8_t* top = data;
    uint8_t* bottom = data + int64_t(height - 1) * rowBytes;
    // The pointers meet in the middle: of 5 rows, 0 and 4 then 1 and 3 are swapped, and row 2
    // stays. Only pixel bytes move, not padding between rows.
    while (top < bottom)
    {
        std::swap_ranges(top, top + rowSize, bottom);
        top += rowBytes;
        bottom -= rowBytes;
    }
}

void ImageReference::ClearImage(const ColorRGBA32& color, int32_t channels)
{
    if (data == nullptr)
        return;
    if (IsHalfOrFloatImage(format))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    if (height == 0)
        return;
    const PixelLayout& layout = GetPixelLayout(format);
    const uint32_t fill = PlaceInMask(color.r, layout.red.mask) | PlaceInMask(color.g, layout.green.mask) |
                          PlaceInMask(color.b, layout.blue.mask) | PlaceInMask(color.a, layout.alpha.mask);
    // With neither channel flag set the mask stays 0 and the pixels keep their values.
    uint32_t writeMask = 0;
    if (channels & kClearColor)
        writeMask |= layout.red.mask | layout.green.mask | layout.blue.mask;
    if (channels & kClearAlpha)
        writeMask |= layout.alpha.mask;
    switch (layout.bytesPerPixel)
    {
        case 1: ClearRows<uint8_t>(*this, fill, writeMask); break;
        case 2: ClearRows<uint16_t>(*this, fill, writeMask); break;
        case 3: ClearRows24(*this, fill, writeMask); break;
        case 4: ClearRows<uint32_t>(*this, fill, writeMask); break;
        default: break;
    }
}

Image::Image(int32_t width_, int32_t height_, int32_t format_)
{
    format = format_;
    width = width_;
    height = height_;
    rowBytes = RowBytesOf(width_, format_);
    AllocateBuffer();
}

Image::~Image() { FreeBuffer(); }

void Image::AllocateBuffer()
{
    data = nullptr;
    if (width <= 0 || height <= 0 || rowBytes <= 0 || !IsAddressableImageFormat(format))
        return;
    const size_t pixels = size_t(rowBytes) * size_t(height);
    // When the checks above fail, data stays null while the size fields keep the requested values.
    data = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(kMemNewDelete, pixels + GetImagePaddingBytes(), 16));
    std::memset(data + pixels, 0, GetImagePaddingBytes());
}

void Image::FreeBuffer()
{
    if (data != nullptr)
        TOLVA_FREE(kMemNewDelete, data);
    // Reset so that a second call frees nothing.
    data = nullptr;
}

void Image::ReformatImage(int32_t newWidth, int32_t newHeight, int32_t newFormat, bool exact)
{
    // Taken before the fields are overwritten, as the buffer's size is not stored but worked out
    // from them. From 64 x 64 to 32 x 32 at 4 bytes, 16388 against 4100 keeps the buffer; going
    // back compares 4100 with 16388 and allocates anew. Old pixels are not converted.
    const int64_t oldSize = int64_t(height) * rowBytes + GetBytesPerPixel(format);
    format = newFormat;
    width = newWidth;
    height = newHeight;
    rowBytes = RowBytesOf(newWidth, newFormat);
    const int64_t newSize = int64_t(height) * rowBytes + GetBytesPerPixel(format);
    const bool keep = exact ? oldSize == newSize : oldSize >= newSize;
    // A kept buffer must still be addressable as the new image.
    if (keep && data != nullptr && width > 0 && height > 0 && IsAddressableImageFormat(format))
        return;
    FreeBuffer();
    AllocateBuffer();
}

void Image::SetImage(const ImageReference& source, bool exact)
{
    if (&source == this)
        return;
    // The source must not be a view into this image, because its pixels may be freed here before
    // they are copied.
    ReformatImage(source.width, source.height, source.format, exact);
    if (data == nullptr || source.data == nullptr)
        return;
    // Same size and format: a row-by-row byte copy.
    const size_t rowSize = size_t(width) * size_t(GetBytesPerPixel(format));
    // Copied by row because the two pitches can differ, for example when the source is a clipped
    // view.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(GetRowPtr(y), source.GetRowPtr(y), rowSize);
}
