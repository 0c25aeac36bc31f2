// The device base's geometry jobs and pending device job fences. Geometry jobs write vertices
// and indices straight into mapped buffer ranges on worker threads; a job's ranges are ended
// only after the job is done.
#include "core/jobs/JobSystem.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceServices.h"
#include "gfx/dynamicvbo/DynamicVBO.h"

// The open chunk of the last dynamic batch: the records its jobs fill and the batch fence.
struct GfxDevice::DynamicGeometryChunk
{
    explicit DynamicGeometryChunk(MemLabelId label) : records(label) {}
    DynamicVBOChunkHandle chunk;
    // The chunk is requested with a stride of 1, so this byte total also serves as the vertex
    // count given to ReleaseChunk.
    uint32_t vertexBytes = 0;
    uint32_t indexCount = 0;
    JobWaitHandle fence;
    // Kept here so the array passed to SubmitParallelJobs outlives the scheduling call; it is
    // freed only after the fence wait. The records it points to are not deleted with it.
    dynamic_array<GeometryJobData*> records;
};

namespace
{
constexpr uint32_t kGeometryJobSlotReserve = 128;
constexpr uint32_t kDynamicIndexSize = 2;

// Works for multiples that are not powers of two: 96 rounded to 20 is 115 / 20 * 20 = 100. A
// multiple of 0 or 1 returns the value as is, which also avoids dividing by zero.
uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    if (multiple <= 1)
        return value;
    return (value + multiple - 1) / multiple * multiple;
}
}

uint32_t GfxDevice::AllocateGeometryJobHandle()
{
    Mutex::AutoLock lock(m_GeometryJobMutex);
    return m_GeometryJobHandles.AllocateHandle();
}

void GfxDevice::ScheduleGeometryJobs(JobFunc function, const GeometryJobInstruction* instructions, uint32_t count)
{
    Mutex::AutoLock lock(m_GeometryJobMutex);
    if (m_GeometryJobSlots.capacity() < kGeometryJobSlotReserve)
        m_GeometryJobSlots.reserve(kGeometryJobSlotReserve);
    // Finds the highest slot index first, so the array grows once, before the second loop takes
    // references into it. A highest index of 5 needs 6 slots.
    uint32_t needed = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t index = GenerationalIndexAllocator::IndexOf(instructions[i].handle);
        if (index + 1 > needed)
            needed = index + 1;
    }
    if (m_GeometryJobSlots.size() < needed)
        m_GeometryJobSlots.resize_initialized(needed);

    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        GeometryJobSlot& slot = m_GeometryJobSlots[GenerationalIndexAllocator::IndexOf(instruction.handle)];
        GeometryJobData* data = instruction.data;
        if (instruction.vertexBuffer != nullptr && instruction.vertexSize > 0)
        {
            data->vertexData = BeginBufferWrite(instruction.vertexBuffer, instruction.vertexOffset, instruction.vertexSize);
            data->vertexSize = instruction.vertexSize;
            // The slot remembers the buffer and size so that CompleteGeometryJobSlot can end
            // exactly the write begun here.
            slot.vertexBuffer = instruction.vertexBuffer;
            slot.vertexSize = instruction.vertexSize;
        }
        if (instruction.indexBuffer != nullptr && instruction.indexSize > 0)
        {
            data->indexData = BeginBufferWrite(instruction.indexBuffer, instruction.indexOffset, instruction.indexSize);
            data->indexSize = instruction.indexSize;
            slot.indexBuffer = instruction.indexBuffer;
            slot.indexSize = instruction.indexSize;
        }
        // Submitted last, because a worker may start at once and must find the pointers and sizes
        // already in its record.
        SubmitJob(slot.fence, function, data);
    }
}

void GfxDevice::ScheduleDynamicGeometryJobs(JobForEachFunc function, GeometryJobsScheduledCallback scheduled,
                                            void* scheduledUserData, const GeometryJobInstruction* instructions,
                                            uint32_t count, GfxPrimitiveType renderMode,
                                            DynamicVBOChunkHandle* outChunk)
{
    Mutex::AutoLock lock(m_GeometryJobMutex);
    // Only one dynamic chunk is held at a time, so the previous batch is waited for and released
    // before a new one is requested.
    CompleteDynamicGeometryChunk();

    // Each job's vertex range starts at a multiple of its own stride.
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // With 96 bytes at stride 32 followed by 60 bytes at stride 20, the second range starts at
        // 100 and the total is 160.
        vertexBytes = RoundUp(vertexBytes, instructions[i].vertexStride) + instructions[i].vertexSize;
        indexBytes += RoundUp(instructions[i].indexSize, kDynamicIndexSize);
    }
    DynamicGeometryChunk* open = TOLVA_NEW(DynamicGeometryChunk, m_MemoryLabel)(m_MemoryLabel);
    // Jobs may differ in stride, so vertices are requested as single bytes, while indices are
    // counted in 2-byte units.
    if (!GetDynamicVBO().GetChunkWithIndexSize(1, vertexBytes, kDynamicIndexSize, indexBytes / kDynamicIndexSize,
                                               renderMode, &open->chunk))
    {
        DeleteLabelled(open, m_MemoryLabel);
        if (outChunk != nullptr)
            *outChunk = DynamicVBOChunkHandle();
        // No job runs; the callback still hears of it (with no fence), so the owner of the
        // job records frees them in the one place it does, whichever device got no chunk.
        if (scheduled != nullptr)
            scheduled(JobWaitHandle(), scheduledUserData);
        return;
    }
    open->vertexBytes = vertexBytes;
    open->indexCount = indexBytes / kDynamicIndexSize;

    uint8_t* vertices = static_cast<uint8_t*>(open->chunk.vbPtr);
    uint8_t* indices = static_cast<uint8_t*>(open->chunk.ibPtr);
    uint32_t vertexCursor = 0;
    uint32_t indexCursor = 0;
    open->records.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        GeometryJobData* data = instruction.data;
        // Must repeat the rounding of the sizing loop exactly, or the ranges would no longer fit
        // the space reserved.
        vertexCursor = RoundUp(vertexCursor, instruction.vertexStride);
        data->vertexData = vertices != nullptr ? vertices + vertexCursor : nullptr;
        data->vertexSize = instruction.vertexSize;
        vertexCursor += instruction.vertexSize;
        // A job without indices gets a null pointer instead of the address where the next job's
        // indices begin.
        data->indexData = indices != nullptr && instruction.indexSize > 0 ? indices + indexCursor : nullptr;
        data->indexSize = instruction.indexSize;
        indexCursor += RoundUp(instruction.indexSize, kDynamicIndexSize);
        open->records.push_back(data);
    }
    SubmitParallelJobs(open->fence, function, open->records.data(), static_cast<int>(count), nullptr);
    // The chunk stays unreleased until CompleteDynamicGeometryChunk runs, since the workers are
    // still writing to it.
    m_DynamicGeometryChunk = open;
    if (outChunk != nullptr)
        *outChunk = open->chunk;
    // Runs with m_GeometryJobMutex still held and after outChunk has been filled.
    if (scheduled != nullptr)
        scheduled(open->fence, scheduledUserData);
}

// Takes no lock itself; its callers hold m_GeometryJobMutex. The wait comes first because ending a
// write while the job still fills the range would pull the memory from under it.
void GfxDevice::CompleteGeometryJobSlot(GeometryJobSlot& slot)
{
    WaitForJobCompletion(slot.fence);
    if (slot.vertexBuffer != nullptr)
        EndBufferWrite(slot.vertexBuffer, slot.vertexSize);
    if (slot.indexBuffer != nullptr)
        EndBufferWrite(slot.indexBuffer, slot.indexSize);
    // Clears the buffers too, so completing the slot again does not end the same write twice.
    slot = GeometryJobSlot();
}

// Expects the caller to hold m_GeometryJobMutex. Does nothing without an open chunk; otherwise it
// waits, releases the chunk with the full reserved sizes and frees the bookkeeping.
void GfxDevice::CompleteDynamicGeometryChunk()
{
    DynamicGeometryChunk* open = m_DynamicGeometryChunk;
    if (open == nullptr)
        return;
    m_DynamicGeometryChunk = nullptr;
    WaitForJobCompletion(open->fence);
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->ReleaseChunk(open->chunk, open->vertexBytes, open->indexCount);
    DeleteLabelled(open, m_MemoryLabel);
}

// Only waits. Buffer writes, the dynamic chunk and the handles all stay open until one of the
// completing methods runs.
void GfxDevice::WaitForGeometryJobs()
{
    Mutex::AutoLock lock(m_GeometryJobMutex);
    for (GeometryJobSlot& slot : m_GeometryJobSlots)
        WaitForJobCompletion(slot.fence);
    if (m_DynamicGeometryChunk != nullptr)
        WaitForJobCompletion(m_DynamicGeometryChunk->fence);
}

void GfxDevice::ReleaseGeometryJobHandle(uint32_t handle)
{
    Mutex::AutoLock lock(m_GeometryJobMutex);
    // A handle that is no longer valid is ignored, so it cannot complete a slot now used by a
    // newer one.
    if (!m_GeometryJobHandles.IsValidHandle(handle))
        return;
    // The index could be reissued from here on, but AllocateGeometryJobHandle needs the same
    // mutex, so the slot is completed before that can happen.
    m_GeometryJobHandles.ReleaseHandle(handle);
    const uint32_t index = GenerationalIndexAllocator::IndexOf(handle);
    // A handle that was allocated but never scheduled may have an index beyond the slot array.
    if (index < m_GeometryJobSlots.size())
        CompleteGeometryJobSlot(m_GeometryJobSlots[index]);
}

// Gives up the handle without waiting for its job or ending its writes; CompleteGeometryJobSlotAt
// does that part by index. Returns false for an invalid handle.
bool GfxDevice::ReleaseGeometryJobHandleEntry(uint32_t handle)
{
    Mutex::AutoLock lock(m_GeometryJobMutex);
    return m_GeometryJobHandles.IsValidHandle(handle) && m_GeometryJobHandles.ReleaseHandle(handle);
}

void GfxDevice::ReleaseAllGeometryJobHandles()
{
    Mutex::AutoLock lock(m_GeometryJobMutex);
    m_GeometryJobHandles.ReleaseAll();
}

void GfxDevice::CompleteGeometryJobSlotAt(uint32_t index)
{
    Mutex::AutoLock lock(m_GeometryJobMutex);
    if (index < m_GeometryJobSlots.size())
        CompleteGeometryJobSlot(m_GeometryJobSlots[index]);
}

// Finishes every slot and the dynamic chunk before releasing the handles, all under one lock, so
// no index is handed out while its slot still has work.
void GfxDevice::CompleteGeometryJobs()
{
    Mutex::AutoLock lock(m_GeometryJobMutex);
    for (GeometryJobSlot& slot : m_GeometryJobSlots)
        CompleteGeometryJobSlot(slot);
    CompleteDynamicGeometryChunk();
    m_GeometryJobHandles.ReleaseAll();
}

void GfxDevice::AddPendingJobFence(const JobWaitHandle& fence)
{
    if (fence.IsValid())
        m_PendingJobFences.push_back(fence);
}

void GfxDevice::SyncPendingJobs()
{
    // Waits from the newest fence to the oldest. Testing i > 0 and indexing with i - 1 keeps the
    // unsigned counter from wrapping, also when the list is empty.
    for (size_t i = m_PendingJobFences.size(); i > 0; --i)
        WaitForJobCompletion(m_PendingJobFences[i - 1]);
    m_PendingJobFences.clear();
    GfxDeviceServices& services = GetGfxDeviceServices();
    // Runs after the pending fences are done, so the queue is processed once those jobs have
    // finished.
    if (services.HasGpuRequestQueue())
        services.ProcessGpuRequestQueue();
}
