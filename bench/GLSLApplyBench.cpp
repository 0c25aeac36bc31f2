// A GLSL program's upload before a draw when nothing changed, on Mesa's headless OpenGL ES.
// The program reads 32 vec4 uniforms; the engine side runs ApplyBeforeDraw (variant
// selection, program binding through the device state, the stamp scan of the value cache),
// the direct side sends every uniform with glUniform4fv, as a back end without the cache
// would. "ratio" is the engine's time over the direct calls'.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "MesaBenchDevice.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/programs/GpuProgram.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/GlslGpuProgramGLES.h"

namespace
{
constexpr int kUniforms = 32;
constexpr int kDrawsPerRound = 100;
std::string ProgramText()
{
    std::string text = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n";
    std::string sum = "in_POSITION0";
    for (int i = 0; i < kUniforms; ++i)
    {
        text += "uniform highp vec4 _Value" + std::to_string(i) + ";\n";
        sum += " + _Value" + std::to_string(i);
    }
    text += "void main() { gl_Position = " + sum + "; }\n#endif\n";
    text += "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    return text;
}

void ApplySideBySide(benchmark::State& state, GfxDevice& device)
{
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(device);
    GLWrapperGLES& api = gles.GetApi();
    const std::string text = ProgramText();
    GpuProgramCreationParams params;
    GpuProgram* created = device.CreateGpuProgram(4, reinterpret_cast<const uint8_t*>(text.data()), text.size(), params);
    GlslGpuProgramGLES* program = static_cast<GlslGpuProgramGLES*>(created);
    if (program == nullptr || !program->IsUsable() || program->GetUniformCache().entries.size() != size_t(kUniforms))
    {
        state.SkipWithError("the program did not build with its uniforms");
    }
    else
    {
        // Every value set once and uploaded once: afterwards nothing is due.
        UniformValueCacheGLES& cache = program->GetUniformCache();
        for (size_t i = 0; i < cache.values.size(); ++i)
        {
            const float value = float(i) * 0.01f;
            std::memcpy(&cache.values[i], &value, 4);
        }
        for (int i = 0; i < kUniforms; ++i)
            cache.Stamp(i, 1);
        uint32_t stamp = 2;
        program->ApplyBeforeDraw(stamp, 0, api, gles.GetDeviceStateGLES());
        const ProgramVariantGLES& variant = *program->GetCurrentVariant();
        const std::vector<int32_t> locations(variant.uniformLocations.begin(), variant.uniformLocations.end());
        const float* values = reinterpret_cast<const float*>(cache.values.data());

        bench::SideBySide sides;
        for (auto _ : state)
        {
            sides.Round(
                [&] {
                    for (int draw = 0; draw < kDrawsPerRound; ++draw)
                        program->ApplyBeforeDraw(++stamp, 0, api, gles.GetDeviceStateGLES());
                },
                [&] {
                    for (int draw = 0; draw < kDrawsPerRound; ++draw)
                        for (int i = 0; i < kUniforms; ++i)
                            api.gl.glUniform4fv(locations[size_t(i)], 1, values + cache.entries[size_t(i)].offset);
                });
        }
        sides.Report(state);
        if (api.gl.glGetError() != GL_NO_ERROR)
            state.SkipWithError("GL reported an error");
    }
    device.DestroyGpuProgram(created);
}

void BM_GLSLApplyBeforeDrawUnchanged(benchmark::State& state)
{
    CreateTextureIdMap();
    InitializePropertyNameRegistry();
    {
        MesaBenchDevice mesa(state);
        if (mesa.Device() != nullptr)
            ApplySideBySide(state, *mesa.Device());
    }
    CleanupPropertyNameRegistry();
    DestroyTextureIdMap();
}
BENCHMARK(BM_GLSLApplyBeforeDrawUnchanged)->Unit(benchmark::kMicrosecond);
} // namespace

TOLVA_BENCHMARK_MAIN()
