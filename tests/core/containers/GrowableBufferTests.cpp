/*
 * Checks that GrowableBuffer copies its whole state into separate storage, grows by a fixed rule
 * and survives a refused allocation. Writes append at the end of the used bytes, and BufferText
 * turns just those bytes into a string for comparison, leaving out spare capacity.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/containers/GrowableBuffer.h"
#include "support/LogCapture.h"

namespace
{
std::string BufferText(const GrowableBuffer& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

TEST(GrowableBuffer, CopyTakesTheCapacityUsedBytesLabelAndFurtherWord)
{
    GrowableBuffer source(kMemTest);
    source.Reserve(100);
    source.Write("commands", 8);
    source.set_extra(77);
    GrowableBuffer copy(source);
    EXPECT_EQ(copy.label(), kMemTest);
    EXPECT_EQ(copy.capacity(), 100u);
    EXPECT_EQ(copy.extra(), 77u);
    EXPECT_EQ(BufferText(copy), "commands");
    EXPECT_NE(copy.data(), source.data()) << "a copy has storage of its own";
    // Storage is expected on a 64-byte boundary, for copies too.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.data()) % 64, 0u);

    GrowableBuffer assigned(kMemDefault);
    // Gives the target bytes and a label of its own, so the assignment has to replace both.
    assigned.Write("old", 3);
    assigned = source;
    EXPECT_EQ(BufferText(assigned), "commands");
    EXPECT_EQ(assigned.label(), kMemTest);
    EXPECT_EQ(assigned.extra(), 77u);
}

TEST(GrowableBuffer, WritesGrowByDoublingOrToTheNeededSize)
{
    GrowableBuffer b(kMemTest);
    b.Write("abcd", 4);
    EXPECT_EQ(b.capacity(), 4u);
    b.Write("e", 1);
    EXPECT_EQ(b.capacity(), 8u);
    // The 5 bytes in use plus 15 need 20; doubling 8 gives only 16, so the needed size wins.
    b.Write("fghijklmnopqrst", 15);
    EXPECT_EQ(b.capacity(), 20u);
    EXPECT_EQ(BufferText(b), "abcdefghijklmnopqrst");
}

// A block the memory manager refuses (here a size it reports as an overflow) leaves the
// buffer as it was: the written bytes stay readable and later writes still land.
TEST(GrowableBuffer, RefusedGrowthKeepsTheWrittenBytes)
{
    GrowableBuffer b(kMemTest);
    b.Write("abc", 3);
    LogCapture capture;
    b.Reserve(SIZE_MAX - 8);
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 1u);
    EXPECT_EQ(b.capacity(), 3u);
    ASSERT_NE(b.data(), nullptr);
    EXPECT_EQ(BufferText(b), "abc");
    // Five bytes exceed the capacity of 3, so this write has to allocate successfully after the
    // refusal.
    b.Write("de", 2);
    EXPECT_EQ(BufferText(b), "abcde");
}
}
