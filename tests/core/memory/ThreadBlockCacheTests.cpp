#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <thread>
#include <vector>

#include "core/memory/IphoneNewLabelAllocator.h"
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

// Blocks the calling thread keeps in the class of a default-heap block of this size. (The
// thread's other allocations, through the global new, pass through other classes as well,
// so the tests count one class at a time and keep their own lists in fixed arrays.)
int KeptFor(size_t size)
{
    return threadblockcache::CountOnThisThread(threadblockcache::ClassOf(size + 23));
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
        EXPECT_EQ(KeptFor(40), 0);
        EXPECT_TRUE(heap.TryDeallocate(first));
        EXPECT_EQ(KeptFor(40), 1);
        EXPECT_FALSE(heap.Contains(first));
        EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
        EXPECT_EQ(heap.GetReservedMemorySize(), 0u);

        void* other = heap.Allocate(200, 16);
        EXPECT_NE(other, first);
        void* again = heap.Allocate(48, 16);
        EXPECT_EQ(again, first);
        EXPECT_EQ(KeptFor(48), 0);
        EXPECT_TRUE(heap.Contains(again));
        EXPECT_EQ(heap.GetPtrSize(again), 48u);
        memset(again, 0x5A, 48);
        EXPECT_EQ(heap.GetAllocatedMemorySize(), 248u);
        EXPECT_TRUE(heap.TryDeallocate(again));
        EXPECT_TRUE(heap.TryDeallocate(other));
        EXPECT_EQ(KeptFor(48), 1);
        EXPECT_EQ(KeptFor(200), 1);

        // Blocks above the cached sizes always go back to the system.
        int before = threadblockcache::CountOnThisThread();
        EXPECT_TRUE(heap.TryDeallocate(heap.Allocate(threadblockcache::kMaxRequest, 16)));
        EXPECT_EQ(threadblockcache::CountOnThisThread(), before);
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
        void* blocks[4 * threadblockcache::kDepth];
        for (void*& p : blocks)
            p = heap.Allocate(120, 16);
        for (void* p : blocks)
            EXPECT_TRUE(heap.TryDeallocate(p));
        EXPECT_EQ(KeptFor(120), threadblockcache::kDepth);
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
        ok = ok && KeptFor(64) == 8;
        void* reused[8];
        for (void*& p : reused)
        {
            p = second.Allocate(64, 16);
            ok = ok && p != nullptr && second.Contains(p) && !first.Contains(p);
        }
        ok = ok && KeptFor(64) == 0;
        for (void* p : reused)
            ok = ok && std::find(blocks.begin(), blocks.end(), p) != blocks.end();
        for (void* p : reused)
            ok = ok && second.TryDeallocate(p);
        // Kept again; they go back to the system when this thread ends.
        ok = ok && KeptFor(64) == 8;
    });
    other.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(first.GetNumberOfAllocations(), 0);
    EXPECT_EQ(second.GetNumberOfAllocations(), 0);
    EXPECT_EQ(first.GetAllocatedMemorySize(), 0u);
}

// The NewDelete heap keeps its small blocks of the usual alignment in the same cache; a block
// kept by one heap serves a request of its class from the other, with that heap's own header.
TEST(ThreadBlockCache, SystemHeapBlocksShareTheCache)
{
    if (!threadblockcache::kEnabled)
        GTEST_SKIP() << "blocks go straight back to the system in this build";
    IphoneNewLabelAllocator system;
    TolvaDefaultAllocator<LowLevelAllocator> heap("shared");
    std::thread thread([&] {
        // 100 bytes under the 16-byte tag and 93 under the default header ask for one class.
        ASSERT_EQ(threadblockcache::ClassOf(100 + 16), threadblockcache::ClassOf(93 + 23));
        void* tagged = system.Allocate(100, 16);
        ASSERT_NE(tagged, nullptr);
        EXPECT_GE(malloc_usable_size(static_cast<char*>(tagged) - 16), threadblockcache::ClassRequest(threadblockcache::ClassOf(116)));
        EXPECT_TRUE(system.TryDeallocate(tagged));
        EXPECT_EQ(KeptFor(93), 1);
        EXPECT_FALSE(system.Contains(tagged));
        void* block = heap.Allocate(93, 16);
        EXPECT_EQ(block, tagged);
        EXPECT_TRUE(heap.Contains(block));
        EXPECT_FALSE(system.Contains(block));
        EXPECT_EQ(heap.GetPtrSize(block), 93u);
        EXPECT_TRUE(heap.TryDeallocate(block));
        void* back = system.Allocate(100, 16);
        EXPECT_EQ(back, tagged);
        EXPECT_TRUE(system.Contains(back));
        EXPECT_FALSE(heap.Contains(back));
        EXPECT_EQ(system.GetPtrSize(back), 100u);
        EXPECT_TRUE(system.TryDeallocate(back));
        // A block of a larger alignment goes back to the system.
        int before = threadblockcache::CountOnThisThread();
        void* aligned = system.Allocate(100, 64);
        EXPECT_TRUE(system.TryDeallocate(aligned));
        EXPECT_EQ(threadblockcache::CountOnThisThread(), before);
        EXPECT_EQ(KeptFor(93), 1);
    });
    thread.join();
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}
