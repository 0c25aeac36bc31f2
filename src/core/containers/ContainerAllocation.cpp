/*
 * Forwards container memory requests to the memory manager, then reports each to the calling
 * thread's observer, if one is set.
 */
#include "core/containers/ContainerAllocation.h"

namespace
{
thread_local ContainerAllocationObserver tObserver = nullptr;
}

void SetContainerAllocationObserver(ContainerAllocationObserver observer) { tObserver = observer; }
ContainerAllocationObserver GetContainerAllocationObserver() { return tObserver; }

void* ContainerAllocate(size_t size, size_t align, MemLabelId label, const char* file, int line)
{
    void* p = MemoryAllocate(size, align, label, kAllocateOptionNone, file, line);
    // Runs after the allocation and reports the requested size, not the result.
    if (tObserver)
        tObserver(kContainerAllocate, size, align, label);
    return p;
}

void* ContainerReallocate(void* ptr, size_t size, size_t align, MemLabelId label, const char* file, int line)
{
    void* p = MemoryReallocate(ptr, size, align, label, kAllocateOptionNone, file, line);
    // Growing from null counts as a first allocation, so a later free has a matching allocate
    // event.
    if (tObserver)
        tObserver(ptr ? kContainerReallocate : kContainerAllocate, size, align, label);
    return p;
}

void ContainerFree(void* ptr, MemLabelId label)
{
    // Freeing null produces no event.
    if (ptr == nullptr)
        return;
    MemoryFree(ptr, label);
    if (tObserver)
        tObserver(kContainerFree, 0, 0, label);
}
