// Fuzz target: software texture decompression over arbitrary block data. The input names
// the source format, the requested output, the image size (up to 256 x 256) and how much
// larger the destination is; the rest is the compressed data. The destination is exactly as
// large as its size says, so an overrun is caught by the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/decoders/TextureDecompression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int32_t sourceFormat = data[0];
    static const int32_t kOutputs[5] = {4, 7, 13, 5, 17};
    const int32_t destinationFormat = kOutputs[data[1] % 5];
    const int32_t width = 1 + data[2];
    const int32_t height = 1 + data[3];
    const int32_t destinationWidth = width + (data[4] & 7);
    const int32_t destinationHeight = height + ((data[4] >> 3) & 7);
    const uint8_t* source = data + 5;
    const size_t sourceSize = size - 5;
    // Only ETC and ETC2 write 16-bit pixels: 5-6-5 from RGB data, 4-4-4-4 from data with alpha.
    const bool rgb = sourceFormat == 34 || sourceFormat == 45;
    const bool withAlpha = sourceFormat == 46 || sourceFormat == 47;
    const bool sixteenBit = (rgb && destinationFormat == 7) || (withAlpha && destinationFormat == 13);
    // BC6H writes four halves a pixel.
    const size_t pixelBytes = sourceFormat == 24 && destinationFormat == 17 ? 8 : sixteenBit ? 2 : 4;
    std::vector<uint8_t> destination(size_t(destinationWidth) * size_t(destinationHeight) * pixelBytes);
    // A copy of the source in a buffer of its exact size, so reads past it are caught.
    std::vector<uint8_t> exact(source, source + sourceSize);
    DecompressTextureImage(sourceFormat, destinationFormat, width, height, exact.empty() ? nullptr : exact.data(), exact.size(),
                           destinationWidth, destinationHeight, destination.data());
    return 0;
}
