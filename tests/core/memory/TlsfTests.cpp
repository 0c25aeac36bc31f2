/*
 * Runs the TLSF allocator on private byte buffers. A Region supplies the memory, tlsf::Create
 * builds the control structure for it, and the tests then allocate, free and reallocate through
 * that control. Two kinds of evidence are combined: the returned pointers and their contents, and
 * the allocator's own view through tlsf::Check and a block walk. No test tears a control down, so
 * the Region only has to outlive the last call made with it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/memory/Tlsf.h"

namespace
{
struct Region
{
    // The 64 spare bytes stay outside the allocator, because the tests pass Create the plain size
    // and not bytes.size().
    explicit Region(size_t size) : bytes(size + 64) {}
    void* data() { return bytes.data(); }
    std::vector<unsigned char> bytes;
};

size_t CountBlocks(tlsf::Control* c, bool used)
{
    struct Ctx
    {
        size_t n;
        bool used;
    } ctx{0, used};
    // The lambda captures nothing, so the wanted state and the running count both travel through
    // the user pointer.
    tlsf::Walk(
        c, [](void*, size_t, bool u, void* user) {
            auto* x = static_cast<Ctx*>(user);
            if (u == x->used)
                ++x->n;
        },
        &ctx);
    return ctx.n;
}
} // namespace

TEST(Tlsf, AlignedAllocationsAreAlignedDistinctAndLargeEnough)
{
    Region region(256 * 1024);
    tlsf::Control* c = tlsf::Create(region.data(), 256 * 1024);
    ASSERT_NE(c, nullptr);
    const size_t aligns[] = {16, 32, 64, 128, 4096};
    std::vector<void*> blocks;
    // Five alignments times four sizes keep 20 blocks alive at once.
    for (size_t align : aligns)
        for (size_t size : {1u, 17u, 100u, 1000u})
        {
            void* p = tlsf::AllocateAligned(c, align, size);
            ASSERT_NE(p, nullptr) << align << " " << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
            EXPECT_GE(tlsf::BlockSize(p), size);
            // Filling every requested byte would damage a neighbour if blocks overlapped, which
            // the Check after the loops can then notice.
            memset(p, 0x5A, size);
            blocks.push_back(p);
        }
    EXPECT_TRUE(tlsf::Check(c));
    // Gaps cut off to reach an alignment must not be reported as used blocks.
    EXPECT_EQ(CountBlocks(c, true), blocks.size());
    for (void* p : blocks)
        tlsf::Free(c, p);
    EXPECT_TRUE(tlsf::Check(c));
    // Everything coalesced back into one free block.
    EXPECT_EQ(CountBlocks(c, true), 0u);
    EXPECT_EQ(CountBlocks(c, false), 1u);
}

TEST(Tlsf, ExhaustionAnswersNullAndFreedSpaceIsReused)
{
    Region region(64 * 1024);
    tlsf::Control* c = tlsf::Create(region.data(), 64 * 1024);
    ASSERT_NE(c, nullptr);
    std::vector<void*> blocks;
    while (void* p = tlsf::AllocateAligned(c, 16, 1000))
        blocks.push_back(p);
    // 65536 / 1000 allows at most 65 blocks, so 40 leaves ample room for overhead; the assertion
    // also makes blocks[3] a valid index.
    ASSERT_GT(blocks.size(), 40u);
    EXPECT_EQ(tlsf::AllocateAligned(c, 16, 1000), nullptr);
    tlsf::Free(c, blocks[3]);
    void* again = tlsf::AllocateAligned(c, 16, 1000);
    // Blocks 2 and 4 are still in use, so the hole cannot merge and is the one place where the
    // request fits.
    EXPECT_EQ(again, blocks[3]);
    EXPECT_TRUE(tlsf::Check(c));
    // The pointer in again equals blocks[3], so this loop frees it too.
    for (size_t i = 0; i < blocks.size(); ++i)
        tlsf::Free(c, blocks[i]);
    // After full coalescing a request of nearly the whole region succeeds.
    EXPECT_NE(tlsf::AllocateAligned(c, 16, 40 * 1024), nullptr);
    EXPECT_TRUE(tlsf::Check(c));
}

TEST(Tlsf, ReallocateGrowsInPlaceWhenTheNextBlockIsFreeAndKeepsContents)
{
    Region region(64 * 1024);
    tlsf::Control* c = tlsf::Create(region.data(), 64 * 1024);
    void* a = tlsf::AllocateAligned(c, 16, 100);
    void* b = tlsf::AllocateAligned(c, 16, 100);
    // Stops b from merging with the rest of the region once freed, so a can grow by b's space and
    // no further: 200 bytes fit, 2000 do not.
    void* guard = tlsf::AllocateAligned(c, 16, 100);
    (void)guard;
    memset(a, 1, 100);
    memset(b, 2, 100);
    tlsf::Free(c, b);
    void* grown = tlsf::Reallocate(c, a, 200, 16);
    EXPECT_EQ(grown, a);
    EXPECT_GE(tlsf::BlockSize(grown), 200u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(grown)[i], 1);
    // No room behind it now: the block moves and keeps its contents.
    void* moved = tlsf::Reallocate(c, grown, 2000, 16);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, grown);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(moved)[i], 1);
    // Too large for the region: null and the old block stays valid.
    EXPECT_EQ(tlsf::Reallocate(c, moved, 1 << 20, 16), nullptr);
    EXPECT_TRUE(tlsf::IsUsedBlock(c, moved));
    EXPECT_TRUE(tlsf::Check(c));
}

TEST(Tlsf, RandomChurnKeepsTheStructureConsistent)
{
    Region region(512 * 1024);
    tlsf::Control* c = tlsf::Create(region.data(), 512 * 1024);
    // The fixed seed repeats the same sequence on every run, so a failing step can be reproduced.
    std::mt19937 rng(12345);
    std::vector<std::pair<unsigned char*, size_t>> live;
    for (int step = 0; step < 4000; ++step)
    {
        // About two steps in three allocate. An empty list forces an allocation, which also keeps
        // the modulo by live.size() below from dividing by zero.
        if (live.empty() || rng() % 3 != 0)
        {
            size_t size = 1 + rng() % 3000;
            // Shifts of 0 to 3 give alignments of 16, 32, 64 and 128.
            size_t align = size_t(16) << (rng() % 4);
            auto* p = static_cast<unsigned char*>(tlsf::AllocateAligned(c, align, size));
            if (!p)
                continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
            // The pattern is derived from the size, so it needs no storage of its own: a 300-byte
            // block is filled with 44 and compared with 300 & 0xFF before it is freed.
            memset(p, int(size & 0xFF), size);
            live.push_back({p, size});
        }
        else
        {
            size_t i = rng() % live.size();
            for (size_t k = 0; k < live[i].second; ++k)
                ASSERT_EQ(live[i].first[k], live[i].second & 0xFF);
            tlsf::Free(c, live[i].first);
            // Moving the last entry into the gap is enough, since victims are picked at random and
            // order has no meaning.
            live[i] = live.back();
            live.pop_back();
        }
        if (step % 500 == 0)
        {
            ASSERT_TRUE(tlsf::Check(c));
        }
    }
    EXPECT_TRUE(tlsf::Check(c));
    EXPECT_FALSE(tlsf::IsUsedBlock(c, region.data()));
}

TEST(Tlsf, TooSmallRegionIsRefused)
{
    unsigned char tiny[64];
    EXPECT_EQ(tlsf::Create(tiny, sizeof(tiny)), nullptr);
    EXPECT_EQ(tlsf::Create(nullptr, 1 << 20), nullptr);
}
