// The OpenGL ES device's state filtering on Mesa's headless OpenGL ES. One round is a frame of
// 1,000 state sets, a quarter each of blend, depth, stencil and raster states, where every
// kind's set repeats the one before it half of the time. The device side sets the state
// objects through the device; the direct side makes each set's GL calls straight away (what
// applying every set without filtering costs). "ratio" is the device's time over the direct
// calls'.
#include <memory>

#include "BenchSupport.h"
#include "MesaBenchDevice.h"
#include "core/memory/MemoryManager.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GfxDeviceGLES.h"

namespace
{
constexpr int kSets = 1000;
// Two descriptions of each kind, and the GL calls each needs when applied in full.
struct StatePair
{
    GfxBlendState blend[2];
    GfxDepthState depth[2];
    GfxStencilState stencil[2];
    GfxRasterState raster[2];
};

StatePair MakeStates()
{
    StatePair s;
    s.blend[1].renderTargets[0].srcBlend = 5; // source alpha
    s.blend[1].renderTargets[0].dstBlend = 10; // one minus source alpha
    s.depth[0].depthFunc = 4;
    s.depth[1].depthWrite = false;
    s.depth[1].depthFunc = 8;
    s.stencil[1].stencilEnable = true;
    s.stencil[1].front.func = 3;
    s.stencil[1].front.pass = 2;
    s.stencil[1].back = s.stencil[1].front;
    s.raster[0].cullMode = 2;
    s.raster[1].cullMode = 0;
    s.raster[1].depthBias = 1;
    return s;
}

// Which of the two objects set number i of its kind uses: A A B B A A ...
int Pick(int i)
{
    return ((i / 4) / 2) % 2;
}

void ApplyDirect(const GLEntryPointsGLES& gl, int kind, int which)
{
    switch (kind)
    {
        case 0:
            if (which == 1)
            {
                gl.glEnable(GL_BLEND);
                gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
                gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            }
            else
            {
                gl.glDisable(GL_BLEND);
            }
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
            break;
        case 1:
            gl.glDepthFunc(which == 1 ? GL_ALWAYS : GL_LEQUAL);
            gl.glDepthMask(which == 1 ? GL_FALSE : GL_TRUE);
            break;
        case 2:
            if (which == 1)
                gl.glEnable(GL_STENCIL_TEST);
            else
                gl.glDisable(GL_STENCIL_TEST);
            for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)})
            {
                gl.glStencilFuncSeparate(face, which == 1 ? GL_EQUAL : GL_ALWAYS, 1, 255);
                gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, which == 1 ? GL_REPLACE : GL_KEEP);
            }
            gl.glStencilMask(255);
            break;
        default:
            if (which == 1)
            {
                gl.glDisable(GL_CULL_FACE);
                gl.glPolygonOffset(0.0f, 1.0f);
                gl.glEnable(GL_POLYGON_OFFSET_FILL);
            }
            else
            {
                gl.glCullFace(GL_BACK);
                gl.glEnable(GL_CULL_FACE);
                gl.glPolygonOffset(0.0f, 0.0f);
                gl.glDisable(GL_POLYGON_OFFSET_FILL);
            }
            break;
    }
}

void SetStatesSideBySide(benchmark::State& state, GfxDevice& device)
{
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(device);
    const GLEntryPointsGLES& gl = gles.GetApi().gl;
    const StatePair states = MakeStates();
    const DeviceBlendState* blend[2] = {device.CreateBlendState(states.blend[0]), device.CreateBlendState(states.blend[1])};
    const DeviceDepthState* depth[2] = {device.CreateDepthState(states.depth[0]), device.CreateDepthState(states.depth[1])};
    const DeviceStencilState* stencil[2] = {device.CreateStencilState(states.stencil[0]), device.CreateStencilState(states.stencil[1])};
    const DeviceRasterState* raster[2] = {device.CreateRasterState(states.raster[0]), device.CreateRasterState(states.raster[1])};

    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                for (int i = 0; i < kSets; ++i)
                {
                    const int which = Pick(i);
                    switch (i % 4)
                    {
                        case 0: device.SetBlendState(blend[which]); break;
                        case 1: device.SetDepthState(depth[which]); break;
                        case 2: device.SetStencilState(stencil[which], 1); break;
                        default: device.SetRasterState(raster[which]); break;
                    }
                }
                gl.glFlush();
            },
            [&] {
                for (int i = 0; i < kSets; ++i)
                    ApplyDirect(gl, i % 4, Pick(i));
                gl.glFlush();
            });
    }
    sides.Report(state);
    gl.glFinish();
}

void BM_GLESDeviceStateFrame(benchmark::State& state)
{
    {
        MesaBenchDevice mesa(state);
        if (mesa.Device() != nullptr)
            SetStatesSideBySide(state, *mesa.Device());
    }
}
BENCHMARK(BM_GLESDeviceStateFrame)->Unit(benchmark::kMicrosecond);
} // namespace

TOLVA_BENCHMARK_MAIN()
