#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TLSAllocator.h"
#include "core/memory/ThreadsafeLinearAllocator.h"
#include "support/LogCapture.h"

namespace
{
const char kFourFrames[] = "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak";
const char kRemaining[] = "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance";
const char kInvalid[] = "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";
} // namespace

TEST(StackAllocator, OutOfOrderFreeReturnsSpaceWhenTheTopGoes)
{
    StackAllocator stack(64 * 1024, kMemTempOverflow, "ALLOC_TEMP_THREAD");
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 16);
    ASSERT_TRUE(stack.InBlock(a) && stack.InBlock(b) && stack.InBlock(c));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 600u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 3);

    EXPECT_TRUE(stack.TryDeallocate(b));
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 400u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2);
    // b's space is still behind the top (c): a new block goes above c.
    void* d = stack.Allocate(16, 16);
    EXPECT_GT(d, c);
    stack.Deallocate(d);

    stack.Deallocate(c);
    // With c gone, the space of both b and c comes back: the next block lands where b was.
    void* e = stack.Allocate(16, 16);
    EXPECT_EQ(e, b);
    stack.Deallocate(e);
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 600u);
}

TEST(StackAllocator, AlignmentAndHeader)
{
    StackAllocator stack(64 * 1024, kMemTempOverflow, "ALLOC_TEMP_THREAD");
    for (int align : {16, 32, 64, 256})
    {
        void* p = stack.Allocate(24, align);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % unsigned(align), 0u);
        EXPECT_EQ(stack.GetPtrSize(p), 24u);
        EXPECT_TRUE(stack.Contains(p));
    }
}

TEST(StackAllocator, TooLargeGoesToTheOverflowLabelAndIsFreedThere)
{
    StackAllocator stack(64 * 1024, kMemTempOverflow, "ALLOC_TEMP_THREAD");
    BaseAllocator* overflow = GetMemoryManager().GetAllocatorForLabel(kMemTempOverflow);
    ASSERT_NE(overflow, nullptr);
    void* small = stack.Allocate(60 * 1024, 16);
    ASSERT_TRUE(stack.InBlock(small));
    int before = overflow->GetNumberOfAllocations();
    void* big = stack.Allocate(8 * 1024, 16); // more than what remains
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack.InBlock(big));
    EXPECT_TRUE(overflow->Contains(big));
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_EQ(stack.GetPtrSize(big), 8u * 1024);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before + 1);
    EXPECT_TRUE(stack.TryDeallocate(big));
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before);
    EXPECT_FALSE(overflow->Contains(big));
    stack.Deallocate(small);
}

TEST(StackAllocator, ReallocateInPlaceOnlyWhenItFits)
{
    StackAllocator stack(64 * 1024, kMemTempOverflow, "ALLOC_TEMP_THREAD");
    auto* a = static_cast<unsigned char*>(stack.Allocate(64, 16));
    memset(a, 9, 64);
    auto* b = static_cast<unsigned char*>(stack.Allocate(64, 16));
    // Not the top and growing: moves.
    auto* a2 = static_cast<unsigned char*>(stack.Reallocate(a, 128, 16));
    EXPECT_NE(a2, a);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(a2[i], 9);
    // The top grows in place.
    auto* a3 = static_cast<unsigned char*>(stack.Reallocate(a2, 1024, 16));
    EXPECT_EQ(a3, a2);
    EXPECT_EQ(stack.GetPtrSize(a3), 1024u);
    // A non-top block shrinks in place.
    EXPECT_EQ(stack.Reallocate(b, 32, 16), b);
    stack.Deallocate(a3);
    stack.Deallocate(b);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(TLSAllocator, OnlyOneInstanceIsAllowed)
{
    // The process-wide manager already owns one (set up by the test main).
    ASSERT_TRUE(GetMemoryManager().IsInitialized());
    LogCapture capture;
    {
        TLSAllocator<StackAllocator> second("second");
    }
    EXPECT_EQ(capture.Count("Only one instance of the TLS allocator is allowed because of TLS implementation"), 1u);
}

TEST(TLSAllocator, EachThreadGetsItsOwnStack)
{
    MemoryManager& manager = GetMemoryManager();
    auto* temp = manager.GetTempAllocator();
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(temp->IsActive()); // the main thread's stack
    StackAllocator* mainStack = temp->GetThreadAllocator();
    EXPECT_EQ(mainStack->GetBlockSize(), 1024u * 1024);
    EXPECT_EQ(mainStack->GetOverflowLabel(), kMemTempJobAlloc);
    size_t reservedBefore = temp->GetReservedMemorySize();
    std::thread worker([&] {
        EXPECT_FALSE(temp->IsActive());
        manager.ThreadInitialize(64 * 1024);
        ASSERT_TRUE(temp->IsActive());
        StackAllocator* own = temp->GetThreadAllocator();
        EXPECT_NE(own, mainStack);
        EXPECT_EQ(own->GetOverflowLabel(), kMemTempOverflow);
        EXPECT_EQ(temp->GetReservedMemorySize(), reservedBefore + 64 * 1024);
        void* p = MemoryAllocate(100, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        EXPECT_TRUE(own->InBlock(p));
        MemoryFree(p, kMemTempAlloc);
        manager.ThreadCleanup();
        EXPECT_FALSE(temp->IsActive());
    });
    worker.join();
    EXPECT_EQ(temp->GetReservedMemorySize(), reservedBefore);
    EXPECT_EQ(temp->GetThreadAllocator(), mainStack);
}

TEST(ThreadsafeLinearAllocator, FourFrameLeakWarning)
{
    ThreadsafeLinearAllocator linear(16 * 1024, 4, "test");
    LogCapture capture;
    void* p = linear.Allocate(100, 16);
    ASSERT_NE(p, nullptr);
    for (int frame = 1; frame <= 3; ++frame)
    {
        linear.FrameMaintenance(false);
        EXPECT_FALSE(capture.Contains(kFourFrames)) << frame;
    }
    linear.FrameMaintenance(false);
    EXPECT_EQ(capture.Count(kFourFrames), 1u);
    capture.Clear();
    // A block freed in time gives no warning.
    void* q = linear.Allocate(100, 16);
    linear.FrameMaintenance(false);
    linear.Deallocate(q);
    for (int i = 0; i < 8; ++i)
        linear.FrameMaintenance(false);
    EXPECT_FALSE(capture.Contains(kFourFrames));

    // The reported leak is freed late, in a frame with the same slot as its own; a new leak
    // made in that frame is still reported.
    for (int i = 0; i < 3; ++i)
        linear.FrameMaintenance(false);
    linear.Deallocate(p);
    void* r = linear.Allocate(100, 16);
    for (int i = 0; i < 4; ++i)
        linear.FrameMaintenance(false);
    EXPECT_EQ(capture.Count(kFourFrames), 1u);
    linear.Deallocate(r);
}

TEST(ThreadsafeLinearAllocator, RemainingAllocationsAtCleanup)
{
    ThreadsafeLinearAllocator linear(16 * 1024, 4, "test");
    LogCapture capture;
    linear.FrameMaintenance(true);
    EXPECT_FALSE(capture.Contains(kRemaining));
    void* p = linear.Allocate(64, 16);
    linear.FrameMaintenance(true);
    EXPECT_EQ(capture.Count(kRemaining), 1u);
    linear.Deallocate(p);
}

TEST(ThreadsafeLinearAllocator, DoubleFreeIsDetected)
{
    ThreadsafeLinearAllocator linear(16 * 1024, 4, "test");
    void* p = linear.Allocate(64, 16);
    LogCapture capture;
    linear.Deallocate(p);
    EXPECT_FALSE(capture.Contains(kInvalid));
    EXPECT_EQ(linear.GetBlockLiveAllocations(0), 0);
    linear.Deallocate(p);
    EXPECT_EQ(capture.Count(kInvalid), 1u);
    EXPECT_EQ(linear.GetBlockLiveAllocations(0), 0);
}

TEST(ThreadsafeLinearAllocator, OverflowBlockSwitchAndRecycling)
{
    ThreadsafeLinearAllocator linear(4096, 2, "test");
    // need = size + alignment + 15 reaching the block size always overflows.
    void* big = linear.Allocate(4096 - 16 - 15, 16);
    EXPECT_EQ(linear.GetOverflowAllocationCount(), 1);
    EXPECT_TRUE(linear.Contains(big));
    EXPECT_EQ(linear.GetPtrSize(big), 4096u - 31);
    linear.Deallocate(big);
    EXPECT_EQ(linear.GetOverflowAllocationCount(), 0);

    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i) // 40 x 225 bytes: more than two blocks hold
        blocks.push_back(linear.Allocate(194, 16));
    EXPECT_EQ(linear.GetBlockCount(), 2);
    EXPECT_EQ(linear.GetCurrentBlockIndex(), -1);
    EXPECT_GT(linear.GetOverflowAllocationCount(), 0);
    for (void* p : blocks)
    {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_TRUE(linear.Contains(p));
    }
    for (void* p : blocks)
        linear.Deallocate(p);
    // Once a block empties while none is current, it is reset and made current again.
    EXPECT_GE(linear.GetCurrentBlockIndex(), 0);
    EXPECT_EQ(linear.GetOverflowAllocationCount(), 0);
    EXPECT_EQ(linear.GetReservedMemorySize(), 2u * 4096);
    void* again = linear.Allocate(100, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(again) % 64, 0u);
    EXPECT_EQ(linear.GetOverflowAllocationCount(), 0);
    linear.Deallocate(again);
}

// Many threads allocate from one linear allocator (small blocks, so that blocks switch,
// recycle and overflow constantly), hand half of their blocks to other threads to free,
// and use their own temporary stacks meanwhile. Every block keeps its fill pattern.
TEST(TempAllocatorStress, ConcurrentLinearAndStackUse)
{
    ThreadsafeLinearAllocator linear(8 * 1024, 4, "stress");
    constexpr int kThreads = 6;
    constexpr int kSteps = 4000;
    std::mutex handOffMutex;
    std::vector<std::pair<unsigned char*, size_t>> handOff;
    std::atomic<int> corrupt{0};

    auto check = [&](unsigned char* p, size_t size) {
        for (size_t i = 0; i < size; ++i)
            if (p[i] != static_cast<unsigned char>(size + i))
            {
                corrupt.fetch_add(1);
                return;
            }
    };

    auto body = [&](int seed) {
        GetMemoryManager().ThreadInitialize(32 * 1024);
        std::mt19937 rng{unsigned(seed)};
        std::vector<std::pair<unsigned char*, size_t>> mine;
        for (int step = 0; step < kSteps; ++step)
        {
            size_t size = 1 + rng() % 700;
            auto* p = static_cast<unsigned char*>(linear.Allocate(size, 16 << (rng() % 3)));
            if (!p)
            {
                corrupt.fetch_add(1);
                continue;
            }
            for (size_t i = 0; i < size; ++i)
                p[i] = static_cast<unsigned char>(size + i);
            if (rng() % 2)
            {
                std::lock_guard<std::mutex> lock(handOffMutex);
                handOff.push_back({p, size});
            }
            else
                mine.push_back({p, size});
            if (mine.size() > 8)
            {
                check(mine.front().first, mine.front().second);
                linear.Deallocate(mine.front().first);
                mine.erase(mine.begin());
            }
            std::pair<unsigned char*, size_t> other{nullptr, 0};
            {
                std::lock_guard<std::mutex> lock(handOffMutex);
                if (!handOff.empty())
                {
                    other = handOff.back();
                    handOff.pop_back();
                }
            }
            if (other.first)
            {
                check(other.first, other.second);
                linear.Deallocate(other.first);
            }
            // The thread's own stack, through the memory manager.
            size_t tempSize = 1 + rng() % 2000;
            auto* t = static_cast<unsigned char*>(MemoryAllocate(tempSize, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
            memset(t, 0x33, tempSize);
            auto* u = static_cast<unsigned char*>(MemoryAllocate(64, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
            memset(u, 0x44, 64);
            if (t[tempSize - 1] != 0x33 || t[0] != 0x33)
                corrupt.fetch_add(1);
            MemoryFree(u, kMemTempJobAlloc);
            MemoryFree(t, kMemTempAlloc);
        }
        for (auto& m : mine)
        {
            check(m.first, m.second);
            linear.Deallocate(m.first);
        }
        GetMemoryManager().ThreadCleanup();
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(body, 100 + i);
    for (auto& t : threads)
        t.join();
    for (auto& h : handOff)
    {
        check(h.first, h.second);
        linear.Deallocate(h.first);
    }
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(linear.GetOverflowAllocationCount(), 0);
    for (int i = 0; i < linear.GetBlockCount(); ++i)
        EXPECT_EQ(linear.GetBlockLiveAllocations(i), 0);
}
