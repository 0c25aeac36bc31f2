#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/memory/BatchAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PageAllocator.h"
#include "support/LogCapture.h"

TEST(BatchAllocator, OffsetsTotalAndAlignment)
{
    BatchAllocator batch;
    char* bytes = nullptr;   // 3 x 12 bytes, alignment 4
    float* vectors = nullptr; // 2 x 16 bytes, alignment 16
    ASSERT_TRUE(batch.AllocateEntry(&bytes, -1, 12, 3, 4));
    ASSERT_TRUE(batch.AllocateEntry(&vectors, -1, 16, 2, 16));
    EXPECT_EQ(batch.GetEntryOffset(0), 0u);
    EXPECT_EQ(batch.GetEntryOffset(1), 48u);
    EXPECT_EQ(batch.GetTotalSize(), 80u);
    EXPECT_EQ(batch.GetAlignment(), 16u);
    void* block = batch.Commit(kMemTest);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(bytes, static_cast<char*>(block));
    EXPECT_EQ(reinterpret_cast<char*>(vectors), static_cast<char*>(block) + 48);
    memset(block, 0, 80);
    MemoryFree(block, kMemTest);
}

TEST(BatchAllocator, DestinationsInsideAParentEntry)
{
    struct Root
    {
        int count;
        int* parents;
        double* values;
    };
    Root* root = nullptr;
    BatchAllocator batch;
    ASSERT_TRUE(batch.Allocate(root, 1));
    Root layout{};
    ASSERT_TRUE(batch.AllocateField(layout.parents, 0, &layout, 10));
    ASSERT_TRUE(batch.AllocateField(layout.values, 0, &layout, 10));
    void* block = batch.Commit(kMemTest);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(static_cast<void*>(root), block);
    EXPECT_EQ(reinterpret_cast<char*>(root->parents), static_cast<char*>(block) + batch.GetEntryOffset(1));
    EXPECT_EQ(reinterpret_cast<char*>(root->values), static_cast<char*>(block) + batch.GetEntryOffset(2));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(root->values) % alignof(double), 0u);
    for (int i = 0; i < 10; ++i)
    {
        root->parents[i] = i;
        root->values[i] = i * 0.5;
    }
    EXPECT_EQ(root->parents[9], 9);
    MemoryFree(block, kMemTest);
}

TEST(BatchAllocator, MoreThanSixtyFourEntriesAreRefused)
{
    BatchAllocator batch;
    static int* destinations[65];
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(batch.AllocateEntry(&destinations[i], -1, 4, 1, 4));
    LogCapture capture;
    EXPECT_FALSE(batch.AllocateEntry(&destinations[64], -1, 4, 1, 4));
    EXPECT_TRUE(capture.Contains("BatchAllocator: more than 64 sub-allocations requested; the entry is refused"));
    EXPECT_EQ(batch.GetEntryCount(), 64u);
    EXPECT_EQ(batch.GetTotalSize(), 256u);
    // Bad parents, alignments and sizes are refused as well.
    BatchAllocator other;
    EXPECT_FALSE(other.AllocateEntry(nullptr, 0, 4, 1, 4));
    EXPECT_FALSE(other.AllocateEntry(&destinations[0], -1, 4, 1, 3));
    EXPECT_FALSE(other.AllocateEntry(&destinations[0], -1, SIZE_MAX / 2, 4, 4));
    EXPECT_EQ(other.GetEntryCount(), 0u);
    void* block = batch.Commit(kMemTest);
    EXPECT_EQ(destinations[63], reinterpret_cast<int*>(static_cast<char*>(block) + 252));
    EXPECT_EQ(destinations[64], nullptr);
    MemoryFree(block, kMemTest);
}

TEST(PageAllocator, LimitOfEightThousandPages)
{
    PageAllocator pages("TestPages", kMemTest);
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
    {
        void* p = pages.AllocatePage(16);
        ASSERT_NE(p, nullptr) << i;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    }
    LogCapture capture;
    EXPECT_EQ(pages.AllocatePage(16), nullptr);
    EXPECT_TRUE(capture.Contains("TestPages Page Allocator out of memory. Maximum allowed memory: 256.0 MB"));
    pages.FreeAllPages();
    EXPECT_EQ(pages.GetPageCount(), 0);
    EXPECT_NE(pages.AllocatePage(16), nullptr);
}

TEST(PageBuffer, BumpAllocationInPages)
{
    PageAllocator pages("Buffers", kMemTest);
    PageBuffer buffer;
    buffer.Init(&pages);
    EXPECT_EQ(pages.GetPageCount(), 1);
    auto* a = static_cast<char*>(buffer.Allocate(3));
    auto* b = static_cast<char*>(buffer.Allocate(8));
    EXPECT_EQ(b - a, 8); // rounded up to 8
    // Filling the page starts a new one.
    buffer.Allocate(32 * 1024 - 16);
    EXPECT_EQ(pages.GetPageCount(), 1);
    buffer.Allocate(8);
    EXPECT_EQ(pages.GetPageCount(), 2);
    // A request larger than a page gets a page of its own size.
    auto* big = static_cast<char*>(buffer.Allocate(100000));
    ASSERT_NE(big, nullptr);
    memset(big, 1, 100000);
    EXPECT_EQ(pages.GetPageCount(), 3);
    EXPECT_EQ(buffer.Allocate(SIZE_MAX - 3), nullptr);
}

TEST(MemoryPool, SizesAreRounded)
{
    MemoryPool tiny(false, "tiny", 4, 5000);
    EXPECT_EQ(tiny.GetBlockSize(), 8);
    EXPECT_EQ(tiny.GetBubbleSize(), 8192);
    EXPECT_EQ(tiny.GetBlocksPerBubble(), 1024);
    MemoryPool events(false, "EventManager", 32, 4096);
    EXPECT_EQ(events.GetBlockSize(), 32);
    EXPECT_EQ(events.GetBubbleSize(), 4096);
    EXPECT_EQ(events.GetBlocksPerBubble(), 128);
}

TEST(MemoryPool, AllocatesFromBubblesAndReusesFreedBlocks)
{
    MemoryPool pool(false, "test", 32, 4096);
    std::set<char*> seen;
    char* first = static_cast<char*>(pool.Allocate());
    seen.insert(first);
    for (int i = 1; i < 128; ++i)
    {
        char* p = static_cast<char*>(pool.Allocate());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, first + 32 * i); // blocks come in address order
        seen.insert(p);
    }
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    void* next = pool.Allocate(); // a second bubble
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    EXPECT_EQ(seen.count(static_cast<char*>(next)), 0u);
    pool.Deallocate(first + 64);
    EXPECT_EQ(pool.Allocate(), first + 64);
    pool.Deallocate(nullptr);
    LogCapture capture;
    EXPECT_EQ(pool.Allocate(100), nullptr);
    EXPECT_TRUE(capture.Contains("requested larger amount than block size! requested: 100, blocksize: 32"));
    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.Allocate(), nullptr);
}

TEST(MemoryPool, ProcessWideList)
{
    size_t before = GetRegisteredMemoryPoolCount();
    MemoryPool a(false, "a", 16, 4096), b(false, "b", 16, 4096);
    RegisterMemoryPool(&a);
    RegisterMemoryPool(&b);
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), before + 2);
    UnregisterMemoryPool(&a);
    UnregisterMemoryPool(&b);
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), before);
}
