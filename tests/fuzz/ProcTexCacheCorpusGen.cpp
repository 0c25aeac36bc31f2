// Writes the seed corpus of proctex_cache_fuzz: whole cache files of RGBA 8-bit, RGBA float
// and RG float outputs, with and without mips.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/archive/Decompressor.h"

namespace
{
bool WriteCacheSeed(const std::string& path, uint16_t width, uint16_t height, uint8_t format, uint8_t mips, uint32_t pixelBytes,
                    uint32_t chainSize)
{
    std::vector<uint8_t> pixels(chainSize);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 / pixelBytes);
    Lz4Compressor compressor;
    std::vector<uint8_t> block(compressor.GetCompressBound(pixels.size()));
    size_t size = block.size();
    if (!compressor.Compress(pixels.data(), pixels.size(), block.data(), &size))
        return false;
    uint8_t header[20] = {0x01, 0x0D, 0x00, 0xF0, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), format, 0, mips, 0};
    for (int i = 0; i < 4; ++i)
    {
        header[12 + i] = uint8_t(size >> (8 * i));
        header[16 + i] = uint8_t(chainSize >> (8 * i));
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(header, 1, 20, file) == 20 && std::fwrite(block.data(), 1, size, file) == size;
    std::fclose(file);
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 1;
    }
    const std::string folder = argv[1];
    // 4 x 4 RGBA 8-bit, one level; 8 x 4 with its full chain (8x4, 4x2, 2x1, 1x1); float forms.
    const bool ok = WriteCacheSeed(folder + "/rgba8.cache", 4, 4, 0, 1, 4, 64) &&
                    WriteCacheSeed(folder + "/rgba8_chain.cache", 8, 4, 0, 0, 4, (32 + 8 + 2 + 1) * 4) &&
                    WriteCacheSeed(folder + "/rgbaf.cache", 2, 2, 64, 2, 16, (4 + 1) * 16) &&
                    WriteCacheSeed(folder + "/rgf.cache", 4, 2, 80, 1, 8, 64);
    return ok ? 0 : 1;
}
