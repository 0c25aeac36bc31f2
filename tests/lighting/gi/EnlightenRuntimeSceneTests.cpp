// The GI runtime as scene loading and the lightmap settings reach it: the scene updates of
// single, additive and unloading scenes, the time-sliced load of a scene's GI data, the
// emission-colour change and the albedo apply, and the runtime's start-up and clean-up. The
// scene's lightmap settings and light probes are made by hand over GI files from our writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/handles/Identifiers.h"
#include "files/persistent/PersistentManager.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/gi/EnlightenSceneMapping.h"
#include "lighting/gi/EnlightenRuntime.h"
#include "lighting/gi/EnlightenRuntimeManager.h"
#include "lighting/gi/GIDebugView.h"
#include "lighting/gi/GIFileTestSupport.h"
#include "lighting/gi/GIRuntimeTestSupport.h"
#include "lighting/gi/GITextureFormats.h"
#include "lighting/gi/HLRTManager.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/GameManager.h"
#include "player/loop/PlayerLoopSlots.h"

namespace
{
using gitest::GuidOf;
using gitest::MakeHash;

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
}

// The errors of a capture (the kit's worker threads print their start lines whenever they start).
std::vector<std::string> Errors(const LogCapture& log)
{
    std::vector<std::string> errors;
    const std::vector<std::string> lines = gitest::Messages(log);
    const std::vector<int> levels = log.Levels();
    for (size_t i = 0; i < lines.size() && i < levels.size(); ++i)
        if (levels[i] == 0)
            errors.push_back(lines[i]);
    return errors;
}

// Active lightmap settings whose mapping holds two systems (A of scene 1, B of scene 2, each
// with one renderer) and one probe set of two probes, with the GI files in the fixture's folder.
class GIRuntimeScenes : public gitest::GIFolderTest
{
protected:
    void SetUp() override
    {
        GIFolderTest::SetUp();
        gitest::gClockNow = 0;
        gitest::gClockStep = 0;
        runtime.SetTickSource(&gitest::SteppingClock);

        a = system;
        a.hash.u64[0] = 0x11;
        b = system;
        b.hash.u64[0] = 0x22;
        ASSERT_TRUE(gidata::WriteSystemFiles(folder, a));
        ASSERT_TRUE(gidata::WriteSystemFiles(folder, b));
        ASSERT_TRUE(gidata::WriteProbeSetFiles(folder, probeSet));

        lightmaps = Produce<LightmapSettings>();
        SetGameManagerByIndex(kLightmapSettingsIndex, lightmaps);
        lightmaps->GetWritableGISettings().m_EnableRealtimeLightmaps = 1;
        probes = Produce<LightProbes>();
        LightProbeSetData& data = probes->GetWritableData();
        data.m_Positions.resize_initialized(2);
        ProbeSetIndex index;
        index.m_Hash = probeSet.hash;
        index.m_Offset = 0;
        index.m_Size = 2;
        data.m_ProbeSets.push_back(index);
        lightmaps->SetLightProbesInstanceID(probes->GetInstanceID());
        rendererA = Produce<GameObject>();
        rendererB = Produce<GameObject>();

        EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
        const Hash128 instances[2] = {MakeHash(0xA1, 1), MakeHash(0xB1, 2)};
        const Object* renderers[2] = {rendererA, rendererB};
        const Hash128 hashes[2] = {a.hash, b.hash};
        for (int i = 0; i < 2; ++i)
        {
            EnlightenSystemInformation info;
            info.rendererIndex = i;
            info.rendererSize = 1;
            info.inputSystemHash = info.radiositySystemHash = hashes[i];
            mapping.m_Systems.push_back(info);
            EnlightenRendererInformation renderer;
            renderer.renderer = renderers[i]->GetInstanceID();
            renderer.systemId = i;
            renderer.instanceHash = instances[i];
            mapping.m_Renderers.push_back(renderer);
            EnlightenSceneRange range;
            range.sceneHandle = i + 1;
            range.firstSystem = i;
            range.systemCount = 1;
            mapping.m_SceneRanges.push_back(range);
        }
        mapping.m_Probesets.push_back(probeSet.hash);
        mapping.RebuildRendererLookup();
        log.Clear();
    }
    void TearDown() override
    {
        SetIEnlighten(nullptr);
        runtime.RemoveAllFromUpdateManager(true);
        SetGameManagerByIndex(kLightmapSettingsIndex, nullptr);
        for (Object* object : std::initializer_list<Object*>{rendererA, rendererB, probes, lightmaps})
            DestroySingleObject(object);
        GIFolderTest::TearDown();
    }

    bool Live(const gidata::System& s) const { return runtime.IsSystemLive(s.hash); }
    bool ProbeSetLive() const { return runtime.IsProbeSetLive(probeSet.hash); }
    RadiosityData& DataOf(const gidata::System& s) { return *runtime.GetDataManager().FindSystem(s.hash); }
    void Frame()
    {
        runtime.Update();
        runtime.GetUpdateManager()->FlushAndWait();
    }

    gidata::System a, b;
    LightmapSettings* lightmaps = nullptr;
    LightProbes* probes = nullptr;
    GameObject* rendererA = nullptr; // stand for the renderers: only their instance IDs count
    GameObject* rendererB = nullptr;
    LogCapture log; // outlives the kit's threads
    EnlightenRuntimeManager runtime{2};
};
} // namespace

TEST_F(GIRuntimeScenes, AnAdditiveSceneAddsOnlyItsRangesSystemsAndAnUnloadRemovesEveryProbeSet)
{
    // An additive scene without a range in the mapping: no system, but the probe sets sync.
    runtime.UpdateScene(7, true, folder.c_str(), false);
    EXPECT_EQ(runtime.GetCurrentSystems().Size(), 0u);
    EXPECT_EQ(runtime.GetDataManager().GetSystemCount(), 0u);
    EXPECT_TRUE(ProbeSetLive());
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &runtime.GetProbeOutputs());

    // Scene 2's range brings B alone; scene 1's then adds A beside it.
    runtime.UpdateScene(2, true, folder.c_str(), false);
    EXPECT_FALSE(Live(a));
    EXPECT_TRUE(Live(b));
    runtime.UpdateScene(1, true, folder.c_str(), false);
    EXPECT_TRUE(Live(a));
    EXPECT_TRUE(Live(b));

    // Unloading scene 2 through the lightmap settings: B leaves the mapping, the kit and the
    // store, and every probe set goes although the scene brought none.
    SetIEnlighten(&runtime);
    LightmapSettingsOnSceneUnloaded(2);
    EXPECT_TRUE(Live(a));
    EXPECT_FALSE(Live(b));
    EXPECT_EQ(runtime.GetDataManager().FindSystem(b.hash), nullptr);
    EXPECT_FALSE(ProbeSetLive());
    EXPECT_EQ(runtime.GetDataManager().FindProbeSet(probeSet.hash), nullptr);

    // The next scene update that does not unload brings the active scene's probe sets back.
    runtime.UpdateScene(1, false, folder.c_str(), false);
    EXPECT_TRUE(ProbeSetLive());
    EXPECT_TRUE(Live(a));
    EXPECT_EQ(Errors(log), std::vector<std::string>{}) << log.Text();
}

TEST_F(GIRuntimeScenes, ASingleSceneUpdateKeepsOnlyWhatTheMappingWants)
{
    runtime.UpdateScene(1, false, folder.c_str(), false);
    EXPECT_TRUE(Live(a));
    EXPECT_TRUE(Live(b));
    EXPECT_TRUE(ProbeSetLive());
    // The mapping loses B (its scene went without a range update): the next single update
    // removes it from the kit and the store.
    lightmaps->GetEnlightenSceneMapping().m_Systems.resize_initialized(1);
    runtime.UpdateScene(1, false, folder.c_str(), false);
    EXPECT_TRUE(Live(a));
    EXPECT_FALSE(Live(b));
    EXPECT_EQ(runtime.GetDataManager().FindSystem(b.hash), nullptr);
}

TEST_F(GIRuntimeScenes, LoadSceneDataIsDoneOnlyWithTimeLeftAfterLoading)
{
    runtime.BeginSceneLoad();
    // 1 ms a clock reading and a budget of 3: each system takes 1 ms, so the probe set no
    // longer fits this call.
    gitest::gClockStep = 1000000;
    EXPECT_FALSE(runtime.LoadSceneDataFromFolder(3, folder.c_str(), *lightmaps, 2));
    EXPECT_EQ(runtime.GetDataManager().GetSystemCount(), 2u);
    EXPECT_NE(runtime.GetDataManager().FindProbeSet(probeSet.hash), nullptr);
    EXPECT_EQ(runtime.GetUpdateManager(), nullptr) << "nothing is added before all is loaded";
    // Everything is loaded now, but exactly 0 ms remain: not done.
    EXPECT_FALSE(runtime.LoadSceneDataFromFolder(0, folder.c_str(), *lightmaps, 2));
    EXPECT_EQ(runtime.GetUpdateManager(), nullptr);
    EXPECT_TRUE(runtime.IsSceneLoading());
    // A later frame with time left adds everything.
    EXPECT_TRUE(runtime.LoadSceneDataFromFolder(3, folder.c_str(), *lightmaps, 2));
    EXPECT_FALSE(runtime.IsSceneLoading());
    EXPECT_TRUE(Live(a));
    EXPECT_TRUE(Live(b));
    EXPECT_TRUE(ProbeSetLive());
    EXPECT_EQ(runtime.GetProbeOutputs().size(), 2u);

    // The interface entry takes the scene's lightmap settings as an object; anything else is
    // not a GI scene and counts as done.
    EXPECT_TRUE(runtime.LoadSceneData(0, 1, probes, 2));
    EXPECT_TRUE(runtime.LoadSceneData(0, 1, nullptr, 2));
    EXPECT_EQ(Errors(log), std::vector<std::string>{}) << log.Text();
}

TEST_F(GIRuntimeScenes, AnAdditiveLoadAddsItsSystemsWithoutRemovingAny)
{
    ASSERT_TRUE(runtime.LoadSceneDataFromFolder(EnlightenRuntimeManager::kNoTimeLimit, folder.c_str(), *lightmaps, 2));
    ASSERT_TRUE(Live(a));
    // An additive load whose settings hold only A leaves B live; a single load of the same
    // settings removes it.
    LightmapSettings* loaded = Produce<LightmapSettings>();
    loaded->GetEnlightenSceneMapping().m_Systems.push_back(lightmaps->GetEnlightenSceneMapping().m_Systems[0]);
    EXPECT_TRUE(runtime.LoadSceneDataFromFolder(EnlightenRuntimeManager::kNoTimeLimit, folder.c_str(), *loaded, 5));
    EXPECT_TRUE(Live(a));
    EXPECT_TRUE(Live(b));
    // The loaded settings want no probe set: it leaves the kit, its data stays (the scene
    // update that follows the load brings it back).
    EXPECT_FALSE(ProbeSetLive());
    EXPECT_NE(runtime.GetDataManager().FindProbeSet(probeSet.hash), nullptr);
    EXPECT_TRUE(runtime.LoadSceneDataFromFolder(EnlightenRuntimeManager::kNoTimeLimit, folder.c_str(), *loaded, 2));
    EXPECT_TRUE(Live(a));
    EXPECT_FALSE(Live(b));
    EXPECT_EQ(runtime.GetDataManager().FindSystem(b.hash), nullptr);
    EXPECT_EQ(Errors(log), std::vector<std::string>{}) << log.Text();
    DestroySingleObject(loaded);
}

TEST_F(GIRuntimeScenes, SetEmissiveReachesTheLoadedSystemsEmissiveBufferAndWaitsForTheApply)
{
    // Only A's data is loaded.
    runtime.GetDataManager().AddInputWorkspace(folder.c_str(), a.hash);
    runtime.GetDataManager().AddVisibilityData(folder.c_str(), a.hash);
    runtime.GetDataManager().AddSystemCore(folder.c_str(), a.hash);
    runtime.GetDataManager().AddMaterialData(folder.c_str(), a.hash);
    const ColorRGBAf colour(1.0f, 0.5f, 0.0f, 0.25f);
    EXPECT_FALSE(runtime.SetEmissive(rendererB, colour)) << "B's data is not loaded";
    EXPECT_FALSE(runtime.SetEmissive(nullptr, colour));
    EXPECT_FALSE(runtime.SetEmissive(probes, colour)) << "no renderer record";
    EXPECT_TRUE(runtime.GetAlbedoApplyQueue().empty());

    ASSERT_TRUE(runtime.SetEmissive(rendererA, colour));
    ASSERT_EQ(runtime.GetAlbedoApplyQueue().size(), 1u);
    EXPECT_TRUE(runtime.GetAlbedoApplyQueue()[0] == GuidOf(a.hash));
    // Every texel of A's emissive buffer carries the linear colour (its emission texture is black).
    const Enlighten::EmissiveBuffer* emissive = DataOf(a).GetEmissiveBuffer();
    ASSERT_TRUE(emissive->initialised);
    const float* texel = emissive->texels + (size_t(emissive->width) * size_t(emissive->height) - 1) * 4;
    EXPECT_FLOAT_EQ(texel[0], 1.0f);
    EXPECT_NEAR(texel[1], 0.2140411f, 1e-6f);
    EXPECT_FLOAT_EQ(texel[2], 0.0f);
    // Set again, the colour replaces the earlier one.
    ASSERT_TRUE(runtime.SetEmissive(rendererA, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)));
    EXPECT_NEAR(emissive->texels[0], ShaderGammaToLinear(0.5f), 1e-6f);
    EXPECT_EQ(runtime.GetAlbedoApplyQueue().size(), 1u);
}

TEST_F(GIRuntimeScenes, AnAlbedoTheKitRefusesStaysQueuedUntilItIsFilled)
{
    runtime.UpdateScene(1, false, folder.c_str(), false);
    ASSERT_TRUE(Live(a));
    ASSERT_TRUE(runtime.SetEmissive(rendererA, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)));

    // Without a device the meta pass renders nothing, so A's albedo buffer is never filled
    // and the kit refuses to ready it: the error each frame, the entry kept.
    const int32_t version = runtime.GetAlbedoVersion();
    Frame();
    Frame();
    size_t failures = 0;
    for (const std::string& error : Errors(log))
        failures += error == "Failed to issue albedo update.";
    EXPECT_EQ(failures, 2u) << log.Text();
    ASSERT_EQ(runtime.GetAlbedoApplyQueue().size(), 1u);
    EXPECT_TRUE(runtime.GetAlbedoApplyQueue()[0] == GuidOf(a.hash));
    EXPECT_EQ(runtime.GetAlbedoVersion(), version + 2);
    EXPECT_EQ(runtime.FindLiveSystem(GuidOf(a.hash))->albedo.emissiveBuffer, nullptr);

    // Once the albedo is filled (as a refresh does), the next frame hands both buffers over.
    RadiosityData& data = DataOf(a);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(data.GetOutputSize(width, height));
    ASSERT_TRUE(Enlighten::InitialiseAlbedoBufferFromTexture(data.GetAlbedoTextureData(), width, height,
                                                              data.GetAlbedoBuffer()));
    log.Clear();
    Frame();
    EXPECT_FALSE(log.Contains("Failed to issue albedo update.")) << log.Text();
    EXPECT_TRUE(runtime.GetAlbedoApplyQueue().empty());
    EXPECT_EQ(runtime.FindLiveSystem(GuidOf(a.hash))->albedo.emissiveBuffer, data.GetEmissiveBuffer());
    EXPECT_EQ(runtime.FindLiveSystem(GuidOf(a.hash))->albedo.albedoBuffer, data.GetAlbedoBuffer());
}

namespace
{
// Records what the lightmap settings and scene loading ask of the GI runtime.
class RecordingEnlighten : public IEnlighten
{
public:
    bool SetEmissive(Object*, const ColorRGBAf&) override { return false; }
    bool UpdateMaterials(int32_t) override { return false; }
    void SceneLoaded(int32_t scene, int32_t mode) override { calls.push_back("loaded " + std::to_string(scene) + " " + std::to_string(mode)); }
    void UpdateScene(int32_t scene, bool additive, const char* folder, bool unloading) override
    {
        calls.push_back("update " + std::to_string(scene) + " " + std::to_string(additive) + " '" + folder + "' " +
                        std::to_string(unloading));
    }
    bool LoadSceneData(int32_t, int32_t, Object*, int32_t) override { return true; }
    void UpdateAllMaterials() override {}
    void ForceEnvironmentUpdate() override {}
    void BeginSceneLoad() override {}
    std::vector<std::string> calls;
};
} // namespace

TEST_F(GIRuntimeScenes, TheLightmapSettingsTellTheRuntimeOfLoadedAndUnloadedScenes)
{
    RecordingEnlighten recording;
    SetIEnlighten(&recording);
    for (int32_t mode : {2, 1})
    {
        LoadedObjectQueues loaded(kMemTempAlloc);
        LightmapSettingsOnSceneLoaded(3, loaded, mode);
    }
    // Scene 9 has no range: its unload leaves the runtime alone.
    LightmapSettingsOnSceneUnloaded(9);
    LightmapSettingsOnSceneUnloaded(3);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"loaded 3 2", "loaded 3 1", "update 3 0 '' 1"}));
}

TEST(EnlightenRuntime, StartUpRegistersTheRuntimeItsStepAndItsCallbacksOnce)
{
    ASSERT_FALSE(HasEnlightenRuntimeManager());
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    const uint32_t quitting = callbacks.playerQuitting.GetNumRegistered();
    const uint32_t graphics = callbacks.engineGraphicsInitialized.GetNumRegistered();
    InitializeEnlightenRuntime();
    ASSERT_TRUE(HasEnlightenRuntimeManager());
    EnlightenRuntimeManager* runtime = GetEnlightenRuntimeManager();
    EXPECT_EQ(GetIEnlighten(), runtime);
    EXPECT_EQ(GetPlayerLoopSlots().steps[87], &EnlightenRuntimeUpdateStep);
    EXPECT_TRUE(callbacks.playerQuitting.IsRegistered(&CleanupEnlightenRuntime));
    EXPECT_TRUE(callbacks.engineGraphicsInitialized.IsRegistered(&SelectGITextureFormat));
    ASSERT_TRUE(GIDebugView::Exists()) << "the debug view's settings come with the runtime";
    EXPECT_EQ(GIDebugView::Get()->runtime, runtime);
    InitializeEnlightenRuntime();
    EXPECT_EQ(GetEnlightenRuntimeManager(), runtime) << "one runtime";
    EXPECT_EQ(callbacks.playerQuitting.GetNumRegistered(), quitting + 1);
    EXPECT_EQ(callbacks.engineGraphicsInitialized.GetNumRegistered(), graphics + 1);
    // Without lightmap settings the step does nothing (no update manager is made).
    EnlightenRuntimeUpdateStep();
    EXPECT_EQ(runtime->GetUpdateManager(), nullptr);

    // The player's quitting list destroys it.
    CleanupEnlightenRuntime();
    EXPECT_FALSE(HasEnlightenRuntimeManager());
    EXPECT_EQ(GetIEnlighten(), nullptr);
    EXPECT_EQ(GetPlayerLoopSlots().steps[87], nullptr);
    EXPECT_FALSE(callbacks.engineGraphicsInitialized.IsRegistered(&SelectGITextureFormat));
    EXPECT_FALSE(GIDebugView::Exists());
    CleanupEnlightenRuntime(); // nothing left to clean
    EnlightenRuntimeUpdateStep();
    callbacks.playerQuitting.Unregister(&CleanupEnlightenRuntime);
}
