#pragma once
// Nodes of the lock-free containers. The first word is the link. A node may be read by a
// thread whose view is stale (it lost the race and its swap will fail), so the link and the
// payload words are read and written with relaxed atomics: the values read that way are
// never used unless the whole-word swap that follows succeeds.
#include <cstdint>

struct AtomicNode
{
    AtomicNode* link;

    AtomicNode* Next() const { return __atomic_load_n(&link, __ATOMIC_ACQUIRE); }
    void SetNext(AtomicNode* next) { __atomic_store_n(&link, next, __ATOMIC_RELEASE); }
};

// A queue node: the link, then three payload words.
struct AtomicQueueNode : AtomicNode
{
    void* payload[3];

    void* Data(int index) const { return __atomic_load_n(&payload[index], __ATOMIC_RELAXED); }
    void SetData(int index, void* value) { __atomic_store_n(&payload[index], value, __ATOMIC_RELAXED); }
};
