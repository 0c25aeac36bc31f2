/*
 * Checks the exact bytes WriteBlob produces for small structs whose Transfer lists their fields,
 * then drives BlobWriter's region and offset calls directly. A struct is walked once to measure it
 * and once to write it. A pointer field is stored as the distance from the field itself to its
 * target, and the target's data goes into a region behind the data already written. The expected
 * numbers therefore follow from field order, offset width and region alignment, so changing a
 * struct's fields changes the positions the tests read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "files/blob/BlobWriter.h"
#include "support/LogCapture.h"

namespace
{
template<typename T>
T ReadAt(const dynamic_array<uint8_t>& bytes, size_t at)
{
    // Copying avoids an unaligned load: the tests read 8-byte offsets at positions such as 4 and
    // 12. Nothing is bounds-checked here, so sizeof(T) bytes must exist from the given position
    // on.
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof(T));
    return v;
}

// 24 bytes in the blob with 8-byte offsets: a (0), b (4), values (8), count (16), tail (20).
struct RootWithFloats
{
    // This value looks the same in either byte order, so the byte-swap test has to look at count
    // instead.
    uint32_t a = 0x11111111;
    uint32_t b = 0x22222222;
    OffsetPtr<float> values;
    uint32_t count = 3;
    uint32_t tail = 0x33333333;
    static const char* GetTypeString() { return "RootWithFloats"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        // The element count travels with the pointer because the count field itself is transferred
        // only afterwards.
        transfer.TransferBlobArray(values, count, "values");
        transfer.Transfer(count, "count");
        transfer.Transfer(tail, "tail");
    }
};

struct Leaf
{
    uint32_t id = 0;
    float weight = 0;
    static const char* GetTypeString() { return "Leaf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(weight, "weight");
    }
};

struct Node
{
    uint32_t tag = 7;
    OffsetPtr<Leaf> leaf;
    OffsetPtr<Node> next;
    static const char* GetTypeString() { return "Node"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tag, "tag");
        transfer.Transfer(leaf, "leaf");
        transfer.Transfer(next, "next");
    }
};

// Claims 4 bytes in the measuring pass but writes 8 in the writing pass.
struct Liar
{
    uint32_t x = 1;
    uint32_t y = 2;
    static const char* GetTypeString() { return "Liar"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        // The choice is made at compile time per transfer type: the measuring pass sees only x, so
        // y arrives when the 4 measured bytes are used up.
        if constexpr (TransferFunction::kIsWriting)
            transfer.Transfer(y, "y");
    }
};
} // namespace

TEST(BlobWriter, RootWithPointerToThreeFloatsMatchesTheLayoutExample)
{
    float floats[3] = {1.5f, -2.0f, 4.25f};
    RootWithFloats root;
    root.values.Set(floats);
    dynamic_array<uint8_t> out(kMemTest);
    // Without a platform argument the offsets are 8 bytes wide, so the total is 24 bytes of root
    // plus 3 * 4 bytes of floats.
    ASSERT_TRUE(WriteBlob(root, out));
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(ReadAt<uint32_t>(out, 0), 0x11111111u);
    EXPECT_EQ(ReadAt<uint32_t>(out, 4), 0x22222222u);
    EXPECT_EQ(ReadAt<int64_t>(out, 8), 16); // 24 - 8
    EXPECT_EQ(ReadAt<uint32_t>(out, 16), 3u);
    EXPECT_EQ(ReadAt<uint32_t>(out, 20), 0x33333333u);
    EXPECT_EQ(ReadAt<float>(out, 24), 1.5f);
    EXPECT_EQ(ReadAt<float>(out, 28), -2.0f);
    EXPECT_EQ(ReadAt<float>(out, 32), 4.25f);

    // The block is relocatable: read through a copy with the offset as written.
    alignas(16) uint8_t copy[64];
    std::memcpy(copy, out.data(), out.size());
    const int64_t off = ReadAt<int64_t>(out, 8);
    float second;
    // The offset counts from its own field at 8, so 8 + 16 = 24 is the first float and 4 more
    // bytes reach the second.
    std::memcpy(&second, copy + 8 + off + 4, 4);
    EXPECT_EQ(second, -2.0f);
}

TEST(BlobWriter, OffsetWidthFollowsTheTargetPlatform)
{
    // The sign of the platform number does not decide the width: -2 is wide and -1 is narrow.
    const struct
    {
        int32_t platform;
        bool wide;
    } cases[] = {{-2, true}, {19, true}, {24, true}, {25, true}, {9, false}, {13, false}, {0, false}, {-1, false}};
    for (const auto& c : cases)
    {
        float floats[3] = {1, 2, 3};
        RootWithFloats root;
        root.values.Set(floats);
        dynamic_array<uint8_t> out(kMemTest);
        ASSERT_TRUE(WriteBlob(root, out, 0, c.platform));
        EXPECT_EQ(BlobTargetHasWideOffsets(c.platform), c.wide);
        if (c.wide)
        {
            EXPECT_EQ(out.size(), 36u) << c.platform;
            EXPECT_EQ(ReadAt<uint32_t>(out, 16), 3u);
        }
        else
        {
            // a, b, a 4-byte offset at 8, count at 12, tail at 16: the root is 20 bytes and
            // the floats start at 20.
            ASSERT_EQ(out.size(), 32u) << c.platform;
            // The floats start at 20 and the field lies at 8, hence 12.
            EXPECT_EQ(ReadAt<int32_t>(out, 8), 12);
            EXPECT_EQ(ReadAt<uint32_t>(out, 12), 3u);
            EXPECT_EQ(ReadAt<uint32_t>(out, 16), 0x33333333u);
            EXPECT_EQ(ReadAt<float>(out, 20), 1.0f);
        }
    }
}

TEST(BlobWriter, NullPointerStoresZeroAndPushesNoRegion)
{
    RootWithFloats root; // values null
    dynamic_array<uint8_t> out(kMemTest);
    ASSERT_TRUE(WriteBlob(root, out));
    ASSERT_EQ(out.size(), 24u);
    EXPECT_EQ(ReadAt<int64_t>(out, 8), 0);
    // The count is written as it stands, even though no elements follow the root.
    EXPECT_EQ(ReadAt<uint32_t>(out, 16), 3u);

    // An array pointer with a zero count counts as having no target.
    float f = 1;
    RootWithFloats empty;
    empty.values.Set(&f);
    empty.count = 0;
    dynamic_array<uint8_t> out2(kMemTest);
    ASSERT_TRUE(WriteBlob(empty, out2));
    EXPECT_EQ(out2.size(), 24u);
    EXPECT_EQ(ReadAt<int64_t>(out2, 8), 0);
}

TEST(BlobWriter, ChainedRecordsEachGetAnAlignedRegionAtTheEnd)
{
    Leaf leaf;
    leaf.id = 42;
    leaf.weight = 0.5f;
    Node second;
    second.tag = 2;
    Node first;
    first.tag = 1;
    first.leaf.Set(&leaf);
    first.next.Set(&second);
    dynamic_array<uint8_t> out(kMemTest);
    ASSERT_TRUE(WriteBlob(first, out));
    // first: tag 0, leaf ptr 4, next ptr 12 -> 20 bytes; leaf at 32 (16-aligned), 8 bytes;
    // second at 48, 20 bytes.
    ASSERT_EQ(out.size(), 68u);
    EXPECT_EQ(ReadAt<uint32_t>(out, 0), 1u);
    EXPECT_EQ(ReadAt<int64_t>(out, 4), 32 - 4);
    // The leaf ends at 40 and the next multiple of 16 is 48. The distance is taken from the field
    // at 12, not from the start of the root.
    EXPECT_EQ(ReadAt<int64_t>(out, 12), 48 - 12);
    EXPECT_EQ(ReadAt<uint32_t>(out, 32), 42u);
    EXPECT_EQ(ReadAt<float>(out, 36), 0.5f);
    EXPECT_EQ(ReadAt<uint32_t>(out, 48), 2u);
    // The second record has no leaf and no next. Its two pointer fields lie at 48 + 4 and 48 + 12.
    EXPECT_EQ(ReadAt<int64_t>(out, 52), 0);
    EXPECT_EQ(ReadAt<int64_t>(out, 60), 0);
    // Alignment gaps are zero.
    for (size_t i = 20; i < 32; ++i)
        EXPECT_EQ(out[i], 0u) << i;
}

TEST(BlobWriter, SwapFlagSwapsValuesAndWholeOffsets)
{
    float floats[3] = {1.0f, 2.0f, 3.0f};
    RootWithFloats root;
    root.values.Set(floats);
    dynamic_array<uint8_t> out(kMemTest);
    ASSERT_TRUE(WriteBlob(root, out, kTransferSwapBytes, -2));
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(ReadAt<uint32_t>(out, 16), __builtin_bswap32(3u));
    // The offset is reversed as one 8-byte value. Swapping it as two 4-byte halves would leave the
    // 16 in the wrong half.
    EXPECT_EQ(ReadAt<uint64_t>(out, 8), __builtin_bswap64(16u));
    uint32_t one;
    const float f1 = 1.0f;
    std::memcpy(&one, &f1, 4);
    EXPECT_EQ(ReadAt<uint32_t>(out, 24), __builtin_bswap32(one));

    dynamic_array<uint8_t> narrow(kMemTest);
    ASSERT_TRUE(WriteBlob(root, narrow, kTransferSwapBytes, 9));
    EXPECT_EQ(ReadAt<uint32_t>(narrow, 8), __builtin_bswap32(12u));
}

TEST(BlobWriter, RegionsAndPushFlagStepByStep)
{
    dynamic_array<uint8_t> out(kMemTest);
    // A byte already in the array forces the region to start at the next multiple of 16 instead of
    // at 0.
    out.push_back(0xAA);
    BlobWriter writer(out, 0, 9);
    EXPECT_TRUE(writer.GetPushFlag());
    EXPECT_FALSE(writer.HasWideOffsets());
    // Eight bytes hold exactly the two 4-byte offsets written below.
    writer.PushRegion(8, nullptr, 16);
    EXPECT_FALSE(writer.GetPushFlag());
    ASSERT_EQ(out.size(), 24u); // start 16, gap zeroed
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(out[15], 0u);
    // The target is taken to start at the current end of the data, 24, although no region has been
    // pushed there yet. The push flag tells the caller that one has to follow.
    writer.WriteOffsetPtr(true, 4);
    EXPECT_TRUE(writer.GetPushFlag());
    EXPECT_EQ(ReadAt<int32_t>(out, 16), 24 - 16);
    writer.WriteOffsetPtr(false, 4);
    EXPECT_FALSE(writer.GetPushFlag());
    EXPECT_EQ(ReadAt<int32_t>(out, 20), 0);
    EXPECT_EQ(writer.GetRegionDepth(), 1u);
    writer.PopRegion();
    EXPECT_EQ(writer.GetRegionDepth(), 0u);
}

TEST(BlobWriter, ValueLargerThanItsMeasuredRegionIsReportedNotWrittenPast)
{
    LogCapture log;
    Liar liar;
    dynamic_array<uint8_t> out(kMemTest);
    EXPECT_FALSE(WriteBlob(liar, out));
    // Only x is kept. Writing y would end at 8, past the region's end at 4, so the call fails
    // without growing the array.
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(ReadAt<uint32_t>(out, 0), 1u);
    EXPECT_TRUE(log.Contains("BlobWriter: value of 4 bytes at offset 4 does not fit its region of 4 bytes"));
}
