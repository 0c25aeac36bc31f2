/*
 * Feeds encoded commands to the render worker and checks which calls reach a recording device,
 * what is logged and how far the stream reports its bytes as read. Most cases write into the
 * stream of a WorkerOverStream, submit, and then run the worker on the test's own thread, so
 * results can be checked right after without waiting. Writer and worker must agree on a payload's
 * exact layout; several cases therefore put a SetViewport behind the command under test and check
 * that it still arrives. Two cases go through a client instead: one advances it with Step(), the
 * other starts the worker thread.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GfxClientTestSupport.h"
#include "RenderWorkerTestSupport.h"
#include "core/threads/ThreadId.h"
#include "gfx/threaded/GfxCommandPayloads.h"
#include "gfx/threaded/GfxCommandReader.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "support/LogCapture.h"

TEST(GfxRenderWorkerTest, TheReadPositionIsReleasedAfterEvery64thCommand)
{
    // 63 commands that do not release leave the writer's view where it was; the 64th
    // releases everything read.
    for (const int commands : {63, 64})
    {
        // A new stream and worker for each count, so the 63 case can expect a published position
        // of 0.
        WorkerOverStream setup;
        // The quit below counts as a command too: 62 viewports and the quit make 63, 63 viewports
        // and the quit make 64.
        for (int i = 0; i < commands - 1; ++i)
            setup.Viewport(i);
        setup.Begin(kGfxCmdQuit);
        // Run goes on until it reads the quit, and nobody else writes to this stream, so
        // everything must be submitted before Run starts.
        setup.writer.Submit();
        setup.worker.Run(setup.stream);
        EXPECT_EQ(setup.real->CountCalls("SetViewport"), size_t(commands - 1));
        if (commands == 64)
            EXPECT_EQ(setup.stream.GetReaderPublishedPosition(), uint32_t(setup.stream.GetReadPosition()));
        else
            EXPECT_EQ(setup.stream.GetReaderPublishedPosition(), 0u);
    }
}

TEST(GfxRenderWorkerTest, AnUnhandledIdIsReportedWithTheCommandBeforeItAndBecomesTheLastCommand)
{
    WorkerOverStream setup;
    setup.Viewport(1);
    // Just the bare id is written, with no payload. The 10027 in the message expected below is the
    // id of the viewport before it.
    setup.Begin(10047);
    // Nothing of an unhandled command's payload is skipped: the next id follows at once.
    setup.Viewport(2);
    LogCapture capture;
    setup.writer.Submit();
    // RunCommand handles one command per call: first the viewport, then the unknown id. Stopping
    // there lets the last command be checked before the next viewport replaces it.
    setup.worker.RunCommand(setup.stream);
    setup.worker.RunCommand(setup.stream);
    EXPECT_EQ(setup.worker.GetLastCommand(), 10047u);
    EXPECT_EQ(capture.Count("Gfx command not handled: 10047 (Last command: 10027)"), 1u);
    EXPECT_TRUE(capture.Contains("(Filename:  Line: 2191)")) << capture.Text();
    setup.worker.RunCommand(setup.stream);
    EXPECT_EQ(setup.real->CountCalls("SetViewport"), 2u);
}

TEST(GfxRenderWorkerTest, PresentsCallTheDeviceSignalWhenAskedAndAlwaysRecordTheFrame)
{
    struct Case
    {
        int32_t eye;
        uint8_t signal;
        const char* call;
    };
    // Eye -1 selects the plain present, while 0 is already a real eye index and goes to the
    // per-eye call. The third case differs from the first in the signal alone, so it shows that
    // the device is called without one too.
    for (const Case& c : {Case{-1, 1, "PresentFrame()"}, Case{0, 1, "PresentFrameForEye(0)"}, Case{-1, 0, "PresentFrame()"}})
    {
        WorkerOverStream setup;
        // Value-initialised, because the whole struct is copied into the stream and fields not set
        // here would otherwise hold indeterminate values.
        GfxCmdPresent present{};
        present.signal = c.signal;
        present.eye = c.eye;
        present.presentNumber = 7;
        setup.Begin(kGfxCmdPresentFrameForEye).Write(present);
        setup.RunAll();
        const std::vector<std::string> calls = setup.real->GetCallTexts();
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.call), calls.end()) << c.call;
        // TryWait does not block: it succeeds when the present has signalled and fails when signal
        // was 0.
        EXPECT_EQ(setup.worker.GetPresentSemaphore().TryWait(), c.signal != 0);
        EXPECT_EQ(setup.worker.GetPresentedFrame(), 7);
        // A present releases what was read.
        EXPECT_EQ(setup.stream.GetReaderPublishedPosition(), uint32_t(setup.stream.GetReadPosition()));
    }
}

TEST(GfxRenderWorkerTest, AFenceAfterAllOnesCompletesAsOne)
{
    WorkerOverStream setup;
    // The fence command has no payload, so the worker derives the next value from the completed
    // one. 0xFFFFFFFF + 1 wraps to 0 in 32 bits; 0 is passed over and the fence completes as 1.
    setup.worker.SetCompletedFence(0xFFFFFFFFu);
    setup.Begin(kGfxCmdInsertCPUFence);
    setup.RunAll();
    EXPECT_EQ(setup.worker.GetCompletedFence(), 1u);
    EXPECT_TRUE(setup.worker.GetFenceSemaphore().TryWait());
}

TEST(GfxRenderWorkerTest, ANestedStreamRunsUntilItsEndAndANullOneDoesNothing)
{
    WorkerOverStream setup;
    setup.Begin(kGfxCmdRunNestedStream).Write(static_cast<const void*>(nullptr));
    setup.RunAll();
    EXPECT_TRUE(setup.real->GetCalls().empty());
    // The null stream leads to no device call, yet its command was read and counts as the last
    // one.
    EXPECT_EQ(setup.worker.GetLastCommand(), uint32_t(kGfxCmdRunNestedStream));

    // Owns the recorded bytes. It must outlive `replay`, which is laid over the same memory, and
    // must not be written to once that is done, since a growable buffer may move its data.
    ThreadedStreamBuffer nested(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    GfxCommandWriter nestedWriter(&nested);
    // The explicit type fixes the id at 32 bits whatever the enum's own type is.
    nestedWriter.Write<uint32_t>(kGfxCmdSetViewport);
    nestedWriter.Write(RectInt{1, 2, 3, 4});
    nestedWriter.Write<uint32_t>(kGfxCmdEndOfDisplayList);
    ThreadedStreamBuffer replay;
    replay.CreateOverExternalBuffer(const_cast<void*>(nested.GetWriteData()), nested.GetRecordedSize());
    // The payload is the address of `replay`, not its contents, so `replay` has to stay alive
    // until RunAll has returned.
    setup.Begin(kGfxCmdRunNestedStream).Write(static_cast<const void*>(&replay));
    setup.Viewport(5);
    setup.RunAll();
    // The nested viewport comes first and the outer one after it: the nested end command ends the
    // inner stream, not the outer one.
    EXPECT_EQ(setup.real->GetCallTexts(),
              (std::vector<std::string>{"SetViewport((1,2,3,4))", "SetViewport((5,0,8,8))"}));
}

TEST(GfxRenderWorkerTest, ConstantBufferUpdatesWithoutAFenceDoNotWait)
{
    WorkerOverStream setup;
    void* block = MemoryAllocate(16, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    std::memset(block, 0xAB, 16);
    const ConstantBufferKey key{5};
    GfxCommandWriter& writer = setup.Begin(kGfxCmdUpdateConstantBuffersAfterFence);
    // A default JobWaitHandle means there is no fence to wait for. The 1 is the number of entries
    // in the arrays that follow, in the order data pointers, keys, sizes.
    writer.Write(GfxCmdConstantBuffersAfterFence{JobWaitHandle(), 1});
    // Writes the pointer held in `block`, not the 16 bytes behind it; the upload checked below
    // shows that the worker followed it.
    writer.WriteArray(&block, 1);
    writer.WriteArray(&key, 1);
    // Declared as uint64_t because WriteArray takes the element width from the argument's type,
    // and a narrower type would change the payload's length.
    const uint64_t size = 16;
    writer.WriteArray(&size, 1);
    setup.RunAll();
    ASSERT_EQ(setup.real->GetConstantBufferUploads().size(), 1u);
    EXPECT_EQ(setup.real->GetConstantBufferUploads()[0].bytes, std::vector<uint8_t>(16, 0xAB));
}

TEST(GfxRenderWorkerTest, BufferDataOfHalfTheRingIsReadInPlaceAndOneByteMoreIsStreamed)
{
    WorkerOverStream setup(0x10000);
    const size_t half = setup.stream.GetHalfCapacity();
    for (const size_t size : {half, half + 1})
    {
        // The fill is the low byte of the size. The two sizes differ by one, so the fills differ
        // as well and bytes left from the first round cannot pass for those of the second.
        std::vector<uint8_t> data(size, uint8_t(size));
        setup.writer.WriteBufferData(data.data(), size, false);
        setup.writer.Submit();
        // No command id was written: the test takes the place of a command handler and calls
        // ReadBufferData itself, with the same size and flag the writer used.
        GfxCommandReader reader(setup.stream);
        const uint8_t* read = static_cast<const uint8_t*>(setup.worker.ReadBufferData(reader, size, false));
        ASSERT_NE(read, nullptr);
        const uint8_t* ring = static_cast<const uint8_t*>(setup.stream.GetReadData());
        // True when the returned pointer lies inside the ring's own memory, meaning the data was
        // not copied out.
        const bool inRing = read >= ring && read < ring + setup.stream.GetBufferSize();
        EXPECT_EQ(inRing, size == half) << size;
        // Checked apart from inRing, so that a pointer to some third place fails as well.
        EXPECT_EQ(read == setup.worker.GetScratchData(), size != half) << size;
        EXPECT_EQ(std::memcmp(read, data.data(), size), 0);
        // Comes after the comparison, because `read` may point into the scratch memory that is
        // given up here.
        setup.worker.ReleaseBufferData(reader);
        EXPECT_FALSE(setup.worker.IsScratchInUse());
    }
}

TEST(GfxRenderWorkerTest, ABufferWriteOutOfRangeIsReportedAndWritesNothing)
{
    struct Case
    {
        uint64_t offset;
        uint64_t count;
        bool legal;
    };
    // The buffer holds 16 bytes. 0 + 16 and 8 + 8 end exactly at its end and are legal; 8 + 9 = 17
    // runs one byte past it. Offset 17 is refused even with a count of 0, since it starts beyond
    // the end, and a count of 17 is too long from any offset.
    for (const Case& c : {Case{0, 16, true}, Case{8, 8, true}, Case{8, 9, false}, Case{17, 0, false}, Case{0, 17, false}})
    {
        WorkerOverStream setup;
        GfxBufferDesc desc;
        desc.size = 16;
        ThreadedBuffer proxy(desc, setup.real->CreateBuffer(desc, nullptr));
        std::vector<uint8_t> bytes(size_t(c.count), 0x5A);
        GfxCommandWriter& writer = setup.Begin(kGfxCmdEndBufferWrite);
        // Carries the address of the proxy; the worker finds the real buffer through it, so the
        // proxy must live until RunAll is done.
        writer.Write(GfxCmdBufferWrite{&proxy, c.offset, c.count});
        writer.WriteBufferData(bytes.data(), bytes.size(), false);
        setup.real->ClearCalls();
        LogCapture capture;
        setup.RunAll();
        EXPECT_EQ(capture.Count("Illegal offset/size in BeginBufferWrite()"), c.legal ? 0u : 1u) << c.offset << " " << c.count;
        EXPECT_EQ(capture.Count("(Filename:  Line: 1668)"), c.legal ? 0u : 1u);
        EXPECT_EQ(setup.real->CountCalls("EndBufferWrite"), c.legal ? 1u : 0u);
        const RecordingGfxBuffer& real = *static_cast<RecordingGfxBuffer*>(proxy.realBuffer);
        for (size_t i = 0; i < 16; ++i)
        {
            // For {8, 8} bytes 8 to 15 become 0x5A and 0 to 7 stay 0; for a refused write all 16
            // stay 0.
            const bool written = c.legal && i >= c.offset && i < c.offset + c.count;
            EXPECT_EQ(real.data[i], written ? 0x5A : 0) << i;
        }
        setup.real->DeleteBuffer(proxy.realBuffer);
    }
}

TEST(GfxRenderWorkerTest, QuitEndsTheLoopAndDestructionHandsTheDeviceBackToTheMainThread)
{
    // The default worker maker gives the render worker.
    GfxDeviceClient* client = TOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, true);
    ASSERT_NE(dynamic_cast<GfxRenderWorker*>(client->GetWorker()), nullptr);
    GfxDeviceRecording* real = TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice);
    client->SetRealDevice(real);
    ASSERT_TRUE(client->StartWorkerThread());
    client->SetViewport(RectInt{0, 0, 4, 4});
    // Waits for the worker to finish what was sent. Without this, the count below could be read
    // before the viewport has reached the device.
    client->FinishRendering();
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
    EXPECT_EQ(real->CountCalls("SetViewport"), 1u);
    // The destructor sends the quit, waits for the thread and takes the device back.
    DeleteLabelled(client, kMemGfxDevice);
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
}

TEST(GfxRenderWorkerTest, ARecordedStreamWithoutItsEndCommandStopsAtItsLastByte)
{
    WorkerOverStream setup;
    ThreadedStreamBuffer nested(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    GfxCommandWriter nestedWriter(&nested);
    nestedWriter.Write<uint32_t>(kGfxCmdSetViewport);
    nestedWriter.Write(RectInt{1, 2, 3, 4});
    ThreadedStreamBuffer replay;
    // The replay's size is exactly the recorded size, so after the rectangle there is no further
    // id to read, and the attempt is what gets reported.
    replay.CreateOverExternalBuffer(const_cast<void*>(nested.GetWriteData()), nested.GetRecordedSize());
    setup.Begin(kGfxCmdRunNestedStream).Write(static_cast<const void*>(&replay));
    setup.Viewport(5);
    LogCapture capture;
    setup.RunAll();
    // One viewport from the nested stream and one from the outer: running out of data ends the
    // nested stream alone.
    EXPECT_EQ(setup.real->CountCalls("SetViewport"), 2u);
    EXPECT_TRUE(capture.Contains("passes the end of the data"));
}

TEST(GfxRenderWorkerTest, AConstantBufferUpdateTheRingCannotHoldNeverReachesTheDevice)
{
    // A 4 KiB ring; the update is twice that.
    SteppedClient setup(0x1000);
    const std::vector<uint8_t> values(0x2000, 0x5A);
    const ConstantBufferKey key = MakeConstantBufferKey(0x2000, 3);
    LogCapture capture;
    setup.device.client->UpdateConstantBuffer(key, values.data(), uint32_t(values.size()));
    setup.device.client->SetViewport(RectInt{1, 2, 3, 4});
    setup.Step();
    // Both sides refuse the same 8192 bytes: the writer stores none and the reader takes none, so
    // they still agree on where the next command begins.
    EXPECT_TRUE(capture.Contains("ThreadedStreamBuffer: a write of 8192 bytes can never fit a buffer of 4096 bytes"));
    EXPECT_TRUE(capture.Contains("ThreadedStreamBuffer: a read of 8192 bytes can never fit a buffer of 4096 bytes"));
    EXPECT_EQ(setup.device.real->CountCalls("UpdateConstantBuffer"), 0u);
    EXPECT_TRUE(setup.device.real->GetConstantBufferUploads().empty());
    // The stream goes on with the next command.
    EXPECT_EQ(setup.device.real->GetCallTexts(), std::vector<std::string>{"SetViewport((1,2,3,4))"});

    // An update the ring holds still arrives whole.
    setup.device.client->UpdateConstantBuffer(key, values.data(), 64);
    setup.Step();
    ASSERT_EQ(setup.device.real->GetConstantBufferUploads().size(), 1u);
    EXPECT_EQ(setup.device.real->GetConstantBufferUploads()[0].bytes, std::vector<uint8_t>(64, 0x5A));
}

TEST(GfxRenderWorkerTest, ACopiedPropertySheetIsRebuiltFromItsBytesAndABrokenOneIsReported)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(GetPropertyID("_WorkerScale"), 4.0f);
    std::vector<uint8_t> bytes(sheet.GetFlatSize());
    sheet.WriteFlat(bytes.data());
    // Boundaries that go down are no sheet.
    std::vector<uint8_t> broken(bytes);
    const int32_t down = -1;
    // Overwrites the second 32-bit word of the flat form. The length stays right, so the worker
    // can reject the sheet by its contents and still step over it.
    std::memcpy(broken.data() + 4, &down, sizeof(down));
    const struct
    {
        const char* name;
        const std::vector<uint8_t>* block;
        size_t calls;
        size_t errors;
    } cases[] = {{"whole", &bytes, 1, 0}, {"broken", &broken, 0, 1}};
    for (const auto& c : cases)
    {
        WorkerOverStream setup;
        // The byte count goes first, as 64 bits, because the worker must know how many raw bytes
        // follow.
        setup.Begin(kGfxCmdSetShaderPropertiesCopied).Write(uint64_t(c.block->size()));
        setup.writer.WriteBytes(c.block->data(), c.block->size());
        setup.Viewport(3);
        LogCapture capture;
        setup.RunAll();
        EXPECT_EQ(setup.real->CountCalls("SetShaderPropertiesCopied"), c.calls) << c.name;
        EXPECT_EQ(capture.Count("Gfx command SetShaderPropertiesCopied carries no property sheet"), c.errors) << c.name;
        if (c.calls == 1)
        {
            EXPECT_NE(setup.real->GetCallTexts()[0].find("_WorkerScale=4"), std::string::npos);
        }
        // The command after it is read from where the bytes end.
        EXPECT_EQ(setup.real->CountCalls("SetViewport"), 1u) << c.name;
    }
}

TEST(GfxRenderWorkerTest, AnInvalidStateCommandIsHandledOnTheDeviceAndAnswered)
{
    WorkerOverStream setup;
    bool handled = false;
    // The payload is the address of `handled`; the worker writes the device's answer through it,
    // so the variable must outlive the run.
    setup.Begin(kGfxCmdHandleInvalidState).Write(static_cast<const void*>(&handled));
    setup.Viewport(3);
    LogCapture capture;
    setup.RunAll();
    EXPECT_TRUE(handled) << "the device's answer reaches the result";
    EXPECT_EQ(setup.real->CountCalls("HandleInvalidState"), 1u);
    // The reply is signalled so that a caller waiting on it knows the result has been written.
    EXPECT_TRUE(setup.worker.GetReplySemaphore().TryWait());
    EXPECT_EQ(setup.real->CountCalls("SetViewport"), 1u) << "the payload was read whole";
    EXPECT_FALSE(capture.Contains("Gfx command not handled")) << capture.Text();
}
