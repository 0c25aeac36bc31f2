#include "shell/video/VideoBufferPool.h"

#include <atomic>
#include <bit>
#include <deque>
#include <vector>

#include "apple/RunLoop.h"
#include "apple/media/MediaQueues.h"
#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/SimpleLock.h"
#include "core/threads/SpinLockGuard.h"

namespace
{
// Free blocks of a class older than this many ticks go; more free blocks shorten it.
constexpr int32_t kMaxAge = 10;
constexpr double kTrimInterval = 1.0;

struct FreeBlock
{
    void* block;
    int32_t age;
};

struct PoolClass
{
    std::deque<FreeBlock> blocks;
    SpinLockWord lock{0};
};

struct PoolState
{
    PoolClass classes[VideoBufferPool::kClassCount];
    SimpleLock timerLock;
};

// Never destroyed: a trim handed to the low-priority queue may still run while the process
// exits.
PoolState& Pool()
{
    static PoolState* state = new PoolState();
    return *state;
}

std::atomic<int32_t> gFreeCount{0};
// The timer is a chain of delayed performs on the main run loop's clock; a new generation
// cancels the chain that is waiting. Each tick hands the trim to the low-priority queue, so
// freeing large blocks never holds up a frame.
bool gTimerRunning = false;
uint64_t gTimerGeneration = 0;

void ScheduleTick(uint64_t generation, double delay)
{
    RunLoop::GetMain().PerformAfterDelay([generation] {
        {
            SimpleLockGuard guard(Pool().timerLock);
            if (!gTimerRunning || generation != gTimerGeneration)
                return;
        }
        GetGlobalDispatchQueue(DispatchQueuePriority::kLow).AddOperation([] { VideoBufferPool::Trim(); });
        ScheduleTick(generation, kTrimInterval);
    }, delay);
}

void CleanupPool(void*)
{
    VideoBufferPool::FreeAll();
}

RegisterRuntimeInitializeAndCleanup gPoolCleanup(nullptr, CleanupPool);
}

int VideoBufferPool::SizeClass(uint64_t bytes)
{
    if (bytes == 0 || bytes > kLargestBlock)
    {
        ErrorStringMsg("VideoBufferPool: a block of %llu bytes was asked for; blocks hold 1 to 16777216 bytes.",
                       (unsigned long long)bytes);
        return -1;
    }
    if (bytes <= kSmallestBlock)
        return 0;
    int log2 = 63 - std::countl_zero(bytes - 1);
    return log2 - 16;
}

void* VideoBufferPool::Allocate(uint64_t bytes)
{
    int c = SizeClass(bytes);
    if (c < 0)
        return nullptr;
    void* block = nullptr;
    {
        PoolClass& pool = Pool().classes[c];
        SpinLockGuard guard(pool.lock);
        if (!pool.blocks.empty())
        {
            block = pool.blocks.back().block;
            pool.blocks.pop_back();
            gFreeCount.fetch_sub(1);
        }
    }
    if (block == nullptr)
        block = TOLVA_MALLOC_ALIGNED(kMemVideo, ClassBlockSize(c), 16);
    return block;
}

void VideoBufferPool::Release(void* block, uint64_t bytes)
{
    if (block == nullptr)
        return;
    int c = SizeClass(bytes);
    if (c < 0)
    {
        // Nothing knows the block's class: it goes back to the allocator.
        TOLVA_FREE(kMemVideo, block);
        return;
    }
    {
        PoolClass& pool = Pool().classes[c];
        SpinLockGuard guard(pool.lock);
        pool.blocks.push_back(FreeBlock{block, 0});
    }
    if (gFreeCount.fetch_add(1) + 1 == 1)
        UpdateTimer();
}

void VideoBufferPool::Trim()
{
    std::vector<void*> freed;
    for (PoolClass& pool : Pool().classes)
    {
        {
            SpinLockGuard guard(pool.lock);
            int32_t s = int32_t(pool.blocks.size());
            int32_t removed = 0;
            for (int32_t k = 0; k < s; k++)
            {
                if (pool.blocks[size_t(k)].age <= std::max(kMaxAge - s + k, 1))
                    break;
                removed++;
            }
            for (int32_t k = 0; k < removed; k++)
            {
                freed.push_back(pool.blocks.front().block);
                pool.blocks.pop_front();
            }
            gFreeCount.fetch_sub(removed);
            for (FreeBlock& entry : pool.blocks)
                entry.age++;
        }
        // No pool lock is held while memory is freed.
        for (void* block : freed)
            TOLVA_FREE(kMemVideo, block);
        freed.clear();
    }
    if (gFreeCount.load() == 0)
        UpdateTimer();
}

void VideoBufferPool::UpdateTimer()
{
    SimpleLockGuard guard(Pool().timerLock);
    if (gFreeCount.load() <= 0)
    {
        if (gTimerRunning)
        {
            gTimerRunning = false;
            gTimerGeneration++;
        }
    }
    else if (!gTimerRunning)
    {
        gTimerRunning = true;
        // The first tick is due at once, then one a second.
        ScheduleTick(++gTimerGeneration, 0);
    }
}

int32_t VideoBufferPool::GetFreeCount()
{
    return gFreeCount.load();
}

int32_t VideoBufferPool::GetFreeCountInClass(int sizeClass)
{
    if (sizeClass < 0 || sizeClass >= kClassCount)
        return 0;
    PoolClass& pool = Pool().classes[sizeClass];
    SpinLockGuard guard(pool.lock);
    return int32_t(pool.blocks.size());
}

bool VideoBufferPool::IsTimerRunning()
{
    SimpleLockGuard guard(Pool().timerLock);
    return gTimerRunning;
}

void VideoBufferPool::FreeAll()
{
    for (PoolClass& pool : Pool().classes)
    {
        std::deque<FreeBlock> blocks;
        {
            SpinLockGuard guard(pool.lock);
            blocks.swap(pool.blocks);
            gFreeCount.fetch_sub(int32_t(blocks.size()));
        }
        for (FreeBlock& entry : blocks)
            TOLVA_FREE(kMemVideo, entry.block);
    }
    UpdateTimer();
}
