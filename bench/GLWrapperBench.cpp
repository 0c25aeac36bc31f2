// The GL wrapper on Mesa's headless OpenGL ES against the same work done straight through
// GL. Repeated state calls: 1,000 texture binds and 1,000 enables of unchanged state per
// round, which the wrapper's cache answers without the driver. Texture uploads: sixteen
// 256 x 256 RGBA8 regions of a 1024 x 1024 texture per round through UploadTextureSubImage
// (bind, upload, restore the unit's binding) against bind-once glTexSubImage2D calls.
// "ratio" is the wrapper's time over the direct calls'.
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "apple/EAGLContext.h"
#include "gles/GLWrapperGLES.h"

namespace
{
// Each benchmark makes its own OpenGL ES 3 context current, sets up a wrapper on it and hands
// SideBySide two lambdas per iteration, the wrapper's work first and the direct calls second. Both
// lambdas use one context, one texture and the entry points in wrapper.gl, so the direct side
// changes the same GL state the wrapper keeps track of and has to leave it as the wrapper expects.
constexpr int kCalls = 1000;

void BM_GLWrapperRepeatedState(benchmark::State& state)
{
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(EAGLContext::kOpenGLES3);
    // The null test comes first, so MakeCurrent is never called through an empty pointer.
    if (context == nullptr || !context->MakeCurrent())
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    {
        // The inner block destroys the wrapper while the context is still current; ClearCurrent
        // runs only after it.
        GLWrapperGLES wrapper;
        wrapper.Init(2);
        // The handle is read from the current context, so MakeCurrent has to come before this.
        const GLContextHandleGLES handle = wrapper.GetCurrentContext();
        wrapper.Reset(GLContextDefaultsGLES{{0, handle}, {0, handle}});
        const GLEntryPointsGLES& gl = wrapper.gl;
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);

        bench::SideBySide sides;
        for (auto _ : state)
        {
            sides.Round(
                [&] {
                    for (int i = 0; i < kCalls; ++i)
                    {
                        wrapper.BindTexture(0, texture, GL_TEXTURE_2D);
                        wrapper.Enable(kGLEnableBlend);
                    }
                },
                [&] {
                    for (int i = 0; i < kCalls; ++i)
                    {
                        // glBindTexture acts on the active unit, so the unit is chosen first. The
                        // loop ends with the same texture on unit 0 and blending on, which is also
                        // what the wrapper's side sets, so its cached state stays true.
                        gl.glActiveTexture(GL_TEXTURE0);
                        gl.glBindTexture(GL_TEXTURE_2D, texture);
                        gl.glEnable(GL_BLEND);
                    }
                });
        }
        sides.Report(state);
        // The inverse of the ratio: 0.25 gives a speedup of 4. A zero ratio reports 0 instead of
        // dividing by it.
        state.counters["speedup"] = sides.Ratio() > 0 ? 1.0 / sides.Ratio() : 0.0;
        gl.glDeleteTextures(1, &texture);
        gl.glFinish();
    }
    EAGLContext::ClearCurrent();
}
BENCHMARK(BM_GLWrapperRepeatedState)->Unit(benchmark::kMicrosecond);

void BM_GLWrapperTextureSubImageUpload(benchmark::State& state)
{
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(EAGLContext::kOpenGLES3);
    if (context == nullptr || !context->MakeCurrent())
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    {
        constexpr int kSize = 1024;
        constexpr int kRegion = 256;
        constexpr uint32_t kRGBA8 = 8;
        GLWrapperGLES wrapper;
        wrapper.Init(2);
        const GLContextHandleGLES handle = wrapper.GetCurrentContext();
        wrapper.Reset(GLContextDefaultsGLES{{0, handle}, {0, handle}});
        const GLEntryPointsGLES& gl = wrapper.gl;
        uint32_t texture = wrapper.CreateTexture(GL_TEXTURE_2D, kRGBA8, 1, 1, kSize, kSize, 1);
        // 256 * 256 * 4 = 262,144 bytes, one region's worth, reused for every upload on both
        // sides.
        std::vector<uint8_t> pixels(size_t(kRegion) * kRegion * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 31);

        bench::SideBySide sides;
        for (auto _ : state)
        {
            sides.Round(
                [&] {
                    // Offsets 0, 256, 512 and 768 on each axis tile the texture without overlap.
                    for (int y = 0; y < kSize; y += kRegion)
                        for (int x = 0; x < kSize; x += kRegion)
                            wrapper.UploadTextureSubImage(texture, GL_TEXTURE_2D, kRGBA8, 0, x, y, 0, kRegion, kRegion, 1,
                                                          uint32_t(pixels.size()), pixels.data());
                    // Waits inside the timed part on both sides, so the uploads' completion is
                    // measured and not just their queueing.
                    gl.glFinish();
                },
                [&] {
                    gl.glBindTexture(GL_TEXTURE_2D, texture);
                    for (int y = 0; y < kSize; y += kRegion)
                        for (int x = 0; x < kSize; x += kRegion)
                            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, kRegion, kRegion, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                    // Leaves no 2D texture bound, because this bind bypassed the wrapper.
                    gl.glBindTexture(GL_TEXTURE_2D, 0);
                    gl.glFinish();
                });
        }
        sides.Report(state);
        wrapper.DeleteTexture(texture);
        gl.glFinish();
    }
    EAGLContext::ClearCurrent();
}
BENCHMARK(BM_GLWrapperTextureSubImageUpload)->Unit(benchmark::kMicrosecond);
} // namespace

TOLVA_BENCHMARK_MAIN()
