/*
 * Runs the device operations that depend on the job system: geometry jobs, constant buffer
 * updates, job records and compute skinning. The jobs write recognisable byte patterns, so reading
 * a buffer afterwards tells both that the job has finished and that it wrote just its own range.
 * The order under test is the same throughout: map or allocate memory, schedule the job, wait for
 * its fence, and only then end the write or hand the data to the device. GfxDeviceRecording
 * supplies call counts and buffer contents, and ComputeWriteDevice keeps the bytes of compute
 * writes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../GfxTestSupport.h"
#include "core/jobs/JobSystem.h"
#include "gfx/device/MinimalGfxDevice.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/mesh/SkinMeshInfo.h"
#include "gfx/recording/GfxDeviceRecording.h"

namespace
{
class GfxDeviceJobsTest : public GfxJobQueueTest
{
};

// Fills the vertex range with its size and the index range with its size + 1.
void FillJob(void* userData)
{
    GeometryJobData* data = static_cast<GeometryJobData*>(userData);
    // The null checks let the fence tests further down submit this job with a GeometryJobData that
    // was given no ranges.
    if (data->vertexData != nullptr)
        std::memset(data->vertexData, int(data->vertexSize), data->vertexSize);
    // The extra 1 keeps index bytes distinct from vertex bytes of the same size: an index range of
    // 4 bytes is filled with 5.
    if (data->indexData != nullptr)
        std::memset(data->indexData, int(data->indexSize + 1), data->indexSize);
}

void FillDynamicJob(void* userData, unsigned index)
{
    // Here the user data is an array of pointers, one per instruction, and the job index picks the
    // entry.
    FillJob(static_cast<GeometryJobData**>(userData)[index]);
}

int gScheduledCalls = 0;
void OnScheduled(const JobWaitHandle& fence, void*)
{
    if (fence.IsValid())
        ++gScheduledCalls;
}

void* DoubleJob(GfxDeviceJobRecord* record, void* userData)
{
    // Doubles the user data and adds 1 if the record already had its device when the job ran, so
    // the lowest bit shows that the device was set beforehand.
    return reinterpret_cast<void*>(reinterpret_cast<intptr_t>(userData) * 2 + (record->device != nullptr ? 1 : 0));
}

struct JobRecord : GfxDeviceJobRecord
{
    void Complete(void* result) override { value = reinterpret_cast<intptr_t>(result); }
    intptr_t value = 0;
};
}

TEST_F(GfxDeviceJobsTest, GeometryJobsWriteIntoMappedRangesThatEndOnlyWhenTheyAreDone)
{
    GfxDeviceRecording device;
    GfxBufferDesc desc;
    desc.size = 64;
    RecordingGfxBuffer* vertices = static_cast<RecordingGfxBuffer*>(device.CreateBuffer(desc, nullptr));
    RecordingGfxBuffer* indices = static_cast<RecordingGfxBuffer*>(device.CreateBuffer(desc, nullptr));

    GeometryJobData data[2];
    GeometryJobInstruction instructions[2];
    for (int i = 0; i < 2; ++i)
    {
        instructions[i].handle = device.AllocateGeometryJobHandle();
        instructions[i].data = &data[i];
        instructions[i].vertexBuffer = vertices;
        // The ranges start at 0 and 32 with sizes 16 and 17, which leaves a gap behind each where
        // a write past the end would show.
        instructions[i].vertexOffset = 32 * i;
        instructions[i].vertexSize = 16 + i;
        instructions[i].indexBuffer = indices;
        instructions[i].indexOffset = 32 * i;
        instructions[i].indexSize = 4;
    }
    device.ClearCalls();
    device.ScheduleGeometryJobs(&FillJob, instructions, 2);
    // Two jobs with a vertex and an index range each make four mapped writes. The pointers are
    // already in the job data when scheduling returns.
    EXPECT_EQ(device.CountCalls("BeginBufferWrite"), 4u);
    EXPECT_EQ(data[1].vertexData, vertices->data.data() + 32);

    // Releasing a handle waits for that one job and ends its two writes, while the other job's
    // writes stay open. This makes the bytes below readable without any further sync.
    device.ReleaseGeometryJobHandle(instructions[0].handle);
    EXPECT_EQ(device.CountCalls("EndBufferWrite"), 2u);
    EXPECT_EQ(vertices->data[0], 16);
    EXPECT_EQ(indices->data[3], 5);
    // A released handle no longer names the slot.
    device.ReleaseGeometryJobHandle(instructions[0].handle);
    EXPECT_EQ(device.CountCalls("EndBufferWrite"), 2u);

    device.CompleteGeometryJobs();
    EXPECT_EQ(device.CountCalls("EndBufferWrite"), 4u);
    EXPECT_EQ(vertices->data[32], 17);
    EXPECT_EQ(vertices->data[32 + 16], 17);
    // The second range covers bytes 32 to 48, so byte 49 is the first one outside it and must
    // still be 0.
    EXPECT_EQ(vertices->data[32 + 17], 0);
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
}

TEST_F(GfxDeviceJobsTest, DynamicGeometryJobsShareOneChunkWithStrideAlignedRanges)
{
    gScheduledCalls = 0;
    GfxDeviceRecording device;
    GeometryJobData data[3];
    GeometryJobInstruction instructions[3];
    // The sizes do not fit the next stride on purpose, so that padding is needed in front of the
    // second and the third range.
    const uint32_t sizes[3] = {10, 24, 12};
    const uint32_t strides[3] = {1, 8, 12};
    for (int i = 0; i < 3; ++i)
    {
        instructions[i].data = &data[i];
        instructions[i].vertexSize = sizes[i];
        instructions[i].vertexStride = strides[i];
        instructions[i].indexSize = 6;
    }
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicGeometryJobs(&FillDynamicJob, &OnScheduled, nullptr, instructions, 3, kPrimitiveTriangles, &chunk);
    EXPECT_EQ(gScheduledCalls, 1);
    ASSERT_NE(chunk.vbPtr, nullptr);
    uint8_t* base = static_cast<uint8_t*>(chunk.vbPtr);
    // 10 bytes, then 24 at offset 16 (a multiple of 8), then 12 at offset 48 (a multiple of 12).
    EXPECT_EQ(static_cast<uint8_t*>(data[1].vertexData) - base, 16);
    EXPECT_EQ(static_cast<uint8_t*>(data[2].vertexData) - base, 48);
    // Index ranges are packed without padding, so the second starts right after the 6 bytes of the
    // first.
    EXPECT_EQ(static_cast<uint8_t*>(data[1].indexData) - static_cast<uint8_t*>(chunk.ibPtr), 6);

    device.CompleteGeometryJobs();
    EXPECT_EQ(device.CountCalls("DynamicVBO::ReleaseChunk"), 1u);
    const std::vector<uint8_t>& written = device.GetLastReleasedChunkVertices();
    // The last range starts at 48 and is 12 long, so 60 bytes are used. Byte 9 ends the first
    // range, and byte 10 is padding that no job may touch.
    ASSERT_EQ(written.size(), 60u);
    EXPECT_EQ(written[9], 10);
    EXPECT_EQ(written[10], 0);
    EXPECT_EQ(written[16], 24);
    EXPECT_EQ(written[59], 12);
    EXPECT_EQ(device.GetLastReleasedChunkIndices().size(), 18u);

    // Without a chunk the jobs are not scheduled.
    device.SetFailStorage(true);
    device.ScheduleDynamicGeometryJobs(&FillDynamicJob, &OnScheduled, nullptr, instructions, 3, kPrimitiveTriangles, &chunk);
    // The count staying at 1 shows that the callback was not run again, and the chunk handle from
    // the earlier call must be cleared instead of keeping its old pointer.
    EXPECT_EQ(gScheduledCalls, 1);
    EXPECT_EQ(chunk.vbPtr, nullptr);
}

TEST_F(GfxDeviceJobsTest, ConstantBufferUpdatesWaitForTheirFenceAndFreeTheirBlocks)
{
    GfxDeviceRecording device;
    void* blocks[2] = {};
    const uint32_t sizes[2] = {16, 64};
    const ConstantBufferKey ids[2] = {3, 4};
    device.AllocateConstantBufferUpdateData(blocks, sizes, 2);
    ASSERT_NE(blocks[0], nullptr);
    // The first block is 16 bytes and the second must still begin on a multiple of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[1]) % 16, 0u);
    JobWaitHandle fence;
    GeometryJobData job;
    SubmitJob(fence, &FillJob, &job);
    device.ClearCalls();
    device.UpdateConstantBuffersAfterFence(fence, blocks, ids, sizes, 2);
    EXPECT_EQ(device.CountCalls("UpdateConstantBuffer"), 2u);
    // The blocks are given back by the update, and the caller's pointers are set to null so that
    // they cannot be used again.
    EXPECT_EQ(blocks[0], nullptr);
}

TEST_F(GfxDeviceJobsTest, ExecuteJobsRunsEachRecordOnTheDeviceAfterTheFence)
{
    GfxDeviceRecording device;
    JobRecord records[3];
    GfxDeviceJobRecord* pointers[3] = {&records[0], &records[1], &records[2]};
    JobWaitHandle fence;
    GeometryJobData job;
    SubmitJob(fence, &FillJob, &job);
    device.ExecuteJobs(3, &DoubleJob, pointers, reinterpret_cast<void*>(intptr_t(20)), fence);
    for (const JobRecord& record : records)
    {
        EXPECT_EQ(record.device, &device);
        // The user data is 20, so 20 * 2 + 1 = 41, where the 1 means the device was in place
        // before the job ran. The value is readable at once because ExecuteJobs has completed the
        // records by the time it returns.
        EXPECT_EQ(record.value, 41);
    }
}

namespace
{
// A device that keeps the bytes of its compute buffer writes.
class ComputeWriteDevice final : public MinimalGfxDevice
{
public:
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size, size_t offset) override
    {
        // The bytes are copied, so they can be checked after the source memory is gone.
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        writes.push_back({buffer.m_ID, offset, std::vector<uint8_t>(bytes, bytes + size)});
    }
    struct Write
    {
        uint32_t buffer;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    std::vector<Write> writes;
};

// The skinning job: it fills the bone matrices the device then writes.
void ComputeBonesJob(void* userData)
{
    SkinMeshInfo* info = static_cast<SkinMeshInfo*>(userData);
    for (int32_t bone = 0; bone < info->boneCount; ++bone)
        info->poseMatrices[bone].Get(0, 3) = float(bone + 1);
}
}

TEST_F(GfxDeviceJobsTest, ComputeSkinPosesWaitForTheJobAreWrittenWholeAtOffsetZeroAndFreeTheJobData)
{
    GfxBufferDesc desc;
    // Room for three matrices, so the case with two bones shows that the size written follows the
    // bone count and not the buffer.
    desc.size = 3 * sizeof(Matrix4x4f);
    desc.bufferID = 41;
    GfxBuffer pose(desc);
    struct Case
    {
        const char* name;
        GfxBuffer* pose;
        int32_t bones;
        bool fenced;
        size_t writes;
    };
    const Case cases[] = {
        {"fenced job", &pose, 3, true, 1},
        {"finished job", &pose, 2, false, 1},
        {"no pose buffer", nullptr, 2, true, 0},
        {"no bones", &pose, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        ComputeWriteDevice device;
        // The test does not free this: the device call takes it over in all four cases, including
        // the two that write nothing.
        SkinMeshInfo* info = CreateSkinningJobData(kMemTest, c.bones);
        // The fenced cases may still be running when the device is called, so correct bytes there
        // depend on the device waiting. The others run the job inline and leave the fence unused.
        if (c.fenced)
            SubmitJob(info->fence, &ComputeBonesJob, info);
        else
            ComputeBonesJob(info);
        device.UpdateComputeSkinPoseBuffer(c.pose, info);
        ASSERT_EQ(device.writes.size(), c.writes) << c.name;
        if (c.writes != 0)
        {
            EXPECT_EQ(device.writes[0].buffer, 41u) << c.name;
            EXPECT_EQ(device.writes[0].offset, 0u) << c.name;
            ASSERT_EQ(device.writes[0].bytes.size(), size_t(c.bones) * sizeof(Matrix4x4f)) << c.name;
            Matrix4x4f last;
            // Looks at the last matrix, the one that would be missing if the write were cut short.
            // With three bones it lies at two matrices from the start, and its element (0, 3)
            // holds 3.
            std::memcpy(&last, device.writes[0].bytes.data() + (c.bones - 1) * sizeof(Matrix4x4f), sizeof(last));
            EXPECT_EQ(last.Get(0, 3), float(c.bones)) << c.name;
            // The job did not set this element, so the 1 comes from the matrix as it was created
            // and shows that whole matrices are written.
            EXPECT_EQ(last.Get(1, 1), 1.0f) << c.name;
        }
    }
    MinimalGfxDevice device;
    // Null job data must be accepted as well, even with a valid pose buffer.
    device.UpdateComputeSkinPoseBuffer(&pose, nullptr);
}
