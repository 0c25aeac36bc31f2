// The price of the material's copy-on-write bookkeeping on a property write.
// - BM_MaterialSetFloatOverSheetSetFloat: Material::SetFloat of a saved float on a record no
//   one else holds (saved-value update, built check, unshare check, sheet write, state
//   dependency check), against ShaderPropertySheet::SetFloat on that same record's sheet;
//   "ratio" is the material call's time over the sheet call's.
#include <cstring>

#include "BenchSupport.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/null/GfxDeviceNull.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "objects/base/ObjectModel.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/material/Material.h"
#include "shaders/serialized/SerializedShader.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
// A single property write is too short to time well, so each side of a round makes this many.
constexpr int kCallsPerRound = 1000;

GfxDevice* CreateBenchNullDevice(int32_t)
{
    return TOLVA_NEW(GfxDeviceNull, kMemGfxDevice)(kMemGfxDevice);
}

// The device comes last, and its creation override and threading mode are set before
// InitializeGfxDevice so that they are in place when the device is made.
void StartEngine()
{
    InitializeObjectModel(&RegisterShadersClasses);
    InitializePropertyNameRegistry();
    ShaderKeywordMap::Create();
    InitializeShaderTags();
    SetGfxDeviceCreateOverride(&CreateBenchNullDevice);
    SetRequestedGfxThreadingMode(kGfxThreadingModeDirect);
    InitializeGfxDevice();
}

void StopEngine()
{
    DestroyGfxDevice();
    SetGfxDeviceCreateOverride(nullptr);
}

// Copies the text's bytes without the terminating zero, so "vs" gives a program of two bytes.
SerializedSubProgram MakeStage(const char* code)
{
    SerializedSubProgram program;
    program.m_GpuProgramType = 5;
    program.m_ProgramCode.resize(std::strlen(code));
    std::memcpy(program.m_ProgramCode.data(), code, std::strlen(code));
    return program;
}

SerializedProperty FloatProperty(const char* name, float value)
{
    SerializedProperty property;
    property.m_Name = name;
    property.m_Type = 2;
    property.m_DefValue[0] = value;
    return property;
}

void BM_MaterialSetFloatOverSheetSetFloat(benchmark::State& state)
{
    Shader* shader = static_cast<Shader*>(
        Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    SerializedShader& form = shader->GetParsedFormForWriting();
    form.m_Name = "Bench/Material";
    for (const char* name : {"_Glossiness", "_Metallic", "_Cutoff", "_BumpScale", "_Parallax", "_OcclusionStrength"})
        form.m_PropInfo.m_Props.push_back(FloatProperty(name, 0.5f));
    SerializedPass pass;
    // Bits 1 and 2 match the two entries of programs filled below. The mask and the filled stages
    // have to be changed together.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    pass.programs[1].m_SubPrograms.push_back(MakeStage("vs"));
    pass.programs[2].m_SubPrograms.push_back(MakeStage("fs"));
    // Ties a render state to a material property, so the material has a state dependency to check
    // against. The benchmark writes _Parallax instead, a property this state does not read.
    pass.m_State.zWrite.name = GetPropertyID("_ZWrite");
    form.m_PropInfo.m_Props.push_back(FloatProperty("_ZWrite", 1.0f));
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(pass);
    form.m_SubShaders.push_back(subShader);
    // The parsed form has to be complete by now, since this is where the shader is brought up from
    // it.
    shader->AwakeAfterLoad(kDidLoadFromDisk);

    Material* material = Material::CreateMaterial(shader, 0);
    const int32_t name = GetPropertyID("_Parallax");
    // The cast allows writes straight to the sheet, past the material's bookkeeping. The reference
    // is good only while the material keeps this record: if another holder made SetFloat unshare
    // it, the two sides would write to different sheets.
    ShaderPropertySheet& sheet = const_cast<ShaderPropertySheet&>(material->GetSharedMaterialData()->properties);
    // Shared by both sides and raised on every call, so no write repeats the value before it. One
    // run of each side adds about 2.
    float value = 0.0f;
    bench::SideBySide side;
    for (auto _ : state)
    {
        side.Round(
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i)
                    material->SetFloat(name, value += 0.001f);
            },
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i)
                    sheet.SetFloat(name, value += 0.001f, 0);
            });
        benchmark::DoNotOptimize(sheet.GetValueBuffer().data());
    }
    side.Report(state);
    // The material goes first, as it was created from the shader.
    DestroySingleObject(material);
    DestroySingleObject(shader);
}
// The fixed count also bounds the shared value. At about 2 per round it ends near 4000, where a
// float still resolves steps of 0.001; from 32768 on, adding 0.001 would leave it unchanged.
BENCHMARK(BM_MaterialSetFloatOverSheetSetFloat)->Iterations(2000);
} // namespace

TOLVA_BENCHMARK_MAIN_WITH(StartEngine, StopEngine)
