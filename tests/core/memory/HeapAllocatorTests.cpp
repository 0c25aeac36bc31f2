/*
 * Drives the default, dynamic, new-label and debug heaps through allocation, reallocation and
 * freeing, and checks their ownership answers, statistics and block contents. The low-level types
 * defined here take the system's place as template arguments, so a test decides where blocks land
 * or when memory runs out. Their state is static and therefore outlives any one heap, so a test
 * that depends on it sets it before its first allocation. Refused pointers and failed requests are
 * checked as closely as successful ones, since a heap must leave its existing blocks untouched in
 * both cases.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
#include <sys/mman.h>
#include <vector>

#include "core/memory/DebugAllocator.h"
#include "core/memory/DynamicHeapAllocator.h"
#include "core/memory/IphoneNewLabelAllocator.h"
#include "core/memory/TolvaDefaultAllocator.h"
#include "support/LogCapture.h"

#ifndef MAP_FIXED_NOREPLACE
// A kernel that does not know this flag treats the address as a mere hint, which is why Malloc
// also compares the result with the address it wanted.
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace
{
// Hands out blocks whose address alternates between 0 and 8 modulo 16, so that a
// reallocation changes the padding in front of the user pointer.
struct ShiftingLowLevel
{
    // Even counts give an address at 0 modulo 16 and odd counts one at 8, given a 16-byte aligned
    // base. Resetting it to 0 makes a test's sequence of addresses repeatable.
    static inline int toggle = 0;
    static void* Malloc(size_t size)
    {
        // The 32 spare bytes cover the larger offset, 24, and leave room in front for the two
        // 8-byte records at either offset.
        char* base = static_cast<char*>(malloc(size + 32));
        size_t offset = (toggle++ & 1) ? 24 : 16;
        char* p = base + offset;
        // The true start is kept at p - 16 and the size at p - 8, because Free and Realloc get
        // only the shifted pointer.
        memcpy(p - 16, &base, sizeof(base));
        memcpy(p - 8, &size, sizeof(size));
        return p;
    }
    static void Free(void* p)
    {
        if (!p)
            return;
        char* base;
        memcpy(&base, static_cast<char*>(p) - 16, sizeof(base));
        free(base);
    }
    static void* Realloc(void* p, size_t size)
    {
        size_t old;
        memcpy(&old, static_cast<char*>(p) - 8, sizeof(old));
        // Always moves the block. Going through Malloc advances the toggle, so the new address
        // differs modulo 16 from the one handed out just before.
        void* n = Malloc(size);
        memcpy(n, p, old < size ? old : size);
        Free(p);
        return n;
    }
};

// Places every block in its own 4 GiB window (a different high address word each time).
// Fixed mappings in chosen 4 GiB address windows: each request is placed after the earlier
// ones of the current window; with `advance` every request moves on to a fresh window.
struct WindowLowLevel
{
    static inline std::vector<std::pair<void*, size_t>> mappings;
    // Bytes already placed in each window, keyed by the high address word; a window not seen
    // before starts at 0.
    static inline std::map<uint64_t, uint64_t> used;
    static inline uint64_t window = 0x20;
    static inline bool advance = true;
    // Stays set until a test clears it, so one look after several allocations tells whether any
    // mapping was refused. Tests then skip instead of failing.
    static inline bool failed = false;
    static void* Malloc(size_t size)
    {
        // Rounds up to whole 4096-byte pages: 87 becomes 4096 and 4097 becomes 8192.
        size_t length = (size + 4095) & ~size_t(4095);
        // With window 0x20 the first request wants 0x2000000000; if the window stays and one page
        // was used, the next wants 0x2000001000.
        void* want = reinterpret_cast<void*>((window << 32) + used[window]);
        void* p = mmap(want, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED || p != want)
        {
            // The system gave memory at another address, which is no use to the test and is
            // returned at once.
            if (p != MAP_FAILED)
                munmap(p, length);
            failed = true;
            return nullptr;
        }
        // Must come before the window moves on, or the bytes would be counted against the next
        // window.
        used[window] += length;
        if (advance)
            ++window;
        mappings.push_back({p, length});
        return p;
    }
    // Keeps the mapping, so an address is not handed out again before UnmapAll, and a freed
    // block's address cannot belong to a newer block.
    static void Free(void*) {}
    static void* Realloc(void*, size_t) { return nullptr; }
    // Also forgets the used bytes, so the next test starts each window from its beginning. The
    // window number and the two flags are left for the test to set.
    static void UnmapAll()
    {
        for (auto& m : mappings)
            munmap(m.first, m.second);
        mappings.clear();
        used.clear();
    }
};

// Refuses every request, so a heap built on it reaches its out-of-memory path at the first
// allocation. Free has nothing to do because no block is ever handed out.
struct FailingLowLevel
{
    static inline int calls = 0;
    static void* Malloc(size_t) { ++calls; return nullptr; }
    static void Free(void*) {}
    static void* Realloc(void*, size_t) { return nullptr; }
};

// Places the heap's 64-byte blocks in a fixed arena and moves a reallocated block half an
// arena further on, where its address needs tree nodes of its own; the system's other
// requests (the tree's nodes) fail once `failMalloc` is set, or from the move on with
// `failAfterMove`.
struct MovingLowLevel
{
    // Serves as both alignment and size in the aligned_alloc call, which satisfies the rule that
    // the size be a multiple of the alignment.
    static constexpr size_t kArenaSize = 1024 * 1024;
    static inline unsigned char* arena = nullptr;
    // Offset of the next block, advancing by 256. It has to stay below half the arena, where moved
    // blocks are put.
    static inline size_t nextBlock = 0;
    // The size the heap asks of the system for a 64-byte block at alignment 16.
    static constexpr size_t kBlockRequest = 64 + 16 + 7;
    static inline bool failMalloc = false;
    static inline bool failAfterMove = false;
    static inline int reallocs = 0;
    static bool InArena(const void* p)
    {
        auto a = static_cast<const unsigned char*>(p);
        return a >= arena && a < arena + kArenaSize;
    }
    static void* Malloc(size_t size)
    {
        // The exact size, 64 + 16 + 7 = 87, is the only sign that a request is for a block and not
        // a tree node, so tests on this type allocate with size 64 and alignment 16.
        if (size == kBlockRequest)
        {
            void* p = arena + nextBlock;
            nextBlock += 256;
            return p;
        }
        return failMalloc ? nullptr : malloc(size);
    }
    static void Free(void* p)
    {
        // Arena blocks are parts of one allocation that the test frees as a whole; only the nodes
        // came from malloc.
        if (!InArena(p))
            free(p);
    }
    static void* Realloc(void* p, size_t size)
    {
        ++reallocs;
        // The target is the same on each call, so one arena has room for one moved block at a
        // time.
        unsigned char* moved = arena + kArenaSize / 2;
        // The cap of 256 is the distance between blocks, so neither this copy nor the fill below
        // touches the neighbour.
        memcpy(moved, p, size < 256 ? size : 256);
        memset(p, 0xDD, 256); // the old place is the system's again
        // Set only after the move, so any node the heap asks for from here on is refused.
        if (failAfterMove)
            failMalloc = true;
        return moved;
    }
};
} // namespace

TEST(TolvaDefaultAllocator, PaddedHeaderForLargeAlignment)
{
    TolvaDefaultAllocator<LowLevelAllocator> heap("test");
    auto* p = static_cast<unsigned char*>(heap.Allocate(1, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    uint64_t header;
    // The 8 bytes before the user pointer hold the size shifted left by one, with bit 0 marking
    // that padding is present. One byte with padding gives 1 * 2 + 1 = 3.
    memcpy(&header, p - 8, 8);
    EXPECT_EQ(header & 1, 1u);
    EXPECT_EQ(header >> 1, 1u);
    int32_t padding;
    // The padding length lies in the four bytes just below the header.
    memcpy(&padding, p - 12, 4);
    // If the system's block starts at a multiple of 16, the aligned pointer less the 8-byte header
    // leaves 8, 24, 40 or 56 bytes of padding.
    ASSERT_GE(padding, 8);
    unsigned char* raw = p - 8 - padding;
    // The last four padding bytes hold the length itself, so only the rest carries the fill: 20
    // bytes for a padding of 24.
    for (int i = 0; i < padding - 4; ++i)
        EXPECT_EQ(raw[i], 0xAA) << i;
    EXPECT_EQ(heap.GetPtrSize(p), 1u);
    heap.Deallocate(p);
}

TEST(TolvaDefaultAllocator, StatisticsFollowTheBlocks)
{
    TolvaDefaultAllocator<LowLevelAllocator> heap("test");
    void* a = heap.Allocate(100, 16);
    void* b = heap.Allocate(300, 16);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 400u);
    // Each block reserves 23 bytes beyond its size, 16 for the alignment and 7 more, so two blocks
    // give 400 + 46 = 446.
    EXPECT_EQ(heap.GetReservedMemorySize(), 400u + 2 * 23);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
    EXPECT_GT(heap.GetOverheadMemorySize(), 2u * 23); // plus the tree nodes
    heap.Deallocate(b);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 100u);
    // The peak keeps the highest total, 100 + 300, after the larger block is gone.
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), 400u);
    heap.Deallocate(a);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    // Empty tree nodes are given back.
    EXPECT_EQ(heap.GetOverheadMemorySize(), 0u);
}

TEST(TolvaDefaultAllocator, ContainsOnlyLiveBlockStarts)
{
    TolvaDefaultAllocator<LowLevelAllocator> heap("test");
    auto* p = static_cast<char*>(heap.Allocate(256, 16));
    EXPECT_TRUE(heap.Contains(p));
    EXPECT_FALSE(heap.Contains(p + 16));  // another granule of the same block
    EXPECT_FALSE(heap.Contains(p + 128));
    int local = 0;
    EXPECT_FALSE(heap.Contains(&local));
    heap.Deallocate(p);
    EXPECT_FALSE(heap.Contains(p));
    // A foreign block is neither claimed nor freed.
    void* foreign = malloc(64);
    EXPECT_FALSE(heap.TryDeallocate(foreign));
    // Deallocate must ignore the pointer as well: the test still owns the block and frees it on
    // the next line.
    heap.Deallocate(foreign);
    free(foreign);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(TolvaDefaultAllocator, ReallocateWithChangedPaddingKeepsContents)
{
    TolvaDefaultAllocator<ShiftingLowLevel> heap("test");
    ShiftingLowLevel::toggle = 0;
    auto* p = static_cast<unsigned char*>(heap.Allocate(64, 16));
    for (int i = 0; i < 64; ++i)
        p[i] = static_cast<unsigned char>(i * 3);
    size_t paddingBefore = heapblock::Padding(p);
    // The low-level move copies the raw block from its start, so the contents arrive at the old
    // padding's distance. With a different padding the heap has to shift them to the new user
    // pointer, or the bytes checked below would be displaced.
    auto* q = static_cast<unsigned char*>(heap.Reallocate(p, 4000, 16));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(heapblock::Padding(q), paddingBefore);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 16, 0u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(q[i], static_cast<unsigned char>(i * 3));
    EXPECT_EQ(heap.GetPtrSize(q), 4000u);
    EXPECT_TRUE(heap.Contains(q));
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 4000u);
    heap.Deallocate(q);
}

// Once the system has moved a block, recording its new address may need tree nodes the
// system can no longer give; the nodes are had before the move, so the block is never lost.
TEST(TolvaDefaultAllocator, AReallocationThatTheSystemMovesNeverLosesTheBlockTable)
{
    struct Row
    {
        const char* name;
        bool failBeforeTheMove;
        bool failAfterTheMove;
    };
    const Row rows[] = {
        {"the system has no memory for nodes after moving the block", false, true},
        {"the system has no memory for nodes before the move", true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MovingLowLevel::arena = static_cast<unsigned char*>(aligned_alloc(MovingLowLevel::kArenaSize, MovingLowLevel::kArenaSize));
        ASSERT_NE(MovingLowLevel::arena, nullptr);
        MovingLowLevel::nextBlock = 0;
        MovingLowLevel::failMalloc = false;
        MovingLowLevel::failAfterMove = row.failAfterTheMove;
        MovingLowLevel::reallocs = 0;
        {
            TolvaDefaultAllocator<MovingLowLevel> heap("test");
            // A neighbour keeps the first block's nodes alive when the block is taken out.
            auto* p = static_cast<unsigned char*>(heap.Allocate(64, 16));
            void* neighbour = heap.Allocate(64, 16);
            ASSERT_NE(p, nullptr);
            ASSERT_NE(neighbour, nullptr);
            for (int i = 0; i < 64; ++i)
                p[i] = static_cast<unsigned char>(i + 1);
            // Set only now, because both allocations above needed nodes of their own.
            MovingLowLevel::failMalloc = row.failBeforeTheMove;

            auto* q = static_cast<unsigned char*>(heap.Reallocate(p, 128, 16));
            unsigned char* kept = q;
            if (row.failBeforeTheMove)
            {
                EXPECT_EQ(q, nullptr);
                // No call to Realloc shows that the heap gave up before the system could move
                // anything, so the old pointer, size and contents still hold.
                EXPECT_EQ(MovingLowLevel::reallocs, 0);
                EXPECT_TRUE(heap.Contains(p));
                EXPECT_EQ(heap.GetPtrSize(p), 64u);
                kept = p;
            }
            else
            {
                ASSERT_NE(q, nullptr);
                EXPECT_TRUE(MovingLowLevel::InArena(q));
                EXPECT_NE(q, p);
                // The nodes for the new address were in hand before the move, so the block is
                // recorded although every later node request fails.
                EXPECT_TRUE(heap.Contains(q));
                EXPECT_FALSE(heap.Contains(p));
                EXPECT_EQ(heap.GetPtrSize(q), 128u);
            }
            // Whichever pointer survived must hold the full pattern; the old place was overwritten
            // with 0xDD if the block moved.
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(kept[i], static_cast<unsigned char>(i + 1)) << i;
            EXPECT_TRUE(heap.Contains(neighbour));
            EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
            MovingLowLevel::failMalloc = false;
            EXPECT_TRUE(heap.TryDeallocate(kept));
            EXPECT_TRUE(heap.TryDeallocate(neighbour));
            EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
        }
        free(MovingLowLevel::arena);
        MovingLowLevel::arena = nullptr;
    }
}

TEST(TolvaDefaultAllocator, BlocksBeyondFiveAddressWindowsAreKeptAndFreed)
{
    if (kLogCaptureDropsHeapWindowReport)
        GTEST_SKIP() << "the log capture drops the address window report under this sanitizer";
    WindowLowLevel::failed = false;
    WindowLowLevel::advance = true;
    WindowLowLevel::window = 0x20;
    std::vector<void*> blocks;
    {
        LogCapture capture;
        TolvaDefaultAllocator<WindowLowLevel> heap("test");
        for (int i = 0; i < 7; ++i)
        {
            // Each allocation maps the block and its tree nodes in new windows.
            void* p = heap.Allocate(32, 16);
            // Looked at before the null check, so that a refused mapping leads to a skip and not
            // to a failure.
            if (WindowLowLevel::failed)
                break;
            ASSERT_NE(p, nullptr);
            blocks.push_back(p);
        }
        if (WindowLowLevel::failed)
        {
            WindowLowLevel::UnmapAll();
            GTEST_SKIP() << "fixed mappings in distinct address windows are not available here";
        }
        EXPECT_GT(heap.GetOverflowBlockCount(), 0u);
        // Seven blocks in seven windows leave at least two without one of the five roots, yet the
        // message is logged once.
        EXPECT_EQ(capture.Count("Using memoryadresses from more that 16GB of memory"), 1u);
        for (void* p : blocks)
            EXPECT_TRUE(heap.Contains(p));
        for (void* p : blocks)
            EXPECT_TRUE(heap.TryDeallocate(p));
        for (void* p : blocks)
            EXPECT_FALSE(heap.Contains(p));
        EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
        EXPECT_EQ(heap.GetOverflowBlockCount(), 0u);
    }
    WindowLowLevel::UnmapAll();
}

TEST(TolvaDefaultAllocator, SideTableBlocksStayFoundWhenTheirWindowGetsARootLater)
{
    WindowLowLevel::failed = false;
    // The window stays put, so a block and its tree nodes share the window the test has chosen.
    WindowLowLevel::advance = false;
    {
        LogCapture capture;
        TolvaDefaultAllocator<WindowLowLevel> heap("test");
        std::vector<void*> firstFive;
        for (uint64_t w = 0; w < 5; ++w)
        {
            WindowLowLevel::window = 0x40 + w;
            firstFive.push_back(heap.Allocate(32, 16));
        }
        // A sixth window finds every root taken: its block goes to the side table.
        WindowLowLevel::window = 0x50;
        void* early = heap.Allocate(32, 16);
        // The flag is sticky, so this one check covers all six allocations.
        if (WindowLowLevel::failed)
        {
            WindowLowLevel::UnmapAll();
            GTEST_SKIP() << "fixed mappings in distinct address windows are not available here";
        }
        ASSERT_NE(early, nullptr);
        EXPECT_EQ(heap.GetOverflowBlockCount(), 1u);
        // The first window empties and gives its root up; the sixth window takes it.
        EXPECT_TRUE(heap.TryDeallocate(firstFive[0]));
        void* late = heap.Allocate(32, 16);
        ASSERT_NE(late, nullptr);
        // The count stays at 1 and belongs to the early block: the late one, in the same window,
        // is recorded under the root that has just come free.
        EXPECT_EQ(heap.GetOverflowBlockCount(), 1u);

        // A window with a root can still have older blocks in the side table, so a look-up that
        // stopped at the root would lose this one.
        EXPECT_TRUE(heap.Contains(early));
        EXPECT_TRUE(heap.Contains(late));
        EXPECT_TRUE(heap.TryDeallocate(early));
        EXPECT_FALSE(heap.Contains(early));
        EXPECT_EQ(heap.GetOverflowBlockCount(), 0u);
        EXPECT_TRUE(heap.TryDeallocate(late));
        // Starts at 1 because the first window's block was freed above.
        for (size_t i = 1; i < firstFive.size(); ++i)
            EXPECT_TRUE(heap.TryDeallocate(firstFive[i]));
        EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    }
    WindowLowLevel::UnmapAll();
}

TEST(DynamicHeapAllocator, PoolAndLargeBlockChoice)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(1024 * 1024, 0, true, "pool");
    void* small = heap.Allocate(1000, 16);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedMemorySize(), 1024u * 1024);
    // 300 KB requests may only try the current pool: three fit there, the fourth becomes
    // a large block instead of opening a pool.
    void* medium = heap.Allocate(300 * 1024, 16);
    void* medium2 = heap.Allocate(300 * 1024, 16);
    void* medium3 = heap.Allocate(300 * 1024, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    void* medium4 = heap.Allocate(300 * 1024, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    // 100 KB does not fit the current pool either, but may open a new one.
    void* hundred = heap.Allocate(100 * 1024, 16);
    void* hundred2 = heap.Allocate(200 * 1024, 16);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    // Two pools of 1 MiB and the large block at its requested size: 2,097,152 + 307,200 =
    // 2,404,352 bytes.
    EXPECT_EQ(heap.GetReservedMemorySize(), 2u * 1024 * 1024 + 300 * 1024);
    for (void* p : {small, medium, medium2, medium3, medium4, hundred, hundred2})
    {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(heap.Contains(p));
        EXPECT_GE(heap.GetPtrSize(p), 1000u);
    }
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(medium4);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    // Freeing the last block of a pool returns its region.
    heap.Deallocate(hundred);
    heap.Deallocate(hundred2);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedMemorySize(), 1024u * 1024);
    for (void* p : {small, medium, medium2, medium3})
        heap.Deallocate(p);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, ReallocateKeepsContentsAcrossPoolAndLargeBlocks)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(256 * 1024, 0, true, "pool");
    auto* p = static_cast<unsigned char*>(heap.Allocate(100, 16));
    for (int i = 0; i < 100; ++i)
        p[i] = static_cast<unsigned char>(i);
    p = static_cast<unsigned char*>(heap.Reallocate(p, 5000, 16));
    ASSERT_NE(p, nullptr);
    // 600 KB is more than a whole 256 KB pool, so no pool could take it.
    p = static_cast<unsigned char*>(heap.Reallocate(p, 600 * 1024, 16)); // becomes a large block
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    p = static_cast<unsigned char*>(heap.Reallocate(p, 64, 16)); // back into a pool
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    // Only the first 64 bytes are compared, since the last reallocation cut the block to that
    // size.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], i);
    // A new size of zero frees the block and returns null, so the old pointer must not be used
    // again.
    EXPECT_EQ(heap.Reallocate(p, 0, 16), nullptr);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(DynamicHeapAllocator, ForeignAndInteriorPointersAreRefused)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(256 * 1024, 0, true, "pool");
    auto* p = static_cast<char*>(heap.Allocate(256, 16));
    EXPECT_FALSE(heap.TryDeallocate(p + 32));
    int local;
    EXPECT_FALSE(heap.TryDeallocate(&local));
    // Still succeeds, which shows that the refused attempts left the block as it was.
    EXPECT_TRUE(heap.TryDeallocate(p));
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, LargeBlockFailurePrintsProbesThenGivesUp)
{
    DynamicHeapAllocator<FailingLowLevel> heap(1024 * 1024, 0, true, "pool");
    // Shortens the wait between probes, which would otherwise slow the test.
    heap.SetLargeBlockRetryDelay(0.001);
    LogCapture capture;
    // 2 MiB exceeds the 1 MiB pool, so the request goes straight to the large-block path; its size
    // is the 2097152 in the messages.
    EXPECT_EQ(heap.Allocate(2 * 1024 * 1024, 16), nullptr);
    std::vector<std::string> expected;
    for (int i = 1; i <= 4; ++i)
        expected.push_back("DynamicHeapAllocator allocation probe " + std::to_string(i) +
                           " failed - Could not get memory for large allocation 2097152.\n");
    expected.push_back("DynamicHeapAllocator out of memory - Could not get memory for large allocation 2097152!\n");
    // Compares the whole log, so an additional, missing or reordered line fails: four numbered
    // probes, then the final message.
    EXPECT_EQ(capture.Lines(), expected);
}

TEST(DynamicHeapAllocator, SizeOverflowIsReported)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(1024 * 1024, 0, true, "pool");
    LogCapture capture;
    // Only 40 bytes remain before the size type wraps. Adding 48 bytes of bookkeeping, for
    // example, would give 7, and a tiny block would pass for a huge one.
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 40, 16), nullptr);
    EXPECT_TRUE(capture.Contains("Size overflow in allocator."));
}

TEST(IphoneNewLabelAllocator, OwnershipComesFromItsOwnTag)
{
    IphoneNewLabelAllocator heap;
    auto* p = static_cast<unsigned char*>(heap.Allocate(40, 16));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(heap.Contains(p));
    EXPECT_EQ(heap.GetPtrSize(p), 40u);
    void* aligned = heap.Allocate(8, 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    EXPECT_TRUE(heap.Contains(aligned));
    void* foreign = malloc(48);
    EXPECT_FALSE(heap.Contains(foreign));
    EXPECT_FALSE(heap.TryDeallocate(foreign));
    free(foreign);
    memset(p, 7, 40);
    p = static_cast<unsigned char*>(heap.Reallocate(p, 4000, 16));
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(p[i], 7);
    // Reads zero while two blocks are live: this heap's statistics do not count its blocks.
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_TRUE(heap.TryDeallocate(p));
    EXPECT_TRUE(heap.TryDeallocate(aligned));
}

TEST(DebugAllocator, BlockEndsAtTheGuardPage)
{
    DebugAllocator heap("ALLOC_DEBUG", DebugAllocator::kGuardReadOnly);
    for (size_t size : {1u, 100u, 4096u, 10000u})
    {
        auto* p = static_cast<unsigned char*>(heap.Allocate(size, 16));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(heap.Contains(p));
        EXPECT_EQ(heap.GetPtrSize(p), size);
        // The block ends within 16 bytes of the guard page.
        uintptr_t end = reinterpret_cast<uintptr_t>(p) + size;
        size_t page = heap.GetPageSize();
        // Rounds the block's end up to a page boundary; an end already on one stays there.
        uintptr_t guard = (end + page - 1) & ~uintptr_t(page - 1);
        // With the start on a 16-byte boundary, 1 byte leaves a gap of 15 and 100 bytes one of 12,
        // while 4096 and 10000 are multiples of 16 and leave none.
        EXPECT_LT(guard - end, 16u);
        memset(p, 1, size);
        // As the gap is below 16, this byte lies 1 to 16 bytes inside the guard page for each
        // size. Volatile keeps the compiler from dropping the read.
        volatile unsigned char* guardByte = p + size + 16;
        EXPECT_EQ(*guardByte, 0); // the guard page is readable in read-only mode
        heap.Deallocate(p);
        EXPECT_FALSE(heap.Contains(p));
    }
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(DebugAllocatorDeathTest, WritePastTheEndFaults)
{
    // In this style the child process runs the test binary afresh instead of carrying on from a
    // bare fork. A write that did not fault would reach exit(0), and EXPECT_DEATH counts a zero
    // exit status as a failure.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Killed by the fault (or, under a sanitizer, reported and exited with failure).
    EXPECT_DEATH(
        {
            DebugAllocator heap("ALLOC_DEBUG", DebugAllocator::kGuardReadOnly);
            auto* p = static_cast<volatile unsigned char*>(heap.Allocate(4096, 16));
            p[4096 + 16] = 1;
            exit(0);
        },
        "");
}
