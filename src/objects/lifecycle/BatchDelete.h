#pragma once
// Deleting many objects in batches of at most 256. Closing a batch (CommitBatchDelete) runs,
// on the calling (main) thread and under one hold of the object-creation lock, the part of
// destroying that must happen there (PreDestroyObjectOnMainThread: the objects leave the
// instance-ID map); the destructors and the memory release then run on the worker thread
// "BatchDeleteObjects", in batch order. Callers rely on the objects being gone from the map
// once the batch is closed.
//
// The worker reads its batches from a 1 MiB stream channel; one record per batch:
//   int32 count (0 = stop), padding to the next multiple of 8 of the stream position,
//   count x 8-byte object pointers (a null pointer is skipped).
// A batch opened with BeginBatchDelete reserves its record in the channel; it must be closed
// with CommitBatchDelete before the next batch is opened on the channel.
//
// While the worker is not running (before start-up, in tools and tests), and for batches that
// cannot use the channel (opened off the thread that started the worker, or inside another
// open batch), the objects are deleted on the calling thread when the batch is closed.
#include <cstddef>
#include <cstdint>

class Object;

inline constexpr size_t kMaxBatchDeleteObjects = 256;
inline constexpr size_t kBatchDeleteChannelSize = 0x100000;
inline constexpr const char* kBatchDeleteThreadName = "BatchDeleteObjects";

struct BatchDelete
{
    BatchDelete() = default;
    // The slot array may point into the record itself: a copy would point at the original.
    BatchDelete(const BatchDelete&) = delete;
    BatchDelete& operator=(const BatchDelete&) = delete;

    size_t reservedCount = 0; // capacity
    size_t count = 0;         // filled length
    Object** objects = nullptr;
    bool inChannel = false;
    // Unloaded objects leave memory only: their files can read them again later. Destroyed
    // ones are never read again.
    bool unloading = false;
    Object* localSlots[kMaxBatchDeleteObjects];
};

// Opens `batch` for min(count, 256) objects. A count of 0 opens an empty batch that takes
// no room in the channel.
void BeginBatchDelete(BatchDelete& batch, size_t count);
// Fills the next slot; false (nothing added) when the batch is full.
bool AddToBatchDelete(BatchDelete& batch, Object* object);
// Detaches persistent objects from their files, unregisters the batch's objects under the
// object-creation lock, and hands the batch to the worker (or deletes it here when there is
// none). The batch is closed afterwards (capacity 0).
void CommitBatchDelete(BatchDelete& batch);

// Deletes the objects of `count` instance IDs in batches of at most 256. IDs that are not
// loaded are skipped (nothing is loaded); an ID given twice is deleted once.
void BatchDeleteObjects(const int32_t* instanceIDs, size_t count, bool unloading = false);

// The worker's life: started once at engine start-up, stopped at shutdown. Stopping
// waits until every batch handed over before the stop has been deleted. Both are no-ops
// when there is nothing to do; call them on the main thread.
void StartBatchDeleteThread();
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

// Diagnostics. Batches closed since start (each commit of an opened batch counts).
size_t GetCommittedBatchDeleteCount();
// Told the record count of every batch as its objects are deleted (on the worker, or on the
// closing thread when the batch is deleted there). Null by default; for tests and tools.
typedef void (*BatchDeleteRecordObserver)(int32_t recordCount);
void SetBatchDeleteRecordObserver(BatchDeleteRecordObserver observer);
// Times the closing thread has had to wait for channel space because the worker was behind.
size_t GetBatchDeleteWriterWaitCount();
