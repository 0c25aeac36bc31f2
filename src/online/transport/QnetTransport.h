#pragma once
// The low-level Qnet transport's shared pieces and its shutdown. Nothing in this player
// creates the transport manager (QnetTransportManager.h), so at run time the shutdown
// registered at start-up finds none and does nothing. Allocations use the "Qnet" label.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace qnet
{
// A singly linked queue of 16-byte nodes {next, payload} with a free list of spare nodes.
// One thread pushes, one pops: the count is atomic and links are published after barriers;
// the spare nodes, which both ends touch, are kept under a small lock.
class MessageQueue
{
public:
    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    void Push(void* payload);
    // False when empty.
    bool Pop(void*& payload);
    int32_t GetCount() const { return m_Count.load(std::memory_order_acquire); }
    int32_t GetAllocatedNodes() const { return m_Allocated; }

private:
    struct Node
    {
        std::atomic<Node*> next;
        void* payload;
    };
    Node* TakeNode();

    Node* m_Head;
    Node* m_Tail;
    std::mutex m_FreeMutex;
    Node* m_Free = nullptr;
    std::atomic<int32_t> m_Count{0};
    int32_t m_Allocated = 0;
};

// xorshift128 over four uint32 words, seeded once from the calendar second.
class ConnectionIdGenerator
{
public:
    void Seed(uint32_t seconds);
    // Seeds from the calendar time on first use.
    uint32_t Next();

private:
    bool m_Seeded = false;
    uint32_t m_X = 0, m_Y = 0, m_Z = 0, m_W = 0;
};
} // namespace qnet

class QnetTransportManager;
// The process-wide manager; null unless one was created (never, in this player).
QnetTransportManager* GetQnetTransportManager();
// The runtime clean-up: with no manager, nothing; a live one unregisters its suspend notice,
// stops and joins its worker, returns the queued messages and frees its buffers, queues,
// hosts and pools, and the pointer is cleared.
void ShutdownQnetTransport();
// The player-pause notice of a live manager: suspending logs that the network still works.
void QnetSuspendNotice(bool suspended, bool managerInitialized);
