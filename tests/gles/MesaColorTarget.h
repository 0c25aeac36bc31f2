#pragma once
// A colour target the Mesa suites draw a frame into: made current and cleared, read back top
// row first, and given back to the back buffer at the frame's end.
#include <cstdint>
#include <vector>

#include "core/math/Color.h"

class GfxDevice;
class RenderSurfaceBase;

// A width x height RGBA colour surface (and the depth surface when given), made current
// inside a new frame with the whole-target viewport and cleared to the colour.
RenderSurfaceBase* BeginColorTarget(GfxDevice& device, int32_t width, int32_t height,
                                    const ColorRGBAf& clear = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f),
                                    RenderSurfaceBase* depth = nullptr);
// The current target's RGBA bytes, top row first (read-back rows run bottom up).
std::vector<uint8_t> ReadColorTargetTopDown(GfxDevice& device, int32_t width, int32_t height);
// The back buffer made current again, the frame ended, the surfaces destroyed.
void EndColorTarget(GfxDevice& device, RenderSurfaceBase* target, RenderSurfaceBase* depth = nullptr);
