/*
 * Recycles the input and output ports of playables through one free list per size class, where
 * class c starts with room for 4 << c ports each way. AcquirePortStorage pops a storage, or
 * allocates one and raises the refill flag when the list is dry. RefillPortPool answers that flag
 * later by stocking the empty lists, and GrowPortStorage moves ports up a class.
 */
#include "animation/playables/PlayablePortStorage.h"

#include <new>

#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicStack.h"

namespace
{
// The counters and the refill flag are written from any thread that connects or destroys
// playables; the free lists are lock-free.
struct PlayablePortPool
{
    float growthFactor = 1.0f;
    std::atomic<int32_t> refill{0};
    std::atomic<int32_t> allocated[kPortSizeClassCount] = {};
    std::atomic<int32_t> inUse[kPortSizeClassCount] = {};
    AtomicStack* freeLists[kPortSizeClassCount] = {};
};

PlayablePortPool gPortPool;

// The classes below the last never grow in place: their ports sit in the storage's own
// block, right after the record, so a pass reaches a playable's inputs without another
// pointer to follow. The last class keeps growable arrays.
constexpr size_t kPortRecordBytes = (sizeof(PlayablePortStorage) + 15) & ~size_t(15);

PlayablePortStorage* NewPortStorage(int sizeClass)
{
    const size_t room = size_t(4) << sizeClass;
    const bool inBlock = sizeClass < kPortSizeClassCount - 1;
    const size_t bytes = kPortRecordBytes + (inBlock ? 2 * room * sizeof(PlayablePort) : 0);
    void* memory = TOLVA_MALLOC_ALIGNED(kMemDirector, bytes, 16);
    PlayablePortStorage* storage = new (memory) PlayablePortStorage();
    storage->link = nullptr;
    storage->sizeClass = sizeClass;
    if (inBlock)
    {
        // Inputs take the first half of the ports and outputs the second. Class 1 has room for 8
        // each, so 16 ports follow the record; both arrays start empty with a capacity of 8.
        PlayablePort* ports = reinterpret_cast<PlayablePort*>(static_cast<char*>(memory) + kPortRecordBytes);
        storage->inputs.assign_external(ports, ports, ports + room);
        storage->outputs.assign_external(ports + room, ports + room, ports + 2 * room);
    }
    else
    {
        storage->inputs.reserve(room);
        storage->outputs.reserve(room);
    }
    return storage;
}

void FreePortStorage(AtomicNode* node)
{
    PlayablePortStorage* storage = static_cast<PlayablePortStorage*>(node);
    storage->~PlayablePortStorage();
    TOLVA_FREE(kMemDirector, storage);
}

AtomicStack* FreeList(int sizeClass)
{
    AtomicStack*& list = gPortPool.freeLists[sizeClass];
    if (list == nullptr)
        list = AtomicStack::Create();
    return list;
}
} // namespace

PlayablePortStorage* AcquirePortStorage(int sizeClass)
{
    PlayablePortStorage* storage = nullptr;
    if (AtomicStack* list = gPortPool.freeLists[sizeClass])
        storage = static_cast<PlayablePortStorage*>(list->Pop());
    if (storage != nullptr)
        gPortPool.inUse[sizeClass].fetch_add(1);
    else
    {
        storage = NewPortStorage(sizeClass);
        gPortPool.allocated[sizeClass].fetch_add(1);
        gPortPool.inUse[sizeClass].fetch_add(1);
        int32_t expected = gPortPool.refill.load();
        // A failed exchange reloads expected, so the loop ends with the flag at 1 whatever it held
        // before.
        while (!gPortPool.refill.compare_exchange_weak(expected, 1))
        {
        }
    }
    // A recycled storage still has its last owner's port counts. Setting them to zero keeps the
    // capacity.
    storage->inputs.resize_uninitialized(0);
    storage->outputs.resize_uninitialized(0);
    return storage;
}

void ReleasePortStorage(PlayablePortStorage* storage)
{
    if (storage == nullptr)
        return;
    // Only inUse drops; the storage still belongs to the pool, so allocated stays.
    gPortPool.inUse[storage->sizeClass].fetch_sub(1);
    FreeList(storage->sizeClass)->Push(storage);
}

PlayablePortStorage* GrowPortStorage(PlayablePortStorage* storage)
{
    // The last class doubles its own arrays and returns the same storage. The other classes return
    // a different one and give the old one back, so callers must replace their pointer with the
    // result.
    if (storage->sizeClass >= kPortSizeClassCount - 1)
    {
        storage->inputs.reserve(storage->inputs.capacity() * 2);
        storage->outputs.reserve(storage->outputs.capacity() * 2);
        return storage;
    }
    PlayablePortStorage* grown = AcquirePortStorage(storage->sizeClass + 1);
    grown->inputs.assign(storage->inputs.begin(), storage->inputs.end());
    grown->outputs.assign(storage->outputs.begin(), storage->outputs.end());
    // Released only after the copy, because another thread can pop it as soon as it is on the
    // list.
    ReleasePortStorage(storage);
    return grown;
}

void RefillPortPool()
{
    if (gPortPool.refill.load() == 0)
        return;
    for (int c = 0; c < kPortSizeClassCount; ++c)
    {
        int32_t allocated = gPortPool.allocated[c].load();
        // Skips classes never used and those with storages left. With 6 allocated, an empty list
        // and a growth factor of 1, 6 more are made, for 12 in all.
        if (allocated < 1 || !FreeList(c)->IsEmpty())
            continue;
        int32_t count = int32_t(float(allocated) * gPortPool.growthFactor);
        for (int32_t i = 0; i < count; ++i)
            FreeList(c)->Push(NewPortStorage(c));
        gPortPool.allocated[c].fetch_add(count);
    }
    gPortPool.refill.store(0);
}

void DestroyPortPool()
{
    for (int c = 0; c < kPortSizeClassCount; ++c)
    {
        if (AtomicStack* list = gPortPool.freeLists[c])
        {
            // Reaches only storages on the free list, so playables must have released theirs
            // before the pool goes.
            while (AtomicNode* node = list->Pop())
            {
                FreePortStorage(node);
                gPortPool.allocated[c].fetch_sub(1);
            }
            AtomicStack::Destroy(list);
            gPortPool.freeLists[c] = nullptr;
        }
    }
}

void ResetPortPool()
{
    DestroyPortPool();
    gPortPool.growthFactor = 1.0f;
    gPortPool.refill.store(0);
    for (int c = 0; c < kPortSizeClassCount; ++c)
    {
        gPortPool.allocated[c].store(0);
        gPortPool.inUse[c].store(0);
        // Created up front because FreeList makes a missing list without any lock; afterwards
        // threads releasing storages only read the pointer.
        FreeList(c);
    }
}

PlayablePortPoolCounts GetPortPoolCounts()
{
    PlayablePortPoolCounts counts;
    for (int c = 0; c < kPortSizeClassCount; ++c)
    {
        counts.allocated[c] = gPortPool.allocated[c].load();
        counts.inUse[c] = gPortPool.inUse[c].load();
    }
    return counts;
}

bool IsPortPoolRefillPending() { return gPortPool.refill.load() != 0; }
