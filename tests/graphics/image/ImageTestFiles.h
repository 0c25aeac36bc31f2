#pragma once
// PNG files of every kind the decoder meets, written by libpng's own writer for the image
// codec tests and the decoder fuzz corpus. Rows are given top row first, packed as the file
// stores them.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TestPngFile
{
    uint32_t width = 0;
    uint32_t height = 0;
    int colorType = 2; // libpng colour type
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> palette; // R, G, B per entry
    std::vector<uint8_t> transparency; // tRNS alphas of the palette entries
    double gamma = 0.0; // 0: no gAMA chunk
    std::vector<std::vector<uint8_t>> rows;
};
std::vector<uint8_t> WriteTestPng(const TestPngFile& file);

// An 8-bit RGB or RGBA file filled by `pixel(x, y, channel)`.
TestPngFile MakeTestPng(uint32_t width, uint32_t height, bool alpha, uint8_t (*pixel)(uint32_t x, uint32_t y, int channel));

// The offset of the CRC of the first chunk of the given type, or 0.
size_t FindPngChunkCrc(const std::vector<uint8_t>& file, const char type[4]);
