#pragma once
// A lock-free multi-producer, multi-consumer FIFO with a dummy node. The head {dummy, tag}
// is one 128-bit word changed by compare-and-swap; the tail is changed by exchange. A
// dequeue hands back the node that was the dummy, carrying the payload of the first real
// node, and that real node becomes the new dummy: a caller that keeps a back-pointer to
// "its" node must update it after a dequeue.
#include "core/memory/MemLabel.h"
#include "core/threads/Atomic128.h"
#include "core/threads/AtomicNode.h"

class AtomicQueue
{
public:
    // Allocates the queue record and its dummy node (alignment 16, the given label).
    static AtomicQueue* Create(MemLabelId label);
    // Frees the node the tail points at (the dummy when empty), then the record.
    static void Destroy(AtomicQueue* queue, MemLabelId label);

    void Enqueue(AtomicQueueNode* node);
    // The chain first..last must already be linked.
    void EnqueueAll(AtomicQueueNode* first, AtomicQueueNode* last);
    AtomicQueueNode* Dequeue();
    bool IsEmpty();

    // For inspection: the current dummy node and the head's tag.
    AtomicQueueNode* GetDummy();
    uint64_t GetTag();

private:
    AtomicQueue() = default;
    alignas(16) AtomicWord128 m_Head = 0;
    AtomicQueueNode* m_Tail = nullptr;
    MemLabelId m_Label{kMemThreadId};
};
