#include <gtest/gtest.h>

#include <thread>

#include "gfx/GfxTestSupport.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/null/GfxDeviceNull.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/shell/TolvaFrameStats.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/services/PlayerGfxDevice.h"

namespace
{
// Null means that tracing is off; the traced device and the callbacks test it before they write.
std::vector<std::string>* gEvents = nullptr;
int gCreatedRenderer = 0;

// A recording device whose creation and destruction join the test's event list.
class TracedDevice : public GfxDeviceRecording
{
public:
    explicit TracedDevice(GfxDeviceRenderer renderer) : GfxDeviceRecording(kMemGfxDevice, renderer)
    {
        // Whether the texture map exists is noted at the moment of construction, since that order
        // could not be seen afterwards.
        if (gEvents != nullptr)
            gEvents->push_back(std::string("device made; texture map ") + (IsTextureIdMapCreated() ? "exists" : "missing"));
    }
    ~TracedDevice() override
    {
        if (gEvents != nullptr)
            gEvents->push_back("device destroyed");
    }
    bool SkipsFrameMaintenance() const override { return skipsMaintenance; }
    bool skipsMaintenance = true;
};

GfxDevice* CreateTracedDevice(int32_t renderer)
{
    // Kept so that a test can check which renderer the setup asked for, even when creation fails.
    gCreatedRenderer = renderer;
    return TOLVA_NEW(TracedDevice, kMemGfxDevice)(static_cast<GfxDeviceRenderer>(renderer));
}

GfxDevice* CreateNothing(int32_t renderer)
{
    gCreatedRenderer = renderer;
    return nullptr;
}

void OnInitializingGraphics()
{
    if (gEvents != nullptr)
        gEvents->push_back("beforeGfxDeviceCreation");
}

// The caps-ready list runs at the end of FinishDeviceCaps, which has set the deferred flags.
void OnGraphicsCapsReady()
{
    if (gEvents != nullptr)
        gEvents->push_back(std::string("graphicsCapsInitialized; deferred ") + (GetGraphicsCaps().hasDeferred ? "on" : "off"));
}

class GfxDeviceSetupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The requested mode and the caps are global and would otherwise carry over from the
        // previous test.
        SetRequestedGfxThreadingMode(kGfxThreadingModeNotSet);
        ResetGraphicsCaps();
        gEvents = nullptr;
        gCreatedRenderer = 0;
    }
    void TearDown() override
    {
        // Several tests end with their device still alive, so it is destroyed here, before the
        // override and the caps are reset.
        DestroyGfxDevice();
        SetGfxDeviceCreateOverride(nullptr);
        SetRequestedGfxThreadingMode(kGfxThreadingModeNotSet);
        ResetGraphicsCaps();
        gEvents = nullptr;
        ScopedShellHooks::s_Events = nullptr;
    }
};
}

TEST_F(GfxDeviceSetupTest, TheThreadingModeFollowsSwitchesSessionSettingsProcessorsAndRenderer)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> args;
        bool hasSettings;
        bool mtBaked;
        int processors;
        int32_t api;
        GfxThreadingMode mode;
        int32_t renderer;
    };
    // Without a switch, threading needs more than one processor and, where player settings exist,
    // the baked flag: the first row fails on the processors, the third on the flag. A switch
    // overrides that, with direct winning over st and st over mt. The OpenGL ES rows stay direct
    // even when mt is asked for, and batch mode makes renderer 4 non-threaded although eight
    // processors and the baked flag would allow threading.
    const Case cases[] = {
        {"baked, one processor", {"p"}, true, true, 1, kTolvaRenderingAPIMetal, kGfxThreadingModeDirect, 16},
        {"baked, four processors", {"p"}, true, true, 4, kTolvaRenderingAPIMetal, kGfxThreadingModeThreaded, 16},
        {"not baked", {"p"}, true, false, 8, kTolvaRenderingAPIMetal, kGfxThreadingModeDirect, 16},
        {"no settings", {"p"}, false, false, 8, kTolvaRenderingAPIMetal, kGfxThreadingModeThreaded, 16},
        {"mt on OpenGL ES 3", {"p", "-force-gfx-mt"}, false, false, 8, kTolvaRenderingAPIOpenGLES3, kGfxThreadingModeDirect, 11},
        {"mt on OpenGL ES 2", {"p", "-force-gfx-mt"}, false, false, 8, kTolvaRenderingAPIOpenGLES2, kGfxThreadingModeDirect, 8},
        {"mt on Metal", {"p", "-force-gfx-mt"}, false, false, 1, kTolvaRenderingAPIMetal, kGfxThreadingModeThreaded, 16},
        {"st on Metal", {"p", "-force-gfx-st"}, false, false, 8, kTolvaRenderingAPIMetal, kGfxThreadingModeNonThreaded, 16},
        {"direct and mt", {"p", "-force-gfx-mt", "-force-gfx-direct"}, false, false, 8, kTolvaRenderingAPIMetal, kGfxThreadingModeDirect, 16},
        {"st and mt", {"p", "-force-gfx-mt", "-force-gfx-st"}, false, false, 8, kTolvaRenderingAPIMetal, kGfxThreadingModeNonThreaded, 16},
        {"batch mode, renderer 4", {"p", "-batchmode"}, true, true, 8, kTolvaRenderingAPINone, kGfxThreadingModeNonThreaded, 4},
        {"batch mode, OpenGL ES", {"p", "-batchmode"}, true, true, 8, kTolvaRenderingAPIOpenGLES3, kGfxThreadingModeDirect, 11},
        {"mt on renderer 4", {"p", "-force-gfx-mt"}, false, false, 1, kTolvaRenderingAPINone, kGfxThreadingModeThreaded, 4},
    };
    SetGfxDeviceCreateOverride(&CreateTracedDevice);
    for (const Case& c : cases)
    {
        ScopedCommandLine commandLine(c.args);
        FixedProcessorCountPlatform platform(c.processors);
        RecordingGfxServices services;
        services.hasPlayerSettings = c.hasSettings;
        services.mtRenderingBaked = c.mtBaked;
        ScopedShellHooks shell(c.api);
        // Arguments without a switch leave the request as it is, so the previous row's switch
        // would still apply if it were not cleared here.
        SetRequestedGfxThreadingMode(kGfxThreadingModeNotSet);
        GetGfxThreadingModeFromArguments();

        GfxDevice* device = InitializeGfxDevice();
        ASSERT_NE(device, nullptr) << c.name;
        EXPECT_EQ(GetGfxThreadingMode(), c.mode) << c.name;
        EXPECT_EQ(gCreatedRenderer, c.renderer) << c.name;
        EXPECT_EQ(&GetGfxDevice(), device) << c.name;
        // Client modes put the device client in front of the real device.
        GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
        EXPECT_EQ(client != nullptr, c.mode != kGfxThreadingModeDirect) << c.name;
        // With a client in front, the real device is the one the client wraps; in direct mode the
        // two globals name the same object.
        EXPECT_EQ(&GetRealGfxDevice(), client != nullptr ? client->GetRealDevice() : device) << c.name;
        // Destroyed inside the loop, while this row's services, platform and shell hooks still
        // exist.
        DestroyGfxDevice();
    }
}

TEST_F(GfxDeviceSetupTest, SwitchesAreReadInTheirFixedOrderAndLeaveTheRequestAloneWhenAbsent)
{
    {
        // The switch is in capitals here and must still be recognised.
        ScopedCommandLine commandLine({"p", "-FORCE-GFX-ST"});
        GetGfxThreadingModeFromArguments();
        EXPECT_EQ(GetRequestedGfxThreadingMode(), kGfxThreadingModeNonThreaded);
    }
    ScopedCommandLine commandLine({"p"});
    GetGfxThreadingModeFromArguments();
    // The second command line has no threading switch, so the request made by the first is still
    // there.
    EXPECT_EQ(GetRequestedGfxThreadingMode(), kGfxThreadingModeNonThreaded);
}

TEST_F(GfxDeviceSetupTest, ARendererWithoutADeviceReturnsNullAndLeavesTheGlobalsUntouched)
{
    ScopedCommandLine commandLine({"p"});
    RecordingGfxServices services;
    ScopedShellHooks shell(kTolvaRenderingAPINone);
    // There is no create override and no switch for the null device, so no backend can supply a
    // device for this renderer.
    EXPECT_EQ(InitializeGfxDevice(), nullptr);
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_FALSE(IsRealGfxDevice());
    EXPECT_FALSE(IsTextureIdMapCreated());
    EXPECT_EQ(ScopedShellHooks::InitedCount(), 0);
    // A failed start must not have run any of the service steps, because nothing would undo them
    // later.
    EXPECT_TRUE(services.events.empty());
    // The player side still gets an object to call, so the loop does not need to test for a
    // missing device.
    EXPECT_NE(dynamic_cast<NullGfxDevice*>(&GetPlayerGfxDevice()), nullptr);

    // A failed creation puts the mode back as it was before the call.
    SetRequestedGfxThreadingMode(kGfxThreadingModeThreaded);
    SetGfxDeviceCreateOverride(&CreateNothing);
    EXPECT_EQ(InitializeGfxDevice(), nullptr);
    // The mode chosen during the attempt must not remain, or later code would act on a device that
    // was never made. Threaded is set beforehand so that a reset to some default would be noticed.
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    EXPECT_EQ(CreateGfxDeviceForRenderer(99, 0), nullptr);
    // The override is asked even for a number that is no known renderer, which shows that it comes
    // before the built-in choice.
    EXPECT_EQ(gCreatedRenderer, 99);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    SetGfxDeviceCreateOverride(nullptr);
    for (int32_t renderer : {2, 8, 11, 16, 17, 99})
        EXPECT_EQ(CreateGfxDevice(renderer), nullptr) << renderer;
}

TEST_F(GfxDeviceSetupTest, TheNullDeviceIsMadeForRendererFourOnlyWithItsSwitch)
{
    {
        ScopedCommandLine commandLine({"p"});
        // Renderer 4 alone is not enough. Without the switch the result is null, so a missing
        // backend does not silently turn into a device that draws nothing.
        EXPECT_EQ(CreateGfxDevice(kGfxRendererNull), nullptr);
    }
    ScopedCommandLine commandLine({"p", "-null-gfx-device"});
    ScopedShellHooks shell(kTolvaRenderingAPINone);
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<GfxDeviceNull*>(&GetRealGfxDevice()), nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
    // The shell is told exactly once that graphics is ready; in the failing test above the count
    // stays at 0.
    EXPECT_EQ(ScopedShellHooks::InitedCount(), 1);
}

TEST_F(GfxDeviceSetupTest, StartUpAndShutdownRunTheNeighboursStepsInOrder)
{
    RecordingGfxServices services;
    // Device, callbacks, services and shell write to the same list, so the comparison checks their
    // order across systems and not just within one.
    gEvents = &services.events;
    ScopedShellHooks::s_Events = &services.events;
    GlobalCallbacks::Get().beforeGfxDeviceCreation.Register(&OnInitializingGraphics);
    GlobalCallbacks::Get().graphicsCapsInitialized.Register(&OnGraphicsCapsReady);
    // Direct mode keeps the device on this thread, which the ownership checks further down rely
    // on.
    ScopedCommandLine commandLine({"p", "-force-gfx-direct"});
    services.physicalMemoryMB = 2048;
    GetGfxThreadingModeFromArguments();
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are filled in before the start because deferred support is derived from them on the
    // way, and the expected list contains "deferred on".
    caps.usesGpuRequestQueue = true;
    caps.featureFlags |= 0x80;
    caps.renderTextureFormatSupported[1] = true;
    caps.maxRenderTargets = 4;
    caps.deviceName = "Traced GPU";
    ScopedShellHooks shell(kTolvaRenderingAPIOpenGLES3);
    SetGfxDeviceCreateOverride(&CreateTracedDevice);

    ASSERT_NE(InitializeGfxDevice(), nullptr);
    // These callback lists are global, so the functions have to be removed or they would run again
    // for every device a later test creates.
    GlobalCallbacks::Get().beforeGfxDeviceCreation.Unregister(&OnInitializingGraphics);
    GlobalCallbacks::Get().graphicsCapsInitialized.Unregister(&OnGraphicsCapsReady);
    EXPECT_TRUE(caps.hasLegacyDeferred);
    // The texture map must exist before the device is made, and the caps must be final before the
    // render texture state is created. The shell comes last, once everything it may use is in
    // place.
    EXPECT_EQ(services.events,
              (std::vector<std::string>{"beforeGfxDeviceCreation", "device made; texture map exists",
                                        "graphicsCapsInitialized; deferred on", "CreateRenderTextureGlobalState",
                                        "CreateGpuRequestQueue", "SetBackBufferActive", "TolvaNotifyGfxInited"}));
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    bool ownerOnOtherThread = true;
    // The join finishes the thread before the result is read. The flag starts as true, so a false
    // afterwards was really written by the thread.
    std::thread([&] { ownerOnOtherThread = IsRealGfxDeviceThreadOwner(); }).join();
    EXPECT_FALSE(ownerOnOtherThread);

    services.events.clear();
    DestroyGfxDevice();
    // The driver texts go with the device.
    EXPECT_TRUE(caps.deviceName.empty());
    // The device goes first and the systems that supported it follow.
    EXPECT_EQ(services.events, (std::vector<std::string>{"device destroyed", "ReleaseShaderDeviceCaches",
                                                         "ReleaseRenderTextureGlobalState", "ReleaseGpuRequestQueue"}));
    EXPECT_FALSE(IsTextureIdMapCreated());
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_FALSE(IsRealGfxDevice());

    // Nothing without a device.
    services.events.clear();
    // A second call finds no device and must do nothing, which also lets TearDown destroy without
    // checking.
    DestroyGfxDevice();
    EXPECT_TRUE(services.events.empty());
}

TEST_F(GfxDeviceSetupTest, TheTextureMapGoesBetweenTheShaderCachesAndTheRenderTextureState)
{
    struct OrderServices : RecordingGfxServices
    {
        // The overrides replace the base versions, which would log the bare names, and add whether
        // the map still exists at that moment.
        void ReleaseShaderDeviceCaches() override
        {
            events.push_back(std::string("ReleaseShaderDeviceCaches; map ") + (IsTextureIdMapCreated() ? "exists" : "gone"));
        }
        void ReleaseRenderTextureGlobalState() override
        {
            events.push_back(std::string("ReleaseRenderTextureGlobalState; map ") + (IsTextureIdMapCreated() ? "exists" : "gone"));
        }
    };
    ScopedCommandLine commandLine({"p"});
    OrderServices services;
    ScopedShellHooks shell(kTolvaRenderingAPIMetal);
    SetGfxDeviceCreateOverride(&CreateTracedDevice);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    services.events.clear();
    DestroyGfxDevice();
    // No "device destroyed" entry is expected, because this test leaves gEvents null. The map has
    // to survive the shader caches and be gone before the render texture state is released.
    EXPECT_EQ(services.events, (std::vector<std::string>{"ReleaseShaderDeviceCaches; map exists",
                                                         "ReleaseRenderTextureGlobalState; map gone",
                                                         "ReleaseGpuRequestQueue"}));
}

TEST_F(GfxDeviceSetupTest, ThePlayerLoopReachesTheDeviceThroughItsInterface)
{
    ScopedCommandLine commandLine({"p"});
    RecordingGfxServices services;
    ScopedShellHooks shell(kTolvaRenderingAPIMetal);
    SetGfxDeviceCreateOverride(&CreateTracedDevice);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    // The cast is valid on the real device only. The global device may be a client in front of it,
    // depending on the threading mode.
    TracedDevice& device = static_cast<TracedDevice&>(GetRealGfxDevice());
    PlayerGfxDevice& player = GetPlayerGfxDevice();
    EXPECT_TRUE(player.IsReadyToRender());
    player.BeginFrame();
    EXPECT_TRUE(player.IsInsideFrame());
    player.EndFrame();
    player.PresentFrame(-1);
    player.SetDeviceValue(7);
    EXPECT_EQ(player.GetDeviceValue(), 7);
    EXPECT_TRUE(player.ClosesGPUFrame());
    player.ProcessAsyncUploads(2, 4);
    // The render worker has run everything sent before a finished rendering.
    GetGfxDevice().FinishRendering();
    EXPECT_EQ(device.GetPresentCount(), 1);
    EXPECT_EQ(device.CountCalls("BeginFrame"), 1u);
    EXPECT_EQ(services.events.back(), "AsyncResourceUpload 2 4 0");

    DestroyGfxDevice();
    // After shutdown the player is switched back to the null object, so the reference taken above
    // must not be used from here on.
    EXPECT_NE(dynamic_cast<NullGfxDevice*>(&GetPlayerGfxDevice()), nullptr);
}

TEST_F(GfxDeviceSetupTest, FrameMaintenanceRunsOnlyForADeviceThatDoesNotSkipIt)
{
    ScopedCommandLine commandLine({"p", "-force-gfx-direct"});
    GetGfxThreadingModeFromArguments();
    RecordingGfxServices services;
    ScopedShellHooks shell(kTolvaRenderingAPIMetal);
    SetGfxDeviceCreateOverride(&CreateTracedDevice);
    // Emptied first, so that finding the function there later proves that the start-up put it in.
    GetPlayerLoopSlots().steps[72] = nullptr;
    // Maintenance may run before a device exists and must then do nothing.
    GfxDeviceFrameMaintenance();
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    EXPECT_EQ(GetPlayerLoopSlots().steps[72], &GfxDeviceFrameMaintenance);
    TracedDevice& device = static_cast<TracedDevice&>(GetGfxDevice());
    device.ClearCalls();
    CallPlayerLoopSlot(72);
    // The traced device skips maintenance by default, so the slot has to return without touching
    // it.
    EXPECT_TRUE(device.GetCalls().empty());

    device.skipsMaintenance = false;
    services.hasGpuRequestQueue = true;
    services.events.clear();
    // Read before the step, because the step advances the counter. The device must be given this
    // old value, while the counter ends one higher.
    const uint32_t frame = DynamicVBO::GetCurrentFrame();
    CallPlayerLoopSlot(72);
    EXPECT_EQ(DynamicVBO::GetCurrentFrame(), frame + 1);
    // Pending jobs are synced before the dynamic buffers move to the next frame, since a job may
    // still be writing into the frame just finished.
    EXPECT_EQ(device.GetCallNames(), (std::vector<std::string>{"SyncPendingJobs", "DynamicVBOFrameAdvance",
                                                               "CreateDynamicVBO", "DynamicVBO::SetFrame"}));
    // The device is handed the frame just finished.
    EXPECT_EQ(device.GetCalls()[1].arguments, std::to_string(frame));
    // The pending jobs' pass and the maintenance step's own pass of the GPU request queue.
    EXPECT_EQ(services.events, (std::vector<std::string>{"ProcessGpuRequestQueue", "ProcessGpuRequestQueue"}));
}

// Job syncs go to the device the engine renders through; GPU request queries and releases
// to the real device, which differs from it when a device client stands in front.
TEST_F(GfxDeviceSetupTest, JobSyncsReachTheMainDeviceAndGpuRequestsTheRealDevice)
{
    ScopedCommandLine commandLine({"p", "-force-gfx-direct"});
    GetGfxThreadingModeFromArguments();
    RecordingGfxServices services;
    ScopedShellHooks shell(kTolvaRenderingAPIMetal);
    SetGfxDeviceCreateOverride(&CreateTracedDevice);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GfxDeviceRecording& main = static_cast<GfxDeviceRecording&>(GetGfxDevice());
    // A second recorder plays the real device, so the log in which a call turns up tells which of
    // the two global devices it was sent to.
    GfxDeviceRecording real(kMemGfxDevice, kGfxRendererNull);
    const struct
    {
        const char* name;
        GfxDeviceRecording* realDevice;
        std::vector<std::string> mainCalls;
        std::vector<std::string> realCalls;
        bool complete;
    } rows[] = {
        {"a real device behind the main one", &real, {"SyncPendingJobs"}, {"IsGpuRequestComplete", "ReleaseGpuRequest"}, true},
        {"the main device is the real one", &main, {"SyncPendingJobs", "IsGpuRequestComplete", "ReleaseGpuRequest"}, {}, true},
        {"no real device", nullptr, {"SyncPendingJobs"}, {}, false},
    };
    for (const auto& row : rows)
    {
        SetRealGfxDevice(row.realDevice);
        main.ClearCalls();
        real.ClearCalls();
        SyncPendingJobsOnMainDevice();
        EXPECT_EQ(IsGpuRequestCompleteOnRealDevice(7), row.complete) << row.name;
        ReleaseGpuRequestOnRealDevice(7);
        EXPECT_EQ(main.GetCallNames(), row.mainCalls) << row.name;
        EXPECT_EQ(real.GetCallNames(), row.realCalls) << row.name;
    }
    // The local recorder is about to go out of scope, so the global is pointed back at the device
    // that TearDown will destroy.
    SetRealGfxDevice(&main);
}

// A thread that does not own the real device takes it for the scope and gives it back on the
// way out; the owner, and a thread with no device to own, change nothing.
TEST_F(GfxDeviceSetupTest, AScopeOwnsTheRealDeviceOnlyWhereTheThreadDoesNotAlready)
{
    ScopedCommandLine commandLine({"p", "-force-gfx-direct"});
    GetGfxThreadingModeFromArguments();
    RecordingGfxServices services;
    ScopedShellHooks shell(kTolvaRenderingAPIMetal);
    SetGfxDeviceCreateOverride(&CreateTracedDevice);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GfxDeviceRecording& main = static_cast<GfxDeviceRecording&>(GetGfxDevice());
    ThreadId otherThread{};
    // Runs a thread just to get an ID that differs from this one. The join makes the written value
    // readable here.
    std::thread([&otherThread] { otherThread = GetCurrentThreadID(); }).join();
    const struct
    {
        const char* name;
        ThreadId owner;
        std::vector<std::string> inside;
        std::vector<std::string> after;
    } rows[] = {
        {"this thread owns it", GetCurrentThreadID(), {}, {}},
        {"another thread owns it", otherThread, {"AcquireThreadOwnership"}, {"AcquireThreadOwnership", "ReleaseThreadOwnership"}},
    };
    for (const auto& row : rows)
    {
        SetRealGfxDeviceThreadOwnership(row.owner);
        main.ClearCalls();
        {
            ScopedRealDeviceOwnership ownership;
            EXPECT_EQ(main.GetCallNames(), row.inside) << row.name;
        }
        // The log is not cleared between the two checks, so the second list contains the acquire
        // from inside the scope followed by the release on leaving it.
        EXPECT_EQ(main.GetCallNames(), row.after) << row.name;
    }
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    DestroyGfxDevice();
    // Names a foreign owner while there is no device, the one combination in which a scope that
    // looked at the owner alone would call through a null device.
    SetRealGfxDeviceThreadOwnership(otherThread);
    {
        ScopedRealDeviceOwnership withoutDevice;
        EXPECT_FALSE(IsGfxDevice());
    }
    // Puts ownership back on this thread for the tests that follow.
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
}

TEST_F(GfxDeviceSetupTest, TheNullDevicePassesItsStatisticsToThePresentNotice)
{
    ScopedCommandLine commandLine({"p", "-null-gfx-device"});
    ScopedShellHooks shell(kTolvaRenderingAPINone);
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(device, nullptr);
    // The statistics the notice carries are the real device's.
    GfxDevice* real = &GetRealGfxDevice();
    real->GetFrameStats().draw.drawCalls = 12;
    real->GetFrameStats().draw.staticBatchedVertices = 345;
    device->BeginFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    device->EndFrame();
    device->PresentFrame();
    // The render worker presents; a finished rendering waits for it.
    device->FinishRendering();
    ASSERT_EQ(ScopedShellHooks::Presents().size(), 1u);
    // The number set on the real device must arrive in the notice, although the frame was run
    // through the device the engine sees.
    EXPECT_EQ(ScopedShellHooks::Presents()[0].drawCalls, 12);

    TolvaFrameStats record = {};
    // Set before the copy to show that filling the record touches the device's fields and leaves
    // the rest as the caller had them.
    record.fixedUpdateTime = 77;
    FillFrameStatsFromDevice(real->GetFrameStats(), record);
    EXPECT_EQ(record.drawCalls, 12);
    EXPECT_EQ(record.staticBatchedVertices, 345);
    EXPECT_EQ(record.fixedUpdateTime, 77u);
}

TEST_F(GfxDeviceSetupTest, ANewDeviceMakesItsOwnVertexDeclarationsForTheSharedFormats)
{
    ScopedCommandLine commandLine({"p", "-force-gfx-direct"});
    RecordingGfxServices services;
    ScopedShellHooks shell(kTolvaRenderingAPIMetal);
    SetGfxDeviceCreateOverride(&CreateTracedDevice);
    GetGfxThreadingModeFromArguments();
    VertexChannelLayout layout = {};
    MakeVertexLayoutFromChannelMask(0x0D, kDefaultChannelFormats, layout);
    // The format is fetched before there is a device and is used through both rounds, so it cannot
    // belong to either of them.
    VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(layout);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "first device" : "device after a restart");
        GfxDevice* device = InitializeGfxDevice();
        ASSERT_NE(device, nullptr);
        auto& recording = static_cast<GfxDeviceRecording&>(*device);
        recording.ClearCalls();
        // The formats outlive devices; the declarations each device makes are its own.
        format->GetVertexDeclaration(0x0D, nullptr, 0);
        format->GetVertexDeclaration(0x0D, nullptr, 0);
        // The first request makes the declaration and the second is answered from the cache, hence
        // 1 and not 2. In the second round a 0 would mean that a declaration of the destroyed
        // device was handed out again.
        EXPECT_EQ(recording.CountCalls("GetVertexDeclaration"), 1u);
        DestroyGfxDevice();
    }
}
