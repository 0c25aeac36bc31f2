#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <thread>
#include <vector>

#include "core/memory/LowLevelAllocator.h"
#include "core/memory/ThreadBlockCache.h"
#include "core/memory/TolvaDefaultAllocator.h"

namespace
{
void* SystemBlockOf(void* user)
{
    return const_cast<void*>(heapblock::Below(user, 8 + heapblock::Padding(user)));
}

// The bytes a block may be reused for once it is kept: the largest request of the class of
// its size with the smallest alignment.
size_t ReusableBytes(size_t size)
{
    return threadblockcache::ClassRequest(threadblockcache::ClassOf(size + 23));
}
} // namespace

TEST(ThreadBlockCache, ClassesCoverTheirRequests)
{
    for (size_t request = 24; request <= threadblockcache::kMaxRequest; ++request)
    {
        size_t sizeClass = threadblockcache::ClassOf(request);
        ASSERT_LT(sizeClass, size_t(threadblockcache::kClassCount)) << request;
        ASSERT_GE(threadblockcache::ClassRequest(sizeClass), request) << request;
        ASSERT_EQ(threadblockcache::ClassOf(threadblockcache::ClassRequest(sizeClass)), sizeClass) << request;
    }
}

// Every system block of a default heap, however it was made, holds the bytes its class
// promises, so a kept block serves any request of the class it is kept in.
TEST(ThreadBlockCache, SystemBlocksHoldWhatTheirClassPromises)
{
    if (!threadblockcache::kEnabled)
        GTEST_SKIP() << "blocks go straight back to the system in this build";
    TolvaDefaultAllocator<LowLevelAllocator> heap("classes");
    struct Case
    {
        size_t size;
        int align;
        size_t reallocateTo; // 0: none
    };
    const Case cases[] = {
        {1, 16, 0},    {16, 16, 0},   {24, 16, 0},  {25, 16, 0},  {100, 16, 0}, {256, 16, 0},  {481, 16, 0},
        {482, 16, 0},  {600, 16, 0},  {1, 32, 0},   {40, 64, 0},  {200, 128, 0}, {470, 64, 0}, {16, 16, 300},
        {300, 16, 17}, {480, 16, 900}, {900, 16, 40}, {40, 32, 41},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " aligned " << c.align << " resized to " << c.reallocateTo);
        void* p = heap.Allocate(c.size, c.align);
        ASSERT_NE(p, nullptr);
        size_t size = c.size;
        if (c.reallocateTo != 0)
        {
            p = heap.Reallocate(p, c.reallocateTo, c.align);
            ASSERT_NE(p, nullptr);
            size = c.reallocateTo;
        }
        if (size + 23 <= threadblockcache::kMaxRequest)
        {
            EXPECT_GE(malloc_usable_size(SystemBlockOf(p)), ReusableBytes(size));
        }
        EXPECT_TRUE(heap.TryDeallocate(p));
    }
}

TEST(ThreadBlockCache, FreedBlockServesTheNextRequestOfItsClass)
{
    if (!threadblockcache::kEnabled)
        GTEST_SKIP() << "blocks go straight back to the system in this build";
    TolvaDefaultAllocator<LowLevelAllocator> heap("reuse");
    // 40 and 48 bytes fall into one class; 200 bytes into another.
    ASSERT_EQ(threadblockcache::ClassOf(40 + 23), threadblockcache::ClassOf(48 + 23));
    // On a thread of its own, whose cache starts empty.
    std::thread thread([&] {
        void* first = heap.Allocate(40, 16);
        EXPECT_EQ(threadblockcache::CountOnThisThread(), 0);
        EXPECT_TRUE(heap.TryDeallocate(first));
        EXPECT_EQ(threadblockcache::CountOnThisThread(), 1);
        EXPECT_FALSE(heap.Contains(first));
        EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
        EXPECT_EQ(heap.GetReservedMemorySize(), 0u);

        void* other = heap.Allocate(200, 16);
        EXPECT_NE(other, first);
        void* again = heap.Allocate(48, 16);
        EXPECT_EQ(again, first);
        EXPECT_EQ(threadblockcache::CountOnThisThread(), 0);
        EXPECT_TRUE(heap.Contains(again));
        EXPECT_EQ(heap.GetPtrSize(again), 48u);
        memset(again, 0x5A, 48);
        EXPECT_EQ(heap.GetAllocatedMemorySize(), 248u);
        EXPECT_TRUE(heap.TryDeallocate(again));
        EXPECT_TRUE(heap.TryDeallocate(other));
        EXPECT_EQ(threadblockcache::CountOnThisThread(), 2);

        // Blocks above the cached sizes always go back to the system.
        EXPECT_TRUE(heap.TryDeallocate(heap.Allocate(threadblockcache::kMaxRequest, 16)));
        EXPECT_EQ(threadblockcache::CountOnThisThread(), 2);
    });
    thread.join();
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(ThreadBlockCache, AClassKeepsABoundedNumberOfBlocks)
{
    if (!threadblockcache::kEnabled)
        GTEST_SKIP() << "blocks go straight back to the system in this build";
    TolvaDefaultAllocator<LowLevelAllocator> heap("bounded");
    std::thread thread([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 4 * threadblockcache::kDepth; ++i)
            blocks.push_back(heap.Allocate(120, 16));
        for (void* p : blocks)
            EXPECT_TRUE(heap.TryDeallocate(p));
        EXPECT_EQ(threadblockcache::CountOnThisThread(), threadblockcache::kDepth);
    });
    thread.join();
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

// A block freed on another thread is kept by that thread and serves its next request, as a
// block of the heap that allocates it then.
TEST(ThreadBlockCache, BlocksFreedOnAnotherThreadServeThatThread)
{
    if (!threadblockcache::kEnabled)
        GTEST_SKIP() << "blocks go straight back to the system in this build";
    TolvaDefaultAllocator<LowLevelAllocator> first("first");
    TolvaDefaultAllocator<LowLevelAllocator> second("second");
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(first.Allocate(64, 16));
    bool ok = true;
    std::thread other([&] {
        for (void* p : blocks)
            ok = ok && first.TryDeallocate(p);
        ok = ok && threadblockcache::CountOnThisThread() == 8;
        std::vector<void*> reused;
        for (int i = 0; i < 8; ++i)
        {
            void* p = second.Allocate(64, 16);
            ok = ok && p != nullptr && second.Contains(p) && !first.Contains(p);
            reused.push_back(p);
        }
        ok = ok && threadblockcache::CountOnThisThread() == 0;
        for (void* p : reused)
            ok = ok && std::find(blocks.begin(), blocks.end(), p) != blocks.end();
        for (void* p : reused)
            ok = ok && second.TryDeallocate(p);
        // Kept again; they go back to the system when this thread ends.
        ok = ok && threadblockcache::CountOnThisThread() == 8;
    });
    other.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(first.GetNumberOfAllocations(), 0);
    EXPECT_EQ(second.GetNumberOfAllocations(), 0);
    EXPECT_EQ(first.GetAllocatedMemorySize(), 0u);
}
