/*
 * Runs a null graphics device through buffer, dynamic vertex, surface, screenshot and state calls.
 * Requests for writable memory or pixels come back null or false, while buffer descriptions and
 * the viewport are still remembered.
 */
#include <gtest/gtest.h>

#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/null/GfxDeviceNull.h"

TEST(GfxDeviceNullTest, RequiredOperationsSucceedWithoutStorage)
{
    GfxDeviceNull device(kMemGfxDevice);
    EXPECT_EQ(device.GetRenderer(), kGfxRendererNull);
    EXPECT_TRUE(device.IsReadyToRender());
    EXPECT_FALSE(device.IsShaderActive(kShaderVertex));

    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = device.CreateBuffer(desc, nullptr);
    // The calls below dereference this buffer, so a null result has to end the test here.
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetDesc().size, 64u);
    EXPECT_EQ(device.BeginBufferWrite(buffer, 0, 64), nullptr);
    device.EndBufferWrite(buffer, 0);
    device.DeleteBuffer(buffer);
    EXPECT_EQ(device.GetBufferListHead(), nullptr);

    DynamicVBOChunkHandle chunk;
    EXPECT_FALSE(device.GetDynamicVBO().GetChunkWithIndexSize(16, 4, 2, 6, kPrimitiveTriangles, &chunk));
    EXPECT_EQ(chunk.vbPtr, nullptr);

    RenderSurfaceBase* surface = device.CreateRenderColorSurface(TextureID(1), 32, 32, 1, 1, kTexDim2D, 0, 0);
    EXPECT_EQ(surface->flags, 0u);
    device.DestroyRenderSurface(surface);
    // Destroying a surface also clears the caller's pointer.
    EXPECT_EQ(surface, nullptr);

    // The 9s are a marker: a refused capture that still wrote to the first pixel would change it.
    uint8_t pixels[4] = {9, 9, 9, 9};
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, 1, 1, pixels));
    EXPECT_EQ(pixels[0], 9);

    device.SetViewport(RectInt(0, 0, 10, 20));
    EXPECT_EQ(device.GetViewport(), RectInt(0, 0, 10, 20));
    GfxRasterState raster;
    EXPECT_EQ(device.CreateRasterState(raster), device.CreateRasterState(raster));
    EXPECT_EQ(device.GetActiveRenderTargetCount(), 0);
}
