/*
 * Checks slot handles with generations, reference-counted weak pointers, and the text forms of
 * 128-bit identifiers. A handle carries its slot index in the low 24 bits and a generation in the
 * top byte, and freeing and reusing a slot moves the generation on, so older handles stop
 * matching. The allocator tests therefore depend on the exact order of allocations and releases.
 * Weak pointers share one counted block that outlives its target until the last holder lets go.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/handles/GenerationalIndexAllocator.h"
#include "core/handles/Identifiers.h"
#include "core/handles/WeakPtrSharedData.h"
#include "support/LogCapture.h"

TEST(GenerationalIndexAllocator, FreshHandlesAndReuseBumpsGeneration)
{
    GenerationalIndexAllocator a(kMemDefault);
    EXPECT_EQ(0x01000001u, a.AllocateHandle());
    EXPECT_EQ(0x01000002u, a.AllocateHandle());
    EXPECT_TRUE(a.ReleaseHandle(0x01000001u));
    // Slot 1 is reused before a new slot is made, with its generation raised from 1 to 2, so the
    // first handle goes stale while slot 2 is unaffected.
    EXPECT_EQ(0x02000001u, a.AllocateHandle());
    EXPECT_FALSE(a.IsValidHandle(0x01000001u));
    EXPECT_TRUE(a.IsValidHandle(0x02000001u));
    EXPECT_TRUE(a.IsValidHandle(0x01000002u));
    // AllocateIndex draws from the same slots but returns the bare index without a generation.
    EXPECT_EQ(3u, a.AllocateIndex());
}

// The generation has 8 bits, so after 256 release and allocate rounds on one slot the first handle
// value returns. A handle is therefore distinct only within 256 reuses of its slot.
TEST(GenerationalIndexAllocator, GenerationWrapsAfter256Cycles)
{
    GenerationalIndexAllocator a(kMemDefault);
    const uint32_t first = a.AllocateHandle();
    uint32_t h = first;
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_TRUE(a.ReleaseHandle(h));
        h = a.AllocateHandle();
        // The freed slot is the only free one, so every round must land on index 1; otherwise the
        // generations would not add up on a single slot.
        ASSERT_EQ(1u, GenerationalIndexAllocator::IndexOf(h));
    }
    EXPECT_EQ(first, h);
}

TEST(GenerationalIndexAllocator, InvalidHandlesAreRejectedWithoutReadingOutOfRange)
{
    GenerationalIndexAllocator a(kMemDefault);
    // One allocation leaves just slots 0 and 1, so the indices tried below are either reserved or
    // past the end.
    a.AllocateHandle();
    EXPECT_FALSE(a.IsValidHandle(0));
    EXPECT_FALSE(a.IsValidHandle(0x00FFFFFFu)); // slot 0's content, but slot 0 is reserved
    EXPECT_FALSE(a.IsValidHandle(0x01000002u)); // beyond the slots
    EXPECT_FALSE(a.IsValidHandle(0x01ABCDEFu));
}

TEST(GenerationalIndexAllocator, DoubleReleaseIsRefusedAndFreeListStaysSound)
{
    GenerationalIndexAllocator a(kMemDefault);
    const uint32_t h1 = a.AllocateHandle();
    const uint32_t h2 = a.AllocateHandle();
    LogCapture log;
    EXPECT_TRUE(a.ReleaseHandle(h1));
    EXPECT_FALSE(a.ReleaseHandle(h1));
    // Releasing by index carries no generation, so the slot's own state must show that it is
    // already free.
    EXPECT_FALSE(a.ReleaseIndex(1));
    EXPECT_FALSE(a.ReleaseIndex(0));
    EXPECT_FALSE(a.ReleaseIndex(99));
    EXPECT_EQ(1u, log.Count("GenerationalIndexAllocator: release of handle 0x01000001 that is not allocated"));
    EXPECT_EQ(1u, log.Count("GenerationalIndexAllocator: release of index 1 that is not allocated"));
    EXPECT_EQ(1u, log.Count("GenerationalIndexAllocator: release of index 99 that is not allocated"));

    // Without the guard the slot would be handed out twice.
    const uint32_t n1 = a.AllocateHandle();
    const uint32_t n2 = a.AllocateHandle();
    EXPECT_NE(GenerationalIndexAllocator::IndexOf(n1), GenerationalIndexAllocator::IndexOf(n2));
    EXPECT_TRUE(a.IsValidHandle(h2));
    EXPECT_TRUE(a.IsValidHandle(n1));
    EXPECT_TRUE(a.IsValidHandle(n2));
}

TEST(GenerationalIndexAllocator, StaleHandleDoesNotReleaseTheSlotsNewOwner)
{
    GenerationalIndexAllocator a(kMemDefault);
    const uint32_t old = a.AllocateHandle();
    a.ReleaseHandle(old);
    const uint32_t now = a.AllocateHandle();
    LogCapture log;
    // Both handles name slot 1 but differ in generation, 1 against 2, so a release must compare
    // the whole handle and not just the index.
    EXPECT_FALSE(a.ReleaseHandle(old));
    EXPECT_TRUE(a.IsValidHandle(now));
}

TEST(GenerationalIndexAllocator, ReleaseAllMakesHighestIndexFirstFree)
{
    GenerationalIndexAllocator a(kMemDefault);
    for (int i = 0; i < 5; ++i)
        a.AllocateHandle();
    // Slot 2 is already free when everything is released, so it must not enter the free list a
    // second time.
    a.ReleaseIndex(2);
    a.ReleaseAll();
    EXPECT_EQ(5u, a.GetFirstFree());
    // A set drops duplicates, so six distinct indices prove that the five old slots were each
    // handed out once before slot 6 was added.
    std::set<uint32_t> indices;
    for (int i = 0; i < 6; ++i)
        indices.insert(GenerationalIndexAllocator::IndexOf(a.AllocateHandle()));
    EXPECT_EQ((std::set<uint32_t>{1, 2, 3, 4, 5, 6}), indices);
}

TEST(WeakPtrSharedData, LastHolderFreesAndTargetDeathClearsPointer)
{
    int target = 5;
    auto* data = WeakPtrSharedDataOf<int>::Create(kMemAudio, &target);
    // Create returns the block with one reference, held on behalf of the target; the two weak
    // pointers below bring it to 3.
    EXPECT_EQ(1, data->GetRefCount());
    EXPECT_EQ(kMemAudio, data->GetMemLabel());
    {
        WeakPtr<int> a(data);
        WeakPtr<int> b = a;
        EXPECT_EQ(3, data->GetRefCount());
        EXPECT_EQ(&target, b.Get());
        // Clears the pointer for all holders at once and gives up the target's own reference,
        // leaving 2. The block is freed when a and b go out of scope, so data must not be used
        // after that.
        data->TargetDestroyed();
        EXPECT_EQ(nullptr, a.Get());
        EXPECT_EQ(2, data->GetRefCount());
    }
}

TEST(Identifiers, GUIDText)
{
    // Each 32-bit word is written lowest hex digit first: 0xF in the third word puts its f at
    // position 16, and 0x12345678 reads 87654321.
    EXPECT_EQ("0000000000000000f000000000000000", GUIDToString(GUID(0, 0, 0xF, 0)));
    EXPECT_EQ("87654321000000000000000000000000", GUIDToString(GUID(0x12345678, 0, 0, 0)));
    GUID g;
    EXPECT_FALSE(g.IsValid());
    const GUID source(0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0xFFFFFFFF);
    ASSERT_TRUE(StringToGUID(GUIDToString(source).c_str(), g));
    EXPECT_EQ(source, g);
    // The failed parse also resets g, which held a valid value until now, so callers do not keep
    // the old identifier.
    EXPECT_FALSE(StringToGUID("123", g));
    EXPECT_FALSE(g.IsValid());
    // The length is right at 32 and just the last character is not a hex digit, so each digit must
    // be checked.
    EXPECT_FALSE(StringToGUID("0000000000000000f00000000000000g", g));
    EXPECT_EQ(0x12345678u ^ 0x9ABCDEF0u ^ 0x0F1E2D3Cu ^ 0xFFFFFFFFu, GUIDHash(source));
}

TEST(Identifiers, UUIDTextAndRandomUUIDs)
{
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    // Here each byte is written high digit first, unlike the words of a GUID.
    EXPECT_EQ("000102030405060708090a0b0c0d0e0f", UUIDToString(bytes));

    uint8_t a[16], b[16];
    CreateUUID(a);
    CreateUUID(b);
    EXPECT_NE(0, memcmp(a, b, 16));
    // Random UUIDs carry version 4 in the high half of byte 6 and the variant bits 10 at the top
    // of byte 8.
    EXPECT_EQ(0x40, a[6] & 0xF0);
    EXPECT_EQ(0x80, a[8] & 0xC0);
    EXPECT_EQ(32u, UUIDToString(a).size());
}
