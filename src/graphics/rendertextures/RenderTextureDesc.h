#pragma once
// What a render texture is made of: size, samples, formats, dimension and creation flags.
// The flags each device surface is created with are the device's (SurfaceCreateFlags).
#include <cstdint>

#include "gfx/device/RenderSurface.h"

struct RenderTextureDesc
{
    int32_t width = 256;
    int32_t height = 256;
    int32_t antiAliasing = 1;
    int32_t volumeDepth = 1;
    // Nonzero: the multisampled surface is bound as a multisampled texture, not resolved.
    int32_t bindMS = 0;
    int32_t colorFormat = 0;
    // 0 none, 1 16-bit, 2 the full depth buffer.
    int32_t depthFormat = 2;
    int32_t dimension = 2;
    // 2: no shadow comparison.
    int32_t shadowSamplingMode = 2;
    // Nonzero marks both surfaces (SurfaceUsage).
    int32_t usage = 0;
    uint32_t flags = 0x82;
    uint32_t memorylessMode = 0;
};

enum RenderTextureCreationFlags : uint32_t
{
    kRTCreateMipMap = 0x1,
    kRTCreateAutoGenerateMips = 0x2,
    kRTCreateSRGB = 0x4,
    kRTCreateNoAnisotropy = 0x8,
    kRTCreateEnableRandomWrite = 0x10,
    // Not made on the device when handed out by the temporary pool; a reused one is discarded.
    kRTCreateDeferred = 0x20,
    kRTCreateDepthSurfaceFlag = 0x40,
    kRTCreateAllowVerticalFlip = 0x80,
    kRTCreateNoResolvedColorSurface = 0x100,
    kRTCreateKeepMSAADepthTexture = 0x200,
    kRTCreateDynamicallyScalable = 0x400,
    kRTCreateBindMSDepth = 0x800,
};

enum RenderTextureMemoryless : uint32_t
{
    kRTMemorylessColor = 0x1,
    kRTMemorylessDepth = 0x2,
    kRTMemorylessMSAA = 0x4,
};


inline constexpr int32_t kRenderTextureFormatCodeCount = 28;
inline constexpr int32_t kDepthBufferFormatCount = 3;

// Colour bytes a pixel by render-texture format code; 0 for a code outside 0..27.
int32_t GetRenderTextureColorBytesPerPixel(int32_t colorFormat);
