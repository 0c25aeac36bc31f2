/*
 * Scales an image to another size with a separate filter for each axis. ResampleImage looks up the
 * source format's channel layout, lets ChooseResampleFilters pick the filters, and passes the work
 * to stb_image_resize or, when the positive Mitchell filter is involved, to ResampleFloatImage.
 * That function computes normalised weights per axis and then filters in two passes, first along
 * rows and then along columns.
 */
#include "graphics/image/ImageResample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/image/ImageReference.h"

namespace
{
// The library's one scratch block comes from the per-thread temporary allocator.
struct ResampleAllocator
{
    // The macros below call these members through the context pointer, which is the allocator
    // ResampleImage passes as the last argument of stbir_resize.
    void* (*allocate)(size_t size, void* userData);
    void (*free)(void* block, void* userData);
    void* userData;
};

void* ResampleTempAllocate(size_t size, void*) { return MemoryAllocate(size, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__); }
void ResampleTempFree(void* block, void*) { MemoryFree(block, kMemTempAlloc); }
} // namespace

// Has to be defined before the library is included, which otherwise falls back to malloc and free.
#define STBIR_MALLOC(size, context) (static_cast<ResampleAllocator*>(context)->allocate((size), static_cast<ResampleAllocator*>(context)->userData))
#define STBIR_FREE(block, context) (static_cast<ResampleAllocator*>(context)->free((block), static_cast<ResampleAllocator*>(context)->userData))
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
// How the library must read a pixel of one format: {5, 4, false, 0} is four byte channels with
// alpha first.
struct ResampleFormat
{
    int32_t format;
    int32_t channels;
    bool isFloat;
    int32_t alphaChannel; // -1: none
};
constexpr ResampleFormat kResampleFormats[9] = {
    {1, 1, false, 0},  {3, 3, false, -1}, {4, 4, false, 3}, {5, 4, false, 0},  {6, 4, true, 0},
    {8, 3, false, -1}, {14, 4, false, 3}, {20, 4, true, 3}, {23, 3, true, -1},
};

// Null means the format cannot be resampled; ChooseResampleFilters then gives filters {0, 0} and
// ResampleImage returns 0.
const ResampleFormat* FindResampleFormat(int32_t format)
{
    for (const ResampleFormat& entry : kResampleFormats)
    {
        if (entry.format == format)
            return &entry;
    }
    return nullptr;
}

// Never negative, so it smooths without overshoot. Its values at -1, 0 and 1 are 1/6, 4/6 and 1/6,
// which add up to 1, and both branches meet at 1/6 for x = 1.
float CubicBSplineKernel(float x)
{
    x = std::fabs(x);
    if (x < 1.0f)
        return (4.0f + x * x * (3.0f * x - 6.0f)) / 6.0f;
    if (x < 2.0f)
        return (8.0f + x * (-12.0f + x * (6.0f - x))) / 6.0f;
    return 0.0f;
}

float EvaluateKernel(int32_t filter, float x)
{
    switch (filter)
    {
        case kResampleFilterCubicBSpline: return CubicBSplineKernel(x);
        case kResampleFilterMitchell: return MitchellKernel(x);
        default: return PositiveMitchellKernel(x);
    }
}

// Weights of every destination pixel of one axis over the clamped source pixels.
struct AxisWeights
{
    std::vector<int32_t> first; // first source pixel (before clamping) per destination pixel
    std::vector<int32_t> count;
    std::vector<float> weights; // count entries per destination pixel, 4 * radius apart
    // Slots reserved per destination pixel, at least as many as the kernel can reach; count says
    // how many of them are used.
    int32_t stride = 0;
};

AxisWeights ComputeAxisWeights(int32_t source, int32_t destination, int32_t filter)
{
    AxisWeights axis;
    const float scale = float(destination) / float(source);
    // When shrinking, the kernel is widened to cover all the source pixels that fall into one
    // destination pixel; when enlarging it keeps its radius of 2. Going from 4 to 2 pixels gives
    // scale 0.5, radius 4 and stride 10.
    const float kernelScale = std::min(scale, 1.0f);
    const float radius = 2.0f / kernelScale;
    axis.stride = int32_t(std::ceil(radius)) * 2 + 2;
    axis.first.resize(size_t(destination));
    axis.count.resize(size_t(destination));
    axis.weights.assign(size_t(destination) * size_t(axis.stride), 0.0f);
    for (int32_t j = 0; j < destination; ++j)
    {
        // Pixel centres lie at half positions. From 2 to 4 pixels, destination 0 has centre 0.25
        // and first = floor(-1.75) = -2; the distances -1.75, -0.75, 0.25 and 1.25 get weights and
        // 2.25 is outside, so used ends at 4.
        const float center = (float(j) + 0.5f) / scale;
        const int32_t first = int32_t(std::floor(center - radius));
        float* weights = &axis.weights[size_t(j) * size_t(axis.stride)];
        float total = 0.0f;
        int32_t used = 0;
        for (int32_t i = 0; i < axis.stride; ++i)
        {
            const float x = (float(first + i) + 0.5f - center) * kernelScale;
            const float w = std::fabs(x) < 2.0f ? EvaluateKernel(filter, x) : 0.0f;
            weights[i] = w;
            total += w;
            // Ends after the last nonzero weight, so trailing zeros are skipped while zeros in
            // between stay in place.
            if (w != 0.0f)
                used = i + 1;
        }
        // Dividing by the sum makes the weights add up to 1, so an area of one colour keeps its
        // value whatever the scale.
        if (total != 0.0f)
        {
            for (int32_t i = 0; i < used; ++i)
                weights[i] /= total;
        }
        axis.first[size_t(j)] = first;
        axis.count[size_t(j)] = used;
    }
    return axis;
}
} // namespace

// Falls from 16/18 at 0 to 1/18 at 1 and goes below zero between 1 and 2, about -0.035 at 1.5.
// This keeps edges sharper, but a result can fall outside the range of its inputs.
float MitchellKernel(float x)
{
    const float t = std::fabs(x);
    if (t < 1.0f)
        return (16.0f + t * t * (21.0f * t - 36.0f)) / 18.0f;
    if (t < 2.0f)
        return (32.0f + t * (-60.0f + t * (36.0f - 7.0f * t))) / 18.0f;
    return 0.0f;
}

float PositiveMitchellKernel(float x)
{
    if (std::fabs(x) >= 2.0f)
        return 0.0f;
    // The Mitchell kernel's lowest value is about -0.036, so adding 0.074 (2/27) keeps every
    // weight positive. Over the width of 4 this raises the area from 1 to 35/27, and the factor
    // 27/35 brings it back to 1.
    return ((MitchellKernel(x) + 0.074074075f) * 27.0f) / 35.0f;
}

void ResampleFloatImage(const float* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes, float* destination,
                        int32_t destinationWidth, int32_t destinationHeight, int32_t destinationRowBytes, int32_t channels,
                        int32_t horizontalFilter, int32_t verticalFilter)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0 || channels <= 0)
        return;
    const AxisWeights columns = ComputeAxisWeights(sourceWidth, destinationWidth, horizontalFilter);
    const AxisWeights rows = ComputeAxisWeights(sourceHeight, destinationHeight, verticalFilter);
    // Horizontal pass into a destination-wide, source-high buffer, then the vertical pass.
    const size_t rowFloats = size_t(destinationWidth) * size_t(channels);
    // Source pixels are read only while this buffer is filled, and the destination is written only
    // afterwards.
    std::vector<float> horizontal(rowFloats * size_t(sourceHeight));
    for (int32_t y = 0; y < sourceHeight; ++y)
    {
        const float* in = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(source) + int64_t(y) * sourceRowBytes);
        float* out = &horizontal[size_t(y) * rowFloats];
        for (int32_t x = 0; x < destinationWidth; ++x)
        {
            const float* weights = &columns.weights[size_t(x) * size_t(columns.stride)];
            for (int32_t c = 0; c < channels; ++c)
            {
                float sum = 0.0f;
                for (int32_t i = 0; i < columns.count[size_t(x)]; ++i)
                {
                    // Positions outside the image repeat its edge pixel: -2 and -1 both read pixel
                    // 0.
                    const int32_t at = std::clamp(columns.first[size_t(x)] + i, 0, sourceWidth - 1);
                    sum += weights[i] * in[size_t(at) * size_t(channels) + size_t(c)];
                }
                out[size_t(x) * size_t(channels) + size_t(c)] = sum;
            }
        }
    }
    for (int32_t y = 0; y < destinationHeight; ++y)
    {
        float* out = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(destination) + int64_t(y) * destinationRowBytes);
        const float* weights = &rows.weights[size_t(y) * size_t(rows.stride)];
        // The vertical weights are the same for every channel, so the row is treated as a plain
        // run of floats.
        for (size_t k = 0; k < rowFloats; ++k)
        {
            float sum = 0.0f;
            for (int32_t i = 0; i < rows.count[size_t(y)]; ++i)
            {
                const int32_t at = std::clamp(rows.first[size_t(y)] + i, 0, sourceHeight - 1);
                sum += weights[i] * horizontal[size_t(at) * rowFloats + k];
            }
            out[k] = sum;
        }
    }
}

ResampleFilters ChooseResampleFilters(const ImageReference& source, const ImageReference& destination)
{
    if (FindResampleFormat(source.format) == nullptr)
        return {0, 0};
    // Each axis is judged by itself: from 256 x 64 to 128 x 128, a non-HDR image gets Mitchell
    // across and the B-spline down. HDR sources shrink with the positive kernel, so nonnegative
    // samples cannot turn negative.
    const int32_t shrink = IsHDRTextureFormat(source.format) ? kResampleFilterPositiveMitchell : kResampleFilterMitchell;
    return {destination.width >= source.width ? int32_t(kResampleFilterCubicBSpline) : shrink,
            destination.height >= source.height ? int32_t(kResampleFilterCubicBSpline) : shrink};
}

// Gives 1 on success and 0 on failure. Only the source's format is looked up, so the destination
// must have the same pixel layout.
int ResampleImage(const ImageReference& source, const ImageReference& destination, bool sRGB)
{
    const ResampleFormat* entry = FindResampleFormat(source.format);
    if (entry == nullptr || source.data == nullptr || destination.data == nullptr)
        return 0;
    const ResampleFilters filters = ChooseResampleFilters(source, destination);
    // The library's filter table ends at 5: filter 6 runs through our own resampler.
    if (filters.horizontal == kResampleFilterPositiveMitchell || filters.vertical == kResampleFilterPositiveMitchell)
    {
        ResampleFloatImage(reinterpret_cast<const float*>(source.data), source.width, source.height, source.rowBytes,
                           reinterpret_cast<float*>(destination.data), destination.width, destination.height, destination.rowBytes,
                           entry->channels, filters.horizontal, filters.vertical);
        return 1;
    }
    ResampleAllocator allocator{&ResampleTempAllocate, &ResampleTempFree, nullptr};
    // The premultiplied flag stops the library from weighting colour by alpha. The alpha index
    // still matters with sRGB, where alpha is filtered as linear. The filter numbers are cast
    // straight to stbir_filter, so they must match the library's.
    return stbir_resize(source.data, source.width, source.height, source.rowBytes, destination.data, destination.width,
                        destination.height, destination.rowBytes, entry->isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8, entry->channels,
                        entry->alphaChannel, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                        stbir_filter(filters.horizontal), stbir_filter(filters.vertical),
                        sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, &allocator);
}
