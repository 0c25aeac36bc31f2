/*
 * Copies, converts and scales pixel rows on the CPU. BlitImage either runs the filtered resample
 * or hands over to RemapImage, which copies equal formats, converts unscaled images, sends half
 * and float formats to RemapFloatImage and gives the remaining scaling to ScaleIntegerImage.
 * Scaling walks both axes in 16.16 positions from ComputeAxisSteps. A row kernel works in one
 * format, so rows are converted before or after it where an image has another. ConvertImageFormat
 * wraps raw memory in image references and enters the same path, except for compressed sources,
 * which go to the decompressor.
 */
#include "graphics/image/ImageBlit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/logging/Log.h"
#include "core/math/FloatToHalf.h"
#include "graphics/decoders/TextureDecompression.h"
#include "graphics/formats/GraphicsFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/ImageResample.h"
#include "graphics/image/RowConversion.h"

namespace
{
// Copies the pixel under each position and drops the fraction: with 3-byte pixels, x = 0x28000 is
// column 2 and reads from byte 6. The column is not clamped here, so start and step must keep it
// inside the row, as those of ComputeAxisSteps do.
template<int Bytes>
void PointScaleRow(const ScaleRowArgs& args)
{
    const uint8_t* source = static_cast<const uint8_t*>(args.upperRow);
    uint8_t* destination = static_cast<uint8_t*>(args.destination);
    uint32_t x = args.x;
    for (int32_t i = 0; i < args.count; ++i, x += args.xStep, destination += Bytes)
        std::memcpy(destination, source + size_t(x >> 16) * Bytes, Bytes);
}

// Pixels of byte channels: every byte filtered on its own, weights of 8 bits.
template<int Channels>
void BilinearByteRow(const ScaleRowArgs& args)
{
    const uint8_t* upper = static_cast<const uint8_t*>(args.upperRow);
    const uint8_t* lower = static_cast<const uint8_t*>(args.lowerRow);
    uint8_t* destination = static_cast<uint8_t*>(args.destination);
    // The top 8 of the 16 fraction bits become the weight, 0 to 255. The other side gets 256 minus
    // that, so the weights add up to 256 and equal neighbours keep their value.
    const uint32_t fy = (args.yFraction & 0xFFFF) >> 8;
    const int32_t last = args.sourceWidth - 1;
    uint32_t x = args.x;
    for (int32_t i = 0; i < args.count; ++i, x += args.xStep, destination += Channels)
    {
        const int32_t column = int32_t(x >> 16);
        // Only the right-hand neighbour is clamped. On the last column it is the column itself, so
        // nothing past the row is read.
        const int32_t next = std::min(column + 1, last);
        const uint32_t fx = (x & 0xFFFF) >> 8;
        for (int c = 0; c < Channels; ++c)
        {
            // Blends across both rows first, then down. Upper 100 and 200 with fx 128 give 150,
            // lower 50 and 50 give 50, and fy 64 makes (150 * 192 + 50 * 64) >> 8 = 125. Each
            // shift rounds down.
            const uint32_t top = (upper[column * Channels + c] * (256 - fx) + upper[next * Channels + c] * fx) >> 8;
            const uint32_t bottom = (lower[column * Channels + c] * (256 - fx) + lower[next * Channels + c] * fx) >> 8;
            destination[c] = uint8_t((top * (256 - fy) + bottom * fy) >> 8);
        }
    }
}

// 16-bit packed pixels: every field filtered on its own with weights of K bits.
struct PackedField
{
    int shift;
    uint32_t mask;
};
// K is 5 for 565 and 4 for 4444 pixels; the number of fields follows from the array passed in.
// Rows are read as 16-bit values, so pixel indices need no byte scaling.
template<int K, int Fields>
void BilinearPackedRow(const ScaleRowArgs& args, const PackedField (&fields)[Fields])
{
    const uint16_t* upper = static_cast<const uint16_t*>(args.upperRow);
    const uint16_t* lower = static_cast<const uint16_t*>(args.lowerRow);
    uint16_t* destination = static_cast<uint16_t*>(args.destination);
    constexpr uint32_t N = 1u << K;
    // Keeps the top K bits of the fraction: one half, 0x8000, becomes 16 of 32 when K is 5 and 8
    // of 16 when K is 4.
    const uint32_t fy = (args.yFraction & 0xFFFF) >> (16 - K);
    const int32_t last = args.sourceWidth - 1;
    uint32_t x = args.x;
    for (int32_t i = 0; i < args.count; ++i, x += args.xStep)
    {
        const int32_t column = int32_t(x >> 16);
        const int32_t next = std::min(column + 1, last);
        const uint32_t fx = (x & 0xFFFF) >> (16 - K);
        uint32_t out = 0;
        for (const PackedField& f : fields)
        {
            auto field = [&](const uint16_t* row, int32_t at) { return (uint32_t(row[at]) >> f.shift) & f.mask; };
            const uint32_t top = (field(upper, column) * (N - fx) + field(upper, next) * fx) >> K;
            const uint32_t bottom = (field(lower, column) * (N - fx) + field(lower, next) * fx) >> K;
            // The average of two field values cannot exceed the mask, so no field spills into its
            // neighbour. Fields 31 and 0 with weight 16 of 32 give (31 * 16) >> 5 = 15.
            out |= (((top * (N - fy) + bottom * fy) >> K) & f.mask) << f.shift;
        }
        destination[i] = uint16_t(out);
    }
}

void Bilinear565Row(const ScaleRowArgs& args)
{
    static constexpr PackedField kFields[3] = {{11, 0x1F}, {5, 0x3F}, {0, 0x1F}};
    BilinearPackedRow<5>(args, kFields);
}

void Bilinear4444Row(const ScaleRowArgs& args)
{
    static constexpr PackedField kFields[4] = {{0, 0xF}, {4, 0xF}, {8, 0xF}, {12, 0xF}};
    BilinearPackedRow<4>(args, kFields);
}

// 16.16 step and start of one axis.
struct AxisSteps
{
    uint32_t step;
    uint32_t start;
};

// Gives the step between destination pixels and the position of the first one. The point and
// shrinking branches divide by destination, so it must be at least 1; RemapImage turns away empty
// images beforehand.
AxisSteps ComputeAxisSteps(int32_t source, int32_t destination, int32_t mode)
{
    const int64_t s = int64_t(source) << 16;
    if (mode == kBlitPointScale)
    {
        // Starting half a step in samples the middle of each destination pixel. From 4 to 8 pixels
        // the step is 0x8000 and the start 0x4000, which picks columns 0, 0, 1, 1, 2, 2, 3, 3.
        const uint32_t step = uint32_t(s / destination);
        return {step, step >> 1};
    }
    if (destination < source)
    {
        // Shrinking also uses pixel centres, less half a source pixel because the kernel blends a
        // column with the next one. From 8 to 4 the step is 2.0 and the start 0.5, an even mix of
        // columns 0 and 1. The step is at least 1.0 here, so the subtraction cannot go below zero.
        const uint32_t step = uint32_t(s / destination);
        return {step, (step >> 1) - 0x8000u};
    }
    // Enlarging maps the first and last pixels onto each other: from 4 to 7 the step is 3.0 / 6 =
    // 0.5 and the last position is column 3. The max avoids a division by zero when the
    // destination is one pixel long; the source is then one pixel too and the step is 0.
    return {uint32_t((s - 0x10000) / std::max(destination - 1, 1)), 0};
}

void LogRemapError(int32_t source, int32_t destination)
{
    ErrorStringMsg("Remapping between formats %d -> %d is not supported", source, destination);
}

bool IsHalfOrFloat(int32_t format) { return IsHalfTextureFormat(format) || IsFloatTextureFormat(format); }

// Scaled positions are 16.16 fixed point: a side of more than 32767 pixels cannot be scaled.
bool FitsScalePositions(const ImageReference& source, const ImageReference& destination)
{
    constexpr int32_t kMaxScaledSide = 32767;
    if (std::max({source.width, source.height, destination.width, destination.height}) <= kMaxScaledSide)
        return true;
    ErrorStringMsg("Scaling an image of %d x %d into %d x %d is not supported: sides are limited to %d pixels", source.width,
                   source.height, destination.width, destination.height, kMaxScaledSide);
    return false;
}

// The working format of a scaled integer blit.
int32_t ChooseScaleFormat(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    int32_t working = -1;
    // With equal formats no row needs conversion. Point scaling otherwise converts on the narrower
    // side: from 100 to 50 columns it scales in the source format and converts 50 pixels a row,
    // while from 50 to 100 it converts the source rows first.
    if (source.format == destination.format)
        working = source.format;
    else if (mode == kBlitPointScale)
        working = destination.width < source.width ? source.format : destination.format;
    else
    {
        // The first code in this order that either image uses becomes the working format, so the
        // order decides when both formats are listed.
        static constexpr int32_t kBilinearOrder[11] = {5, 1000, 14, 4, 3, 8, 7, 2, 13, 1, 1001};
        for (int32_t code : kBilinearOrder)
        {
            if (code == source.format || code == destination.format)
            {
                working = code;
                break;
            }
        }
    }
    // The chosen format may have no kernel, or none may have been found. ARGB32 has both a point
    // and a bilinear kernel, so the caller gets a usable one either way.
    const bool hasKernel = working >= 0 && (mode == kBlitPointScale ? GetPointScaleKernel(GetBytesPerPixel(working)) != nullptr
                                                                    : GetBilinearScaleKernel(working) != nullptr);
    return hasKernel ? working : int32_t(kTexFormatARGB32);
}

// Runs the kernel for each destination row. Both conversions are looked up before a pixel is
// written, so an unsupported pair logs and leaves the destination as it was.
void ScaleIntegerImage(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    const int32_t working = ChooseScaleFormat(source, destination, mode);
    const bool convertSource = working != source.format;
    const bool convertDestination = working != destination.format;
    RowConversion toWorking, fromWorking;
    if (convertSource)
    {
        toWorking = GetRowConversion(source.format, working);
        if (!toWorking.IsValid())
            return LogRemapError(source.format, working);
    }
    if (convertDestination)
    {
        fromWorking = GetRowConversion(working, destination.format);
        if (!fromWorking.IsValid())
            return LogRemapError(working, destination.format);
    }
    const ScaleRowKernel kernel =
        mode == kBlitPointScale ? GetPointScaleKernel(GetBytesPerPixel(working)) : GetBilinearScaleKernel(working);

    const AxisSteps xs = ComputeAxisSteps(source.width, destination.width, mode);
    const AxisSteps ys = ComputeAxisSteps(source.height, destination.height, mode);
    // One size serves both kinds of buffer: converted source rows are as wide as the source,
    // scaled rows as wide as the destination.
    const size_t rowSize = size_t(std::max(source.width, destination.width) + 1) * size_t(GetBytesPerPixel(working));

    // Converted source rows, two at a time (upper and lower), and the scaled row in the
    // working format when the destination needs conversion.
    std::vector<uint8_t> cache[2];
    // The source row held by each slot; -1 matches no row, so the first request converts.
    int32_t cached[2] = {-1, -1};
    std::vector<uint8_t> scaled;
    if (convertSource)
    {
        cache[0].assign(rowSize, 0);
        cache[1].assign(rowSize, 0);
    }
    if (convertDestination)
        scaled.assign(rowSize, 0);

    // Converts a source row only when its slot holds another one. Enlarging visits the same pair
    // of rows for several destination rows, and those repeats cost no conversion.
    auto convertedRow = [&](int slot, int32_t row) -> const uint8_t* {
        if (cached[slot] != row)
        {
            toWorking.ConvertRow(cache[slot].data(), source.GetRowPtr(row), source.width);
            cached[slot] = row;
        }
        return cache[slot].data();
    };

    uint32_t y = ys.start;
    for (int32_t r = 0; r < destination.height; ++r, y += ys.step)
    {
        // Both indices are clamped, so the last source row is blended with itself.
        const int32_t upperIndex = std::min(int32_t(y >> 16), source.height - 1);
        const int32_t lowerIndex = std::min(upperIndex + 1, source.height - 1);
        const void* upper;
        const void* lower;
        if (!convertSource)
        {
            upper = source.GetRowPtr(upperIndex);
            lower = source.GetRowPtr(lowerIndex);
        }
        else
        {
            // Moving down one source row turns the old lower row into the new upper one. With rows
            // 4 and 5 cached and 5 and 6 wanted, the swap leaves only row 6 to convert. It must
            // come before the two requests below, which would otherwise overwrite slot 1 or
            // convert row 5 again.
            if (cached[0] != upperIndex && cached[1] == upperIndex)
            {
                std::swap(cache[0], cache[1]);
                std::swap(cached[0], cached[1]);
            }
            upper = convertedRow(0, upperIndex);
            // The point kernels never read the lower row, so point scaling skips its conversion.
            lower = mode == kBlitPointScale ? upper : convertedRow(1, lowerIndex);
        }
        // Without a conversion the kernel writes straight into the destination row.
        uint8_t* out = convertDestination ? scaled.data() : destination.GetRowPtr(r);
        kernel(ScaleRowArgs{out, upper, lower, destination.width, xs.start, xs.step, y & 0xFFFF, source.width});
        if (convertDestination)
            fromWorking.ConvertRow(destination.GetRowPtr(r), scaled.data(), destination.width);
    }
}

// Components and their size of a half or float format.
struct FloatShape
{
    int32_t components;
    bool half;
};
// Derives the component count from the pixel size: 8 bytes of a half format are 4 components, 4
// bytes of a float format are 1.
FloatShape GetFloatShape(int32_t format)
{
    const int32_t bytes = GetBytesPerPixel(format);
    return IsHalfTextureFormat(format) ? FloatShape{bytes / 2, true} : FloatShape{bytes / 4, false};
}

// The index counts components, not pixels. memcpy reads the value without asking for an aligned
// address.
float ReadFloat(const uint8_t* row, int32_t index, bool half)
{
    if (half)
    {
        uint16_t h;
        std::memcpy(&h, row + size_t(index) * 2, 2);
        return HalfToFloat(h);
    }
    float v;
    std::memcpy(&v, row + size_t(index) * 4, 4);
    return v;
}

void WriteFloat(uint8_t* row, int32_t index, bool half, float value)
{
    if (half)
    {
        const uint16_t h = FloatToHalf(value);
        std::memcpy(row + size_t(index) * 2, &h, 2);
    }
    else
        std::memcpy(row + size_t(index) * 4, &value, 4);
}

// Converts min sizes of source into destination; logs when there is no conversion.
void ConvertUnscaled(const ImageReference& source, const ImageReference& destination)
{
    RowConversion conversion = GetRowConversion(source.format, destination.format);
    if (!conversion.IsValid())
        return LogRemapError(source.format, destination.format);
    ConvertImageRows(destination, source, conversion);
}
} // namespace

// Point scaling moves whole pixels, so the pixel size alone selects the kernel. Other sizes answer
// null, and ChooseScaleFormat then falls back to ARGB32.
ScaleRowKernel GetPointScaleKernel(int32_t bytesPerPixel)
{
    switch (bytesPerPixel)
    {
        case 1: return &PointScaleRow<1>;
        case 2: return &PointScaleRow<2>;
        case 3: return &PointScaleRow<3>;
        case 4: return &PointScaleRow<4>;
        default: return nullptr;
    }
}

// Each byte or bit field is filtered on its own, so formats that differ only in channel order
// share a kernel.
ScaleRowKernel GetBilinearScaleKernel(int32_t format)
{
    switch (format)
    {
        case kTexFormatLuminance8Internal:
        case kTexFormatAlpha8: return &BilinearByteRow<1>;
        case kTexFormatRGB24:
        case kTexFormatBGR24: return &BilinearByteRow<3>;
        case kTexFormatARGB32:
        case kTexFormatABGR32Internal:
        case kTexFormatBGRA32:
        case kTexFormatRGBA32: return &BilinearByteRow<4>;
        case kTexFormatRGB565: return &Bilinear565Row;
        case kTexFormatARGB4444:
        case kTexFormatRGBA4444: return &Bilinear4444Row;
        default: return nullptr;
    }
}

// Does nothing for empty images or null data. When both sizes agree, the scaling modes become a
// plain copy or conversion.
void RemapImage(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    if (source.width <= 0 || source.height <= 0 || destination.width <= 0 || destination.height <= 0 ||
        source.data == nullptr || destination.data == nullptr)
        return;
    const bool scale = (mode == kBlitPointScale || mode == kBlitBilinearScale) &&
                       (source.width != destination.width || source.height != destination.height);
    if (source.format == destination.format && !scale)
    {
        // Only the overlap is copied: 100 x 50 into 64 x 64 copies 64 pixels of 50 rows. Going row
        // by row lets the images have different row strides.
        const int32_t rows = std::min(source.height, destination.height);
        const size_t bytes = size_t(std::min(source.width, destination.width)) * size_t(GetBytesPerPixel(source.format));
        for (int32_t y = 0; y < rows; ++y)
            std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
        return;
    }
    if (IsHalfOrFloat(source.format) || IsHalfOrFloat(destination.format))
        return RemapFloatImage(source, destination, mode);
    if (!scale)
        return ConvertUnscaled(source, destination);
    if (!FitsScalePositions(source, destination))
        return;
    ScaleIntegerImage(source, destination, mode);
}

// BilinearBlitFloat takes one half or float format on both sides, so scaling happens on whichever
// side is float. Both scaling modes filter bilinearly here.
void RemapFloatImage(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    const bool scale = (mode == kBlitPointScale || mode == kBlitBilinearScale) &&
                       (source.width != destination.width || source.height != destination.height);
    if (!scale)
        return ConvertUnscaled(source, destination);
    const bool sourceFloat = IsHalfOrFloat(source.format);
    const bool destinationFloat = IsHalfOrFloat(destination.format);
    if (sourceFloat && destinationFloat)
        return BilinearBlitFloat(source, destination);
    if (sourceFloat)
    {
        // From float to integer the image is scaled first, then converted at the destination size.
        Image temporary(destination.width, destination.height, source.format);
        BilinearBlitFloat(source, temporary);
        return ConvertUnscaled(temporary, destination);
    }
    // From integer to float the source is converted at its own size, then scaled in the
    // destination format.
    Image temporary(source.width, source.height, destination.format);
    RowConversion conversion = GetRowConversion(source.format, destination.format);
    if (!conversion.IsValid())
        return LogRemapError(source.format, destination.format);
    ConvertImageRows(temporary, source, conversion);
    BilinearBlitFloat(temporary, destination);
}

// Blends like the integer kernels but keeps all 16 fraction bits and does not clamp the values to
// a range.
void BilinearBlitFloat(const ImageReference& source, const ImageReference& destination)
{
    if (source.format != destination.format)
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    if (source.data == nullptr || destination.data == nullptr || !IsHalfOrFloat(source.format) ||
        !FitsScalePositions(source, destination))
        return;
    const FloatShape shape = GetFloatShape(source.format);
    const AxisSteps xs = ComputeAxisSteps(source.width, destination.width, kBlitBilinearScale);
    const AxisSteps ys = ComputeAxisSteps(source.height, destination.height, kBlitBilinearScale);
    const int32_t n = shape.components;
    uint32_t y = ys.start;
    for (int32_t r = 0; r < destination.height; ++r, y += ys.step)
    {
        const int32_t upperIndex = std::min(int32_t(y >> 16), source.height - 1);
        const int32_t lowerIndex = std::min(upperIndex + 1, source.height - 1);
        const uint8_t* upper = source.GetRowPtr(upperIndex);
        const uint8_t* lower = source.GetRowPtr(lowerIndex);
        uint8_t* out = destination.GetRowPtr(r);
        const float fy = float(y & 0xFFFF) * (1.0f / 65536.0f);
        uint32_t x = xs.start;
        for (int32_t i = 0; i < destination.width; ++i, x += xs.step)
        {
            const int32_t column = std::min(int32_t(x >> 16), source.width - 1);
            const int32_t next = std::min(column + 1, source.width - 1);
            const float fx = float(x & 0xFFFF) * (1.0f / 65536.0f);
            for (int32_t c = 0; c < n; ++c)
            {
                const float a = ReadFloat(upper, column * n + c, shape.half);
                const float b = ReadFloat(upper, next * n + c, shape.half);
                const float cc = ReadFloat(lower, column * n + c, shape.half);
                const float d = ReadFloat(lower, next * n + c, shape.half);
                // The upper pair, the lower pair, then both: a = 1, b = 3, cc = 5, d = 7 with fx
                // 0.5 and fy 0.25 give 2 and 6, then 0.75 * 2 + 0.25 * 6 = 3.
                const float value = (1.0f - fy) * ((1.0f - fx) * a + fx * b) + fy * ((1.0f - fx) * cc + fx * d);
                WriteFloat(out, i * n + c, shape.half, value);
            }
        }
    }
}

// This image is the destination. Images of equal size need no resample and are copied or
// converted.
void ImageReference::BlitImage(const ImageReference& source, int32_t mode)
{
    if (data == nullptr || source.data == nullptr)
        return;
    if (mode != kBlitFilteredResample)
        return RemapImage(source, *this, mode);
    if (source.width == width && source.height == height)
        return RemapImage(source, *this, kBlitCopy);

    // The working format of the resample: one the resampler handles, preferring the
    // formats of the two images and keeping alpha when the source has it.
    static constexpr int32_t kResampleOrder[9] = {1, 3, 8, 4, 14, 5, 23, 6, 20};
    const bool sourceAlpha = HasAlphaTextureFormat(source.format);
    const bool destinationAlpha = HasAlphaTextureFormat(format);
    int32_t working = -1;
    for (int32_t code : kResampleOrder)
    {
        // The destination's format is passed over when the source has alpha and the destination
        // has not, since converting first would drop alpha before the filter runs. The source's
        // own format is accepted whenever it is listed.
        if (code == source.format || (code == format && (!sourceAlpha || destinationAlpha)))
        {
            working = code;
            break;
        }
    }
    if (working < 0)
    {
        if (source.format == 2 || format == 2)
            working = kTexFormatARGB32;
        else if (source.format == 13 || format == 13)
            working = kTexFormatRGBA32;
        else if (source.format == 7 || format == 7)
            working = kTexFormatRGB24;
        else
            // No resampling format: a bilinear scale instead.
            return RemapImage(source, *this, kBlitBilinearScale);
    }
    // From here the image is converted only where needed. With both images in format 2, the source
    // is converted to ARGB32 at its own size, resampled to the new size and converted back.
    if (working == source.format && working == format)
    {
        ResampleImage(source, *this, false);
        return;
    }
    if (working == source.format)
    {
        Image resampled(width, height, working);
        ResampleImage(source, resampled, false);
        return RemapImage(resampled, *this, kBlitCopy);
    }
    Image converted(source.width, source.height, working);
    RemapImage(source, converted, kBlitCopy);
    if (working == format)
    {
        ResampleImage(converted, *this, false);
        return;
    }
    Image resampled(width, height, working);
    ResampleImage(converted, resampled, false);
    RemapImage(resampled, *this, kBlitCopy);
}

// Places the source with its first pixel at (x, y), clipped to this image; no overlap means no
// work. A source 64 wide at x = -10 in an image 32 wide covers columns 0 to 31 and is read from
// column 10.
void ImageReference::BlitImage(int32_t x, int32_t y, const ImageReference& source)
{
    if (data == nullptr || source.data == nullptr)
        return;
    // 64-bit sums keep x plus the source width from overflowing for offsets near the int32 limits.
    const int64_t left = std::max<int64_t>(0, x);
    const int64_t top = std::max<int64_t>(0, y);
    const int64_t right = std::min<int64_t>(width, int64_t(x) + source.width);
    const int64_t bottom = std::min<int64_t>(height, int64_t(y) + source.height);
    if (right <= left || bottom <= top)
        return;
    const int32_t w = int32_t(right - left);
    const int32_t h = int32_t(bottom - top);
    const ImageReference target = ClipImage(int32_t(left), int32_t(top), w, h);
    const ImageReference from = source.ClipImage(int32_t(left - x), int32_t(top - y), w, h);
    RemapImage(from, target, kBlitCopy);
}

void ConvertImageFormat(int32_t sourceFormat, const void* source, int32_t destinationFormat, void* destination, int32_t width,
                        int32_t height, int32_t destinationRowBytes, int32_t sliceCount)
{
    const FormatDesc& from = GetGraphicsFormatDesc(uint32_t(sourceFormat));
    const FormatDesc& to = GetGraphicsFormatDesc(uint32_t(destinationFormat));
    if (IsCompressedFormat(uint32_t(sourceFormat)))
    {
        DecompressTextureImage(int32_t(from.textureFormat), int32_t(to.textureFormat), width, height,
                               static_cast<const uint8_t*>(source), size_t(ComputeGraphicsImageSize(width, height, uint32_t(sourceFormat))),
                               width, height, static_cast<uint8_t*>(destination));
        return;
    }
    // Multiplies before dividing to get the bytes of a row: 100 pixels in blocks of 4 bytes and
    // width 1 take 400. A block width of 0 gives 0 instead of a division by zero.
    const int32_t sourceRowBytes = from.blockWidth == 0 ? 0 : width * from.blockSize / from.blockWidth;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int32_t slice = 0; slice < sliceCount; ++slice)
    {
        // The reference needs a writable pointer, but this image is only read from.
        const ImageReference sourceImage(width, height, sourceRowBytes, int32_t(from.textureFormat), const_cast<uint8_t*>(in));
        ImageReference destinationImage(width, height, destinationRowBytes, int32_t(to.textureFormat), out);
        destinationImage.BlitImage(sourceImage, kBlitCopy);
        in += ComputeGraphicsImageSize(width, height, uint32_t(sourceFormat));
        out += ComputeGraphicsImageSize(width, height, uint32_t(destinationFormat));
    }
}

// For tightly packed destination rows: derives the row size from the destination format and passes
// everything on.
void ConvertImageFormat(int32_t sourceFormat, const void* source, int32_t destinationFormat, void* destination, int32_t width,
                        int32_t height, int32_t sliceCount)
{
    const FormatDesc& to = GetGraphicsFormatDesc(uint32_t(destinationFormat));
    const int32_t rowBytes = to.blockWidth == 0 ? 0 : width * to.blockSize / to.blockWidth;
    ConvertImageFormat(sourceFormat, source, destinationFormat, destination, width, height, rowBytes, sliceCount);
}
