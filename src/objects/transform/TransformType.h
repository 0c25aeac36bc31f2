#pragma once
// Classification of a transform's scale (bit set). The transform hierarchy computes it; the
// graphics device takes it with a world matrix to choose the front-face winding.
#include <cstdint>

enum TransformType : uint32_t
{
    kNoScale = 0,
    kUniformScale = 1,
    kNonUniformScale = 2,
    // The matrix mirrors an odd number of axes: the front face turns around for the draw.
    kOddNegativeScale = 4,
};
