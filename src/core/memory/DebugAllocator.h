#pragma once
// The guard-page allocator chosen by -debugallocator: each block gets its own mapping
// whose last page is a guard page, so a write past the end of a block faults at once.
#include <atomic>
#include <mutex>

#include "core/memory/BaseAllocator.h"

class DebugAllocator : public BaseAllocator
{
public:
    enum GuardMode
    {
        kGuardNone = 0,
        kGuardReadOnly = 1,
        kGuardNoAccess = 2,
    };

    explicit DebugAllocator(const char* name = "ALLOC_DEBUG", int guardMode = kGuardNoAccess);

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    int GetGuardMode() const { return m_GuardMode; }
    size_t GetPageSize() const { return m_PageSize; }

private:
    size_t m_PageSize;
    size_t m_RegionAlign;
    int m_GuardMode;
    mutable std::mutex m_Mutex;
    std::atomic<uintptr_t> m_NextAddress;
    // The span of every mapping made so far; pointers outside it are never inspected.
    std::atomic<uintptr_t> m_Lowest;
    std::atomic<uintptr_t> m_Highest;
};
