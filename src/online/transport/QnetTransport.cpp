/*
 * Carries payload pointers from one thread to another through a linked queue, and draws connection
 * ids from a small random generator. Push links nodes at the tail and Pop advances the head, so
 * the two ends meet only at a node's next link, the counter and the locked free list.
 */
#include "online/transport/QnetTransport.h"

#include <ctime>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace qnet
{
MessageQueue::MessageQueue()
{
    // The queue always holds one node: the head is a sentinel whose next is the first message.
    m_Head = m_Tail = TakeNode();
    m_Head->next.store(nullptr, std::memory_order_relaxed);
}

MessageQueue::~MessageQueue()
{
    // Between them the two lists hold every node. Payloads are not freed, so their owner has to
    // drain the queue first.
    for (Node* list : {m_Head, m_Free})
        while (list != nullptr)
        {
            Node* next = list->next.load(std::memory_order_relaxed);
            TOLVA_FREE(kMemQnet, list);
            list = next;
        }
}

MessageQueue::Node* MessageQueue::TakeNode()
{
    {
        std::lock_guard<std::mutex> lock(m_FreeMutex);
        if (m_Free != nullptr)
        {
            Node* node = m_Free;
            m_Free = node->next.load(std::memory_order_relaxed);
            return node;
        }
        ++m_Allocated;
    }
    Node* node = static_cast<Node*>(TOLVA_MALLOC(kMemQnet, sizeof(Node)));
    new (node) Node{{nullptr}, nullptr};
    return node;
}

void MessageQueue::Push(void* payload)
{
    Node* node = TakeNode();
    node->next.store(nullptr, std::memory_order_relaxed);
    node->payload = payload;
    // Counting before the node is linked keeps the counter from dropping below zero when the other
    // thread pops at once.
    m_Count.fetch_add(1, std::memory_order_acq_rel);
    m_Tail->next.store(node, std::memory_order_release);
    m_Tail = node;
}

bool MessageQueue::Pop(void*& payload)
{
    Node* next = m_Head->next.load(std::memory_order_acquire);
    if (next == nullptr)
        return false;
    Node* old = m_Head;
    // The popped node becomes the new sentinel, and the old sentinel is the one recycled.
    m_Head = next;
    payload = next->payload;
    std::lock_guard<std::mutex> lock(m_FreeMutex);
    old->next.store(m_Free, std::memory_order_relaxed);
    m_Free = old;
    m_Count.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

void ConnectionIdGenerator::Seed(uint32_t s)
{
    // The four words are never all zero, a state xorshift cannot leave: a seed of 0 still gives
    // m_Y = 1.
    m_X = s;
    m_Y = s * 1812433253u + 1u;
    m_Z = s * 88293849u + 1812433254u;
    m_W = s * 1790253981u + 1900727103u;
    m_Seeded = true;
}

uint32_t ConnectionIdGenerator::Next()
{
    if (!m_Seeded)
        Seed(uint32_t(time(nullptr)));
    const uint32_t t = m_X ^ (m_X << 11);
    m_X = m_Y;
    m_Y = m_Z;
    m_Z = m_W;
    m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
    return m_W;
}
} // namespace qnet

void QnetSuspendNotice(bool suspended, bool managerInitialized)
{
    if (suspended && managerInitialized)
        LogString("Network layer will still work after application suspends");
}
