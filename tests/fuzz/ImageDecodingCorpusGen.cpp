// Writes the seed corpus of image_decoding_fuzz: small PNG and JPEG files made by the
// engine's encoders and by libpng's writer (palette, 16-bit, 1-bit grey, grey with alpha,
// interlaced, gamma), and damaged copies of them (a bad checksum, a cut, a flipped byte).
// usage: image_decoding_corpus_gen <folder>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageEncoding.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/ImageTestFiles.h"

namespace
{
// True only when every byte was written and the close succeeded; the folder must already exist,
// since fopen does not create it.
bool Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the condition so the handle is released even after a short write,
    // and because buffered bytes may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// The sum wraps modulo 256: x 3, y 4, c 0 gives 87 + 212 = 299, stored as 43.
uint8_t Pattern(uint32_t x, uint32_t y, int c) { return uint8_t(x * 29 + y * 53 + uint32_t(c) * 71); }

// Kind 0 encodes as PNG, any other as JPEG; a failed encode returns an empty vector, which main
// treats as an error.
std::vector<uint8_t> Encoded(int32_t format, int kind)
{
    Image image(7, 5, format);
    // x counts bytes of the row, not pixels, so every channel is filled whatever the format.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < image.GetRowBytes(); ++x)
            image.GetRowPtr(y)[x] = Pattern(uint32_t(x), uint32_t(y), 0);
    dynamic_array<uint8_t> bytes;
    const bool ok = kind == 0 ? EncodeImageToPNG(image, bytes) : EncodeImageToJPG(image, bytes, 60);
    return ok ? std::vector<uint8_t>(bytes.begin(), bytes.end()) : std::vector<uint8_t>();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: image_decoding_corpus_gen <folder>\n");
        return 2;
    }
    SetMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    const std::string folder = argv[1];

    TestPngFile palette;
    palette.width = 5;
    palette.height = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 4;
    palette.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Shorter than the palette: entry 0 is fully transparent, entry 1 has alpha 100, and PNG takes
    // the remaining entries as opaque.
    palette.transparency = {0, 100};
    // Two indices per byte, high half first: 01 23 10 holds pixels 0, 1, 2, 3, 1 and a padding
    // half. Indices must stay below 4, the number of palette colours.
    palette.rows = {{0x01, 0x23, 0x10}, {0x32, 0x10, 0x00}};
    TestPngFile sixteen = MakeTestPng(3, 2, true, &Pattern);
    sixteen.bitDepth = 16;
    // Samples now take two bytes, so each row must double in length; the existing bytes pair up as
    // the leading samples and 0x5A fills the rest.
    for (std::vector<uint8_t>& row : sixteen.rows)
        row.resize(row.size() * 2, 0x5A);
    TestPngFile grey;
    grey.width = 9;
    grey.height = 2;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 1;
    // Nine one-bit pixels need two bytes; the ninth is the top bit of the second, 1 in the first
    // row and 0 in the other.
    grey.rows = {{0xA5, 0x80}, {0x5A, 0x00}};
    TestPngFile greyAlpha = MakeTestPng(2, 2, false, &Pattern);
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Two pixels of grey plus alpha take 4 bytes.
    for (std::vector<uint8_t>& row : greyAlpha.rows)
        row.resize(4);
    TestPngFile interlaced = MakeTestPng(11, 9, true, &Pattern);
    interlaced.interlaced = true;
    TestPngFile gamma = MakeTestPng(3, 3, false, &Pattern);
    gamma.gamma = 0.45455;

    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"rgb.png", Encoded(kTexFormatRGB24, 0)},         {"rgba.png", Encoded(kTexFormatRGBA32, 0)},
        {"rgb.jpg", Encoded(kTexFormatRGB24, 1)},         {"palette.png", WriteTestPng(palette)},
        {"sixteen.png", WriteTestPng(sixteen)},           {"grey1.png", WriteTestPng(grey)},
        {"greyalpha.png", WriteTestPng(greyAlpha)},       {"interlaced.png", WriteTestPng(interlaced)},
        {"gamma.png", WriteTestPng(gamma)},
    };
    for (const auto& [name, bytes] : files)
    {
        if (bytes.empty() || !Write(folder, name, bytes))
        {
            std::fprintf(stderr, "could not write %s\n", name.c_str());
            return 1;
        }
        // Damaged copies: a cut in the middle, and one byte flipped past the signature.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
        std::vector<uint8_t> flipped = bytes;
        // The empty check above keeps this index valid: 100 bytes flips one bit of byte 66.
        flipped[flipped.size() * 2 / 3] ^= 0x40;
        Write(folder, "cut-" + name, cut);
        Write(folder, "flipped-" + name, flipped);
    }
    // Depends on rgb.png staying first in the list.
    std::vector<uint8_t> badCrc = files[0].second;
    // An offset of 0 means no such chunk was found, and the copy is then written unchanged.
    if (const size_t crc = FindPngChunkCrc(badCrc, "IDAT"))
        badCrc[crc] ^= 0xFF;
    Write(folder, "badcrc-rgb.png", badCrc);
    return 0;
}
