#include "player/endofframe/EndOfFrameCallbacks.h"

#include "core/init/RuntimeStatic.h"
#include "core/threads/AtomicQueue.h"

namespace
{
RuntimeStatic<EndOfFrameCallbacks> gEndOfFrameCallbacks(kMemThread, "EndOfFrameCallbacks", nullptr,
                                                        kRuntimeStaticCreateOnInitialize);

// A queue node is one 32-byte block of the Thread label carrying the item pointer. A dequeue
// hands back a node holding the payload of the item that was first, so the payload is read
// from whichever node comes back.
EndOfFrameCallback* ItemOf(AtomicQueueNode* node)
{
    return static_cast<EndOfFrameCallback*>(node->Data(0));
}
} // namespace

EndOfFrameCallbacks::EndOfFrameCallbacks() : m_CurrentIndex(0)
{
    m_Buffers[0] = AtomicQueue::Create(kMemThread);
    m_Buffers[1] = AtomicQueue::Create(kMemThread);
}

EndOfFrameCallbacks::~EndOfFrameCallbacks()
{
    Execute();
    Execute();
    // Items queued by the items of these two passes still run, rather than leak.
    while (!m_Buffers[0]->IsEmpty() || !m_Buffers[1]->IsEmpty())
        Execute();
    AtomicQueue::Destroy(m_Buffers[0], kMemThread);
    AtomicQueue::Destroy(m_Buffers[1], kMemThread);
}

void EndOfFrameCallbacks::Enqueue(EndOfFrameCallback* callback, bool nextFrame)
{
    if (callback == nullptr)
        return;
    static_assert(sizeof(AtomicQueueNode) == 32, "end-of-frame nodes are 32-byte blocks");
    AtomicQueueNode* node = static_cast<AtomicQueueNode*>(TOLVA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueueNode), 16));
    node->SetData(0, callback);
    node->SetData(1, nullptr);
    node->SetData(2, nullptr);
    const int32_t current = m_CurrentIndex.load(std::memory_order_acquire);
    m_Buffers[nextFrame ? 1 - current : current]->Enqueue(node);
}

void EndOfFrameCallbacks::Execute()
{
    const int32_t current = m_CurrentIndex.load(std::memory_order_relaxed);
    AtomicQueue* buffer = m_Buffers[current];
    while (AtomicQueueNode* node = buffer->Dequeue())
    {
        EndOfFrameCallback* item = ItemOf(node);
        TOLVA_FREE(kMemThread, node);
        item->Execute();
    }
    m_CurrentIndex.store(1 - current, std::memory_order_release);
}

EndOfFrameCallbacks* GetEndOfFrameCallbacks()
{
    return gEndOfFrameCallbacks.Get();
}

void InitializeEndOfFrameCallbacks()
{
    gEndOfFrameCallbacks.Create();
}

void CleanupEndOfFrameCallbacks()
{
    gEndOfFrameCallbacks.Destroy();
}

void EnqueueEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame)
{
    if (EndOfFrameCallbacks* callbacks = GetEndOfFrameCallbacks())
        callbacks->Enqueue(callback, nextFrame);
    else if (callback != nullptr)
        callback->Execute();
}
