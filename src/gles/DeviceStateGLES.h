#pragma once
// The GL device's state cache: the program and what each texture unit holds, with one
// sampler object per sampler state. The device embeds it and adds the rest of its state.
#include <cstdint>

#include "gfx/device/GfxDeviceStateCache.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gles/GLTranslationTablesGLES.h"

class GLWrapperGLES;

// The device's state objects: the description with its GL values, made once per distinct
// description and compared by address.
struct BlendStateGLES : DeviceBlendState
{
    GLBlendStateGLES gl;
};
struct DepthStateGLES : DeviceDepthState
{
    uint32_t glCompare = 0;
};
struct StencilStateGLES : DeviceStencilState
{
    GLStencilStateGLES gl;
};
struct RasterStateGLES : DeviceRasterState
{
};
typedef GfxStateObjectCache<BlendStateGLES, DepthStateGLES, StencilStateGLES, RasterStateGLES> StateObjectCacheGLES;

struct TextureUnitStateGLES
{
    // All ones: unknown.
    uint32_t name = 0xFFFFFFFFu;
    uint32_t samplerState = 0xFFFFFFFFu;
    uint32_t target = 0;
};

struct DeviceStateGLES
{
    static constexpr int kTextureUnitCount = 64;
    // Sampler states at or above this stand for no sampler object.
    static constexpr uint32_t kSamplerStateCount = 512;
    // The capability bits that say sampler objects (with compute) and tessellation are there.

    bool programChanged = false;
    TextureUnitStateGLES textureUnits[kTextureUnitCount];
    // One past the highest unit bound since the last reset.
    uint32_t usedUnitCount = 0;
    // All ones: unknown.
    uint32_t activeUnit = 0xFFFFFFFFu;
    // Sampler objects by sampler state; 0 = not made yet.
    uint32_t samplers[kSamplerStateCount] = {};

    // Fixed-function state: the objects applied last (null: unknown, the next set applies
    // fully) and the objects every description maps to.
    const DepthStateGLES* currentDepthState = nullptr;
    const StencilStateGLES* currentStencilState = nullptr;
    const BlendStateGLES* currentBlendState = nullptr;
    const RasterStateGLES* currentRasterState = nullptr;
    StateObjectCacheGLES stateObjects;
    // Used for targets without depth storage and for blend states that write no colour.
    const DepthStateGLES* noDepthState = nullptr;
    const BlendStateGLES* noColorOutputBlendState = nullptr;
    RectInt requestedViewport;
    RectInt requestedScissor;
    int32_t currentStencilRef = -1;
    // With the device's user backface mode it gives the winding: equal flags wind clockwise.
    bool cullingFlip = false;
    bool insideScissor = false;
    bool requestedSRGBWrite = false;
    bool appliedSRGBWrite = false;
    int32_t sRGBWriteBlockCount = 0;
};

// The device state of the running device (null without one).
extern DeviceStateGLES* gDeviceStateGLES;

void SetProgram(GLWrapperGLES& wrapper, DeviceStateGLES& state, uint32_t program, bool hasTessellation, int32_t patchVertices,
                uint32_t clipDistanceMask);
void ResetTextureUnit(TextureUnitStateGLES& unit);
// Sampler state: bits 0-1 filter, 2-3 wrap U, 4-5 wrap V, 6-7 wrap W.
void SetTexture(GLWrapperGLES& wrapper, DeviceStateGLES& state, uint32_t name, uint32_t target, uint32_t unit, uint32_t samplerState);
