#pragma once
// Filtered scaling of one image into another of the same format, over the image resampling
// library, and the filter kernels it uses.
#include <cstdint>

struct ImageReference;

// Filter numbers of the resampler: the library's, and 6, a Mitchell-Netravali kernel lifted
// above zero so high-dynamic-range images shrink without negative lobes.
enum ResampleFilter : int32_t
{
    kResampleFilterCubicBSpline = 3,
    kResampleFilterMitchell = 5,
    kResampleFilterPositiveMitchell = 6,
};

// Scales the whole source into the whole destination, reading the source's format (one of
// codes 1, 3, 4, 5, 6, 8, 14, 20 and 23). Returns 1 when resampled, 0 when the format is not
// handled (the destination is untouched).
int ResampleImage(const ImageReference& source, const ImageReference& destination, bool sRGB);

// The filters ResampleImage picks for each axis; 0 for a format it does not handle.
struct ResampleFilters
{
    int32_t horizontal;
    int32_t vertical;
};
ResampleFilters ChooseResampleFilters(const ImageReference& source, const ImageReference& destination);

// Filter kernels of support 2.
float MitchellKernel(float x);
float PositiveMitchellKernel(float x);

// The separable float resampler behind filter 6; also runs the other kernels of support 2
// (3 and 5) so it can be checked against the library. Clamps at the edges; channels are
// the float samples of one pixel.
void ResampleFloatImage(const float* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes, float* destination,
                        int32_t destinationWidth, int32_t destinationHeight, int32_t destinationRowBytes, int32_t channels,
                        int32_t horizontalFilter, int32_t verticalFilter);
