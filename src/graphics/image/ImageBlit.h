#pragma once
// The CPU path that moves pixels between images: copy, convert, and scale by point
// sampling, bilinear filtering or a filtered resample.
#include <cstdint>

struct ImageReference;

enum BlitMode : int32_t
{
    kBlitCopy = 0,             // no scaling: the overlapping top-left part
    kBlitPointScale = 1,       // nearest sampling to the destination size
    kBlitBilinearScale = 2,    // bilinear filtering to the destination size
    kBlitFilteredResample = 3, // the resampling filter of ResampleImage
};

// The record a scaling row kernel receives. Positions are 16.16 fixed point, so scaled
// images are at most 32767 pixels on a side.
struct ScaleRowArgs
{
    void* destination;
    const void* upperRow;
    const void* lowerRow;
    int32_t count;       // destination pixels
    uint32_t x;          // 16.16 position of the first pixel
    uint32_t xStep;      // 16.16
    uint32_t yFraction;  // low 16 bits of the row's position
    int32_t sourceWidth; // the right-hand neighbour is clamped to the last column
};
typedef void (*ScaleRowKernel)(const ScaleRowArgs& args);

// Kernels for scaling; null when the format (or pixel size) has none.
ScaleRowKernel GetPointScaleKernel(int32_t bytesPerPixel);
ScaleRowKernel GetBilinearScaleKernel(int32_t format);

// Modes 0 to 2 from source into destination.
void RemapImage(const ImageReference& source, const ImageReference& destination, int32_t mode);
// The part of RemapImage for images of which at least one is of a half or float format.
void RemapFloatImage(const ImageReference& source, const ImageReference& destination, int32_t mode);
// Bilinear scaling between two images of the same half or float format.
void BilinearBlitFloat(const ImageReference& source, const ImageReference& destination);

// Converts slices of image data between two graphics formats: compressed sources through
// the software decompressor, others by blitting row by row.
void ConvertImageFormat(int32_t sourceFormat, const void* source, int32_t destinationFormat, void* destination, int32_t width,
                        int32_t height, int32_t destinationRowBytes, int32_t sliceCount);
void ConvertImageFormat(int32_t sourceFormat, const void* source, int32_t destinationFormat, void* destination, int32_t width,
                        int32_t height, int32_t sliceCount);
