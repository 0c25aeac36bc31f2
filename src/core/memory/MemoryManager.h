#pragma once
// The engine's allocation entry points. Every allocation names a memory label, a size,
// an alignment and the source position; the memory manager picks the allocator.
#include <cstddef>
#include <new>
#include <utility>

#include "core/memory/MemLabel.h"

// Option bit 0: the allocation may fail and return null without an out-of-memory report.
enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* MemoryAllocate(size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
void MemoryFree(void* ptr, MemLabelId label);
void* MemoryReallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line);

// The forms used by labelled new-expressions.
void* LabelledNew(size_t size, MemLabelId label, size_t align, const char* file, int line);
void LabelledDelete(void* ptr, MemLabelId label);

#define TOLVA_MALLOC(label, size) MemoryAllocate((size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define TOLVA_MALLOC_ALIGNED(label, size, align) MemoryAllocate((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define TOLVA_MALLOC_NULL(label, size) MemoryAllocate((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define TOLVA_REALLOC(label, ptr, size) MemoryReallocate((ptr), (size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define TOLVA_REALLOC_ALIGNED(label, ptr, size, align) MemoryReallocate((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define TOLVA_FREE(label, ptr) MemoryFree((ptr), (label))

// Labelled placement new: TOLVA_NEW(Type, label)(args...)
inline void* operator new(size_t size, MemLabelId label, size_t align, const char* file, int line)
{
    return LabelledNew(size, label, align, file, line);
}
inline void operator delete(void* ptr, MemLabelId label, size_t, const char*, int)
{
    LabelledDelete(ptr, label);
}

#define TOLVA_NEW(type, label) new ((label), alignof(type), __FILE__, __LINE__) type
#define TOLVA_NEW_ALIGNED(type, label, align) new ((label), (align), __FILE__, __LINE__) type

template<typename T>
inline void DeleteLabelled(T* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    ptr->~T();
    MemoryFree(const_cast<void*>(static_cast<const void*>(ptr)), label);
}
#define TOLVA_DELETE(ptr, label) do { DeleteLabelled((ptr), (label)); (ptr) = nullptr; } while (0)

// The process-wide memory manager: per-thread set-up and clean-up of the temporary stack
// allocators and the once-per-frame maintenance of the allocators.
class MemoryManager
{
public:
    // Every engine thread calls these at the start and end of its entry function with its
    // temporary-allocator size (64 KB unless set otherwise; 1 MB on the main thread).
    void ThreadInitialize(size_t tempSize);
    void ThreadCleanup();
    // The player loop calls this once per frame with false; the final clean-up with true.
    void FrameMaintenance(bool cleanup);
    // The loading thread's maintenance of its own stack after each operation.
    void TempFrameMaintenance();
};

MemoryManager& GetMemoryManager();
