#pragma once
// Fixed-size blocks carved from larger "bubbles", with a free list threaded through the
// free blocks. Not thread-safe.
#include <cstddef>
#include <cstdint>

#include "core/memory/MemLabel.h"

class MemoryPool
{
public:
    // name is for the caller's reference only; the pool does not keep it.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize, int alignment = 16,
               MemLabelId label = kMemPoolAlloc);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* Allocate();
    void* Allocate(size_t size);
    void Deallocate(void* p);
    void DeallocateAll();
    bool AllocateBubble();

    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_BubbleCount; }

private:
    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    void** m_Bubbles = nullptr;
    size_t m_BubbleCount = 0;
    size_t m_BubbleCapacity = 0;
    void* m_FreeList = nullptr;
    bool m_AllowGrow = true;
    int m_Alignment;
    MemLabelId m_Label;
};

// The process-wide list of memory pools. The runtime initialisation creates it and the runtime
// clean-up destroys it (forgetting the pools still listed) while its allocator still exists;
// a registration outside that span creates it on demand.
void InitializeMemoryPoolRegistry();
void CleanupMemoryPoolRegistry();
void RegisterMemoryPool(MemoryPool* pool);
void UnregisterMemoryPool(MemoryPool* pool);
size_t GetRegisteredMemoryPoolCount();
bool IsMemoryPoolRegistered(const MemoryPool* pool);
bool IsMemoryPoolRegistryCreated();
