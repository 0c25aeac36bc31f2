// The per-object lightmap and shadow-mask set-up of 10,000 render nodes (keywords, the baked
// and real-time lightmap slots, the occlusion-mask selector and the shadow-mask slot), against
// writing the same texture slots and vector straight into the device's built-in state, in the
// same run. "ratio" is the set-up's time over the direct writes; the goal is at most 1.5.
#include <vector>

#include "BenchSupport.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/setup/LightmapSetup.h"
#include "objects/base/ObjectModel.h"

namespace
{
constexpr int kNodes = 10000;
constexpr int kLightmaps = 16;

GfxDevice* CreateRecordingDevice(int32_t) { return TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice); }

int32_t TexEnvIndex(const char* name)
{
    int32_t index = -1;
    FindBuiltinTexEnvParam(name, &index);
    return index;
}

void BM_LightmapSetupOverDirectWrites(benchmark::State& state)
{
    SetGfxDeviceCreateOverride(&CreateRecordingDevice);
    SetRequestedGfxThreadingMode(kGfxThreadingModeDirect);
    InitializeGfxDevice();
    // The tables hold the black texture for missing textures, as after a start-up.
    InitializeBuiltinTextures();
    LightmapSettings* settings = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->SetLightmaps(dynamic_array<LightmapData>(kLightmaps, kMemDefault));
    std::vector<LightmapTextureEntry> realtime(kLightmaps);
    for (int i = 0; i < kLightmaps; ++i)
        realtime[size_t(i)].textures[0] = realtime[size_t(i)].textures[1] = 100 + i;
    settings->SetRealtimeLightmapTextures(realtime.data(), kLightmaps);
    LightmapSettingsSharedData* data = settings->AcquireSharedData();

    std::vector<uint16_t> baked(kNodes), dynamic(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        baked[size_t(i)] = uint16_t(i % 5 == 0 ? 0xFFFF : i % kLightmaps);
        dynamic[size_t(i)] = uint16_t(i % 3 == 0 ? 0xFFFF : (i * 7) % kLightmaps);
    }
    ShadowMaskLight light;
    light.bakeType = 1;
    light.mixedLightingMode = 2;
    light.occlusionMaskChannel = 1;
    ShaderPassContext context;
    const int32_t slots[5] = {TexEnvIndex("tolva_Lightmap"), TexEnvIndex("tolva_LightmapInd"), TexEnvIndex("tolva_DynamicLightmap"),
                              TexEnvIndex("tolva_DynamicDirectionality"), TexEnvIndex("tolva_ShadowMask")};
    int32_t selector = -1;
    FindBuiltinVectorParam("tolva_OcclusionMaskSelector", &selector);
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();

    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round(
            [&] {
                // As a render loop: the context once, then the set-up of each node.
                const LightmapSetupContext setup = MakeLightmapSetupContext(*data);
                for (int i = 0; i < kNodes; ++i)
                {
                    SetupLightmaps(setup, baked[size_t(i)], dynamic[size_t(i)], context);
                    SetupShadowMaskForLight(setup, true, light, baked[size_t(i)], context);
                }
                benchmark::DoNotOptimize(values.texEnvs[slots[0]].values[0]);
            },
            [&] {
                for (int i = 0; i < kNodes; ++i)
                {
                    const LightmapTextureEntry& b = data->GetBakedEntry(baked[size_t(i)]);
                    const LightmapTextureEntry& r = data->GetRealtimeEntry(dynamic[size_t(i)]);
                    const int32_t ids[5] = {b.textures[0], b.textures[1], r.textures[0], r.textures[1], b.textures[2]};
                    // A slot is written whole: texture ID, dimension, the further word and the flag.
                    for (int s = 0; s < 5; ++s)
                    {
                        int32_t* slot = values.texEnvs[slots[s]].values;
                        slot[0] = ids[s];
                        slot[1] = 2;
                        slot[3] = 0;
                        slot[4] = 0;
                    }
                    values.vectors[selector] = Vector4f(0.0f, 1.0f, 0.0f, 0.0f);
                    values.stateDirty = true;
                }
                benchmark::DoNotOptimize(values.texEnvs[slots[0]].values[0]);
            });
    sides.Report(state);

    data->Release();
    DestroySingleObject(settings);
    CleanupBuiltinTextures();
    DestroyGfxDevice();
    SetGfxDeviceCreateOverride(nullptr);
}
} // namespace

BENCHMARK(BM_LightmapSetupOverDirectWrites);

TOLVA_BENCHMARK_MAIN_WITH([] { InitializeObjectModel([] { RegisterLightingClasses(); }); }, [] { CleanupObjectModel(); })
