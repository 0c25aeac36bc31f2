/*
 * Fills out buffers larger than the image placed in them, and derives the third component of
 * normal maps in place. Block-compressed data moves by whole block rows; pixel data is widened to
 * the right first and then repeated downwards. The routines share no state and can be called in
 * any order.
 */
#include "graphics/image/PixelDataHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageReference.h"

void CopyCompressedImagePadded(int32_t format, const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                               int32_t destinationWidth, int32_t destinationHeight, bool zeroFill)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destinationWidth < width ||
        destinationHeight < height)
        return;
    const int64_t edge = GetCompressedBlockEdge(format);
    const int64_t blockBytes = GetCompressedBlockBytes(format);
    // Partial blocks count as whole ones: with 4-pixel blocks of 8 bytes, a width of 5 gives (5 +
    // 3) / 4 * 8 = 16 bytes per row.
    const int64_t sourceRow = (width + edge - 1) / edge * blockBytes;
    const int64_t destinationRow = (destinationWidth + edge - 1) / edge * blockBytes;
    const int64_t rows = (height + edge - 1) / edge;
    const int64_t destinationRows = (destinationHeight + edge - 1) / edge;
    for (int64_t row = 0; row < rows; ++row)
    {
        uint8_t* out = destination + row * destinationRow;
        std::memcpy(out, source + row * sourceRow, size_t(sourceRow));
        // The cleared size cannot be negative, since the check above rejects a destination
        // narrower than the source.
        if (zeroFill)
            std::memset(out + sourceRow, 0, size_t(destinationRow - sourceRow));
    }
    if (zeroFill && destinationRows > rows)
        std::memset(destination + rows * destinationRow, 0, size_t((destinationRows - rows) * destinationRow));
}

void PadImageEdges(const ImageReference& image, int32_t usedWidth, int32_t usedHeight)
{
    if (image.data == nullptr)
        return;
    const int32_t bytes = GetBytesPerPixel(image.format);
    // A used size of 0 is raised to 1, so column 0 or row 0 is what gets repeated.
    usedWidth = std::clamp(usedWidth, 1, image.width);
    usedHeight = std::clamp(usedHeight, 1, image.height);
    auto replicateRight = [&](uint8_t* row) {
        const uint8_t* last = row + size_t(usedWidth - 1) * bytes;
        for (int32_t x = usedWidth; x < image.width; ++x)
            std::memcpy(row + size_t(x) * bytes, last, size_t(bytes));
    };
    if (usedWidth < image.width)
    {
        for (int32_t y = 0; y < usedHeight; ++y)
            replicateRight(image.GetRowPtr(y));
    }
    // The last used row, already widened, is copied whole into the rows below it.
    const uint8_t* lastRow = image.GetRowPtr(usedHeight - 1);
    for (int32_t y = usedHeight; y < image.height; ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, size_t(image.width) * bytes);
}

void ReconstructNormalMapZ(uint8_t* pixels, int32_t pixelCount)
{
    for (int32_t i = 0; i < pixelCount; ++i)
    {
        uint8_t* p = pixels + size_t(i) * 4;
        const float x = 2.0f * p[3] / 255.0f - 1.0f;
        const float y = 2.0f * p[1] / 255.0f - 1.0f;
        const float square = 1.0f - x * x - y * y;
        // Stored x and y can lie outside the unit circle: alpha and green both 255 give 1 - 1 - 1
        // = -1, which becomes z = 0 instead of a NaN.
        const float z = square < 0.0f ? 0.0f : std::min(std::sqrt(square) * 255.0f, 255.0f);
        // Alpha still holds x here, so this copy must come before alpha is set to 255.
        p[0] = p[3];
        p[2] = uint8_t(z);
        p[3] = 255;
    }
}

// Treats the image as one run of width * height four-byte pixels, so its rows must be contiguous.
void ReconstructNormalMapZ(const ImageReference& image)
{
    if (image.data == nullptr)
        return;
    ReconstructNormalMapZ(image.data, image.width * image.height);
}
