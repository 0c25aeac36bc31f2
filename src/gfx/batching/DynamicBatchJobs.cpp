/*
 * Merges consecutive meshes into one draw whose vertices and indices are written by jobs.
 * BuildDynamicBatchJobs divides the meshes into job records, hands these to the device and then
 * issues the draw. BatchJobCopyGeometry fills one record's share of the buffers; its offsets and
 * strip join are fixed beforehand, so no job waits for another's output. ScheduleRelease ties the
 * freeing of the records to the fence of the copies, as the jobs may still read them after the
 * build has returned.
 */
#include "gfx/batching/DynamicBatchJobs.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "core/containers/dynamic_array.h"
#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "gfx/dynamicvbo/DynamicVBO.h"

using namespace DynamicBatching;

namespace
{
// Only a count of batches whose records are not yet freed; it orders no other memory, so relaxed
// access is enough.
std::atomic<int32_t> gLiveBatches{0};

// The records of one batch, freed by a job that runs after the copy jobs.
struct DynamicBatchJobs
{
    DynamicBatchJob* jobs = nullptr;
    // The number of records constructed so far, which can be lower than the number allocated.
    uint32_t count = 0;
};

void ReleaseBatchJobs(void* userData)
{
    DynamicBatchJobs* batch = static_cast<DynamicBatchJobs*>(userData);
    // The array is raw memory filled by placement new, so the destructors are run by hand, and
    // only for the constructed records.
    for (uint32_t i = 0; i < batch->count; ++i)
        batch->jobs[i].~DynamicBatchJob();
    MemoryFree(batch->jobs, kMemTempJobAlloc);
    DeleteLabelled(batch, kMemTempJobAlloc);
    gLiveBatches.fetch_sub(1, std::memory_order_relaxed);
}

void ScheduleRelease(const JobWaitHandle& fence, void* userData)
{
    DynamicBatchJobs* batch = static_cast<DynamicBatchJobs*>(userData);
    JobWaitHandle release;
    SubmitJobAfter(release, &ReleaseBatchJobs, batch, fence);
    if (!release.IsValid())
    {
        // Without a job queue the records go once the copies are done.
        JobWaitHandle copies = fence;
        WaitForJobCompletion(copies);
        ReleaseBatchJobs(batch);
    }
}
} // namespace

int32_t GetLiveDynamicBatchJobRecords()
{
    return gLiveBatches.load(std::memory_order_relaxed);
}

uint32_t DynamicBatchJobIndexBudget(int32_t workerCount)
{
    // An even share of the largest batch for each worker, but not below the minimum, so that many
    // workers don't lead to tiny jobs. A worker count of zero or less is taken as one.
    return std::max(kMaxBatchIndices / uint32_t(std::max(workerCount, 1)), kMinJobIndexBudget);
}

void BatchJobCopyGeometry(void* userData, unsigned index)
{
    GeometryJobData* data = static_cast<GeometryJobData**>(userData)[index];
    DynamicBatchJob& job = *static_cast<DynamicBatchJob*>(data->userData);
    uint8_t* vertices = static_cast<uint8_t*>(data->vertexData);
    uint16_t* indices = static_cast<uint16_t*>(data->indexData);
    if (vertices == nullptr || indices == nullptr)
        return;
    const bool strip = job.topology == kPrimitiveTriangleStrip;
    dynamic_array<uint16_t> triangles(kMemTempJobAlloc);
    // Starts at the vertices of all earlier jobs: indices count from the start of the whole batch,
    // although the vertex pointer is this job's own.
    uint32_t vertexOffset = job.baseVertex;
    uint32_t written = 0;
    for (uint32_t i = 0; i < job.meshCount; ++i)
    {
        const DynamicBatchMeshEntry& mesh = job.meshes[i];
        const uint16_t* source = mesh.indices;
        uint32_t count = mesh.indexCount;
        if (job.topology == kPrimitiveQuads)
        {
            // Each quad of 4 indices becomes two triangles of 6, so 8 indices need room for 12.
            triangles.resize_uninitialized(count / 4 * 6);
            count = ConvertQuadsToTriangles(source, count, triangles.data());
            source = triangles.data();
        }
        // The count test keeps source[0] from being read for an empty mesh.
        if (strip && written == 0 && job.joinsPrevious && count > 0)
        {
            // The join from the job before: its last index, then this strip's first.
            indices[0] = job.joinIndex;
            // Rebased from the mesh to the batch: index 12 with firstVertex 10 and offset 100
            // becomes 102.
            indices[1] = uint16_t(source[0] + vertexOffset - mesh.firstVertex);
            written = 2;
            written += CopyIndicesWithOffset(indices + written, source, 0, count, mesh.firstVertex, vertexOffset, strip,
                                             false);
        }
        else
        {
            written += CopyIndicesWithOffset(indices + written, source, 0, count, mesh.firstVertex, vertexOffset, strip,
                                             written != 0);
        }
        vertices += size_t(TransformVertices(vertices, mesh.matrix, mesh.layout, mesh.firstVertex, mesh.vertexCount,
                                             job.transformChannels, job.options)) *
                    job.vertexStride;
        vertexOffset += mesh.vertexCount;
    }
}

// Takes meshes from the front until one no longer fits and returns how many were drawn. The result
// can be less than count, and is 0 when nothing was drawn.
uint32_t BuildDynamicBatchJobs(GfxDevice& device, const DynamicBatchMeshEntry* meshes, uint32_t count,
                               uint32_t drawChannels, uint32_t transformChannels, uint32_t vertexStride,
                               VertexDeclaration* declaration, uint64_t options, const ShaderPropertySheet* properties,
                               GfxPrimitiveType topology)
{
    if (count == 0 || vertexStride == 0)
        return 0;
    const bool strip = topology == kPrimitiveTriangleStrip;
    const uint32_t budget = DynamicBatchJobIndexBudget(GetJobWorkerThreadCount());

    DynamicBatchJobs* batch = TOLVA_NEW(DynamicBatchJobs, kMemTempJobAlloc)();
    gLiveBatches.fetch_add(1, std::memory_order_relaxed);
    // At most one job per mesh.
    batch->jobs = static_cast<DynamicBatchJob*>(
        TOLVA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(DynamicBatchJob) * count, alignof(DynamicBatchJob)));
    uint32_t totalIndices = 0, totalVertices = 0, batched = 0;
    DynamicBatchJob* job = nullptr;
    // The last index written so far (a strip's next mesh joins from it).
    uint16_t lastIndex = 0;
    for (; batched < count; ++batched)
    {
        const DynamicBatchMeshEntry& mesh = meshes[batched];
        // This count sizes the job's index buffer, so it has to cover all that
        // BatchJobCopyGeometry writes, strip joins and converted quads included.
        const uint32_t indices = BatchedIndexCount(topology, mesh.indexCount, totalIndices == 0);
        if (totalIndices + indices > kMaxBatchIndices || totalVertices + mesh.vertexCount > kMaxBatchVertices)
            break;
        // The budget is tested before the mesh is added, so a job may run over it: with a budget
        // of 1000 and meshes of 600, a job takes two and the third opens a new one.
        if (job == nullptr || job->indexCount >= budget || job->meshCount == kMaxMeshesPerJob)
        {
            job = new (&batch->jobs[batch->count++]) DynamicBatchJob();
            job->topology = topology;
            job->baseVertex = totalVertices;
            job->transformChannels = transformChannels;
            job->vertexStride = vertexStride;
            job->options = options;
            // The record points to itself, which holds because the array was allocated at full
            // size and doesn't move.
            job->data.userData = job;
            job->joinsPrevious = strip && totalIndices != 0;
            job->joinIndex = lastIndex;
        }
        // Must come after a new job has taken joinIndex from the mesh before, and before
        // totalVertices grows by this mesh.
        if (mesh.indexCount > 0)
            lastIndex = uint16_t(mesh.indices[mesh.indexCount - 1] + totalVertices - mesh.firstVertex);
        job->meshes[job->meshCount++] = mesh;
        job->indexCount += indices;
        job->vertexCount += mesh.vertexCount;
        totalIndices += indices;
        totalVertices += mesh.vertexCount;
    }
    // Reached only when the very first mesh exceeds a limit. No job has been scheduled yet, so the
    // batch can be freed directly.
    if (batch->count == 0)
    {
        ReleaseBatchJobs(batch);
        return 0;
    }

    dynamic_array<GeometryJobInstruction> instructions(kMemTempAlloc);
    instructions.resize_initialized(batch->count);
    for (uint32_t i = 0; i < batch->count; ++i)
    {
        instructions[i].data = &batch->jobs[i].data;
        instructions[i].vertexSize = batch->jobs[i].vertexCount * vertexStride;
        instructions[i].vertexStride = vertexStride;
        // Two bytes for each 16-bit index.
        instructions[i].indexSize = batch->jobs[i].indexCount * 2;
    }
    // The copy jobs have turned quads into triangles, so the draw must use the converted type.
    const GfxPrimitiveType renderMode = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicGeometryJobs(&BatchJobCopyGeometry, &ScheduleRelease, batch, instructions.data(),
                                       batch->count, renderMode, &chunk);
    // From here the release callback owns the records, also when no chunk was had.
    if (chunk.chunkIndex < 0)
        return 0;
    if (properties != nullptr)
        device.SetShaderPropertiesShared(*properties);
    // The jobs already apply each mesh's matrix to its vertices, so the draw itself must add no
    // further transform.
    device.SetWorldMatrixAndType(kIdentityMatrix4x4f, 0);
    const ChunkDrawRange range{vertexStride, 0, totalVertices, 2, 0, totalIndices};
    device.GetDynamicVBO().DrawChunk(chunk, drawChannels, transformChannels, declaration, &range, 1);
    return batched;
}
