/*
 * Covers a text builder that stores its text in fixed-size chunks, filled either by the append
 * calls or by writing straight into a window. Very small chunks make the text cross chunk borders,
 * and an impossible chunk size exercises the failure path.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/strings/ChunkedTextBuilder.h"
#include "support/LogCapture.h"

namespace
{
TEST(ChunkedTextBuilder, AppendsAcrossChunks)
{
    ChunkedTextBuilder builder(8, kMemTest);
    builder.Append("", 0);
    EXPECT_EQ(builder.GetChunkCount(), 0u);
    builder.Append("hello, ");
    builder.Append("chunked world");
    builder.AppendInt(-42);
    builder.Append(" ");
    builder.AppendUnsigned(4000000000u);
    std::string expected = "hello, chunked world-42 4000000000";
    EXPECT_EQ(builder.GetLength(), expected.size());
    // Rounds up: 34 characters in chunks of 8 need (34 + 7) / 8 = 5 chunks.
    EXPECT_EQ(builder.GetChunkCount(), (expected.size() + 7) / 8);
    EXPECT_EQ(builder.ToString().to_std(), expected);
    EXPECT_EQ(builder.ToString().get_memory_label(), kMemTest) << "the text keeps the builder's label";
}

TEST(ChunkedTextBuilder, WindowProtocol)
{
    ChunkedTextBuilder builder(4, kMemTest);
    ChunkedTextBuilder::Window w = builder.GetWindow();
    ASSERT_EQ(w.end - w.begin, 4);
    w.begin[0] = 'a';
    w.begin[1] = 'b';
    // The pointer passed back marks the end of what was written, so two of the four bytes remain
    // for the next window.
    builder.ReleaseWindow(w.begin + 2);
    w = builder.GetWindow();
    EXPECT_EQ(w.end - w.begin, 2);
    // "cd" fills the first chunk and "ef" opens the second.
    builder.Append("cdef");
    EXPECT_EQ(builder.ToString().to_std(), "abcdef");
    EXPECT_EQ(builder.GetChunkCount(), 2u);
}

// A chunk the memory manager cannot give (here a size it refuses as an overflow) leaves the
// builder empty and usable: no chunk without memory, no write through a null window.
TEST(ChunkedTextBuilder, ChunkThatCannotBeAllocatedDropsTheText)
{
    ChunkedTextBuilder builder(SIZE_MAX - 8, kMemTest);
    LogCapture capture;
    builder.Append("abc");
    builder.AppendInt(7);
    // Each append tries the allocation anew, hence one message per call.
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 2u);
    EXPECT_EQ(builder.GetChunkCount(), 0u);
    EXPECT_EQ(builder.GetLength(), 0u);
    EXPECT_EQ(builder.ToString().to_std(), "");
    ChunkedTextBuilder::Window w = builder.GetWindow();
    EXPECT_EQ(w.begin, w.end);
}
}
