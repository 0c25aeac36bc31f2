/*
 * Drives the realtime GI runtime and compares its own records with what the kit's update manager
 * holds. One group of tests writes system and probe set files to a folder, loads them into the
 * data store and syncs them into the kit, then looks at live state, albedo queues and logged
 * errors. The other group needs no files: it changes settings, the renderer mapping and registered
 * lights, runs an update and reads the environment, the queue and the light keys. The kit works on
 * its own threads, so these tests flush it before they ask it for results.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/handles/Identifiers.h"
#include "core/memory/MemoryManager.h"
#include "lighting/gi/EnlightenRuntimeManager.h"
#include "lighting/gi/GIFileTestSupport.h"
#include "lighting/gi/GIRuntimeTestSupport.h"
#include "lighting/gi/HLRTManager.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/gi/GILightUpdates.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/settings/RenderSettings.h"
#include "graphics/gi/EnlightenSceneMapping.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"

namespace
{
// The errors of a capture (the worker threads' start-up lines are plain output).
size_t ErrorCount(const LogCapture& log)
{
    size_t errors = 0;
    for (int level : log.Levels())
        errors += level == 0;
    return errors;
}

using gitest::Digits;
using gitest::MakeHash;
using gitest::SteppingClock;

// The kit's allocator hook refusing solution spaces, as a kit out of memory would.
void* RefuseSolutionSpaces(size_t size, size_t alignment)
{
    // The hook sees just a size, so a solution space is recognised by its sizeof; another request
    // of exactly that size would be refused as well. Other sizes are served from kMemGI, which
    // FreeKitMemory uses too.
    return size == sizeof(Enlighten::SystemSolutionSpace) ? nullptr : TOLVA_MALLOC_ALIGNED(kMemGI, size, alignment);
}
void FreeKitMemory(void* memory) { TOLVA_FREE(kMemGI, memory); }
const Geo::GeoMemoryAllocator kRefusingAllocator = {&RefuseSolutionSpaces, &FreeKitMemory};

Hash128Set SetOf(std::initializer_list<Hash128> hashes)
{
    Hash128Set set;
    for (const Hash128& hash : hashes)
        set.Add(hash);
    return set;
}

// Fixture for tests that load real chunk files: the base class supplies the folder and a ready
// system and probe set, and the runtime reads its time from a stepping clock. SystemNamed,
// RemoveChunk and LookupWith vary that data; the tests then load and sync it themselves.
class GIRuntime : public gitest::GIFolderTest
{
protected:
    void SetUp() override
    {
        GIFolderTest::SetUp();
        // The clock's values are globals shared by the tests, so they are reset here. With a step
        // of 0 time stands still, and no budget is used up until a test sets a step.
        gitest::gClockNow = 0;
        gitest::gClockStep = 0;
        runtime.SetTickSource(&SteppingClock);
        log.Clear();
    }

    // A system of its own hash with the fixture's contents.
    gidata::System SystemNamed(uint64_t id)
    {
        gidata::System made = system;
        // Id 1 gives the hash (1, 0x1001) and id 2 gives (2, 0x1002), so systems of different ids
        // can share a folder, and a higher id sorts later.
        made.hash = MakeHash(id, 0x1000 + id);
        return made;
    }
    void RemoveChunk(const Hash128& hash, const std::string& tag)
    {
        ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(folder) / gidata::ChunkRelativePath(hash, tag)));
    }
    // A probe lookup holding the fixture's probe set at the offset.
    ProbeSetLookup LookupWith(const Hash128& hash, int32_t offset, int32_t size)
    {
        LightProbeSetData data;
        ProbeSetIndex index;
        index.m_Hash = hash;
        // The offset and size are a range in the runtime's probe outputs, so their sum has to fit
        // in what ResizeProbeOutputs was given: 0 and 2 fit in two outputs, 1 and 2 do not.
        index.m_Offset = offset;
        index.m_Size = size;
        data.m_ProbeSets.push_back(index);
        ProbeSetLookup lookup;
        lookup.Build(data);
        return lookup;
    }

    // Declared first, so it outlives the kit's threads (they print when they start).
    LogCapture log;
    EnlightenRuntimeManager runtime{2};
};
} // namespace

TEST_F(GIRuntime, SystemsAndProbeSetsGoLiveAndLeave)
{
    const gidata::System a = SystemNamed(1), b = SystemNamed(2);
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, a));
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, b));
    ASSERT_TRUE(gidata::WriteProbeSetFiles(folder, probeSet));
    const Hash128Set wanted = SetOf({a.hash, b.hash});
    EXPECT_EQ(runtime.LoadSystemData(folder.c_str(), wanted, EnlightenRuntimeManager::kNoTimeLimit),
              EnlightenRuntimeManager::kNoTimeLimit);
    EXPECT_EQ(runtime.LoadProbeSetData(folder.c_str(), SetOf({probeSet.hash}), EnlightenRuntimeManager::kNoTimeLimit),
              EnlightenRuntimeManager::kNoTimeLimit);
    runtime.GetDataManager().CommitNewlyLoaded();
    // The probe outputs are sized before the sync, because a probe set whose range does not fit
    // cannot be allocated.
    runtime.ResizeProbeOutputs(2);
    const ProbeSetLookup lookup = LookupWith(probeSet.hash, 0, 2);
    runtime.SyncWithLoadedData(lookup);
    EXPECT_EQ(ErrorCount(log), 0u) << log.Text();

    ASSERT_NE(runtime.GetUpdateManager(), nullptr);
    EXPECT_TRUE(runtime.IsSystemLive(a.hash));
    EXPECT_TRUE(runtime.IsSystemLive(b.hash));
    EXPECT_TRUE(runtime.IsProbeSetLive(probeSet.hash));
    // Both systems entered the refresh queue on going live, before material updates were asked
    // for.
    EXPECT_EQ(runtime.GetAlbedoRefreshQueue().size(), 2u);
    runtime.UpdateAllMaterials();
    runtime.UpdateAllMaterials();
    EXPECT_EQ(runtime.GetAlbedoRefreshQueue().size(), 2u) << "a system queued again stays one entry";
    Geo::GeoGuid guidA;
    // The kit names a system by a GUID made of the 16 bytes of its hash, unchanged.
    std::memcpy(guidA.bytes, a.hash.u64, 16);
    AtlasedSystem* liveA = runtime.FindLiveSystem(guidA);
    ASSERT_NE(liveA, nullptr);
    EXPECT_NE(liveA->solutionSpace, nullptr);

    // A rebuild keeps the data and makes everything live again on the new manager.
    HLRTManager* before = runtime.GetUpdateManager();
    runtime.RecreateUpdateManager();
    EXPECT_NE(runtime.GetUpdateManager(), nullptr);
    (void)before;
    EXPECT_TRUE(runtime.IsSystemLive(a.hash));
    EXPECT_TRUE(runtime.IsSystemLive(b.hash));
    EXPECT_EQ(runtime.GetDataManager().GetSystemCount(), 2u);
    EXPECT_EQ(runtime.GetCurrentSystems().Size(), 2u);

    // Syncing to one system removes the other from the kit and, unloading, from the store.
    runtime.SyncSystems(SetOf({b.hash}), true);
    EXPECT_FALSE(runtime.IsSystemLive(a.hash));
    EXPECT_TRUE(runtime.IsSystemLive(b.hash));
    EXPECT_EQ(runtime.GetDataManager().FindSystem(a.hash), nullptr);
    EXPECT_NE(runtime.GetDataManager().FindSystem(b.hash), nullptr);

    runtime.RemoveAllFromUpdateManager(false);
    EXPECT_FALSE(runtime.IsSystemLive(b.hash));
    EXPECT_FALSE(runtime.IsProbeSetLive(probeSet.hash));
    EXPECT_NE(runtime.GetDataManager().FindSystem(b.hash), nullptr) << "data kept";
    EXPECT_EQ(ErrorCount(log), 0u) << log.Text();
}

// Clearing empties the store even of systems that never went live, along with the queues,
// the lights sent and the environment hash.
TEST_F(GIRuntime, ClearingRemovesLiveAndNeverLiveSystemsFromTheStore)
{
    const gidata::System live = SystemNamed(1), loadedOnly = SystemNamed(2);
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, live));
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, loadedOnly));
    runtime.LoadSystemData(folder.c_str(), SetOf({live.hash}), EnlightenRuntimeManager::kNoTimeLimit);
    runtime.GetDataManager().CommitNewlyLoaded();
    runtime.SyncWithLoadedData(ProbeSetLookup());
    // Loaded after the sync: in the store, never added to the kit.
    runtime.LoadSystemData(folder.c_str(), SetOf({loadedOnly.hash}), EnlightenRuntimeManager::kNoTimeLimit);
    runtime.GetDataManager().CommitNewlyLoaded();
    // These four asserts fix the starting state: without them, the checks after ClearAll could
    // pass on a runtime that had nothing to clear.
    ASSERT_TRUE(runtime.IsSystemLive(live.hash));
    ASSERT_FALSE(runtime.IsSystemLive(loadedOnly.hash));
    ASSERT_NE(runtime.GetDataManager().FindSystem(loadedOnly.hash), nullptr);
    ASSERT_FALSE(runtime.GetAlbedoRefreshQueue().empty());

    runtime.ClearAll();
    EXPECT_FALSE(runtime.IsSystemLive(live.hash));
    EXPECT_EQ(runtime.GetDataManager().FindSystem(live.hash), nullptr);
    EXPECT_EQ(runtime.GetDataManager().FindSystem(loadedOnly.hash), nullptr) << "a system no live system uses";
    EXPECT_EQ(runtime.GetDataManager().GetSystemCount(), 0u);
    EXPECT_TRUE(runtime.GetAlbedoRefreshQueue().empty());
    EXPECT_TRUE(runtime.GetAlbedoApplyQueue().empty());
    EXPECT_EQ(runtime.GetCurrentLights().Size(), 0u);
    EXPECT_EQ(runtime.GetEnvironmentHash(), Hash128());
    EXPECT_EQ(ErrorCount(log), 0u) << log.Text();
}

TEST_F(GIRuntime, FailuresAreReportedAndSkipped)
{
    // Each of the four systems fails at a later step than the one before: no core data in the
    // store, no workspace to allocate from, a GUID already taken in the kit, and no memory for the
    // solution space.
    const gidata::System noCore = SystemNamed(1), noWorkspace = SystemNamed(2), twice = SystemNamed(3),
                         noSpace = SystemNamed(4);
    for (const gidata::System& s : {noCore, noWorkspace, twice, noSpace})
        ASSERT_TRUE(gidata::WriteSystemFiles(folder, s));
    // Both removed chunks make the load report a failure. Without "rsc" the sync then finds no
    // RadiosityData; without "iws" it finds the data but cannot allocate the system.
    RemoveChunk(noCore.hash, "rsc");
    RemoveChunk(noWorkspace.hash, "iws");
    gidata::ProbeSet loose = probeSet, clash = probeSet, outside = probeSet;
    loose.hash = MakeHash(0x51, 1);   // not in the store
    clash.hash = MakeHash(0x52, 2);   // its GUID already in the kit
    outside.hash = MakeHash(0x53, 3); // beyond the scene's probe outputs
    for (const gidata::ProbeSet& p : {clash, outside})
        ASSERT_TRUE(gidata::WriteProbeSetFiles(folder, p));

    runtime.LoadSystemData(folder.c_str(), SetOf({noCore.hash, noWorkspace.hash, twice.hash, noSpace.hash}),
                           EnlightenRuntimeManager::kNoTimeLimit);
    runtime.LoadProbeSetData(folder.c_str(), SetOf({clash.hash, outside.hash}), EnlightenRuntimeManager::kNoTimeLimit);
    runtime.ResizeProbeOutputs(2);
    runtime.RecreateUpdateManager();
    HLRTManager& kit = *runtime.GetUpdateManager();

    // The kit already holds a system and a probe set of the GUIDs the next ones carry.
    RadiosityData* twiceData = runtime.GetDataManager().FindSystem(twice.hash);
    ASSERT_NE(twiceData, nullptr);
    // Added to the kit directly, so the runtime does not know it: its own attempt for the same
    // GUID then fails at adding and not at allocating.
    ASSERT_TRUE(kit.AddSystem(kit.AllocateSystem(twiceData->inputWorkspace, nullptr, 1)));
    ProbeSetData* clashData = runtime.GetDataManager().FindProbeSet(clash.hash);
    ASSERT_NE(clashData, nullptr);
    std::vector<float> elsewhere(size_t(clashData->probeSetCore->probeCount) * 27);
    Enlighten::ProbeSet* earlier = kit.AllocateProbeSet(clashData->probeSetCore, 0, nullptr, 9, elsewhere.data(),
                                                        elsewhere.size() * sizeof(float));
    // Both probe sets share the writer's stored GUID: the first one in the kit takes it.
    ASSERT_TRUE(kit.AddProbeSet(earlier));

    // The kit has no memory for solution spaces while the systems are added.
    Geo::SetMemoryAllocator(&kRefusingAllocator);
    // The hook is in place for this sync and taken out right after. The first three systems fail
    // before they ask for a solution space, so the refusal reaches noSpace alone.
    runtime.SyncSystems(SetOf({noCore.hash, noWorkspace.hash, twice.hash, noSpace.hash}), false);
    Geo::SetMemoryAllocator(nullptr);
    LightProbeSetData probes;
    // The loose set is left out of the lookup, as it fails on its missing data first. With two
    // outputs, clash covers 0 and 1 and fails on its GUID, while outside covers 1 and 2, and there
    // is no output 2.
    for (const auto& entry : {std::make_pair(clash.hash, 0), std::make_pair(outside.hash, 1)})
    {
        ProbeSetIndex index;
        index.m_Hash = entry.first;
        index.m_Offset = entry.second;
        index.m_Size = 2;
        probes.m_ProbeSets.push_back(index);
    }
    ProbeSetLookup lookup;
    lookup.Build(probes);
    runtime.SyncProbeSets(SetOf({loose.hash, clash.hash, outside.hash}), false, lookup);

    // The order is part of the check: the two load failures, then one line for each system and one
    // for each probe set, in key order. The ids 1 to 4 and 0x51 to 0x53 rise in that order.
    const std::vector<std::string> expected = {
        "Failed loading Enlighten system data for hash: 0x" + Digits(noCore.hash),
        "Failed loading Enlighten system data for hash: 0x" + Digits(noWorkspace.hash),
        "Error adding Enlighten system data: " + Digits(noCore.hash) + ". RadiosityData is missing.",
        "Error adding Enlighten system " + Digits(noWorkspace.hash) + ": Failed to allocate system.",
        "Error adding Enlighten system " + Digits(twice.hash) + ": Failed to add system to manager.",
        "Error adding Enlighten system " + Digits(noSpace.hash) + ": Failed to allocate system solution space.",
        "Error adding Enlighten probeset " + Digits(loose.hash) + ": Data not available.",
        "Error adding Enlighten probe set: Failed to add probe set " + Digits(clash.hash) + " to update manager.",
        "Error adding Enlighten probe set: Failed to allocate probe set " + Digits(outside.hash) + ".",
    };
    std::vector<std::string> messages;
    for (const std::string& m : gitest::Messages(log))
        if (m.rfind("Error adding", 0) == 0 || m.rfind("Failed loading", 0) == 0)
            messages.push_back(m);
    EXPECT_EQ(messages, expected) << log.Text();
    const std::vector<std::string> lines = log.Lines();
    const std::vector<int> levels = log.Levels();
    size_t errors = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const bool failure = lines[i].rfind("Error adding", 0) == 0 || lines[i].rfind("Failed loading", 0) == 0;
        if (failure)
        {
            EXPECT_EQ(levels[i], 0) << lines[i];
        }
        errors += failure;
    }
    EXPECT_EQ(errors, expected.size());
    EXPECT_EQ(Digits(noCore.hash).size(), 32u);
    EXPECT_EQ(Digits(noCore.hash).find_first_of("ABCDEF"), std::string::npos);

    EXPECT_FALSE(runtime.IsSystemLive(noCore.hash));
    EXPECT_FALSE(runtime.IsSystemLive(noWorkspace.hash));
    // Without a solution space the system stays in the kit, without output or an entry.
    Geo::GeoGuid noSpaceGuid;
    std::memcpy(noSpaceGuid.bytes, noSpace.hash.u64, 16);
    // The system is added to the kit before its solution space is allocated, so this failure comes
    // too late to keep it out.
    EXPECT_TRUE(kit.HasSystem(noSpaceGuid));
    EXPECT_FALSE(runtime.IsSystemLive(noSpace.hash));
    EXPECT_EQ(runtime.FindLiveSystem(noSpaceGuid), nullptr);
    EXPECT_EQ(runtime.GetCurrentSystems().Size(), 0u);
    EXPECT_EQ(runtime.GetCurrentProbeSets().Size(), 0u);
    EXPECT_TRUE(runtime.GetAlbedoRefreshQueue().empty());

    // The probe set this test put in the kit itself writes into this test's buffer, which goes
    // before the runtime's clean-up runs its last update.
    kit.RemoveProbeSet(earlier->guid, 0);
}

TEST_F(GIRuntime, LoadingStopsWhenTheBudgetIsUsedUp)
{
    const gidata::System a = SystemNamed(1), b = SystemNamed(2);
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, a));
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, b));
    const Hash128Set wanted = SetOf({a.hash, b.hash});

    gitest::gClockStep = 2000000; // 2 ms a clock reading
    // Loading a system costs one 2 ms step. The first load brings the budget of 2 to 0, and a
    // budget used up is returned as -1, so the second system is not tried.
    EXPECT_EQ(runtime.LoadSystemData(folder.c_str(), wanted, 2), -1) << "the first system used the budget";
    EXPECT_EQ(runtime.GetDataManager().GetSystemCount(), 1u);
    // The first system is already in the store and costs no time; the second takes 2 ms, and 10 -
    // 2 = 8 is left. The count rises without a commit, as it includes data just loaded.
    EXPECT_EQ(runtime.LoadSystemData(folder.c_str(), wanted, 10), 8) << "only the second is loaded";
    EXPECT_EQ(runtime.GetDataManager().GetSystemCount(), 2u);
    EXPECT_EQ(runtime.LoadSystemData(folder.c_str(), wanted, 10), 10) << "nothing left to load";

    // A failing system with the budget used up says nothing.
    const gidata::System broken = SystemNamed(3);
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, broken));
    RemoveChunk(broken.hash, "rsc");
    // One load costs 2 ms against a budget of 1, so the time runs out during the load. The same
    // missing chunk is reported in the failure test, where the budget is unlimited.
    EXPECT_EQ(runtime.LoadSystemData(folder.c_str(), SetOf({broken.hash}), 1), -1);
    EXPECT_FALSE(log.Contains("Failed loading Enlighten system data")) << log.Text();
}

TEST(GISetDifference, AddedAndRemovedInKeyOrder)
{
    std::vector<Hash128> added, removed;
    const Hash128Set current = SetOf({MakeHash(1, 0), MakeHash(3, 0), MakeHash(5, 0)});
    EXPECT_EQ(ComputeSetDifference(current, SetOf({MakeHash(5, 0), MakeHash(3, 0), MakeHash(1, 0)}), added, removed), 0);
    // Key 3 is in both sets and stays. Keys 2 and 4 are new, 1 and 5 are gone, and the return
    // value is their total, 2 + 2 = 4. The lists come out sorted although the wanted set was given
    // as 4, 2, 3.
    EXPECT_EQ(ComputeSetDifference(current, SetOf({MakeHash(4, 0), MakeHash(2, 0), MakeHash(3, 0)}), added, removed), 4);
    EXPECT_EQ(added, (std::vector<Hash128>{MakeHash(2, 0), MakeHash(4, 0)}));
    EXPECT_EQ(removed, (std::vector<Hash128>{MakeHash(1, 0), MakeHash(5, 0)}));
}

namespace
{
// Fixture for whole updates without files: the settings decide what an update does, and the kit is
// asked afterwards. The tests build the update manager themselves with RecreateUpdateManager,
// since Update does not.
class GIRuntimeFrames : public lightingtest::LightingWorld
{
protected:
    void SetUp() override
    {
        LightingWorld::SetUp();
        lightmaps = Make<LightmapSettings>();
        SetGameManagerByIndex(kLightmapSettingsIndex, lightmaps);
        sky = Make<RenderSettings>();
        sky->SetAmbientMode(3); // flat
        sky->SetAmbientColors(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1));
        SetGameManagerByIndex(kRenderSettingsIndex, sky);
        gi().m_EnableRealtimeLightmaps = 1;
        gi().m_EnvironmentLightingMode = 0;
    }
    GISettings& gi() { return lightmaps->GetWritableGISettings(); }
    // One frame, with the kit's work finished afterwards.
    void Frame()
    {
        // A manager must exist before Frame is called, because the second line uses it without a
        // check. Waiting for the kit makes the queries that follow see the finished state.
        runtime.Update();
        runtime.GetUpdateManager()->FlushAndWait();
    }
    bool KitHasEnvironment() const
    {
        return runtime.GetUpdateManager()->HasEnvironment(EnlightenRuntimeManager::GetEnvironmentGuid());
    }

    LightmapSettings* lightmaps = nullptr;
    RenderSettings* sky = nullptr;
    LogCapture log; // outlives the kit's threads
    EnlightenRuntimeManager runtime{2};
};
} // namespace

TEST_F(GIRuntimeFrames, WithoutRealtimeLightmapsTheUpdateDoesNothing)
{
    gi().m_EnableRealtimeLightmaps = 0;
    // Update is called directly here, as Frame would use the manager that does not exist yet.
    runtime.Update();
    EXPECT_EQ(runtime.GetUpdateManager(), nullptr) << "not built by the update";
    runtime.RecreateUpdateManager();
    Frame();
    EXPECT_EQ(runtime.GetUpdateCount(), 0);
    EXPECT_FALSE(KitHasEnvironment());
    EXPECT_EQ(runtime.GetUpdateManager()->GetOutstandingUpdates(), 0);

    gi().m_EnableRealtimeLightmaps = 1;
    Frame();
    EXPECT_EQ(runtime.GetUpdateCount(), 1);
    EXPECT_TRUE(KitHasEnvironment());

    // A loading scene holds the update back.
    runtime.BeginSceneLoad();
    Frame();
    EXPECT_EQ(runtime.GetUpdateCount(), 1);
}

TEST_F(GIRuntimeFrames, TheEnvironmentIsClearedOnceAndForcedBack)
{
    runtime.RecreateUpdateManager();
    Frame();
    ASSERT_TRUE(KitHasEnvironment());
    EXPECT_TRUE(runtime.GetEnvironmentHash().IsValid());

    // Baked environment lighting: the fingerprint goes to zero and the kit forgets the sky.
    gi().m_EnvironmentLightingMode = 1;
    Frame();
    EXPECT_FALSE(KitHasEnvironment());
    EXPECT_FALSE(runtime.GetEnvironmentHash().IsValid());
    // Cleared once: a later frame leaves an environment the kit got otherwise alone.
    const std::vector<float> black(8 * 8 * 24, 0.0f);
    // This goes to the kit without passing through the runtime. The runtime's hash is already
    // zero, so the next frame sees no change and removes nothing.
    runtime.GetUpdateManager()->SetEnvironment(EnlightenRuntimeManager::GetEnvironmentGuid(), 8, black.data());
    Frame();
    EXPECT_TRUE(KitHasEnvironment());

    gi().m_EnvironmentLightingMode = 0;
    Frame();
    const Hash128 realtime = runtime.GetEnvironmentHash();
    // Taken out of the kit directly, so the runtime's hash still matches the sky and the plain
    // frame has no reason to send it. Forcing sends it regardless, and the hash comes out the same
    // because the sky did not change.
    runtime.GetUpdateManager()->RemoveEnvironment(EnlightenRuntimeManager::GetEnvironmentGuid());
    Frame();
    EXPECT_FALSE(KitHasEnvironment()) << "an unchanged sky is not sent again";
    runtime.ForceEnvironmentUpdate();
    Frame();
    EXPECT_TRUE(KitHasEnvironment());
    EXPECT_TRUE(runtime.GetEnvironmentHash() == realtime);
}

TEST_F(GIRuntimeFrames, MaterialUpdatesQueueKnownSystemsOnce)
{
    EXPECT_FALSE(runtime.UpdateMaterials(12345));
    EXPECT_TRUE(runtime.GetAlbedoRefreshQueue().empty());

    EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
    EnlightenSystemInformation system;
    system.inputSystemHash = MakeHash(7, 8);
    mapping.m_Systems.push_back(system);
    EnlightenRendererInformation renderer;
    renderer.renderer = 12345;
    renderer.systemId = 0;
    mapping.m_Renderers.push_back(renderer);
    // The lookup is built from m_Renderers, so it has to be rebuilt after the list changes, or the
    // new renderer would not be found.
    mapping.RebuildRendererLookup();
    EXPECT_TRUE(runtime.UpdateMaterials(12345));
    EXPECT_TRUE(runtime.UpdateMaterials(12345));
    ASSERT_EQ(runtime.GetAlbedoRefreshQueue().size(), 1u) << "one entry for the same system";
    Geo::GeoGuid guid;
    std::memcpy(guid.bytes, system.inputSystemHash.u64, 16);
    EXPECT_TRUE(runtime.GetAlbedoRefreshQueue()[0] == guid);
}

namespace
{
// Adds lights to the frame fixture. The list holds the reference each light was created with,
// while the registry it is also entered in is shared by the process.
class GIRuntimeLights : public GIRuntimeFrames
{
protected:
    void TearDown() override
    {
        // The registry is emptied before the lights are released, so it does not keep pointers to
        // freed lights for the next test.
        LightRegistry::Get().Clear();
        for (SharedLightData* light : lights)
            light->Release();
        GIRuntimeFrames::TearDown();
    }
    SharedLightData& AddLight(int32_t type)
    {
        SharedLightData* light = SharedLightData::Create(kMemTest);
        light->type = type;
        lights.push_back(light);
        LightRegistry::Get().Add(*light);
        return *light;
    }
    int32_t KitLights()
    {
        // Light changes reach the kit through its queued work, so the count is read after the
        // flush.
        runtime.GetUpdateManager()->FlushAndWait();
        return runtime.GetUpdateManager()->GetLightCount();
    }
    std::vector<SharedLightData*> lights;
};
} // namespace

TEST_F(GIRuntimeLights, KeysFollowWhatTheKitSees)
{
    runtime.RecreateUpdateManager();
    SharedLightData& sun = AddLight(kLightDirectional);
    sun.bounceIntensity = 0.0f;
    runtime.UpdateLights();
    // A light with no bounce still gets a key in the current set, but the kit does not receive it,
    // so the two counts may differ.
    EXPECT_EQ(runtime.GetCurrentLights().Size(), 1u);
    EXPECT_EQ(KitLights(), 0) << "no bounce: current but not sent";

    sun.bounceIntensity = 1.0f;
    runtime.UpdateLights();
    EXPECT_EQ(runtime.GetCurrentLights().Size(), 1u);
    EXPECT_EQ(KitLights(), 1);
    const Hash128 before = runtime.GetCurrentLights().Sorted()[0];

    // A colour change leaves under the old key and comes back under the new one at once.
    sun.color = ColorRGBAf(1, 0.5f, 0, 1);
    // The key is made from the light's values, so a new colour is a removal and an addition in one
    // update: the set stays at one entry, and the kit at one light.
    runtime.UpdateLights();
    ASSERT_EQ(runtime.GetCurrentLights().Size(), 1u);
    EXPECT_NE(runtime.GetCurrentLights().Sorted()[0], before);
    EXPECT_EQ(KitLights(), 1);

    SharedLightData& area = AddLight(kLightArea);
    (void)area;
    runtime.UpdateLights();
    EXPECT_EQ(KitLights(), 1) << "an area light has no kit record";

    gi().m_EnableRealtimeLightmaps = 0;
    runtime.UpdateLights();
    EXPECT_EQ(runtime.GetCurrentLights().Size(), 0u);
    EXPECT_EQ(KitLights(), 0) << "every light leaves the kit";

    // A rebuilt manager is sent every light again.
    gi().m_EnableRealtimeLightmaps = 1;
    runtime.UpdateLights();
    EXPECT_EQ(KitLights(), 1);
    // Rebuilding empties the current set, since the new kit holds no lights; the next update then
    // finds the lights missing from it and sends them.
    runtime.RecreateUpdateManager();
    EXPECT_EQ(runtime.GetCurrentLights().Size(), 0u);
    runtime.UpdateLights();
    EXPECT_EQ(KitLights(), 1);
}

// A light that follows a Transform is refreshed before its key is taken: moving the transform
// sends the light again under a new key in the same update.
TEST_F(GIRuntimeLights, AMovedLightIsSentAgainUnderANewKey)
{
    AddLight(kLightDirectional);
    runtime.UpdateLights();
    EXPECT_EQ(runtime.GetCurrentLights().Size(), 0u) << "no update manager yet: nothing to send to";
    runtime.RecreateUpdateManager();
    GameObject* go = CreateGameObjectWithComponents("Lamp", true, {"Transform"});
    ASSERT_NE(go, nullptr);
    Transform& transform = *go->QueryComponent<Transform>();
    SharedLightData* lamp = SharedLightData::Create(kMemTest);
    lamp->type = kLightPoint;
    lights.push_back(lamp);
    LightRegistry::Get().Add(*lamp, ~0ull, transform.GetInstanceID());
    runtime.UpdateLights();
    ASSERT_EQ(runtime.GetCurrentLights().Size(), 2u);
    const std::vector<Hash128> before = runtime.GetCurrentLights().Sorted();
    runtime.UpdateLights();
    EXPECT_EQ(runtime.GetCurrentLights().Sorted(), before) << "nothing moved";

    transform.SetPosition(Vector3f(4, 0, 0));
    runtime.UpdateLights();
    ASSERT_EQ(runtime.GetCurrentLights().Size(), 2u);
    EXPECT_NE(runtime.GetCurrentLights().Sorted(), before);
    EXPECT_EQ(KitLights(), 2);
    // The registry still refers to the transform, so it is cleared before the object goes.
    LightRegistry::Get().Clear();
    DestroyObjectChecked(go, true);
}

TEST_F(GIRuntimeLights, RecordsCarryTheBouncedColourConeAndFalloff)
{
    // The function takes degrees and returns radians: 0.3805181 is about 21.8 degrees, inside the
    // outer cone of 30, which the record holds as 0.5235988.
    EXPECT_NEAR(GetSpotInnerAngle(30.0f), 0.3805181f, 1e-6f);
    SharedLightData& spot = AddLight(kLightSpot);
    spot.spotAngle = 30.0f;
    spot.range = 7.0f;
    spot.color = ColorRGBAf(1, 0.5f, 0, 1);
    spot.intensity = 1.0f;
    spot.bounceIntensity = 1.0f;
    Enlighten::InputLight record;
    ASSERT_TRUE(BuildInputLight(spot, record));
    EXPECT_EQ(record.type, Enlighten::kInputLightSpot);
    EXPECT_NEAR(record.coneAngle, 0.5235988f, 1e-6f);
    EXPECT_NEAR(record.innerAngle, 0.3805181f, 1e-6f);
    EXPECT_FLOAT_EQ(record.range, 7.0f);
    EXPECT_FLOAT_EQ(record.colour[0], 1.0f);
    // Colours are stored linear: gamma 0.5 becomes ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.2140411,
    // while 0 and 1 stay as they are. Intensity and bounce are 1, so they do not change the
    // values.
    EXPECT_NEAR(record.colour[1], 0.2140411f, 1e-6f);
    EXPECT_FLOAT_EQ(record.colour[2], 0.0f);
    EXPECT_FLOAT_EQ(record.colour[3], 1.0f);
    EXPECT_FLOAT_EQ(record.position[3], 1.0f);
    EXPECT_FLOAT_EQ(record.direction[3], 0.0f);

    TolvaInputLightFalloffTable* table = runtime.GetInputLightFalloffTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(runtime.GetInputLightFalloffTable(), table) << "one shared table";
    ASSERT_EQ(table->GetCount(), 16);
    const float* values = table->GetValues();
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[1], 0.0f);
    // 25 * 0.0625 is 1.5625, so the entry is 1 / 2.5625, about 0.39. The table starts at 0 at its
    // low end and reaches 1 in the last entry.
    EXPECT_NEAR(values[8], 1.0f / (1.0f + 25.0f * 0.0625f), 1e-6f);
    EXPECT_FLOAT_EQ(values[15], 1.0f);
    spot.falloff = table;
    // The light's pointer is set by hand, so its reference is taken by hand too. Below, the
    // pointer is cleared before the Release, so the light holds no table when TearDown releases
    // it.
    table->AddRef();
    ASSERT_TRUE(BuildInputLight(spot, record));
    EXPECT_NEAR(record.falloff.values[8], values[8], 1e-7f);
    EXPECT_FLOAT_EQ(record.falloff.values[0], 0.0f);
    spot.falloff = nullptr;
    table->Release();
}

TEST_F(GIRuntime, AlbedoReachesTheKitOnlyForLoadedSystems)
{
    const gidata::System a = SystemNamed(1);
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, a));
    runtime.LoadSystemData(folder.c_str(), SetOf({a.hash}), EnlightenRuntimeManager::kNoTimeLimit);
    runtime.GetDataManager().CommitNewlyLoaded();
    runtime.SyncWithLoadedData(ProbeSetLookup());
    Geo::GeoGuid guid;
    std::memcpy(guid.bytes, a.hash.u64, 16);
    ASSERT_NE(runtime.FindLiveSystem(guid), nullptr);

    // The kit refuses buffers never filled from the meta pass; filled, they are handed over.
    RadiosityData* data = runtime.GetDataManager().FindSystem(a.hash);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(runtime.ApplyAlbedo(guid));
    int32_t width = 0, height = 0;
    ASSERT_TRUE(data->GetOutputSize(width, height));
    // The buffers are filled from the textures the store holds, at the system's output size. The
    // albedo alone is not enough: ApplyAlbedo needs both buffers filled.
    ASSERT_TRUE(Enlighten::InitialiseAlbedoBufferFromTexture(data->GetAlbedoTextureData(), width, height,
                                                              data->GetAlbedoBuffer()));
    EXPECT_FALSE(runtime.ApplyAlbedo(guid)) << "the emissive buffer is not filled yet";
    ASSERT_TRUE(Enlighten::InitialiseEmissiveBufferFromTexture(data->GetDynamicMaterialWorkspace(), data->materialData,
                                                                data->GetEmissiveTextureData(), width, height,
                                                                data->GetEmissiveBuffer()));
    EXPECT_TRUE(runtime.ApplyAlbedo(guid));
    runtime.GetUpdateManager()->FlushAndWait();
    EXPECT_EQ(runtime.FindLiveSystem(guid)->albedo.albedoBuffer, data->GetAlbedoBuffer());
    EXPECT_EQ(runtime.FindLiveSystem(guid)->albedo.emissiveBuffer, data->GetEmissiveBuffer());

    Geo::GeoGuid unknown;
    unknown.bytes[0] = 0x42;
    log.Clear();
    EXPECT_FALSE(runtime.ApplyAlbedo(unknown));
    // Only the errors: the kit's worker threads print their start lines whenever they start.
    std::vector<std::string> messages;
    const std::vector<std::string> lines = gitest::Messages(log);
    const std::vector<int> levels = log.Levels();
    for (size_t i = 0; i < lines.size() && i < levels.size(); ++i)
        if (levels[i] == 0)
            messages.push_back(lines[i]);
    ASSERT_EQ(messages.size(), 1u) << log.Text();
    EXPECT_EQ(messages[0], "Failed to apply albedo. SystemCoreData " + Digits(Hash128()) + " not found.");

    // Without a device the meta pass fails: the system leaves the refresh queue unapplied.
    ASSERT_EQ(runtime.GetAlbedoRefreshQueue().size(), 1u);
    const EnlightenSceneMapping mapping;
    // The system is dropped after one failed try and not kept for another, and the empty apply
    // queue shows that nothing was handed on.
    EXPECT_TRUE(runtime.ProcessAlbedoRefreshQueue(8, mapping));
    EXPECT_TRUE(runtime.GetAlbedoRefreshQueue().empty());
    EXPECT_TRUE(runtime.GetAlbedoApplyQueue().empty());
}
