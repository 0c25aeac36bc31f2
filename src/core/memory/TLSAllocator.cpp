/*
 * Holds the parts of TLSAllocator that need no template, so all instantiations share one mutex and
 * one count.
 */
#include "core/memory/TLSAllocator.h"

#include "core/memory/MemoryManager.h"

namespace tlsallocator
{
void DestroyThreadAllocator(MemoryManager* manager, BaseAllocator* allocator)
{
    MemoryManager& m = manager ? *manager : GetMemoryManager();
    // The virtual destructor runs T's clean-up before the memory goes back.
    allocator->~BaseAllocator();
    m.Deallocate(allocator, kMemManager);
}

std::mutex& TableMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::atomic<int>& InstanceCount()
{
    static std::atomic<int> count{0};
    return count;
}
} // namespace tlsallocator
