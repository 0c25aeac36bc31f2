#include "graphics/image/ImageEncoding.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "core/logging/Log.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"

namespace
{
// Appends, growing to the larger of the need and one and a half times the capacity.
void AppendBytes(dynamic_array<uint8_t>& output, const uint8_t* bytes, size_t count)
{
    const size_t needed = output.size() + count;
    if (needed > output.capacity())
    {
        const size_t grown = output.capacity() + output.capacity() / 2;
        output.reserve(needed > grown ? needed : grown);
    }
    const size_t start = output.size();
    output.resize_uninitialized(needed);
    if (count != 0)
        std::memcpy(output.data() + start, bytes, count);
}

void WritePNGData(png_structp png, png_bytep data, png_size_t length)
{
    AppendBytes(*static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png)), data, length);
}

void FlushPNGData(png_structp)
{
}

// Everything the long jump may not clobber lives outside the function that sets it.
bool WritePNG(const ImageReference& image, int colorType, dynamic_array<uint8_t>& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, WritePNGData, FlushPNGData);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    const int32_t format = image.GetFormat();
    if (format != kTexFormatRGBA32 && format != kTexFormatRGB24)
    {
        ErrorStringMsg("EncodeImageToPNG: texture format %d can not be written as PNG", int(format));
        return false;
    }
    if (image.GetImageData() == nullptr)
    {
        ErrorString("EncodeImageToPNG: the image has no pixels");
        return false;
    }
    output.reserve(4096);
    if (!WritePNG(image, format == kTexFormatRGBA32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, output))
    {
        ErrorString("EncodeImageToPNG: libpng failed to write the image");
        return false;
    }
    return !output.empty();
}
