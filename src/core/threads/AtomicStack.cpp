/*
 * Keeps a linked chain of nodes whose top pointer and tag change together in one 128-bit swap.
 * Every change follows the same path: read the head, build the new one from it, swap, and start
 * over from the value the failed swap returned. Single pushes go through the chain form.
 */
#include "core/threads/AtomicStack.h"

#include <new>

#include "core/memory/MemoryManager.h"

AtomicStack* AtomicStack::Create()
{
    void* memory = TOLVA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicStack), 16);
    return new (memory) AtomicStack();
}

void AtomicStack::Destroy(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    TOLVA_FREE(kMemThread, stack);
}

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    AtomicWord128 current = AtomicLoad128(&m_Head);
    for (;;)
    {
        // Linked again on every attempt, because a failed swap has put a newer top in current;
        // keeping the older link would lose or repeat nodes.
        last->SetNext(AtomicWord128Pointer<AtomicNode>(current));
        // With the head at {A, 7}, pushing B links B to A and installs {B, 8}.
        AtomicWord128 desired = MakeAtomicWord128(first, AtomicWord128High(current) + 1);
        if (AtomicCompareExchange128(&m_Head, current, desired))
            return;
    }
}

AtomicNode* AtomicStack::Pop()
{
    AtomicWord128 current = AtomicLoad128(&m_Head);
    for (;;)
    {
        AtomicNode* top = AtomicWord128Pointer<AtomicNode>(current);
        if (top == nullptr)
            return nullptr;
        // top may already be owned by another thread; its link is then stale and the swap
        // below fails because the tag moved on.
        AtomicNode* next = top->Next();
        AtomicWord128 desired = MakeAtomicWord128(next, AtomicWord128High(current) + 1);
        if (AtomicCompareExchange128(&m_Head, current, desired))
            return top;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    AtomicWord128 current = AtomicLoad128(&m_Head);
    for (;;)
    {
        AtomicNode* top = AtomicWord128Pointer<AtomicNode>(current);
        if (top == nullptr)
            return nullptr;
        // Only the pointer is cleared; the tag counts on, from {A, 8} to {null, 9}. Starting again
        // at 0 could bring back a head value that a slower thread still expects.
        AtomicWord128 desired = MakeAtomicWord128(uint64_t(0), AtomicWord128High(current) + 1);
        if (AtomicCompareExchange128(&m_Head, current, desired))
            return top;
    }
}

bool AtomicStack::IsEmpty()
{
    return AtomicWord128Pointer<AtomicNode>(AtomicLoad128(&m_Head)) == nullptr;
}

uint64_t AtomicStack::GetTag()
{
    return AtomicWord128High(AtomicLoad128(&m_Head));
}
