/*
 * The tests read byte ranges from opened archives and compare them with the original content, for
 * stored, LZ4 and LZMA blocks, from one thread and from several. They also look into the reader's
 * cache of decoded blocks to see when a copy is made, moved forward, reused or dropped. The last
 * tests follow the open count: ReadHeader and Acquire open the file, and the last Release closes
 * it and empties the cache.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "ArchiveTestSupport.h"
#include "files/archive/ArchiveFileSource.h"
#include "files/archive/ArchiveWriter.h"
#include "files/vfs/FileSystem.h"
#include "support/LogCapture.h"

using namespace archivetest;

namespace
{
// The result is cut to the number of bytes the reader reports, so a short read shows as a shorter
// vector and a failed one as an empty vector. The success flag is handed out separately through
// ok.
std::vector<uint8_t> ReadRange(ArchiveStorageReader* reader, uint64_t offset, uint64_t count, bool* ok = nullptr)
{
    std::vector<uint8_t> out(static_cast<size_t>(count));
    uint64_t got = 0;
    bool result = reader->Read(offset, count, out.data(), &got);
    if (ok)
        *ok = result;
    out.resize(size_t(got));
    return out;
}

// There is no clamping: offset + count must stay within v, so callers reduce the count themselves
// near the end of the content.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, uint64_t offset, uint64_t count)
{
    return std::vector<uint8_t>(v.begin() + long(offset), v.begin() + long(offset + count));
}
} // namespace

TEST(ArchiveStorageReader, ReadsAcrossBlocksForEachBlockCodec)
{
    std::vector<uint8_t> content = MakeData(600000, 21);
    for (int codec : {kCompressionNone, kCompressionLz4, kCompressionLz4HC})
    {
        ArchiveWriterOptions options;
        options.blockCompression = codec;
        options.blockSize = 65536;
        TolvaFSArchiveWriter writer(options);
        writer.AddFile("data.bin", content.data(), content.size());
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.Write(bytes));
        ReaderHolder h;
        int result;
        h.reader = OpenReader(bytes, &result);
        ASSERT_EQ(result, 0);
        // 600000 / 65536 is a little over 9, so there are nine full blocks and a last one of 10176
        // bytes.
        ASSERT_EQ(h.reader->GetBlocks().size(), 10u);
        EXPECT_EQ(h.reader->GetStreamSize(), content.size());

        // A fixed seed per codec makes the offsets the same on every run, so a failure can be
        // repeated.
        std::mt19937 rng(static_cast<uint32_t>(codec));
        for (int i = 0; i < 60; ++i)
        {
            uint64_t offset = rng() % content.size();
            // Up to 200000 bytes can touch five blocks: the tail of one, three whole ones and the
            // start of a fifth.
            uint64_t count = 1 + rng() % 200000;
            // A read that runs past the end is shortened, not refused, so the expected count is
            // cut to what is left.
            uint64_t expected = std::min<uint64_t>(count, content.size() - offset);
            std::vector<uint8_t> out = ReadRange(h.reader, offset, count);
            ASSERT_EQ(out.size(), expected) << codec << " at " << offset;
            ASSERT_EQ(out, Slice(content, offset, expected)) << codec << " at " << offset;
        }
        // Stored blocks are read in place; compressed ones through the cache.
        if (codec == kCompressionNone)
            EXPECT_EQ(h.reader->GetCachedBlockCount(), 0u);
        else
            EXPECT_GE(h.reader->GetCachedBlockCount(), 1u);
    }
}

TEST(ArchiveStorageReader, ReadsAtAndNearTheEndOfTheStream)
{
    std::vector<uint8_t> content = MakeData(100000, 22);
    TolvaFSArchiveWriter writer;
    writer.AddFile("a", content.data(), content.size());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Write(bytes));
    ReaderHolder h;
    int result;
    h.reader = OpenReader(bytes, &result);
    ASSERT_EQ(result, 0);
    // Starts as true so that the false below has to come from the read itself.
    bool ok = true;
    EXPECT_TRUE(ReadRange(h.reader, content.size(), 10, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ReadRange(h.reader, content.size() + 1000, 10, &ok).empty());
    EXPECT_FALSE(ok);
    // 100 bytes are asked for and 7 are left. A partial read counts as success, while one that
    // starts exactly at the end, as above, fails.
    std::vector<uint8_t> tail = ReadRange(h.reader, content.size() - 7, 100, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(tail, Slice(content, content.size() - 7, 7));
    // An archive without blocks has nothing to read.
    TolvaFSArchiveWriter empty;
    std::vector<uint8_t> emptyBytes;
    ASSERT_TRUE(empty.Write(emptyBytes));
    ReaderHolder e;
    e.reader = OpenReader(emptyBytes, &result);
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(ReadRange(e.reader, 0, 1, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST(ArchiveStorageReader, EqualSizesAreCopiedWithoutDecodingAndUnknownTypesFail)
{
    std::vector<uint8_t> raw = MakeData(5000, 23);
    struct Case
    {
        uint16_t flags;
        bool readable;
        const char* message;
    };
    // The last entry adds the streamed flag to type 5. Its message must still say 5, so the flag
    // bits are masked off before the type is reported.
    const Case cases[] = {
        {kCompressionLzma, true, nullptr}, // equal sizes: raw copy even though the type is LZMA
        {kCompressionLz4, true, nullptr},
        {4, false, "Decompressing this format (4) is not supported on this platform."},
        {5, false, "Decompressing this format (5) is not supported on this platform."},
        {63, false, "Decompressing this format (63) is not supported on this platform."},
        {5 | kStorageBlockStreamed, false, "Decompressing this format (5) is not supported on this platform."},
    };
    for (const Case& c : cases)
    {
        TolvaFSArchiveWriter writer;
        // The same length is given as uncompressed and stored size, and the bytes were never
        // encoded. The readable cases therefore succeed only if the reader copies them without
        // calling a decoder.
        writer.AddEncodedBlock(uint32_t(raw.size()), raw.data(), raw.size(), c.flags);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.Write(bytes));
        ReaderHolder h;
        int result;
        h.reader = OpenReader(bytes, &result);
        // An unsupported type in a block does not stop the archive from opening, unlike an
        // unsupported type for the blocks-info. It is noticed when the block is read.
        ASSERT_EQ(result, 0) << c.flags;
        LogCapture log;
        bool ok = false;
        std::vector<uint8_t> out = ReadRange(h.reader, 100, 1000, &ok);
        EXPECT_EQ(ok, c.readable) << c.flags;
        if (c.readable)
            EXPECT_EQ(out, Slice(raw, 100, 1000));
        else
            EXPECT_GE(log.Count(c.message), 1u) << log.Text();
    }
}

TEST(ArchiveStorageReader, DamagedCompressedBlockFailsTheRead)
{
    std::vector<uint8_t> content = MakeData(50000, 24);
    Lz4Compressor compressor;
    std::vector<uint8_t> packed(compressor.GetCompressBound(content.size()));
    // Passed in as the room available and changed by Compress to the bytes written, so packed is
    // cut to it afterwards.
    size_t packedSize = packed.size();
    ASSERT_TRUE(compressor.Compress(content.data(), content.size(), packed.data(), &packedSize));
    packed.resize(packedSize);
    packed[packed.size() / 2] ^= 0xFF;
    // Shortened before the block is added, so the block table records the real stored size and the
    // archive still opens. The damage shows only when the block is decoded.
    packed.resize(packed.size() - 10);
    TolvaFSArchiveWriter writer;
    writer.AddEncodedBlock(uint32_t(content.size()), packed.data(), packed.size(), kCompressionLz4);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Write(bytes));
    ReaderHolder h;
    int result;
    h.reader = OpenReader(bytes, &result);
    ASSERT_EQ(result, 0);
    bool ok = true;
    // The flipped byte is in the middle, yet even the first 100 bytes are refused: a block that is
    // not streamed has to decode completely before any of it is handed out.
    EXPECT_TRUE(ReadRange(h.reader, 0, 100, &ok).empty());
    EXPECT_FALSE(ok);
    // The failed copy is given back and can serve the next block load.
    auto snapshot = h.reader->GetCacheSnapshot();
    ASSERT_EQ(snapshot.size(), 1u);
    // This index marks a copy that holds no block, so later reads cannot mistake the failed result
    // for valid data.
    EXPECT_EQ(snapshot[0].blockIndex, 0xFFFFFFFFu);
}

// Each test gets a fresh archive with one streamed LZMA block of 300000 bytes, opened and with an
// empty cache. If an ASSERT in SetUp fails, gtest skips the test body, so the tests can rely on an
// open reader.
class StreamedLzmaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        content = MakeData(300000, 25);
        // Blocks of this format hold LZMA data without its length field, as the block table
        // already gives the uncompressed size, so the field is removed from the tool's output.
        std::vector<uint8_t> encoded = WithoutLzmaLength(XzLzma(dir, content));
        ASSERT_FALSE(encoded.empty()) << "the xz tool did not run";
        TolvaFSArchiveWriter writer;
        writer.AddEncodedBlock(uint32_t(content.size()), encoded.data(), encoded.size(),
                               uint16_t(kCompressionLzma | uint32_t(kStorageBlockStreamed)));
        writer.AddNode("big.bin", 0, content.size(), 0);
        ASSERT_TRUE(writer.Write(bytes));
        int result;
        h.reader = OpenReader(bytes, &result);
        ASSERT_EQ(result, 0);
    }
    TempDir dir;
    std::vector<uint8_t> content;
    std::vector<uint8_t> bytes;
    // Declared last and so destroyed first: the reader goes away while the bytes and the temporary
    // directory still exist.
    ReaderHolder h;
};

TEST_F(StreamedLzmaTest, DecodesIn64KiBWindows)
{
    EXPECT_EQ(ReadRange(h.reader, 0, 100), Slice(content, 0, 100));
    auto snapshot = h.reader->GetCacheSnapshot();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0].windowStart, 0u);
    EXPECT_EQ(snapshot[0].dataLength, 65536u);

    // Reading on moves the same copy's window forward one window at a time.
    EXPECT_EQ(ReadRange(h.reader, 100, 140000), Slice(content, 100, 140000));
    snapshot = h.reader->GetCacheSnapshot();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0].windowStart, 131072u);
    EXPECT_EQ(snapshot[0].dataLength, 65536u);

    // To the end: the last window is what is left of the block.
    EXPECT_EQ(ReadRange(h.reader, 140100, content.size()), Slice(content, 140100, content.size() - 140100));
    snapshot = h.reader->GetCacheSnapshot();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0].windowStart, 262144u);
    EXPECT_EQ(snapshot[0].dataLength, content.size() - 262144u);

    // A read before the current window decodes the block again from its start; the old
    // copy is free, so it is reused.
    EXPECT_EQ(ReadRange(h.reader, 1000, 10), Slice(content, 1000, 10));
    snapshot = h.reader->GetCacheSnapshot();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0].windowStart, 0u);
}

// The two threads read separate ranges of the same block, 0 to 120000 and 150000 to 270000, in 40
// steps each. One shared window would be pulled back and forth between them, so the reader may
// keep a copy for each.
TEST_F(StreamedLzmaTest, TwoThreadsReadingDifferentOffsetsGetTheirOwnCopies)
{
    std::vector<uint8_t> outA, outB;
    std::atomic<int> ready{0};
    auto worker = [&](uint64_t start, std::vector<uint8_t>& out) {
        ready.fetch_add(1);
        // Both threads wait here until the other has started, which makes it likely that their
        // reads overlap.
        while (ready.load() < 2)
            std::this_thread::yield();
        for (uint64_t offset = start; offset < start + 120000; offset += 3000)
        {
            std::vector<uint8_t> piece = ReadRange(h.reader, offset, 3000);
            out.insert(out.end(), piece.begin(), piece.end());
        }
    };
    std::thread a(worker, 0, std::ref(outA));
    std::thread b(worker, 150000, std::ref(outB));
    a.join();
    b.join();
    EXPECT_EQ(outA, Slice(content, 0, 120000));
    EXPECT_EQ(outB, Slice(content, 150000, 120000));
    // The count depends on timing. If the reads happen not to overlap, one copy can serve both
    // threads, so 1 is as valid as 2.
    EXPECT_GE(h.reader->GetCachedBlockCount(), 1u);
    EXPECT_LE(h.reader->GetCachedBlockCount(), 2u);

    // Once both readers are done their copies are idle: a read that needs a fresh start takes
    // one of them instead of growing the cache.
    h.reader->Release();
    ASSERT_TRUE(h.reader->Acquire());
    ReadRange(h.reader, 0, 10);
    ReadRange(h.reader, 200000, 10); // beyond the first copy's window: decoded again from the start
    auto snapshot = h.reader->GetCacheSnapshot();
    ASSERT_EQ(snapshot.size(), 1u);
    // 200000 lies in the fourth window, which starts at 3 * 65536.
    EXPECT_EQ(snapshot[0].windowStart, 196608u);
}

TEST(ArchiveStorageReader, ParallelReadsOfCompressedBlocksAgree)
{
    std::vector<uint8_t> content = MakeData(1 << 20, 26);
    ArchiveWriterOptions options;
    // Gives 32 blocks for 1 MiB of content. A read of up to 70000 bytes can touch four of them, so
    // the threads often want the same blocks.
    options.blockSize = 32768;
    TolvaFSArchiveWriter writer(options);
    writer.AddFile("a", content.data(), content.size());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Write(bytes));
    ReaderHolder h;
    int result;
    h.reader = OpenReader(bytes, &result);
    ASSERT_EQ(result, 0);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The loop variable t is captured by value because it changes while the thread runs.
        // Everything else is shared by reference, which is fine because all threads are joined
        // before the locals go away.
        threads.emplace_back([&, t] {
            std::mt19937 rng(static_cast<uint32_t>(t));
            for (int i = 0; i < 150; ++i)
            {
                uint64_t offset = rng() % content.size();
                uint64_t count = 1 + rng() % 70000;
                uint64_t expected = std::min<uint64_t>(count, content.size() - offset);
                // Mismatches are only counted here, and the check is made once on the main thread
                // after the joins.
                if (ReadRange(h.reader, offset, count) != Slice(content, offset, expected))
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(h.reader->GetCachedBlockCount(), 8u); // at most two copies per reading thread
}

TEST(ArchiveStorageReader, WebArchiveSkipsTheLzmaLengthAndFindsItsDirectoryWhileReading)
{
    TempDir dir;
    std::vector<OldArchiveFile> files = {{"level0", MakeData(90000, 27)}, {"readme.txt", MakeData(500, 28)}};
    std::vector<uint8_t> data = BuildOldArchiveData(files);
    std::vector<uint8_t> lzma = XzLzma(dir, data);
    // An LZMA file starts with 5 bytes of properties and an 8-byte length, 13 in all. Anything not
    // longer than that holds no data.
    ASSERT_GT(lzma.size(), 13u) << "the xz tool did not run";
    std::vector<uint8_t> bytes = WriteOldFormatArchive("TolvaWeb", 3, lzma, uint32_t(data.size()));
    ReaderHolder h;
    int result;
    h.reader = OpenReader(bytes, &result);
    ASSERT_EQ(result, 0);
    EXPECT_STREQ(h.reader->GetHeader().signature.c_str(), "TolvaWeb");
    EXPECT_TRUE(h.reader->SkipsLzmaLengthField());
    ASSERT_EQ(h.reader->GetBlocks().size(), 1u);
    // The 8 bytes of the length field are left out of the block's size, since the reader skips
    // them.
    EXPECT_EQ(h.reader->GetBlocks()[0].compressedSize, lzma.size() - 8);
    EXPECT_EQ(h.reader->GetBlocks()[0].flags, 0x41);
    // The directory is part of the compressed data in this format, so opening the archive does not
    // reveal it. A TolvaRaw archive, whose data is stored, knows its directory right after
    // opening.
    EXPECT_FALSE(h.reader->IsDirectoryKnown());
    EXPECT_TRUE(h.reader->GetNodes().empty());

    // Read in small pieces from the start: the directory is found once its bytes are in.
    std::vector<uint8_t> all;
    // Pieces of 7 bytes split the directory over several reads, so the reader has to collect its
    // bytes before it can parse them. The last piece is shortened at the end of the data.
    for (uint64_t offset = 0; offset < data.size(); offset += 7)
    {
        std::vector<uint8_t> piece = ReadRange(h.reader, offset, 7);
        all.insert(all.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(all, data);
    EXPECT_TRUE(h.reader->IsDirectoryKnown());
    ASSERT_EQ(h.reader->GetNodes().size(), 2u);
    EXPECT_STREQ(h.reader->GetNodes()[1].path.c_str(), "readme.txt");
    EXPECT_EQ(h.reader->GetNodes()[0].flags, 4u);
    EXPECT_EQ(ReadRange(h.reader, h.reader->GetNodes()[1].offset, 500), files[1].bytes);
}

TEST(ArchiveStorageReader, WebArchiveReadFarIntoTheStreamDoesNotFillTheGap)
{
    TempDir dir;
    std::vector<OldArchiveFile> files = {{"level0", MakeData(200000, 29)}};
    std::vector<uint8_t> data = BuildOldArchiveData(files);
    std::vector<uint8_t> bytes = WriteOldFormatArchive("TolvaWeb", 5, XzLzma(dir, data), uint32_t(data.size()));
    ReaderHolder h;
    int result;
    h.reader = OpenReader(bytes, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadRange(h.reader, 150000, 100), Slice(data, 150000, 100));
    EXPECT_FALSE(h.reader->IsDirectoryKnown());
    // The directory is found only when the stream is read from its start. For a single file, 30
    // bytes are enough to complete it.
    EXPECT_EQ(ReadRange(h.reader, 0, 30), Slice(data, 0, 30));
    EXPECT_TRUE(h.reader->IsDirectoryKnown());
}

TEST(ArchiveStorageReader, FailedOpenLeavesTheOpenCountAlone)
{
    CreateFileSystem();
    TempDir dir;
    std::string missing = dir.File("missing.tolva3d");
    LogCapture log;
    ReaderHolder h;
    h.reader = TOLVA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    // A file that cannot be opened gives -1 like a bad header, but logs a different message, which
    // the next checks tell apart.
    EXPECT_EQ(h.reader->ReadHeader(missing.c_str(), CreateArchiveFileSource(missing.c_str()), 0, true), -1);
    std::string expected = "Unable to open archive file: " + missing;
    EXPECT_EQ(log.Count(expected), 1u) << log.Text();
    EXPECT_EQ(log.Count("Unable to read header"), 0u);
    EXPECT_EQ(h.reader->GetOpenCount(), 0);
    // Acquire tries to open the file again instead of remembering the failure, so the message is
    // logged a second time and the count stays at 0.
    EXPECT_FALSE(h.reader->Acquire());
    EXPECT_EQ(h.reader->GetOpenCount(), 0);
    EXPECT_EQ(log.Count(expected), 2u);

    // Once the file is there, the next user opens it for real.
    TolvaFSArchiveWriter writer;
    std::vector<uint8_t> content = MakeData(1000, 30);
    writer.AddFile("a", content.data(), content.size());
    ASSERT_TRUE(writer.WriteToFile(missing.c_str()));
    // The same reader object is used, with the source it was given while the file was still
    // missing. No second ReadHeader is needed to open it.
    ASSERT_TRUE(h.reader->Acquire());
    EXPECT_EQ(h.reader->GetOpenCount(), 1);
    h.reader->Release();
    EXPECT_EQ(h.reader->GetOpenCount(), 0);
}

TEST(ArchiveStorageReader, LastReleaseClosesTheFileAndEmptiesTheCache)
{
    CreateFileSystem();
    TempDir dir;
    std::string path = dir.File("data.tolva3d");
    std::vector<uint8_t> content = MakeData(300000, 31);
    TolvaFSArchiveWriter writer;
    writer.AddFile("a", content.data(), content.size());
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    ReaderHolder h;
    h.reader = TOLVA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    ASSERT_EQ(h.reader->ReadHeader(path.c_str(), CreateArchiveFileSource(path.c_str()), 0, true), 0);
    // The successful ReadHeader counts as the first use, so the Acquire below raises the count to
    // 2 and two Releases are needed to close the file.
    EXPECT_EQ(h.reader->GetOpenCount(), 1);
    ASSERT_TRUE(h.reader->Acquire());
    EXPECT_EQ(ReadRange(h.reader, 200000, 1000), Slice(content, 200000, 1000));
    EXPECT_EQ(h.reader->GetCachedBlockCount(), 1u);
    h.reader->Release();
    // One user is left, so the decoded block stays in the cache.
    EXPECT_EQ(h.reader->GetCachedBlockCount(), 1u);
    h.reader->Release();
    EXPECT_EQ(h.reader->GetOpenCount(), 0);
    EXPECT_EQ(h.reader->GetCachedBlockCount(), 0u);
    bool ok = true;
    // Reading does not reopen the file by itself; after the last Release a new Acquire has to come
    // first.
    EXPECT_TRUE(ReadRange(h.reader, 0, 10, &ok).empty()); // the file is closed
    EXPECT_FALSE(ok);
    h.reader->Release(); // one too many does not go below zero
    EXPECT_EQ(h.reader->GetOpenCount(), 0);
}
