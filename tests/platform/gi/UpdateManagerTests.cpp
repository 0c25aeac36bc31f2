// The kit's update manager: queued commands run in order on its own thread, FlushAndWait
// waits for them, the outstanding-update limit, the thread group's parallel step, and the
// solve's inputs (environment, lights, albedo, output scale) in the irradiance and probe outputs.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include "MemoryGeoStream.h"
#include "datatools/GIDataWriter.h"
#include "gi/UpdateManager.h"

namespace
{
using namespace Enlighten;

// The top five bits are an exponent with bias 15 shared by three 9-bit channels, red in the lowest
// bits. An exponent field of 16 with a channel of 256 gives 256 x 2^(16 - 24) = 1.
float DecodeRgb9e5Channel(uint32_t packed, int channel)
{
    const int exponent = int(packed >> 27) - 15 - 9;
    return float((packed >> (9 * channel)) & 511u) * std::ldexp(1.0f, exponent);
}

// Lets the solve write into a vector that belongs to the test, so that vector must outlive the
// updater and keep its size. Release deletes the object, which therefore has to come from new.
class TestUpdater : public IGpuTextureUpdater
{
public:
    TestUpdater(std::vector<uint8_t>& texels, int32_t pitch, int32_t format, int& releases)
        : m_Texels(texels), m_Pitch(pitch), m_Format(format), m_Releases(releases)
    {
    }
    void Release() override
    {
        ++m_Releases;
        delete this;
    }
    void* GetTextureDataPointer() const override { return m_Texels.data(); }
    int32_t GetRowPitch() const override { return m_Pitch; }
    // Accepts just the one format it was made with, so the output has to be written in that
    // format.
    bool IsOutputFormatSupported(int32_t format) const override { return format == m_Format; }

private:
    std::vector<uint8_t>& m_Texels;
    int32_t m_Pitch;
    int32_t m_Format;
    int& m_Releases;
};

// Owns its updater and releases it before deleting itself, so each texture released adds exactly
// one to the test's count.
class TestTexture : public IGpuTexture
{
public:
    explicit TestTexture(IGpuTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override
    {
        m_Updater->Release();
        delete this;
    }
    IGpuTextureUpdater* GetTextureUpdater() const override { return m_Updater; }

private:
    IGpuTextureUpdater* m_Updater;
};

// A thread group of real threads, each running its task when Execute hands it over.
class TestThreadGroup : public IThreadGroup
{
public:
    TestThreadGroup(int32_t threads, std::atomic<int>& launches, std::atomic<int>& tasksRun)
        : m_Count(threads), m_Launches(launches), m_TasksRun(tasksRun)
    {
    }
    void Release() override { delete this; }
    void Launch() override { ++m_Launches; }
    void Shutdown() override {}
    int32_t GetNumThreads() const override { return m_Count; }
    // Expects one task for each thread. All threads are joined before it returns, so the work is
    // complete when the caller goes on.
    void Execute(ThreadGroupTask* tasks, const char*) override
    {
        std::vector<std::thread> threads;
        for (int32_t i = 0; i < m_Count; ++i)
            threads.emplace_back([this, task = tasks[i]] {
                ++m_TasksRun;
                RunThreadGroupTask(task);
            });
        for (std::thread& t : threads)
            t.join();
    }

private:
    int32_t m_Count;
    std::atomic<int>& m_Launches;
    std::atomic<int>& m_TasksRun;
};

// Sets the first byte only. On a little-endian machine this equals a hash whose first word is that
// small number, so Guid(1) names the system made by LoadSystem(1).
Geo::GeoGuid Guid(uint8_t first)
{
    Geo::GeoGuid guid;
    guid.bytes[0] = first;
    return guid;
}

class UpdateManagerTest : public testing::Test
{
protected:
    // A system of 2 × 2 output texels with two sample points around (1, 0, 0).
    void LoadSystem(uint8_t id)
    {
        gidata::System system;
        system.hash.u64[0] = id;
        system.samplePoints = {{{0, 0, 0}, {0, 1, 0}}, {{2, 0, 0}, {0, 1, 0}}};
        system.outputWidth = 2;
        system.outputHeight = 2;
        MemoryGeoStream iws(gidata::InputWorkspaceChunk(system));
        MemoryGeoStream rsc(gidata::SystemCoreChunk(system));
        // The records stay in the fixture because the managers' systems and solution spaces are
        // built on them. They are freed in TearDown, after the test body has ended and its manager
        // is gone.
        workspaces.push_back(ReadInputWorkspace(iws, kAllSections));
        cores.push_back(ReadRadSystemCore(rsc, 4));
    }
    void TearDown() override
    {
        for (InputWorkspace* w : workspaces)
            FreeInputWorkspace(w);
        for (RadSystemCore* c : cores)
            FreeRadSystemCore(c);
    }

    std::vector<InputWorkspace*> workspaces;
    std::vector<RadSystemCore*> cores;
};

TEST_F(UpdateManagerTest, CommandsRunInOrderOnTheWorkerAndFlushWaitsForThem)
{
    // The braces matter: with round brackets this line would declare a function and not a manager.
    MultithreadCpuUpdateManager manager{UpdateManagerProperties()};
    // Neither vector has a lock. Only the worker writes to them, and this thread reads them only
    // after FlushAndWait has returned.
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 50; ++i)
        manager.EnqueueCommand([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    manager.FlushAndWait();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_NE(threads[0], std::this_thread::get_id());

    manager.StopWorker();
    EXPECT_FALSE(manager.IsWorkerRunning());
    bool ranHere = false;
    // Once the worker has stopped, a command runs on the calling thread before EnqueueCommand
    // returns, so the flag can be checked with no wait.
    manager.EnqueueCommand([&] { ranHere = std::this_thread::get_id() == threads[0] ? false : true; });
    EXPECT_TRUE(ranHere);
    manager.FlushAndWait(); // returns at once without a worker
}

TEST_F(UpdateManagerTest, OutstandingUpdatesStopAtTheLimit)
{
    MultithreadCpuUpdateManager manager{UpdateManagerProperties()};
    std::promise<void> gate;
    // A shared future can be copied into the command, while a plain future could only be moved.
    std::shared_future<void> opened = gate.get_future().share();
    // Commands run in order, so this one blocks the worker and keeps the next update outstanding
    // while it is counted. Without it the worker could finish the update before the check.
    manager.EnqueueCommand([opened] { opened.wait(); });
    // The blocking command is waiting in the queue, but only updates count towards the limit.
    EXPECT_FALSE(manager.IsUpdateQueueFull());
    manager.Update();
    EXPECT_TRUE(manager.IsUpdateQueueFull());
    manager.Update(); // not queued: the limit is 1
    EXPECT_EQ(manager.GetOutstandingUpdates(), 1);
    // The gate must open before the flush, which would otherwise wait forever for the blocked
    // worker.
    gate.set_value();
    manager.FlushAndWait();
    EXPECT_EQ(manager.GetOutstandingUpdates(), 0);
    EXPECT_FALSE(manager.IsUpdateQueueFull());
}

TEST_F(UpdateManagerTest, TheSolveShowsEveryInput)
{
    // Declared before the manager so that the counters outlive it and the threads that write to
    // them.
    std::atomic<int> launches{0}, tasksRun{0};
    UpdateManagerProperties properties;
    properties.m_SolveType = 1; // directional: both outputs
    properties.m_ThreadGroup = new TestThreadGroup(3, launches, tasksRun);
    MultithreadCpuUpdateManager manager(properties);

    int releases = 0;
    // Each output is 2 x 2 texels of 4 bytes, which makes the row pitch of 8 given below. Both
    // outer vectors get their full size now, as the updaters keep references to the inner ones.
    std::vector<std::vector<uint8_t>> irradiance(2, std::vector<uint8_t>(2 * 2 * 4, 0));
    std::vector<std::vector<uint8_t>> directionality(2, std::vector<uint8_t>(2 * 2 * 4, 0));
    std::vector<SystemSolutionSpace*> spaces;
    // Four RGBA texels: white, a red of 128, green and black. The checks below find each of them
    // again in the output.
    const uint8_t albedoTexels[16] = {255, 255, 255, 255, 128, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 255};
    std::vector<std::vector<uint8_t>> albedoMemory;
    for (uint8_t id = 0; id < 2; ++id)
    {
        LoadSystem(uint8_t(id + 1));
        CpuSystem* system = manager.AllocateSystem(workspaces.back(), nullptr, 1);
        ASSERT_NE(system, nullptr);
        SystemSolutionSpace* space = manager.AllocateSystemSolutionSpace(
            cores.back(), new TestTexture(new TestUpdater(irradiance[id], 8, kOutputFormatRgb9e5, releases)),
            new TestTexture(new TestUpdater(directionality[id], 8, kOutputFormatRgba8, releases)), 5);
        // The solution space is attached before the system is added, so the manager never holds
        // the system without its outputs.
        system->solutionSpace = space;
        spaces.push_back(space);
        EXPECT_TRUE(manager.AddSystem(system));
        EXPECT_TRUE(manager.HasSystem(system->guid));

        // Growing the outer vector moves the inner ones but not their heap blocks, so the albedo
        // buffers made in earlier rounds stay where they are.
        albedoMemory.emplace_back(CalcAlbedoBufferSize(workspaces.back(), 2, 2) + 16);
        AlbedoBuffer* albedo = CreateAlbedoBuffer(workspaces.back(), 2, 2, albedoMemory.back().data());
        ASSERT_TRUE(InitialiseAlbedoBufferFromTexture(albedoTexels, 2, 2, albedo));
        manager.SetSystemAlbedoData(system->guid, SystemAlbedoData{albedo, nullptr});
        // The environment is named here before it exists; the data for this GUID is supplied after
        // the loop and is found when the update runs.
        manager.SetSystemEnvironment(system->guid, Guid(0xEE));
    }
    EXPECT_EQ(manager.AllocateSystem(nullptr, nullptr, 1), nullptr);

    // An environment of mean (0.25, 0.5, 0) and a directional light of (0.25, 0, 0.5).
    std::vector<float> cube(6 * 2 * 2 * 4);
    // Red alternates between 0 and 0.5 over the 24 texels, so the expected 0.25 comes only from
    // averaging and not from any single texel.
    for (size_t i = 0; i < cube.size() / 4; ++i)
    {
        cube[i * 4 + 0] = (i % 2) ? 0.5f : 0.0f;
        cube[i * 4 + 1] = 0.5f;
        cube[i * 4 + 3] = 1.0f;
    }
    manager.SetEnvironment(Guid(0xEE), 2, cube.data());
    InputLight sun;
    sun.colour[0] = 0.25f;
    sun.colour[2] = 0.5f;
    manager.UpdateLight(Guid(0x51), sun);
    // A point light whose range ends before the systems' centre (1, 0, 0) adds nothing.
    InputLight point;
    point.type = kInputLightPoint;
    point.position[0] = 10.0f;
    // The light is 9 units from the centre with a range of 5. Its red of 100 would swamp the
    // expected values if it were counted.
    point.range = 5.0f;
    point.colour[0] = 100.0f;
    BuildDefaultInputLightFalloffTable(point.falloff);
    manager.UpdateLight(Guid(0x52), point);
    UpdateManagerWorkerProperties worker;
    worker.m_IndirectOutputScale = 2.0f;
    manager.SetWorkerProperties(worker);
    // The inputs and the output scale are all set before this call, so a single update has to pick
    // them all up.
    manager.Update();
    manager.FlushAndWait();

    EXPECT_EQ(launches.load(), 1);
    // One task for each of the three threads: the group was run once for the whole update and not
    // once for each of the two systems.
    EXPECT_EQ(tasksRun.load(), 3);
    // The light that is out of range is still registered; it is left out only when its
    // contribution is worked out.
    EXPECT_EQ(manager.GetLightCount(), 2);
    for (int id = 0; id < 2; ++id)
    {
        uint32_t texel[4];
        std::memcpy(texel, irradiance[size_t(id)].data(), 16);
        // S = (0.5, 0.5, 0.5); × 2 × albedo.
        EXPECT_NEAR(DecodeRgb9e5Channel(texel[0], 0), 1.0f, 1e-3f);
        EXPECT_NEAR(DecodeRgb9e5Channel(texel[0], 2), 1.0f, 1e-3f);
        // 0.5 x 2 x 128/255 is about 0.502. With nine bits a channel, values just above 0.5 lie
        // 1/512 apart, hence the wider tolerance.
        EXPECT_NEAR(DecodeRgb9e5Channel(texel[1], 0), 128.0f / 255.0f, 2e-3f);
        EXPECT_EQ(DecodeRgb9e5Channel(texel[1], 1), 0.0f);
        EXPECT_NEAR(DecodeRgb9e5Channel(texel[2], 1), 1.0f, 1e-3f);
        // Looks at the 27 channel bits alone, because with all channels at zero every exponent
        // means black.
        EXPECT_EQ(texel[3] & 0x7FFFFFFu, 0u);
        for (int t = 0; t < 4; ++t)
        {
            EXPECT_EQ(directionality[size_t(id)][size_t(t) * 4 + 0], 128);
            EXPECT_EQ(directionality[size_t(id)][size_t(t) * 4 + 3], 255);
        }
    }

    // Without the light only the environment is left.
    manager.RemoveLight(Guid(0x51));
    manager.Update();
    manager.FlushAndWait();
    uint32_t first;
    std::memcpy(&first, irradiance[0].data(), 4);
    // The environment's red of 0.25 x the scale 2 x the white albedo gives 0.5. Blue came from the
    // light alone and drops to zero.
    EXPECT_NEAR(DecodeRgb9e5Channel(first, 0), 0.5f, 1e-3f);
    EXPECT_EQ(DecodeRgb9e5Channel(first, 2), 0.0f);

    manager.RemoveSystem(Guid(1), 0);
    EXPECT_FALSE(manager.HasSystem(Guid(1)));
    manager.ReleaseSystemSolutionSpaces(spaces.data(), int32_t(spaces.size()), 1);
    // Two solution spaces with two textures each, and every texture releases its updater once.
    EXPECT_EQ(releases, 4);
}

TEST_F(UpdateManagerTest, ProbeSetsHoldTheSumInTheirConstantTerms)
{
    MultithreadCpuUpdateManager manager{UpdateManagerProperties()};
    gidata::ProbeSet source;
    source.hash.u64[0] = 7;
    source.positions = {{0, 0, 0, 1}, {4, 0, 0, 1}};
    MemoryGeoStream rpc(gidata::ProbeSetCoreChunk(source));
    RadProbeSetCore* core = ReadRadProbeSetCore(rpc, kAllSections);
    ASSERT_NE(core, nullptr);
    const float positions[8] = {0, 0, 0, 1, 4, 0, 0, 1};
    // 27 floats a probe: nine coefficients for each of three channels. The fill of -1 makes an
    // entry that was never written differ from the zeros expected below.
    std::vector<float> sh(2 * 27, -1.0f);
    EXPECT_EQ(manager.AllocateProbeSet(core, 0, positions, 9, sh.data(), 10), nullptr); // output too small
    // The last argument counts bytes: the two probes need 54 floats, or 216 bytes, where the call
    // above offered 10.
    ProbeSet* probeSet = manager.AllocateProbeSet(core, 0, positions, 9, sh.data(), sh.size() * sizeof(float));
    ASSERT_NE(probeSet, nullptr);
    EXPECT_TRUE(manager.AddProbeSet(probeSet));
    // A point light at (2, 0, 0), the probes' centre, with range 4: full falloff there.
    InputLight point;
    point.type = kInputLightPoint;
    point.position[0] = 2.0f;
    point.range = 4.0f;
    point.colour[1] = 0.75f;
    BuildDefaultInputLightFalloffTable(point.falloff);
    manager.UpdateLight(Guid(3), point);
    manager.Update();
    manager.FlushAndWait();
    // Coefficients are stored channel by channel, so only index 9 of the first probe and index 36
    // of the second hold the green 0.75. That value is exact in binary, which allows comparing for
    // equality.
    for (int probe = 0; probe < 2; ++probe)
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(sh[size_t(probe * 27 + channel * 9 + i)], i == 0 && channel == 1 ? 0.75f : 0.0f);
    EXPECT_EQ(probeSet->outputVersion.load(), 1);
    // With the worker stopped, nothing on its thread can still be using the core when it is freed
    // below.
    manager.StopWorker();
    manager.RemoveProbeSet(probeSet->guid, 0);
    FreeRadProbeSetCore(core);
}

TEST(InputLightFalloff, SamplesAlongTheRange)
{
    InputLightFalloffTable table;
    BuildDefaultInputLightFalloffTable(table);
    // Replaces the default curve with a straight line from 1 at the first entry to 0 at the
    // sixteenth, so the expected results can be worked out by hand.
    for (int i = 0; i < 16; ++i)
        table.values[i] = 1.0f - float(i) / 15.0f;
    EXPECT_FLOAT_EQ(SampleInputLightFalloff(table, 0.0f), 1.0f);
    // Half the range falls at position 7.5, between entry 7 (8/15) and entry 8 (7/15), and
    // blending the two gives 0.5.
    EXPECT_NEAR(SampleInputLightFalloff(table, 0.5f), 0.5f, 1e-6f);
    // The end of the range falls exactly on the last entry, and blending must not reach for one
    // after it.
    EXPECT_FLOAT_EQ(SampleInputLightFalloff(table, 1.0f), 0.0f);
    EXPECT_EQ(SampleInputLightFalloff(table, 1.5f), 0.0f);
    // NaN fails every ordered comparison, so a guard that only asks whether the distance is too
    // large would let it through to the table index.
    EXPECT_EQ(SampleInputLightFalloff(table, NAN), 0.0f);

    InputLight spot;
    spot.type = kInputLightSpot;
    spot.range = 10.0f;
    spot.coneAngle = 0.5f;
    spot.colour[0] = 1.0f;
    spot.falloff = table;
    float out[3];
    const float ahead[3] = {0, 0, 5};
    // This point is as far from the light as the one ahead, 5 of a range of 10, so only the cone
    // can make the result 0.
    const float aside[3] = {5, 0, 0};
    EvaluateInputLight(spot, ahead, out);
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);
    EvaluateInputLight(spot, aside, out);
    EXPECT_EQ(out[0], 0.0f);
}
} // namespace

namespace
{
// A system that keeps its output pending until it is let go.
class HeldSystem : public CpuSystem
{
public:
    // Counts every commit but passes it on only when allowed. Without the call to the base the
    // output stays pending in the solution space.
    void CommitOutput() override
    {
        ++commits;
        if (letGo)
            CpuSystem::CommitOutput();
    }
    bool letGo = false;
    int commits = 0;
};

class HoldingManager : public BaseUpdateManager
{
public:
    using BaseUpdateManager::BaseUpdateManager;
    // Makes every system of this manager a HeldSystem, which is what allows the test to cast the
    // result of AllocateSystem.
    CpuSystem* CreateSystemObject() override { return Geo::GeoNew<HeldSystem>(); }
};
} // namespace

TEST_F(UpdateManagerTest, SolvesCommitThroughTheSystemAndEachOutputIsValidOnceWritten)
{
    // Non-directional: the directionality output is never written nor valid.
    HoldingManager manager{UpdateManagerProperties()};
    LoadSystem(1);
    int releases = 0;
    // Filled with 7 so that bytes that were never written can be told from a written result, even
    // a black one.
    std::vector<uint8_t> irradiance(2 * 2 * 4, 7), directionality(2 * 2 * 4, 7);
    HeldSystem* system = static_cast<HeldSystem*>(manager.AllocateSystem(workspaces.back(), nullptr, 1));
    ASSERT_NE(system, nullptr);
    SystemSolutionSpace* space = manager.AllocateSystemSolutionSpace(
        cores.back(), new TestTexture(new TestUpdater(irradiance, 8, kOutputFormatRgba8, releases)),
        new TestTexture(new TestUpdater(directionality, 8, kOutputFormatRgba8, releases)), 6);
    system->solutionSpace = space;
    ASSERT_TRUE(manager.AddSystem(system));
    EXPECT_FALSE(system->IsInputLightingComputed());
    EXPECT_TRUE(system->HasInputLighting());

    // This manager does the solve before Update returns, so the checks follow without a flush.
    manager.Update();
    EXPECT_EQ(system->commits, 1);
    EXPECT_TRUE(space->outputPending) << "held back by the system";
    EXPECT_EQ(irradiance, std::vector<uint8_t>(16, 7));
    EXPECT_FALSE(IsOutputTextureValid(*space, 0));
    // The lighting counts as computed although the output is still held back: the two states are
    // tracked apart.
    EXPECT_TRUE(system->IsInputLightingComputed());

    // Commits the space directly, going round the system that holds it back. The result tells
    // whether anything was pending, so a second call gives false.
    EXPECT_TRUE(CommitSolutionSpace(*space));
    EXPECT_FALSE(CommitSolutionSpace(*space)) << "nothing pending any more";
    EXPECT_TRUE(IsOutputTextureValid(*space, 0));
    EXPECT_FALSE(IsOutputTextureValid(*space, 1));
    EXPECT_FALSE(IsOutputTextureValid(*space, 2));
    EXPECT_NE(irradiance, std::vector<uint8_t>(16, 7));
    EXPECT_EQ(directionality, std::vector<uint8_t>(16, 7));

    // The input lighting of each sample point: the environment alone here.
    std::vector<float> cube(size_t(6) * 4, 0.0f);
    // Blue is 0.25 in all six texels, one for each face, so the environment's mean is 0.25 as
    // well.
    for (size_t i = 0; i < 6; ++i)
        cube[i * 4 + 2] = 0.25f;
    manager.SetEnvironment(Guid(0xEE), 1, cube.data());
    manager.SetSystemEnvironment(system->guid, Guid(0xEE));
    // Starts from a made-up non-null value, never dereferenced, to show that an unknown system
    // sets the pointer to null and does not just leave it alone.
    InputLightingCopy* copy = reinterpret_cast<InputLightingCopy*>(1);
    manager.CopyInputLighting(Guid(9), &copy);
    EXPECT_EQ(copy, nullptr) << "unknown system";
    // No Update has run since the environment was set, yet its blue is expected in the copy, so
    // the copy must not simply repeat the last solve's lighting.
    manager.CopyInputLighting(system->guid, &copy);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->pointCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(copy->lighting[i * 4 + 0], 0.0f);
        EXPECT_EQ(copy->lighting[i * 4 + 2], 0.25f);
        EXPECT_EQ(copy->lighting[i * 4 + 3], 1.0f);
    }
    // The copy belongs to the caller, who frees it with its own function.
    FreeInputLightingCopy(copy);

    // The system goes first because it still points to the solution space released on the next
    // line.
    manager.RemoveSystem(system->guid, 0);
    manager.ReleaseSystemSolutionSpaces(&space, 1, 1);
    EXPECT_EQ(releases, 2);
}
