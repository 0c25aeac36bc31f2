// Constant buffers and the plain-uniform value cache over the recording GL fakes.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gles/BufferManagerGLES.h"
#include "gles/ConstantBufferGLES.h"
#include "gles/FakeConstantBufferTest.h"
#include "gles/GLESTestSupport.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"
#include "gles/UniformValueCacheGLES.h"
#include "support/LogCapture.h"

// Named, so the helpers do not meet those of other sources in a jumbo batch.
namespace constant_buffer_tests
{
class ConstantBufferTest : public FakeConstantBufferTest
{
protected:
    void AdjustCaps(GraphicsCaps& caps) override { caps.gles.hasCopyBuffer = true; }
    ConstantBufferGLES& Buffer(int32_t index) { return *(*list)[size_t(index)].buffer; }
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : driver->calls)
            n += c.rfind(call, 0) == 0;
        return n;
    }

};

TEST_F(ConstantBufferTest, WritesMarkDirtyOnlyWhenBytesChange)
{
    const uint64_t key = ConstantBufferListGLES::MakeKey(64, 7);
    const float initial[4] = {1, 2, 3, 4};
    const int32_t index = list->FindOrCreate(key, initial, sizeof(initial));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list->FindIndex(key), 0);
    EXPECT_EQ(list->FindIndex(ConstantBufferListGLES::MakeKey(32, 7)), -1);
    ConstantBufferGLES& buffer = Buffer(index);
    EXPECT_TRUE(buffer.dirty);
    EXPECT_EQ(buffer.size, 64u);
    EXPECT_EQ(buffer.bindIndex, -1);
    EXPECT_EQ(std::memcmp(buffer.data, initial, sizeof(initial)), 0);
    EXPECT_EQ(buffer.data[63], 0);
    EXPECT_EQ(buffer.gpuBuffer->usage, kDataBufferConstant);

    list->Commit(ConstantBufferListGLES::kEyeBoth, false);
    EXPECT_FALSE(buffer.dirty);
    // Four equal bytes compare as one value and leave it clean; a change makes it dirty.
    const float same = 2;
    list->UpdateData(index, 4, &same, 4);
    EXPECT_FALSE(buffer.dirty);
    const float equalRange[2] = {3, 4};
    list->UpdateData(index, 8, equalRange, 8);
    EXPECT_FALSE(buffer.dirty);
    const float other = 9;
    list->UpdateData(index, 4, &other, 4);
    EXPECT_TRUE(buffer.dirty);
    list->Commit(ConstantBufferListGLES::kEyeBoth, false);
    // The same key again: one index, and with data dirty again.
    EXPECT_EQ(list->FindOrCreate(key, initial, sizeof(initial)), index);
    EXPECT_EQ(list->Size(), 1u);
    EXPECT_TRUE(buffer.dirty);
    list->Commit(ConstantBufferListGLES::kEyeBoth, false);
    EXPECT_EQ(list->FindOrCreate(key, nullptr, 0), index);
    EXPECT_FALSE(buffer.dirty);
    // An index outside the list is ignored.
    list->UpdateData(5, 0, &other, 4);
    list->UpdateData(-1, 0, &other, 4);
}

TEST_F(ConstantBufferTest, WritesPastTheEndAreCutAndReportedOnce)
{
    LogCapture log;
    std::vector<uint8_t> big(100, 0xAB);
    const int32_t index = list->FindOrCreate(ConstantBufferListGLES::MakeKey(16, 1), big.data(), uint32_t(big.size()));
    ConstantBufferGLES& buffer = Buffer(index);
    EXPECT_EQ(buffer.data[15], 0xAB);
    list->Commit(ConstantBufferListGLES::kEyeBoth, false);
    // A range starting inside is cut to the end; one starting past the end writes nothing.
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    list->UpdateData(index, 12, bytes, 8);
    EXPECT_TRUE(buffer.dirty);
    EXPECT_EQ(buffer.data[12], 1);
    EXPECT_EQ(buffer.data[15], 4);
    list->Commit(ConstantBufferListGLES::kEyeBoth, false);
    list->UpdateData(index, 0xFFFFFFF0u, bytes, 0x20);
    EXPECT_FALSE(buffer.dirty);
    ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
    EXPECT_EQ(log.Lines()[0], "Constant buffer write of 100 bytes at offset 0 runs past the buffer's 16 bytes; the write is cut to fit\n");
    EXPECT_EQ(log.Levels()[0], 0);
}

TEST_F(ConstantBufferTest, CommitUploadsDirtyBuffersAndReplacesThoseInFlight)
{
    const int32_t index = list->FindOrCreate(ConstantBufferListGLES::MakeKey(64, 1), nullptr, 0);
    list->SetBinding(index, 3);
    ConstantBufferGLES& buffer = Buffer(index);
    list->Commit(ConstantBufferListGLES::kEyeBoth, false);
    DataBufferGLES* first = buffer.gpuBuffer;
    EXPECT_EQ(driver->Log(), "glGenBuffers(1) glBindBuffer(" + std::to_string(GL_COPY_WRITE_BUFFER) + "," + std::to_string(first->buffer) +
                                 ") glBufferData(" + std::to_string(GL_COPY_WRITE_BUFFER) + ",64," + std::to_string(GL_DYNAMIC_DRAW) +
                                 ",1) glBindBufferBase(" + std::to_string(GL_UNIFORM_BUFFER) + ",3," + std::to_string(first->buffer) + ")");
    // Clean and bound already: nothing reaches GL.
    driver->Clear();
    list->Commit(ConstantBufferListGLES::kEyeBoth, false);
    EXPECT_EQ(driver->Log(), "");

    // A draw used it; a changed commit takes another GPU buffer and the first goes pending.
    list->MarkBoundInUse();
    EXPECT_TRUE(first->IsInFlight());
    const float value = 5;
    list->UpdateData(index, 0, &value, 4);
    list->Commit(ConstantBufferListGLES::kEyeBoth, false);
    EXPECT_NE(buffer.gpuBuffer, first);
    ASSERT_EQ(manager->pendingRelease.size(), 1u);
    EXPECT_EQ(manager->pendingRelease[0], first);
    EXPECT_EQ(driver->calls.back(), "glBindBufferBase(" + std::to_string(GL_UNIFORM_BUFFER) + ",3," + std::to_string(buffer.gpuBuffer->buffer) + ")");

    // Bindings move and reset; -1 on either side moves nothing.
    const int32_t second = list->FindOrCreate(ConstantBufferListGLES::MakeKey(64, 2), nullptr, 0);
    list->MoveBinding(index, -1);
    EXPECT_EQ(buffer.bindIndex, 3);
    list->MoveBinding(index, second);
    EXPECT_EQ(buffer.bindIndex, -1);
    EXPECT_EQ(Buffer(second).bindIndex, 3);
    list->SetBinding(index, -1);
    EXPECT_EQ(buffer.bindIndex, -1);
    list->ResetBindings();
    EXPECT_EQ(Buffer(second).bindIndex, -1);
}

TEST_F(ConstantBufferTest, StereoVariantsByEye)
{
    const int32_t plain = list->FindOrCreate(ConstantBufferListGLES::MakeKey(64, 1), nullptr, 0);
    const int32_t target = list->FindOrCreate(ConstantBufferListGLES::MakeKey(64, 2), nullptr, 0);
    const int32_t left = list->FindOrCreate(ConstantBufferListGLES::MakeKey(64, 3), nullptr, 0);
    const int32_t right = list->FindOrCreate(ConstantBufferListGLES::MakeKey(64, 4), nullptr, 0);
    list->SetBinding(plain, 0);
    list->SetBinding(target, 1);
    // A missing target or size changes nothing.
    list->SetStereoPair(3, 4, 99, 64);
    list->SetStereoPair(3, 4, 2, 32);
    EXPECT_EQ(Buffer(target).leftEye, nullptr);
    list->SetStereoPair(3, 4, 2, 64);
    EXPECT_EQ(Buffer(target).leftEye, &Buffer(left));
    EXPECT_EQ(Buffer(target).rightEye, &Buffer(right));

    // Stereo only, left eye: the plain buffer is skipped, the left variant bound at the
    // owner's binding point.
    list->Commit(ConstantBufferListGLES::kEyeLeft, true);
    EXPECT_TRUE(Buffer(plain).dirty);
    EXPECT_TRUE(Buffer(target).dirty);
    EXPECT_FALSE(Buffer(left).dirty);
    EXPECT_TRUE(Buffer(right).dirty);
    EXPECT_EQ(Count("glBindBufferBase"), 1);
    EXPECT_EQ(driver->calls.back(), "glBindBufferBase(" + std::to_string(GL_UNIFORM_BUFFER) + ",1," + std::to_string(Buffer(left).gpuBuffer->buffer) + ")");
    list->Commit(ConstantBufferListGLES::kEyeRight, false);
    EXPECT_TRUE(Buffer(target).dirty);
    EXPECT_FALSE(Buffer(plain).dirty);
    EXPECT_EQ(driver->calls.back(), "glBindBufferBase(" + std::to_string(GL_UNIFORM_BUFFER) + ",1," + std::to_string(Buffer(right).gpuBuffer->buffer) + ")");
    // Both eyes: variants are ignored.
    list->Commit(ConstantBufferListGLES::kEyeBoth, true);
    EXPECT_FALSE(Buffer(target).dirty);
    EXPECT_EQ(driver->calls.back(), "glBindBufferBase(" + std::to_string(GL_UNIFORM_BUFFER) + ",1," + std::to_string(Buffer(target).gpuBuffer->buffer) + ")");
    // A missing variant leaves the eye on the buffer itself.
    list->SetStereoPair(3, 77, 2, 64);
    EXPECT_EQ(Buffer(target).rightEye, nullptr);

    // Clear gives every GPU buffer back.
    list->Clear();
    EXPECT_EQ(list->Size(), 0u);
    EXPECT_EQ(manager->freeBuffers[kDataBufferConstant].size(), 4u);
}

TEST_F(ConstantBufferTest, ValueCacheSendsOnlyChangedUniforms)
{
    const PlainUniformGLES uniforms[] = {
        // name, location, array, type, rows, columns, flags
        {0, 10, 0, 0, 1, 4, 0},  // float4
        {1, 11, 3, 5, 1, 2, 0},  // uint2[3]
        {2, 12, 0, 1, 1, 1, 0},  // int
        {3, 13, 0, 0, 4, 4, 0},  // float4x4
        {4, 14, 2, 0, 4, 4, 0x2}, // float4x4[2] as vectors
        {5, 15, 0, 0, 3, 3, 0},  // float3x3
        {6, 16, 0, 0, 4, 3, 0},  // 4 rows, 3 columns
        {7, 17, 0, 0, 3, 3, 0x2}, // float3x3 as three vectors
    };
    UniformValueCacheGLES cache;
    cache.Build(uniforms, 8);
    ASSERT_EQ(cache.entries.size(), 8u);
    EXPECT_EQ(cache.entries[1].offset, 4);
    EXPECT_EQ(cache.entries[2].offset, 10);
    EXPECT_EQ(cache.entries[4].offset, 27);
    EXPECT_EQ(cache.values.size(), size_t(4 + 6 + 1 + 16 + 32 + 9 + 12 + 12));
    EXPECT_EQ(cache.values[0], UniformValueCacheGLES::kUnsetComponent);
    EXPECT_EQ(cache.locations[3], 13);

    cache.Apply(wrapper, 0);
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"glUniform4fv(10,1,nan,nan,nan,nan)", "glUniform2uiv(11,3,2143289344)", "glUniform1iv(12,1,2143289344)",
                                                        "glUniformMatrix4fv(13,1,0,nan)", "glUniform4fv(14,8,nan,nan,nan,nan)",
                                                        "glUniformMatrix3fv(15,1,0,nan)", "glUniformMatrix3x4fv(16,1,0,nan)",
                                                        "glUniform4fv(17,3,nan,nan,nan,nan)"}));
    // Nothing changed since stamp 1: nothing is sent; a value stamped 3 is sent from stamp 2.
    driver->Clear();
    cache.Apply(wrapper, 1);
    EXPECT_EQ(driver->Log(), "");
    cache.Values(2)[0] = 7;
    cache.Stamp(2, 3);
    cache.Apply(wrapper, 2);
    EXPECT_EQ(driver->Log(), "glUniform1iv(12,1,7)");
    // Rebuilding keeps existing values.
    cache.Build(uniforms, 8);
    EXPECT_EQ(cache.values[10], 7u);
}
} // namespace constant_buffer_tests
