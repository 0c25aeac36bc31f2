// The OpenGL ES device's random-write targets, memory barriers, compute programs, loose
// uniforms and dispatches over the recording GL fakes.
#include <cstring>
#include <string>

#include "gfx/device/GfxBuffer.h"
#include "gles/BufferGLES.h"
#include "gles/DataBufferGLES.h"
#include "gles/FakeDeviceTest.h"
#include "gles/GfxDeviceGLES.h"
#include "support/LogCapture.h"

namespace
{
// Drives the device through fake GL entry points that log calls as text, then compares that text
// and the device's barrier masks with what is expected. A test sets up state, clears the driver
// log, performs one step and counts the calls left in it. Shader writes stamp a buffer or texture,
// a later bind or use turns the stamp into pending barrier bits, and a draw, dispatch or read-back
// issues the pending bits it allows. The two capability bits here are on from set-up; individual
// tests clear one to reach the path without it.
constexpr uint32_t kComputeAndRandomWrite = 0x4000 | 0x8000;

class DeviceComputeTest : public FakeDeviceTest
{
protected:
    // The flags are OR-ed in after the base set-up, so they add to the capabilities it leaves.
    // Clearing the driver comes last, because several tests expect an entirely empty log and
    // set-up calls would spoil that.
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        GetGraphicsCaps().featureFlags |= kComputeAndRandomWrite;
        InstallFakeGL(device->GetApi().gl);
        driver->Clear();
    }
    // Buffers go back to the device before the base tear-down runs. A test that deletes a buffer
    // itself must also take it off the list, or it would be deleted a second time here.
    void TearDown() override
    {
        for (GfxBuffer* buffer : buffers)
            device->DeleteBuffer(buffer);
        FakeDeviceTest::TearDown();
    }
    // Creates a buffer without initial data and returns the caller's own number as its ID, since
    // bufferID is what the device looks buffers up by. The default target is 0x4; tests OR in 0x40
    // for indirect arguments or the counter flag for counters. The list keeps the pointer for
    // tear-down.
    ComputeBufferID Buffer(uint32_t id, uint64_t size = 64, uint32_t target = 0x4)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.bufferID = id;
        buffers.push_back(device->CreateBuffer(desc, nullptr));
        return ComputeBufferID(id);
    }
    // The GL name is set by hand to 900 plus the ID, so texture 30 is 930 in the log and the
    // expected call text can be worked out beforehand. The default format 0x8058 is GL_RGBA8.
    TextureRecordGLES* Texture(int32_t id, uint32_t internalFormat = 0x8058)
    {
        TextureRecordGLES* record = FindOrCreateTextureRecord(TextureID(id));
        record->glName = uint32_t(900 + id);
        record->internalFormat = internalFormat;
        return record;
    }
    // Renders the call with its exact mask, so it matches one merged barrier and not the same bits
    // spread over two calls. Counting the bare prefix "glMemoryBarrier(" instead catches a barrier
    // with other bits.
    std::string Barrier(uint32_t bits) const { return GLCallText("glMemoryBarrier", {bits}); }

    std::vector<GfxBuffer*> buffers;
    // A ready-made program with GL name 77, which skips shader compilation; 77 then appears in the
    // logged glUseProgram and glProgramUniform calls.
    GfxComputeProgram program{77};
};

TEST_F(DeviceComputeTest, RandomWriteSlotsHoldATextureOrABufferPerIndex)
{
    LogCapture log;
    device->SetRandomWriteTargetTexture(3, TextureID(5));
    EXPECT_EQ(device->GetRandomWriteMaxIndex(), 3);
    // Index 8 and index -1 are both refused, one through the texture setter and one through the
    // buffer setter. Each logs the message once and leaves the maximum index at 3.
    device->SetRandomWriteTargetTexture(8, TextureID(6));
    device->SetRandomWriteTargetBuffer(-1, ComputeBufferID(6));
    EXPECT_EQ(log.Count("Random write target index out of bounds"), 2u) << log.Text();
    EXPECT_EQ(device->GetRandomWriteMaxIndex(), 3);

    device->SetRandomWriteTargetTexture(2, TextureID(7));
    // The texture and the buffer share slot 2, so setting the buffer evicts texture 7. The maximum
    // index stays 3, because slot 3 still holds texture 5.
    device->SetRandomWriteTargetBuffer(2, ComputeBufferID(9));
    EXPECT_EQ(device->GetRandomWriteTexture(2).m_ID, 0);
    EXPECT_EQ(device->GetRandomWriteBuffer(2).m_ID, 9u);
    EXPECT_EQ(device->GetRandomWriteMaxIndex(), 3);
    EXPECT_TRUE(device->HasActiveRandomWriteTarget());

    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasActiveRandomWriteTarget());
    EXPECT_EQ(device->GetRandomWriteTexture(3).m_ID, 0);
    EXPECT_EQ(device->GetRandomWriteBuffer(2).m_ID, 0u);
}

TEST_F(DeviceComputeTest, DrawsBindTextureTargetsAsImagesAndSRGBOnlyThroughViews)
{
    // The formats are RGBA8, SRGB8_ALPHA8 and SRGB8. An sRGB format cannot be bound as an image
    // directly, so it is skipped without texture views; with them it is bound through a view of
    // the linear format of the same layout: 0x8C43 becomes 0x8058 and 0x8C41 becomes 0x8051.
    const struct
    {
        uint32_t internalFormat;
        bool views;
        bool bound;
        uint32_t boundFormat;
    } cases[] = {{0x8058, false, true, 0x8058}, {0x8C43, false, false, 0}, {0x8C43, true, true, 0x8058}, {0x8C41, true, true, 0x8051}};
    int32_t id = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.internalFormat);
        GetGraphicsCaps().gles.hasTextureViews = c.views;
        // A new ID per case gives a new record, so a linear view made for an earlier case cannot
        // be found again and hide a missing glTextureView call.
        TextureRecordGLES* record = Texture(++id, c.internalFormat);
        device->ClearRandomWriteTargets();
        device->SetRandomWriteTargetTexture(1, TextureID(id));
        driver->Clear();
        // Taken before the draw, because the stamp check below is relative to it: with a count of
        // N the image write must be stamped N + 1.
        const uint64_t count = device->GetCommandCount();
        device->BeforeDrawCall();
        EXPECT_EQ(CountGLCalls(*driver, "glBindImageTexture("), c.bound ? 1u : 0u) << driver->Log();
        if (!c.bound)
            continue;
        // The view's name is expected where one was made, otherwise the texture's own. The
        // glTextureView count below makes sure that a view exists exactly when the two formats
        // differ.
        const uint32_t name = record->linearViewName != 0 ? record->linearViewName : record->glName;
        // The arguments are the image unit, which is the slot index 1, then the name, level 0,
        // layered, layer 0, GL_READ_WRITE and the format.
        EXPECT_EQ(CountGLCalls(*driver, GLCallText("glBindImageTexture", {1, name, 0, 1, 0, 0x88BA, c.boundFormat})), 1u) << driver->Log();
        EXPECT_EQ(CountGLCalls(*driver, "glTextureView("), c.boundFormat != c.internalFormat ? 1u : 0u);
        // The image write is stamped past the draw's barrier.
        EXPECT_EQ(record->writeStamp, count + 1);
    }
}

TEST_F(DeviceComputeTest, DispatchesAndDrawsIssueOneBarrierForThePendingBitsTheyAllow)
{
    Texture(30);
    device->SetRandomWriteTargetTexture(0, TextureID(30));
    // The draw's image write stamps the texture; the next draw needs the image barrier.
    device->BeforeDrawCall();
    // The first draw only serves to stamp the texture. Its calls are dropped so that the count of
    // one barrier belongs to the second draw alone.
    driver->Clear();
    device->BeforeDrawCall();
    EXPECT_EQ(CountGLCalls(*driver, "glMemoryBarrier("), 1u) << driver->Log();
    // 0x20 is GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, the bit needed when an image written by one draw
    // is accessed as an image by the next.
    EXPECT_EQ(CountGLCalls(*driver, Barrier(0x20)), 1u) << driver->Log();
    EXPECT_EQ(device->GetEnabledBarriers(), GfxDeviceGLES::kBarriersAfterApply);
    // 15407 is 0x3C2F. The number is checked beside the named constant so that a changed constant
    // does not go unnoticed.
    EXPECT_EQ(device->GetEnabledBarriers(), 15407u);
    device->ClearRandomWriteTargets();

    // A dispatch issues the pending image barrier; a second one with nothing written between
    // issues none.
    device->BindImageTarget(TextureID(30), 0);
    // Cleared after the bind, which is what finds the texture's write stamp and marks the image
    // bit pending; only the calls of the two dispatches are counted.
    driver->Clear();
    device->DispatchComputeProgram(&program, 4, 1, 1);
    device->DispatchComputeProgram(&program, 4, 1, 1);
    EXPECT_EQ(CountGLCalls(*driver, "glMemoryBarrier("), 1u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, Barrier(0x20)), 1u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDispatchCompute", {4, 1, 1})), 2u) << driver->Log();
    // One glUseProgram for two dispatches: the second finds program 77 already current and does
    // not set it again.
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glUseProgram", {77})), 1u) << driver->Log();
    // Nothing was pending for the second: the dispatch mask stays.
    EXPECT_EQ(device->GetEnabledBarriers(), GfxDeviceGLES::kBarriersDispatch);
    // 14380 is 0x382C, which is the mask after a barrier, 0x3C2F, without the bits 0x403. A
    // barrier that is issued moves the enabled mask to the after-apply value, so finding the
    // dispatch mask here also shows that the second dispatch had nothing to issue.
    EXPECT_EQ(device->GetEnabledBarriers(), 14380u);
}

TEST_F(DeviceComputeTest, IndirectDrawsAllowTheCommandBarrierForArgumentsAShaderWrote)
{
    // The buffer is both an indirect-argument source (0x40) and a storage buffer (0x4), since the
    // shader writes it first and the draw reads it afterwards.
    const ComputeBufferID arguments = Buffer(40, 64, 0x40 | 0x4);
    ASSERT_NE(device->FindComputeBuffer(arguments), nullptr);
    // A dispatch writes the arguments as a random-write buffer.
    device->BindComputeBuffer(arguments, 0, -1, -1, false, true);
    device->DispatchComputeProgram(&program, 1, 1, 1);
    // Without 0x8000 the draw leaves its own mask in place, so it can be read back. 15471 is 15407
    // + 64, the usual bits plus GL_COMMAND_BARRIER_BIT (0x40), without which the draw could read
    // arguments from before the shader's write.
    GetGraphicsCaps().featureFlags &= ~0x8000u;
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, arguments, 0);
    EXPECT_EQ(device->GetEnabledBarriers(), GfxDeviceGLES::kBarriersIndirectDraw);
    EXPECT_EQ(device->GetEnabledBarriers(), 15471u);
    GetGraphicsCaps().featureFlags |= 0x8000u;
    // Binding it for the draw marks the storage and command bits pending; the indirect draw
    // allows both in one barrier.
    device->BindComputeBuffer(arguments, 0, -1, -1, true, false);
    driver->Clear();
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, arguments, 0);
    // 0x2000 is the storage bit and 0x40 the command bit. The exact mask 0x2040 has to appear in
    // one call; afterwards the enabled mask is the after-apply value and nothing stays pending for
    // a later draw.
    EXPECT_EQ(CountGLCalls(*driver, Barrier(0x2000 | 0x40)), 1u) << driver->Log();
    EXPECT_EQ(device->GetEnabledBarriers(), 15407u);
    EXPECT_EQ(device->GetPendingBarriers(), 0u);
}

// A counter takes four bytes, so a slot is the offset divided by 4: 1020 gives slot 255, the last
// one, while 1024 would give 256 and lies outside.
TEST_F(DeviceComputeTest, CounterOffsetsPastTheSharedCounterBufferAreRefused)
{
    const ComputeBufferID counter = Buffer(50, 64, 0x4 | kGfxBufferTargetCounter);
    BufferGLES* buffer = device->FindComputeBuffer(counter);
    ASSERT_NE(buffer, nullptr);
    LogCapture log;
    // The refusal happens before a slot is taken: counterSlot keeps -1, its unassigned value, and
    // nothing is bound to target 37568, GL_ATOMIC_COUNTER_BUFFER.
    device->BindComputeBuffer(counter, 1, 0, 1024, true, false);
    EXPECT_TRUE(log.Contains("Counter offset (1024) is outside the counter buffer")) << log.Text();
    EXPECT_EQ(buffer->computeState->counterSlot, -1);
    EXPECT_EQ(CountGLCalls(*driver, "glBindBufferBase(37568,"), 0u) << driver->Log();

    // The third argument is the counter's own binding point, separate from the buffer's binding 1,
    // so the shared counter buffer is expected at point 2.
    device->BindComputeBuffer(counter, 1, 2, 1020, true, false);
    EXPECT_EQ(buffer->computeState->counterSlot, 255);
    EXPECT_EQ(buffer->computeState->counterBinding, 2);
    EXPECT_EQ(CountGLCalls(*driver, "glBindBufferBase(37568,2,"), 1u) << driver->Log();
}

TEST_F(DeviceComputeTest, LooseUniformsTakeTheSetterOfTheirShape)
{
    const float data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Kind 0 is float, 1 int and 2 unsigned int, and arraySize 0 means a single value. In the
    // expected text 77 is the program, 3 the location, then comes the element count, and the last
    // argument is the first value, 1. The int and unsigned rows stop before that value, because
    // the data holds floats whose bits do not read as the integer 1.
    const struct
    {
        int32_t kind, arraySize, rows, columns;
        uint32_t bytes;
        const char* call;
    } cases[] = {
        {0, 1, 4, 1, 20, "glProgramUniform4fv(77,3,1,1)"},   // one column of 4 rows, excess cut
        {0, 0, 1, 3, 12, "glProgramUniform3fv(77,3,1,1)"},   // reflection's vector: one row of 3 columns
        {0, 2, 1, 2, 16, "glProgramUniform2fv(77,3,2,1)"},   // an array of two float2
        {0, 0, 4, 4, 64, "glProgramUniformMatrix4fv(77,3,1,0,1)"},
        {0, 0, 3, 2, 24, "glProgramUniformMatrix2x3fv(77,3,1,0,1)"},
        {1, 0, 1, 1, 4, "glProgramUniform1iv(77,3,1,"},
        {2, 0, 1, 4, 16, "glProgramUniform4uiv(77,3,1,"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        driver->Clear();
        // GL names matrix setters columns first, so 3 rows by 2 columns must become Matrix2x3. A
        // vector may come as one column of rows or as one row of columns; both end up in the plain
        // vector setter.
        ComputeShaderParam uniform{0, c.kind, 3, c.arraySize, c.rows, c.columns};
        device->SetComputeUniform(&program, uniform, c.bytes, data);
        // The total call count matters as well: a wrong setter called beside the right one would
        // pass the text match alone.
        EXPECT_EQ(driver->calls.size(), 1u) << driver->Log();
        EXPECT_EQ(CountGLCalls(*driver, c.call), 1u) << driver->Log();
    }
}

TEST_F(DeviceComputeTest, LooseUniformsWarnOfExcessAndRefuseShortData)
{
    const float data[5] = {1, 2, 3, 4, 5};
    const ComputeShaderParam uniform{0, 0, 3, 1, 4, 1};
    LogCapture log;
    // 20 bytes are 5 floats, and the uniform takes 1 x 4 x 1 = 4. Too much data is only a warning,
    // and the first four values are still set.
    device->SetComputeUniform(&program, uniform, 20, data);
    EXPECT_TRUE(log.Contains("ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess data is being "
                             "discarded."))
        << log.Text();
    EXPECT_EQ(CountGLCalls(*driver, "glProgramUniform4fv(77,3,1,"), 1u) << driver->Log();

    driver->Clear();
    // 12 bytes are 3 floats, one short of 4. Setting the uniform would read past the caller's
    // data, so no GL call may be made.
    device->SetComputeUniform(&program, uniform, 12, data);
    EXPECT_TRUE(log.Contains("ComputeShader: Trying to set uniform with 3 elements whereas 4 were expected. Could not set uniform."))
        << log.Text();
    EXPECT_EQ(driver->Log(), "");
}

// Creation returns null both for a failed link and for missing compute support. Only the first
// gets as far as GL; without the capability the source is never handed over.
TEST_F(DeviceComputeTest, ComputeProgramsNeedComputeAndALink)
{
    const std::string text = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() {}\n";
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    GfxComputeProgram* made = device->CreateComputeProgram(source, text.size());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->glProgram, 0u);
    // The pointer is passed by reference and nulled, so the caller keeps no dangling program.
    device->DestroyComputeProgram(made);
    EXPECT_EQ(made, nullptr);

    LogCapture log;
    driver->linkStatus = GL_FALSE;
    EXPECT_EQ(device->CreateComputeProgram(source, text.size()), nullptr);
    EXPECT_TRUE(log.Contains("ERROR: Unable to link compute shader!")) << log.Text();

    // Linking works again before the flag is cleared, so the second null result can only come from
    // the missing capability.
    driver->linkStatus = GL_TRUE;
    GetGraphicsCaps().featureFlags &= ~0x4000u;
    driver->Clear();
    EXPECT_EQ(device->CreateComputeProgram(source, text.size()), nullptr);
    EXPECT_EQ(driver->Log(), "");
}
} // namespace

namespace
{
TEST_F(DeviceComputeTest, ReadingABufferAShaderWroteWaitsForTheBufferUpdateBarrier)
{
    const ComputeBufferID id = Buffer(60, 16);
    const float values[4] = {1, 2, 3, 4};
    // A size of 0 uploads the whole 16-byte buffer. The last two arguments are size and offset, in
    // the same order as for the read below.
    device->SetComputeBufferData(id, values, 0, 0);
    // The final flag binds the buffer for writing, so the dispatch counts as a shader write to it.
    // Without that there would be nothing for the read to wait for.
    device->BindComputeBuffer(id, 0, -1, -1, false, true);
    device->DispatchComputeProgram(&program, 1, 1, 1);
    driver->Clear();
    uint8_t out[8] = {};
    device->GetComputeBufferData(id, out, 8, 4);
    // 0x200 is GL_BUFFER_UPDATE_BARRIER_BIT. Neither the dispatch mask 0x382C nor the draw mask
    // 0x3C2F contains it, so the read-back has to allow and issue it itself.
    EXPECT_EQ(CountGLCalls(*driver, Barrier(0x200)), 1u) << driver->Log();
    // The barrier comes before the mapping; the fake mapping hands out 0xCD bytes.
    const std::string calls = driver->Log();
    // If the mapping were missing, find would return npos and this comparison would still pass;
    // the count on the next check closes that gap.
    EXPECT_LT(calls.find(Barrier(0x200)), calls.find("glMapBufferRange("));
    EXPECT_EQ(CountGLCalls(*driver, "glMapBufferRange("), 1u) << calls;
    // The tail of the map call: offset 4, length 8 and access 1, which is GL_MAP_READ_BIT. Only
    // the requested range is mapped.
    EXPECT_NE(calls.find(",4,8,1)"), std::string::npos) << calls;
    for (uint8_t byte : out)
        EXPECT_EQ(byte, 0xCD);

    // Reads past the end are refused before any GL call.
    LogCapture log;
    driver->Clear();
    // 8 bytes at offset 12 end at 20, past the 16-byte buffer.
    device->GetComputeBufferData(id, out, 8, 12);
    EXPECT_TRUE(log.Contains("does not fit the buffer")) << log.Text();
    EXPECT_EQ(driver->Log(), "");
}
} // namespace

namespace
{
TEST_F(DeviceComputeTest, StorageAShaderMayHaveWrittenIsNeverSwappedByBindsOrPartialUploads)
{
    const ComputeBufferID id = Buffer(70, 16);
    const float values[4] = {1, 2, 3, 4};
    device->SetComputeBufferData(id, values, 0, 0);
    BufferGLES* buffer = device->FindComputeBuffer(id);
    DataBufferGLES* storage = buffer->dataBuffer;
    ASSERT_NE(storage, nullptr);
    // Marks the storage as used by the GPU. Idle storage would give the device no reason to
    // replace it, and the checks that it stays would prove nothing.
    storage->RecordUse();
    ASSERT_TRUE(storage->IsInFlight());
    device->BindComputeBuffer(id, 0, -1, -1, true, true);
    EXPECT_EQ(buffer->dataBuffer, storage);
    // Bytes 4 to 12 of 16 are replaced. The others may hold results that only the GPU has, so
    // swapping in new storage would lose them.
    device->SetComputeBufferData(id, values, 8, 4);
    EXPECT_EQ(buffer->dataBuffer, storage);
    // A whole-buffer upload may orphan storage the GPU still reads.
    device->SetComputeBufferData(id, values, 0, 0);
    // The old storage may be gone by now, so its pointer is only compared and never followed.
    EXPECT_NE(buffer->dataBuffer, storage);
}
} // namespace

namespace
{
TEST_F(DeviceComputeTest, ComputeConstantBuffersUploadWhenDirtyOrphanInFlightStorageAndBindAtTheirPoints)
{
    // A size of 0 makes no buffer, and its entry in the result array is null.
    const uint32_t sizes[3] = {32, 16, 0};
    GfxComputeConstantBuffer* made[3] = {};
    device->CreateComputeConstantBuffers(3, sizes, made);
    ASSERT_NE(made[0], nullptr);
    ASSERT_NE(made[1], nullptr);
    EXPECT_EQ(made[2], nullptr) << "nothing to hold";
    DataBufferGLES* first = made[0]->data;
    ASSERT_NE(first, nullptr);

    uint8_t block[48] = {};
    // The two ranges fill the 48-byte block: 0 to 32 and 32 to 48. The mask 0b11 marks both
    // buffers dirty, one bit per array index.
    const uint32_t offsets[2] = {0, 32};
    const uint32_t ranges[2] = {32, 16};
    const int32_t bindPoints[2] = {2, -1};
    const std::string bindFirst = "glBindBufferBase(35345,2,";
    driver->Clear();
    device->UpdateComputeConstantBuffers(2, made, 0b11, offsets, ranges, bindPoints, block, sizeof(block));
    // The second buffer has no bind point: neither uploaded nor bound.
    EXPECT_EQ(CountGLCalls(*driver, "glBufferSubData("), 1u) << driver->Log();
    // 36663 is GL_COPY_WRITE_BUFFER. The upload goes through that target, so only the separate
    // bind touches GL_UNIFORM_BUFFER (35345) at point 2.
    EXPECT_NE(driver->Log().find("glBufferSubData(36663,0,32)"), std::string::npos) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, bindFirst), 1u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glBindBufferBase("), 1u) << driver->Log();
    // The dispatch that follows reads it: a dirty update orphans it, a clean one keeps it bound.
    ASSERT_TRUE(first->IsInFlight());
    // Binding alone put the storage in flight, with no dispatch in between. With no dirty bit the
    // contents are still right, so the same storage is kept.
    device->UpdateComputeConstantBuffers(2, made, 0b00, offsets, ranges, bindPoints, block, sizeof(block));
    EXPECT_EQ(made[0]->data, first);
    // Writing into storage the GPU may still read would change data under an earlier dispatch, so
    // a dirty buffer gets new storage first.
    device->UpdateComputeConstantBuffers(2, made, 0b01, offsets, ranges, bindPoints, block, sizeof(block));
    EXPECT_NE(made[0]->data, first);
    EXPECT_NE(made[0]->data, nullptr);

    // A range past the block is not read.
    LogCapture log;
    // 32 bytes at 24 end at 56, beyond the 48-byte block. The range is checked before new storage
    // is made, so the refused update leaves both the data pointer and the old contents alone.
    const uint32_t farOffsets[2] = {24, 32};
    DataBufferGLES* current = made[0]->data;
    driver->Clear();
    device->UpdateComputeConstantBuffers(2, made, 0b01, farOffsets, ranges, bindPoints, block, sizeof(block));
    EXPECT_TRUE(log.Contains("Compute constant buffer 0: 32 bytes at 24 lie outside the 48-byte block")) << log.Text();
    EXPECT_EQ(CountGLCalls(*driver, "glBufferSubData("), 0u) << driver->Log();
    EXPECT_EQ(made[0]->data, current);

    // Only buffers the device made are destroyed; each is nulled.
    GfxComputeConstantBuffer foreign;
    // The foreign buffer sits between two real ones, so an unknown entry has to be skipped without
    // ending the loop.
    GfxComputeConstantBuffer* mixed[3] = {made[0], &foreign, made[1]};
    device->DestroyComputeConstantBuffers(3, mixed);
    EXPECT_EQ(mixed[0], nullptr);
    EXPECT_EQ(mixed[1], &foreign);
    EXPECT_EQ(mixed[2], nullptr);
    // A destroyed buffer is unknown from then on.
    driver->Clear();
    // made[0] still holds the old address, since only the copy in mixed was nulled. The device has
    // to recognise it by comparing addresses and not by reading through it.
    device->UpdateComputeConstantBuffers(1, made, 0b01, offsets, ranges, bindPoints, block, sizeof(block));
    EXPECT_EQ(driver->Log(), "");

    GetGraphicsCaps().featureFlags &= ~0x4000u;
    // The entry starts out non-null, so finding null afterwards shows that creation writes its
    // result even without compute support.
    GfxComputeConstantBuffer* none[1] = {&foreign};
    device->CreateComputeConstantBuffers(1, sizes, none);
    EXPECT_EQ(none[0], nullptr);
    EXPECT_EQ(driver->Log(), "");
}
} // namespace

namespace
{
TEST_F(DeviceComputeTest, TextureBufferBindingsReadTheBufferThroughOneViewSampledOrAsAnImage)
{
    // The top two bits of a binding say how the buffer is reached, and the rest is the unit:
    // 0x80000005 samples it on texture unit 5, 0x40000002 is image unit 2.
    constexpr uint32_t kSampled = 0x80000000u;
    constexpr uint32_t kImage = 0x40000000u;
    const ComputeBufferID id = Buffer(80, 64);
    BufferGLES* buffer = device->FindComputeBuffer(id);
    const float values[16] = {};
    device->SetComputeBufferData(id, values, 0, 0);
    const uint32_t storage = buffer->dataBuffer->buffer;

    // A buffer without a block of its own (binding -1) binds nothing, texture buffers or not.
    GetGraphicsCaps().gles.hasTextureBuffers = true;
    driver->Clear();
    // As an integer, -1 has both flag bits set too, so it must be recognised as "no binding"
    // before the flags are tested.
    device->BindComputeBuffer(id, -1, -1, -1, true, false);
    EXPECT_EQ(CountGLCalls(*driver, "glBindTexture("), 0u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glBindImageTexture("), 0u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glBindBufferBase("), 0u) << driver->Log();
    EXPECT_EQ(buffer->computeState->textureID, 0u);

    // Without texture buffers nothing is bound.
    GetGraphicsCaps().gles.hasTextureBuffers = false;
    driver->Clear();
    device->BindComputeBuffer(id, int32_t(kSampled | 5), -1, -1, true, false);
    EXPECT_EQ(CountGLCalls(*driver, "glBindTexture("), 0u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glBindBufferBase("), 0u) << driver->Log();
    EXPECT_EQ(buffer->computeState->textureID, 0u);

    // Sampled: a view of R32F texels over the buffer's storage, on the binding's texture unit.
    GetGraphicsCaps().gles.hasTextureBuffers = true;
    driver->Clear();
    device->BindComputeBuffer(id, int32_t(kSampled | 5), -1, -1, true, false);
    const TextureID viewID(int32_t(buffer->computeState->textureID));
    const TextureRecordGLES* view = FindTextureRecordGLES(viewID);
    ASSERT_NE(view, nullptr);
    // 0x8C2A is GL_TEXTURE_BUFFER and 0x822E is GL_R32F. The view gets a texture record of its
    // own, found through the ID kept in the buffer's compute state.
    EXPECT_EQ(view->glTarget, 0x8C2Au);
    EXPECT_EQ(view->internalFormat, 0x822Eu);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glTexBuffer", {0x8C2A, 0x822E, storage})), 1u) << driver->Log();
    // 0x84C0 is GL_TEXTURE0, so the sum is unit 5. The two calls are joined by the log's separator
    // and must be adjacent, because a bind after another unit change would land on the wrong unit.
    const std::string sampledBind = GLCallText("glActiveTexture", {0x84C0 + 5}) + " " + GLCallText("glBindTexture", {0x8C2A, view->glName});
    EXPECT_NE(driver->Log().find(sampledBind), std::string::npos) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glBindBufferBase("), 0u) << driver->Log();

    // As an image: the same view, on the image unit of the binding without its top bits.
    driver->Clear();
    // The view already points at this storage, so it is only bound again: no second glTexBuffer,
    // and the same ID as for sampling.
    device->BindComputeBuffer(id, int32_t(kImage | 2), -1, -1, false, true);
    EXPECT_EQ(buffer->computeState->textureID, uint32_t(viewID.m_ID));
    EXPECT_EQ(CountGLCalls(*driver, "glTexBuffer("), 0u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glBindImageTexture", {2, view->glName, 0, 1, 0, 0x88BA, 0x822E})), 1u) << driver->Log();

    // What the dispatch writes is fetched only after a texture-fetch barrier.
    device->DispatchComputeProgram(&program, 1, 1, 1);
    device->BindComputeBuffer(id, int32_t(kSampled | 5), -1, -1, true, false);
    // 0x8 is GL_TEXTURE_FETCH_BARRIER_BIT. The bind finds the dispatch's write and marks the bit;
    // the next dispatch issues it.
    EXPECT_NE(device->GetPendingBarriers() & 0x8u, 0u);
    driver->Clear();
    device->DispatchComputeProgram(&program, 1, 1, 1);
    // With the storage barrier the binding also asks for.
    EXPECT_EQ(CountGLCalls(*driver, Barrier(0x8 | 0x2000)), 1u) << driver->Log();

    // Fresh storage from a whole upload: the view follows it.
    buffer->dataBuffer->RecordUse();
    // The recorded use makes this whole upload replace the storage. The view would otherwise keep
    // reading the abandoned buffer, so the next bind has to attach the new GL name.
    device->SetComputeBufferData(id, values, 0, 0);
    ASSERT_NE(buffer->dataBuffer->buffer, storage);
    driver->Clear();
    device->BindComputeBuffer(id, int32_t(kSampled | 5), -1, -1, true, false);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glTexBuffer", {0x8C2A, 0x822E, buffer->dataBuffer->buffer})), 1u) << driver->Log();

    // The view goes with its buffer.
    const uint32_t viewName = view->glName;
    driver->Clear();
    device->DeleteBuffer(buffers.back());
    // Keeps tear-down from deleting the same buffer again.
    buffers.pop_back();
    EXPECT_EQ(FindTextureRecordGLES(viewID), nullptr);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDeleteTextures", {1, viewName})), 1u) << driver->Log();
}
} // namespace

namespace
{
TEST_F(DeviceComputeTest, IndirectDispatchesReadArgumentsAKernelWroteAfterACommandBarrier)
{
    driver->Clear();
    // Both calls are dropped without touching GL, the first for an unknown argument buffer and the
    // second for a null program.
    device->DispatchComputeProgramIndirect(&program, ComputeBufferID(99), 0);
    device->DispatchComputeProgramIndirect(nullptr, ComputeBufferID(99), 0);
    EXPECT_EQ(driver->Log(), "") << "unknown arguments or no program";

    // 12 bytes hold exactly three unsigned group counts, here 4, 1 and 1.
    const ComputeBufferID arguments = Buffer(90, 12, 0x40 | 0x4);
    const uint32_t groups[3] = {4, 1, 1};
    device->SetComputeBufferData(arguments, groups, 0, 0);
    const uint32_t name = device->FindComputeBuffer(arguments)->dataBuffer->buffer;
    // A kernel writes the arguments.
    device->BindComputeBuffer(arguments, 0, -1, -1, false, true);
    device->DispatchComputeProgram(&program, 1, 1, 1);
    driver->Clear();
    // The arguments are not bound again in between, so the indirect dispatch itself must notice
    // the kernel's write. Only the command bit 0x40 is then pending, where the indirect draw above
    // also had the storage bit from its bind.
    device->DispatchComputeProgramIndirect(&program, arguments, 0);
    const std::string calls = driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, Barrier(0x40)), 1u) << calls;
    EXPECT_LT(calls.find(Barrier(0x40)), calls.find("glDispatchComputeIndirect(0)")) << calls;
    // 0x90EE is GL_DISPATCH_INDIRECT_BUFFER; glDispatchComputeIndirect takes an offset into
    // whatever is bound there.
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glBindBuffer", {0x90EE, name})), 1u) << calls;
    // Nothing written since: the next one issues no barrier.
    driver->Clear();
    device->DispatchComputeProgramIndirect(&program, arguments, 0);
    EXPECT_EQ(CountGLCalls(*driver, "glMemoryBarrier("), 0u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glDispatchComputeIndirect(0)"), 1u) << driver->Log();
}
} // namespace
