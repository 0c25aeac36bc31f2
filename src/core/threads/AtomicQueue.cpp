/*
 * Passes nodes from producers to consumers through a singly linked chain that always holds at
 * least one node, the dummy. Producers touch only the tail and the link of the node that was last;
 * consumers swap only the head, so the two sides meet at a node's link. Create must run first,
 * since both ends need a dummy to point at.
 */
#include "core/threads/AtomicQueue.h"

#include <new>

#include "core/memory/MemoryManager.h"

AtomicQueue* AtomicQueue::Create(MemLabelId label)
{
    void* memory = TOLVA_MALLOC_ALIGNED(label, sizeof(AtomicQueue), 16);
    AtomicQueue* queue = new (memory) AtomicQueue();
    AtomicQueueNode* dummy = static_cast<AtomicQueueNode*>(TOLVA_MALLOC_ALIGNED(label, sizeof(AtomicQueueNode), 16));
    dummy->SetNext(nullptr);
    for (int i = 0; i < 3; ++i)
        dummy->SetData(i, nullptr);
    queue->m_Label = label;
    queue->m_Tail = dummy;
    queue->m_Head = MakeAtomicWord128(dummy, 0);
    return queue;
}

void AtomicQueue::Destroy(AtomicQueue* queue, MemLabelId label)
{
    if (queue == nullptr)
        return;
    TOLVA_FREE(label, __atomic_load_n(&queue->m_Tail, __ATOMIC_ACQUIRE));
    queue->~AtomicQueue();
    TOLVA_FREE(label, queue);
}

void AtomicQueue::Enqueue(AtomicQueueNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicQueueNode* first, AtomicQueueNode* last)
{
    // The chain must end in null before the exchange publishes it: from then on another producer
    // may write this link, and a later store would cut off its nodes.
    last->SetNext(nullptr);
    AtomicQueueNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    // Until this store the new chain can't be reached from the head, so Dequeue and IsEmpty may
    // report an empty queue although the tail has moved.
    previous->SetNext(first);
}

AtomicQueueNode* AtomicQueue::Dequeue()
{
    AtomicWord128 current = AtomicLoad128(&m_Head);
    for (;;)
    {
        AtomicQueueNode* dummy = AtomicWord128Pointer<AtomicQueueNode>(current);
        AtomicQueueNode* next = static_cast<AtomicQueueNode*>(dummy->Next());
        if (next == nullptr)
            return nullptr;
        // Read the payload before the swap: once next is the dummy, another consumer may
        // take it and reuse it.
        void* data0 = next->Data(0);
        void* data1 = next->Data(1);
        void* data2 = next->Data(2);
        AtomicWord128 desired = MakeAtomicWord128(next, AtomicWord128High(current) + 1);
        if (AtomicCompareExchange128(&m_Head, current, desired))
        {
            // The winning swap makes the old dummy this caller's own. With dummy D followed by A
            // and B, the caller gets D carrying A's payload, and A stays behind as the dummy.
            dummy->SetData(0, data0);
            dummy->SetData(1, data1);
            dummy->SetData(2, data2);
            return dummy;
        }
    }
}

bool AtomicQueue::IsEmpty()
{
    return GetDummy()->Next() == nullptr;
}

AtomicQueueNode* AtomicQueue::GetDummy()
{
    return AtomicWord128Pointer<AtomicQueueNode>(AtomicLoad128(&m_Head));
}

uint64_t AtomicQueue::GetTag()
{
    return AtomicWord128High(AtomicLoad128(&m_Head));
}
