/*
 * Tests the device client that sits between the caller and the real graphics device, on both of
 * its routes: without a queue it forwards calls at once, with a queue it records them as commands
 * for a worker. A recording device stands in the real one's place, so a test compares the calls
 * that reached it, by name or by text. On the queued route the test either drains and decodes the
 * commands itself, in which case nothing runs them, or uses a worker that executes them and can be
 * held at a gate. Several tests change process-wide state such as the clock, the capabilities, the
 * scale factors or the stereo device, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../GfxTestSupport.h"
#include "GfxClientTestSupport.h"
#include "RenderWorkerTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/platform/PlatformClock.h"
#include "support/LogCapture.h"

namespace
{
// Device creation through the engine's path with the recording device as the real one.
class GfxDeviceClientCreationTest : public testing::Test
{
protected:
    // The requested mode and the creation override outlive a single test, so both are set here
    // rather than assumed. With the override in place, InitializeGfxDevice ends up with the
    // recording device and no platform renderer is needed.
    void SetUp() override
    {
        SetRequestedGfxThreadingMode(kGfxThreadingModeNotSet);
        SetGfxDeviceCreateOverride(&CreateRecordingDevice);
    }
    void TearDown() override
    {
        // The device goes first, while the override it was created under is still installed. A
        // test stopped by a failed ASSERT also arrives here with its device still alive.
        DestroyGfxDevice();
        SetGfxDeviceCreateOverride(nullptr);
        SetRequestedGfxThreadingMode(kGfxThreadingModeNotSet);
    }

    // As a fixture member this is destroyed after TearDown has run, so the workers still exist
    // while the device is being destroyed.
    ScopedTestWorkers m_Workers;
};

// Claims to pace the frames itself, which is the one answer BeginFrame's waiting depends on in the
// stereo test below.
class PacedVRDevice : public IVRDevice
{
public:
    bool HandlesFramePacing() override { return true; }
};
}

// Runs the whole creation path once per row and tells the outcome by the device's type and by the
// log. The last row shows that the renderer can overrule the request: threaded mode on OpenGL ES 3
// still gives the real device and announces nothing.
TEST_F(GfxDeviceClientCreationTest, DirectModesGiveTheRealDeviceAndClientModesAnnounceTheClient)
{
    struct Case
    {
        GfxThreadingMode mode;
        int32_t api;
        bool client;
        // Null means that no creation message may appear at all, whatever threading it would name.
        const char* announcement;
    };
    const Case cases[] = {
        {kGfxThreadingModeDirect, kTolvaRenderingAPINone, false, nullptr},
        {kGfxThreadingModeNonThreaded, kTolvaRenderingAPINone, true, "GfxDevice: creating device client; threaded=0\n"},
        {kGfxThreadingModeThreaded, kTolvaRenderingAPINone, true, "GfxDevice: creating device client; threaded=1\n"},
        {kGfxThreadingModeThreaded, kTolvaRenderingAPIOpenGLES3, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SetRequestedGfxThreadingMode(c.mode);
        // The services, the shell hooks and the log capture are made anew for each row and are in
        // place before the device is created, so one row's messages cannot satisfy the count of
        // another.
        RecordingGfxServices services;
        ScopedShellHooks shell(c.api);
        LogCapture capture;
        GfxDevice* device = InitializeGfxDevice();
        ASSERT_NE(device, nullptr);
        GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
        EXPECT_EQ(client != nullptr, c.client) << c.mode << " " << c.api;
        // Holds on both routes: the real device is the recording one whether or not a client
        // stands in front of it.
        EXPECT_EQ(&GetRealGfxDevice(), gCreatedDevice);
        if (c.announcement != nullptr)
            EXPECT_EQ(capture.Count(c.announcement), 1u) << c.mode;
        else
            EXPECT_FALSE(capture.Contains("creating device client")) << c.mode;
        if (client != nullptr)
        {
            EXPECT_EQ(client->GetRealDevice(), gCreatedDevice);
            EXPECT_EQ(client->IsThreaded(), c.mode == kGfxThreadingModeThreaded);
        }
        else
        {
            EXPECT_EQ(device, gCreatedDevice);
        }
        // Destroying the device inside the loop makes the next row create its own, and does so
        // while this row's services and shell hooks are still in scope.
        DestroyGfxDevice();
    }
}

// Follows a command-line switch through to the created device. The same switch gives a client on
// one renderer and the plain real device on an OpenGL ES one, so a switch chooses the client's
// threading but does not force a client.
TEST_F(GfxDeviceClientCreationTest, SwitchesAnnounceTheThreadingOfTheClientOnAThreadableRendererOnly)
{
    struct Case
    {
        const char* sw;
        int32_t api;
        const char* expected;
    };
    const Case cases[] = {
        {"-force-gfx-mt", kTolvaRenderingAPINone, "GfxDevice: creating device client; threaded=1\n"},
        {"-force-gfx-st", kTolvaRenderingAPINone, "GfxDevice: creating device client; threaded=0\n"},
        {"-force-gfx-mt", kTolvaRenderingAPIOpenGLES3, nullptr},
        {"-force-gfx-st", kTolvaRenderingAPIOpenGLES2, nullptr},
    };
    for (const Case& c : cases)
    {
        ScopedCommandLine commandLine({"p", c.sw});
        RecordingGfxServices services;
        ScopedShellHooks shell(c.api);
        // Clearing the request keeps the previous row's mode from answering for this one. The
        // parser's return value is ignored, because the row is judged by the device that gets
        // created.
        SetRequestedGfxThreadingMode(kGfxThreadingModeNotSet);
        GetGfxThreadingModeFromArguments();
        LogCapture capture;
        ASSERT_NE(InitializeGfxDevice(), nullptr) << c.sw;
        if (c.expected != nullptr)
            EXPECT_EQ(capture.Count(c.expected), 1u) << c.sw;
        else
            EXPECT_FALSE(capture.Contains("creating device client")) << c.sw << " " << c.api;
        DestroyGfxDevice();
    }
}

// On the forwarding route the caller still holds the client's own proxy objects, and the client
// swaps each for its real counterpart before calling on. The test follows a blend state and a
// buffer through that exchange.
TEST(GfxDeviceClientTest, ForwardingClientRecordsNothingAndCallsTheRealDeviceWithRealHandles)
{
    ClientOverRecording device(false);
    GfxDeviceClient& client = *device.client;
    EXPECT_EQ(client.GetCommandQueue(), nullptr);
    EXPECT_FALSE(client.IsSerializing());

    const DeviceBlendState* blend = client.CreateBlendState(GfxBlendState());
    // An equal description gives back the same proxy. This second request does not reach the real
    // device either, which is why the call list below holds a single CreateBlendState.
    EXPECT_EQ(client.CreateBlendState(GfxBlendState()), blend);
    const DeviceBlendState* realBlend = static_cast<const ClientBlendState*>(blend)->realState;
    ASSERT_NE(realBlend, nullptr);
    EXPECT_NE(realBlend, blend);
    client.SetBlendState(blend);
    EXPECT_EQ(device.real->GetBlendState(), realBlend);

    GfxBufferDesc desc;
    desc.size = 16;
    GfxBuffer* buffer = client.CreateBuffer(desc, nullptr);
    GfxBuffer* realBuffer = static_cast<ThreadedBuffer*>(buffer)->realBuffer;
    ASSERT_NE(realBuffer, nullptr);
    client.SetViewport(RectInt(0, 0, 8, 8));
    client.Clear(kGfxClearColor, ColorRGBAf(), 1.0f, 0);
    client.DrawIndexedInstanced(kPrimitiveTriangles, buffer, 6, 2, 0);
    client.PresentFrame();
    client.DeleteBuffer(buffer);

    // The buffer is already deleted here, so its address serves only as text to search for. In the
    // call list, index 5 is the draw and index 7 the deletion, and both must name the real buffer
    // rather than the proxy.
    const std::string realText = GfxDeviceRecording::FormatPointer(realBuffer);
    const std::vector<std::string> names = device.real->GetCallNames();
    EXPECT_EQ(names, (std::vector<std::string>{"CreateBlendState", "SetBlendState", "CreateBuffer", "SetViewport",
                                               "Clear", "DrawIndexedInstanced", "PresentFrame", "DeleteBuffer"}));
    const std::vector<std::string> texts = device.real->GetCallTexts();
    EXPECT_NE(texts[5].find(realText), std::string::npos) << texts[5];
    EXPECT_EQ(texts[7], "DeleteBuffer(" + realText + ")");
    // Deleting the buffer also took its proxy out of the client's list, which is empty again.
    EXPECT_EQ(client.GetBufferListHead(), nullptr);
}

// Uses the queued route with no worker running. The commands stay unread until the drain near the
// end, so a getter that waited for the worker or asked it for a value could not give these
// answers.
TEST(GfxDeviceClientTest, GettersAnswerFromTheClientsMirrors)
{
    ClientOverRecording device(true);
    GfxDeviceClient& client = *device.client;
    EXPECT_FALSE(client.IsScissorEnabled());
    // Setting a rectangle also switches the scissor test on; there is no separate enabling call.
    client.SetScissorRect(RectInt(1, 2, 3, 4));
    EXPECT_TRUE(client.IsScissorEnabled());
    EXPECT_EQ(client.GetScissorRect(), RectInt(1, 2, 3, 4));
    client.DisableScissor();
    EXPECT_FALSE(client.IsScissorEnabled());
    client.SetViewport(RectInt(5, 6, 7, 8));
    EXPECT_EQ(client.GetViewport(), RectInt(5, 6, 7, 8));
    client.SetWireframe(true);
    EXPECT_TRUE(client.GetWireframe());
    EXPECT_EQ(client.GetRenderSurfaceRecordSize(true), 48u);
    EXPECT_EQ(client.GetNextCPUFence(), 1u);

    // The target's size from the client's record, else from its real surface, scaled when the
    // surface follows dynamic resolution.
    RenderSurfaceBase* color = client.AllocRenderSurface(true);
    RenderSurfaceBase* depth = client.AllocRenderSurface(false);
    RenderSurfaceBase realSurface;
    realSurface.width = 100;
    realSurface.height = 50;
    // The real surface is a local that is merely lent to the proxy. The client's own record has no
    // size yet, so the target size is read through this pointer as 100 by 50.
    AsClientSurface(color)->realSurface = &realSurface;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    client.SetRenderTargets(setup);
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), depth);
    EXPECT_EQ(client.GetCurrentTargetWidth(), 100);
    EXPECT_EQ(client.GetCurrentTargetHeight(), 50);
    // Once the client's record has a width of its own it wins over the real surface, so 30 is
    // reported and no longer 100.
    color->width = 30;
    color->height = 20;
    EXPECT_EQ(client.GetCurrentTargetWidth(), 30);
    color->flags |= kSurfaceDynamicScale;
    GetDynamicResolutionRegistry().SetScaleFactors(0.5f, 0.33f);
    // The scaled size is rounded, not cut off: 30 * 0.5 is 15, and 20 * 0.33 is 6.6, which gives 7
    // where truncation would give 6.
    EXPECT_EQ(client.GetCurrentTargetWidth(), 15);
    EXPECT_EQ(client.GetCurrentTargetHeight(), 7);
    // The registry is shared by the whole process, so the factors return to 1 before other code
    // reads a scaled size.
    GetDynamicResolutionRegistry().SetScaleFactors(1.0f, 1.0f);
    EXPECT_FALSE(client.IsCurrentTargetBackBuffer());
    // Binding the back buffer with no depth surface also means that neither test surface is a
    // current target when it is deallocated below.
    setup.color[0] = client.GetBackBufferColorSurface();
    setup.depth = nullptr;
    client.SetRenderTargets(setup);
    EXPECT_TRUE(client.IsCurrentTargetBackBuffer());
    // Nothing of this needed the worker.
    device.SubmitAndDrain();
    client.DeallocRenderSurface(color);
    client.DeallocRenderSurface(depth);
    device.SubmitAndDrain();
    // Draining decodes the deallocation commands without executing them, so both records are still
    // allocated and the test frees them itself, after the drain.
    MemoryFree(color, kMemGfxThread);
    MemoryFree(depth, kMemGfxThread);
}

// Async data records are the client's own, on either route: made with words 4 and 6 at 1 and
// 2, filled from the caller's description and freed, with nothing sent to the worker or the
// real device; a preparation without a record is refused.
TEST(GfxDeviceClientTest, AsyncDataRecordsAreTheClientsOwn)
{
    for (bool threaded : {true, false})
    {
        ClientOverRecording device(threaded);
        GfxDeviceClient& client = *device.client;
        void* record = client.CreateAsyncDataRecord();
        ASSERT_NE(record, nullptr);
        const auto* fields = static_cast<const ClientAsyncDataRecord*>(record);
        const uint32_t fresh[8] = {0, 0, 0, 0, 1, 0, 2, 0};
        EXPECT_EQ(std::memcmp(fields->description, fresh, sizeof(fresh)), 0) << threaded;
        EXPECT_EQ(fields->data, nullptr);

        uint32_t description[8] = {10, 11, 12, 13, 14, 15, 16, 17};
        client.PrepareAsyncData(&record, description);
        EXPECT_EQ(std::memcmp(fields->description, description, sizeof(description)), 0) << threaded;
        // The words of the description are copied into the record, but this pointer refers to the
        // caller's own array, which therefore has to outlive the use of the record.
        EXPECT_EQ(fields->data, description);
        // Word 6 of the description begins at byte 24 (6 * 4) and holds 16 in this example.
        EXPECT_EQ(fields->descriptionWord24, 16u);
        EXPECT_EQ(fields->value, 0u);
        {
            LogCapture capture;
            // The refused call leaves the null pointer as it was, so no record is made on the
            // caller's behalf, and it logs its message once.
            void* none = nullptr;
            client.PrepareAsyncData(&none, description);
            EXPECT_EQ(none, nullptr);
            EXPECT_EQ(capture.Count("PrepareAsyncData needs a record made by CreateAsyncDataRecord and a data description."), 1u);
        }
        // Takes the address of the pointer so that it can clear it. The fields view above refers
        // to the freed record from here on and is not read again.
        client.ReleaseAsyncData(&record);
        EXPECT_EQ(record, nullptr);
        if (threaded)
        {
            EXPECT_TRUE(device.SubmitAndDrain().empty());
        }
        EXPECT_EQ(device.real->GetCalls().size(), 0u) << threaded;
    }
}

// A difference in one dimension is enough for the report: the heights are both 64 and only the
// widths, 64 and 32, differ. The message is a warning and not a refusal, so the pair is still
// bound and still reaches the real device.
TEST(GfxDeviceClientTest, MismatchedColourAndDepthSizesAreReportedAndStillSet)
{
    ClientOverRecording device(false);
    GfxDeviceClient& client = *device.client;
    RenderSurfaceBase* color = client.AllocRenderSurface(true);
    RenderSurfaceBase* depth = client.AllocRenderSurface(false);
    color->width = 64;
    color->height = 64;
    depth->width = 32;
    depth->height = 64;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    LogCapture capture;
    client.SetRenderTargets(setup);
    EXPECT_EQ(capture.Count("Dimensions of color surface does not match dimensions of depth surface"), 1u);
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), depth);
    EXPECT_EQ(device.real->CountCalls("SetRenderTargets"), 1u);
    client.DeallocRenderSurface(color);
    client.DeallocRenderSurface(depth);
}

// Holds the worker at its gate so that the order of presenting and waiting can be observed. Two
// presents follow each other without a BeginFrame between them; the first command carries signal 1
// and the second 0, so one BeginFrame wait is matched by one signal.
TEST(GfxDeviceClientTest, PresentsWithoutBeginFrameSignalOnceAndBeginFrameWaitsForThePresent)
{
    ThreadedClient device;
    ASSERT_NE(device.client, nullptr);
    ASSERT_TRUE(device.client->IsThreaded());
    ASSERT_TRUE(device.worker->HasThread());

    // Closed before anything is recorded, otherwise the worker could present before the test
    // reaches its waiting BeginFrame.
    device.worker->CloseGate();
    device.client->BeginFrame();
    device.client->EndFrame();
    device.client->PresentFrame();
    device.client->PresentFrame();
    // The worker is held before presenting; BeginFrame must sleep until it has presented.
    std::thread opener([&device] {
        // The delay gives the main thread time to go to sleep in BeginFrame. If BeginFrame
        // returned without waiting, the check after it would most likely find no frame presented
        // yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        device.worker->Open();
        // One opening for each of the two presents; without the second the worker would stay held
        // and FinishRendering could not complete.
        device.worker->Open();
    });
    device.client->BeginFrame();
    // At least 1 and not exactly 1, because the second opening may already have let the worker
    // present again.
    EXPECT_GE(device.worker->GetPresentedFrame(), 1);
    opener.join();
    // Lets the worker finish before its list of commands is read from this thread.
    device.client->FinishRendering();

    std::vector<int> signals;
    for (const GfxDecodedCommand& command : device.worker->Commands())
    {
        if (command.id == kGfxCmdPresentFrameForEye)
            signals.push_back(command.Value<GfxCmdPresent>(0).signal);
    }
    EXPECT_EQ(signals, (std::vector<int>{1, 0}));
    EXPECT_EQ(device.client->GetPresentCount(), 2);
}

// Nobody opens the gate until BeginFrame has returned, so a client that waited here would hang the
// test instead of failing a check.
TEST(GfxDeviceClientTest, BeginFrameDoesNotWaitWhenAStereoDevicePacesTheFrames)
{
    ThreadedClient device;
    ASSERT_NE(device.client, nullptr);
    PacedVRDevice vr;
    SetIVRDevice(&vr);
    device.worker->CloseGate();
    device.client->PresentFrame();
    device.client->BeginFrame();
    // The worker is still held before its present.
    EXPECT_EQ(device.worker->GetPresentedFrame(), 0);
    device.worker->Open();
    // The stereo device is a local of this test, so it has to be unregistered before it goes out
    // of scope.
    SetIVRDevice(nullptr);
    device.client->FinishRendering();
    EXPECT_EQ(device.worker->GetPresentedFrame(), 1);
}

// Zero is kept free to mean that there is no fence, so counting starts at 1 and the wrap skips it:
// 0xFFFFFFFF + 1 would be 0 and gives 1. Fences complete in order, so waiting on 2 covers 1 as
// well.
TEST(GfxDeviceClientTest, FencesCountFromOneSkipZeroAndAFenceNeverInsertedIsReported)
{
    EXPECT_EQ(NextCPUFence(0), 1u);
    EXPECT_EQ(NextCPUFence(0xFFFFFFFFu), 1u);
    ThreadedClient device;
    ASSERT_NE(device.client, nullptr);
    EXPECT_EQ(device.client->GetNextCPUFence(), 1u);
    const uint32_t first = device.client->InsertCPUFence();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(device.client->InsertCPUFence(), 2u);
    device.client->WaitOnCPUFence(2);
    EXPECT_EQ(device.worker->GetCompletedFence(), 2u);

    LogCapture capture;
    // Only fences 1 and 2 were inserted. Waiting for 3 could not end, so the client reports the
    // number and returns.
    device.client->WaitOnCPUFence(3);
    EXPECT_EQ(capture.Count("CPU fence is invalid or very old!"), 1u);

    // Without a queue there are no fences.
    ClientOverRecording forwarding(false);
    EXPECT_EQ(forwarding.client->InsertCPUFence(), 0u);
    EXPECT_EQ(forwarding.client->GetNextCPUFence(), 0u);
}

// Ownership is counted. Only the outermost acquire and release send a command, and until the
// outermost release calls go straight to the real device instead of being recorded.
TEST(GfxDeviceClientTest, NestedOwnershipSendsOneCommandPairAndCallsGoStraightToTheRealDevice)
{
    ThreadedClient device;
    ASSERT_NE(device.client, nullptr);
    // The counts are compared as differences, so commands sent before this point do not matter.
    const size_t acquiresBefore = device.worker->Count(kGfxCmdAcquireThreadOwnership);
    const size_t releasesBefore = device.worker->Count(kGfxCmdReleaseThreadOwnership);
    device.real->ClearCalls();

    device.client->AcquireThreadOwnership();
    device.client->AcquireThreadOwnership();
    EXPECT_FALSE(device.client->IsSerializing());
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    device.client->SetViewport(RectInt(0, 0, 2, 2));
    // The inner release merely lowers the count: the client is still not serializing afterwards,
    // and the outer release brings the recording back.
    device.client->ReleaseThreadOwnership();
    EXPECT_FALSE(device.client->IsSerializing());
    device.client->ReleaseThreadOwnership();
    EXPECT_TRUE(device.client->IsSerializing());
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());

    EXPECT_EQ(device.worker->Count(kGfxCmdAcquireThreadOwnership) - acquiresBefore, 1u);
    EXPECT_EQ(device.worker->Count(kGfxCmdReleaseThreadOwnership) - releasesBefore, 1u);
    EXPECT_EQ(device.real->CountCalls("SetViewport"), 1u);

    // Results made on the real device come back through the worker's reply.
    int32_t width = 0;
    int32_t height = 0;
    // Ownership is back with the worker here, so the call has to wait for the reply before the two
    // zeroes can be replaced.
    device.client->GetTextureInfo(TextureID(3), &width, &height);
    EXPECT_EQ(width, TestGfxDeviceWorker::kTextureWidth);
    EXPECT_EQ(height, TestGfxDeviceWorker::kTextureHeight);
    uint8_t pixel[4] = {};
    EXPECT_TRUE(device.client->CaptureScreenshot(0, 0, 1, 1, pixel));
}

// Follows a write from its staging block to the recorded command. What travels is what
// EndBufferWrite says was written, not what BeginBufferWrite reserved.
TEST(GfxDeviceClientTest, BufferWritesStageTheWholeBufferAndAnEmptyWriteRecordsNothing)
{
    ClientOverRecording device(true);
    GfxDeviceClient& client = *device.client;
    GfxBufferDesc desc;
    desc.size = 48;
    GfxBuffer* buffer = client.CreateBuffer(desc, nullptr);
    device.SubmitAndDrain();
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);

    // A size of 0 asks for the whole buffer, so 48 bytes are staged.
    uint8_t* block = static_cast<uint8_t*>(client.BeginBufferWrite(buffer, 0, 0));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(proxy->stagingSize, 48u);
    // Taken after the write has begun, so the comparison below covers EndBufferWrite alone: with 0
    // bytes written it gives up the staging block and leaves the queue where it was.
    const size_t start = device.WritePosition();
    client.EndBufferWrite(buffer, 0);
    EXPECT_EQ(proxy->stagingBlock, nullptr);
    EXPECT_EQ(device.WritePosition(), start);

    block = static_cast<uint8_t*>(client.BeginBufferWrite(buffer, 8, 16));
    for (int i = 0; i < 16; ++i)
        block[i] = uint8_t(i + 1);
    // 16 bytes were reserved and filled but 12 are declared, so the command carries offset 8 and
    // the values 1 to 12, while 13 to 16 are dropped.
    client.EndBufferWrite(buffer, 12);
    const std::vector<GfxDecodedCommand> commands = device.SubmitAndDrain();
    ASSERT_EQ(commands.size(), 1u);
    const GfxCmdBufferWrite write = commands[0].Value<GfxCmdBufferWrite>(0);
    EXPECT_EQ(write.buffer, buffer);
    EXPECT_EQ(write.offset, 8u);
    EXPECT_EQ(write.bytesWritten, 12u);
    EXPECT_EQ(commands[0].items[1].bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    // Deleting unlinks the proxy first; the worker deletes it.
    client.DeleteBuffer(buffer);
    // Checked before the command is read, which shows that the unlinking happens on the calling
    // side and does not depend on the worker.
    EXPECT_EQ(client.GetBufferListHead(), nullptr);
    // No submit is requested here, so the deletion must already be visible to the reader when
    // DeleteBuffer returns.
    const std::vector<GfxDecodedCommand> deletes = device.Drain();
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].id, kGfxCmdDeleteBuffer);
    // The drain did not execute the deletion, so the test deletes the proxy in the worker's place.
    DeleteLabelled(proxy, kMemGfxThread);
}

// Geometry-job handles live in the client's own table: only a live one is released and
// recorded (by its 24-bit slot index); completing all jobs releases every live handle first.
TEST(GfxDeviceClientTest, GeometryJobHandlesAreReleasedOnlyWhileLiveInTheClientsTable)
{
    ClientOverRecording device(true);
    GfxDeviceClient& client = *device.client;
    const uint32_t first = client.AllocateGeometryJobHandle();
    const uint32_t second = client.AllocateGeometryJobHandle();
    ASSERT_NE(first, second);
    // Throws away whatever the allocations recorded, so that each step below sees its own commands
    // alone.
    device.SubmitAndDrain();

    // The steps share one client and depend on their order: the second needs the first to have
    // released its handle, and the last needs the completion in between.
    const struct
    {
        const char* name;
        bool complete;
        uint32_t handle;
        std::vector<uint32_t> ids;
        // The slot index expected in the command, or -1 where there is none to check. The mask
        // keeps the low 24 bits, so a handle of 0x01000002 would be recorded as 2.
        int32_t index;
    } steps[] = {
        {"a live handle", false, first, {kGfxCmdReleaseGeometryJobHandle}, int32_t(first & 0xFFFFFFu)},
        {"the same handle again", false, first, {}, -1},
        {"all jobs", true, 0, {kGfxCmdCompleteGeometryJobs}, -1},
        {"a handle the completion released", false, second, {}, -1},
    };
    for (const auto& step : steps)
    {
        if (step.complete)
            client.CompleteGeometryJobs();
        else
            client.ReleaseGeometryJobHandle(step.handle);
        const std::vector<GfxDecodedCommand> commands = device.SubmitAndDrain();
        std::vector<uint32_t> ids;
        for (const GfxDecodedCommand& command : commands)
            ids.push_back(command.id);
        EXPECT_EQ(ids, step.ids) << step.name;
        // A failed EXPECT does not stop the test, so the size is checked again before the first
        // command is read.
        if (step.index >= 0 && commands.size() == 1)
        {
            EXPECT_EQ(commands[0].Value<int32_t>(0), step.index) << step.name;
        }
    }
}

// When the capabilities ask for fixed default buffers, the client hands out wrappers of the
// real device's two default vertex buffers, made again for each real device it is given.
TEST(GfxDeviceClientTest, DefaultVertexBuffersWrapTheRealDevicesOwn)
{
    ScopedTestWorkers workers;
    // The capabilities are process-wide, so the old value is kept and restored at the end. The
    // flag is set before the client and the real device are made.
    const bool previous = GetGraphicsCaps().requiresDefaultVertexBuffers;
    GetGraphicsCaps().requiresDefaultVertexBuffers = true;
    GfxDeviceClient* client = TOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, false);
    GfxDeviceRecording* real = TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice, kGfxRendererNull);
    // The real device's buffers exist before it is handed over, so SetRealDevice finds something
    // to wrap.
    real->CreateDefaultVertexBuffers();
    // The second pass hands over the same device again, and the wrappers must still lead to its
    // buffers with matching size and stride.
    for (int pass = 0; pass < 2; ++pass)
    {
        client->SetRealDevice(real);
        for (int32_t kind : {kDefaultVertexBufferColorsAndCoords, kDefaultVertexBufferNormalTangent})
        {
            uint32_t realStride = 0;
            uint32_t stride = 0;
            GfxBuffer* realBuffer = real->GetDefaultVertexBuffer(kind, 1, &realStride);
            ASSERT_NE(realBuffer, nullptr) << kind;
            GfxBuffer* wrapper = client->GetDefaultVertexBuffer(kind, 1, &stride);
            ASSERT_NE(wrapper, nullptr) << kind;
            EXPECT_NE(wrapper, realBuffer) << kind;
            EXPECT_EQ(static_cast<ThreadedBuffer*>(wrapper)->realBuffer, realBuffer) << kind;
            EXPECT_EQ(wrapper->GetDesc().size, realBuffer->GetDesc().size) << kind;
            EXPECT_EQ(stride, realStride) << kind;
        }
    }
    // Only the client is deleted here; the real device was handed to it by SetRealDevice and is
    // not deleted separately.
    DeleteLabelled(client, kMemGfxDevice);
    GetGraphicsCaps().requiresDefaultVertexBuffers = previous;
}

TEST(GfxDeviceClientTest, ComputeHandlesAreClearedOnDestroyAndNullEntriesPassAsNull)
{
    ClientOverRecording device(false);
    GfxDeviceClient& client = *device.client;
    const uint8_t code[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    GfxComputeProgram* program = client.CreateComputeProgram(code, sizeof(code));
    ASSERT_NE(program, nullptr);
    client.DestroyComputeProgram(program);
    EXPECT_EQ(program, nullptr);
    // The handle is already null, so destroying it a second time is accepted and changes nothing.
    client.DestroyComputeProgram(program);
    EXPECT_EQ(program, nullptr);

    const uint32_t sizes[2] = {16, 32};
    GfxComputeConstantBuffer* buffers[3] = {};
    client.CreateComputeConstantBuffers(2, sizes, buffers);
    // Read before the destruction, because the proxy that holds this pointer does not survive it.
    const void* real0 = AsClientComputeConstantBuffer(buffers[0])->realBuffer;
    ASSERT_NE(real0, nullptr);
    // Moves the second buffer to the end and leaves a gap, so the array is buffer, null, buffer.
    // The real device must receive all three entries in the same places, with null passed on as
    // null and not skipped.
    buffers[2] = buffers[1];
    buffers[1] = nullptr;
    device.real->ClearCalls();
    client.DestroyComputeConstantBuffers(3, buffers);
    EXPECT_EQ(buffers[0], nullptr);
    EXPECT_EQ(buffers[2], nullptr);
    const std::vector<std::string> texts = device.real->GetCallTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(",null,"), std::string::npos) << texts[0];
    // Position 0 means that the recorded text begins with this call and the first real buffer.
    EXPECT_EQ(texts[0].find("DestroyComputeConstantBuffers(3, [" + GfxDeviceRecording::FormatPointer(real0)), 0u)
        << texts[0];

    // The threaded path records the handles and clears the caller's array too.
    ClientOverRecording threaded(true);
    GfxComputeProgram* queued = threaded.client->CreateComputeProgram(code, sizeof(code));
    threaded.client->DestroyComputeProgram(queued);
    EXPECT_EQ(queued, nullptr);
    const std::vector<GfxDecodedCommand> commands = threaded.SubmitAndDrain();
    ASSERT_EQ(commands.size(), 2u);
    // The first command is the creation, and its third item holds the program's bytes, so the code
    // travels inside the queue.
    EXPECT_EQ(commands[0].items[2].bytes, std::vector<uint8_t>(code, code + 8));
    // The second command carries the proxy to destroy. Nothing executes it here, so the test
    // deletes the proxy.
    DeleteLabelled(commands[1].Value<ClientComputeProgram*>(0), kMemGfxThread);
}

TEST(GfxDeviceClientTest, MoreThanSixteenComputeConstantBuffersAreRefused)
{
    ClientOverRecording device(false);
    uint32_t sizes[17];
    GfxComputeConstantBuffer* buffers[17];
    for (uint32_t i = 0; i < 17; ++i)
    {
        sizes[i] = 16;
        // A non-null filler that is not a usable address. It shows that a refused creation
        // overwrites every entry with null, so the caller is not left with old values that look
        // like handles.
        buffers[i] = reinterpret_cast<GfxComputeConstantBuffer*>(uintptr_t(1));
    }
    LogCapture capture;
    device.client->CreateComputeConstantBuffers(17, sizes, buffers);
    for (GfxComputeConstantBuffer* buffer : buffers)
        EXPECT_EQ(buffer, nullptr);
    const uint32_t offsets[17] = {};
    const int32_t points[17] = {};
    // The array holds only nulls by now, but it is the count of 17 that gets the call refused.
    // Creation and update log the same message, hence the expected 2.
    device.client->UpdateComputeConstantBuffers(17, buffers, 0, offsets, sizes, points, nullptr, 0);
    EXPECT_EQ(capture.Count("GfxDevice: 17 compute constant buffers in one call are refused (at most 16)"), 2u);
    EXPECT_EQ(device.real->CountCalls("CreateComputeConstantBuffers"), 0u);
    EXPECT_EQ(device.real->CountCalls("UpdateComputeConstantBuffers"), 0u);
}

// The limit applies to the number of streams and not to distinct buffers: every entry names the
// same buffer. Both kinds of draw are refused with 17 and pass with 16.
TEST(GfxDeviceClientTest, DirectDrawsOfMoreThanSixteenVertexStreamsAreRefused)
{
    ClientOverRecording device(false);
    GfxBufferDesc desc;
    desc.size = 16;
    GfxBuffer* buffer = device.client->CreateBuffer(desc, nullptr);
    VertexStreamSource streams[17];
    for (VertexStreamSource& stream : streams)
        stream = VertexStreamSource{buffer, 12};
    const DrawBuffersRange range{};

    LogCapture capture;
    device.client->DrawBuffers(nullptr, 0, streams, 17, &range, 1, nullptr);
    device.client->DrawBuffersIndirect(nullptr, streams, 17, nullptr, kPrimitiveTriangles, ComputeBufferID(), 0);
    EXPECT_EQ(capture.Count("GfxDevice: a draw of 17 vertex streams is refused (at most 16)"), 2u);
    EXPECT_EQ(device.real->CountCalls("DrawBuffers"), 0u);
    EXPECT_EQ(device.real->CountCalls("DrawBuffersIndirect"), 0u);

    // Sixteen is the limit, not past it.
    device.client->DrawBuffers(nullptr, 0, streams, 16, &range, 1, nullptr);
    device.client->DrawBuffersIndirect(nullptr, streams, 16, nullptr, kPrimitiveTriangles, ComputeBufferID(), 0);
    EXPECT_EQ(device.real->CountCalls("DrawBuffers"), 1u);
    EXPECT_EQ(device.real->CountCalls("DrawBuffersIndirect"), 1u);
    device.client->DeleteBuffer(buffer);
}

namespace
{
// A real device whose state the test decides, and whether handling it succeeds.
class InvalidStateDevice : public GfxDeviceRecording
{
public:
    bool IsValidState() override
    {
        GfxDeviceRecording::IsValidState();
        return valid;
    }
    bool HandleInvalidState() override
    {
        GfxDeviceRecording::HandleInvalidState();
        return handled;
    }
    bool valid = true;
    bool handled = true;
};
}

// Each row sets the state, whether a frame is open and whether handling succeeds. A valid state
// needs no calls. An invalid one inside a frame closes the frame first, since handling happens
// outside it, and reopens it only if handling succeeded.
TEST(GfxDeviceClientTest, AnInvalidStateIsHandledOnTheRealDeviceOutsideTheFrameAndTheFrameResumesOnSuccess)
{
    struct Case
    {
        bool valid;
        bool insideFrame;
        bool handled;
        bool expectedResult;
        std::vector<std::string> expectedCalls;
    };
    const Case cases[] = {
        {true, true, true, true, {}},
        {false, false, true, true, {"HandleInvalidState"}},
        {false, true, true, true, {"EndFrame", "HandleInvalidState", "BeginFrame"}},
        {false, true, false, false, {"EndFrame", "HandleInvalidState"}},
    };
    ScopedTestWorkers workers;
    for (const Case& c : cases)
    {
        GfxDeviceClient* client = TOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, false, 0);
        InvalidStateDevice* real = TOLVA_NEW(InvalidStateDevice, kMemGfxDevice)();
        client->SetRealDevice(real);
        if (c.insideFrame)
            client->BeginFrame();
        // Set after the frame has begun, so the device counts as valid until then. Clearing the
        // calls drops that BeginFrame, and the list below starts with what HandleInvalidState
        // causes.
        real->valid = c.valid;
        real->handled = c.handled;
        real->ClearCalls();
        EXPECT_EQ(client->HandleInvalidState(), c.expectedResult) << c.valid << c.insideFrame << c.handled;
        std::vector<std::string> calls;
        for (const std::string& name : real->GetCallNames())
        {
            // Other recorded calls are left out, so that the order of these three can be compared
            // exactly.
            if (name == "EndFrame" || name == "HandleInvalidState" || name == "BeginFrame")
                calls.push_back(name);
        }
        EXPECT_EQ(calls, c.expectedCalls) << c.valid << c.insideFrame << c.handled;
        // After a failure the client stays outside the frame: for the last row this is true &&
        // (false || false), so false.
        EXPECT_EQ(client->IsInsideFrame(), c.insideFrame && (c.valid || c.handled));
        DeleteLabelled(client, kMemGfxDevice);
    }
}

// Walks surfaces through their states: a clear marks them cleared, a draw marks them drawn, and
// unbinding a used one marks it resolved. The steps build on each other, so inserting one changes
// the starting state of those after it.
TEST(GfxDeviceClientTest, BoundSurfacesTrackClearsDrawsAndUnbindingOnlyWhileFrameStatsAreCollected)
{
    ClientOverRecording device(false);
    GfxDeviceClient& client = *device.client;
    RenderSurfaceBase* a = client.CreateRenderColorSurface(TextureID(1), 16, 16, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* b = client.CreateRenderColorSurface(TextureID(2), 16, 16, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* d = client.CreateRenderDepthSurface(TextureID(3), 16, 16, 1, 1, kTexDim2D, 0, 0);
    auto state = [](RenderSurfaceBase* s) { return AsClientSurface(s)->loadTracking; };
    auto bind = [&client](RenderSurfaceBase* color, RenderSurfaceBase* depth) {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        client.SetRenderTargets(setup);
    };
    const ColorRGBAf black(0.0f, 0.0f, 0.0f, 0.0f);

    bind(a, d);
    client.Clear(kGfxClearAll, black, 1.0f, 0);
    EXPECT_EQ(state(a), kSurfaceLoadNone) << "no statistics, no tracking";
    EXPECT_EQ(state(d), kSurfaceLoadNone);

    client.BeginFrameStats();
    client.Clear(kGfxClearColor, black, 1.0f, 0);
    EXPECT_EQ(state(a), kSurfaceLoadCleared);
    EXPECT_EQ(state(d), kSurfaceLoadNone) << "a colour clear leaves the depth surface";
    // Stencil belongs to the depth surface, so a stencil clear alone marks it.
    client.Clear(kGfxClearStencil, black, 1.0f, 0);
    EXPECT_EQ(state(d), kSurfaceLoadCleared);
    client.BeforeDrawCall();
    EXPECT_EQ(state(a), kSurfaceLoadDrawn);
    EXPECT_EQ(state(d), kSurfaceLoadDrawn);

    // Unbinding resolves what was used; what stays bound and what was never used keep theirs.
    bind(b, d);
    EXPECT_EQ(state(a), kSurfaceLoadResolved);
    EXPECT_EQ(state(d), kSurfaceLoadDrawn);
    EXPECT_EQ(state(b), kSurfaceLoadNone);
    // Surface b was bound but neither cleared nor drawn to, so unbinding it resolves nothing. The
    // depth surface was drawn to earlier and is resolved now that it leaves.
    bind(a, nullptr);
    EXPECT_EQ(state(b), kSurfaceLoadNone);
    EXPECT_EQ(state(d), kSurfaceLoadResolved);

    // Counts as drawing: the bound surface goes from resolved to drawn.
    client.ImmediateEnd();
    EXPECT_EQ(state(a), kSurfaceLoadDrawn);
    client.RenderTargetHook(nullptr);
    EXPECT_EQ(state(a), kSurfaceLoadNone);
    // A draw comes before each of the following resets, so that the none state can only come from
    // the call being tested.
    client.BeforeDrawCall();
    client.RenderSurfaceHook(a);
    EXPECT_EQ(state(a), kSurfaceLoadNone);
    // The render loops reach the two hooks by what they mean.
    client.BeforeDrawCall();
    client.ClearActiveSurfacesPendingFlag();
    EXPECT_EQ(state(a), kSurfaceLoadNone);
    client.BeforeDrawCall();
    client.ClearSurfacePendingFlag(a);
    EXPECT_EQ(state(a), kSurfaceLoadNone);
    client.BeforeDrawCall();
    // Besides resetting the tracking, a discard leaves its own marker on the surface.
    client.DiscardContents(a);
    EXPECT_EQ(state(a), kSurfaceLoadNone);
    EXPECT_EQ(AsClientSurface(a)->discardMarker, ClientRenderSurface::kDiscarded);

    client.EndFrameStats();
    client.BeforeDrawCall();
    EXPECT_EQ(state(a), kSurfaceLoadNone) << "tracking ends with the statistics";

    // Binds the back buffer in place of the test surfaces, so none of them is a current target
    // when it is destroyed.
    bind(client.GetBackBufferColorSurface(), client.GetBackBufferDepthSurface());
    client.DestroyRenderSurface(a);
    client.DestroyRenderSurface(b);
    client.DestroyRenderSurface(d);
}

TEST(GfxDeviceClientTest, StatsHookTakesTheStatisticsOfWhoeverDrew)
{
    // Without a queue the real device drew: its record is copied.
    ClientOverRecording forwarding(false);
    forwarding.real->GetFrameStats().draw.drawCalls = 7;
    forwarding.client->StatsHook();
    EXPECT_EQ(forwarding.client->GetFrameStats().draw.drawCalls, 7);

    // With a queue the worker's copy is taken, and the worker is asked to refresh it.
    ClientOverRecording threaded(true);
    threaded.real->GetFrameStats().draw.drawCalls = 7;
    // The three possible sources are kept apart by number: 3 would mean the client's record was
    // left alone, 7 that the real device's was copied, and 0 that the worker's still empty copy
    // was taken.
    threaded.client->GetFrameStats().draw.drawCalls = 3;
    threaded.client->StatsHook();
    EXPECT_EQ(threaded.client->GetFrameStats().draw.drawCalls, 0) << "the worker has published nothing yet";
    std::vector<uint32_t> ids;
    for (const GfxDecodedCommand& command : threaded.SubmitAndDrain())
        ids.push_back(command.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{kGfxCmdStatsHook}));
}

namespace
{
// Passes the client's ring-wait hook through and tells the test when the writer sleeps.
ThreadedStreamBuffer::IdleHook gClientWaitHook = nullptr;
// Written by the main thread from inside the hook and read by the worker thread, hence atomic.
std::atomic<bool> gWriterSleeps{false};
// The client's hook runs before the flag is set. It has to note the start of the wait first,
// because the worker advances the clock as soon as it sees the flag; in the other order those five
// seconds could go uncounted.
void ObservedWaitHook(int sleeping)
{
    gClientWaitHook(sleeping);
    if (sleeping)
        gWriterSleeps.store(true, std::memory_order_release);
}
}

// A hand-driven clock makes the result exact: time moves once, by five seconds, while the main
// thread sleeps for lack of ring space. The waiting time must be 5 and the frame time 5 - 5 = 0.
TEST(GfxDeviceClientTest, TheFrameTimeLeavesOutTheMainThreadsWaitsForRingSpace)
{
    ManualPlatformClock clock;
    SetPlatformClock(&clock);
    SteppedClient stepped(4096);
    GfxDeviceClient& client = *stepped.device.client;
    ThreadedStreamBuffer& queue = stepped.device.Queue();
    gClientWaitHook = queue.GetWriterIdleHook();
    ASSERT_NE(gClientWaitHook, nullptr);
    gWriterSleeps.store(false);
    // Replaces the client's hook with one that passes the call on, so the client's own measuring
    // still takes place.
    queue.SetWriterIdleHook(&ObservedWaitHook);

    // Far more clears than the ring holds: the writer sleeps until the worker reads, and the
    // worker starts only once five seconds have passed with the writer asleep.
    constexpr int kClears = 400;
    std::thread worker([&] {
        // Bounded to 2000 naps of a millisecond, so the worker goes on and the test can fail by
        // its checks if the writer never sleeps.
        for (int i = 0; i < 2000 && !gWriterSleeps.load(std::memory_order_acquire); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clock.Advance(5.0);
        // One command from BeginFrameStats and 400 clears, 401 in all. The count must match what
        // the main thread records before the join: asking for more would leave the worker waiting
        // for a command that does not come.
        for (int i = 0; i < 1 + kClears; ++i)
        {
            stepped.worker.RunCommand(queue);
            // Hands the space that was read back to the writer; without it the main thread would
            // sleep on and the join would not be reached.
            queue.ReadReleaseData();
        }
    });
    client.BeginFrameStats();
    for (int i = 0; i < kClears; ++i)
        client.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // Joined before the statistics end, so the clock has moved and the clears have reached the
    // real device before either is checked.
    worker.join();
    client.EndFrameStats();

    EXPECT_TRUE(gWriterSleeps.load());
    EXPECT_DOUBLE_EQ(GfxDeviceClient::GetMainThreadWaitTime(), 5.0);
    EXPECT_FLOAT_EQ(client.GetFrameStats().draw.frameTime, 0.0f) << "five seconds passed, all of them waiting";
    EXPECT_EQ(stepped.device.real->CountCalls("Clear"), size_t(kClears));
    // The client gets its own hook back, and the clock is unregistered because it is a local of
    // this test.
    queue.SetWriterIdleHook(gClientWaitHook);
    SetPlatformClock(nullptr);
}
