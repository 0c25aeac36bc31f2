// Data buffers and their recycler over the recording GL fakes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gles/BufferGLES.h"
#include "gles/BufferManagerGLES.h"
#include "gles/DeviceServicesGLES.h"
#include "gles/GLESTestSupport.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"
#include "support/LogCapture.h"

// Named, so the helpers do not meet those of other sources in a jumbo batch.
namespace buffer_manager_tests
{
constexpr GLContextHandleGLES kContext = 0x1000;

// Builds the text the fake driver logs for a call: Call("glDeleteBuffers", {1, 7}) gives
// "glDeleteBuffers(1,7)". Constants and names print as decimal numbers. Log() puts one space
// between calls, which is why the expected strings are joined with " ".
std::string Call(const char* name, std::initializer_list<int64_t> args)
{
    std::string text = std::string(name) + "(";
    bool first = true;
    for (int64_t a : args)
    {
        text += (first ? "" : ",") + std::to_string(a);
        first = false;
    }
    return text + ")";
}

// Gives each test a recycler over the fake driver. Tests advance frames by hand, then look at the
// recycler's lists and at the exact sequence of GL calls.
class BufferManagerTest : public FakeGLTest
{
protected:
    void SetUp() override
    {
        FakeGLTest::SetUp();
        // The capabilities are filled in before the wrapper's tables are built from them. The
        // minimum buffer size of 64 is what the expected sizes in the reuse test rest on.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.level = 2;
        caps.gles.bindBuffersToAnyTarget = true;
        caps.gles.hasCopyBuffer = true;
        caps.gles.hasMapBufferRange = true;
        caps.gles.minBufferSize = 64;
        InstallFakeGL(wrapper.gl);
        wrapper.GetTables().Build(caps, caps.gles.level);
        wrapper.Reset(GLContextDefaultsGLES{{0, kContext}, {0, kContext}});
        wrapper.SetCurrentContext(kContext);
        manager = std::make_unique<BufferManagerGLES>(wrapper);
        // Drops the calls made during set-up, so a test's first Log() holds only its own.
        driver->Clear();
    }
    void TearDown() override
    {
        // Destroying the recycler can issue GL deletes, so it has to go while the fakes are still
        // in place.
        manager.reset();
        FakeGLTest::TearDown();
    }
    // Never reads the buffer: a pruned one is gone.
    bool IsFree(const DataBufferGLES* buffer) const
    {
        // There is one pool per usage, and each entry's second member is the buffer.
        for (const auto& pool : manager->freeBuffers)
            for (const auto& entry : pool)
                if (entry.second == buffer)
                    return true;
        return false;
    }
    bool IsPending(const DataBufferGLES* buffer) const
    {
        // Released buffers that the GPU may still be using wait in this list until their frame
        // completes.
        return std::find(manager->pendingRelease.begin(), manager->pendingRelease.end(), buffer) != manager->pendingRelease.end();
    }

    // Declared before the manager built over it, so it is destroyed after it.
    GLWrapperGLES wrapper;
    std::unique_ptr<BufferManagerGLES> manager;
};

TEST_F(BufferManagerTest, AcquireReusesTheSmallestFittingBufferUpToTheLimit)
{
    // free lists the sizes made and released beforehand. Only the sign of reusedSize is checked;
    // size is what the returned buffer must have. For a request of 100 with usage 0, a free 120 is
    // taken but a free 160 is too large. A new buffer for usage 1 is raised from 10 to the minimum
    // of 64, while usage 9 keeps the exact 10.
    struct Case
    {
        std::vector<uint64_t> free;
        int32_t usage;
        uint64_t request;
        int64_t reusedSize; // -1: a new buffer
        uint64_t size;
    };
    const Case cases[] = {
        {{64, 120, 160}, 0, 100, 120, 120},
        {{64, 160}, 0, 100, -1, 100},
        {{}, 1, 10, -1, 64},
        {{}, 9, 10, -1, 10},
        {{256}, 9, 200, -1, 200},
        {{256}, 9, 256, 256, 256},
        // The limit is never below the smallest buffer size.
        {{64}, 2, 20, 64, 64},
        // Free buffers of another usage are not looked at.
        {{120}, 4, 100, -1, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "request " << c.request << " usage " << c.usage);
        // A new recycler per case keeps buffers freed by one case from serving the next.
        manager = std::make_unique<BufferManagerGLES>(wrapper);
        std::vector<DataBufferGLES*> made;
        // All buffers are acquired before any is released, so none of them can be a reused earlier
        // one. The usage 4 case fills the pool of usage 0 instead, which puts a fitting buffer
        // where the request must not find it.
        for (uint64_t size : c.free)
            made.push_back(manager->AcquireBuffer(size, c.usage == 4 ? 0 : c.usage, false));
        for (DataBufferGLES* buffer : made)
            manager->ReleaseBuffer(buffer);
        DataBufferGLES* got = manager->AcquireBuffer(c.request, c.usage, false);
        EXPECT_EQ(got->size, c.size);
        EXPECT_EQ(got->usage, c.usage);
        const bool reused = std::find(made.begin(), made.end(), got) != made.end();
        EXPECT_EQ(reused, c.reusedSize >= 0);
        EXPECT_FALSE(IsFree(got));
        manager->ReleaseBuffer(got);
    }
    // Nothing touched GL: storage waits for the first upload.
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(BufferManagerTest, WithoutFencesABufferTurnsFreeFourFramesAfterItsLastUse)
{
    DataBufferGLES* buffer = manager->AcquireBuffer(100, 1, false);
    buffer->RecordUse();
    // On a new recycler a use is stamped with frame 4. lastCompletedFrame reaches 4 on the fourth
    // advance, so three advances leave the buffer pending and the fourth frees it.
    EXPECT_EQ(buffer->lastUseFrame, 4u);
    EXPECT_TRUE(buffer->IsInFlight());
    buffer->Release();
    EXPECT_TRUE(IsPending(buffer));
    for (int frame = 0; frame < 3; ++frame)
    {
        manager->AdvanceFrame();
        EXPECT_TRUE(IsPending(buffer)) << "frame " << frame;
    }
    manager->AdvanceFrame();
    EXPECT_EQ(manager->lastCompletedFrame, 4u);
    EXPECT_FALSE(IsPending(buffer));
    EXPECT_TRUE(IsFree(buffer));
    // The 100-byte buffer fits a request for 90, so getting the same pointer back shows that it
    // really is in use again.
    EXPECT_EQ(manager->AcquireBuffer(90, 1, false), buffer);
    // A buffer never used by the GPU is free at once.
    DataBufferGLES* unused = manager->AcquireBuffer(100, 0, false);
    // Without RecordUse there is no frame to wait for, and Release skips the pending list.
    unused->Release();
    EXPECT_TRUE(IsFree(unused));
    buffer->Release();
}

TEST_F(BufferManagerTest, FencesDecideWhenTheGPUIsDone)
{
    // Set after the recycler was made, which works because the capability is looked at when a
    // frame advances.
    GetGraphicsCaps().gles.hasFenceSync = true;
    DataBufferGLES* buffer = manager->AcquireBuffer(100, 8, false);
    buffer->RecordUse();
    buffer->Release();
    manager->AdvanceFrame();
    // There is no older fence to poll on the first advance, so it only inserts fence 1.
    EXPECT_EQ(driver->Log(), Call("glFenceSync", {GL_SYNC_GPU_COMMANDS_COMPLETE, 0}));
    EXPECT_TRUE(IsPending(buffer));
    driver->Clear();
    manager->AdvanceFrame();
    // Older fences are polled before the new one is inserted. The two zeros are the flags and the
    // timeout, so the poll does not block.
    EXPECT_EQ(driver->Log(), Call("glClientWaitSync", {1, 0, 0}) + " " + Call("glFenceSync", {GL_SYNC_GPU_COMMANDS_COMPLETE, 0}));
    EXPECT_TRUE(IsPending(buffer));
    EXPECT_EQ(manager->lastCompletedFrame, 0u);

    // Both fences signal.
    driver->signalledFences = 2;
    driver->Clear();
    manager->AdvanceFrame();
    // Both fences are polled and deleted in the order they were made, then fence 3 is inserted.
    // Their completion moves lastCompletedFrame to 5, past the buffer's use in frame 4.
    EXPECT_EQ(driver->Log(), Call("glClientWaitSync", {1, 0, 0}) + " " + Call("glDeleteSync", {1}) + " " + Call("glClientWaitSync", {2, 0, 0}) +
                                 " " + Call("glDeleteSync", {2}) + " " + Call("glFenceSync", {GL_SYNC_GPU_COMMANDS_COMPLETE, 0}));
    EXPECT_EQ(manager->lastCompletedFrame, 5u);
    EXPECT_TRUE(IsFree(buffer));
    // Polling stops at the first fence that has not signalled.
    manager->AdvanceFrame();
    // The advance before this added fence 4, and its calls are discarded. The next one stops at
    // fence 3 without polling 4 and adds 5, which leaves three.
    driver->Clear();
    manager->AdvanceFrame();
    EXPECT_EQ(driver->Log(), Call("glClientWaitSync", {3, 0, 0}) + " " + Call("glFenceSync", {GL_SYNC_GPU_COMMANDS_COMPLETE, 0}));
    ASSERT_EQ(manager->fences.size(), 3u);
    // The fences left are deleted with the recycler.
    driver->Clear();
    manager.reset();
    // The buffer was never uploaded to and so has no GL name, which is why only fence deletions
    // appear.
    EXPECT_EQ(driver->Log(), Call("glDeleteSync", {3}) + " " + Call("glDeleteSync", {4}) + " " + Call("glDeleteSync", {5}));
}

TEST_F(BufferManagerTest, PruningDeletesBuffersIdleLongEnoughForTheirSize)
{
    struct Case
    {
        uint64_t size;
        uint32_t idle;
        bool survives;
    };
    // The allowed idle time shrinks with size: 64 bytes survive 58 idle frames and go at 59, while
    // 600000 bytes survive 8 and go at 9.
    const Case cases[] = {{64, 58, true}, {64, 59, false}, {64, 200, false}, {600000, 8, true}, {600000, 9, false}, {300000, 10, false}};
    const uint8_t bytes[64] = {};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " bytes idle " << c.idle);
        manager = std::make_unique<BufferManagerGLES>(wrapper);
        // The next advance makes this frame 100, a multiple of ten, on which pruning runs.
        manager->currentFrame = 99;
        manager->lastCompletedFrame = 99;
        DataBufferGLES* buffer = manager->AcquireBuffer(c.size, 0, false);
        // An upload gives the buffer a GL name, so that its deletion can be seen in the log.
        buffer->Upload(0, 64, bytes);
        // Kept in a local because the buffer object no longer exists once it has been pruned.
        const uint32_t name = buffer->buffer;
        // Counted back from frame 100: an idle time of 58 gives 42. All these frames lie at or
        // before the completed frame 99, so Release puts the buffer straight into the free pool.
        buffer->lastUseFrame = 100 - c.idle;
        buffer->Release();
        driver->Clear();
        manager->AdvanceFrame();
        EXPECT_EQ(manager->currentFrame, 100u);
        EXPECT_EQ(IsFree(buffer), c.survives);
        // The delete call must be missing from the log exactly when the buffer survives.
        EXPECT_EQ(driver->Log().find(Call("glDeleteBuffers", {1, name})) == std::string::npos, c.survives) << driver->Log();
    }
    // Only frames that are multiples of ten prune.
    manager = std::make_unique<BufferManagerGLES>(wrapper);
    // Nine advances end at frame 109 without meeting a multiple of ten, and the tenth reaches 110.
    // A buffer last used in frame 1 is far beyond its limit the whole time, so only the frame
    // number holds pruning back.
    manager->currentFrame = 100;
    manager->lastCompletedFrame = 100;
    DataBufferGLES* idle = manager->AcquireBuffer(64, 0, false);
    idle->lastUseFrame = 1;
    idle->Release();
    for (int i = 0; i < 9; ++i)
        manager->AdvanceFrame();
    EXPECT_TRUE(IsFree(idle));
    manager->AdvanceFrame();
    EXPECT_FALSE(IsFree(idle));
}

TEST_F(BufferManagerTest, StorageIsSpecifiedLazily)
{
    uint8_t bytes[100] = {};
    DataBufferGLES* whole = manager->AcquireBuffer(100, 0, false);
    EXPECT_FALSE(whole->allocated);
    whole->Upload(0, 100, bytes);
    const int64_t name = whole->buffer;
    // An upload that covers the whole buffer passes its data to glBufferData directly. The last
    // logged argument is 1 when data is given and 0 when it is not.
    EXPECT_EQ(driver->Log(), Call("glGenBuffers", {1}) + " " + Call("glBindBuffer", {GL_ARRAY_BUFFER, name}) + " " +
                                 Call("glBufferData", {GL_ARRAY_BUFFER, 100, GL_STATIC_DRAW, 1}));
    EXPECT_TRUE(whole->allocated);
    // Later uploads only write their range.
    driver->Clear();
    whole->Upload(10, 20, bytes);
    // No bind is logged because the buffer is still bound to this target from the first upload.
    EXPECT_EQ(driver->Log(), Call("glBufferSubData", {GL_ARRAY_BUFFER, 10, 20}));

    driver->Clear();
    DataBufferGLES* partial = manager->AcquireBuffer(100, 5, false);
    partial->Upload(16, 32, bytes);
    const int64_t partialName = partial->buffer;
    // A partial first upload cannot define the storage, so all 100 bytes are specified without
    // data and the range is written afterwards.
    EXPECT_EQ(driver->Log(), Call("glGenBuffers", {1}) + " " + Call("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, partialName}) + " " +
                                 Call("glBufferData", {GL_ELEMENT_ARRAY_BUFFER, 100, GL_DYNAMIC_DRAW, 0}) + " " +
                                 Call("glBufferSubData", {GL_ELEMENT_ARRAY_BUFFER, 16, 32}));

    // Growing storage keeps the name; storage that is large enough is left alone.
    driver->Clear();
    partial->EnsureStorage(80);
    EXPECT_EQ(driver->Log(), "");
    partial->EnsureStorage(200);
    // No glGenBuffers appears, so the name stays the same. glBufferData replaces the whole store,
    // so the earlier contents do not survive the growth.
    EXPECT_EQ(driver->Log(), Call("glBufferData", {GL_ELEMENT_ARRAY_BUFFER, 200, GL_DYNAMIC_DRAW, 0}));
    EXPECT_EQ(partial->size, 200u);
    whole->Release();
    partial->Release();
}

TEST_F(BufferManagerTest, UsagesPickHintsAndTargets)
{
    struct Case
    {
        int32_t usage;
        uint32_t glUsage;
        uint32_t anyTarget;   // bindBuffersToAnyTarget set
        uint32_t fixedTarget; // unset, copy buffers present
    };
    // When buffers may be bound to any target, the usage selects array, element array or
    // copy-write. When they may not, all the usages listed here go to copy-write.
    const Case cases[] = {
        {0, GL_STATIC_DRAW, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER},
        {2, GL_STREAM_DRAW, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER},
        {3, GL_STREAM_COPY, GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER},
        {6, GL_STREAM_DRAW, GL_ELEMENT_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER},
        {7, GL_STATIC_DRAW, GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER},
        {8, GL_DYNAMIC_DRAW, GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER},
        {10, GL_DYNAMIC_DRAW, GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usage);
        EXPECT_EQ(GetDataBufferGLUsage(c.usage), c.glUsage);
        // Set again in each pass because the end of the previous one switched it off.
        GetGraphicsCaps().gles.bindBuffersToAnyTarget = true;
        EXPECT_EQ(GetGLBufferTarget(GetDataBufferTargetClass(c.usage)), c.anyTarget);
        GetGraphicsCaps().gles.bindBuffersToAnyTarget = false;
        EXPECT_EQ(GetGLBufferTarget(GetDataBufferTargetClass(c.usage)), c.fixedTarget);
    }
    // Without copy buffers general buffers go to the array target, index buffers keep theirs.
    GetGraphicsCaps().gles.hasCopyBuffer = false;
    // bindBuffersToAnyTarget is still off from the loop's last pass, so these classes are the ones
    // for fixed targets without copy buffers.
    EXPECT_EQ(GetDataBufferTargetClass(8), kGLBufferArray);
    EXPECT_EQ(GetDataBufferTargetClass(4), kGLBufferElementArray);
    EXPECT_EQ(GetDataBufferTargetClass(11), kInvalidBufferTargetClassGLES);
}

TEST_F(BufferManagerTest, AnInvalidUsageIsReportedAndWorksAsDynamic)
{
    // Capturing has to begin before AcquireBuffer, which is where the error is logged.
    LogCapture log;
    DataBufferGLES* buffer = manager->AcquireBuffer(100, 11, false);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"ERROR: Invalid DataBufferGLES usage: 11"});
    EXPECT_EQ(buffer->glUsage, uint32_t(GL_DYNAMIC_DRAW));
    const uint8_t bytes[100] = {};
    buffer->Upload(0, 100, bytes);
    // Only the last call is compared, since the name is generated and bound before it.
    EXPECT_EQ(driver->calls.back(), Call("glBufferData", {GL_COPY_WRITE_BUFFER, 100, GL_DYNAMIC_DRAW, 1}));
    // It is not kept for reuse: its name goes at once.
    const int64_t name = buffer->buffer;
    buffer->Release();
    EXPECT_EQ(driver->calls.back(), Call("glDeleteBuffers", {1, name}));
}

TEST_F(BufferManagerTest, ZeroFillMapsAndClears)
{
    // The third argument asks for cleared contents. That makes storage at once instead of at the
    // first upload, because there must be a store to map.
    DataBufferGLES* buffer = manager->AcquireBuffer(100, 9, true);
    const int64_t name = buffer->buffer;
    EXPECT_EQ(driver->Log(), Call("glGenBuffers", {1}) + " " + Call("glBindBuffer", {GL_COPY_WRITE_BUFFER, name}) + " " +
                                 Call("glBufferData", {GL_COPY_WRITE_BUFFER, 100, GL_DYNAMIC_DRAW, 0}) + " " +
                                 Call("glMapBufferRange", {GL_COPY_WRITE_BUFFER, 0, 100, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT}) +
                                 " " + Call("glUnmapBuffer", {GL_COPY_WRITE_BUFFER}));
    // The fake keeps the bytes written through the mapping, which shows that all 100 were set to
    // zero.
    EXPECT_EQ(driver->mapped, std::vector<unsigned char>(100, 0));
    buffer->Release();
    // A reused buffer is cleared over the requested size.
    driver->Clear();
    EXPECT_EQ(manager->AcquireBuffer(100, 9, true), buffer);
    // Storage and binding are left from the first round, so only the map and unmap are logged.
    EXPECT_EQ(driver->Log(), Call("glMapBufferRange", {GL_COPY_WRITE_BUFFER, 0, 100, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT}) + " " +
                                 Call("glUnmapBuffer", {GL_COPY_WRITE_BUFFER}));
    buffer->Release();
}

TEST_F(BufferManagerTest, MapsFlushesAndCopies)
{
    DataBufferGLES* source = manager->AcquireBuffer(64, 8, false);
    DataBufferGLES* destination = manager->AcquireBuffer(64, 8, false);
    EXPECT_NE(source->Map(0, 16, GL_MAP_READ_BIT), nullptr);
    // The flag is set anew by each Map: read access alone sets it, and adding write access clears
    // it.
    EXPECT_TRUE(source->readOnlyMapping);
    source->Unmap();
    EXPECT_NE(source->Map(0, 16, GL_MAP_READ_BIT | GL_MAP_WRITE_BIT), nullptr);
    EXPECT_FALSE(source->readOnlyMapping);
    driver->Clear();
    source->FlushMappedRange(4, 8);
    EXPECT_EQ(driver->Log(), Call("glFlushMappedBufferRange", {GL_COPY_WRITE_BUFFER, 4, 8}));
    // Without map-range support a flush must not reach GL, even though the buffer is still mapped.
    GetGraphicsCaps().gles.hasMapBufferRange = false;
    driver->Clear();
    source->FlushMappedRange(4, 8);
    EXPECT_EQ(driver->Log(), "");
    source->Unmap();

    driver->Clear();
    destination->CopyFrom(*source, 8, 16, 32);
    // The names are read after the copy, because the destination only gets its name during
    // CopyFrom.
    const int64_t d = destination->buffer;
    const int64_t s = source->buffer;
    // The destination's storage is made first. The source is bound to the separate read target, so
    // it does not displace the destination. The offsets are source 8 and destination 16, and 32
    // bytes from either stay within 64.
    EXPECT_EQ(driver->Log(), Call("glGenBuffers", {1}) + " " + Call("glBindBuffer", {GL_COPY_WRITE_BUFFER, d}) + " " +
                                 Call("glBufferData", {GL_COPY_WRITE_BUFFER, 64, GL_DYNAMIC_DRAW, 0}) + " " +
                                 Call("glBindBuffer", {GL_COPY_READ_BUFFER, s}) + " " +
                                 Call("glCopyBufferSubData", {GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 8, 16, 32}));
    source->Release();
    destination->Release();
}

TEST_F(BufferManagerTest, ContextLossForgetsNamesAndShutdownDeletesThem)
{
    const uint8_t bytes[64] = {};
    DataBufferGLES* pending = manager->AcquireBuffer(64, 0, false);
    pending->Upload(0, 64, bytes);
    // The recorded use sends this buffer to the pending list, while the other one goes to the free
    // pool, so both lists hold something when the context is lost.
    pending->RecordUse();
    pending->Release();
    DataBufferGLES* free = manager->AcquireBuffer(64, 1, false);
    free->Upload(0, 64, bytes);
    free->Release();
    driver->Clear();
    manager->DropAllAfterContextLoss();
    // The names died with their context, so deleting them through GL would be wrong and nothing
    // may be logged.
    EXPECT_EQ(driver->Log(), "");
    EXPECT_TRUE(manager->pendingRelease.empty());
    EXPECT_TRUE(manager->freeBuffers[1].empty());

    DataBufferGLES* kept = manager->AcquireBuffer(64, 1, false);
    kept->Upload(0, 64, bytes);
    kept->RecordUse();
    kept->Release();
    const int64_t name = kept->buffer;
    driver->Clear();
    manager.reset();
    // Shutdown does not wait for the recorded use to complete. The buffer is unbound before its
    // name is deleted, so no binding is left naming a deleted buffer.
    EXPECT_EQ(driver->Log(), Call("glBindBuffer", {GL_ARRAY_BUFFER, 0}) + " " + Call("glDeleteBuffers", {1, name}));
}
} // namespace buffer_manager_tests

namespace buffer_manager_tests
{
// Writes each notification as text into calls, so a test can compare which ones came and in what
// order. GetDefaultVertexBuffer is not recorded and returns null.
struct FakeDeviceServices : DeviceServicesGLES
{
    std::vector<std::string> calls;
    void AddComputeBuffer(uint32_t id, BufferGLES*) override { calls.push_back("add " + std::to_string(id)); }
    void RemoveComputeBuffer(uint32_t id) override { calls.push_back("remove " + std::to_string(id)); }
    void FreeBufferID(uint32_t id) override { calls.push_back("free " + std::to_string(id)); }
    void ReleaseCounterSlot(int32_t slot, const BufferGLES*) override { calls.push_back("slot " + std::to_string(slot)); }
    void DeleteTexture(uint32_t id) override { calls.push_back("texture " + std::to_string(id)); }
    BufferGLES* GetDefaultVertexBuffer(int32_t, uint32_t, uint32_t&) override { return nullptr; }
};

// Fills only the fields these tests need and leaves the others at their defaults. The target and
// usage come first, unlike the order of assignment below.
GfxBufferDesc Desc(uint32_t target, uint32_t usage, uint64_t size = 100, uint32_t id = 0)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.usage = usage;
    desc.bufferID = id;
    return desc;
}

TEST(BufferGLESUsage, TargetAndModePickTheUsage)
{
    struct Case
    {
        uint32_t target, mode;
        int32_t usage;
    };
    // Within 0x1 and 0x2 the mode selects the usage. 0x3 with mode 1 gives 5, one of the 0x2
    // usages, so that bit wins over 0x1. 0x8 and 0x11 both give 9, the latter although it contains
    // 0x1, and no target bits at all give 0.
    const Case cases[] = {{0x1, 0, 0}, {0x1, 2, 2}, {0x1, 3, 3}, {0x1, 4, 1}, {0x2, 0, 4}, {0x2, 2, 6}, {0x2, 3, 5},
                          {0x3, 1, 5}, {0x8, 0, 9}, {0x11, 0, 9}, {0x0, 2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BufferGLES::UsageOf(Desc(c.target, c.mode)), c.usage) << c.target << " mode " << c.mode;
}

TEST_F(BufferManagerTest, BufferStorageFollowsItsUsage)
{
    FakeDeviceServices device;
    const uint8_t bytes[100] = {};
    {
        // Initial data: storage specified once, with the data.
        BufferGLES vertices(device, *manager, Desc(0x1, 1), bytes);
        ASSERT_NE(vertices.dataBuffer, nullptr);
        EXPECT_EQ(driver->Log(), Call("glGenBuffers", {1}) + " " + Call("glBindBuffer", {GL_ARRAY_BUFFER, vertices.dataBuffer->buffer}) + " " +
                                     Call("glBufferData", {GL_ARRAY_BUFFER, 100, GL_DYNAMIC_DRAW, 1}));

        // A buffer the GPU may still read is swapped, not overwritten.
        DataBufferGLES* first = vertices.dataBuffer;
        // Marks the storage as in flight. EnsureBuffer then has to replace it even though its size
        // is sufficient, and it changes the dataBuffer member passed to it.
        first->RecordUse();
        vertices.EnsureBuffer(vertices.dataBuffer, 100, vertices.usage);
        EXPECT_NE(vertices.dataBuffer, first);
        EXPECT_TRUE(IsPending(first));
        // One that is too small is swapped as well; one that fits is kept.
        DataBufferGLES* second = vertices.dataBuffer;
        vertices.EnsureBuffer(vertices.dataBuffer, 100, vertices.usage);
        // This storage has no recorded use and is large enough, so neither reason for a swap
        // applies.
        EXPECT_EQ(vertices.dataBuffer, second);
        vertices.EnsureBuffer(vertices.dataBuffer, 1000, vertices.usage);
        EXPECT_EQ(vertices.dataBuffer->size, 1000u);
        // Never used by the GPU, the outgrown storage goes straight to the free pool, unlike the
        // first one, which had to wait.
        EXPECT_TRUE(IsFree(second));
    }
    // The buffer has been destroyed by now, so neither making nor destroying a plain vertex buffer
    // notifies the device.
    EXPECT_TRUE(device.calls.empty());

    // GPU-written vertex data gets storage at once, with nothing uploaded.
    driver->Clear();
    BufferGLES written(device, *manager, Desc(0x1, 3), nullptr);
    // Without initial data the constructor acquires no storage, and EnsureBuffer is what supplies
    // it.
    EXPECT_EQ(written.dataBuffer, nullptr);
    written.EnsureBuffer(written.dataBuffer, 256, written.usage);
    EXPECT_EQ(driver->Log(), Call("glGenBuffers", {1}) + " " + Call("glBindBuffer", {GL_COPY_WRITE_BUFFER, written.dataBuffer->buffer}) + " " +
                                 Call("glBufferData", {GL_COPY_WRITE_BUFFER, 256, GL_STREAM_COPY, 0}));
    // A plain vertex buffer waits for its first upload.
    driver->Clear();
    BufferGLES plain(device, *manager, Desc(0x1, 0), nullptr);
    plain.EnsureBuffer(plain.dataBuffer, 256, plain.usage);
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(BufferManagerTest, ComputeBuffersNeedComputeAndRegisterWithTheDevice)
{
    FakeDeviceServices device;
    {
        // Compute is not enabled yet, so no counter, compute state or registration is made. The
        // destructor still withdraws and frees id 7.
        BufferGLES unsupported(device, *manager, Desc(0x20, 0, 64, 7), nullptr);
        EXPECT_EQ(unsupported.counterBuffer, nullptr);
        EXPECT_EQ(unsupported.computeState, nullptr);
        EXPECT_TRUE(device.calls.empty());
    }
    EXPECT_EQ(device.calls, (std::vector<std::string>{"remove 7", "free 7"}));

    GetGraphicsCaps().featureFlags |= kGfxFeatureCompute;
    device.calls.clear();
    driver->Clear();
    {
        const uint8_t bytes[64] = {};
        BufferGLES counted(device, *manager, Desc(0x20, 0, 64, 9), bytes);
        ASSERT_NE(counted.counterBuffer, nullptr);
        // The counter has a 4-byte buffer of its own beside the 64 bytes of data, and the 4-byte
        // mapping looked for below is its clearing.
        EXPECT_EQ(counted.counterBuffer->size, 4u);
        EXPECT_EQ(counted.dataBuffer->size, 64u);
        EXPECT_EQ(counted.usage, 9);
        // Compute storage is cleared when made.
        EXPECT_NE(driver->Log().find(Call("glMapBufferRange", {GL_COPY_WRITE_BUFFER, 0, 4, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT})),
                  std::string::npos)
            << driver->Log();
        ASSERT_NE(counted.computeState, nullptr);
        EXPECT_EQ(counted.computeState->counterSlot, -1);
        EXPECT_EQ(counted.computeState->counterBinding, -1);
        EXPECT_EQ(device.calls, std::vector<std::string>{"add 9"});
        // Set by hand so that the destructor has a counter slot and a texture to give back. They
        // follow the removal and freeing of the id in the expected calls.
        counted.computeState->counterSlot = 3;
        counted.computeState->textureID = 12;
    }
    EXPECT_EQ(device.calls, (std::vector<std::string>{"add 9", "remove 9", "free 9", "slot 3", "texture 12"}));
    // Both storages went back to the recycler.
    EXPECT_EQ(manager->freeBuffers[9].size(), 2u);
}
} // namespace buffer_manager_tests
