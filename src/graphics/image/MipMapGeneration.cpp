/*
 * Fills a mip chain in place, computing each level from the one just above it, so the levels must
 * be produced in order. RemapImage does the halving in the plane; for levels with depth, two
 * source slices are halved separately, the second into a scratch buffer, and AverageSlices merges
 * them.
 */
#include "graphics/image/MipMapGeneration.h"

#include <algorithm>
#include <cstring>

#include "core/logging/Log.h"
#include "core/math/FloatToHalf.h"
#include "core/memory/MemoryManager.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/ImageReference.h"

namespace
{
// Averages the temporary slice into the output slice element by element.
void AverageSlices(uint8_t* output, const uint8_t* other, size_t pixels, int32_t format)
{
    // Elements are halves, floats or single bytes, depending on the format. The memcpy calls avoid
    // any demand on the alignment of the slices.
    const size_t bytes = pixels * size_t(GetBytesPerPixel(format));
    if (IsHalfTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t a, b;
            std::memcpy(&a, output + i, 2);
            std::memcpy(&b, other + i, 2);
            const uint16_t h = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(output + i, &h, 2);
        }
    }
    else if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, output + i, 4);
            std::memcpy(&b, other + i, 4);
            const float v = (a + b) * 0.5f;
            std::memcpy(output + i, &v, 4);
        }
    }
    else
    {
        // Summed in 32 bits so that 255 + 255 does not wrap; the shift rounds down, so 10 and 13
        // give 11.
        for (size_t i = 0; i < bytes; ++i)
            output[i] = uint8_t((uint32_t(output[i]) + other[i]) >> 1);
    }
}
} // namespace

void CreateMipMap(uint8_t* data, int32_t width, int32_t height, int32_t depth, int32_t format)
{
    // Only a zero size is reported; null data and negative sizes return silently below.
    if (width == 0 || height == 0)
    {
        WarningStringMsg("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height);
        return;
    }
    if (data == nullptr || width < 0 || height < 0)
        return;
    depth = std::max(depth, 1);
    const int32_t count = CalculateMipMapCount(width, height, depth);
    if (count < 2)
        return;
    const size_t bpp = size_t(GetBytesPerPixel(format));
    uint8_t* temporary = nullptr;
    int32_t w = width, h = height, d = depth;
    uint8_t* level = data;
    for (int32_t i = 0; i < count - 1; ++i)
    {
        // Each axis halves rounding down and stops at 1, so 5 x 1 is followed by 2 x 1 and then 1
        // x 1.
        const int32_t nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t slice = size_t(w) * size_t(h) * bpp;
        const size_t nextSlice = size_t(nw) * size_t(nh) * bpp;
        // The next level starts right behind all slices of this one: 8 x 4 x 2 at 4 bytes per
        // pixel puts it 256 bytes further on.
        uint8_t* next = level + slice * size_t(d);
        if (d < 2)
            RemapImage(ImageReference(w, h, int32_t(w * bpp), format, level), ImageReference(nw, nh, int32_t(nw * bpp), format, next),
                       kBlitBilinearScale);
        else
        {
            // Allocated once, at the first level with depth. Later levels are no larger, so they
            // reuse it.
            if (temporary == nullptr)
                temporary = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(kMemTempAlloc, bpp * (size_t(nw) * size_t(nh) + 1), 16));
            const ImageReference scratch(nw, nh, int32_t(nw * bpp), format, temporary);
            for (int32_t j = 0; j < nd; ++j)
            {
                const ImageReference output(nw, nh, int32_t(nw * bpp), format, next + nextSlice * size_t(j));
                // Output slice j comes from source slices 2j and 2j + 1. With an odd depth the
                // last slice is not used: depth 5 gives two slices, made from 0 to 3.
                RemapImage(ImageReference(w, h, int32_t(w * bpp), format, level + slice * size_t(2 * j)), output, kBlitBilinearScale);
                RemapImage(ImageReference(w, h, int32_t(w * bpp), format, level + slice * size_t(2 * j + 1)), scratch, kBlitBilinearScale);
                if (output.data != nullptr && scratch.data != nullptr)
                    AverageSlices(output.data, scratch.data, size_t(nw) * size_t(nh), format);
            }
        }
        // The level just written becomes the source of the next one.
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (temporary != nullptr)
        TOLVA_FREE(kMemTempAlloc, temporary);
}
