/*
 * Checks that CachedReader and CachedWriter move values and spans correctly over storage that is
 * handed out in blocks. A cursor is bound to a cacher by InitRead or InitWrite, locks the block it
 * works in, moves on to other blocks as needed, and is finished by End or CompleteWriting. The
 * same reader runs over a byte array, a list of memory blocks and a file, so the tests compare its
 * results with a known byte pattern. Reads past the window give zeros and are reported once per
 * InitRead, under the name the cacher gives itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../FilesTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "files/async/AsyncReadManager.h"
#include "files/cache/FileCacherRead.h"
#include "files/vfs/DirectoryUtility.h"
#include "serialize/cache/CachedReader.h"
#include "serialize/cache/CachedWriter.h"
#include "serialize/cache/MemoryCacher.h"
#include "support/LogCapture.h"

namespace
{
// The name in the message comes from the cacher, so this text fits MemoryCacheReader only; block
// lists report 'none' and files report their path.
const char* const kCorrupt = "The file 'MemoryStream' is corrupted! Remove it and launch tolva again!\n[Position out of bounds!]";

CacheByteArray Pattern(size_t size)
{
    CacheByteArray bytes(size);
    // The second term keeps the pattern from repeating every 256 bytes, so a read from the wrong
    // block shows up. Byte 0 is 0, while byte 256 is 1 instead of 0 again.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 31 + (i >> 8));
    return bytes;
}

// Memory blocks that record the cursor's calls.
class CountingBlocks : public MemoryCacherReadBlocks
{
public:
    CountingBlocks(uint8_t** blocks, uint64_t length, uint64_t blockSize) : MemoryCacherReadBlocks(blocks, length, blockSize) {}
    void DirectRead(void* buffer, uint64_t position, uint64_t size) override
    {
        directReads.push_back({position, size});
        // Locks requested while the base class serves a direct read are kept out of the list,
        // which leaves only those the cursor asked for itself.
        inDirectRead = true;
        MemoryCacherReadBlocks::DirectRead(buffer, position, size);
        inDirectRead = false;
    }
    void LockCacheBlock(int32_t block, uint8_t** start, uint8_t** end) override
    {
        if (!inDirectRead)
            locked.push_back(block);
        MemoryCacherReadBlocks::LockCacheBlock(block, start, end);
    }
    // Position and size of each direct read, in call order.
    std::vector<std::pair<uint64_t, uint64_t>> directReads;
    // Block numbers in the order they were locked; a block locked twice appears twice.
    std::vector<int32_t> locked;
    bool inDirectRead = false;
};
}

TEST(CachedReader, AValueAcrossABlockBoundary)
{
    const CacheByteArray bytes = Pattern(1000);
    MemoryCacheReader cacher(bytes);
    CachedReader reader;
    reader.InitRead(cacher, 0, bytes.size());
    // The value takes bytes 254 to 257, two on each side of the boundary at 256.
    reader.Skip(254);
    uint32_t value = 0;
    reader.Read(value);
    uint32_t expected;
    memcpy(&expected, bytes.data() + 254, 4);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(reader.GetPosition(), 258u);

    uint64_t wide = 0;
    // ReadAt takes a position in the whole array and moves the cursor there, forwards or
    // backwards. This value covers 508 to 515 and crosses 512; the next one goes back to 10, which
    // is why End gives 10 + 2 = 12.
    reader.ReadAt(wide, 508);
    uint64_t expectedWide;
    memcpy(&expectedWide, bytes.data() + 508, 8);
    EXPECT_EQ(wide, expectedWide);
    uint16_t small = 0;
    reader.ReadAt(small, 10);
    EXPECT_EQ(small, uint16_t(bytes[10] | (bytes[11] << 8)));
    EXPECT_EQ(reader.End(), 12u);
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(cacher.LockCount(), 0) << "every locked block was unlocked";
}

namespace
{
template<typename T>
void ReadAndCompare(CachedReader& reader, const CacheByteArray& bytes, uint64_t& position, bool& inBounds)
{
    T value;
    // Filling the value first shows whether a failed read really writes zeros or just leaves the
    // variable alone.
    memset(&value, 0xAB, sizeof(T));
    reader.Read(value);
    uint8_t expected[sizeof(T)] = {};
    // Once a value has not fitted, the flag stays false, and later values must be zero even if
    // they are small enough for the bytes left. With 2 bytes left, a 4-byte read fails and a
    // 1-byte read after it gives zero as well, while the position stays put.
    inBounds = inBounds && position + sizeof(T) <= bytes.size();
    if (inBounds)
    {
        memcpy(expected, bytes.data() + position, sizeof(T));
        position += sizeof(T);
    }
    // Compared as bytes: the value's bits arrive unchanged whatever they mean as a T.
    EXPECT_EQ(0, memcmp(expected, &value, sizeof(T))) << "a " << sizeof(T) << "-byte value before " << position;
    EXPECT_EQ(position, reader.GetPosition());
}
} // namespace

// Runs of values of mixed sizes through the inline read: values inside a block, values that
// cross into the next block, and past the end of the window zeros with the cursor left where
// the window ends (the out-of-bounds report comes once).
TEST(CachedReader, MixedRunsAcrossBlocksMatchTheBytes)
{
    const CacheByteArray bytes = Pattern(kMemoryCacheBlockSize * 4 + 13);
    // The last start puts the first byte 3 before the block end, so the 4-byte value that follows
    // has 2 bytes in each block.
    for (const uint64_t start : {uint64_t(0), uint64_t(1), uint64_t(kMemoryCacheBlockSize - 3)})
    {
        MemoryCacheReader cacher(bytes);
        CachedReader reader;
        reader.InitRead(cacher, start, bytes.size() - start);
        // Created anew for each start, so the single report expected below belongs to this run
        // alone.
        LogCapture capture;
        uint64_t position = start;
        bool inBounds = true;
        // Five values take 1 + 4 + 2 + 8 + 4 = 19 bytes, so 400 of them would need 1520. The array
        // has to stay shorter than that, or the run never passes its end. The odd step also shifts
        // the values against the block boundaries from round to round.
        for (int i = 0; i < 400; ++i)
        {
            switch (i % 5)
            {
            case 0: ReadAndCompare<uint8_t>(reader, bytes, position, inBounds); break;
            case 1: ReadAndCompare<uint32_t>(reader, bytes, position, inBounds); break;
            case 2: ReadAndCompare<uint16_t>(reader, bytes, position, inBounds); break;
            case 3: ReadAndCompare<uint64_t>(reader, bytes, position, inBounds); break;
            default: ReadAndCompare<float>(reader, bytes, position, inBounds); break;
            }
        }
        EXPECT_FALSE(inBounds) << "the run goes past the window";
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(1, capture.Count(kCorrupt));
        reader.End();
        EXPECT_EQ(cacher.LockCount(), 0);
    }
}

// The inline read takes the checked path for the last few bytes of every block; values there,
// values that straddle a boundary, blocks smaller than the widest value and windows that end
// inside a block all read their bytes, then zeros past the window. One reader serves every
// case, each after the previous one's End.
TEST(CachedReader, ValuesAtEveryBlockEndForSmallBlocks)
{
    CacheByteArray bytes = Pattern(203);
    CachedReader reader;
    for (const uint64_t blockSize : {uint64_t(4), uint64_t(8), uint64_t(12), uint64_t(20), uint64_t(256)})
    {
        std::vector<uint8_t*> blocks;
        // The blocks point into the pattern itself, so the array must outlive the cacher and must
        // not be resized. The last block may be short: with blocks of 20, the 203 bytes give ten
        // full blocks and one of 3 bytes.
        for (uint64_t at = 0; at < bytes.size(); at += blockSize)
            blocks.push_back(bytes.data() + at);
        MemoryCacherReadBlocks cacher(blocks.data(), bytes.size(), blockSize);
        // With blocks of 4 and a start of 3, the first value takes 3 to 6 and the 8-byte value
        // after it takes 7 to 14, which touches three blocks.
        for (const uint64_t start : {uint64_t(0), uint64_t(3), uint64_t(blockSize - 1)})
        {
            for (const uint64_t trim : {uint64_t(0), uint64_t(5)})
            {
                // With 5 bytes trimmed the window ends at 198. The bytes behind it still exist in
                // the blocks, but the reader has to give zeros for them.
                const uint64_t end = bytes.size() - trim;
                // The comparison takes its limit from the array size, so it gets a copy that ends
                // where the window does.
                const CacheByteArray window(bytes.begin(), bytes.begin() + int64_t(end));
                reader.InitRead(cacher, start, end - start);
                LogCapture capture;
                uint64_t position = start;
                bool inBounds = true;
                // Four values take 4 + 8 + 1 + 2 = 15 bytes, so 120 would need 450, more than the
                // longest window here.
                for (int i = 0; i < 120; ++i)
                {
                    switch (i % 4)
                    {
                    case 0: ReadAndCompare<uint32_t>(reader, window, position, inBounds); break;
                    case 1: ReadAndCompare<uint64_t>(reader, window, position, inBounds); break;
                    case 2: ReadAndCompare<uint8_t>(reader, window, position, inBounds); break;
                    default: ReadAndCompare<uint16_t>(reader, window, position, inBounds); break;
                    }
                }
                EXPECT_FALSE(inBounds) << "block " << blockSize << " start " << start << " end " << end;
                EXPECT_EQ(capture.Count("The file 'none' is corrupted! Remove it and launch tolva again!\n[Position out of bounds!]"), 1u) << "block " << blockSize << " start " << start << " end " << end;
                // End also releases the block still held, which has to happen before the next
                // InitRead reuses the reader.
                EXPECT_EQ(reader.End(), position) << "the cursor stopped where the window ran out";
            }
        }
    }
}

// Sequential values lock each block once, in order, and hold one block at a time.
TEST(CachedReader, SequentialValuesLockEachBlockOnceInOrder)
{
    CacheByteArray bytes = Pattern(60);
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += 12)
        blocks.push_back(bytes.data() + at);
    CountingBlocks cacher(blocks.data(), bytes.size(), 12);
    CachedReader reader;
    reader.InitRead(cacher, 0, bytes.size());
    // Each block holds three values and none straddles a boundary, so a repeated number in the
    // list would mean that a block was locked again without need.
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        uint32_t v = 0, e;
        reader.Read(v);
        memcpy(&e, bytes.data() + i, 4);
        EXPECT_EQ(v, e) << i;
    }
    EXPECT_EQ(cacher.locked, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(reader.End(), 60u);

    const CacheByteArray many = Pattern(kMemoryCacheBlockSize * 3);
    MemoryCacheReader counted(many);
    reader.InitRead(counted, 0, many.size());
    for (size_t i = 0; i < many.size(); i += 8)
    {
        uint64_t v;
        reader.Read(v);
        // The count stays at 1 when the cursor crosses into another block, so the old block must
        // be released; keeping it would make the count 2.
        EXPECT_EQ(counted.LockCount(), 1) << "one block locked at a time, at " << i;
    }
    reader.End();
    EXPECT_EQ(counted.LockCount(), 0);
}

TEST(CachedReader, OutOfBoundsReportsOnceAndYieldsZeros)
{
    const CacheByteArray bytes = Pattern(600);
    MemoryCacheReader cacher(bytes);
    CachedReader reader;
    LogCapture capture;
    reader.InitRead(cacher, 100, 300);  // window [100, 400)
    std::vector<uint8_t> all(300);
    // The window end is exclusive: 100 + 300 = 400 is still allowed, and only the next byte is out
    // of bounds.
    reader.Read(all.data(), 300);
    EXPECT_EQ(0, memcmp(all.data(), bytes.data() + 100, 300)) << "reading exactly up to the window end";
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(capture.Count(kCorrupt), 0u);

    uint8_t byte = 0xAA;
    // Byte 400 exists in the array of 600 but lies outside the window, so it is treated like the
    // end of the data.
    reader.Read(byte);
    EXPECT_EQ(byte, 0);
    EXPECT_TRUE(reader.IsOutOfBounds());
    uint32_t value = 0xFFFFFFFF;
    reader.ReadAt(value, 120);
    EXPECT_EQ(value, 0u) << "inside the window, but the file is already known to be corrupt";
    std::vector<uint8_t> span(700, 0xCC);
    // The whole destination is cleared, including the part larger than the window, so the caller
    // never sees its old contents.
    reader.ReadSpan(span.data(), span.size());
    EXPECT_TRUE(std::all_of(span.begin(), span.end(), [](uint8_t b) { return b == 0; }));
    reader.Skip(10);
    // Positions count from the start of the array, not of the window, so the cursor rests at 400
    // rather than 300.
    EXPECT_EQ(reader.End(), 400u) << "the cursor stopped moving";
    EXPECT_EQ(capture.Count(kCorrupt), 1u);

    // The out-of-bounds state belongs to the reader, not to the cacher. A new reader on the same
    // cacher starts clean and makes its own report, which raises the count to 2.
    CachedReader before;
    before.InitRead(cacher, 100, 300);
    uint32_t early = 1;
    before.ReadAt(early, 96);
    EXPECT_EQ(early, 0u) << "before the window start";
    EXPECT_EQ(capture.Count(kCorrupt), 2u);

    // Positions near the top of the range (a corrupt offset) must not wrap into the block.
    for (uint64_t position : {~uint64_t(0), ~uint64_t(0) - 2})
    {
        CachedReader top;
        top.InitRead(cacher, 0, 600);
        uint32_t v = 1;
        top.ReadAt(v, position);
        EXPECT_EQ(v, 0u) << position;
        EXPECT_TRUE(top.IsOutOfBounds()) << position;
    }
}

TEST(CachedReader, EmptyArrayReportsMemoryStream)
{
    const CacheByteArray empty;
    MemoryCacheReader cacher(empty);
    CachedReader reader;
    LogCapture capture;
    reader.InitRead(cacher, 0, 0);
    int32_t value = 7;
    // Even an empty window accepts a read: the value becomes zero and the report appears once, as
    // for any other read past the end.
    reader.Read(value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(capture.Count(kCorrupt), 1u);
    reader.End();
}

TEST(CachedReader, ReadSpanCopiesTheBlockRestThenWholeBlocksDirectly)
{
    const uint64_t kBlock = 7168;
    CacheByteArray bytes = Pattern(kBlock * 5);
    std::vector<uint8_t*> blocks;
    for (size_t i = 0; i < 5; ++i)
        blocks.push_back(bytes.data() + i * kBlock);
    CountingBlocks cacher(blocks.data(), bytes.size(), kBlock);
    CachedReader reader;
    reader.InitRead(cacher, 0, bytes.size());
    reader.Skip(100);
    // From position 100 the span needs 7168 - 100 = 7068 bytes of block 0, all 7168 of block 1 and
    // the last 5764 from block 2. Only the middle part covers a whole block, so it alone goes
    // through DirectRead and block 1 is not locked by the cursor.
    std::vector<uint8_t> out(20000);
    reader.ReadSpan(out.data(), out.size());
    EXPECT_EQ(0, memcmp(out.data(), bytes.data() + 100, out.size()));
    ASSERT_EQ(cacher.directReads.size(), 1u);
    EXPECT_EQ(cacher.directReads[0], (std::pair<uint64_t, uint64_t>{7168, 7168}));
    EXPECT_EQ(cacher.locked, (std::vector<int32_t>{0, 2})) << "7068 from block 0, 5764 from block 2";
    EXPECT_EQ(reader.GetPosition(), 20100u);
    EXPECT_EQ(reader.End(), 20100u);

    // A span that fits in the current block is one copy without any block change.
    CountingBlocks small(blocks.data(), bytes.size(), kBlock);
    // The window is 10 to 110 and the span ends at 60, well inside block 0.
    reader.InitRead(small, 10, 100);
    uint8_t few[50];
    reader.ReadSpan(few, sizeof(few));
    EXPECT_EQ(0, memcmp(few, bytes.data() + 10, sizeof(few)));
    EXPECT_TRUE(small.directReads.empty());
    EXPECT_EQ(small.locked.size(), 1u);
    reader.End();
}

TEST(CachedReader, AlignCountsFromTheBlockStart)
{
    const CacheByteArray bytes = Pattern(64);
    MemoryCacheReader cacher(bytes);
    CachedReader reader;
    reader.InitRead(cacher, 0, 64);
    // Align moves up to the next multiple of 4 and stays if it is already there: 0 stays 0, 1
    // becomes 4, and 4 stays 4 when called again.
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 0u);
    uint8_t b;
    reader.Read(b);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 4u);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 4u);
    reader.End();
}

TEST(CachedWriter, RoundTripThroughAGrowingArray)
{
    CacheByteArray array;
    MemoryCacheWriter cacher(array);
    CachedWriter writer;
    writer.InitWrite(cacher);
    // The argument's type sets how many bytes are written. The cast makes this one byte, where a
    // plain 1 would take four.
    writer.Write(uint8_t(1));
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 4u) << "three zero bytes";
    for (uint32_t i = 0; i < 100; ++i)
        writer.Write(i * 2654435761u);
    writer.Write(uint16_t(0xBEEF));
    // No padding is inserted without Align: the 2-byte value sits at 404 and this double starts at
    // 406.
    writer.Write(double(2.5));
    const CacheByteArray blob = Pattern(1000);
    writer.WriteSpan(blob.data(), blob.size());
    const uint64_t size = writer.GetPosition();
    EXPECT_EQ(size, 4u + 400 + 2 + 8 + 1000);
    // Only after this call may the array be used, since its size then matches the bytes written.
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(array.size(), size) << "exactly the bytes written, not whole blocks";
    EXPECT_EQ(array.capacity(), size);

    MemoryCacheReader readerCacher(array);
    CachedReader reader;
    reader.InitRead(readerCacher, 0, array.size());
    uint8_t first;
    reader.Read(first);
    EXPECT_EQ(first, 1);
    // The reader has to skip the same three padding bytes, because the stream holds no mark for
    // them.
    reader.Align();
    for (uint32_t i = 0; i < 100; ++i)
    {
        uint32_t v;
        reader.Read(v);
        ASSERT_EQ(v, i * 2654435761u) << i;
    }
    uint16_t tag;
    reader.Read(tag);
    EXPECT_EQ(tag, 0xBEEF);
    double d;
    reader.Read(d);
    EXPECT_EQ(d, 2.5);
    CacheByteArray back(1000);
    reader.ReadSpan(back.data(), back.size());
    EXPECT_EQ(back, blob);
    EXPECT_EQ(reader.End(), size);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedWriter, BlockWriterReadsBackThroughMemoryBlocks)
{
    BlockMemoryCacheWriter cacher(kMemTempAlloc);
    CachedWriter writer;
    writer.InitWrite(cacher);
    const CacheByteArray blob = Pattern(3000);
    // Pieces of 7 bytes do not divide the 256-byte blocks evenly, so some are split between two.
    // The last piece has only 4 bytes, since 428 * 7 = 2996.
    for (size_t i = 0; i < blob.size(); i += 7)
        writer.Write(blob.data() + i, std::min<size_t>(7, blob.size() - i));
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(cacher.GetFileLength(), 3000u);
    // Eleven full blocks hold 2816 bytes and a twelfth holds the remaining 184.
    EXPECT_EQ(cacher.BlockCount(), 3000u / 256 + 1);
    EXPECT_EQ(cacher.GetPathName(), "MemoryStream");

    // The reader works on the writer's own blocks, so the writer has to stay alive. The block size
    // must match the one used for writing, or positions would land in the wrong block.
    MemoryCacherReadBlocks blocks(cacher.Blocks(), cacher.GetFileLength(), 256);
    EXPECT_EQ(blocks.GetPathName(), "none");
    CachedReader reader;
    reader.InitRead(blocks, 0, 3000);
    CacheByteArray back(3000);
    reader.ReadSpan(back.data(), back.size());
    EXPECT_EQ(back, blob);
    reader.End();

    LogCapture capture;
    // The bytes lie in separate blocks, so there is no single address to give; the call logs this
    // and returns null.
    EXPECT_EQ(cacher.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(capture.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it"));
}

class FileCacherReadTest : public TempFolderTest
{
};

TEST_F(FileCacherReadTest, ReadsAFileInBlocks)
{
    // The file has 22004 bytes, so its fourth block is only partly filled with 500 bytes.
    const CacheByteArray bytes = Pattern(7168 * 3 + 500);
    WriteFile("data", std::string(bytes.begin(), bytes.end()));
    AsyncReadManager manager;
    for (bool readAhead : {false, true})
    {
        FileCacherRead cacher(kMemTempAlloc, "data", 7168, readAhead, &manager);
        EXPECT_EQ(cacher.GetFileLength(), bytes.size());
        // The file was opened by its bare name, yet the cacher reports the full path.
        EXPECT_EQ(cacher.GetPathName(), P("data"));
        CachedReader reader;
        reader.InitRead(cacher, 0, bytes.size());
        CacheByteArray back(bytes.size());
        for (size_t i = 0; i < back.size(); i += 4)
        {
            uint32_t v;
            reader.Read(v);
            memcpy(back.data() + i, &v, std::min<size_t>(4, back.size() - i));
        }
        EXPECT_EQ(back, bytes) << "read-ahead " << readAhead;
        EXPECT_FALSE(reader.IsOutOfBounds());
        reader.End();

        // Alternating between two neighbouring blocks does not re-read them.
        const uint32_t before = cacher.BlockReadCount();
        for (int i = 0; i < 10; ++i)
        {
            uint32_t v;
            reader.InitRead(cacher, 0, bytes.size());
            // The positions alternate between 7160 in block 0 and 7180 in block 1. Ending the read
            // each time must not discard the loaded blocks: at most two loads are allowed for the
            // ten reads.
            reader.ReadAt(v, 7160 + (i % 2) * 20);
            reader.End();
        }
        if (!readAhead)
        {
            EXPECT_LE(cacher.BlockReadCount() - before, 2u);
        }

        reader.InitRead(cacher, 0, bytes.size());
        reader.Skip(100);
        CacheByteArray span(20000);
        // The span again covers the rest of one block, a whole block and part of a third, this
        // time read from the file.
        reader.ReadSpan(span.data(), span.size());
        EXPECT_EQ(0, memcmp(span.data(), bytes.data() + 100, span.size()));
        reader.End();
    }
}

// Reads nested inside another (a placeholder read while the object referring to it is being
// read): they may lock the outer cursor's block and then others, and the outer cursor still
// reads its own block's bytes afterwards.
TEST_F(FileCacherReadTest, NestedReadsLeaveTheOuterCursorsBlockInPlace)
{
    const CacheByteArray bytes = Pattern(7168 * 4);
    WriteFile("data", std::string(bytes.begin(), bytes.end()));
    AsyncReadManager manager;
    // The position serves only to look up the expected bytes; the value is read wherever the
    // cursor stands, so the caller has to keep the two in step.
    const auto expectAt = [&bytes](CachedReader& reader, uint64_t position) {
        uint32_t v = 0, e = 0;
        reader.Read(v);
        memcpy(&e, bytes.data() + position, 4);
        EXPECT_EQ(v, e) << "at " << position;
    };
    for (bool readAhead : {false, true})
    {
        SCOPED_TRACE(readAhead ? "read-ahead" : "no read-ahead");
        FileCacherRead cacher(kMemTempAlloc, "data", 7168, readAhead, &manager);
        CachedReader outer;
        outer.InitRead(cacher, 0, bytes.size());
        outer.Skip(100);
        expectAt(outer, 100);
        // The first nested read shares the outer block; the next ones need other blocks.
        for (uint64_t position : {200u, 7168u * 2 + 8, 7168u * 3 + 8, 7168u + 8})
        {
            CachedReader inner;
            inner.InitRead(cacher, position, 64);
            expectAt(inner, position);
            inner.End();
        }
        expectAt(outer, 104);
        // The cursor goes from 108 to 7108, still below 7168, so the next value must come from the
        // block held since the first read.
        outer.Skip(7000);
        expectAt(outer, 7108);
        outer.End();
    }
}

// A file whose length is not a multiple of the value size: the values up to its end read its
// bytes (the last ones through the checked path), the one that would pass the end reads zeros
// and reports the file; the same reader then reads another file from the start.
TEST_F(FileCacherReadTest, ValuesUpToTheEndOfTheFileThenPastIt)
{
    const CacheByteArray bytes = Pattern(7168 * 2 + 6);
    WriteFile("odd", std::string(bytes.begin(), bytes.end()));
    const CacheByteArray other = Pattern(7168 + 8);
    // Written in reverse so that the files differ from their first byte on, 0 in one and 245 in
    // the other. Bytes left over from the first file would then fail the comparison.
    WriteFile("other", std::string(other.rbegin(), other.rend()));
    AsyncReadManager manager;
    CachedReader reader;
    FileCacherRead cacher(kMemTempAlloc, "odd", 7168, false, &manager);
    reader.InitRead(cacher, 0, bytes.size());
    LogCapture capture;
    uint64_t sum = 0, expected = 0;
    // The file has 14342 bytes, so 3585 values reach 14340 and leave two bytes for the tail.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        uint32_t v, e;
        reader.Read(v);
        memcpy(&e, bytes.data() + i, 4);
        sum += v;
        expected += e;
    }
    EXPECT_EQ(sum, expected);
    uint16_t tail = 0;
    reader.Read(tail);
    EXPECT_EQ(tail, uint16_t(bytes[bytes.size() - 2] | (bytes[bytes.size() - 1] << 8)));
    EXPECT_EQ(reader.GetPosition(), bytes.size());
    // Reading right up to the last byte is not an error; the report comes only with the next
    // value.
    EXPECT_EQ(capture.Count("is corrupted!"), 0u);
    uint32_t past = 0xFFFFFFFF;
    reader.Read(past);
    EXPECT_EQ(past, 0u);
    EXPECT_EQ(capture.Count("The file '" + P("odd") + "' is corrupted! Remove it and launch tolva again!\n[Position out of bounds!]"), 1u);
    EXPECT_EQ(reader.End(), bytes.size());

    FileCacherRead second(kMemTempAlloc, "other", 7168, false, &manager);
    // InitRead clears the out-of-bounds state of the previous file and binds the reader to the new
    // cacher.
    reader.InitRead(second, 0, other.size());
    EXPECT_FALSE(reader.IsOutOfBounds()) << "a new read starts in bounds";
    CacheByteArray back(other.size());
    for (size_t i = 0; i < back.size(); i += 8)
    {
        uint64_t v;
        reader.Read(v);
        memcpy(back.data() + i, &v, 8);
    }
    EXPECT_EQ(back, CacheByteArray(other.rbegin(), other.rend()));
    EXPECT_EQ(reader.End(), other.size());
    // The text matches a corruption report for either file, so a count of 1 shows that the second
    // read added none.
    EXPECT_EQ(capture.Count("is corrupted!"), 1u);
}

TEST_F(FileCacherReadTest, DirectReadPastTheEndIsReported)
{
    WriteFile("small", "0123456789");
    AsyncReadManager manager;
    FileCacherRead cacher(kMemTempAlloc, P("small"), 256, false, &manager);
    LogCapture capture;
    char buffer[8];
    memset(buffer, 'x', sizeof(buffer));
    // Only 10 - 6 = 4 bytes remain for a request of 8. The whole buffer is zeroed, including the
    // part the file could have filled, and the letters put in before prove that it was written.
    cacher.DirectRead(buffer, 6, 8);
    EXPECT_TRUE(capture.Contains("m_FileSize - position < size"));
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));
    EXPECT_EQ(cacher.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(capture.Contains("GetAddressOfMemory called on CacheReaderBase which does not support it"));

    // The bounds check keeps the cursor inside the file.
    CachedReader reader;
    // The window of 100 is longer than the file. The 8 bytes from 4 end at 12, inside the window
    // but past the file's 10 bytes, so the file length limits the read as well.
    reader.InitRead(cacher, 0, 100);
    uint64_t v = 1;
    reader.ReadAt(v, 4);
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(capture.Contains("The file '" + P("small") + "' is corrupted! Remove it and launch tolva again!\n[Position out of bounds!]"));
    reader.End();
}

TEST_F(FileCacherReadTest, ResourceImageHoldsTheWholeFile)
{
    WriteFile("res", "resource bytes");
    ResourceImage image(P("res"));
    EXPECT_EQ(image.Size(), 14u);
    // The length is passed explicitly because the image holds just the file's 14 bytes, with no
    // terminating zero counted.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.Data()), 14), "resource bytes");
    LogCapture capture;
    // A missing file gives an empty image without this message, which is kept for a file that has
    // a length but cannot be read in full.
    ResourceImage missing(P("missing"));
    EXPECT_EQ(missing.Size(), 0u);
    EXPECT_FALSE(capture.Contains("Resource image couldn't be loaded completely")) << "nothing to load";

    // A folder has a length but gives no bytes: the image keeps its zeroed block.
    ASSERT_TRUE(CreateDirectory(P("folder")));
    ResourceImage folder(P("folder"));
    // The check for zeros would pass on an empty range, so the size has to be known to be above
    // zero first.
    ASSERT_GT(folder.Size(), 0u);
    EXPECT_TRUE(capture.Contains("Resource image couldn't be loaded completely"));
    EXPECT_TRUE(std::all_of(folder.Data(), folder.Data() + folder.Size(), [](uint8_t b) { return b == 0; }));
}
