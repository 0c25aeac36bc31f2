#pragma once
// Work that must wait until the current frame, or the frame after it, is over. The main
// case: a lookup table that other threads read without a lock has been replaced by a larger
// one; the old table may only be freed once those readers are surely done with it, so its
// deletion is queued for the end of the next frame.
//
// The queue is double-buffered. Any thread appends without a lock; the main thread runs the
// current buffer in the player loop's frame-end step and then switches buffers, so an item
// queued for the next buffer runs at the second frame end after it was queued.
#include <atomic>
#include <cstdint>

#include "core/memory/MemoryManager.h"

class AtomicQueue;

// A deferred work item. Execute does the work and then disposes of the item itself, its
// memory included: after Execute the queue never touches the item again.
class EndOfFrameCallback
{
public:
    virtual void Execute() = 0;
    virtual ~EndOfFrameCallback() = default;
};

// Destroys and frees a replaced table, then itself, all with the one label it was given.
template<class Table>
class DelayedDeletor : public EndOfFrameCallback
{
public:
    // Made with `label`, which must also be the table's label.
    static DelayedDeletor* Create(Table* table, MemLabelId label)
    {
        return TOLVA_NEW(DelayedDeletor, label)(table, label);
    }

    void Execute() override
    {
        const MemLabelId label = m_Label;
        Table* table = m_Table;
        TOLVA_DELETE(table, label);
        DelayedDeletor* self = this;
        TOLVA_DELETE(self, label);
    }

private:
    DelayedDeletor(Table* table, MemLabelId label) : m_Table(table), m_Label(label) {}

    Table* m_Table;
    MemLabelId m_Label;
};

class EndOfFrameCallbacks
{
public:
    // Index 0, two empty buffers (lock-free queues of the Thread label).
    EndOfFrameCallbacks();
    // Runs both buffers (Execute twice, and again while items queued by those passes
    // remain), so nothing queued is lost, then frees the queues.
    ~EndOfFrameCallbacks();
    EndOfFrameCallbacks(const EndOfFrameCallbacks&) = delete;
    EndOfFrameCallbacks& operator=(const EndOfFrameCallbacks&) = delete;

    // Any thread, no lock: appends to the current buffer, or with `nextFrame` to the other.
    void Enqueue(EndOfFrameCallback* callback, bool nextFrame);
    // Main thread: runs the current buffer until it is empty (items that arrive meanwhile
    // run in the same pass), then makes the other buffer current.
    void Execute();

    // 0 or 1. Read by producers on any thread while the main thread switches it.
    int32_t GetCurrentBufferIndex() const { return m_CurrentIndex.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> m_CurrentIndex;
    AtomicQueue* m_Buffers[2];
};

// The process queue: created by the runtime initialisation walk and destroyed (both buffers
// run) by its clean-up walk; null outside. Programs and tests that do not run the walk
// create and destroy it with these two.
EndOfFrameCallbacks* GetEndOfFrameCallbacks();
void InitializeEndOfFrameCallbacks();
void CleanupEndOfFrameCallbacks();

// Any thread: queues on the process queue. Outside its lifetime no frame will ever end to
// run the item, so it runs at once.
void EnqueueEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame);
