#pragma once
// The interface every engine allocator implements. The memory manager creates the
// allocators at set-up, maps labels to them and calls them; alignments arrive already
// rounded up to a multiple of 16.
#include <atomic>
#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, int align) = 0;
    virtual void* Reallocate(void* p, size_t size, int align) = 0;
    virtual void Deallocate(void* p) = 0;
    // Deallocates when this allocator owns the block; false otherwise.
    virtual bool TryDeallocate(void* p);
    virtual bool Contains(const void* p) const = 0;
    // The size that was requested for the block.
    virtual size_t GetPtrSize(const void* p) const = 0;
    virtual bool IsActive() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_AllocatedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_ReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakAllocatedBytes; }
    virtual size_t GetOverheadMemorySize() const { return m_OverheadBytes; }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations; }

    // Hooks around the unused-asset collection; no allocator acts on them.
    virtual void BeforeCollect() {}
    virtual void AfterCollect() {}

    // Per-thread set-up and clean-up (the temporary allocator installs the thread's stack).
    virtual void ThreadInitialize(BaseAllocator* threadAllocator) { (void)threadAllocator; }
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) { (void)cleanup; }

    virtual bool IsFrozen() const { return false; }
    virtual bool CanAllocateFromAnyThread() const { return true; }

    const char* GetName() const { return m_Name; }
    int GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Statistics helpers for allocators that keep them under their own lock.
    void RegisterAllocation(size_t size, size_t overhead)
    {
        m_AllocatedBytes += size;
        m_OverheadBytes += overhead;
        ++m_NumAllocations;
        if (m_AllocatedBytes > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = m_AllocatedBytes;
    }
    void RegisterDeallocation(size_t size, size_t overhead)
    {
        m_AllocatedBytes -= size;
        m_OverheadBytes -= overhead;
        --m_NumAllocations;
    }
    void UpdatePeak()
    {
        if (m_AllocatedBytes > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = m_AllocatedBytes;
    }

    const char* m_Name;
    int m_AllocatorIdentifier;
    int m_NumAllocations = 0;
    size_t m_AllocatedBytes = 0;
    size_t m_ReservedBytes = 0;
    size_t m_PeakAllocatedBytes = 0;
    size_t m_OverheadBytes = 0;
};

// Rounding helpers shared by the allocators.
inline size_t AlignSize(size_t size, size_t align) { return (size + align - 1) & ~(align - 1); }
inline uintptr_t AlignPtrUp(uintptr_t p, size_t align) { return (p + align - 1) & ~uintptr_t(align - 1); }
inline bool IsPowerOfTwo(size_t v) { return v != 0 && (v & (v - 1)) == 0; }
