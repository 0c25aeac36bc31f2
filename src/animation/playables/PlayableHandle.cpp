/*
 * Hands out the nodes that versioned handles point at and takes them back through one free list
 * per kind. A released node keeps its raised version, so a handle made at version 11 stays stale
 * when the node returns as 12. While a kind has no list, its nodes come straight from the
 * allocator and go back to it.
 */
#include "animation/playables/PlayableHandle.h"

#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicStack.h"

namespace
{
AtomicStack* gHandleNodeStacks[kHandleNodeKindCount] = {};

HandleNode* NewHandleNode(uint32_t version)
{
    HandleNode* node = static_cast<HandleNode*>(TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(HandleNode), 16));
    node->link = nullptr;
    node->version = version;
    node->target = nullptr;
    return node;
}
} // namespace

HandleNode* AcquireHandleNode(HandleNodeKind kind)
{
    if (AtomicStack* stack = gHandleNodeStacks[kind])
        if (AtomicNode* node = stack->Pop())
            return static_cast<HandleNode*>(node);
    return NewHandleNode(10);
}

void ReleaseHandleNode(HandleNodeKind kind, HandleNode* node)
{
    if (node == nullptr)
        return;
    node->target = nullptr;
    ++node->version;
    if (AtomicStack* stack = gHandleNodeStacks[kind])
        stack->Push(node);
    else
        TOLVA_FREE(kMemDirector, node);
}

void CreateHandleNodePools(int prefilledPlayableNodes)
{
    // Kinds that already have a list keep it, so a repeated call only adds more prefilled nodes.
    for (AtomicStack*& stack : gHandleNodeStacks)
        if (stack == nullptr)
            stack = AtomicStack::Create();
    for (int i = 0; i < prefilledPlayableNodes; ++i)
        gHandleNodeStacks[kPlayableHandleNodes]->Push(NewHandleNode(11));
}

void DestroyHandleNodePools()
{
    for (AtomicStack*& stack : gHandleNodeStacks)
    {
        if (stack == nullptr)
            continue;
        while (AtomicNode* node = stack->Pop())
            TOLVA_FREE(kMemDirector, node);
        AtomicStack::Destroy(stack);
        stack = nullptr;
    }
}
