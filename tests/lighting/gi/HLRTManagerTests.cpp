/*
 * Checks the thread group on its own, then the manager that takes such a group, then the runtime
 * object that derives both from graphics and lightmap settings. Thread starts are witnessed
 * through the log: a LogCapture opened before the first launch collects the lines that the tests
 * count. The later tests share a fixture that installs graphics settings and alters the
 * process-wide caps, so results depend on what was set just before RecreateUpdateManager,
 * UpdateWorkerProperties or NeedsUpdateManagerRebuild is called. Hand-over counts are read after
 * FlushAndWait, once the manager has caught up.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/settings/GraphicsSettings.h"
#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/TextureFormat.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/gi/EnlightenRuntimeManager.h"
#include "lighting/gi/GITextureFormats.h"
#include "lighting/gi/HLRTManager.h"
#include "lighting/gi/HLRTThreadGroup.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/managers/GameManager.h"
#include "support/LogCapture.h"

namespace
{
// Each task runs once: it notes the thread's name and index, dawdles so an early return of
// Execute would show, then reports that no work remains.
class RecordingWorker : public Enlighten::TaskWorker
{
public:
    bool ProcessNextTask(int32_t threadIndex) override
    {
        // A Linux thread name takes at most 16 bytes with its terminator; "EnlightenWorker" has 15
        // characters and just fits.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Several threads push into the same two vectors, so the lock is needed. Taking it after
        // the sleep lets the sleeps overlap instead of queueing behind one another.
        std::lock_guard<std::mutex> lock(m_Lock);
        names.emplace_back(name);
        indices.push_back(threadIndex);
        return false;
    }
    std::mutex m_Lock;
    std::vector<std::string> names;
    std::vector<int32_t> indices;
};

// The tasks share one worker and differ in their last field alone, 0 to count - 1. They hold its
// bare address, so the worker must outlive the Execute call that uses them. A negative count would
// become a huge size in the cast.
std::vector<Enlighten::ThreadGroupTask> MakeTasks(Enlighten::TaskWorker& worker, int32_t count)
{
    std::vector<Enlighten::ThreadGroupTask> tasks(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        tasks[size_t(i)] = Enlighten::ThreadGroupTask{&worker, nullptr, i};
    return tasks;
}
} // namespace

TEST(HLRTThreadGroup, ExecuteRunsOneTaskPerThreadAndReturnsAfterAll)
{
    LogCapture console;
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    EXPECT_EQ(group->GetNumThreads(), 3);
    group->Shutdown(); // never launched: nothing to stop
    group->Launch();
    group->Launch(); // the first set of threads is stopped before the second starts

    // The second round uses the group again with no Launch in between, which shows that its
    // threads survive a finished batch.
    for (int round = 0; round < 2; ++round)
    {
        // A fresh worker per round starts with empty vectors, so the size of 3 below counts this
        // round's tasks alone.
        RecordingWorker worker;
        std::vector<Enlighten::ThreadGroupTask> tasks = MakeTasks(worker, 3);
        group->Execute(tasks.data(), "step");
        std::lock_guard<std::mutex> lock(worker.m_Lock);
        ASSERT_EQ(worker.indices.size(), 3u) << "round " << round;
        // Threads finish in no fixed order; 2, 0, 1 is as valid as 0, 1, 2, so the indices are
        // sorted before the comparison.
        std::sort(worker.indices.begin(), worker.indices.end());
        EXPECT_EQ(worker.indices, (std::vector<int32_t>{0, 1, 2}));
        for (const std::string& name : worker.names)
            EXPECT_EQ(name, "EnlightenWorker");
    }
    group->Release();

    const std::vector<std::string> lines = console.Lines();
    int setups = 0, threadLines = 0;
    for (const std::string& line : lines)
    {
        setups += line == "Setting up 3 worker threads for Enlighten.\n";
        // rfind with position 0 can match at the very start of the line and nowhere else, which
        // makes it a prefix test.
        threadLines += line.rfind("  Thread -> id: ", 0) == 0 && line.find(" -> priority: 1 \n") != std::string::npos;
    }
    // Two launches of three threads give 2 setup lines and 2 × 3 = 6 thread lines. The early
    // Shutdown and both Execute rounds must add none.
    EXPECT_EQ(setups, 2);
    EXPECT_EQ(threadLines, 6);
}

TEST(HLRTThreadGroup, TheKitsWorkerLaunchesTheGroupOnItsThread)
{
    LogCapture console;
    Enlighten::UpdateManagerProperties properties;
    // The test itself calls neither Launch nor Release on this group, so the single setup line
    // counted at the end has to come from the manager's own launch.
    properties.m_ThreadGroup = HLRTThreadGroup::Create(2);
    HLRTManager* manager = Geo::GeoNew<HLRTManager>(properties);
    manager->Update();
    manager->FlushAndWait();
    manager->StopWorker();
    manager->Release();
    int setups = 0;
    for (const std::string& line : console.Lines())
        setups += line == "Setting up 2 worker threads for Enlighten.\n";
    EXPECT_EQ(setups, 1);
}

TEST(HLRTManager, EverySystemIsAnAtlasedSystemThatGivesBackItsReferences)
{
    HLRTManager* manager = Geo::GeoNew<HLRTManager>(Enlighten::UpdateManagerProperties());
    Enlighten::CpuSystem* system = manager->CreateSystemObject();
    // The cast yields null if the object is of another type, and the ASSERT then stops the test
    // before the binding is touched.
    AtlasedSystem* atlased = dynamic_cast<AtlasedSystem*>(system);
    ASSERT_NE(atlased, nullptr);
    EXPECT_EQ(atlased->atlasBinding, nullptr);
    AtlasTextures atlas;
    // Deleting one bound system must give back two references, 4 - 2 = 2. The count thus stays
    // above zero while this stack object lives.
    atlas.referenceCount = 4;
    atlased->atlasBinding = &atlas;
    Geo::GeoDelete(system);
    EXPECT_EQ(atlas.referenceCount.load(), 2);
    Geo::GeoDelete(manager->CreateSystemObject()); // unbound: touches nothing
    manager->Release();
}

namespace
{
// Fixture for tests that depend on process-wide state: the graphics caps, the chosen GI texture
// format and the manager slots. Whatever SetUp or a helper changes in the caps is undone in
// TearDown, so that later tests in the same process start from the original caps.
class GIUpdateManagerWorld : public lightingtest::LightingWorld
{
protected:
    void SetUp() override
    {
        LightingWorld::SetUp();
        // A full copy, taken before the tier is overwritten on the next line. Tier 0 is also the
        // tier that SetUsage edits, so the two must agree.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().shaderHardwareTier = 0;
        m_Graphics = Make<GraphicsSettings>();
        SetGameManagerByIndex(kGraphicsSettingsIndex, m_Graphics);
    }
    void TearDown() override
    {
        SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        // The format was picked from the altered caps, so it has to be picked again once they are
        // restored; otherwise a test's choice would leak into the next.
        SelectGITextureFormat();
        LightingWorld::TearDown();
    }
    // Copies the tier, changes one field and writes the copy back, so the tier's other settings
    // keep their values. The percentage is passed on unclamped, which lets a test try 150 or -20.
    void SetUsage(int32_t percent)
    {
        TierGraphicsSettings tier = m_Graphics->GetTierSettings(0);
        tier.realtimeGICPUUsage = percent;
        m_Graphics->SetTierSettings(0, tier);
    }
    LightmapSettings* MakeLightmapSettings()
    {
        LightmapSettings* settings = Make<LightmapSettings>();
        SetGameManagerByIndex(kLightmapSettingsIndex, settings);
        return settings;
    }
    // Changing the cap is not enough by itself: the format is chosen by the call that follows, so
    // the order of these two lines matters.
    void SetRgb9e5Support(bool supported)
    {
        GetGraphicsCaps().textureFormatSupported[kTexFormatRGB9e5Float] = supported;
        SelectGITextureFormat();
    }

    GraphicsCaps m_SavedCaps;
    GraphicsSettings* m_Graphics = nullptr;
};
} // namespace

TEST_F(GIUpdateManagerWorld, WorkerThreadCountFollowsTheTiersUsage)
{
    // The product is cut, not rounded, then held between 1 and the processor count: 25% of 6 is
    // 1.5 and gives 1, 75% of 15 is 11.25 and gives 11, 150% of 4 is held at 4, and 0% or -20%
    // still gives 1.
    const struct
    {
        int32_t usage, processors, threads;
    } cases[] = {
        {0, 8, 1}, {100, 8, 8}, {25, 6, 1}, {50, 4, 2}, {50, 2, 1}, {150, 4, 4}, {-20, 4, 1}, {75, 15, 11},
    };
    for (const auto& c : cases)
    {
        SetUsage(c.usage);
        EXPECT_EQ(CalculateWorkerThreadCount(c.processors), c.threads) << c.usage << "% of " << c.processors;
    }
    SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
    EXPECT_EQ(CalculateWorkerThreadCount(8), 1) << "without graphics settings";
}

TEST_F(GIUpdateManagerWorld, PropertiesFollowTheLightmapsModeAndIrradianceFormat)
{
    LogCapture console;
    LightmapSettings* settings = MakeLightmapSettings();
    SetUsage(50);
    // The rows flip both inputs at once: the lightmaps mode decides the solve type, and RGB9e5
    // support decides the irradiance format, 5 with it and 6 without.
    const struct
    {
        int32_t mode;
        bool rgb9e5;
        int32_t solveType, irradianceFormat;
    } cases[] = {{kDirectionalLightmapsMode, true, 1, 5}, {0, false, 0, 6}};
    for (const auto& c : cases)
    {
        settings->SetLightmapsMode(c.mode);
        SetRgb9e5Support(c.rgb9e5);
        // 50% of 8 processors is 4, the count expected of both the group and the runtime after the
        // build.
        EnlightenRuntimeManager runtime(8);
        EXPECT_EQ(runtime.GetWorkerThreadCount(), 1) << "1 until built";
        runtime.RecreateUpdateManager();
        ASSERT_NE(runtime.GetUpdateManager(), nullptr);
        const Enlighten::UpdateManagerProperties& p = runtime.GetUpdateManager()->GetProperties();
        EXPECT_EQ(p.m_SolveType, c.solveType);
        EXPECT_EQ(p.m_IrradianceOutputFormat, c.irradianceFormat);
        EXPECT_EQ(p.m_CubemapOutputFormat, 0);
        EXPECT_EQ(p.m_OutputFormatByteOrder, 1);
        EXPECT_EQ(p.m_InputLightingPrecisionHint, 0);
        EXPECT_FALSE(p.m_UseEntireProbeSetSolver);
        EXPECT_FALSE(p.m_UseProbeSetLod);
        EXPECT_EQ(p.m_WorkerThreadAffinity, -1);
        ASSERT_NE(p.m_ThreadGroup, nullptr);
        EXPECT_EQ(p.m_ThreadGroup->GetNumThreads(), 4);
        EXPECT_EQ(runtime.GetWorkerThreadCount(), 4);
        EXPECT_FALSE(runtime.NeedsUpdateManagerRebuild());
    }
}

TEST_F(GIUpdateManagerWorld, UsageModeOrFormatChangesAskForARebuild)
{
    LogCapture console;
    LightmapSettings* settings = MakeLightmapSettings();
    SetRgb9e5Support(true);
    SetUsage(100);
    EnlightenRuntimeManager runtime(4);
    runtime.RecreateUpdateManager();
    EXPECT_FALSE(runtime.NeedsUpdateManagerRebuild());

    SetUsage(50);
    EXPECT_TRUE(runtime.NeedsUpdateManagerRebuild()) << "4 threads to 2";
    // Undoing the previous change first leaves one difference from the built manager, so the next
    // check has a single cause.
    SetUsage(100);
    settings->SetLightmapsMode(0);
    EXPECT_TRUE(runtime.NeedsUpdateManagerRebuild()) << "lightmaps mode";
    settings->SetLightmapsMode(kDirectionalLightmapsMode);
    // This change is left in place, so the rebuild below has to pick up format 6 and then report
    // that nothing differs any more.
    SetRgb9e5Support(false);
    EXPECT_TRUE(runtime.NeedsUpdateManagerRebuild()) << "irradiance format";

    HLRTManager* old = runtime.GetUpdateManager();
    runtime.RecreateUpdateManager();
    EXPECT_NE(runtime.GetUpdateManager(), nullptr);
    EXPECT_FALSE(runtime.NeedsUpdateManagerRebuild());
    EXPECT_EQ(runtime.GetUpdateManager()->GetProperties().m_IrradianceOutputFormat, 6);
    EXPECT_TRUE(runtime.GetEnvironmentHash() == Hash128()) << "the environment is sent again";
    (void)old;
}

TEST_F(GIUpdateManagerWorld, WorkerPropertiesReachTheKitOncePerChange)
{
    LogCapture console;
    LightmapSettings* settings = MakeLightmapSettings();
    GISettings& gi = settings->GetWritableGISettings();
    gi.m_BounceScale = 0.5f;
    gi.m_IndirectOutputScale = 2.0f;
    gi.m_TemporalCoherenceThreshold = 0.25f;

    EnlightenRuntimeManager runtime(2);
    // Before the first build these are the runtime's own starting values: the bounce scale is 0.9
    // although the settings already say 0.5.
    const Enlighten::UpdateManagerWorkerProperties& initial = runtime.GetWorkerProperties();
    EXPECT_EQ(initial.m_MaxOutstandingUpdates, 1);
    EXPECT_FLOAT_EQ(initial.m_BounceScale, 0.9f);
    EXPECT_FLOAT_EQ(initial.m_Reserved5, 0.0625f);
    EXPECT_EQ(initial.m_Flags, 60);

    // Building hands the properties over once. The two unforced calls after it find nothing
    // changed, so the counter stays at 1.
    runtime.RecreateUpdateManager(); // forced hand-over
    runtime.UpdateWorkerProperties(false);
    runtime.UpdateWorkerProperties(false);
    HLRTManager& kit = *runtime.GetUpdateManager();
    kit.FlushAndWait();
    EXPECT_EQ(kit.GetWorkerPropertiesHandOvers(), 1);
    const Enlighten::UpdateManagerWorkerProperties handed = kit.GetWorkerProperties();
    EXPECT_EQ(handed.m_MaxOutstandingUpdates, 2);
    EXPECT_FLOAT_EQ(handed.m_BounceScale, 0.5f);
    EXPECT_FLOAT_EQ(handed.m_IndirectOutputScale, 2.0f);
    EXPECT_FLOAT_EQ(handed.m_TemporalCoherenceThreshold, 0.25f);
    EXPECT_FLOAT_EQ(handed.m_Reserved5, 0.2f);
    EXPECT_FLOAT_EQ(handed.m_Reserved6, 1.0f);
    EXPECT_FLOAT_EQ(handed.m_Reserved7, 0.0f);

    // The new scale makes the unforced call hand over, 2, and the forced call does so again with
    // equal values, 3.
    settings->GetWritableGISettings().m_BounceScale = 0.75f;
    runtime.UpdateWorkerProperties(false);
    runtime.UpdateWorkerProperties(true);
    kit.FlushAndWait();
    EXPECT_EQ(kit.GetWorkerPropertiesHandOvers(), 3);
    EXPECT_FLOAT_EQ(kit.GetWorkerProperties().m_BounceScale, 0.75f);

    // With no lightmap settings the scales and the threshold fall back to 1. That differs from the
    // 0.75, 2 and 0.25 handed over before, so even an unforced call raises the counter to 4.
    SetGameManagerByIndex(kLightmapSettingsIndex, nullptr);
    runtime.UpdateWorkerProperties(false);
    kit.FlushAndWait();
    EXPECT_EQ(kit.GetWorkerPropertiesHandOvers(), 4);
    const Enlighten::UpdateManagerWorkerProperties bare = kit.GetWorkerProperties();
    EXPECT_FLOAT_EQ(bare.m_BounceScale, 1.0f);
    EXPECT_FLOAT_EQ(bare.m_IndirectOutputScale, 1.0f);
    EXPECT_FLOAT_EQ(bare.m_TemporalCoherenceThreshold, 1.0f);
}
