#pragma once
// The GI output tests' world: the lighting tests' device and managers, an active lightmap
// settings object with real-time lightmaps on, a GI folder of the data writer's systems, and
// a runtime whose clock stands still (so no budget runs out). Systems are named by one number;
// their data hash is their GUID, as the writer stores it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "datatools/GIDataWriter.h"
#include "files/vfs/FileSystem.h"
#include "graphics/gi/EnlightenSceneMapping.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/gi/EnlightenRuntimeManager.h"
#include "lighting/gi/HLRTManager.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/settings/LightmapSettings.h"
#include "support/LogCapture.h"

namespace gitest
{
inline uint64_t StillClock()
{
    return 0;
}

inline Hash128 SystemHash(uint64_t id)
{
    Hash128 hash;
    hash.u64[0] = id;
    hash.u64[1] = 0x1000 + id;
    return hash;
}

inline Geo::GeoGuid SystemGuid(uint64_t id)
{
    const Hash128 hash = SystemHash(id);
    Geo::GeoGuid guid;
    std::memcpy(guid.bytes, hash.u64, 16);
    return guid;
}

inline std::string Digits(const Hash128& hash)
{
    return UUIDToString(reinterpret_cast<const uint8_t*>(hash.u64)).c_str();
}

class GIOutputWorld : public lightingtest::LightingWorld
{
protected:
    void SetUp() override
    {
        LightingWorld::SetUp();
        char pattern[] = "/tmp/tolva-gi-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        folder = root + "/GI/Scene";
        if (GetFileSystem() == nullptr)
            CreateFileSystem();
        lightmaps = Make<LightmapSettings>();
        SetGameManagerByIndex(kLightmapSettingsIndex, lightmaps);
        lightmaps->GetWritableGISettings().m_EnableRealtimeLightmaps = 1;
        runtime.SetTickSource(&StillClock);
    }
    void TearDown() override
    {
        // The runtime's atlas textures go while the device is still there.
        runtimeOwner.reset();
        LightingWorld::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    EnlightenSceneMapping& Mapping() { return lightmaps->GetEnlightenSceneMapping(); }

    // Writes system `id` (output width × height) and maps it into atlas `atlas` at the offset.
    // The system has `points` input sample points along the x axis.
    void AddSystem(uint64_t id, int32_t atlas, int32_t offsetX, int32_t offsetY, int32_t width = 4, int32_t height = 2,
                   int32_t points = 2)
    {
        gidata::System system;
        system.hash = SystemHash(id);
        for (int32_t i = 0; i < points; ++i)
            system.samplePoints.push_back({{float(2 * i), 0, 0}, {0, 1, 0}});
        system.outputWidth = width;
        system.outputHeight = height;
        gidata::FillRequiredBlocks(system);
        system.rgbxWidth = width;
        system.rgbxHeight = height;
        ASSERT_TRUE(gidata::WriteSystemFiles(folder, system));
        EnlightenSystemInformation info;
        info.atlasIndex = atlas;
        info.atlasOffsetX = offsetX;
        info.atlasOffsetY = offsetY;
        info.inputSystemHash = system.hash;
        info.radiositySystemHash = system.hash;
        Mapping().m_Systems.push_back(info);
    }
    void AddAtlas(int32_t size, uint64_t hash, int32_t firstSystem)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = size;
        atlas.atlasHash.u64[0] = hash;
        atlas.firstSystemId = firstSystem;
        Mapping().m_SystemAtlases.push_back(atlas);
    }
    // Loads every mapped system and makes it live.
    void LoadAndSync()
    {
        Hash128Set wanted;
        for (const EnlightenSystemInformation& info : Mapping().m_Systems)
            wanted.Add(info.radiositySystemHash);
        runtime.LoadSystemData(folder.c_str(), wanted, EnlightenRuntimeManager::kNoTimeLimit);
        runtime.GetDataManager().CommitNewlyLoaded();
        runtime.SyncWithLoadedData(ProbeSetLookup());
    }
    // One frame, with the kit's work finished afterwards.
    void Frame()
    {
        runtime.Update();
        runtime.GetUpdateManager()->FlushAndWait();
    }
    AtlasedSystem* Live(uint64_t id) { return runtime.FindLiveSystem(SystemGuid(id)); }

    std::string root;
    std::string folder;
    LightmapSettings* lightmaps = nullptr;
    LogCapture log; // outlives the kit's threads
    std::unique_ptr<EnlightenRuntimeManager> runtimeOwner = std::make_unique<EnlightenRuntimeManager>(2);
    EnlightenRuntimeManager& runtime = *runtimeOwner;
};
} // namespace gitest
