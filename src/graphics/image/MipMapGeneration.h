#pragma once
// Rebuilding the mip levels of a CPU image chain from its first level.
#include <cstdint>

// Rewrites levels 1 and up of the contiguous chain at data (rows packed, levels back to
// back, slices of a 3D level back to back) by bilinear halving; 3D levels average pairs of
// halved slices. Level 0 is only read.
void CreateMipMap(uint8_t* data, int32_t width, int32_t height, int32_t depth, int32_t format);
