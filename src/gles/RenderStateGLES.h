#pragma once
// Fixed-function state on GL: one cached object per distinct description, applied by
// comparing it with the object applied last and issuing only the GL calls for what changed
// (the wrapper's cache filters again). Also the derived states the framebuffer clear uses and
// the clear itself.
#include <cstdint>

#include "gles/DeviceStateGLES.h"

struct GfxDeviceRenderState;

const BlendStateGLES* CreateBlendStateGLES(DeviceStateGLES& state, const GfxBlendState& desc);
const DepthStateGLES* CreateDepthStateGLES(DeviceStateGLES& state, const GfxDepthState& desc);
const StencilStateGLES* CreateStencilStateGLES(DeviceStateGLES& state, const GfxStencilState& desc);
const RasterStateGLES* CreateRasterStateGLES(DeviceStateGLES& state, const GfxRasterState& desc);

// Applies a blend object to the first targetCount colour targets; nothing when it is current.
void ApplyBlendState(GLWrapperGLES& wrapper, DeviceStateGLES& state, const BlendStateGLES* blend, int32_t targetCount);
void ApplyDepthState(GLWrapperGLES& wrapper, DeviceStateGLES& state, const DepthStateGLES* depth);
// Nothing when both equal the current ones.
void SetStencilStateGLES(GLWrapperGLES& wrapper, DeviceStateGLES& state, const StencilStateGLES* stencil, int32_t ref);
// raster null re-applies the current one. The device's global depth bias and slope are added
// and its forced cull mode (-1 none) replaces the object's.
void SetRasterStateGLES(GLWrapperGLES& wrapper, DeviceStateGLES& state, const RasterStateGLES* raster,
                        const GfxDeviceRenderState& deviceState);
// Follows the requested flag when sRGB writes can be switched.
void ApplySRGBWrite(GLWrapperGLES& wrapper, DeviceStateGLES& state);
// GL winding of the user backface mode and the culling flip.
uint32_t GetFrontFaceGLES(bool userBackfaceMode, bool cullingFlip);

// The cached object equal to the given one (null: the current one) but for every target's
// write mask, the depth write, or the stencil write mask.
const BlendStateGLES* WithColorWriteMask(DeviceStateGLES& state, const BlendStateGLES* blend, uint8_t mask);
const DepthStateGLES* WithDepthWrite(DeviceStateGLES& state, const DepthStateGLES* depth, bool write);
const StencilStateGLES* WithStencilWriteMask(DeviceStateGLES& state, const StencilStateGLES* stencil, uint8_t mask);

// Clears the bound framebuffer with every channel, the depth and the whole stencil writable.
void ClearCurrentFramebufferGLES(GLWrapperGLES& wrapper, DeviceStateGLES& state, bool color, bool depth, bool stencil,
                                 const float colorValue[4], int32_t stencilValue, float depthValue);
