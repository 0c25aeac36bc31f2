#pragma once
// A thread's temporary stack: allocations are bump-allocated from one block and given
// back in reverse order. Requests that do not fit go to the overflow label's allocator.
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemLabel.h"

class MemoryManager;

class StackAllocator : public BaseAllocator
{
public:
    // manager resolves the overflow label; null means the process-wide manager.
    StackAllocator(size_t blockSize, MemLabelId overflowLabel, const char* name, MemoryManager* manager = nullptr);
    ~StackAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    MemLabelId GetOverflowLabel() const { return m_OverflowLabel; }
    size_t GetBlockSize() const { return m_BlockSize; }
    bool InBlock(const void* p) const
    {
        const char* c = static_cast<const char*>(p);
        return m_Block && c >= m_Block && c < m_Block + m_BlockSize;
    }
    bool IsEmpty() const { return m_Top == nullptr; }
    // A thread's stack has nothing to tidy between units of work; the calls are counted
    // (read on the owning thread) so callers can be checked to make them.
    void FrameMaintenance(bool) override { ++m_FrameMaintenanceCount; }
    uint32_t GetFrameMaintenanceCount() const { return m_FrameMaintenanceCount; }

private:
    struct Header
    {
        char* previousTop;
        uint32_t sizeAndFreed; // (size << 1) | freed
        uint32_t unused;
    };
    static Header* HeaderOf(const void* p) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(Header)); }
    static size_t SizeOf(const void* p) { return HeaderOf(p)->sizeAndFreed >> 1; }
    char* FreePosition() const { return m_Top ? m_Top + SizeOf(m_Top) : m_Block; }
    BaseAllocator* Overflow() const;
    MemoryManager& Manager() const;

    char* m_Block;
    size_t m_BlockSize;
    MemLabelId m_OverflowLabel;
    char* m_Top = nullptr;
    MemoryManager* m_Manager;
    uint32_t m_FrameMaintenanceCount = 0;
};
