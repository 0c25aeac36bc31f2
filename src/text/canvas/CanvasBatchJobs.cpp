// The batching jobs of a canvas: record preparation in parallel ranges, then the depth sort,
// the batch building and the device's geometry job that writes the vertex and index buffers,
// one after the other through their fences. Without a job system (tools, some tests) the same
// steps run on the calling thread.
#include <algorithm>
#include <memory>

#include "core/jobs/JobBatch.h"
#include "core/jobs/JobSystem.h"
#include "core/vertexdata/VertexData.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/scene/CanvasBatchIntermediateRenderer.h"
#include "text/canvas/CanvasBatching.h"
#include "text/canvas/CanvasGeometry.h"

namespace UI
{
namespace
{
// Used both to split the instructions in BuildRanges and to predict the job count in
// ComputeCanvasPreparationJobCount, so the two agree only while they share this constant.
constexpr size_t kInstructionsPerPreparationJob = 1024;

// One job's slice of the instruction list and its private output. A job appends to its own records
// and to no other range's, so the jobs need no lock.
struct PreparationRange
{
    int32_t first = 0;
    int32_t count = 0;
    std::vector<CanvasSortRecord> records;
};

// Everything one run of the jobs needs; the last job deletes it.
struct CanvasJobChain
{
    // Borrowed, not copied: the preparation jobs read the array after Schedule has returned, so
    // the caller must keep it alive and unchanged until the batch data has been waited for.
    const CanvasRenderInstruction* instructions = nullptr;
    bool screenSpace = true;
    float normalizedBucketSize = 0.1f;
    int32_t pixelBucketSize = 120;
    float canvasAlpha = 1.0f;
    bool linearColorSpace = false;
    int32_t channels = 0;
    int rangeCount = 0;
    PreparationRange ranges[kMaxParallelJobs];
    std::vector<CanvasSortRecord> records;
    std::vector<CanvasDrawRecord> draws;
    // Points back at the batch data that called Schedule. BatchJob writes its batches through it
    // on a worker, so that object must not be moved, read or destroyed before Wait.
    CanvasBatchData* data = nullptr;
    // The geometry step: the device fills the write pointers; the batch fence is waited on.
    GeometryJobData geometry;
    JobWaitHandle batchFence;
};

void PrepareRange(void* userData, unsigned index)
{
    CanvasJobChain& chain = *static_cast<CanvasJobChain*>(userData);
    PreparationRange& range = chain.ranges[index];
    range.records.clear();
    range.records.reserve(size_t(range.count));
    for (int32_t i = 0; i < range.count; ++i)
        AppendDrawableSortRecords(chain.instructions[range.first + i], chain.screenSpace, range.records);
}

// Joins the ranges in index order, so the records follow the instruction order whichever job
// finished first.
void CompletePreparation(void* userData)
{
    CanvasJobChain& chain = *static_cast<CanvasJobChain*>(userData);
    size_t total = 0;
    for (int r = 0; r < chain.rangeCount; ++r)
        total += chain.ranges[r].records.size();
    chain.records.clear();
    chain.records.reserve(total);
    for (int r = 0; r < chain.rangeCount; ++r)
    {
        for (CanvasSortRecord& record : chain.ranges[r].records)
            chain.records.push_back(std::move(record));
        // Assigning a new vector gives the memory back now; clear() would hold it until the chain
        // is deleted.
        chain.ranges[r].records = std::vector<CanvasSortRecord>();
    }
    // The index is a position in the joined list, which no range can know alone: with 3 records
    // from the first range and 2 from the second, the second range's records get 3 and 4.
    for (size_t i = 0; i < chain.records.size(); ++i)
        chain.records[i].recordIndex = int32_t(i);
}

// Runs only after the join, because the bucket size is computed from the records of all ranges
// together. The keys are scratch space and end with the job.
void SortJob(void* userData)
{
    CanvasJobChain& chain = *static_cast<CanvasJobChain*>(userData);
    const int32_t bucket = ComputeBucketSize(chain.records, chain.normalizedBucketSize, chain.pixelBucketSize);
    std::vector<CanvasSortKey> keys;
    AssignBatchDepths(chain.records, bucket, keys);
}

void BatchJob(void* userData)
{
    CanvasJobChain& chain = *static_cast<CanvasJobChain*>(userData);
    BuildBatches(chain.records, chain.canvasAlpha, chain.linearColorSpace, *chain.data, chain.draws);
    // From here on only the draw records are needed, so the sort records are freed before the
    // geometry step.
    chain.records = std::vector<CanvasSortRecord>();
}

// The vertex writer's job: waits for the batches, writes what the device mapped, and frees
// the chain (and with it every mesh data reference) whether or not anything was mapped.
void GeometryJob(void* userData)
{
    // The argument is the geometry member inside the chain, not the chain itself; both die
    // together when the unique_ptr goes out of scope, on the early return too.
    GeometryJobData* geometry = static_cast<GeometryJobData*>(userData);
    std::unique_ptr<CanvasJobChain> chain(static_cast<CanvasJobChain*>(geometry->userData));
    WaitForJobCompletion(chain->batchFence);
    if (chain->draws.empty())
        return;
    CanvasVertexOutput output;
    output.vertices = static_cast<uint8_t*>(geometry->vertexData);
    output.vertexBytes = geometry->vertexSize;
    output.indices = static_cast<uint16_t*>(geometry->indexData);
    output.indexBytes = geometry->indexSize;
    output.channels = chain->channels;
    output.linearColorSpace = chain->linearColorSpace;
    WriteCanvasGeometry(chain->draws.data(), chain->draws.size(), output);
}

// Expects a positive count: a negative one would turn into a huge size_t. Schedule returns before
// this call when count is zero or less.
void BuildRanges(CanvasJobChain& chain, int32_t count)
{
    ParallelJobRange ranges[kMaxParallelJobs];
    chain.rangeCount = SplitParallelJobRanges(ranges, size_t(count), kInstructionsPerPreparationJob);
    for (int r = 0; r < chain.rangeCount; ++r)
    {
        chain.ranges[r].first = int32_t(ranges[r].begin);
        chain.ranges[r].count = int32_t(ranges[r].count);
    }
}
} // namespace

int ComputeCanvasPreparationJobCount(size_t instructions, int workers)
{
    return ComputeParallelJobCountForWorkers(instructions, kInstructionsPerPreparationJob, workers);
}

// Zero means no handle is held. Clearing it makes a second call do nothing, so Wait can be called
// repeatedly.
void CanvasBatchData::EndGeometryJob()
{
    if (geometryJob != 0)
    {
        if (IsGfxDevice())
            GetGfxDevice().ReleaseGeometryJobHandle(geometryJob);
        geometryJob = 0;
    }
}

// With a device, the fence covers the work up to BatchJob and the geometry step has its own
// handle, so both are dealt with here. Without one, the fence already stands for the last step.
void CanvasBatchData::Wait()
{
    WaitForJobCompletion(fence);
    EndGeometryJob();
}

void CanvasBatchData::Release()
{
    Wait();
    // Goes over the whole pool and not just subBatchCount entries: Schedule resets the count to 0
    // but leaves the pool entries, and the sheets they hold, in place.
    for (CanvasSubBatch& sub : subBatchPool)
        if (sub.sheet != nullptr)
        {
            sub.sheet->Release();
            sub.sheet = nullptr;
        }
    if (buffers != nullptr)
    {
        buffers->Release();
        buffers = nullptr;
    }
    vertexBufferBytes = indexBufferBytes = 0;
    batches = std::vector<CanvasBatch>();
    subBatchPool = std::vector<CanvasSubBatch>();
    subBatchCount = 0;
    bounds = MinMaxAABB();
    vertexCount = indexCount = 0;
}

void CanvasBatchData::Schedule(const CanvasRenderInstruction* instructions, int32_t count, int32_t totalVertices,
                               int32_t totalIndices, const CanvasBatchSettings& settings, float canvasAlpha,
                               bool linearColorSpace)
{
    // An earlier run may still be writing into the members that are reset below.
    Wait();
    batches.clear();
    subBatchCount = 0;
    bounds = MinMaxAABB();
    vertexCount = indexCount = 0;
    // A negative total would become an enormous size in the unsigned multiplications further down.
    totalVertices = std::max(totalVertices, 0);
    totalIndices = std::max(totalIndices, 0);

    // The buffers: kept while nobody else holds them and both are large enough.
    const bool device = IsGfxDevice();
    // The second condition catches an earlier run without a device, which stored the channels and
    // stride but left the format null.
    if (settings.channels != channels || (device && vertexFormat == nullptr))
    {
        channels = settings.channels;
        stride = CanvasVertexStride(channels);
        vertexFormat = nullptr;
        declaration = nullptr;
        if (device)
        {
            VertexChannelLayout layout = {};
            MakeVertexLayoutFromChannelMask(CanvasVertexChannelMask(channels), kDefaultChannelFormats, layout);
            vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(layout);
            declaration = vertexFormat->GetVertexDeclaration(CanvasVertexChannelMask(channels), nullptr, 0);
        }
    }
    const uint64_t vertexBytes = uint64_t(stride) * uint64_t(totalVertices);
    const uint64_t indexBytes = 2 * uint64_t(totalIndices);
    // A reference count other than 1 means someone else still holds this geometry, and writing
    // into it would change their data, so this object drops its reference and new buffers are
    // made. Large enough buffers are kept: 4000 bytes serve a need of 3000, while 5000 forces new
    // ones.
    if (buffers != nullptr && (buffers->refCount != 1 || vertexBufferBytes < vertexBytes || indexBufferBytes < indexBytes))
    {
        buffers->Release();
        buffers = nullptr;
        vertexBufferBytes = indexBufferBytes = 0;
    }
    if (buffers == nullptr && device && (vertexBytes != 0 || indexBytes != 0))
    {
        GfxDevice& gfx = GetGfxDevice();
        GfxBufferDesc vertexDesc;
        // One total can be zero while the other is not; the minimum of 1 avoids asking for an
        // empty buffer.
        vertexDesc.size = std::max<uint64_t>(vertexBytes, 1);
        vertexDesc.target = kGfxBufferTargetVertex;
        vertexDesc.usage = kGfxBufferUsageDynamic;
        GfxBufferDesc indexDesc;
        indexDesc.size = std::max<uint64_t>(indexBytes, 1);
        indexDesc.target = kGfxBufferTargetIndex;
        indexDesc.usage = kGfxBufferUsageDynamic;
        GfxBuffer* vb = gfx.CreateBuffer(vertexDesc, nullptr);
        GfxBuffer* ib = gfx.CreateBuffer(indexDesc, nullptr);
        buffers = CanvasBatchGeometry::Create(vb, ib);
        // A buffer that could not be created counts as 0 bytes, so the next run that needs any
        // bytes tries again.
        vertexBufferBytes = vb != nullptr ? vertexDesc.size : 0;
        indexBufferBytes = ib != nullptr ? indexDesc.size : 0;
    }

    // Placed after the resets, so an empty canvas ends up with no batches while its buffers stay
    // for later use.
    if (count <= 0 || totalVertices == 0 || totalIndices == 0)
        return;

    std::unique_ptr<CanvasJobChain> chain(new CanvasJobChain);
    chain->instructions = instructions;
    chain->screenSpace = settings.screenSpace;
    chain->normalizedBucketSize = settings.normalizedBucketSize;
    chain->pixelBucketSize = settings.pixelBucketSize;
    chain->canvasAlpha = canvasAlpha;
    chain->linearColorSpace = linearColorSpace;
    chain->channels = channels;
    chain->data = this;
    chain->geometry.userData = chain.get();
    BuildRanges(*chain, count);

    GeometryJobInstruction geometry;
    geometry.data = &chain->geometry;
    if (buffers != nullptr)
    {
        geometry.vertexBuffer = buffers->vertexBuffer;
        geometry.vertexSize = uint32_t(vertexBytes);
        geometry.vertexStride = stride;
        geometry.indexBuffer = buffers->indexBuffer;
        geometry.indexSize = uint32_t(indexBytes);
    }

    if (GetJobQueue() == nullptr)
    {
        // On the calling thread, in the same order.
        for (int r = 0; r < chain->rangeCount; ++r)
            PrepareRange(chain.get(), unsigned(r));
        CompletePreparation(chain.get());
        SortJob(chain.get());
        BatchJob(chain.get());
        GfxDevice* gfx = device ? &GetGfxDevice() : nullptr;
        if (gfx != nullptr && geometry.vertexBuffer != nullptr && geometry.vertexSize > 0)
        {
            chain->geometry.vertexData = gfx->BeginBufferWrite(geometry.vertexBuffer, 0, geometry.vertexSize);
            chain->geometry.vertexSize = geometry.vertexSize;
        }
        if (gfx != nullptr && geometry.indexBuffer != nullptr && geometry.indexSize > 0)
        {
            chain->geometry.indexData = gfx->BeginBufferWrite(geometry.indexBuffer, 0, geometry.indexSize);
            chain->geometry.indexSize = geometry.indexSize;
        }
        // GeometryJob takes over the chain and deletes it, so the lines after this use only the
        // local geometry description.
        GeometryJob(&chain.release()->geometry);
        if (gfx != nullptr && geometry.vertexBuffer != nullptr && geometry.vertexSize > 0)
            gfx->EndBufferWrite(geometry.vertexBuffer, geometry.vertexSize);
        if (gfx != nullptr && geometry.indexBuffer != nullptr && geometry.indexSize > 0)
            gfx->EndBufferWrite(geometry.indexBuffer, geometry.indexSize);
        return;
    }

    // From here the jobs own the chain, and the geometry step deletes it.
    CanvasJobChain* c = chain.release();
    JobWaitHandle prepared, sorted;
    SubmitParallelJobs(prepared, &PrepareRange, c, c->rangeCount, &CompletePreparation);
    SubmitJobAfter(sorted, &SortJob, c, prepared);
    SubmitJobAfter(fence, &BatchJob, c, sorted);
    // Must be stored before the geometry job is scheduled: that job may start at once, and it
    // waits on this copy before reading the draw records.
    c->batchFence = fence;
    if (device)
    {
        GfxDevice& gfx = GetGfxDevice();
        geometryJob = gfx.AllocateGeometryJobHandle();
        geometry.handle = geometryJob;
        gfx.ScheduleGeometryJobs(&GeometryJob, &geometry, 1);
    }
    else
    {
        // Nothing to write into: the job still frees the chain after the batches.
        JobWaitHandle geometryFence;
        SubmitJobAfter(geometryFence, &GeometryJob, &c->geometry, fence);
        // Wait then covers the step that deletes the chain, not just the batches.
        fence = geometryFence;
    }
}
} // namespace UI
