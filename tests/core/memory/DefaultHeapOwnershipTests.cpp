#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/BaseAllocator.h"
#include "core/memory/IphoneNewLabelAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/TolvaDefaultAllocator.h"

namespace
{
// Hands out the system block at the address the test names, inside one 64 KB-aligned
// arena, so that blocks land in chosen 8 KB leaves of the ownership tree (and leaves whose
// keys differ by a multiple of four share one slot of the allocator's recent-leaf memory).
struct PinnedLowLevel
{
    static constexpr size_t kArenaSize = 1024 * 1024;
    static inline unsigned char* arena = nullptr;
    static inline size_t next = 0;
    static void* Malloc(size_t size)
    {
        if (next == SIZE_MAX)
            return malloc(size); // the tree's own nodes
        void* p = arena + next;
        next = SIZE_MAX;
        return p;
    }
    static void* Realloc(void*, size_t) { return nullptr; }
    static void Free(void* p)
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        uintptr_t base = reinterpret_cast<uintptr_t>(arena);
        if (a < base || a >= base + kArenaSize)
            free(p);
    }
};

class PinnedHeap
{
public:
    PinnedHeap()
    {
        PinnedLowLevel::arena = static_cast<unsigned char*>(aligned_alloc(64 * 1024, PinnedLowLevel::kArenaSize));
        PinnedLowLevel::next = SIZE_MAX;
    }
    ~PinnedHeap()
    {
        delete heap;
        free(PinnedLowLevel::arena);
        PinnedLowLevel::arena = nullptr;
    }
    // A 32-byte block whose system block starts at the given arena offset (a multiple of 16);
    // the user pointer lies 16 bytes further on.
    void* At(size_t offset)
    {
        PinnedLowLevel::next = offset;
        return heap->Allocate(32, 16);
    }
    unsigned char* Arena() const { return PinnedLowLevel::arena; }

    TolvaDefaultAllocator<PinnedLowLevel>* heap = new TolvaDefaultAllocator<PinnedLowLevel>("pinned");
};

constexpr size_t kLeaf = 8 * 1024;
} // namespace

// Leaves that share a slot of the recent-leaf memory, emptied leaves whose nodes come back
// for other addresses, and pointers that are no block start inside a remembered leaf: the
// tree's answer is the only one that counts.
TEST(DefaultHeapOwnership, RememberedLeavesNeverAnswerForOthers)
{
    // An operation: allocate at an arena offset, or free the n-th block allocated so far.
    struct Op
    {
        bool allocate;
        size_t value;
    };
    auto A = [](size_t offset) { return Op{true, offset}; };
    auto F = [](size_t index) { return Op{false, index}; };
    struct Script
    {
        const char* what;
        std::vector<Op> ops;
    };
    const Script scripts[] = {
        {"two leaves in one slot, freed oldest first", {A(0), A(4 * kLeaf), A(64), A(4 * kLeaf + 64), F(0), F(1), F(2), F(3)}},
        {"two leaves in one slot, freed newest first", {A(0), A(4 * kLeaf), A(64), A(4 * kLeaf + 64), F(3), F(2), F(1), F(0)}},
        {"an emptied leaf's node serves the next leaf of its slot",
         {A(0), A(64), F(0), F(1), A(4 * kLeaf), A(8 * kLeaf + 128), A(128), F(2), A(4 * kLeaf + 64), F(4), F(5), F(3)}},
        {"a leaf emptied and filled again while its neighbour stays", {A(0), A(kLeaf), F(0), A(0), A(64), F(1), F(2), F(3)}},
        {"neighbouring leaves in other slots", {A(kLeaf - 64 * 4), A(kLeaf), A(2 * kLeaf + 64), A(3 * kLeaf - 64), F(1), F(3), F(0), F(2)}},
        {"one leaf, many blocks", {A(0), A(64), A(128), A(192), A(256), A(320), A(384), A(448), F(7), F(0), F(3), F(4), F(1), F(6), F(2), F(5)}},
        {"leaves in other address ranges of the tree", {A(0), A(16 * kLeaf), A(40 * kLeaf), F(1), A(20 * kLeaf), F(0), F(2), F(3)}},
    };
    for (const Script& script : scripts)
    {
        SCOPED_TRACE(script.what);
        PinnedHeap pinned;
        std::vector<void*> blocks;
        std::vector<bool> live;
        auto check = [&] {
            for (size_t i = 0; i < blocks.size(); ++i)
            {
                bool liveHere = false;
                for (size_t j = 0; j < blocks.size(); ++j)
                    liveHere = liveHere || (live[j] && blocks[j] == blocks[i]);
                EXPECT_EQ(pinned.heap->Contains(blocks[i]), liveHere) << i;
                // Another granule of the same block is never a block start here.
                EXPECT_FALSE(pinned.heap->Contains(static_cast<char*>(blocks[i]) + 16)) << i;
            }
            EXPECT_EQ(pinned.heap->GetNumberOfAllocations(), int(std::count(live.begin(), live.end(), true)));
            EXPECT_EQ(pinned.heap->GetAllocatedMemorySize(), 32u * size_t(std::count(live.begin(), live.end(), true)));
        };
        for (const Op& op : script.ops)
        {
            if (op.allocate)
            {
                void* p = pinned.At(op.value);
                ASSERT_EQ(p, pinned.Arena() + op.value + 16);
                blocks.push_back(p);
                live.push_back(true);
            }
            else
            {
                ASSERT_LT(op.value, blocks.size());
                void* p = blocks[op.value];
                // An address one granule on is refused and changes nothing.
                EXPECT_FALSE(pinned.heap->TryDeallocate(static_cast<char*>(p) + 16));
                EXPECT_TRUE(pinned.heap->TryDeallocate(p));
                live[op.value] = false;
                // A second free is refused.
                EXPECT_FALSE(pinned.heap->TryDeallocate(p));
            }
            check();
        }
        EXPECT_EQ(pinned.heap->GetAllocatedMemorySize(), 0u);
        EXPECT_EQ(pinned.heap->GetReservedMemorySize(), 0u);
        EXPECT_EQ(pinned.heap->GetOverheadMemorySize(), 0u);
    }
}

TEST(DefaultHeapOwnership, ManyBlocksInRandomOrder)
{
    TolvaDefaultAllocator<LowLevelAllocator> heap("many");
    std::mt19937 random(1234);
    struct Block
    {
        void* p;
        size_t size;
        bool live;
    };
    std::vector<Block> blocks;
    size_t allocated = 0;
    for (int i = 0; i < 20000; ++i)
    {
        size_t size = 1 + random() % (i % 50 == 0 ? 20000 : 300);
        int align = (i % 7 == 0) ? 64 : 16;
        void* p = heap.Allocate(size, align);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % uintptr_t(align), 0u);
        blocks.push_back({p, size, true});
        allocated += size;
    }
    // Heaps that spread blocks over more than five 4 GB windows (the sanitizers') put some in
    // the side table, whose slots stay counted as overhead once taken.
    const bool sideTable = heap.GetOverflowBlockCount() > 0;
    std::vector<size_t> order(blocks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (size_t n = 0; n < order.size() / 2; ++n)
    {
        Block& b = blocks[order[n]];
        ASSERT_TRUE(heap.TryDeallocate(b.p));
        b.live = false;
        allocated -= b.size;
    }
    EXPECT_EQ(heap.GetAllocatedMemorySize(), allocated);
    EXPECT_EQ(heap.GetNumberOfAllocations(), int(blocks.size() - order.size() / 2));
    for (const Block& b : blocks)
    {
        if (!b.live)
            continue;
        ASSERT_TRUE(heap.Contains(b.p));
        EXPECT_EQ(heap.GetPtrSize(b.p), b.size);
        if (b.size > 16)
        {
            ASSERT_FALSE(heap.Contains(static_cast<char*>(b.p) + 16));
        }
    }
    // Nothing was allocated since the frees, so no freed address is in use again.
    for (const Block& b : blocks)
    {
        if (!b.live)
        {
            ASSERT_FALSE(heap.Contains(b.p));
        }
    }
    for (size_t n = order.size() / 2; n < order.size(); ++n)
        ASSERT_TRUE(heap.TryDeallocate(blocks[order[n]].p));
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    if (!sideTable)
    {
        EXPECT_EQ(heap.GetOverheadMemorySize(), 0u);
    }
}

// Threads allocate and free at once, and half of each thread's blocks are freed by another
// thread: the statistics come back to zero and no block is lost or claimed twice.
TEST(DefaultHeapOwnership, ConcurrentAllocationAndCrossThreadFrees)
{
    TolvaDefaultAllocator<LowLevelAllocator> heap("threads");
    constexpr int kThreads = 4;
    constexpr int kBlocks = 4000;
    std::vector<std::vector<void*>> handedOver(kThreads);
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::atomic<bool> sideTable{false}; // as in ManyBlocksInRandomOrder
    auto work = [&](int t) {
        std::vector<void*> own;
        for (int i = 0; i < kBlocks; ++i)
        {
            size_t size = 16 + size_t((i * 37 + t) % 240);
            auto* p = static_cast<unsigned char*>(heap.Allocate(size, 16));
            if (!p)
            {
                ++failures;
                continue;
            }
            p[0] = static_cast<unsigned char>(t);
            if (heap.GetOverflowBlockCount() > 0)
                sideTable = true;
            (i & 1 ? own : handedOver[t]).push_back(p);
            // Free some at once, so that leaves fill and empty while the others work.
            if (i % 3 == 0 && !own.empty())
            {
                if (!heap.Contains(own.back()) || !heap.TryDeallocate(own.back()))
                    ++failures;
                own.pop_back();
            }
        }
        for (void* p : own)
            if (!heap.Contains(p) || static_cast<unsigned char*>(p)[0] != t || !heap.TryDeallocate(p))
                ++failures;
        ready.fetch_add(1);
        while (ready.load() < kThreads)
            std::this_thread::yield();
        for (void* p : handedOver[(t + 1) % kThreads])
            if (static_cast<unsigned char*>(p)[0] != (t + 1) % kThreads || !heap.TryDeallocate(p))
                ++failures;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    if (!sideTable.load())
    {
        EXPECT_EQ(heap.GetOverheadMemorySize(), 0u);
    }
}

// The manager's direct calls into the default and system heaps keep their statistics, their
// ownership and the look-up of the owner for a block freed under another label.
TEST(DefaultHeapOwnership, ManagerDirectPathsKeepStatisticsAndOwners)
{
    MemoryManager& m = GetMemoryManager();
    ASSERT_TRUE(m.IsInitialized());
    BaseAllocator* defaultHeap = m.GetAllocatorForLabel(kMemDefault);
    BaseAllocator* gameObject = m.GetAllocatorForLabel(kMemBaseObject);
    BaseAllocator* gfx = m.GetAllocatorForLabel(kMemTexture);
    BaseAllocator* system = m.GetAllocatorForLabel(kMemNewDelete);
    ASSERT_STREQ(defaultHeap->GetName(), "ALLOC_DEFAULT");
    ASSERT_STREQ(gfx->GetName(), "ALLOC_GFX");
    ASSERT_STREQ(gameObject->GetName(), "ALLOC_GAMEOBJECT");
    ASSERT_STREQ(system->GetName(), "IOS new_delete");

    struct Case
    {
        MemLabelId allocateWith;
        MemLabelId freeWith;
        BaseAllocator* owner;
    };
    const Case cases[] = {
        {kMemDefault, kMemDefault, defaultHeap},       {kMemDefault, kMemNewDelete, defaultHeap},
        {kMemDefault, kMemBaseObject, defaultHeap},    {kMemBaseObject, kMemDefault, gameObject},
        {kMemNewDelete, kMemDefault, system},          {kMemNewDelete, kMemNewDelete, system},
        {kMemNewDelete, kMemTempJobAlloc, system},     {kMemSerialization, kMemTexture, defaultHeap},
        {kMemTexture, kMemDefault, gfx},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(GetMemLabelName(c.allocateWith)) + " freed as " + GetMemLabelName(c.freeWith));
        size_t allocatedBefore = c.owner->GetAllocatedMemorySize();
        size_t reservedBefore = c.owner->GetReservedMemorySize();
        int countBefore = c.owner->GetNumberOfAllocations();
        void* p = MemoryAllocate(100, 8, c.allocateWith, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(m.GetAllocatorContainingPtr(p), c.owner);
        EXPECT_EQ(c.owner->GetPtrSize(p), 100u);
        if (c.owner != system)
        {
            EXPECT_EQ(c.owner->GetAllocatedMemorySize(), allocatedBefore + 100);
            EXPECT_EQ(c.owner->GetReservedMemorySize(), reservedBefore + 100 + 23);
            EXPECT_EQ(c.owner->GetNumberOfAllocations(), countBefore + 1);
        }
        MemoryFree(p, c.freeWith);
        EXPECT_FALSE(c.owner->Contains(p));
        EXPECT_EQ(c.owner->GetAllocatedMemorySize(), allocatedBefore);
        EXPECT_EQ(c.owner->GetReservedMemorySize(), reservedBefore);
        EXPECT_EQ(c.owner->GetNumberOfAllocations(), countBefore);
    }
    EXPECT_EQ(system->GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(system->GetNumberOfAllocations(), 0);
}
