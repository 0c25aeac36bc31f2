/*
 * Routes allocations through three replaceable callbacks that start out as the C library's. A
 * block is freed by whichever callback is installed at that moment, so swapping them while blocks
 * are live would hand memory to the wrong allocator.
 */
#include "sound/Memory.h"

#include <atomic>
#include <cstdlib>

#include "sound/Result.h"

namespace sound
{
namespace
{
void* DefaultKitAlloc(unsigned int size, MemoryType, const char*)
{
    return std::malloc(size);
}
void* DefaultKitRealloc(void* pointer, unsigned int size, MemoryType, const char*)
{
    return std::realloc(pointer, size);
}
void DefaultKitFree(void* pointer, MemoryType, const char*)
{
    std::free(pointer);
}

std::atomic<MemoryAllocCallback> g_Alloc{DefaultKitAlloc};
std::atomic<MemoryReallocCallback> g_Realloc{DefaultKitRealloc};
std::atomic<MemoryFreeCallback> g_Free{DefaultKitFree};
} // namespace

Result Memory_Initialize(void* poolMemory, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, uint32_t)
{
    if (poolMemory != nullptr || poolLength != 0)
        return kErrUnsupported;
    // realloc alone may be null; KitRealloc then returns null and the old block stays valid.
    if (alloc == nullptr || free == nullptr)
    {
        g_Alloc = DefaultKitAlloc;
        g_Realloc = DefaultKitRealloc;
        g_Free = DefaultKitFree;
        return kOK;
    }
    g_Alloc = alloc;
    g_Realloc = realloc;
    g_Free = free;
    return kOK;
}

void* KitAlloc(size_t size, MemoryType type)
{
    // The callbacks take 32-bit sizes; without this check 0x100000001 would shrink to 1.
    if (size > 0xFFFFFFFFu)
        return nullptr;
    // Zero bytes become one, so null is not a normal answer to an empty request.
    return g_Alloc.load()(static_cast<unsigned int>(size == 0 ? 1 : size), type, "sound");
}

void* KitRealloc(void* pointer, size_t size, MemoryType type)
{
    if (size > 0xFFFFFFFFu)
        return nullptr;
    MemoryReallocCallback realloc = g_Realloc.load();
    if (realloc == nullptr)
        return nullptr;
    return realloc(pointer, static_cast<unsigned int>(size), type, "sound");
}

void KitFree(void* pointer, MemoryType type)
{
    if (pointer != nullptr)
        g_Free.load()(pointer, type, "sound");
}
} // namespace sound
