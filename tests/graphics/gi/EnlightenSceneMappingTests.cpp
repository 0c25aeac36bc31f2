// The GI scene mapping: merging scene ranges, cutting them out again, the lookups and the
// GI settings record.
#include <gtest/gtest.h>

#include "graphics/gi/EnlightenSceneMapping.h"
#include "graphics/gi/GISettings.h"

namespace
{
Hash128 MakeHash(uint64_t value)
{
    Hash128 hash;
    hash.u64[0] = value;
    hash.u64[1] = value * 3;
    return hash;
}

// A scene's mapping: `systems` systems of `renderersPerSystem` renderers each, system i using
// atlas i / 2, renderer IDs from `firstRenderer` on, input hashes from `firstHash` on.
EnlightenSceneMapping MakeScene(int32_t systems, int32_t renderersPerSystem, int32_t firstRenderer, uint64_t firstHash)
{
    EnlightenSceneMapping mapping;
    for (int32_t s = 0; s < systems; ++s)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = s * renderersPerSystem;
        system.rendererSize = renderersPerSystem;
        system.atlasIndex = s / 2;
        system.inputSystemHash = MakeHash(firstHash + uint64_t(s));
        system.radiositySystemHash = MakeHash(1000 + firstHash + uint64_t(s));
        mapping.m_Systems.push_back(system);
        for (int32_t r = 0; r < renderersPerSystem; ++r)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer = firstRenderer + s * renderersPerSystem + r;
            renderer.systemId = s;
            mapping.m_Renderers.push_back(renderer);
        }
    }
    for (int32_t a = 0; a < (systems + 1) / 2; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.firstSystemId = a * 2;
        mapping.m_SystemAtlases.push_back(atlas);
    }
    mapping.m_Probesets.push_back(MakeHash(firstHash + 500));
    mapping.RebuildRendererLookup();
    return mapping;
}
} // namespace

TEST(EnlightenSceneMapping, AddingToAnEmptyMappingGivesOneRangeAtSystemZero)
{
    EnlightenSceneMapping mapping;
    const EnlightenSceneMapping scene = MakeScene(3, 2, 100, 10);
    mapping.AppendScene(7, scene);
    ASSERT_EQ(mapping.m_SceneRanges.size(), 1u);
    EXPECT_EQ(mapping.m_SceneRanges[0].sceneHandle, 7);
    EXPECT_EQ(mapping.m_SceneRanges[0].firstSystem, 0);
    EXPECT_EQ(mapping.m_SceneRanges[0].systemCount, 3);
    EXPECT_EQ(mapping.m_Renderers.size(), 6u);
    EXPECT_EQ(mapping.m_Systems[2].rendererIndex, 4);
    EXPECT_EQ(mapping.m_SystemAtlases.size(), 2u);
    // Probe sets are not merged.
    EXPECT_TRUE(mapping.m_Probesets.empty());
    EXPECT_EQ(mapping.FindSceneRange(7), 0);
    EXPECT_EQ(mapping.FindSceneRange(8), -1);

    // A second scene is rebased behind the first.
    mapping.AppendScene(9, MakeScene(2, 1, 200, 20));
    ASSERT_EQ(mapping.m_SceneRanges.size(), 2u);
    EXPECT_EQ(mapping.m_SceneRanges[1].firstSystem, 3);
    EXPECT_EQ(mapping.m_Renderers[6].systemId, 3);
    EXPECT_EQ(mapping.m_Systems[4].rendererIndex, 7);
    EXPECT_EQ(mapping.m_Systems[4].atlasIndex, 2);
    EXPECT_EQ(mapping.m_SystemAtlases[2].firstSystemId, 3);
    const EnlightenRendererInformation* found = mapping.FindRendererInformation(201);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->systemId, 4);
    EXPECT_EQ(mapping.GetRendererInputSystemHash(201), MakeHash(21));
}

TEST(EnlightenSceneMapping, RemovingRangesShiftsWhatFollows)
{
    // The only range: everything goes and the answer is -1.
    EnlightenSceneMapping only;
    only.AppendScene(1, MakeScene(3, 2, 100, 10));
    EXPECT_EQ(only.RemoveScene(0), 0xFFFFFFFFull);
    EXPECT_TRUE(only.m_Renderers.empty());
    EXPECT_TRUE(only.m_Systems.empty());
    EXPECT_TRUE(only.m_SystemAtlases.empty());
    EXPECT_TRUE(only.m_SceneRanges.empty());
    EXPECT_EQ(only.FindRendererInformation(100), nullptr);

    // The first of two: the second's systems start at 0 again.
    EnlightenSceneMapping two;
    two.AppendScene(1, MakeScene(3, 2, 100, 10));
    two.AppendScene(2, MakeScene(2, 1, 200, 20));
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 3;
    chunks.numChunksInX = chunks.numChunksInY = 1;
    two.m_TerrainChunks.push_back(chunks);
    chunks.firstSystemId = 1;
    two.m_TerrainChunks.push_back(chunks);
    const uint64_t shift = two.RemoveScene(0);
    // Atlases 0 and 1 went: the low word is one past them, the high word minus their count.
    EXPECT_EQ(uint32_t(shift), 2u);
    EXPECT_EQ(int32_t(uint32_t(shift >> 32)), -2);
    ASSERT_EQ(two.m_SceneRanges.size(), 1u);
    EXPECT_EQ(two.m_SceneRanges[0].firstSystem, 0);
    ASSERT_EQ(two.m_Systems.size(), 2u);
    EXPECT_EQ(two.m_Systems[0].rendererIndex, 0);
    EXPECT_EQ(two.m_Systems[1].atlasIndex, 0);
    ASSERT_EQ(two.m_Renderers.size(), 2u);
    EXPECT_EQ(two.m_Renderers[0].renderer, 200);
    EXPECT_EQ(two.m_Renderers[1].systemId, 1);
    EXPECT_EQ(two.m_SystemAtlases[0].firstSystemId, 0);
    // The chunk record of a removed system goes, the later one moves down.
    ASSERT_EQ(two.m_TerrainChunks.size(), 1u);
    EXPECT_EQ(two.m_TerrainChunks[0].firstSystemId, 0);
    EXPECT_EQ(two.FindRendererInformation(100), nullptr);
    EXPECT_EQ(two.FindRendererInformation(201)->systemId, 1);

    // Out-of-range indices from stored data stay within the tables.
    EnlightenSceneMapping broken;
    broken.AppendScene(1, MakeScene(2, 1, 100, 10));
    broken.AppendScene(2, MakeScene(1, 1, 300, 30));
    broken.m_SceneRanges[0].systemCount = 40;
    broken.m_Systems[0].rendererSize = 99;
    broken.m_Systems[1].atlasIndex = 77;
    broken.RemoveScene(0);
    EXPECT_TRUE(broken.m_Systems.empty());
    EXPECT_EQ(broken.RemoveScene(5), 0xFFFFFFFFull);
}

TEST(EnlightenSceneMapping, LookupsFindSystemsAtlasesAndTerrainChunks)
{
    EnlightenSceneMapping mapping;
    // A 4 x 2 terrain: eight chunk systems of one renderer each, all of renderer 50.
    EnlightenSceneMapping terrain = MakeScene(8, 1, 50, 40);
    for (EnlightenRendererInformation& r : terrain.m_Renderers)
        r.renderer = 50;
    EnlightenTerrainChunksInformation chunks;
    chunks.numChunksInX = 4;
    chunks.numChunksInY = 2;
    terrain.m_TerrainChunks.push_back(chunks);
    mapping.AppendScene(1, MakeScene(2, 1, 10, 1));
    mapping.AppendScene(2, terrain);

    int32_t first = 0, x = 0, y = 0;
    ASSERT_TRUE(mapping.FindTerrainChunks(50, first, x, y));
    EXPECT_EQ(first, 2);
    EXPECT_FALSE(mapping.FindTerrainChunks(10, first, x, y));
    Vector4f scaleOffset;
    ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(50, MakeHash(45), scaleOffset));
    EXPECT_EQ(scaleOffset, Vector4f(0.25f, 0.5f, 0.25f, 0.5f));
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(50, MakeHash(1), scaleOffset));
    ASSERT_TRUE(mapping.GetTerrainChunkCounts(MakeHash(40), x, y));
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 2);
    EXPECT_FALSE(mapping.GetTerrainChunkCounts(MakeHash(41), x, y));

    EXPECT_EQ(mapping.FindSystemIndex(MakeHash(42)), 4);
    EXPECT_EQ(mapping.FindSystemIndex(MakeHash(99)), -1);
    ASSERT_NE(mapping.FindSystemAtlas(MakeHash(42)), nullptr);
    EXPECT_EQ(mapping.FindSystemAtlas(MakeHash(42)), &mapping.m_SystemAtlases[2]);
    EXPECT_EQ(mapping.GetSystemRendererCount(3), 1);
    EXPECT_EQ(mapping.GetSystemRendererCount(99), 0);
    EXPECT_EQ(mapping.GetSystemRenderers(-1), nullptr);
    EXPECT_EQ(mapping.GetRendererInputSystemHash(12345), Hash128());
    // A renderer listed twice resolves to its first record.
    EXPECT_EQ(mapping.FindRendererInformation(50), &mapping.m_Renderers[2]);

    dynamic_array<Hash128> hashes;
    mapping.CollectRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 10u);
    EXPECT_EQ(hashes[9], MakeHash(1047));
    terrain.CollectProbeSetHashes(hashes);
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0], MakeHash(540));

    mapping.SetSingleSceneRange(4);
    ASSERT_EQ(mapping.m_SceneRanges.size(), 1u);
    EXPECT_EQ(mapping.m_SceneRanges[0].systemCount, 10);
    EnlightenSceneMapping empty;
    empty.SetSingleSceneRange(4);
    EXPECT_TRUE(empty.m_SceneRanges.empty());
}

TEST(EnlightenSceneMapping, ScaleOffsetsAreReexpressedForTheRenderersOwn)
{
    EnlightenRendererInformation record;
    record.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    EXPECT_EQ(GetRendererRealtimeLightmapST(nullptr, record), record.dynamicLightmapSTInSystem);
    const Vector4f own(2.0f, 0.5f, 0.5f, 1.0f);
    const Vector4f st = GetRendererRealtimeLightmapST(&own, record);
    EXPECT_FLOAT_EQ(st.x, 0.25f);
    EXPECT_FLOAT_EQ(st.y, 0.5f);
    EXPECT_FLOAT_EQ(st.z, 0.1f - 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(st.w, 0.2f - 1.0f * 0.5f);
}

TEST(GISettings, RealtimeGIDependsOnTheLightmapSwitchesAndTheEnvironmentMode)
{
    const GISettings defaults;
    EXPECT_EQ(defaults.m_BounceScale, 1.0f);
    EXPECT_EQ(defaults.m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(defaults.m_EnvironmentLightingMode, 0);
    EXPECT_TRUE(defaults.UsesRealtimeGI());
    struct Case
    {
        int32_t mode;
        uint8_t baked, realtime;
        bool uses;
    };
    const Case cases[] = {{0, 1, 1, true}, {1, 1, 1, false}, {1, 0, 1, true}, {0, 1, 0, false}, {1, 0, 0, false}};
    for (const Case& c : cases)
    {
        GISettings settings;
        settings.m_EnvironmentLightingMode = c.mode;
        settings.m_EnableBakedLightmaps = c.baked;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        EXPECT_EQ(settings.UsesRealtimeGI(), c.uses) << c.mode << int(c.baked) << int(c.realtime);
    }
    EXPECT_EQ(GetWritableGISettings(), nullptr);
    static GISettings owned;
    SetWritableGISettingsProvider([] { return &owned; });
    EXPECT_EQ(GetWritableGISettings(), &owned);
    SetWritableGISettingsProvider(nullptr);
}
