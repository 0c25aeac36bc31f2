/*
 * Tests one buffer class in its three uses: a growing recording, a ring shared by one writer and
 * one reader thread, and a read-only view of existing bytes. In the ring, written data becomes
 * visible to the reader only after WriteSubmitData, and space becomes free for the writer only
 * after ReadReleaseData. The streaming calls do both by themselves and store the size in front of
 * the data. Offsets inside the buffer are separate from the published positions, which keep
 * counting across wraps in 32 bits. Both sides must use the same sizes, alignment and chunk, or
 * they would wrap at different places.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/threads/Thread.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "support/LogCapture.h"

namespace
{
const size_t kMiB = 1024 * 1024;

// Repeatable pseudo-random bytes from a xorshift generator: equal size and seed give equal data. A
// zero state would produce only zeros, and the + 1 keeps seed 0 away from it.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> data(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = uint8_t(x);
    }
    return data;
}
}

TEST(ThreadedStreamBuffer, StreamingChunksTakeWholeWordsAndHonourAlignment)
{
    struct Case
    {
        size_t size;
        size_t alignment;
        size_t chunk;
        size_t endPosition;
    };
    // Each end position starts with 4 bytes for the stored size. For 20 bytes at alignment 16 the
    // data starts at 16 and takes 32, ending at 48. A size of 0 adds neither padding nor data, so
    // it ends at 4.
    const Case cases[] = {
        {3, 1, 64, 4 + 4},       // a 3-byte chunk takes 4 bytes
        {3, 4, 64, 4 + 4},
        {3, 16, 64, 16 + 16},    // starts at the next multiple of 16, takes 16
        {20, 16, 64, 16 + 32},
        {10, 1, 4, 4 + 4 + 4 + 4}, // chunks of 4, 4 and 2 (2 takes 4)
        {0, 16, 64, 4},
    };
    for (const Case& c : cases)
    {
        ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
        std::vector<uint8_t> data = Pattern(c.size, 1);
        ASSERT_TRUE(buffer.WriteStreamingData(data.data(), c.size, c.alignment, c.chunk));
        EXPECT_EQ(buffer.GetRecordedSize(), c.endPosition) << c.size << " " << c.alignment;

        ThreadedStreamBuffer reader;
        reader.CreateOverExternalBuffer(const_cast<void*>(buffer.GetReadData()), buffer.GetRecordedSize());
        // The extra byte catches a read that copies the rounded-up size: 3 bytes occupy 4 in the
        // buffer, yet only 3 may reach the caller.
        std::vector<uint8_t> out(c.size + 1, 0xEE);
        ASSERT_TRUE(reader.ReadStreamingData(out.data(), c.size, c.alignment, c.chunk));
        EXPECT_EQ(0, memcmp(out.data(), data.data(), c.size));
        EXPECT_EQ(out[c.size], 0xEE);
        // The reader must consume the same padding as the writer produced, or the next item would
        // be read from the wrong place.
        EXPECT_EQ(reader.GetReadPosition(), c.endPosition);
    }
}

TEST(ThreadedStreamBuffer, RecordingBufferGrowsTo4096ThenDoubles)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    EXPECT_EQ(buffer.GetBufferSize(), 0u);
    std::vector<uint8_t> data = Pattern(6000, 2);
    ASSERT_TRUE(buffer.WriteData(data.data(), 100));
    EXPECT_EQ(buffer.GetBufferSize(), 4096u);
    // 100 + 3996 = 4096 fills the buffer exactly, which must not make it grow.
    ASSERT_TRUE(buffer.WriteData(data.data() + 100, 3996));
    EXPECT_EQ(buffer.GetBufferSize(), 4096u);
    // Byte 4097 is the first that does not fit, so the size doubles to 8192.
    ASSERT_TRUE(buffer.WriteData(data.data() + 4096, 1));
    EXPECT_EQ(buffer.GetBufferSize(), 8192u);
    EXPECT_EQ(buffer.GetRecordedSize(), 4097u);
    EXPECT_EQ(0, memcmp(buffer.GetReadData(), data.data(), 4097));
    // One write larger than twice the size grows to exactly what it needs.
    std::vector<uint8_t> big(20000, 7);
    ASSERT_TRUE(buffer.WriteData(big.data(), big.size()));
    // Doubling 8192 gives 16384, which is less than the 24097 bytes needed, so the needed size is
    // used.
    EXPECT_EQ(buffer.GetBufferSize(), 4097u + 20000u);
    buffer.ResetWriting();
    EXPECT_EQ(buffer.GetRecordedSize(), 0u);
    EXPECT_EQ(buffer.GetWriterPublishedPosition(), 0u);
}

TEST(ThreadedStreamBuffer, WrapsOnlyWhenTheRangeWouldPassTheEndAndBothSidesSkipTheTail)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 64, kMemThread);
    std::vector<uint8_t> data = Pattern(64, 3);
    // Every later position in this test follows from this first step: 40 bytes written, published,
    // read and released.
    ASSERT_TRUE(ring.WriteData(data.data(), 40));
    ring.WriteSubmitData();
    std::vector<uint8_t> out(64);
    ASSERT_TRUE(ring.ReadData(out.data(), 40));
    ring.ReadReleaseData();
    EXPECT_EQ(0, memcmp(out.data(), data.data(), 40));

    // 24 bytes fit exactly up to the end: no wrap.
    ASSERT_TRUE(ring.WriteData(data.data(), 24));
    // The position stays at 64 instead of turning to 0, because the wrap is decided by the next
    // range and not by reaching the end.
    EXPECT_EQ(ring.GetWritePosition(), 64u);
    ring.WriteSubmitData();
    ASSERT_TRUE(ring.ReadData(out.data(), 24));
    EXPECT_EQ(ring.GetReadPosition(), 64u);
    ring.ReadReleaseData();

    // Now 8 bytes from position 64 pass the end: both sides wrap to 0.
    ASSERT_TRUE(ring.WriteData(data.data() + 8, 8));
    EXPECT_EQ(ring.GetWritePosition(), 8u);
    ring.WriteSubmitData();
    // The published position counts on past the end, while the write position is the offset in the
    // buffer: 72 here against 8.
    EXPECT_EQ(ring.GetWriterPublishedPosition(), 64u + 8u);
    ASSERT_TRUE(ring.ReadData(out.data(), 8));
    EXPECT_EQ(ring.GetReadPosition(), 8u);
    EXPECT_EQ(0, memcmp(out.data(), data.data() + 8, 8));

    // With a partial tail: position 8 + 50 = 58, then 8 bytes skip 58..64. The writer may
    // be one buffer ahead of the reader (released up to 72), so 128 + 8 is just allowed.
    ring.ReadReleaseData();
    ASSERT_TRUE(ring.WriteData(data.data(), 50));
    // 58 + 8 = 66 passes 64, so this write skips the last 6 bytes and starts at 0.
    ASSERT_TRUE(ring.WriteData(data.data() + 50, 8));
    EXPECT_EQ(ring.GetWritePosition(), 8u);
    ring.WriteSubmitData();
    // Counted from 72: 50 bytes make 122, the 6 skipped ones 128, and the last 8 bring it to 136.
    EXPECT_EQ(ring.GetWriterPublishedPosition(), 128u + 8u);
    // The two reads repeat the sizes of the writes. A single read of 58 from position 8 would pass
    // the end and wrap at once, away from the data.
    ASSERT_TRUE(ring.ReadData(out.data(), 50));
    ASSERT_TRUE(ring.ReadData(out.data() + 50, 8));
    EXPECT_EQ(ring.GetReadPosition(), 8u);
    EXPECT_EQ(0, memcmp(out.data(), data.data(), 58));
}

TEST(ThreadedStreamBuffer, WriterAFullBufferAheadWaitsForTheReader)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kMiB, kMemThread);
    std::vector<uint8_t> data = Pattern(kMiB, 4);
    // Fills the whole ring without blocking, as the reader has not fallen more than one buffer
    // behind.
    ASSERT_TRUE(ring.WriteData(data.data(), kMiB));
    ring.WriteSubmitData();
    std::atomic<bool> wrote{false};
    std::thread writer([&] {
        uint32_t word = 0xABCD1234u;
        ring.WriteData(&word, 4); // needs the reader to release the first bytes
        ring.WriteSubmitData();
        wrote.store(true);
    });
    // Gives the writer time to finish if it wrongly does not wait.
    Thread::Sleep(0.05);
    EXPECT_FALSE(wrote.load());
    std::vector<uint8_t> out(kMiB);
    // Reading alone does not free the space; the writer continues after the release that follows.
    ASSERT_TRUE(ring.ReadData(out.data(), kMiB));
    ring.ReadReleaseData();
    uint32_t word = 0;
    ASSERT_TRUE(ring.ReadData(&word, 4)); // waits for the writer's publish if needed
    writer.join();
    EXPECT_TRUE(wrote.load());
    EXPECT_EQ(word, 0xABCD1234u);
    EXPECT_EQ(0, memcmp(out.data(), data.data(), kMiB));
}

TEST(ThreadedStreamBuffer, ReaderAtTheWritersPositionWaitsForAPublish)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kMiB, kMemThread);
    std::atomic<bool> read{false};
    uint64_t value = 0;
    std::thread reader([&] {
        // The ring is still empty, so this blocks. The plain variable can be read by the test
        // after the join.
        value = ring.ReadValueType<uint64_t>();
        ring.ReadReleaseData();
        read.store(true);
    });
    uint64_t written = 0x0123456789ABCDEFull;
    ASSERT_TRUE(ring.WriteValueType(written));
    Thread::Sleep(0.05);
    EXPECT_FALSE(read.load()); // written but not published
    ring.WriteSubmitData();
    reader.join();
    EXPECT_EQ(value, written);
}

namespace
{
// Sends the blocks through the ring with a writer thread while the caller reads. Two threads are
// needed as soon as a block is larger than the ring, since one thread would wait for itself.
// Without verify the reader passes null, which consumes the data without copying it.
void StreamBlocksThroughRing(ThreadedStreamBuffer& ring, const std::vector<std::vector<uint8_t>>& blocks, size_t alignment, size_t chunk,
                             bool verify)
{
    std::thread writer([&] {
        for (const std::vector<uint8_t>& block : blocks)
            EXPECT_TRUE(ring.WriteStreamingData(block.data(), block.size(), alignment, chunk));
    });
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& block : blocks)
    {
        // Cleared for each block, so bytes left from the previous one cannot pass the comparison.
        out.assign(block.size(), 0);
        EXPECT_TRUE(ring.ReadStreamingData(verify ? out.data() : nullptr, block.size(), alignment, chunk));
        if (verify)
        {
            EXPECT_EQ(0, memcmp(out.data(), block.data(), block.size()));
        }
    }
    writer.join();
}
}

TEST(ThreadedStreamBuffer, FiveMebibytesThroughAOneMebibyteRingByteForByte)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kMiB, kMemThread);
    // The sizes that are not multiples of 16 end in a partial chunk, and the next block then has
    // to find its own aligned start.
    std::vector<std::vector<uint8_t>> blocks{Pattern(5 * kMiB, 5), Pattern(12345, 6), Pattern(5 * kMiB + 3, 7)};
    EXPECT_EQ(ring.GetHalfCapacity(), 512 * 1024u);
    StreamBlocksThroughRing(ring, blocks, 16, ring.GetHalfCapacity(), true);
    // Equal positions mean that the reader has released everything the writer published, padding
    // included.
    EXPECT_EQ(ring.GetReaderPublishedPosition(), ring.GetWriterPublishedPosition());
}

TEST(ThreadedStreamBuffer, PositionsSurviveThe32BitWrap)
{
    // Start just below 4 GiB so the absolute positions wrap during the transfer.
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kMiB, kMemThread);
    // This is 2^32 - 3 MiB + 6, so the positions pass zero inside the first 4 MiB block. The odd 6
    // makes the transfer start off a 4-byte boundary.
    const uint32_t start = 0xFFFFFFFFu - uint32_t(3 * kMiB) + 7;
    ring.SetStartPosition(start);
    std::vector<std::vector<uint8_t>> blocks{Pattern(4 * kMiB, 8), Pattern(4 * kMiB + 1, 9), Pattern(100, 10)};
    StreamBlocksThroughRing(ring, blocks, 4, 256 * 1024, true);
    uint32_t published = ring.GetWriterPublishedPosition();
    // The unsigned position is smaller than where it began although about 8 MiB were added.
    EXPECT_LT(published, start); // wrapped past zero
    EXPECT_EQ(ring.GetReaderPublishedPosition(), published);
}

TEST(ThreadedStreamBuffer, SoakPastFourGibibytesWithoutAStall)
{
#if defined(TOLVA_SANITIZE_BUILD)
    // Sanitizers check every copied byte; the wrap itself is covered above.
    const uint64_t total = 512ull * kMiB;
#else
    const uint64_t total = 4ull * 1024 * kMiB + 256 * kMiB;
#endif
    const size_t blockSize = 64 * kMiB;
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kMiB, kMemThread);
    std::vector<uint8_t> block = Pattern(blockSize, 11);
    // Rounds up to whole blocks. The full run is 4352 MiB, which makes 68 blocks of 64 MiB.
    const uint64_t blocks = (total + blockSize - 1) / blockSize;
    std::thread writer([&] {
        for (uint64_t i = 0; i < blocks; ++i)
        {
            // Both threads use this block: the writer changes byte 0 alone, and the reader
            // compares from byte 1 on, so they do not touch the same byte. The marker is checked
            // in the reader's own copy.
            block[0] = uint8_t(i); // a marker the reader checks
            ring.WriteStreamingData(block.data(), blockSize, 64, ring.GetHalfCapacity());
        }
    });
    uint64_t streamed = 0;
    std::vector<uint8_t> sample(blockSize);
    for (uint64_t i = 0; i < blocks; ++i)
    {
        // Every 16th block is read in full and checked; the others are skipped unread.
        if (i % 16 == 0)
        {
            EXPECT_TRUE(ring.ReadStreamingData(sample.data(), blockSize, 64, kMiB / 2));
            EXPECT_EQ(sample[0], uint8_t(i));
            // Starts at 1 because the writer may already have put the next marker into byte 0.
            EXPECT_EQ(0, memcmp(sample.data() + 1, block.data() + 1, blockSize - 1));
        }
        else
        {
            EXPECT_TRUE(ring.ReadStreamingData(nullptr, blockSize, 64, kMiB / 2));
        }
        streamed += blockSize;
    }
    writer.join();
    EXPECT_GE(streamed, total);
    // Blocks skipped with null must advance and release the ring just like those that were copied.
    EXPECT_EQ(ring.GetReaderPublishedPosition(), ring.GetWriterPublishedPosition());
}

TEST(ThreadedStreamBuffer, RangesThatCanNeverFitAreRefused)
{
    LogCapture capture;
    {
        ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 64, kMemThread);
        std::vector<uint8_t> data(100);
        // One byte more than the ring holds could wait forever for space, so it is refused at once
        // instead of blocking.
        EXPECT_FALSE(ring.WriteData(data.data(), 65));
        EXPECT_TRUE(capture.Contains("ThreadedStreamBuffer: a write of 65 bytes can never fit a buffer of 64 bytes"));
        EXPECT_FALSE(ring.ReadData(data.data(), 65));
        EXPECT_TRUE(capture.Contains("ThreadedStreamBuffer: a read of 65 bytes can never fit a buffer of 64 bytes"));
        // A chunk that with its alignment padding is larger than the ring.
        EXPECT_FALSE(ring.WriteStreamingData(data.data(), 100, 4, 80));
    }
    {
        uint8_t external[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        ThreadedStreamBuffer reader;
        reader.CreateOverExternalBuffer(external, sizeof(external));
        // The bytes 1, 2, 3, 4 give this number on a little-endian machine.
        EXPECT_EQ(reader.ReadValueType<uint32_t>(), 0x04030201u);
        uint8_t out[8];
        // 4 bytes are consumed already, so 4 + 8 = 12 passes the end at 8. In this mode no writer
        // could add more, so the read fails rather than waits.
        EXPECT_FALSE(reader.ReadData(out, 8));
        EXPECT_TRUE(capture.Contains("ThreadedStreamBuffer: read of 8 bytes at 4 passes the end of the data (8)"));
        EXPECT_FALSE(reader.WriteData(out, 1));
        EXPECT_TRUE(capture.Contains("ThreadedStreamBuffer: write to a buffer that is not open for writing"));
    }
    {
        ThreadedStreamBuffer buffer;
        buffer.CreateEmpty(kMemThread);
        // The limit is 1 GiB, and one byte above it is the smallest size that must be refused.
        EXPECT_FALSE(buffer.Create(ThreadedStreamBuffer::kModeThreaded, ThreadedStreamBuffer::kMaxBufferSize + 1));
        EXPECT_TRUE(capture.Contains("ThreadedStreamBuffer: buffer size 1073741825 is above the limit of 1073741824 bytes"));
        ThreadedStreamBuffer recording(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
        uint8_t byte = 0;
        // A recording has no writer thread to wait for, so an empty one fails instead of blocking.
        EXPECT_FALSE(recording.ReadData(&byte, 1)); // nothing recorded yet
        EXPECT_FALSE(recording.WriteStreamingData(&byte, 1, 3, 0));
        EXPECT_TRUE(capture.Contains("ThreadedStreamBuffer: streaming alignment 3 is not a power of two"));
    }
}

TEST(ThreadedStreamBuffer, StreamingReadOfAnotherSizeIsRefused)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    std::vector<uint8_t> data = Pattern(40, 12);
    ASSERT_TRUE(buffer.WriteStreamingData(data.data(), 40, 4, 16));
    ThreadedStreamBuffer reader;
    reader.CreateOverExternalBuffer(const_cast<void*>(buffer.GetReadData()), buffer.GetRecordedSize());
    LogCapture capture;
    std::vector<uint8_t> out(64);
    // The size stored with the data is compared with the one requested, as a different size would
    // split into other chunks and lose the position.
    EXPECT_FALSE(reader.ReadStreamingData(out.data(), 41, 4, 16));
    EXPECT_TRUE(capture.Contains("ThreadedStreamBuffer: streaming read of 41 bytes where 40 were written"));
}

TEST(ThreadedStreamBuffer, ResetToEmptyLeavesAnEmptyReader)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256, kMemThread);
    buffer.ResetToEmpty();
    EXPECT_EQ(buffer.GetMode(), ThreadedStreamBuffer::kModeReadOnly);
    EXPECT_EQ(buffer.GetReadData(), nullptr);
    EXPECT_EQ(buffer.GetBufferSize(), 0u);
    // Usable again afterwards.
    ASSERT_TRUE(buffer.Create(ThreadedStreamBuffer::kModeThreaded, 128));
    uint32_t word = 77;
    ASSERT_TRUE(buffer.WriteValueType(word));
    // Needed before the read below: reader and writer are the same thread here, so waiting for an
    // unpublished word would not end.
    buffer.WriteSubmitData();
    EXPECT_EQ(buffer.ReadValueType<uint32_t>(), 77u);
}

namespace
{
// The hooks are plain functions: they reach the ring and their counts through these.
ThreadedStreamBuffer* gHookRing = nullptr;
// Calls counted since the last reset, compared with gUsefulSpins to decide what the spin hook
// answers.
int gSpinCalls = 0;
int gUsefulSpins = 0;
std::vector<int> gIdleCalls;

int CountSpin()
{
    ++gSpinCalls;
    // The first gUsefulSpins calls report useful work and all later ones report none. With 3,
    // calls 1 to 3 return 1.
    return gSpinCalls <= gUsefulSpins ? 1 : 0;
}

// Called with 1 just before the reader sleeps: the write published here wakes it at once.
void PublishWhenTheReaderSleeps(int sleeping)
{
    gIdleCalls.push_back(sleeping);
    // The hook runs on the reader's own thread, so the test needs no second one. Publishing only
    // for 1 avoids another write when the hook is told of the wake-up.
    if (sleeping == 1)
    {
        gHookRing->WriteValueType<uint32_t>(0x5EEDu);
        gHookRing->WriteSubmitData();
    }
}
}

// A spin hook that did useful work restarts the spin count; once the spinning is over the
// reader announces its sleep to the idle hook (1), sleeps, and tells it when it woke (0).
TEST(ThreadedStreamBuffer, ReaderSpinHookRestartsTheSpinAndIdleHookBracketsTheSleep)
{
    const int usefulSpins[] = {0, 3};
    for (int useful : usefulSpins)
    {
        ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 256, kMemThread);
        // The pointer and counters must be set before the read, because the hooks run inside it.
        gHookRing = &ring;
        gSpinCalls = 0;
        gUsefulSpins = useful;
        gIdleCalls.clear();
        ring.SetReaderSpinHook(&CountSpin);
        ring.SetReaderIdleHook(&PublishWhenTheReaderSleeps);
        // The ring is empty, so this call spins, runs out of spins and sleeps until the idle
        // hook's write arrives.
        EXPECT_EQ(ring.ReadValueType<uint32_t>(), 0x5EEDu) << useful;
        // Each useful spin starts a full count again: 10000 idle spins follow the last one.
        EXPECT_EQ(gSpinCalls, 10000 + useful) << useful;
        EXPECT_EQ(gIdleCalls, (std::vector<int>{1, 0})) << useful;
        // The ring ends with this loop turn, so the pointer must not outlive it.
        gHookRing = nullptr;
    }
}
