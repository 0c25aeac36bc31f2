// Repeated state calls through the GL wrapper on Mesa's headless OpenGL ES against the same
// calls made straight to GL: 1,000 texture binds and 1,000 enables of unchanged state per
// round. The wrapper's cache answers them without the driver; "ratio" is the wrapper's time
// over the direct calls'.
#include <memory>

#include "BenchSupport.h"
#include "apple/EAGLContext.h"
#include "gles/GLWrapperGLES.h"

namespace
{
constexpr int kCalls = 1000;

void BM_GLWrapperRepeatedState(benchmark::State& state)
{
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(EAGLContext::kOpenGLES3);
    if (context == nullptr || !context->MakeCurrent())
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    {
        GLWrapperGLES wrapper;
        wrapper.Init(2);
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
                        gl.glActiveTexture(GL_TEXTURE0);
                        gl.glBindTexture(GL_TEXTURE_2D, texture);
                        gl.glEnable(GL_BLEND);
                    }
                });
        }
        sides.Report(state);
        state.counters["speedup"] = sides.Ratio() > 0 ? 1.0 / sides.Ratio() : 0.0;
        gl.glDeleteTextures(1, &texture);
        gl.glFinish();
    }
    EAGLContext::ClearCurrent();
}
BENCHMARK(BM_GLWrapperRepeatedState)->Unit(benchmark::kMicrosecond);
} // namespace

TOLVA_BENCHMARK_MAIN()
