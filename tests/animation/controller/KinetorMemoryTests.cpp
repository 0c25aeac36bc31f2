/*
 * Exercises the block chain, the fixed-buffer allocator and the label allocator on their own, then
 * the array and pointer transfers that take their storage from a chain. Memory use is judged from
 * outside, either by the bytes charged to a label or by the chain's blocks and position. A chain
 * that still has a null head has opened no block, which is how the transfer tests prove that empty
 * or refused input costs nothing. Pointers handed out by a chain stay usable until Reset, so the
 * tests look at their data before calling it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "animation/controller/ControllerConstant.h"
#include "animation/controller/ControllerTestSupport.h"
#include "animation/controller/KinetorMemory.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "serialize/transfer/TransferUtility.h"
#include "support/LogCapture.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_test;

namespace
{
// A label with no allocator reads as 0, so the checks that expect growth would fail rather than
// pass by accident.
size_t LabelBytes(MemLabelId label)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocatorForLabel(label);
    return allocator != nullptr ? allocator->GetAllocatedMemorySize() : 0;
}

// Measures against the whole capacity, not the part handed out so far. A range that ends exactly
// at the end of the block still counts as inside.
bool Inside(const memory::ChainedAllocator::BlockHeader* block, const void* p, size_t size)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return b >= block->data && b + size <= block->data + block->capacity;
}
} // namespace

TEST(ChainedAllocator, BlocksOpenOnDemandAndOnlyTheCurrentOneServes)
{
    // Other users of the label may already hold memory, so later checks compare with this baseline
    // and not with 0.
    const size_t before = LabelBytes(kMemAnimation);
    {
        memory::ChainedAllocator chain(4096, kMemAnimation);
        EXPECT_EQ(chain.GetHead(), nullptr);

        // Only 10 bytes are asked for, but the block opens at the chain's own size of 4096.
        void* first = chain.Allocate(10, 4);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(chain.GetBlockCount(), 1u);
        EXPECT_EQ(chain.GetHead()->capacity, 4096u);
        EXPECT_TRUE(Inside(chain.GetHead(), first, 10));

        // 5000 bytes exceed the chain's 4096, so this needs a block of its own although the first
        // one is nearly empty.
        void* large = chain.Allocate(5000, 16);
        ASSERT_NE(large, nullptr);
        ASSERT_EQ(chain.GetBlockCount(), 2u);
        EXPECT_EQ(chain.GetCurrentBlock()->capacity, 5000u) << "a large request gets a block of exactly its size";
        // A block of exactly 5000 bytes has no room for padding in front of the data, so its start
        // must already be aligned.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 16, 0u);

        void* small = chain.Allocate(8, 8);
        ASSERT_NE(small, nullptr);
        ASSERT_EQ(chain.GetBlockCount(), 3u) << "the full block is current, so a further block opens";
        EXPECT_EQ(chain.GetCurrentBlock()->capacity, 4096u);
        EXPECT_TRUE(Inside(chain.GetCurrentBlock(), small, 8));

        // A zero-sized request answers the aligned position and does not advance.
        void* none = chain.Allocate(0, 16);
        // The current block holds 8 bytes, so both requests round up to offset 16 and get the same
        // address.
        void* next = chain.Allocate(4, 16);
        EXPECT_EQ(none, next);

        // After AddBlock the new block serves even though the previous one has room.
        chain.AddBlock(256);
        ASSERT_EQ(chain.GetBlockCount(), 4u);
        EXPECT_EQ(chain.GetCurrentBlock()->capacity, 256u);
        void* added = chain.Allocate(32, 16);
        EXPECT_TRUE(Inside(chain.GetCurrentBlock(), added, 32));
        // Block data starts on a 16-byte boundary, so the first allocation needs no padding.
        EXPECT_EQ(added, chain.GetCurrentBlock()->data);

        EXPECT_GT(LabelBytes(kMemAnimation), before);
        chain.Reset();
        EXPECT_EQ(chain.GetHead(), nullptr);
        EXPECT_EQ(chain.GetCurrentBlock(), nullptr);
        EXPECT_EQ(chain.GetCurrentPosition(), nullptr);
        EXPECT_EQ(LabelBytes(kMemAnimation), before) << "Reset gives every block back to the label";
    }
    // The destructor has now run on a chain that was already reset, and must not give the blocks
    // back a second time.
    EXPECT_EQ(LabelBytes(kMemAnimation), before);
}

TEST(ChainedAllocator, EmptyChainIgnoresZeroBlocksAndResets)
{
    const size_t before = LabelBytes(kMemAnimation);
    memory::ChainedAllocator chain(4096, kMemAnimation);
    // A size of 0 opens no block, so the chain stays as it was built.
    chain.AddBlock(0);
    EXPECT_EQ(chain.GetHead(), nullptr);
    chain.Reset();
    EXPECT_EQ(chain.GetHead(), nullptr);
    EXPECT_EQ(chain.GetCurrentPosition(), nullptr);
    EXPECT_EQ(LabelBytes(kMemAnimation), before);
    // AddBlock on an empty chain makes the block head and current.
    chain.AddBlock(100);
    EXPECT_EQ(chain.GetHead(), chain.GetCurrentBlock());
    EXPECT_EQ(chain.GetCurrentPosition(), chain.GetHead()->data);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(chain.GetHead()->data) % 16, 0u);
}

TEST(InPlaceAllocator, RefusesPastCapacityAndKeepsItsCursor)
{
    // The expected offsets below hold only if the buffer itself starts on a 16-byte boundary.
    alignas(16) uint8_t buffer[64];
    memory::InPlaceAllocator place(buffer, sizeof(buffer));
    void* a = place.Allocate(20, 4);
    EXPECT_EQ(a, buffer);
    // 20 bytes are used, so the cursor rounds up to 32 and ends at 48.
    void* b = place.Allocate(16, 16);
    EXPECT_EQ(b, buffer + 32);
    const uint8_t* cursor = place.GetCursor();
    // 16 of the 64 bytes are left, so 17 are refused. The cursor must stay at 48, or the exact fit
    // below would fail too.
    EXPECT_EQ(place.Allocate(17, 1), nullptr);
    EXPECT_EQ(place.GetCursor(), cursor);
    EXPECT_EQ(place.Allocate(16, 1), buffer + 48);
    // Padding counts as used: 20 + 12 + 16 + 16 = 64.
    EXPECT_EQ(place.GetUsedSize(), 64u);
}

TEST(KinetorAllocator, ChargesItsLabelAndAligns)
{
    const size_t before = LabelBytes(kMemAnimation);
    memory::KinetorAllocator allocator(kMemAnimation);
    void* p = allocator.Allocate(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    EXPECT_GT(LabelBytes(kMemAnimation), before);
    allocator.Deallocate(p);
    // Null is accepted and leaves the label's count alone.
    allocator.Deallocate(nullptr);
    EXPECT_EQ(LabelBytes(kMemAnimation), before);
}

TEST(BlobArray, EmptyArraysAllocateNothing)
{
    memory::ChainedAllocator chain(4096, kMemAnimation);
    ValueArrayConstant constant;
    // The wrapper works on the constant's own pointer and count, so the effects of resize are
    // checked on the constant.
    OffsetPtrArrayTransfer<ValueConstant> array(constant.m_ValueArray, constant.m_Count, &chain, "m_ValueArray", false);
    array.resize(0);
    EXPECT_TRUE(constant.m_ValueArray.IsNull());
    EXPECT_EQ(constant.m_Count, 0u);
    EXPECT_EQ(chain.GetHead(), nullptr);

    // Four zero bytes are a count of 0 with no elements after it.
    const std::vector<uint8_t> zeroCount(4, 0);
    ASSERT_TRUE(ReadFromBytes(constant, zeroCount, 0, kMemDefault, &chain));
    EXPECT_TRUE(constant.m_ValueArray.IsNull());
    EXPECT_EQ(chain.GetHead(), nullptr);
}

TEST(BlobArray, ReadingTwiceKeepsBothStoragesUntilReset)
{
    memory::ChainedAllocator chain(4096, kMemAnimation);
    ValueArrayConstant source;
    Fill(chain, source.m_ValueArray, source.m_Count, {ValueConstant{1, kFloatType, 0}, ValueConstant{2, kBoolType, 0}});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(source, bytes, 0, &chain));

    ValueArrayConstant target;
    ASSERT_TRUE(ReadFromBytes(target, bytes, 0, kMemDefault, &chain));
    const ValueConstant* first = target.m_ValueArray.Get();
    // Comparing positions makes sense only while both reads fit in the same 4096-byte block, as
    // these two small records do.
    const uint8_t* positionAfterFirst = chain.GetCurrentPosition();
    ASSERT_TRUE(ReadFromBytes(target, bytes, 0, kMemDefault, &chain));
    const ValueConstant* second = target.m_ValueArray.Get();
    // The chain frees nothing singly, so the second read takes new storage and the pointer moves
    // there.
    EXPECT_NE(first, second);
    EXPECT_GT(chain.GetCurrentPosition(), positionAfterFirst);
    // The first storage is still there, untouched.
    EXPECT_EQ(first[1].m_ID, 2u);
    EXPECT_EQ(second[1].m_ID, 2u);
    // Both arrays go here, so first and second must not be read afterwards.
    chain.Reset();
    EXPECT_EQ(chain.GetHead(), nullptr);
}

TEST(BlobArray, WritingANullPointerWritesADefaultRecordFromTheAllocator)
{
    memory::ChainedAllocator chain(4096, kMemAnimation);
    LayerConstant layer;
    ASSERT_TRUE(layer.m_SkeletonMask.IsNull());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(layer, bytes, 0, &chain));
    // Writing changes the source object: the null pointer now refers to a default record that
    // lives in the chain.
    ASSERT_FALSE(layer.m_SkeletonMask.IsNull());
    EXPECT_EQ(layer.m_SkeletonMask->m_Count, 0u);
    ASSERT_NE(chain.GetHead(), nullptr);
    EXPECT_TRUE(Inside(chain.GetHead(), layer.m_SkeletonMask.Get(), sizeof(SkeletonMask)));
    // Index, motion set, mask words, the mask's empty array, binding, mode, weight, two
    // bools and the alignment.
    EXPECT_EQ(bytes.size(), 4u + 4 + 12 + 4 + 4 + 4 + 4 + 4);
}

TEST(BlobArray, CountsThatCannotFitAreRefusedByBothReaders)
{
    memory::ChainedAllocator chain(4096, kMemAnimation);
    // A float array claiming 1000 elements over 8 bytes of data.
    std::vector<uint8_t> bytes = {0xE8, 0x03, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    // One object serves both passes, which works only because a refused read leaves its count and
    // pointer empty. The claimed 1000 floats would need 4000 bytes.
    Blend1dDataConstant data;
    TypeTree tree;
    GenerateTypeTree(data, tree);
    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting ? "converting" : "stream");
        LogCapture log;
        const bool read = converting ? ReadFromBytesConverting(data, tree, bytes, 0, kMemDefault, &chain)
                                     : ReadFromBytes(data, bytes, 0, kMemDefault, &chain);
        EXPECT_FALSE(read);
        EXPECT_TRUE(log.Contains("Corrupt animation data: array 'm_ChildThresholdArray' claims 1000 elements"));
        EXPECT_EQ(data.m_ChildCount, 0u);
        EXPECT_TRUE(data.m_ChildThresholdArray.IsNull());
        EXPECT_EQ(chain.GetHead(), nullptr) << "nothing was allocated for the count";
    }
}

TEST(BlobArray, WithoutAnAllocatorReadsFailInsteadOfAllocating)
{
    ValueArrayConstant source;
    memory::ChainedAllocator chain(4096, kMemAnimation);
    Fill(chain, source.m_ValueArray, source.m_Count, {ValueConstant{1, kFloatType, 0}});
    std::vector<uint8_t> bytes;
    // The filled array can be written without an allocator; only the read below has to find new
    // storage.
    ASSERT_TRUE(WriteToBytes(source, bytes));
    ValueArrayConstant target;
    LogCapture log;
    EXPECT_FALSE(ReadFromBytes(target, bytes));
    // The count stays 0 together with the null pointer, so nobody can index storage that was never
    // made.
    EXPECT_EQ(target.m_Count, 0u);
    EXPECT_TRUE(target.m_ValueArray.IsNull());
}
