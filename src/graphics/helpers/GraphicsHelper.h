#pragma once
// Small device-level operations render loops, cameras, blits, the GUI and the back ends share:
// clearing the active render target (with the device's clear or a drawn quad), the blit quad,
// and setting render targets with the load and store actions their surfaces carry.
// Main thread (the thread that records rendering).
#include <cstdint>

#include "core/math/Color.h"
#include "gfx/device/GfxDeviceTypes.h"

class GfxDevice;
struct RenderSurfaceBase;
struct ShaderPassContext;

namespace GraphicsHelper
{
// Clear flags: bit 0 colour, bit 1 depth, bit 2 stencil. The device clears when the viewport
// covers the whole target (or the device clears partial viewports), stereo does not restrict
// it to one eye and drawn clears are not forced; otherwise the quad is drawn.
void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil, ShaderPassContext& context);
// Draws a full-target quad in the clear colour with the built-in clear shader's pass for the
// flags (flags AND 7). Nothing without the clear shader or when it has not eight passes; the
// depth and stencil values are the pass's own.
void ClearWithQuad(uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext& context);
} // namespace GraphicsHelper

// The blit quad's vertex: position and first texture coordinate (channel mask 9).
struct BlitQuadVertex
{
    float x, y, z;
    float u, v;
};
static_assert(sizeof(BlitQuadVertex) == 20, "a blit vertex is five floats");
inline constexpr uint32_t kBlitQuadChannelMask = 0x9;

// Writes the four blit vertices for the texture rectangle into a chunk of the device's dynamic
// vertex buffer (v swapped with flip); false when no chunk could be had.
bool FillBlitQuad(GfxDevice& device, bool flip, float x, float y, float width, float height);
// Draws the chunk FillBlitQuad filled with the blit vertex layout.
void DrawBlitQuad(GfxDevice& device, GfxPrimitiveType topology, uint32_t shaderChannels);

// Sets the render targets with the load and store actions the surfaces carry; the actions
// are consumed (reset to 0 on the surfaces) by exactly this call.
void SetRenderTargetsWithActions(GfxDevice& device, int32_t colorCount, RenderSurfaceBase* const* colors,
                                 RenderSurfaceBase* depth, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                                 uint32_t flags);
