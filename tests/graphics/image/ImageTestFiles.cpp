/*
 * Encodes small PNG files in memory with libpng and finds checksums inside them. MakeTestPng
 * builds a description by calling back for each channel of each pixel, and WriteTestPng encodes
 * such a description, whether built there or by hand. The encoded bytes reach the result vector
 * through a write callback that libpng hands its io pointer.
 */
#include "ImageTestFiles.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace
{
void AppendToVector(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

bool WriteGuarded(png_structp png, png_infop info, const TestPngFile* file)
{
    // A libpng error jumps back here with a nonzero value, which turns it into a plain false.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, file->width, file->height, file->bitDepth, file->colorType,
                 file->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The optional chunks have to be set before png_write_info, which writes them ahead of the
    // pixels. Twelve palette bytes make 4 entries.
    if (!file->palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(file->palette.data()), int(file->palette.size() / 3));
    if (!file->transparency.empty())
        png_set_tRNS(png, info, file->transparency.data(), int(file->transparency.size()), nullptr);
    if (file->gamma > 0.0)
        png_set_gAMA(png, info, file->gamma);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // The pointers borrow the caller's rows. libpng reads one per image line, so rows must hold at
    // least height entries.
    for (const std::vector<uint8_t>& row : file->rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}
} // namespace

std::vector<uint8_t> WriteTestPng(const TestPngFile& file)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &AppendToVector, &NoFlush);
    // A failed write returns an empty vector, not the part written so far.
    if (!WriteGuarded(png, info, &file))
        out.clear();
    png_destroy_write_struct(&png, &info);
    return out;
}

TestPngFile MakeTestPng(uint32_t width, uint32_t height, bool alpha, uint8_t (*pixel)(uint32_t x, uint32_t y, int channel))
{
    TestPngFile file;
    file.width = width;
    file.height = height;
    file.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    const int channels = alpha ? 4 : 3;
    for (uint32_t y = 0; y < height; ++y)
    {
        std::vector<uint8_t> row;
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                row.push_back(pixel(x, y, c));
        file.rows.push_back(row);
    }
    return file;
}

size_t FindPngChunkCrc(const std::vector<uint8_t>& file, const char type[4])
{
    // Chunks start after the 8-byte signature and take 12 bytes besides their data: length, type
    // and CRC. For IHDR, with 13 data bytes at offset 8, the result is 8 + 8 + 13 = 29.
    size_t at = 8;
    while (at + 12 <= file.size())
    {
        const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], type, 4) == 0)
            return at + 8 + length;
        at += 12 + size_t(length);
    }
    return 0;
}
