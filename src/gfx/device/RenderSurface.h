#pragma once
// The record behind render textures and the back buffer. Each back end's record extends it
// to the size its GetRenderSurfaceRecordSize reports.
#include <cstdint>

#include "gfx/device/GfxDeviceTypes.h"

// The flag word handed to the device with each surface.
enum SurfaceCreateFlags : uint32_t
{
    kSurfaceMipMaps = 0x2,
    kSurfaceSRGB = 0x4,
    kSurfaceShadowMap = 0x8,
    kSurfaceRandomWrite = 0x10,
    kSurfaceDepthExtra = 0x20,
    // The back end could not create the storage, or there is none to make.
    kSurfaceNoStorage = 0x40,
    kSurfaceAutoGenerateMips = 0x80,
    // The surface follows dynamic resolution.
    kSurfaceDynamicScale = 0x100,
    // A VR eye texture: rendered as multiview (both eyes in one pass over the layers).
    kSurfaceUsage = 0x200,
    // The textures come from the VR device's surface allocation and go back to it.
    kSurfaceVRSurface = 0x400,
    // A depth surface without a depth buffer; it stays out of the dynamic-resolution registry.
    kSurfaceNoDepth = 0x1000,
    // Asks for a surface without memory.
    kSurfaceMemoryless = 0x2000,
    // The texture itself is multisampled (sampled per sample, never resolved).
    kSurfaceBindMS = 0x4000,
    kSurfaceNoFlip = 0x8000,
};

// Load and store actions a surface starts with.
enum RenderSurfaceAction : uint8_t
{
    kGfxRTLoadActionLoad = 0,
    kGfxRTLoadActionClear = 1,
    kGfxRTLoadActionDontCare = 2,
    kGfxRTStoreActionDontCare = 3,
};

enum TextureDimension : uint8_t
{
    kTexDimUnknown = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};

struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width = 0;
    int32_t height = 0;
    // Depth of volumes, slice count of arrays.
    int32_t depth = 0;
    int32_t samples = 1;
    uint32_t flags = 0;
    uint8_t dim = kTexDimUnknown;
    uint8_t loadAction = 0;
    uint8_t storeAction = 0;
    // 1 colour, 0 depth.
    uint8_t colorSurface = 0;
    uint8_t backBuffer = 0;
};

// A render-target request: up to eight colour surfaces and one depth surface with their
// load and store actions.
struct RenderTargetSetup
{
    static constexpr int kMaxColorTargets = 8;
    RenderSurfaceBase* color[kMaxColorTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t depthSlice = 0;
    uint32_t flags = 0;
    uint8_t colorLoadAction[kMaxColorTargets] = {};
    uint8_t colorStoreAction[kMaxColorTargets] = {};
    uint8_t depthLoadAction = 0;
    uint8_t depthStoreAction = 0;
};
