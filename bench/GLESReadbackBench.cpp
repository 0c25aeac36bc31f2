// Read-back of a 1280 x 720 RGBA8 render texture on Mesa's headless OpenGL ES. The device
// side reads the bound target into an RGBA32 image through ReadbackImage (region checks,
// framebuffer bindings, the resolve decision); the direct side calls glReadPixels on the same
// region into plain memory. "ratio" is the device's time over glReadPixels'.
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "MesaBenchDevice.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GfxDeviceGLES.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"

namespace
{
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

void ReadBackSideBySide(benchmark::State& state, GfxDevice& device)
{
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(device);
    const GLEntryPointsGLES& gl = gles.GetApi().gl;
    RenderSurfaceBase* target =
        device.CreateRenderColorSurface(device.AllocateTextureID(), kWidth, kHeight, 1, 1, kTexDim2D, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    device.Clear(1, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
    Image image(kWidth, kHeight, kTexFormatRGBA32);
    std::vector<uint8_t> plain(size_t(kWidth) * kHeight * 4);
    // The direct side reads the same framebuffer.
    const FramebufferHandleGLES framebuffer = gles.CurrentFramebuffers().GetBoundFramebuffer();

    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round([&] { device.ReadbackImage(image, 0, 0, kWidth, kHeight, 0, 0); },
                    [&] {
                        gles.GetApi().BindFramebuffer(1, framebuffer);
                        gl.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, plain.data());
                    });
    }
    sides.Report(state);
    if (image.GetRowPtr(0)[1] != plain[1])
        state.SkipWithError("the two sides read different pixels");
    device.DestroyRenderSurface(target);
}

void BM_GLESReadbackImage(benchmark::State& state)
{
    CreateTextureIdMap();
    {
        MesaBenchDevice mesa(state);
        if (mesa.Device() != nullptr)
            ReadBackSideBySide(state, *mesa.Device());
    }
    DestroyTextureIdMap();
}
BENCHMARK(BM_GLESReadbackImage)->Unit(benchmark::kMicrosecond);
} // namespace

TOLVA_BENCHMARK_MAIN()
