/*
 * Brackets one test frame: a colour surface is created, made current and cleared, the test draws,
 * the pixels are read back, and the surface is destroyed. The readback names no target, so it has
 * to run between begin and end, while that surface is still current. A failed readback is recorded
 * as a test failure but does not stop the caller.
 */
#include "gles/MesaColorTarget.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gfx/device/GfxDevice.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"

RenderSurfaceBase* BeginColorTarget(GfxDevice& device, int32_t width, int32_t height, const ColorRGBAf& clear,
                                    RenderSurfaceBase* depth)
{
    RenderSurfaceBase* target = device.CreateRenderColorSurface(device.AllocateTextureID(), width, height, 1, 1, kTexDim2D, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.depth = depth;
    device.BeginFrame();
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt(0, 0, width, height));
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    return target;
}

std::vector<uint8_t> ReadColorTargetTopDown(GfxDevice& device, int32_t width, int32_t height)
{
    Image image(width, height, kTexFormatRGBA32);
    EXPECT_TRUE(device.ReadbackImage(image, 0, 0, width, height, 0, 0));
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // Row y counted from the bottom lands at height - 1 - y: with a height of 4, row 0 fills the
    // last row of the result.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&pixels[size_t(height - 1 - y) * size_t(width) * 4], image.GetRowPtr(y), size_t(width) * 4);
    return pixels;
}

void EndColorTarget(GfxDevice& device, RenderSurfaceBase* target, RenderSurfaceBase* depth)
{
    RenderTargetSetup backBuffer;
    backBuffer.color[0] = device.GetBackBufferColorSurface();
    backBuffer.colorCount = 1;
    backBuffer.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(backBuffer);
    device.EndFrame();
    device.DestroyRenderSurface(target);
    if (depth != nullptr)
        device.DestroyRenderSurface(depth);
}
