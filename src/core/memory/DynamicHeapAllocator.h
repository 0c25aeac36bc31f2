/*
 * Tries the front pool of one of two lists, then the list's other pools, then a new pool, and last
 * a block taken directly from LLAlloc, as far as the size allows each step. Freeing starts from
 * the address alone: pool ranges are searched first, then the large blocks by exact user pointer.
 * A pool goes back to LLAlloc when its last live block is freed. The lists and statistics share
 * one mutex, which public methods take through Lock; the private helpers that touch them leave
 * locking to their caller.
 */
#pragma once
// The pool heap: small and medium blocks come from two-level segregated-fit pools over
// regions taken from the system; blocks too large for a pool are taken directly. The
// memory manager's fallback allocator, usable before anything else exists.
#include <unistd.h>

#include "core/logging/Log.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/LowLevelAllocator.h"
#include "core/memory/Tlsf.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"

template<class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    // Takes no memory yet; the first pool is made by the first Allocate that needs one.
    DynamicHeapAllocator(uint32_t poolSize, size_t smallPoolThreshold, bool useLocking, const char* name)
        : BaseAllocator(name), m_SmallPoolThreshold(smallPoolThreshold), m_UseLocking(useLocking), m_PoolSize(poolSize)
    {
    }

    // Releases pools and large blocks even when they still hold live data, and takes no lock, so
    // no other thread may be using the allocator.
    ~DynamicHeapAllocator() override
    {
        // ReleasePool unlinks the head, so each pass sees the next pool until the list is empty.
        for (PoolList* list : {&m_SmallPools, &m_LargePools})
            while (list->head)
                ReleasePool(*list, list->head);
        while (m_LargeBlocks)
        {
            LargeBlock* next = m_LargeBlocks->next;
            LLAlloc::Free(m_LargeBlocks->raw);
            LLAlloc::Free(m_LargeBlocks);
            m_LargeBlocks = next;
        }
    }

    void* Allocate(size_t size, int align) override
    {
        Lock lock(*this, m_UseLocking);
        size_t r;
        // r is the rounded size given to the pools. The limits against m_PoolSize below, and the
        // large-block path, use the requested size.
        if (!RoundedSize(size, size_t(align), r))
        {
            LogMessage("Size overflow in allocator.", 0, "", __LINE__, kLogModeError | kLogModeFatal);
            return nullptr;
        }
        PoolList& list = r < m_SmallPoolThreshold ? m_SmallPools : m_LargePools;
        void* p = nullptr;
        Pool* pool = nullptr;
        // Sizes from a quarter of m_PoolSize up to m_PoolSize get this one attempt on the front
        // pool. Only smaller ones search further or cause a new pool.
        if (size < m_PoolSize && list.head)
        {
            pool = list.head;
            p = tlsf::AllocateAligned(pool->tlsf, size_t(align), r);
        }
        if (!p && size < m_PoolSize / 4)
        {
            for (Pool* candidate = list.head; candidate && !p; candidate = candidate->next)
            {
                if (candidate == list.head)
                    continue; // already tried
                p = tlsf::AllocateAligned(candidate->tlsf, size_t(align), r);
                if (p)
                {
                    pool = candidate;
                    // The next request then tries this pool first. The loop ends here because p is
                    // set, so the changed links do no harm.
                    MoveToFront(list, pool);
                }
            }
            if (!p && 2 * size < m_PoolSize)
            {
                pool = AddPool(list, size);
                if (pool)
                    p = tlsf::AllocateAligned(pool->tlsf, size_t(align), r);
            }
        }
        if (p)
        {
            ++pool->liveBlocks;
            // Pool blocks are counted at their real block size, large blocks at the requested
            // size; the freeing code must subtract the same measure.
            m_AllocatedBytes += tlsf::BlockSize(p);
            UpdatePeak();
        }
        else
        {
            p = AllocateLargeBlock(size, size_t(align));
            if (!p)
                return nullptr;
        }
        ++m_NumAllocations;
        return p;
    }

    // A null p allocates, and size 0 frees and returns null. On any other null result p has not
    // been freed.
    void* Reallocate(void* p, size_t size, int align) override
    {
        if (p == nullptr)
            return Allocate(size, align);
        if (size == 0)
        {
            Deallocate(p);
            return nullptr;
        }
        // Allocate and TryDeallocate are called below with this lock held, so the mutex must allow
        // its owner to lock it again.
        Lock lock(*this, m_UseLocking);
        size_t oldSize;
        if (Pool* pool = FindPool(p))
        {
            if (!tlsf::IsUsedBlock(pool->tlsf, p))
                return nullptr;
            size_t r;
            oldSize = tlsf::BlockSize(p);
            if (RoundedSize(size, size_t(align), r))
            {
                // The block stays within its pool here, so liveBlocks and m_NumAllocations do not
                // change.
                void* n = tlsf::Reallocate(pool->tlsf, p, r, size_t(align));
                if (n)
                {
                    // The new size is added before the old one is taken off, so growing 64 bytes
                    // to 128 shows the peak both, 192 in total.
                    m_AllocatedBytes += tlsf::BlockSize(n);
                    UpdatePeak();
                    m_AllocatedBytes -= oldSize;
                    return n;
                }
            }
        }
        else if (LargeBlock* block = FindLargeBlock(p))
            oldSize = block->requested;
        else
            return nullptr;
        void* n = Allocate(size, align);
        if (!n)
            return nullptr;
        // For a pool block oldSize is the rounded block size, so the copy may go beyond the bytes
        // once requested but not beyond the block.
        memcpy(n, p, oldSize < size ? oldSize : size);
        TryDeallocate(p);
        return n;
    }

    void Deallocate(void* p) override { TryDeallocate(p); }

    // Null counts as released and returns true. False means that no live block starts at p.
    bool TryDeallocate(void* p) override
    {
        if (p == nullptr)
            return true;
        Lock lock(*this, m_UseLocking);
        for (PoolList* list : {&m_SmallPools, &m_LargePools})
        {
            for (Pool* pool = list->head; pool; pool = pool->next)
            {
                if (!InPool(pool, p))
                    continue;
                // A pointer into a pool that is not a live block start is refused rather
                // than corrupting the pool.
                if (!tlsf::IsUsedBlock(pool->tlsf, p))
                    return false;
                // The size is read before tlsf::Free, while the block is still live.
                m_AllocatedBytes -= tlsf::BlockSize(p);
                --m_NumAllocations;
                tlsf::Free(pool->tlsf, p);
                // Releasing the pool frees the node being visited, so the method must return
                // without touching pool again.
                if (--pool->liveBlocks == 0)
                    ReleasePool(*list, pool);
                return true;
            }
        }
        // link trails the loop and holds the address of the pointer leading to block, so the head
        // and later nodes are removed the same way.
        LargeBlock** link = &m_LargeBlocks;
        for (LargeBlock* block = m_LargeBlocks; block; link = &block->next, block = block->next)
        {
            if (block->user != p)
                continue;
            m_AllocatedBytes -= block->requested;
            m_OverheadBytes -= block->regionSize - block->requested;
            m_ReservedBytes -= block->requested;
            --m_NumAllocations;
            *link = block->next;
            LLAlloc::Free(block->raw);
            LLAlloc::Free(block);
            return true;
        }
        return false;
    }

    bool Contains(const void* p) const override
    {
        if (p == nullptr)
            return false;
        // Off the main thread the lock is taken even when m_UseLocking is false.
        Lock lock(*this, m_UseLocking || !CurrentThreadIsMainThread());
        return FindPool(p) != nullptr || FindLargeBlock(p) != nullptr;
    }

    size_t GetPtrSize(const void* p) const override
    {
        Lock lock(*this, m_UseLocking || !CurrentThreadIsMainThread());
        // p must be a live block of this allocator: anything outside the pools is taken for a
        // large block and its size is read without a check.
        if (FindPool(p))
            return tlsf::BlockSize(p);
        return heapblock::Size(p);
    }

    bool CheckIntegrity() override
    {
        Lock lock(*this, true);
        bool ok = true;
        size_t blocks = 0;
        for (const PoolList* list : {&m_SmallPools, &m_LargePools})
            for (Pool* pool = list->head; pool; pool = pool->next)
            {
                // Check stands left of &&, so every pool is checked even after one has failed.
                ok = tlsf::Check(pool->tlsf) && ok;
                tlsf::Walk(pool->tlsf, [](void*, size_t, bool, void* user) { ++*static_cast<size_t*>(user); }, &blocks);
            }
        return ok;
    }

    int GetPoolCount() const
    {
        Lock lock(*this, true);
        int n = 0;
        for (const PoolList* list : {&m_SmallPools, &m_LargePools})
            for (Pool* pool = list->head; pool; pool = pool->next)
                ++n;
        return n;
    }
    int GetLargeBlockCount() const
    {
        Lock lock(*this, true);
        int n = 0;
        for (LargeBlock* b = m_LargeBlocks; b; b = b->next)
            ++n;
        return n;
    }

    // Seconds slept between failed large-block attempts; tests shorten it.
    void SetLargeBlockRetryDelay(double seconds) { m_RetryDelay = seconds; }

private:
    // Kept in its own allocation, apart from region. regionSize can be less than m_PoolSize when
    // AddPool had to settle for less.
    struct Pool
    {
        Pool* prev;
        Pool* next;
        tlsf::Control* tlsf;
        void* region;
        size_t regionSize;
        size_t liveBlocks;
    };
    struct PoolList
    {
        Pool* head = nullptr; // the most recent pool
    };
    // user is the aligned pointer handed out and raw the one LLAlloc returned, so searches compare
    // user and freeing uses raw.
    struct LargeBlock
    {
        LargeBlock* next;
        void* raw;
        void* user;
        size_t regionSize;
        size_t requested;
    };
    // Holds the mutex for a scope, or does nothing when take is false.
    class Lock
    {
    public:
        Lock(const DynamicHeapAllocator& owner, bool take) : m_Mutex(take ? &owner.m_Mutex : nullptr)
        {
            if (m_Mutex)
                m_Mutex->Lock();
        }
        ~Lock()
        {
            if (m_Mutex)
                m_Mutex->Unlock();
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Mutex* m_Mutex;
    };

    // The size rounded to the alignment and then to the granularity of the list it
    // falls in, so that a freed block serves the next request of the same size.
    static bool RoundedSize(size_t size, size_t align, size_t& r)
    {
        if (size > SIZE_MAX - (align - 1))
            return false;
        r = AlignSize(size, align);
        if (r > 32)
        {
            // The granularity is 1/32 of the largest power of two not above r. Size 5000 aligned
            // to 16 gives 5008, the granularity is 4096 / 32 = 128, and r becomes 5120. Rounding
            // thus adds less than 1/32, and r remains a multiple of the alignment.
            size_t granularity = size_t(1) << ((63 - __builtin_clzll(r)) - 5);
            if (r > SIZE_MAX - (granularity - 1))
                return false;
            r = AlignSize(r, granularity);
        }
        return true;
    }

    static bool InPool(const Pool* pool, const void* p)
    {
        const char* c = static_cast<const char*>(p);
        const char* start = static_cast<const char*>(pool->region);
        return c >= start && c < start + pool->regionSize;
    }

    Pool* FindPool(const void* p) const
    {
        for (const PoolList* list : {&m_SmallPools, &m_LargePools})
            for (Pool* pool = list->head; pool; pool = pool->next)
                if (InPool(pool, p))
                    return pool;
        return nullptr;
    }

    LargeBlock* FindLargeBlock(const void* p) const
    {
        for (LargeBlock* b = m_LargeBlocks; b; b = b->next)
            if (b->user == p)
                return b;
        return nullptr;
    }

    static void Unlink(PoolList& list, Pool* pool)
    {
        if (pool->prev)
            pool->prev->next = pool->next;
        else
            list.head = pool->next;
        if (pool->next)
            pool->next->prev = pool->prev;
        // MoveToFront relies on prev being null here, since it sets only next.
        pool->prev = pool->next = nullptr;
    }

    static void MoveToFront(PoolList& list, Pool* pool)
    {
        if (list.head == pool)
            return;
        Unlink(list, pool);
        pool->next = list.head;
        if (list.head)
            list.head->prev = pool;
        list.head = pool;
    }

    Pool* AddPool(PoolList& list, size_t size)
    {
        size_t regionSize = m_PoolSize;
        void* region = nullptr;
        // Halves the region after each failure while it exceeds twice the block. For a pool size
        // of 1024 KB and a block of 100 KB it tries 1024, 512 and 256 KB.
        while (regionSize > 2 * size)
        {
            region = LLAlloc::Malloc(regionSize);
            if (region)
                break;
            regionSize /= 2;
        }
        if (!region)
            return nullptr;
        Pool* pool = static_cast<Pool*>(LLAlloc::Malloc(sizeof(Pool)));
        tlsf::Control* control = pool ? tlsf::Create(region, regionSize) : nullptr;
        if (!control)
        {
            LLAlloc::Free(pool);
            LLAlloc::Free(region);
            return nullptr;
        }
        m_ReservedBytes += regionSize;
        *pool = Pool{nullptr, list.head, control, region, regionSize, 0};
        if (list.head)
            list.head->prev = pool;
        // The new pool becomes the front one, which the next Allocate on this list tries first.
        list.head = pool;
        return pool;
    }

    void ReleasePool(PoolList& list, Pool* pool)
    {
        Unlink(list, pool);
        // The control was created over region, so it is destroyed before the region is freed; the
        // Pool itself goes last because its fields are still read.
        tlsf::Destroy(pool->tlsf);
        m_ReservedBytes -= pool->regionSize;
        LLAlloc::Free(pool->region);
        LLAlloc::Free(pool);
    }

    void* AllocateLargeBlock(size_t size, size_t align)
    {
        size_t total = size + align + 7;
        // A sum below size means the addition wrapped around.
        if (total < size)
        {
            PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                         (unsigned long long)size);
            return nullptr;
        }
        void* raw = nullptr;
        for (int attempt = 1; attempt <= 5; ++attempt)
        {
            raw = LLAlloc::Malloc(total);
            if (raw)
                break;
            if (attempt == 5)
            {
                PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                             (unsigned long long)size);
                return nullptr;
            }
            PrintConsole("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
                         attempt, (unsigned long long)size);
            // The wait grows with each attempt: at the default delay 0.05, 0.10, 0.15 and 0.20
            // seconds, half a second before the fifth and last try. A lock taken by the caller
            // stays held meanwhile.
            if (m_RetryDelay > 0)
                usleep(useconds_t(attempt * m_RetryDelay * 1e6));
        }
        LargeBlock* block = static_cast<LargeBlock*>(LLAlloc::Malloc(sizeof(LargeBlock)));
        if (!block)
        {
            LLAlloc::Free(raw);
            return nullptr;
        }
        void* user = heapblock::Place(raw, size, align);
        *block = LargeBlock{m_LargeBlocks, raw, user, total, size};
        m_LargeBlocks = block;
        // Only the requested bytes count as reserved and allocated; the rest of the region is
        // overhead. For size 100 and alignment 16, total is 123 and the overhead 23. TryDeallocate
        // reverses exactly these sums.
        m_ReservedBytes += size;
        m_AllocatedBytes += size;
        m_OverheadBytes += total - size;
        UpdatePeak();
        return user;
    }

    size_t m_SmallPoolThreshold;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    // Mutable because const queries such as Contains lock it too.
    mutable Mutex m_Mutex;
    // When false, allocating and freeing take no lock, so callers must keep those calls from
    // overlapping.
    bool m_UseLocking;
    uint32_t m_PoolSize;
    LargeBlock* m_LargeBlocks = nullptr;
    double m_RetryDelay = 0.05;
};
