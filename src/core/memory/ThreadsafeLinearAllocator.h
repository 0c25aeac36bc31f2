#pragma once
// The job temporary allocator: lock-free bump allocation from a set of blocks, each
// recycled as soon as its last allocation is freed. Allocations must be given back
// within four frames; FrameMaintenance reports those that are not.
#include <atomic>
#include <mutex>

#include "core/memory/BaseAllocator.h"
#include "core/memory/MemLabel.h"

class MemoryManager;

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    // manager serves the overflow label; null means the process-wide manager.
    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name, MemoryManager* manager = nullptr);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;

    int GetBlockCount() const { return m_NumBlocks.load(); }
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(); }
    int GetOverflowAllocationCount() const { return m_OverflowAllocations.load(); }
    int GetBlockLiveAllocations(int index) const { return m_Blocks[index].live.load(); }

private:
    struct Block
    {
        char* memory;
        std::atomic<int64_t> used;
        std::atomic<int> live;
    };
    bool GetFreshBlock();
    bool ClaimAndReset(int index);
    void* AllocateOverflow(size_t need, size_t& raw);
    MemoryManager& Manager() const;

    Block* m_Blocks;
    std::atomic<int> m_CurrentBlock{-1};
    std::atomic<int> m_NumBlocks{0};
    std::atomic<int> m_OverflowAllocations{0};
    int m_BlockSize;
    int m_MaxBlocks;
    std::mutex m_Mutex;
    std::atomic<int> m_FrameIndex{0};
    std::atomic<int> m_FrameAllocations[4] = {};
    MemoryManager* m_Manager;
};
