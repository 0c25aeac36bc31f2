#include "objects/lifecycle/BatchDelete.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadId.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "objects/base/Object.h"
#include "objects/base/PersistentManagerServices.h"

static_assert(sizeof(Object*) == 8, "a batch record slot is an 8-byte object pointer");
static_assert(kBatchDeleteChannelSize % 8 == 0, "the channel wraps at a multiple of the slot alignment");

namespace
{
struct BatchDeleteWorker
{
    BatchDeleteWorker() : channel(ThreadedStreamBuffer::kModeThreaded, kBatchDeleteChannelSize, kMemGarbageCollector) {}

    Thread thread;
    // Single writer (the thread that started the worker), single reader (the worker).
    ThreadedStreamBuffer channel;
};

std::atomic<BatchDeleteWorker*> gWorker{nullptr};
ThreadId gWriterThread{};
// The batch whose record is reserved in the channel but not yet published. Only the writer
// thread touches it.
BatchDelete* gOpenChannelBatch = nullptr;
std::atomic<size_t> gCommittedBatches{0};
std::atomic<size_t> gWriterWaits{0};
std::atomic<BatchDeleteRecordObserver> gRecordObserver{nullptr};

// Bytes from position to the next multiple of 8. The channel's size is a multiple of 8 and a
// wrap restarts at 0, so the ring position is aligned exactly when the stream position is.
size_t PaddingToSlotAlignment(size_t position) { return (8 - (position & 7)) & 7; }

void NotifyRecord(size_t count)
{
    if (BatchDeleteRecordObserver observer = gRecordObserver.load(std::memory_order_acquire))
        observer(int32_t(count));
}

void CountWriterWait(int sleeping)
{
    if (sleeping)
        gWriterWaits.fetch_add(1, std::memory_order_relaxed);
}

void* BatchDeleteWorkerMain(void* data)
{
    ThreadedStreamBuffer& channel = static_cast<BatchDeleteWorker*>(data)->channel;
    for (;;)
    {
        int32_t count = 0;
        if (!channel.ReadData(&count, sizeof(count)) || count <= 0)
            break;
        const size_t padding = PaddingToSlotAlignment(channel.GetReadPosition());
        if (padding != 0 && !channel.ReadData(nullptr, padding))
            break;
        Object* const* slots = static_cast<Object* const*>(channel.GetReadPointer(size_t(count) * sizeof(Object*)));
        if (slots == nullptr)
            break;
        NotifyRecord(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            if (slots[i] != nullptr)
                Object::DeleteWithLabel(slots[i]);
        channel.ReadReleaseData();
    }
    channel.ReadReleaseData();
    return nullptr;
}

bool IsWriterThread() { return pthread_equal(gWriterThread, GetCurrentThreadID()) != 0; }

// Reserves the batch's record in the channel; false when the batch must stay local.
bool ReserveChannelRecord(BatchDelete& batch)
{
    BatchDeleteWorker* worker = gWorker.load(std::memory_order_acquire);
    // A batch opened while another one's record is open (from a destroy callback, say) would
    // publish that unfinished record with its own; it is deleted locally instead.
    if (worker == nullptr || !IsWriterThread() || gOpenChannelBatch != nullptr)
        return false;
    ThreadedStreamBuffer& channel = worker->channel;
    const int32_t count = int32_t(batch.reservedCount);
    // These writes are far below the channel's size, so they only ever wait for space.
    if (!channel.WriteData(&count, sizeof(count)))
        return false;
    const size_t padding = PaddingToSlotAlignment(channel.GetWritePosition());
    if (padding != 0 && channel.GetWritePointer(padding) == nullptr)
        return false;
    void* slots = channel.GetWritePointer(batch.reservedCount * sizeof(Object*));
    if (slots == nullptr)
        return false;
    batch.objects = static_cast<Object**>(slots);
    batch.inChannel = true;
    gOpenChannelBatch = &batch;
    return true;
}

// An object given twice would be unregistered and deleted twice: later copies become null.
void ClearDuplicateSlots(Object** slots, size_t count)
{
    std::pair<Object*, size_t> sorted[kMaxBatchDeleteObjects];
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
        if (slots[i] != nullptr)
            sorted[n++] = {slots[i], i};
    std::sort(sorted, sorted + n);
    for (size_t i = 1; i < n; ++i)
        if (sorted[i].first == sorted[i - 1].first)
            slots[sorted[i].second] = nullptr;
}
} // namespace

void BeginBatchDelete(BatchDelete& batch, size_t count)
{
    batch.reservedCount = std::min(count, kMaxBatchDeleteObjects);
    batch.count = 0;
    batch.objects = batch.localSlots;
    batch.inChannel = false;
    batch.unloading = false;
    if (batch.reservedCount != 0)
        ReserveChannelRecord(batch);
}

bool AddToBatchDelete(BatchDelete& batch, Object* object)
{
    if (batch.objects == nullptr || batch.count >= batch.reservedCount)
        return false;
    batch.objects[batch.count++] = object;
    return true;
}

void CommitBatchDelete(BatchDelete& batch)
{
    if (batch.objects == nullptr)
        return;
    Object** slots = batch.objects;
    const size_t reserved = batch.reservedCount;
    const size_t filled = std::min(batch.count, reserved);
    ClearDuplicateSlots(slots, filled);

    // Detach from the files first: that may take the loading locks, which rank above the
    // object-creation lock.
    PersistentManagerServices* persistent = GetPersistentManagerServices();
    for (size_t i = 0; i < filled; ++i)
        if (slots[i] != nullptr && slots[i]->IsPersistent() && persistent != nullptr)
            persistent->MakeObjectUnpersistent(slots[i]->GetInstanceID(), !batch.unloading);

    LockObjectCreation();
    for (size_t i = 0; i < filled; ++i)
        if (slots[i] != nullptr)
            PreDestroyObjectOnMainThread(slots[i]);
    for (size_t i = filled; i < reserved; ++i)
        slots[i] = nullptr;
    if (!batch.inChannel)
    {
        // No worker for this batch: the destructors run here, still under the lock, as a
        // single destroy does.
        if (reserved != 0)
            NotifyRecord(reserved);
        for (size_t i = 0; i < filled; ++i)
            if (slots[i] != nullptr)
                Object::DeleteWithLabel(slots[i]);
    }
    UnlockObjectCreation();

    if (batch.inChannel)
    {
        gOpenChannelBatch = nullptr;
        if (BatchDeleteWorker* worker = gWorker.load(std::memory_order_acquire))
            worker->channel.WriteSubmitData();
    }
    batch.objects = nullptr;
    batch.reservedCount = 0;
    batch.count = 0;
    batch.inChannel = false;
    gCommittedBatches.fetch_add(1, std::memory_order_relaxed);
}

void BatchDeleteObjects(const int32_t* instanceIDs, size_t count, bool unloading)
{
    if (instanceIDs == nullptr)
        return;
    while (count > 0)
    {
        BatchDelete batch;
        BeginBatchDelete(batch, count);
        batch.unloading = unloading;
        const size_t n = batch.reservedCount;
        LockObjectCreation();
        for (size_t i = 0; i < n; ++i)
            batch.objects[i] = InstanceIDToLoadedObject(instanceIDs[i]);
        UnlockObjectCreation();
        batch.count = n;
        CommitBatchDelete(batch);
        instanceIDs += n;
        count -= n;
    }
}

void StartBatchDeleteThread()
{
    if (gWorker.load(std::memory_order_acquire) != nullptr)
        return;
    BatchDeleteWorker* worker = TOLVA_NEW(BatchDeleteWorker, kMemGarbageCollector)();
    if (worker->channel.GetBufferSize() != kBatchDeleteChannelSize)
    {
        ErrorStringMsg("BatchDeleteObjects: could not create the worker's channel; objects are deleted on the destroying thread");
        TOLVA_DELETE(worker, kMemGarbageCollector);
        return;
    }
    worker->channel.SetWriterIdleHook(&CountWriterWait);
    worker->thread.SetName(kBatchDeleteThreadName);
    worker->thread.SetPriority(kBelowNormalPriority);
    gWriterThread = GetCurrentThreadID();
    if (!worker->thread.Run(&BatchDeleteWorkerMain, worker))
    {
        ErrorStringMsg("BatchDeleteObjects: could not start the worker thread; objects are deleted on the destroying thread");
        TOLVA_DELETE(worker, kMemGarbageCollector);
        return;
    }
    gWorker.store(worker, std::memory_order_release);
}

void StopBatchDeleteThread()
{
    BatchDeleteWorker* worker = gWorker.load(std::memory_order_acquire);
    if (worker == nullptr)
        return;
    if (gOpenChannelBatch != nullptr)
    {
        // Stopping inside an open batch: its record goes out empty and the batch finishes
        // on the closing thread when it is committed.
        ErrorStringMsg("BatchDeleteObjects: the worker was stopped while a batch was open; that batch is deleted on the closing thread");
        BatchDelete& open = *gOpenChannelBatch;
        for (size_t i = 0; i < open.reservedCount; ++i)
        {
            open.localSlots[i] = i < open.count ? open.objects[i] : nullptr;
            open.objects[i] = nullptr;
        }
        open.objects = open.localSlots;
        open.inChannel = false;
        gOpenChannelBatch = nullptr;
    }
    gWorker.store(nullptr, std::memory_order_release);
    const int32_t stop = 0;
    worker->channel.WriteData(&stop, sizeof(stop));
    worker->channel.WriteSubmitData();
    worker->thread.WaitForExit(false);
    TOLVA_DELETE(worker, kMemGarbageCollector);
}

bool IsBatchDeleteThreadRunning() { return gWorker.load(std::memory_order_acquire) != nullptr; }

size_t GetCommittedBatchDeleteCount() { return gCommittedBatches.load(std::memory_order_relaxed); }

void SetBatchDeleteRecordObserver(BatchDeleteRecordObserver observer)
{
    gRecordObserver.store(observer, std::memory_order_release);
}

size_t GetBatchDeleteWriterWaitCount() { return gWriterWaits.load(std::memory_order_relaxed); }
