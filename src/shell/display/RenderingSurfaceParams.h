#pragma once
// What a rendering surface is (re)made with: eight signed 32-bit values in this order. A
// render size of 0 or below stands for the system size.
#include <cstdint>

struct RenderingSurfaceParams
{
    int32_t sampleCount = 0;
    int32_t renderWidth = 0;
    int32_t renderHeight = 0;
    int32_t srgb = 0;
    int32_t wideColor = 0;
    int32_t framebufferOnly = 0;
    int32_t noDepthStencil = 0;
    int32_t useTextureCache = 0;
};
static_assert(sizeof(RenderingSurfaceParams) == 32, "eight 32-bit values");
