// The GI output atlases: systems of one atlas share its record and textures, each bound at its
// offset; the kit's commits mark the slots, the per-frame update uploads them, readiness
// follows the marks, a record no system holds leaves, and the active mapping's atlases reach
// the lightmap settings with black where an output is missing.
#include <gtest/gtest.h>

#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/SharedTextureData.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/gi/GIOutputTestSupport.h"
#include "lighting/gi/GIFileTestSupport.h"
#include "lighting/gi/TolvaGPUTexture.h"
#include "objects/base/Object.h"

namespace
{
using gitest::SystemHash;

class GIAtlases : public gitest::GIOutputWorld
{
protected:
    // Where the kit writes the system's output of the slot, as bytes past the atlas image.
    ptrdiff_t TexelOffset(uint64_t id, int32_t slot)
    {
        AtlasedSystem* system = Live(id);
        Enlighten::SystemSolutionSpace* space = system->solutionSpace;
        Enlighten::IGpuTexture* texture = slot == 0 ? space->irradiance : space->directionality;
        const uint8_t* texels = static_cast<const uint8_t*>(texture->GetTextureUpdater()->GetTextureDataPointer());
        Texture2D* atlas = runtime.GetSystemAtlasTexture(SystemHash(id), slot);
        return texels - atlas->GetTextureData()->GetData();
    }
};
} // namespace

TEST_F(GIAtlases, SystemsOfOneAtlasShareItsRecordUntilTheLastLeaves)
{
    AddSystem(1, 0, 0, 0);
    AddSystem(2, 0, 16, 8);
    AddAtlas(64, 0xA7, 0);
    LoadAndSync();
    ASSERT_TRUE(Live(1) != nullptr && Live(2) != nullptr) << log.Text();

    ASSERT_EQ(runtime.GetAtlases().size(), 1u);
    AtlasTextures* record = runtime.GetAtlases().begin()->second;
    EXPECT_EQ(record->referenceCount.load(), 4) << "1 at creation, then one a bound output";
    EXPECT_EQ(Live(1)->atlasBinding, record);
    EXPECT_EQ(Live(2)->atlasBinding, record);
    Texture2D* directionality = runtime.GetSystemAtlasTexture(SystemHash(2), 1);
    ASSERT_NE(directionality, nullptr);
    EXPECT_EQ(directionality->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_STREQ(directionality->GetName(), "Tolva GI (64x64) Realtime Directionality");
    EXPECT_EQ(runtime.GetAtlasRowPitch(gitest::SystemGuid(2), 1, Mapping()), 256);
    // (16, 8) in a 64 × 64 atlas of four bytes a texel: 8 × 256 + 16 × 4.
    EXPECT_EQ(TexelOffset(2, 1), 2112);
    EXPECT_EQ(TexelOffset(2, 0), 2112);
    EXPECT_EQ(TexelOffset(1, 0), 0);

    // The RGBX copy holds each system's texels at its offset.
    Texture2D* rgbx = runtime.GetSystemAtlasTexture(SystemHash(1), 2);
    ASSERT_NE(rgbx, nullptr);
    const uint8_t* copy = rgbx->GetTextureData()->GetData();
    EXPECT_EQ(copy[2112 + 5], 5) << "second system, first row, byte 5 of its RGBX texels";
    EXPECT_EQ(copy[2112 + 256 + 1], 17) << "second row starts at texel 4";
    EXPECT_EQ(record->valid[2].load(), 1);

    // Created slots wait for an upload; a solve's commit marks them valid and for upload again.
    EXPECT_FALSE(runtime.AreAllOutputsReady());
    const int32_t versionBefore = runtime.GetOutputVersion();
    Frame();
    EXPECT_EQ(runtime.GetOutputVersion(), versionBefore + 1);
    EXPECT_EQ(record->valid[0].load(), 1);
    // The kit commits unchanged output only once, so the next upload leaves nothing marked.
    Frame();
    EXPECT_EQ(record->needsUpload[0].load(), 0);
    EXPECT_TRUE(record->valid[1].load());
    EXPECT_TRUE(runtime.AreAllOutputsReady());

    EXPECT_FALSE(EnlightenRuntimeManager::ReleaseAtlasTextures(*record));
    EXPECT_TRUE(log.Contains("Attempting to release atlas texture that is in use. Cannot release texture."));
    ASSERT_NE(runtime.GetSystemAtlasTexture(SystemHash(1), 0), nullptr) << "nothing destroyed";

    const int32_t ids[3] = {record->textures[0], record->textures[1], record->textures[2]};
    runtime.SyncSystems(Hash128Set(), false);
    runtime.GetUpdateManager()->Update(); // the kit frees the systems it let go of
    runtime.GetUpdateManager()->FlushAndWait();
    EXPECT_EQ(record->referenceCount.load(), 0);
    ASSERT_EQ(runtime.GetAtlases().size(), 1u) << "the record waits for the next update";
    Frame();
    EXPECT_TRUE(runtime.GetAtlases().empty());
    for (int32_t id : ids)
        EXPECT_EQ(dynamic_instanceID_cast<Texture2D>(id), nullptr);
}

TEST_F(GIAtlases, SystemsWithoutAPlaceInAnAtlasAreLeftUnbound)
{
    struct Case
    {
        const char* name;
        int32_t atlasIndex;
        int32_t offsetX;
        bool reportsFit;
    };
    const Case cases[] = {
        {"no atlas information", 3, 0, false},
        {"a region past the atlas edge", 0, 62, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Clear();
        Mapping().m_Systems.clear();
        Mapping().m_SystemAtlases.clear();
        AddSystem(1, c.atlasIndex, c.offsetX, 0);
        AddAtlas(64, 0xA7, 0);
        LoadAndSync();
        AtlasedSystem* system = Live(1);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->atlasBinding, nullptr);
        EXPECT_EQ(system->solutionSpace->irradiance->GetTextureUpdater()->GetTextureDataPointer(), nullptr);
        EXPECT_TRUE(runtime.GetAtlases().empty());
        EXPECT_EQ(runtime.GetSystemAtlasTexture(SystemHash(1), 0), nullptr);
        EXPECT_EQ(runtime.GetAtlasRowPitch(gitest::SystemGuid(1), 0, Mapping()), c.atlasIndex == 0 ? 256 : 0);
        EXPECT_EQ(log.Contains("GI system " + gitest::Digits(SystemHash(1)) + " does not fit its atlas"), c.reportsFit);
        // Unbound outputs do not hold readiness back once the input lighting is computed.
        Frame();
        EXPECT_TRUE(runtime.AreAllOutputsReady());
        runtime.RemoveAllFromUpdateManager(true);
    }
}

TEST_F(GIAtlases, NonDirectionalLightmapsAreReadyWithoutDirectionality)
{
    for (int32_t mode : {kNonDirectionalLightmapsMode, kDirectionalLightmapsMode})
    {
        SCOPED_TRACE(mode);
        Mapping().m_Systems.clear();
        Mapping().m_SystemAtlases.clear();
        lightmaps->SetLightmapsMode(mode);
        AddSystem(1, 0, 0, 0);
        AddAtlas(16, 0xB0, 0);
        runtime.RecreateUpdateManager();
        LoadAndSync();
        Frame();
        Frame();
        const AtlasTextures* record = Live(1)->atlasBinding;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->valid[1].load(), mode == kDirectionalLightmapsMode ? 1 : 0);
        EXPECT_TRUE(runtime.AreAllOutputsReady());
        runtime.RemoveAllFromUpdateManager(true);
        Frame();
    }
}

TEST_F(GIAtlases, PublishingHandsEveryAtlasOverWithBlackForMissingOutput)
{
    AddSystem(1, 0, 0, 0);
    AddAtlas(16, 0xA1, 0);
    AddAtlas(16, 0xA2, 1);
    LoadAndSync();
    // The second atlas's first system has no data, so no output.
    EnlightenSystemInformation missing;
    missing.atlasIndex = 1;
    missing.inputSystemHash = SystemHash(8);
    missing.radiositySystemHash = SystemHash(9);
    Mapping().m_Systems.push_back(missing);

    log.Clear();
    runtime.PublishRealtimeLightmaps();
    // The kit's threads may print their start lines meanwhile: only the GI output lines count.
    const std::vector<std::string> messages = gitest::Messages(log);
    const std::vector<int> levels = log.Levels();
    std::vector<std::pair<std::string, int>> reports;
    for (size_t i = 0; i < messages.size(); ++i)
        if (messages[i].rfind("GI output", 0) == 0)
            reports.emplace_back(messages[i], levels[i]);
    ASSERT_EQ(reports.size(), 1u) << log.Text();
    EXPECT_EQ(reports[0].first, "GI output for inputsystem: " + gitest::Digits(SystemHash(8)) + " (" +
                                    gitest::Digits(SystemHash(9)) + ") is missing.");
    EXPECT_EQ(reports[0].second, 2) << "a warning";

    const dynamic_array<LightmapTextureEntry>& entries = lightmaps->GetSharedData().m_Realtime;
    ASSERT_EQ(entries.size(), 2u);
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        EXPECT_EQ(entries[0].textures[slot], GetTextureIDOrBlack(runtime.GetSystemAtlasTexture(SystemHash(1), slot)));
        EXPECT_NE(entries[0].textures[slot], int32_t(GetBlackTextureID().m_ID));
        EXPECT_EQ(entries[1].textures[slot], int32_t(GetBlackTextureID().m_ID));
    }
}
