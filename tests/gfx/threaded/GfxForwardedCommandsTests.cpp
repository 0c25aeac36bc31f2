// Texture-data releases, compute skin poses, device events, plug-in callbacks, VR values and GPU
// samples through the device client: the command each writes with its payload and after-step,
// and what the render worker (or, without a queue, the client itself) does with it on the real
// device.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GfxClientTestSupport.h"
#include "RenderWorkerTestSupport.h"
#include "gfx/device/GfxSharedObject.h"
#include "gfx/mesh/SkinMeshInfo.h"
#include "gfx/plugins/PluginInterfaceRegistry.h"
#include "gfx/timing/GpuSampleRecorder.h"
#include "objects/modules/ModuleInterfaces.h"

// Named, so the helpers do not meet those of other tests built in the same unit.
namespace forwardedcommands
{
// A shared pixel block as the device sees it: it counts its destruction.
int gBlocksDestroyed = 0;
struct TestBlock : GfxSharedObject
{
    TestBlock() : GfxSharedObject(kMemTest) {}
    ~TestBlock() override { ++gBlocksDestroyed; }
};

std::vector<int32_t> gDeviceEvents;
void OnDeviceEvent(int32_t eventType)
{
    gDeviceEvents.push_back(eventType);
}

struct TestVRDevice : IVRDevice
{
    std::vector<std::pair<int32_t, int32_t>> received;
    void ReceiveFromGfxDevice(int32_t first, int32_t second) override { received.emplace_back(first, second); }
};

// Completes a record after two steps.
struct TestSampleRecorder : GpuSampleRecorder
{
    std::vector<std::string> calls;
    GfxDevice* device = nullptr;
    void Report(GfxDevice& on, int32_t kind, int32_t value, int32_t id) override
    {
        device = &on;
        calls.push_back("Report(" + std::to_string(kind) + ", " + std::to_string(value) + ", " + std::to_string(id) + ")");
    }
    bool Step(int32_t id, void* record, uint64_t count, int32_t kind) override
    {
        calls.push_back("Step(" + std::to_string(id) + ", " + std::to_string(count) + ", " + std::to_string(kind) + ")");
        static_cast<int32_t*>(record)[0] += 1;
        return static_cast<int32_t*>(record)[0] == 2;
    }
};

// What every case needs: the observers installed, and a pose buffer of the client.
struct Observers
{
    Observers()
    {
        gDeviceEvents.clear();
        gBlocksDestroyed = 0;
        AddDeviceEventCallback(&OnDeviceEvent);
        SetIVRDevice(&vr);
        previousRecorder = SetGpuSampleRecorder(&recorder);
    }
    ~Observers()
    {
        RemoveDeviceEventCallback(&OnDeviceEvent);
        SetIVRDevice(nullptr);
        SetGpuSampleRecorder(previousRecorder);
    }
    TestVRDevice vr;
    TestSampleRecorder recorder;
    GpuSampleRecorder* previousRecorder = nullptr;
    int32_t sampleRecord[1] = {0};
};

struct Case
{
    const char* name;
    uint32_t id;
    bool submits;
    // Calls the operation on the client; fills the payload the command must carry.
    std::function<void(GfxDeviceClient&, Observers&, std::vector<std::vector<uint8_t>>&)> call;
    // What the real device's thread did, checked after the command ran.
    std::function<void(GfxDeviceRecording&, Observers&)> check;
};

// What a plug-in callback saw: its event, then the user data and texture ID of its record.
std::vector<std::string> gPluginCalls;
void PluginCallback(int32_t eventID, void* data)
{
    const auto* params = static_cast<const GfxTextureUpdateParams*>(data);
    gPluginCalls.push_back(std::to_string(eventID) + ":" + std::to_string(params->userData) + "/" +
                           std::to_string(params->textureID));
}

// Hands a plug-in call a record the caller reuses right after the call, as a caller's stack
// record is gone by then: the callback must still see the values of the call.
template<class Call>
void CallWithReusedRecord(Call call, std::vector<std::vector<uint8_t>>& items)
{
    gPluginCalls.clear();
    GfxTextureUpdateParams params;
    params.userData = 5;
    params.textureID = 41;
    call(&params);
    items = {BytesOf(reinterpret_cast<const void*>(&PluginCallback)), BytesOf(&params, sizeof(params))};
    params.userData = 0;
    params.textureID = 0;
}

// A custom blit into a render texture's colour surface: the engine holds the client's record,
// the callback must get the real surface it stands for.
RenderSurfaceBase gRealBlitDestination;
ClientRenderSurface MakeBlitDestinationRecord()
{
    ClientRenderSurface record;
    record.realSurface = &gRealBlitDestination;
    return record;
}
ClientRenderSurface gBlitDestination = MakeBlitDestinationRecord();
void BlitCallback(int32_t eventID, void* data)
{
    const auto* params = static_cast<const PluginCustomBlitParams*>(data);
    const char* destination = params->destination == &gRealBlitDestination ? "real"
                              : params->destination == &gBlitDestination   ? "client record"
                                                                           : "other";
    gPluginCalls.push_back(std::to_string(eventID) + ":" + std::to_string(params->sourceTextureID) + " " + destination + " " +
                           std::to_string(params->command) + "/" + std::to_string(params->argument1) + "/" +
                           std::to_string(params->argument2));
}

// The pose buffer of the skinning case, made on the client (a proxy when threaded).
GfxBuffer* gPoseBuffer = nullptr;
TestBlock* gBlock = nullptr;
SkinMeshInfo* gSkinJob = nullptr;
std::string gPoseMatrices;

GfxBuffer* MakePoseBuffer(GfxDeviceClient& client)
{
    GfxBufferDesc desc;
    desc.size = 2 * sizeof(Matrix4x4f);
    desc.target = 0x4;
    desc.bufferID = 77;
    return client.CreateBuffer(desc, nullptr);
}

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"ReleaseSharedTextureData", kGfxCmdReleaseSharedTextureData, false,
         [](GfxDeviceClient& client, Observers&, std::vector<std::vector<uint8_t>>& items) {
             gBlock = TOLVA_NEW(TestBlock, kMemTest)();
             gBlock->AddRef();
             client.ReleaseSharedTextureData(gBlock);
             items = {BytesOf(static_cast<const void*>(gBlock))};
         },
         [](GfxDeviceRecording& real, Observers&) {
             EXPECT_EQ(real.CountCalls("ReleaseSharedTextureData"), 1u);
             ASSERT_EQ(gBlock->GetRefCount(), 1);
             // The last reference frees the block with its label.
             real.ReleaseSharedTextureData(gBlock);
             EXPECT_EQ(gBlocksDestroyed, 1);
         }},
        {"UpdateComputeSkinPoseBuffer", kGfxCmdUpdateComputeSkinPoseBuffer, true,
         [](GfxDeviceClient& client, Observers&, std::vector<std::vector<uint8_t>>& items) {
             gSkinJob = CreateSkinningJobData(kMemTest, 2);
             gPoseMatrices = GfxDeviceRecording::FormatPointer(gSkinJob->poseMatrices);
             client.UpdateComputeSkinPoseBuffer(gPoseBuffer, gSkinJob);
             items = {BytesOf(static_cast<const void*>(gPoseBuffer)), BytesOf(static_cast<const void*>(gSkinJob))};
         },
         [](GfxDeviceRecording& real, Observers&) {
             // The real buffer's compute ID, all bone matrices at offset 0; the job data is freed.
             std::vector<std::string> writes;
             for (const GfxRecordedCall& call : real.GetCalls())
             {
                 if (call.name == "SetComputeBufferData")
                     writes.push_back(call.arguments);
             }
             EXPECT_EQ(writes, std::vector<std::string>{"cb:77, " + gPoseMatrices + ", 128, 0"});
             gSkinJob = nullptr;
         }},
        {"ExecuteDeviceCallback", kGfxCmdExecuteDeviceCallback, false,
         [](GfxDeviceClient& client, Observers&, std::vector<std::vector<uint8_t>>& items) {
             client.ExecuteDeviceCallback(5);
             items = {BytesOf(int32_t(5))};
         },
         [](GfxDeviceRecording& real, Observers&) {
             EXPECT_EQ(real.CountCalls("ExecuteDeviceCallback"), 1u);
             EXPECT_EQ(gDeviceEvents, std::vector<int32_t>{5});
         }},
        {"ForwardToVRDevice", kGfxCmdForwardToVRDevice, false,
         [](GfxDeviceClient& client, Observers&, std::vector<std::vector<uint8_t>>& items) {
             client.ForwardToVRDevice(3, -4);
             items = {BytesOf(GfxCmdVRDeviceValues{3, -4})};
         },
         [](GfxDeviceRecording&, Observers& observers) {
             EXPECT_EQ(observers.vr.received, (std::vector<std::pair<int32_t, int32_t>>{{3, -4}}));
         }},
        {"InvokePluginCallbackFixed", kGfxCmdInvokePluginCallbackFixed, true,
         [](GfxDeviceClient& client, Observers&, std::vector<std::vector<uint8_t>>& items) {
             // The command carries the caller's record as it was; the callback sees it with
             // the real destination, after the caller reused its record.
             gPluginCalls.clear();
             PluginCustomBlitParams params;
             params.sourceTextureID = 12;
             params.destination = &gBlitDestination;
             params.command = 3;
             params.argument1 = 4;
             params.argument2 = 5;
             client.InvokePluginCallbackFixed(&BlitCallback, &params);
             items = {BytesOf(reinterpret_cast<const void*>(&BlitCallback)), BytesOf(&params, sizeof(params))};
             params = PluginCustomBlitParams();
         },
         [](GfxDeviceRecording&, Observers&) { EXPECT_EQ(gPluginCalls, std::vector<std::string>{"6:12 real 3/4/5"}); }},
        {"UpdateTextureFromPlugin", kGfxCmdUpdateTextureFromPlugin, true,
         [](GfxDeviceClient& client, Observers&, std::vector<std::vector<uint8_t>>& items) {
             CallWithReusedRecord([&client](void* data) { client.UpdateTextureFromPlugin(&PluginCallback, data); },
                                  items);
         },
         [](GfxDeviceRecording&, Observers&) {
             EXPECT_EQ(gPluginCalls, (std::vector<std::string>{"7:5/41", "8:5/41"}));
         }},
        {"ReportGpuSample", kGfxCmdReportGpuSample, true,
         [](GfxDeviceClient& client, Observers&, std::vector<std::vector<uint8_t>>& items) {
             client.ReportGpuSample(1, 250, 9);
             items = {BytesOf(int32_t(1)), BytesOf(int32_t(250)), BytesOf(int32_t(9))};
         },
         [](GfxDeviceRecording& real, Observers& observers) {
             EXPECT_EQ(observers.recorder.calls, std::vector<std::string>{"Report(1, 250, 9)"});
             EXPECT_EQ(observers.recorder.device, &real);
         }},
        {"FlushGpuSamples", kGfxCmdFlushGpuSamples, true,
         [](GfxDeviceClient& client, Observers& observers, std::vector<std::vector<uint8_t>>& items) {
             client.FlushGpuSamples(9, observers.sampleRecord, 6, 3);
             items = {BytesOf(int32_t(9)), BytesOf(GfxCmdGpuSampleRecord{observers.sampleRecord, 6}),
                      BytesOf(int32_t(3))};
         },
         [](GfxDeviceRecording&, Observers& observers) {
             // A kind-2 report before each step, until the record is complete.
             EXPECT_EQ(observers.recorder.calls, (std::vector<std::string>{"Report(2, 0, 9)", "Step(9, 6, 3)",
                                                                           "Report(2, 0, 9)", "Step(9, 6, 3)"}));
             EXPECT_EQ(observers.sampleRecord[0], 2);
         }},
    };
    return cases;
}
} // namespace forwardedcommands

TEST(GfxForwardedCommandsTest, EachOperationWritesItsCommandWithItsPayloadAndSubmitsAsTheTableSays)
{
    using namespace forwardedcommands;
    for (const Case& c : Cases())
    {
        Observers observers;
        ClientOverRecording device(true);
        gPoseBuffer = MakePoseBuffer(*device.client);
        device.SubmitAndDrain();
        std::vector<std::vector<uint8_t>> items;
        c.call(*device.client, observers, items);
        std::vector<GfxDecodedCommand> commands = device.Drain();
        EXPECT_EQ(commands.size(), c.submits ? 1u : 0u) << c.name;
        if (!c.submits)
            commands = device.SubmitAndDrain();
        ASSERT_EQ(commands.size(), 1u) << c.name;
        EXPECT_EQ(commands[0].id, c.id) << c.name;
        ASSERT_EQ(commands[0].items.size(), items.size()) << c.name;
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(commands[0].items[i].bytes, items[i]) << c.name << " item " << i;
        // Nothing ran on the main side.
        EXPECT_EQ(device.real->GetCalls().size(), 0u) << c.name;
        EXPECT_TRUE(observers.recorder.calls.empty()) << c.name;
        EXPECT_TRUE(gDeviceEvents.empty()) << c.name;
        if (gBlock != nullptr)
        {
            EXPECT_EQ(gBlock->GetRefCount(), 2) << c.name;
            gBlock->Release();
            gBlock->Release();
            gBlock = nullptr;
        }
        ReleaseSkinningJobData(gSkinJob);
        gSkinJob = nullptr;
        device.client->DeleteBuffer(gPoseBuffer);
        for (const GfxDecodedCommand& command : device.SubmitAndDrain())
        {
            if (command.id == kGfxCmdDeleteBuffer)
                DeleteLabelled(static_cast<ThreadedBuffer*>(command.Value<GfxBuffer*>(0)), kMemGfxThread);
        }
    }
}

TEST(GfxForwardedCommandsTest, TheRenderWorkerRunsEachCommandAfterTheCommandsBeforeIt)
{
    using namespace forwardedcommands;
    for (const Case& c : Cases())
    {
        Observers observers;
        SteppedClient setup;
        gPoseBuffer = MakePoseBuffer(*setup.device.client);
        setup.Step();
        setup.device.real->ClearCalls();
        setup.device.client->SetViewport(RectInt{1, 2, 3, 4});
        std::vector<std::vector<uint8_t>> items;
        c.call(*setup.device.client, observers, items);
        setup.Step();
        const std::vector<std::string> names = setup.device.real->GetCallNames();
        ASSERT_FALSE(names.empty()) << c.name;
        EXPECT_EQ(names.front(), "SetViewport") << c.name;
        c.check(*setup.device.real, observers);
        gBlock = nullptr;
        setup.device.client->DeleteBuffer(gPoseBuffer);
        setup.Step();
    }
}

TEST(GfxForwardedCommandsTest, WithoutAQueueTheClientCallsTheRealDeviceWithTheRealObjects)
{
    using namespace forwardedcommands;
    for (const Case& c : Cases())
    {
        Observers observers;
        ClientOverRecording device(false);
        gPoseBuffer = MakePoseBuffer(*device.client);
        device.real->ClearCalls();
        std::vector<std::vector<uint8_t>> items;
        c.call(*device.client, observers, items);
        c.check(*device.real, observers);
        gBlock = nullptr;
        device.client->DeleteBuffer(gPoseBuffer);
    }
}
