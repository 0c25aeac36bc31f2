// LightmapSettings: the texture tables, the lightmap limit of additive loads, unloads shifting
// the remaining renderers, the lightmaps-mode warning, the stored form and its older versions,
// the active-scene hand-over and the copy-on-write block under a reading thread.
#include <atomic>
#include <thread>
#include <vector>

#include "files/persistent/PersistentManager.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/gi/GITextureFormats.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/settings/RenderSettings.h"
#include "objects/transfer/RegisteredClassSweep.h"
#include "serialize/transfer/TransferConformance.h"

namespace
{
using lightingtest::LightingWorld;

using LightmapView = lightingtest::ManagerView<LightmapSettings>;

// Data of version 9 with or without the old shadow-mask mode.
struct VersionNineLightmapSettings
{
    // When false, the field is left out of both the type tree and the bytes. It must keep its
    // value between making the tree and writing, or the two would not match.
    bool withShadowMaskMode = false;
    int32_t shadowMaskMode = 2;
    // Gives the old data the manager's own type name, so it can be read into a LightmapSettings.
    static const char* GetTypeString() { return "LightmapSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(9);
        int32_t mode = 1;
        transfer.Transfer(mode, "m_LightmapsMode");
        if (withShadowMaskMode)
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
    }
};

// Helpers for playing scene loads without scene files. What they create goes through Make, so the
// base TearDown destroys it in reverse order.
class LightmapSettingsTest : public LightingWorld
{
protected:
    // Installs a new manager in the slot. A second call replaces the entry while the earlier
    // manager stays alive until TearDown, which lets a test start over inside a loop.
    LightmapSettings& Active()
    {
        LightmapSettings* active = Make<LightmapSettings>();
        SetGameManagerByIndex(kLightmapSettingsIndex, active);
        return *active;
    }
    // Without textures the entries keep their default IDs, which is enough for tests that care
    // about counts and indices. With textures each entry gets two objects of its own, so a
    // mixed-up entry shows as a different ID.
    dynamic_array<LightmapData> Lightmaps(size_t count, bool withTextures = false)
    {
        dynamic_array<LightmapData> lightmaps(count, kMemTest);
        if (withTextures)
            for (LightmapData& data : lightmaps)
            {
                data.m_Lightmap.m_InstanceID = Make<Texture2D>()->GetInstanceID();
                data.m_DirLightmap.m_InstanceID = Make<Texture2D>()->GetInstanceID();
            }
        return lightmaps;
    }
    // 0xFFFF means not lightmapped and 0xFFFE is a marker. Neither is an index, so loads and
    // unloads must not shift them.
    MeshRenderer* Renderer(uint16_t baked, uint16_t realtime = 0xFFFF)
    {
        MeshRenderer* renderer = Make<MeshRenderer>();
        renderer->SetLightmapIndices(baked, realtime);
        return renderer;
    }
    // An additive load: the scene's own lightmap settings and its renderers.
    void LoadAdditive(int32_t scene, LightmapSettings& own, const std::vector<MeshRenderer*>& renderers)
    {
        LoadedObjectQueues loaded(kMemTest);
        loaded.Add(&own);
        for (MeshRenderer* r : renderers)
            loaded.Add(r);
        LightmapSettingsOnSceneLoaded(scene, loaded, 1);
    }
};

TEST_F(LightmapSettingsTest, NoLightmapsGiveAnEmptyTableAndNeutralDecodeValues)
{
    LightmapSettings& s = Active();
    // Called by hand because Make only produces the object, and the empty table is to be checked
    // as it is after a load from disk.
    s.AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_TRUE(s.GetSharedData().m_Baked.empty());
    EXPECT_FALSE(s.GetSharedData().m_HasShadowMask);
    const Vector4f decode = s.GetLightmapDecodeValues();
    EXPECT_EQ(decode.x, 1.0f);
    EXPECT_EQ(decode.y, 1.0f);
    EXPECT_EQ(decode.z, 0.0f);
    EXPECT_EQ(decode.w, 0.0f);
    // Real-time irradiance: shared exponent (no range) where the device has it, else RGBM's 5.
    EXPECT_EQ(s.GetRealtimeLightmapDecodeValues().x, IsGIIrradianceRGB9e5() ? 1.0f : 5.0f);
    EXPECT_EQ(GetLightmapSettings(), &s);
    // The free function has to give the active manager's own settings and not a copy, so the
    // addresses are compared.
    EXPECT_EQ(GetWritableGISettings(), &s.GetWritableGISettings());

    // Missing textures read as the black texture, never 0.
    s.SetLightmaps(Lightmaps(2));
    ASSERT_EQ(s.GetSharedData().m_Baked.size(), 2u);
    EXPECT_NE(s.GetSharedData().m_Baked[1].textures[2], 0);
    EXPECT_FALSE(s.GetSharedData().m_HasShadowMask);
}

// The limit of 65533 lightmaps makes 65532 the highest index, which stays below the marker 0xFFFE
// and the unlit value 0xFFFF. The load is refused as a whole, so no renderer is left shifted
// towards lightmaps that were not added.
TEST_F(LightmapSettingsTest, TheLimitIsCheckedBeforeAnyRendererChanges)
{
    LightmapSettings& active = Active();
    active.SetLightmaps(Lightmaps(65530));
    // Gives the first scene a range of its own. Together with the accepted load that makes the two
    // ranges expected below, and the refused load must not add a third.
    active.AssignSingleSceneRanges(1);
    MeshRenderer* first = Renderer(12, 3);

    // Three more make 65533: accepted, the new renderers shifted.
    LightmapSettings& fits = *Make<LightmapSettings>();
    fits.SetLightmaps(Lightmaps(3));
    MeshRenderer* fitting = Renderer(2);
    LoadAdditive(2, fits, {fitting});
    EXPECT_EQ(active.GetLightmaps().size(), 65533u);
    // Index 2 in its own scene plus the 65530 lightmaps before it.
    EXPECT_EQ(fitting->GetLightmapIndex(), 65532);

    // One more is refused with the error; its lightmapped renderers are not lightmapped, its
    // markers and every other scene's renderers stay as they were.
    LightmapSettings& refused = *Make<LightmapSettings>();
    refused.SetLightmaps(Lightmaps(1));
    MeshRenderer* lit = Renderer(0, 0xFFFE);
    MeshRenderer* marker = Renderer(0xFFFE);
    // The capture starts before the load so that the error logged inside it is caught.
    LogCapture log;
    LoadAdditive(3, refused, {lit, marker});
    EXPECT_TRUE(log.Contains("Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. "));
    EXPECT_EQ(active.GetLightmaps().size(), 65533u);
    EXPECT_EQ(active.GetLightmapRanges().size(), 2u);
    EXPECT_EQ(lit->GetLightmapIndex(), 0xFFFF);
    EXPECT_EQ(lit->GetRealtimeLightmapIndex(), 0xFFFE);
    EXPECT_EQ(marker->GetLightmapIndex(), 0xFFFE);
    EXPECT_EQ(fitting->GetLightmapIndex(), 65532);
    EXPECT_EQ(first->GetLightmapIndex(), 12);
    EXPECT_EQ(first->GetRealtimeLightmapIndex(), 3);
}

// The ranges are 0 to 1 for scene 1, 2 to 4 for scene 2 and 5 for scene 3. So the renderers with
// index 0 in scenes 2 and 3 come to 2 and 5, while the renderer at 1 lies before both and keeps
// its index.
TEST_F(LightmapSettingsTest, UnloadingShiftsOnlyTheRenderersAfterTheRemovedRange)
{
    LightmapSettings& active = Active();
    active.SetLightmaps(Lightmaps(2));
    active.AssignSingleSceneRanges(1);
    MeshRenderer* one = Renderer(1);
    LightmapSettings& second = *Make<LightmapSettings>();
    second.SetLightmaps(Lightmaps(3));
    MeshRenderer* two = Renderer(0);
    LoadAdditive(2, second, {two});
    LightmapSettings& third = *Make<LightmapSettings>();
    third.SetLightmaps(Lightmaps(1));
    MeshRenderer* three = Renderer(0);
    MeshRenderer* notLit = Renderer(0xFFFF);
    MeshRenderer* marked = Renderer(0xFFFE);
    LoadAdditive(3, third, {three, notLit, marked});
    ASSERT_EQ(two->GetLightmapIndex(), 2);
    ASSERT_EQ(three->GetLightmapIndex(), 5);

    struct Step
    {
        int32_t scene;
        uint16_t one, two, three;
        size_t lightmaps;
    };
    // The steps build on each other. Removing scene 2 takes out three lightmaps, so index 5
    // becomes 2 and index 2, inside the removed range, stays. Scene 3's range then starts at 2,
    // and no renderer lies behind it.
    const Step steps[] = {
        {7, 1, 2, 5, 6}, // a scene that added nothing
        {2, 1, 2, 2, 3}, // an earlier range: the later renderers come down by its count
        {3, 1, 2, 2, 2}, // the last range: nobody shifts
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.scene);
        LightmapSettingsOnSceneUnloaded(step.scene);
        EXPECT_EQ(one->GetLightmapIndex(), step.one);
        EXPECT_EQ(two->GetLightmapIndex(), step.two);
        EXPECT_EQ(three->GetLightmapIndex(), step.three);
        EXPECT_EQ(notLit->GetLightmapIndex(), 0xFFFF);
        EXPECT_EQ(marked->GetLightmapIndex(), 0xFFFE);
        EXPECT_EQ(active.GetLightmaps().size(), step.lightmaps);
    }
}

TEST_F(LightmapSettingsTest, AnotherLightmapsModeIsWarnedOnceAndTheActiveOneKept)
{
    LightmapSettings& active = Active();
    active.SetLightmapsMode(kDirectionalLightmapsMode);
    LightmapSettings& loaded = *Make<LightmapSettings>();
    loaded.SetLightmapsMode(kNonDirectionalLightmapsMode);
    // The one lightmap shows that a different mode does not stop the append: the active manager
    // has it at the end.
    loaded.SetLightmaps(Lightmaps(1));
    LogCapture log;
    LoadAdditive(2, loaded, {});
    const std::string expected =
        "The loaded level has a different lightmaps mode than the current one. Current: Directional. Loaded: Non-Directional. Will use: Directional.";
    // The lines are counted because a plain search of the log would also pass if the warning came
    // twice.
    int count = 0;
    for (const std::string& line : log.Lines())
        count += line.find(expected) != std::string::npos ? 1 : 0;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(active.GetLightmapsMode(), kDirectionalLightmapsMode);
    EXPECT_EQ(active.GetLightmaps().size(), 1u);
}

// An additive scene's light probes replace the active ones only when they hold a probe.
TEST_F(LightmapSettingsTest, AdditiveLightProbesReplaceTheActiveOnesOnlyWithProbes)
{
    struct Case
    {
        const char* name;
        bool makeProbes;
        int32_t positions;
        bool replaced;
    };
    const Case cases[] = {{"no probes", false, 0, false}, {"empty probes", true, 0, false}, {"one probe", true, 1, true}};
    for (const Case& c : cases)
    {
        // A new active manager for each case, so probes taken over in one case do not carry into
        // the next and the same scene number can be loaded again.
        LightmapSettings& active = Active();
        LightProbes* previous = Make<LightProbes>();
        // The previous probes hold one position, so keeping them in the first two cases means
        // keeping real data and not two empty sets that look alike.
        previous->GetWritableData().m_Positions.push_back(Vector3f(0, 0, 0));
        active.SetLightProbesInstanceID(previous->GetInstanceID());
        LightmapSettings& loaded = *Make<LightmapSettings>();
        LightProbes* probes = c.makeProbes ? Make<LightProbes>() : nullptr;
        if (probes != nullptr)
        {
            for (int32_t i = 0; i < c.positions; ++i)
                probes->GetWritableData().m_Positions.push_back(Vector3f(float(i), 0, 0));
            loaded.SetLightProbesInstanceID(probes->GetInstanceID());
        }
        LoadAdditive(2, loaded, {});
        EXPECT_EQ(active.GetLightProbes(), c.replaced ? probes : previous) << c.name;
    }
}

// Covers writing and reading the current form, a value that is changed on the way out, and reading
// data of version 9 through its own type tree.
TEST_F(LightmapSettingsTest, StoredFormWithMappingAndOlderVersions)
{
    LightmapView view;
    LightmapSettings& s = *view.manager;
    s.SetLightmaps(Lightmaps(2, true));
    EnlightenSceneMapping& mapping = s.GetEnlightenSceneMapping();
    // Each table gets at least one element, so the conformance check also runs through the fields
    // of the elements. With empty tables those would not be visited.
    mapping.m_Renderers.resize_initialized(2);
    mapping.m_Renderers[1].systemId = 0;
    mapping.m_Systems.resize_initialized(1);
    mapping.m_Systems[0].rendererSize = 2;
    mapping.m_Probesets.resize_initialized(1);
    mapping.m_SystemAtlases.resize_initialized(1);
    mapping.m_TerrainChunks.resize_initialized(1);
    GISettings& gi = s.GetWritableGISettings();
    // This pair is the combination that is stored differently from how it is held: mode 1 with
    // baked lightmaps off is written as mode 0.
    gi.m_EnvironmentLightingMode = 1;
    gi.m_EnableBakedLightmaps = 0;
    ExpectTransferConformance(view);

    TypeTree tree;
    GenerateTypeTree(view, tree);
    EXPECT_EQ(RootOf(tree).GetNode().m_Version, LightmapSettings::kSerializeVersion);
    // Looks for a nested table by path, which fails if the mapping is missing from the tree or its
    // name changes.
    EXPECT_FALSE(RootOf(tree).FindChildByPath("m_EnlightenSceneMapping.m_Systems").IsNull());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(view, bytes));
    LightmapView copy;
    ASSERT_TRUE(ReadFromBytes(copy, bytes));
    // Real-time environment lighting without baked lightmaps is stored as mode 0; the
    // manager itself keeps what it had.
    EXPECT_EQ(copy.manager->GetGISettings().m_EnvironmentLightingMode, 0);
    EXPECT_EQ(s.GetGISettings().m_EnvironmentLightingMode, 1);
    EXPECT_EQ(copy.manager->GetEnlightenSceneMapping().m_Renderers.size(), 2u);
    EXPECT_EQ(copy.manager->GetLightmaps().size(), 2u);

    // Version 9: the old shadow-mask mode decides, and its absence means no shadow mask.
    for (bool with : {false, true})
    {
        VersionNineLightmapSettings old;
        old.withShadowMaskMode = with;
        TypeTree oldTree;
        GenerateTypeTree(old, oldTree);
        std::vector<uint8_t> oldBytes;
        ASSERT_TRUE(WriteToBytes(old, oldBytes));
        LightmapView read;
        // The old tree describes the bytes, so the read can match fields by name and see whether
        // the mode is there. The stored mode 2 has to turn into a set shadow-mask flag.
        ASSERT_TRUE(ReadFromBytesConverting(read, oldTree, oldBytes));
        EXPECT_EQ(read.manager->GetUseShadowmask(), with) << with;
    }
}

TEST_F(LightmapSettingsTest, TheNewActiveManagerResolvesTheSameIndices)
{
    LightmapSettings& old = Active();
    old.SetLightmaps(Lightmaps(3, true));
    LightmapTextureEntry realtime[2];
    // An arbitrary ID without an object behind it; the table is expected to hand it on as it is.
    realtime[1].textures[0] = 77;
    old.SetRealtimeLightmapTextures(realtime, 2);
    LightmapSettings& next = *Make<LightmapSettings>();
    // Set before the take-over to show that the tables move while the new manager keeps its own
    // mode.
    next.SetLightmapsMode(kNonDirectionalLightmapsMode);
    next.TakeOverFrom(old);
    // There are three lightmaps, so index 3 is one past the end: the fallback entry for an index
    // out of range has to be the same in both managers too.
    for (uint32_t i = 0; i < 4; ++i)
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(next.GetSharedData().GetBakedEntry(i).textures[t], old.GetSharedData().GetBakedEntry(i).textures[t]) << i;
    EXPECT_EQ(next.GetSharedData().GetRealtimeEntry(1).textures[0], 77);
    EXPECT_EQ(next.GetLightmapsMode(), kNonDirectionalLightmapsMode);
}

TEST_F(LightmapSettingsTest, AnActiveSceneChangeMovesTheStateAndAppliesTheNewRenderSettings)
{
    CreateRuntimeSceneManager();
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    // Each scene gets its own default level managers.
    RuntimeScene* first = scenes.CreateScene();
    RuntimeScene* second = scenes.CreateScene();
    ASSERT_TRUE(scenes.SetActiveScene(first));
    LightmapSettings* old = GetLightmapSettings();
    ASSERT_NE(old, nullptr);
    old->SetLightmaps(Lightmaps(2, true));
    // A scene numbers its level managers from 0, while the constants are positions in the full
    // manager table. The occlusion culling entry is the first of the level managers, so its index
    // is subtracted.
    RenderSettings* render = dynamic_instanceID_cast<RenderSettings>(second->GetLevelManager(kRenderSettingsIndex - kOcclusionCullingSettingsIndex));
    ASSERT_NE(render, nullptr);
    // The fog is set while the second scene is still inactive; after the switch its keyword is
    // expected in the default pass context.
    render->SetFog(true, kFogExp2, 0.0f, 1.0f, 0.3f);

    ASSERT_TRUE(scenes.SetActiveScene(second));
    LightmapSettings* next = GetLightmapSettings();
    ASSERT_NE(next, old);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(next->GetSharedData().GetBakedEntry(i).textures[0], old->GetSharedData().GetBakedEntry(i).textures[0]);
    // The loop above would also pass if both tables gave 0, so this makes sure that there is a
    // texture to compare.
    EXPECT_NE(next->GetSharedData().GetBakedEntry(1).textures[0], 0);
    EXPECT_TRUE(GetDefaultPassContext().keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("FOG_EXP2")));
    // The slots are emptied before the managers they point to are destroyed below.
    SetGameManagerByIndex(kRenderSettingsIndex, nullptr);
    SetGameManagerByIndex(kLightmapSettingsIndex, nullptr);
    // The scenes' level managers go with the test.
    for (RuntimeScene* scene : {first, second})
        for (int i = 0; i < kLevelManagerCount; ++i)
            if (Object* manager = InstanceIDToLoadedObject(scene->GetLevelManager(i)))
                DestroySingleObject(manager);
    ReleaseRuntimeSceneManager();
}

// Appending must not change a block that someone else holds. The reader thread looks at nothing
// but the held block, while the main thread alone changes the manager.
TEST_F(LightmapSettingsTest, AReaderHoldingTheBlockKeepsItsTablesDuringAnAppend)
{
    LightmapSettings& active = Active();
    active.SetLightmaps(Lightmaps(4));
    // Takes a reference that the Release at the end gives back; until then the block and its
    // tables stay alive whatever the manager switches to.
    LightmapSettingsSharedData* held = active.AcquireSharedData();
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        while (!done.load())
            if (held->m_Baked.size() != 4 || held->GetBakedEntry(3).textures[0] == 0)
                ++mismatches;
    });
    // Scenes 2 to 39 are 38 appends of one lightmap. With the first four that gives the 42
    // expected below, while the held block still has 4.
    for (int32_t scene = 2; scene < 40; ++scene)
        active.AppendLightmaps(scene, Lightmaps(1));
    done = true;
    // Joined before the results are read and the block released, so the reader cannot touch it
    // afterwards.
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(held->m_Baked.size(), 4u);
    EXPECT_NE(held, &active.GetSharedData());
    EXPECT_EQ(active.GetSharedData().m_Baked.size(), 42u);
    held->Release();
}

// Follows two scenes' systems through merging and removal. The indices between systems, atlases
// and renderers count from 0 in each scene, so a merge raises them by what is already there and a
// removal lowers them by what is taken out.
TEST_F(LightmapSettingsTest, ScenesLightmapsAndGISystemsMergeAndCut)
{
    LightmapSettings& active = Active();
    // A single load of a scene without systems gets no system range.
    active.AssignSingleSceneRanges(1);
    EXPECT_TRUE(active.GetEnlightenSceneMapping().m_SceneRanges.empty());
    // The reference is kept across the loads and the unload, so the checks below read the active
    // mapping as it is after each of them.
    EnlightenSceneMapping& m = active.GetEnlightenSceneMapping();
    m.m_TerrainChunks.resize_initialized(1);
    m.m_TerrainChunks[0].numChunksInX = 9;

    // Builds settings as a scene of its own would have them: one atlas for each system and an
    // equal run of renderers per system. The renderer IDs are plain numbers starting at
    // rendererBase, so the two scenes can be told apart.
    auto sceneWithSystems = [&](int32_t rendererBase, int32_t systems, int32_t renderersPerSystem) {
        LightmapSettings& own = *Make<LightmapSettings>();
        EnlightenSceneMapping& mapping = own.GetEnlightenSceneMapping();
        for (int32_t s = 0; s < systems; ++s)
        {
            EnlightenSystemInformation system;
            system.rendererIndex = s * renderersPerSystem;
            system.rendererSize = renderersPerSystem;
            system.atlasIndex = s;
            mapping.m_Systems.push_back(system);
            EnlightenSystemAtlasInformation atlas;
            atlas.firstSystemId = s;
            mapping.m_SystemAtlases.push_back(atlas);
            for (int32_t r = 0; r < renderersPerSystem; ++r)
            {
                EnlightenRendererInformation renderer;
                renderer.renderer = rendererBase + s * renderersPerSystem + r;
                renderer.systemId = s;
                mapping.m_Renderers.push_back(renderer);
            }
        }
        return &own;
    };
    // Scene 2 brings 2 systems, 2 atlases and the renderers 100 to 103; scene 3 brings 1 system, 1
    // atlas and 200 to 202. The last system's rendererIndex becomes 0 + 4 = 4 and the real-time
    // index of the later renderer 0 + 2 = 2.
    LoadAdditive(2, *sceneWithSystems(100, 2, 2), {});
    MeshRenderer* later = Renderer(0xFFFF, 0);
    LoadAdditive(3, *sceneWithSystems(200, 1, 3), {later});
    // A scene without terrain chunks leaves the chunks there are.
    ASSERT_EQ(m.m_TerrainChunks.size(), 1u);
    EXPECT_EQ(m.m_TerrainChunks[0].numChunksInX, 9);
    ASSERT_EQ(m.m_Systems.size(), 3u);
    EXPECT_EQ(m.m_Systems[2].rendererIndex, 4);
    EXPECT_EQ(later->GetRealtimeLightmapIndex(), 2);

    // Removing the first of the two lowers the second's indices by the removed counts.
    LightmapSettingsOnSceneUnloaded(2);
    ASSERT_EQ(m.m_Systems.size(), 1u);
    EXPECT_EQ(m.m_Systems[0].rendererIndex, 0);
    EXPECT_EQ(m.m_Systems[0].atlasIndex, 0);
    ASSERT_EQ(m.m_SystemAtlases.size(), 1u);
    EXPECT_EQ(m.m_SystemAtlases[0].firstSystemId, 0);
    ASSERT_EQ(m.m_SceneRanges.size(), 1u);
    EXPECT_EQ(m.m_SceneRanges[0].firstSystem, 0);
    ASSERT_EQ(m.m_Renderers.size(), 3u);
    for (int32_t r = 0; r < 3; ++r)
    {
        EXPECT_EQ(m.m_Renderers[size_t(r)].systemId, 0);
        // The lookup gives a pointer into the table. The records moved to the front in the cut, so
        // this fails if the lookup still holds the old positions.
        EXPECT_EQ(m.FindRendererInformation(200 + r), &m.m_Renderers[size_t(r)]);
    }
    EXPECT_EQ(m.FindRendererInformation(100), nullptr);
    EXPECT_EQ(later->GetRealtimeLightmapIndex(), 0);

    // Two records of one renderer: the lookup gives the first.
    m.m_Renderers[2].renderer = 200;
    // The ID was changed directly in the table, which the lookup does not notice until it is
    // rebuilt.
    m.RebuildRendererLookup();
    EXPECT_EQ(m.FindRendererInformation(200), &m.m_Renderers[0]);
}

// The sweep goes over whatever is registered and would have nothing to object to if a class were
// missing, so the lighting classes are also looked for by name.
TEST(LightingClasses, TransferThroughTheirSlots)
{
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    EXPECT_NE(std::find(checked.begin(), checked.end(), "RenderSettings"), checked.end());
    EXPECT_NE(std::find(checked.begin(), checked.end(), "LightmapSettings"), checked.end());
    EXPECT_NE(std::find(checked.begin(), checked.end(), "LightProbes"), checked.end());
}
} // namespace

// The lookup gives the position of a range in the array, or -1 when the handle has none, also for
// an empty array.
TEST(SceneIndexRanges, TheFirstRangeOfAHandleIsFoundAndAppendedRangesKeepTheirOrder)
{
    dynamic_array<SceneIndexRange> ranges(kMemTest);
    EXPECT_EQ(FindSceneIndexRange(ranges, 7), -1);
    AppendSceneIndexRange(7, 0, 3, ranges);
    AppendSceneIndexRange(9, 3, 2, ranges);
    // A handle that is already there gets a further range at the end; it is not merged with its
    // first, and the lookup keeps giving position 0 for it.
    AppendSceneIndexRange(7, 5, 1, ranges);
    ASSERT_EQ(ranges.size(), 3u);
    struct Case
    {
        int32_t handle;
        int32_t index;
    };
    for (const Case& c : {Case{7, 0}, Case{9, 1}, Case{4, -1}})
        EXPECT_EQ(FindSceneIndexRange(ranges, c.handle), c.index) << c.handle;
    EXPECT_EQ(ranges[1].sceneHandle, 9);
    EXPECT_EQ(ranges[1].first, 3);
    EXPECT_EQ(ranges[1].count, 2);
    EXPECT_EQ(ranges[2].first, 5);
}
