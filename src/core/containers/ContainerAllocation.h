#pragma once
// The one allocation path of the engine's strings and arrays. It forwards to the memory
// manager and lets a test observe what the containers themselves allocate, without
// depending on how the memory manager keeps its own books.
#include <cstddef>

#include "core/memory/MemoryManager.h"

enum ContainerAllocationEvent
{
    kContainerAllocate,
    kContainerReallocate,
    kContainerFree,
};

// Called on the allocating thread after the event, with the size asked for (0 for a free).
typedef void (*ContainerAllocationObserver)(ContainerAllocationEvent event, size_t size, size_t align, MemLabelId label);

// Observers are per thread, so a test on one thread never counts another thread's work.
void SetContainerAllocationObserver(ContainerAllocationObserver observer);
ContainerAllocationObserver GetContainerAllocationObserver();

void* ContainerAllocate(size_t size, size_t align, MemLabelId label, const char* file, int line);
void* ContainerReallocate(void* ptr, size_t size, size_t align, MemLabelId label, const char* file, int line);
void ContainerFree(void* ptr, MemLabelId label);
