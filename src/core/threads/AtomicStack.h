#pragma once
// A lock-free LIFO of caller-owned nodes. The head {top, tag} is one 128-bit word; every
// successful change adds 1 to the tag, so a node that is popped and pushed again between
// another thread's read and its swap does not let that swap succeed. Nodes are never freed
// by the stack and must stay allocated while any thread may still pop.
#include "core/threads/Atomic128.h"
#include "core/threads/AtomicNode.h"

class AtomicStack
{
public:
    // Allocated 16-aligned with the Thread label and zeroed.
    static AtomicStack* Create();
    static void Destroy(AtomicStack* stack);

    void Push(AtomicNode* node);
    // The chain first..last must already be linked.
    void PushAll(AtomicNode* first, AtomicNode* last);
    AtomicNode* Pop();
    // Takes the whole chain (null when empty).
    AtomicNode* PopAll();
    bool IsEmpty();
    uint64_t GetTag();

private:
    AtomicStack() = default;
    alignas(16) AtomicWord128 m_Head = 0;
};
