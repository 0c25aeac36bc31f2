#include "core/memory/MemoryPool.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
// The next-free link lives in the first bytes of a free block; blocks need not be
// pointer-aligned, so it is copied rather than dereferenced.
void* NextOf(void* block)
{
    void* next;
    memcpy(&next, block, sizeof(next));
    return next;
}
void SetNext(void* block, void* next) { memcpy(block, &next, sizeof(next)); }
} // namespace

MemoryPool::MemoryPool(bool, const char*, int blockSize, int bubbleSize, int alignment, MemLabelId label)
    : m_Alignment(alignment), m_Label(label)
{
    m_BlockSize = blockSize < 8 ? 8 : blockSize;
    // A bubble holds at least one block.
    int bubble = bubbleSize < m_BlockSize ? m_BlockSize : bubbleSize;
    m_BubbleSize = (bubble + 4095) & ~4095;
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
    MemoryFree(m_Bubbles, m_Label);
}

bool MemoryPool::AllocateBubble()
{
    if (!m_AllowGrow)
        return false;
    if (m_BubbleCount == m_BubbleCapacity)
    {
        size_t capacity = m_BubbleCapacity ? m_BubbleCapacity * 2 : 8;
        void* list = MemoryReallocate(m_Bubbles, capacity * sizeof(void*), alignof(void*), m_Label,
                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (!list)
        {
            ErrorString("out of memory!");
            return false;
        }
        m_Bubbles = static_cast<void**>(list);
        m_BubbleCapacity = capacity;
    }
    char* bubble = static_cast<char*>(MemoryAllocate(size_t(m_BubbleSize), size_t(m_Alignment), m_Label,
                                                     kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (!bubble)
    {
        ErrorString("out of memory!");
        return false;
    }
    m_Bubbles[m_BubbleCount++] = bubble;
    // Chain the blocks in address order in front of the free list.
    for (int i = 0; i < m_BlocksPerBubble; ++i)
    {
        void* block = bubble + size_t(i) * size_t(m_BlockSize);
        SetNext(block, i + 1 < m_BlocksPerBubble ? bubble + size_t(i + 1) * size_t(m_BlockSize) : m_FreeList);
    }
    m_FreeList = bubble;
    return true;
}

void* MemoryPool::Allocate()
{
    return Allocate(size_t(m_BlockSize));
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > size_t(m_BlockSize))
    {
        ErrorStringMsg("requested larger amount than block size! requested: %d, blocksize: %d", int(size), m_BlockSize);
        return nullptr;
    }
    if (m_FreeList == nullptr && !AllocateBubble())
        return nullptr;
    void* block = m_FreeList;
    m_FreeList = NextOf(block);
    return block;
}

void MemoryPool::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    SetNext(p, m_FreeList);
    m_FreeList = p;
}

void MemoryPool::DeallocateAll()
{
    for (size_t i = 0; i < m_BubbleCount; ++i)
        MemoryFree(m_Bubbles[i], m_Label);
    m_BubbleCount = 0;
    m_FreeList = nullptr;
}

namespace
{
typedef std::vector<MemoryPool*, stl_allocator<MemoryPool*, kMemPoolAllocId, 16>> PoolList;
std::mutex gPoolListMutex;
PoolList* gPools = nullptr;
} // namespace

void InitializeMemoryPoolRegistry()
{
    std::lock_guard<std::mutex> lock(gPoolListMutex);
    if (!gPools)
        gPools = TOLVA_NEW(PoolList, kMemPoolAlloc)();
}

void CleanupMemoryPoolRegistry()
{
    std::lock_guard<std::mutex> lock(gPoolListMutex);
    if (gPools)
        TOLVA_DELETE(gPools, kMemPoolAlloc);
}

void RegisterMemoryPool(MemoryPool* pool)
{
    std::lock_guard<std::mutex> lock(gPoolListMutex);
    if (!gPools)
        gPools = TOLVA_NEW(PoolList, kMemPoolAlloc)();
    gPools->push_back(pool);
}

void UnregisterMemoryPool(MemoryPool* pool)
{
    std::lock_guard<std::mutex> lock(gPoolListMutex);
    if (!gPools)
        return;
    gPools->erase(std::remove(gPools->begin(), gPools->end(), pool), gPools->end());
    if (gPools->empty())
        TOLVA_DELETE(gPools, kMemPoolAlloc);
}

bool IsMemoryPoolRegistryCreated()
{
    std::lock_guard<std::mutex> lock(gPoolListMutex);
    return gPools != nullptr;
}

size_t GetRegisteredMemoryPoolCount()
{
    std::lock_guard<std::mutex> lock(gPoolListMutex);
    return gPools ? gPools->size() : 0;
}

bool IsMemoryPoolRegistered(const MemoryPool* pool)
{
    std::lock_guard<std::mutex> lock(gPoolListMutex);
    return gPools != nullptr && std::find(gPools->begin(), gPools->end(), pool) != gPools->end();
}
