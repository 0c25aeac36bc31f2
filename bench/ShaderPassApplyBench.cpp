// The per-draw cost of the shader run time on the null device.
// - BM_CachedVariantOverBestVariantSearch: ShaderProgram::GetVariant for a request already in
//   its cache, against FindBestVariant scoring all 64 variants; "ratio" is the cached
//   lookup's time over the search's.
// - BM_ApplyPassOverDirectDeviceCalls: ShaderPass::ApplyPass of a two-stage pass (a few values
//   and a texture from a material sheet), against the same device calls made directly with
//   the variants and states known; "ratio" is the price of variant choice, state lookup and
//   stencil reference resolution over the device work itself.
#include <cstring>

#include "BenchSupport.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxThreadableDevice.h"
#include "gfx/null/GfxDeviceNull.h"
#include "gfx/programs/ParameterValueStream.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/programs/ShaderProgram.h"
#include "shaders/runtime/ShaderConstruction.h"
#include "shaders/serialized/SerializedShader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
// Both sides of a round repeat their work this many times, so the ratio of the round times is also
// the ratio per call, and reading the clock weighs little.
constexpr int kCallsPerRound = 1000;

// Has the signature SetGfxDeviceCreateOverride takes. The argument is ignored: the result is a
// GfxDeviceNull whatever value is passed.
GfxDevice* CreateBenchNullDevice(int32_t)
{
    return TOLVA_NEW(GfxDeviceNull, kMemGfxDevice)(kMemGfxDevice);
}

// The override and the threading mode must be set before InitializeGfxDevice, which creates the
// device by them. The registries come first because the benchmarks look up property names,
// keywords and tags.
void StartEngine()
{
    InitializePropertyNameRegistry();
    ShaderKeywordMap::Create();
    InitializeShaderTags();
    SetGfxDeviceCreateOverride(&CreateBenchNullDevice);
    SetRequestedGfxThreadingMode(kGfxThreadingModeDirect);
    InitializeGfxDevice();
}

// The device is destroyed while the override is still set; the override is then cleared, so
// nothing keeps a pointer to the bench's creation function.
void StopEngine()
{
    DestroyGfxDevice();
    SetGfxDeviceCreateOverride(nullptr);
}

// Turns the six low bits into a keyword set, bit n standing for BENCH_KEYWORD_n. 0x2A is binary
// 101010, so it enables keywords 1, 3 and 5; 0 gives an empty set, and bits above the sixth are
// ignored. The 64 values from 0 to 63 therefore give 64 different sets.
ShaderKeywordSet KeywordsOf(int bits)
{
    ShaderKeywordSet set;
    for (int bit = 0; bit < 6; ++bit)
    {
        if (bits & (1 << bit))
            set.Enable(ShaderKeywordMap::GetOrCreateKeyword(("BENCH_KEYWORD_" + std::to_string(bit)).c_str()));
    }
    return set;
}

void BM_CachedVariantOverBestVariantSearch(benchmark::State& state)
{
    ShaderProgram* program = ShaderProgram::Create(kMemShader, 64, 1);
    dynamic_array<uint8_t> code(kMemShader);
    code.resize(4);
    // Adds one variant for every subset of the six keywords, so the request below has an exact
    // match, the variant made with bits = 42.
    for (int bits = 0; bits < 64; ++bits)
        program->AddVariant(TOLVA_NEW(ProgramVariant, kMemShader)(core::string("Bench"), 5, code, nullptr, KeywordsOf(bits)));
    const ShaderKeywordSet request = KeywordsOf(0x2A);
    ShaderKeywordSet failed;
    int32_t status = 0;
    // An untimed first request, so that the variant is already in the cache when the timed calls
    // ask for it. Without it the first timed call would include the search.
    program->GetVariant(request, failed, status);
    bench::SideBySide side;
    for (auto _ : state)
    {
        side.Round(
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i)
                    benchmark::DoNotOptimize(program->GetVariant(request, failed, status));
            },
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i)
                    benchmark::DoNotOptimize(program->FindBestVariant(request));
            });
    }
    side.Report(state);
    program->Release();
}
BENCHMARK(BM_CachedVariantOverBestVariantSearch)->Iterations(2000);

// Makes the sub-program for one stage. Both stages get the same parameters and differ only in
// their code bytes.
SerializedSubProgram MakeStage(const char* code)
{
    SerializedSubProgram program;
    program.m_GpuProgramType = 5;
    // strlen leaves out the terminating zero, so "vs" becomes exactly two bytes. The resize must
    // come before the memcpy, which writes straight into the array.
    program.m_ProgramCode.resize(std::strlen(code));
    std::memcpy(program.m_ProgramCode.data(), code, std::strlen(code));
    program.m_Channels.Bind(0, 12);
    program.AddVectorParam(core::string("_BenchColor"), 0, 0, 0, 4);
    // Index 16 places the matrix just past _BenchColor, whose four 4-byte components start at 0.
    program.AddMatrixParam(core::string("_BenchMatrix"), 16, 0, 0, 4);
    program.AddConstantBuffer(core::string("BenchParams"), 32);
    program.AddVectorParam(core::string("_BenchTint"), 0, 0, 0, 4);
    program.AddTextureParam(core::string("_BenchTex"), 0, -1, false, 2);
    return program;
}

void BM_ApplyPassOverDirectDeviceCalls(benchmark::State& state)
{
    SerializedPass source;
    // Bits 1 and 2 match the two entries of programs filled below; a stage added there needs its
    // bit here too.
    source.m_ProgramMask = (1u << 1) | (1u << 2);
    source.programs[1].m_SubPrograms.push_back(MakeStage("vs"));
    source.programs[2].m_SubPrograms.push_back(MakeStage("fs"));
    // The stencil reference is given by property name rather than as a number, so ApplyPass has to
    // look its value up in the material sheet on each call.
    source.m_State.stencilRef.name = GetPropertyID("_BenchRef");
    ShaderPass* pass = CreatePass(source, nullptr);
    ShaderPassContext context;
    ShaderPropertySheet material;
    material.SetVector(GetPropertyID("_BenchColor"), Vector4f(1, 0.5f, 0.25f, 1));
    material.SetVector(GetPropertyID("_BenchTint"), Vector4f(0.5f, 0.5f, 0.5f, 1));
    material.SetFloat(GetPropertyID("_BenchRef"), 3);
    material.SetTextureFromID(GetPropertyID("_BenchTex"), TextureID(9), 2, 0);

    GfxDevice& device = GetGfxDevice();
    ProgramVariant* variants[kShaderStageCount] = {};
    // An untimed call that fills variants with the choice made for each stage. The direct side
    // reuses that choice, and the timed calls pass null in its place.
    pass->ApplyPass(0, &material, context, nullptr, 0, nullptr, variants, nullptr);
    // Both arrays start out all null, and only slots 1 and 2 are filled, so the other shader types
    // stay without a program.
    const GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParamSet* params[kShaderTypeCount] = {};
    for (int slot = 1; slot <= 2; ++slot)
    {
        programs[slot] = variants[slot]->GetGpuProgram();
        // Keeps a pointer into the variant instead of a copy, so the pass is released only after
        // the last round.
        params[slot] = &variants[slot]->GetParams();
    }
    // Copies the states out once, so the direct side does no state lookup inside its loop.
    const ShaderPassDeviceStates states = *pass->GetState().FindStates(0);
    // The cast is unchecked. It relies on the current device being the one CreateBenchNullDevice
    // made, which is why StartEngine asks for the direct threading mode.
    GfxThreadableDevice& threadable = static_cast<GfxThreadableDevice&>(device);
    bench::SideBySide side;
    for (auto _ : state)
    {
        side.Round(
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i)
                    benchmark::DoNotOptimize(pass->ApplyPass(0, &material, context, nullptr, 0, nullptr, nullptr, nullptr));
            },
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i)
                {
                    device.AddSetPassCallStat();
                    // Made anew for each call, so the cost of the temporary buffer is part of the
                    // direct side's time.
                    dynamic_array<uint8_t> values(kMemTempAlloc);
                    const uint8_t* stageValues[kShaderTypeCount] = {};
                    PrepareStageProgramParameters(values, stageValues, programs, params, &material, &context.properties,
                                                 &device.GetBuiltinParamValues());
                    threadable.SetShadersThreadable(programs, params, stageValues);
                    device.ClearMatrixChangedFlags();
                    device.SetBlendState(states.blend);
                    device.SetDepthState(states.depth);
                    device.SetRasterState(states.raster);
                    // 3 is the value the material holds for _BenchRef. ApplyPass must resolve it,
                    // while here it is already known; change both together so that the two sides
                    // set the same stencil reference.
                    device.SetStencilState(states.stencil, 3);
                    benchmark::DoNotOptimize(values.data());
                }
            });
    }
    side.Report(state);
    pass->Release();
}
// With 1,000 calls in a round, 300 iterations make 300,000 calls on each side.
BENCHMARK(BM_ApplyPassOverDirectDeviceCalls)->Iterations(300);
} // namespace

TOLVA_BENCHMARK_MAIN_WITH(StartEngine, StopEngine)
