/*
 * Checks the LZ4 and LZMA decoders against this program's own LZ4 encoders and against streams
 * made by the lz4 and xz tools, which must be installed. Round trips prove the output byte for
 * byte, while truncated, oversized and malformed input must be refused. Lengths are passed by
 * pointer: they carry the space or bytes offered into a call and the amount used or produced out
 * of it, so the tests set them again before reusing them. LZMA is also driven as a stream, where a
 * state is created, fed in pieces and released.
 */
#include <gtest/gtest.h>

#include <random>

#include "ArchiveTestSupport.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "files/archive/Decompressor.h"
#include "support/LogCapture.h"

using namespace archivetest;

// Walks a table of type numbers. Types 2 and 3 share one decoder, which reports itself as
// kCompressionLz4. Type 0 gives null silently, while the other types without a decoder give null
// and log exactly one error naming the number.
TEST(Decompressor, CreateDecompressorMapsTypesAndReportsUnsupportedOnes)
{
    struct Case
    {
        int type;
        int expectedType; // -1: no decoder
        const char* message;
    };
    const Case cases[] = {
        {0, -1, nullptr},
        {1, kCompressionLzma, nullptr},
        {2, kCompressionLz4, nullptr},
        {3, kCompressionLz4, nullptr},
        {4, -1, "Decompressing this format (4) is not supported on this platform."},
        {5, -1, "Decompressing this format (5) is not supported on this platform."},
        {63, -1, "Decompressing this format (63) is not supported on this platform."},
        {-1, -1, "Decompressing this format (-1) is not supported on this platform."},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the counts below from including messages of earlier
        // types.
        LogCapture log;
        IDecompressor* d = CreateDecompressor(c.type, kMemTest);
        if (c.expectedType < 0)
            EXPECT_EQ(d, nullptr) << c.type;
        else
        {
            ASSERT_NE(d, nullptr) << c.type;
            EXPECT_EQ(d->GetCompressionType(), c.expectedType);
        }
        // Runs for the null results as well, so destroying null has to be accepted.
        DestroyDecompressor(d, kMemTest);
        if (c.message)
        {
            EXPECT_EQ(log.Count(c.message), 1u) << log.Text();
            ASSERT_EQ(log.Levels().size(), 1u);
            EXPECT_EQ(log.Levels()[0], 0); // an error
        }
        else
        {
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
        }
    }
}

TEST(Decompressor, Lz4RoundTripsWithBothEncoders)
{
    std::vector<uint8_t> data = MakeData(200000, 7);
    for (bool high : {false, true})
    {
        Lz4Compressor compressor(high);
        EXPECT_EQ(compressor.GetCompressionType(), high ? kCompressionLz4HC : kCompressionLz4);
        std::vector<uint8_t> packed(compressor.GetCompressBound(data.size()));
        // Goes in as the capacity of the buffer and comes back as the packed size, which is what
        // the decoder must be given afterwards.
        size_t packedSize = packed.size();
        ASSERT_TRUE(compressor.Compress(data.data(), data.size(), packed.data(), &packedSize));
        ASSERT_LT(packedSize, data.size());

        Lz4Decompressor decompressor;
        std::vector<uint8_t> out(data.size());
        size_t sourceLength = packedSize, destinationLength = out.size();
        ASSERT_TRUE(decompressor.Decompress(packed.data(), &sourceLength, out.data(), &destinationLength));
        EXPECT_EQ(destinationLength, data.size());
        EXPECT_EQ(sourceLength, packedSize); // left as it was
        EXPECT_EQ(out, data);

        // Too small a destination, and damaged input, fail rather than overrun.
        destinationLength = data.size() / 2;
        EXPECT_FALSE(decompressor.Decompress(packed.data(), &sourceLength, out.data(), &destinationLength));
        // Keeps only the first third of the packed bytes. Both lengths are set again because the
        // previous call was given half the output space.
        std::vector<uint8_t> damaged(packed.begin(), packed.begin() + long(packedSize / 3));
        sourceLength = damaged.size();
        destinationLength = out.size();
        EXPECT_FALSE(decompressor.Decompress(damaged.data(), &sourceLength, out.data(), &destinationLength));
    }
}

// Lengths of 2^31 - 1 are claimed for 16-byte arrays, so the refusal has to come before any byte
// is read or written. The destination and then the source length is made too large, so that each
// check is exercised alone.
TEST(Decompressor, Lz4RefusesLengthsAboveItsLimitWithoutDecoding)
{
    Lz4Decompressor decompressor;
    // A valid LZ4 block: the token 0x10 announces one literal and no match, and 'a' is that
    // literal. The data itself therefore gives no reason to fail.
    uint8_t source[16] = {0x10, 'a'};
    uint8_t destination[16];
    size_t sourceLength = 2, destinationLength = 0x7FFFFFFF; // 2^31 - 1
    EXPECT_FALSE(decompressor.Decompress(source, &sourceLength, destination, &destinationLength));
    EXPECT_EQ(destinationLength, size_t(0x7FFFFFFF)); // untouched: nothing was decoded
    sourceLength = size_t(0x7FFFFFFF);
    destinationLength = sizeof(destination);
    EXPECT_FALSE(decompressor.Decompress(source, &sourceLength, destination, &destinationLength));

    Lz4Compressor compressor;
    size_t out = 16;
    EXPECT_FALSE(compressor.Compress(source, size_t(0x7FFFFFFF), destination, &out));
    // LZ4 works in one shot only here: asking for a stream state fails, and so does a streaming
    // call.
    void* state = nullptr;
    EXPECT_FALSE(decompressor.CreateStreamState(&state, 0));
    EXPECT_FALSE(decompressor.DecompressStream(nullptr, source, &sourceLength, destination, &out, true));
}

TEST(Decompressor, Lz4DecodesBlocksOfTheLz4Tool)
{
    TempDir dir;
    std::vector<uint8_t> data = MakeData(300000, 11);
    // Independent 64 KiB blocks, as the block codec decodes them one at a time.
    std::vector<uint8_t> frame = Lz4Tool(dir, data, {"-BI", "-B4", "--no-frame-crc"});
    ASSERT_FALSE(frame.empty()) << "the lz4 tool did not run";
    std::vector<Lz4FrameBlock> blocks;
    ASSERT_TRUE(ParseLz4Frame(frame, blocks));
    // 300000 bytes in blocks of 65536 make four full blocks and a last one of 37856.
    ASSERT_EQ(blocks.size(), 5u);
    Lz4Decompressor decompressor;
    std::vector<uint8_t> decoded;
    for (const Lz4FrameBlock& b : blocks)
    {
        // The tool stores a block as it is when compression does not shrink it. Those bytes are
        // already plain and must not go through the decoder.
        if (b.stored)
        {
            decoded.insert(decoded.end(), b.bytes.begin(), b.bytes.end());
            continue;
        }
        // Each block is offered a full 64 KiB. The last one fills less, so only destinationLength
        // bytes are appended.
        std::vector<uint8_t> out(65536);
        size_t sourceLength = b.bytes.size(), destinationLength = out.size();
        ASSERT_TRUE(decompressor.Decompress(b.bytes.data(), &sourceLength, out.data(), &destinationLength));
        decoded.insert(decoded.end(), out.begin(), out.begin() + long(destinationLength));
    }
    EXPECT_EQ(decoded, data);
}

// Gives each LZMA test the same 400000 bytes and their xz encoding without the length field. A
// fatal failure in SetUp keeps the test body from running, so a missing xz tool shows up as one
// clear message.
class LzmaDecompressorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = MakeData(400000, 3);
        stream = WithoutLzmaLength(XzLzma(dir, data));
        ASSERT_GT(stream.size(), 5u) << "the xz tool did not run";
    }
    TempDir dir;
    std::vector<uint8_t> data;
    std::vector<uint8_t> stream;
    LzmaDecompressor decompressor;
};

TEST_F(LzmaDecompressorTest, OneShotDecodesTheXzToolsOutput)
{
    std::vector<uint8_t> out(data.size());
    // Unlike the LZ4 decoder, this one changes sourceLength to the bytes it consumed. It stops
    // once the output is full, which leaves a few trailing bytes of the stream unread.
    size_t sourceLength = stream.size(), destinationLength = out.size();
    ASSERT_TRUE(decompressor.Decompress(stream.data(), &sourceLength, out.data(), &destinationLength));
    EXPECT_EQ(destinationLength, data.size());
    EXPECT_LE(sourceLength, stream.size());
    EXPECT_GT(sourceLength, stream.size() - 16); // all but the end mark
    EXPECT_EQ(out, data);
}

// Feeds the stream in random pieces, up to 5000 bytes in and 70000 out, so that input and output
// run out at unrelated points. The generator is seeded once outside the loop, so the rounds use
// different cuts but every run repeats them.
TEST_F(LzmaDecompressorTest, StreamDecodesInPiecesOfAnySize)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 3; ++round)
    {
        void* state = nullptr;
        ASSERT_TRUE(decompressor.CreateStreamState(&state, 0));
        std::vector<uint8_t> out;
        size_t in = 0;
        std::vector<uint8_t> window;
        while (out.size() < data.size())
        {
            size_t inPiece = std::min<size_t>(stream.size() - in, 1 + rng() % 5000);
            size_t outPiece = std::min<size_t>(data.size() - out.size(), 1 + rng() % 70000);
            window.resize(outPiece);
            size_t sourceLength = inPiece, destinationLength = outPiece;
            // True only when this call offers both the last of the input and room for the last of
            // the output. With 350000 bytes decoded, for example, outPiece must be the full
            // remaining 50000.
            bool finish = in + inPiece == stream.size() && out.size() + outPiece == data.size();
            ASSERT_TRUE(decompressor.DecompressStream(state, stream.data() + in, &sourceLength, window.data(),
                                                      &destinationLength, finish));
            // Once all input is consumed, a call that neither reads nor writes would repeat
            // forever, so it ends the test here.
            ASSERT_FALSE(sourceLength == 0 && destinationLength == 0 && in == stream.size());
            in += sourceLength;
            out.insert(out.end(), window.begin(), window.begin() + long(destinationLength));
        }
        EXPECT_EQ(out, data);
        // Reusing the state starts a new stream.
        if (round == 1)
        {
            // The state is already set when it is passed in again, and the single release below
            // covers it.
            ASSERT_TRUE(decompressor.CreateStreamState(&state, 0));
            out.clear();
        }
        decompressor.ReleaseStreamState(state);
    }
    // Releasing a null state must be harmless.
    decompressor.ReleaseStreamState(nullptr);
}

// A stream of known size keeps no more history than its length, whatever its header asks
// for: the xz tool's 8 MiB dictionary, or one beyond what the decoder may reserve at all.
TEST_F(LzmaDecompressorTest, KnownOutputSizeBoundsTheDictionary)
{
    BaseAllocator* heap = GetMemoryManager().GetAllocatorForLabel(kMemFile);
    ASSERT_NE(heap, nullptr);
    std::vector<uint8_t> hugeDictionary = stream;
    // Bytes 1 to 4 of the properties hold the dictionary size, low byte first, so this asks for 4
    // GiB less one byte.
    hugeDictionary[1] = hugeDictionary[2] = hugeDictionary[3] = hugeDictionary[4] = 0xFF;
    for (const std::vector<uint8_t>* input : {&stream, &hugeDictionary})
    {
        void* state = nullptr;
        // Passing the output size is what lets the huge dictionary through. With 0 the same header
        // is refused, as ShortOrBadPropertiesFailCleanly checks.
        ASSERT_TRUE(decompressor.CreateStreamState(&state, data.size()));
        // Taken after the state exists and before the first decoding call, so the difference shows
        // what that call allocates and still holds.
        const size_t before = heap->GetAllocatedMemorySize();
        std::vector<uint8_t> out(data.size());
        // Asking for just 1000 bytes leaves the stream unfinished, so its window is still
        // allocated when measured. The limit is 400000 + 65536 = 465536 bytes.
        size_t sourceLength = input->size(), destinationLength = 1000;
        ASSERT_TRUE(decompressor.DecompressStream(state, input->data(), &sourceLength, out.data(), &destinationLength, false));
        // The window (the output's size) and the probability tables, nowhere near 8 MiB.
        EXPECT_LT(heap->GetAllocatedMemorySize() - before, data.size() + (size_t(64) << 10));
        // The second call resumes where the first stopped in both buffers and offers everything
        // left, hence finish is true.
        size_t in = sourceLength, produced = destinationLength;
        sourceLength = input->size() - in;
        destinationLength = out.size() - produced;
        ASSERT_TRUE(decompressor.DecompressStream(state, input->data() + in, &sourceLength, out.data() + produced,
                                                  &destinationLength, true));
        EXPECT_EQ(produced + destinationLength, data.size());
        EXPECT_EQ(out, data);
        decompressor.ReleaseStreamState(state);
    }
}

// Each kind of bad header is tried on a fresh state, so one failure cannot influence the next. The
// lengths from 0 to 4 are also tried in one shot.
TEST_F(LzmaDecompressorTest, ShortOrBadPropertiesFailCleanly)
{
    uint8_t out[64];
    // Fewer than five bytes: the properties are not all there.
    for (size_t n = 0; n < 5; ++n)
    {
        void* state = nullptr;
        ASSERT_TRUE(decompressor.CreateStreamState(&state, 0));
        size_t sourceLength = n, destinationLength = sizeof(out);
        EXPECT_FALSE(decompressor.DecompressStream(state, stream.data(), &sourceLength, out, &destinationLength, false));
        decompressor.ReleaseStreamState(state);
        sourceLength = n;
        destinationLength = sizeof(out);
        EXPECT_FALSE(decompressor.Decompress(stream.data(), &sourceLength, out, &destinationLength));
    }
    // Five bytes are enough for the properties, so it is the null state that makes this call fail.
    size_t sourceLength = 5, destinationLength = sizeof(out);
    EXPECT_FALSE(decompressor.DecompressStream(nullptr, stream.data(), &sourceLength, out, &destinationLength, false));

    // An invalid property byte, and a dictionary far beyond what the decoder may reserve.
    std::vector<uint8_t> badProperties = stream;
    // The property byte packs three parameters as a number below 9 * 5 * 5 = 225, so 240 is out of
    // range.
    badProperties[0] = 240;
    std::vector<uint8_t> hugeDictionary = stream;
    hugeDictionary[1] = hugeDictionary[2] = hugeDictionary[3] = hugeDictionary[4] = 0xFF;
    for (const std::vector<uint8_t>* bad : {&badProperties, &hugeDictionary})
    {
        void* state = nullptr;
        // An output size of 0 gives no bound to shrink the window to, so the dictionary size in
        // the header counts in full.
        ASSERT_TRUE(decompressor.CreateStreamState(&state, 0));
        sourceLength = bad->size();
        destinationLength = sizeof(out);
        EXPECT_FALSE(decompressor.DecompressStream(state, bad->data(), &sourceLength, out, &destinationLength, false));
        decompressor.ReleaseStreamState(state);
    }
    sourceLength = badProperties.size();
    destinationLength = sizeof(out);
    EXPECT_FALSE(decompressor.Decompress(badProperties.data(), &sourceLength, out, &destinationLength));
}

// Pins the formulas that limit how much output a given packed size may claim. For LZ4 that is 255
// per byte plus 64, so 1000 gives 255064. For LZMA it is 16384 per byte plus 4096. An unknown type
// gives 0, so no output size is acceptable for it.
TEST(Decompressor, MaxDecompressedSizeBoundsEachCodec)
{
    EXPECT_EQ(MaxDecompressedSize(kCompressionNone, 1000), 1000u);
    EXPECT_EQ(MaxDecompressedSize(kCompressionLz4, 1000), 255064u);
    EXPECT_EQ(MaxDecompressedSize(kCompressionLz4HC, 1000), 255064u);
    EXPECT_EQ(MaxDecompressedSize(kCompressionLzma, 1000), 16384u * 1000 + 4096);
    EXPECT_EQ(MaxDecompressedSize(4, 1000), 0u);
    // The input size is capped at 2^48 before multiplying. 2^62 * 255 would not fit in 64 bits,
    // while 2^48 * 255 stays below 2^56.
    EXPECT_EQ(MaxDecompressedSize(kCompressionLz4, uint64_t(1) << 62), (uint64_t(1) << 48) * 255 + 64);

    // The bounds hold for the most compressible input of the real encoders.
    std::vector<uint8_t> zeros(4 << 20, 0);
    Lz4Compressor compressor;
    std::vector<uint8_t> packed(compressor.GetCompressBound(zeros.size()));
    size_t packedSize = packed.size();
    ASSERT_TRUE(compressor.Compress(zeros.data(), zeros.size(), packed.data(), &packedSize));
    // Four MiB of zeros pack into long matches, where each extra length byte adds at most 255
    // bytes of output. That is the case closest to the bound.
    EXPECT_LE(zeros.size(), MaxDecompressedSize(kCompressionLz4, packedSize));
    TempDir dir;
    std::vector<uint8_t> lzma = WithoutLzmaLength(XzLzma(dir, zeros, "-9"));
    // An empty vector means xz did not run, which is reported here rather than as a broken bound
    // below.
    ASSERT_FALSE(lzma.empty());
    EXPECT_LE(zeros.size(), MaxDecompressedSize(kCompressionLzma, lzma.size()));
}
