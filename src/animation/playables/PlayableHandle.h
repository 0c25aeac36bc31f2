#pragma once
// Versioned handles of playables, graphs and outputs. Every copy of one object's handle
// shares a pooled node; releasing the object clears the node's target and adds one to its
// version, so all copies turn invalid at once and a reused node never revives them.
#include <cstdint>

#include "core/threads/AtomicNode.h"

class Playable;
class PlayableGraph;
class PlayableOutput;

struct HandleNode : AtomicNode
{
    uint32_t version;
    void* target;
};

template<class T>
struct VersionedHandle
{
    HandleNode* node;
    uint32_t version;

    // A plain read of the node: valid while the node still carries the handle's version.
    bool IsValid() const { return node != nullptr && node->version == version; }
    T* Resolve() const { return IsValid() ? static_cast<T*>(node->target) : nullptr; }
    bool operator==(const VersionedHandle& other) const { return node == other.node && version == other.version; }
};

typedef VersionedHandle<Playable> PlayableHandle;
typedef VersionedHandle<PlayableGraph> PlayableGraphHandle;
typedef VersionedHandle<PlayableOutput> PlayableOutputHandle;

inline constexpr PlayableHandle kNullPlayableHandle = {nullptr, 10};
inline constexpr PlayableGraphHandle kNullPlayableGraphHandle = {nullptr, 69};
inline constexpr PlayableOutputHandle kNullPlayableOutputHandle = {nullptr, 0};

// The three node pools, one lock-free free list each (created by the graph manager).
enum HandleNodeKind : int
{
    kPlayableHandleNodes = 0,
    kGraphHandleNodes = 1,
    kOutputHandleNodes = 2,
    kHandleNodeKindCount = 3,
};

// A node from the kind's free list; a fresh one (version 10, no target) when it is empty.
HandleNode* AcquireHandleNode(HandleNodeKind kind);
// Clears the target, adds one to the version and returns the node to its free list.
void ReleaseHandleNode(HandleNodeKind kind, HandleNode* node);
// Stores the target in the node (taking one first when there is none) and returns the handle.
template<class T>
VersionedHandle<T> MakeHandle(HandleNodeKind kind, HandleNode*& node, T* target)
{
    if (node == nullptr)
        node = AcquireHandleNode(kind);
    // Stored only when it differs: the node's line is read by the jobs that resolve the
    // handle, and a store of the same value would still take the line from their cores.
    if (node->target != target)
        node->target = target;
    return VersionedHandle<T>{node, node->version};
}

// Set-up and tear-down of the pools (the manager's constructor and destructor). The playable
// pool starts with prefilledPlayableNodes nodes of version 11.
void CreateHandleNodePools(int prefilledPlayableNodes);
void DestroyHandleNodePools();
