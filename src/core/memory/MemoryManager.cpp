// Interim memory entry points over the C heap. The memory manager with its allocator set
// takes their place.
#include "core/memory/MemoryManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

void* MemoryAllocate(size_t size, size_t align, MemLabelId, int, const char*, int)
{
    if (size == 0)
        size = 1;
    size_t mask = (align - 1) | 15;
    if (size + mask + 65537 < size)
        return nullptr;
    void* p = nullptr;
    if (posix_memalign(&p, mask + 1, size) != 0)
        return nullptr;
    return p;
}

void MemoryFree(void* ptr, MemLabelId)
{
    free(ptr);
}

void* MemoryReallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    if (ptr == nullptr)
        return MemoryAllocate(size, align, label, options, file, line);
    if (size == 0)
    {
        MemoryFree(ptr, label);
        return nullptr;
    }
    void* n = MemoryAllocate(size, align, label, options, file, line);
    if (n == nullptr)
        return nullptr;
    size_t old = malloc_usable_size(ptr);
    memcpy(n, ptr, old < size ? old : size);
    free(ptr);
    return n;
}

void* LabelledNew(size_t size, MemLabelId label, size_t align, const char* file, int line)
{
    return MemoryAllocate(size, align, label, kAllocateOptionNone, file, line);
}

void LabelledDelete(void* ptr, MemLabelId label)
{
    MemoryFree(ptr, label);
}

void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::FrameMaintenance(bool) {}
void MemoryManager::TempFrameMaintenance() {}

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}
