#include "graphics/image/PngDecoder.h"

#include <png.h>

#include <csetjmp>

#include "core/memory/MemoryManager.h"
#include "graphics/formats/TextureFormat.h"

// libpng reports errors by long jump. Each setjmp below sits in a small function whose frame
// holds nothing with a destructor; the library state is released by the caller afterwards.
namespace
{
void ReadPngData(png_structp png, png_bytep data, size_t length)
{
    ImageDecoder& decoder = *static_cast<ImageDecoder*>(png_get_io_ptr(png));
    if (decoder.ReadSource(data, length) < length)
        png_error(png, "Read Error");
}

// Keeps the library's text for the caller's report, then ends the call as libpng's own
// handler does.
[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
    static_cast<ImageDecoder*>(png_get_error_ptr(png))->SetLibraryMessage(message);
    png_longjmp(png, 1);
}

// Warnings are discarded.
void PngWarning(png_structp, png_const_charp) {}

bool ReadPngInfoGuarded(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

// Every image type becomes 8-bit samples with four channels, in the layout of the format.
bool SetPngTransformationsGuarded(png_structp png, png_infop info, int32_t format)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const bool hasAlpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0;
    switch (format)
    {
        case kTexFormatBGRA32:
            png_set_bgr(png);
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        case kTexFormatARGB32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
            png_set_swap_alpha(png);
            break;
        case kTexFormatRGBA32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        default:
            return false;
    }
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    return true;
}

// Reads every pass of every row into the row pointers, then the end of the file. False when
// the transformed rows would not fit the destination rows.
bool ReadPngRowsGuarded(png_structp png, png_infop info, png_bytepp rows, uint32_t height, size_t rowBytes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) > rowBytes || png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8)
        return false;
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, height);
    png_read_end(png, nullptr);
    return true;
}
} // namespace

PngDecoder::~PngDecoder() { Release(); }

void PngDecoder::Release()
{
    if (m_Png == nullptr)
        return;
    png_structp png = static_cast<png_structp>(m_Png);
    png_infop info = static_cast<png_infop>(m_Info);
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    m_Png = m_Info = nullptr;
}

void PngDecoder::ReadHeader()
{
    Release();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &PngError, &PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    m_Png = png;
    m_Info = info;
    if (info == nullptr)
    {
        Release();
        MarkFailed();
        return;
    }
    png_set_read_fn(png, this, &ReadPngData);
    // Damaged checksums of the chunks read with the header are accepted as they are later.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (!ReadPngInfoGuarded(png, info))
    {
        Release();
        MarkFailed();
        return;
    }
    m_Width = png_get_image_width(png, info);
    m_Height = png_get_image_height(png, info);
}

void PngDecoder::Decode(uint8_t* destination, int32_t rowBytes, uint32_t flags, int32_t textureFormat)
{
    if (m_Failed || m_Png == nullptr)
        return;
    png_structp png = static_cast<png_structp>(m_Png);
    png_infop info = static_cast<png_infop>(m_Info);
    const uint32_t height = m_Height;
    if (destination == nullptr || rowBytes <= 0 || height == 0 || !SetPngTransformationsGuarded(png, info, textureFormat))
    {
        Release();
        MarkFailed();
        return;
    }
    png_bytepp rows = static_cast<png_bytepp>(TOLVA_MALLOC(kMemTempAlloc, sizeof(png_bytep) * height));
    const bool flip = (flags & kImageDecodeFlipVertically) != 0;
    for (uint32_t i = 0; i < height; ++i)
        rows[i] = destination + size_t(rowBytes) * (flip ? height - 1 - i : i);
    const bool read = ReadPngRowsGuarded(png, info, rows, height, size_t(rowBytes));
    TOLVA_FREE(kMemTempAlloc, rows);
    Release();
    if (!read)
        MarkFailed();
}
