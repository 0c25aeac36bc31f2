// Bit-packed float, integer and quaternion arrays: their exact bytes, their decoding and the
// refusal of data shorter than its items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/curves/PackedBitVector.h"

namespace
{
constexpr float kPackedInf = std::numeric_limits<float>::infinity();

// Copies the packed bytes into a standard vector, which compares and prints as a whole in a failed
// check.
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& data)
{
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Decodes the whole vector as one float per 4-byte chunk, where a count of -1 from item 0 covers
// all items. The -1 fill makes an item that was not written stand out.
std::vector<float> Unpacked(const PackedFloatVector& v)
{
    std::vector<float> out(v.m_NumItems, -1.0f);
    EXPECT_TRUE(v.UnpackFloats(out.data(), 1, 4, 0, -1));
    return out;
}
} // namespace

TEST(PackedFloatVector, PacksAndDecodesTheQuantisedItems)
{
    struct Case
    {
        std::vector<float> items;
        int bits;
        // When set, the bit count follows the size of the range instead of staying as requested.
        bool widen;
        uint8_t bitSize;
        std::vector<uint8_t> bytes;
        std::vector<float> decoded;
    };
    // An item's code is its place in the range times (2^bits - 1), rounded to nearest, and codes
    // fill each byte from its low bit. At 2 bits, 0, 0.5 and 1 become 0, 2 and 3, so the byte is 0
    // + (2 << 2) + (3 << 4) = 0x38, and code 2 decodes to 2/3.
    const Case cases[] = {
        {{0.0f, 0.5f, 1.0f}, 2, false, 2, {0x38}, {0.0f, 0.6666667f, 1.0f}},
        {{0.0f, 0.5f, 1.0f}, 8, false, 8, {0x00, 0x80, 0xFF}, {0.0f, 0.5019608f, 1.0f}},
        // Equal items: no bits, every item is the start.
        {{3.0f, 3.0f}, 8, false, 0, {}, {3.0f, 3.0f}},
        // A range of 4 widens 8 bits by 2; a range of 0.5 narrows by 1.
        {{0.0f, 4.0f}, 8, true, 10, {0x00, 0xFC, 0x0F}, {0.0f, 4.0f}},
        {{0.0f, 0.5f}, 8, true, 7, {0x80, 0x3F}, {0.0f, 0.5f}},
        // Widened past 24 stays at 24.
        {{0.0f, 1024.0f}, 20, true, 24, {0, 0, 0, 0xFF, 0xFF, 0xFF}, {0.0f, 1024.0f}},
        // A tiny range widened below zero packs at 0 bits' worth of the format's limit.
        {{0.0f, 1e-9f}, 1, true, 0, {}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.items.size() << " items at " << c.bits);
        PackedFloatVector v;
        v.PackFloats(c.items.data(), 1, 4, uint32_t(c.items.size()), c.bits, c.widen);
        EXPECT_EQ(v.m_BitSize, c.bitSize);
        EXPECT_EQ(v.m_NumItems, c.items.size());
        EXPECT_EQ(Bytes(v.m_Data), c.bytes);
        const std::vector<float> decoded = Unpacked(v);
        for (size_t i = 0; i < c.decoded.size(); ++i)
            EXPECT_FLOAT_EQ(decoded[i], c.decoded[i]) << i;
    }
    PackedFloatVector v;
    const std::vector<float> half = {0.0f, 0.5f, 1.0f};
    v.PackFloats(half.data(), 1, 4, 3, 2, false);
    // Range and start are what turn codes back into values, so they must be exact even when the
    // items are quantised.
    EXPECT_EQ(v.m_Range, 1.0f);
    EXPECT_EQ(v.m_Start, 0.0f);
}

TEST(PackedFloatVector, NoItemsKeepTheStartingExtremesAndChunksFollowTheirStride)
{
    PackedFloatVector empty;
    // A count of 0 allows a null source. The requested 6 bits stay, unlike for equal items, which
    // drop to 0 bits.
    empty.PackFloats(nullptr, 1, 4, 0, 6, false);
    EXPECT_EQ(empty.m_NumItems, 0u);
    EXPECT_EQ(empty.m_BitSize, 6);
    EXPECT_EQ(empty.m_Range, -kPackedInf);
    EXPECT_EQ(empty.m_Start, kPackedInf);
    EXPECT_TRUE(empty.m_Data.empty());

    // Two items per 12-byte chunk (x and y of (x, y, z)); unpacked into 8-byte chunks from item 2,
    // which starts on a byte at 16 bits and inside one at 5.
    const float xyz[9] = {0, 1, 99, 2, 3, 99, 4, 5, 99};
    // Item 2 starts at bit 32 for 16-bit items, the edge of byte 4, and at bit 10 for 5-bit items,
    // two bits into byte 1.
    for (int bits : {16, 5})
    {
        SCOPED_TRACE(bits);
        PackedFloatVector v;
        // The count is in chunks, not floats: 3 chunks of 2 give 6 items.
        v.PackFloats(xyz, 2, 12, 3, bits, false);
        EXPECT_EQ(v.m_NumItems, 6u);
        float out[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(v.UnpackFloats(out, 2, 8, 2, 2));
        // The packed items are 0 to 5 in order, so reading from item 2 gives i + 2. The tolerance
        // is half a quantising step, 5 / 31 / 2 or about 0.08 at 5 bits, plus a little for float
        // rounding.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], float(i + 2), 5.0f / float((1 << bits) - 1) / 2.0f + 1e-4f);
    }
}

TEST(PackedFloatVector, ShortDataOrItemsPastTheEndAreRefused)
{
    const std::vector<float> items = {0.0f, 0.25f, 1.0f};
    PackedFloatVector v;
    v.PackFloats(items.data(), 1, 4, 3, 8, false);
    float out[4] = {7, 7, 7, 7};
    // Starting at item 1, three items would need index 3, one past the last.
    EXPECT_FALSE(v.UnpackFloats(out, 1, 4, 1, 3)) << "items 1 to 3 of 3";
    // Three 8-bit items need 3 bytes, so 2 fall short by one.
    v.m_Data.resize_uninitialized(2);
    EXPECT_FALSE(v.UnpackFloats(out, 1, 4, 0, -1));
    v.m_Data.resize_initialized(3, 0);
    // Three items at 25 bits need 75 bits, or 10 bytes, against the 3 present; 25 is also above
    // the 24 at which widening stops.
    v.m_BitSize = 25;
    EXPECT_FALSE(v.UnpackFloats(out, 1, 4, 0, -1));
    EXPECT_EQ(out[0], 7.0f) << "nothing written on refusal";
}

TEST(PackedIntVector, PacksAtTheLargestValuesBitLength)
{
    struct Case
    {
        std::vector<uint32_t> values;
        uint8_t bitSize;
        std::vector<uint8_t> bytes;
    };
    // The largest value sets the width for the whole array. For 5, 2 and 7 that is 3 bits, and 5 +
    // (2 << 3) + (7 << 6) = 0x1D5 is written low byte first. All zeros need no bits and no bytes.
    const Case cases[] = {
        {{5, 2, 7}, 3, {0xD5, 0x01}},
        {{1, 0, 1, 1}, 1, {0x0D}},
        {{0, 0}, 0, {}},
        {{0xFFFFFFFFu, 1}, 32, {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        PackedIntVector v;
        v.PackInts(c.values.data(), uint32_t(c.values.size()));
        EXPECT_EQ(v.m_BitSize, c.bitSize);
        EXPECT_EQ(Bytes(v.m_Data), c.bytes);
        // The 99 fill shows that zeros are really written for the 0-bit case, where there is no
        // data to read.
        std::vector<uint32_t> back(c.values.size(), 99);
        ASSERT_TRUE(v.UnpackInts(back.data()));
        EXPECT_EQ(back, c.values);
    }
    const uint16_t shorts[3] = {65535, 0, 300};
    PackedIntVector v;
    v.PackInts(shorts, 3);
    EXPECT_EQ(v.m_BitSize, 16);
    uint16_t back[3] = {};
    ASSERT_TRUE(v.UnpackInts(back));
    EXPECT_EQ(back[0], 65535);
    EXPECT_EQ(back[2], 300);
    // The count is raised while the data stays at the 6 bytes of three 16-bit items.
    v.m_NumItems = 4;
    EXPECT_FALSE(v.UnpackInts(back)) << "four 16-bit items need 8 bytes";
    v.m_NumItems = 0xFFFFFFFFu;
    EXPECT_FALSE(v.UnpackInts(back)) << "a count far past the 6 bytes";
    EXPECT_EQ(back[0], 65535) << "nothing written on refusal";
    v.m_NumItems = 1;
    // One 33-bit item would fit in the 6 bytes, so this refusal rests on the width alone, which
    // may not pass 32.
    v.m_BitSize = 33;
    EXPECT_FALSE(v.UnpackInts(back));
}

TEST(PackedQuatVector, PacksTheThreeSmallerComponentsBehindTheLargestsCode)
{
    struct Case
    {
        Quaternionf q;
        std::vector<uint8_t> bytes;
    };
    // The low two bits name the largest component, 3 for w, and bit 2 holds its sign, hence 0xFB
    // against 0xFF. The other components map from -1..1 onto their codes and are truncated: zero
    // becomes 255 of 511 for x and 511 of 1023 for y and z.
    const Case cases[] = {
        {Quaternionf(0, 0, 0, 1), {0xFB, 0xF7, 0xDF, 0x7F}},
        {Quaternionf(0, 0, 0, -1), {0xFF, 0xF7, 0xDF, 0x7F}},
    };
    for (const Case& c : cases)
    {
        PackedQuatVector v;
        v.PackQuats(&c.q, 1);
        EXPECT_EQ(Bytes(v.m_Data), c.bytes);
    }
    PackedQuatVector v;
    const Quaternionf identity(0, 0, 0, 1);
    v.PackQuats(&identity, 1);
    Quaternionf back;
    ASSERT_TRUE(v.UnpackQuats(&back));
    // Zero lies between two codes and truncation takes the lower one, so x returns as -1/511 and y
    // and z as -1/1023. The largest is rebuilt as the square root of 1 minus the other squares,
    // which leaves w just under 1.
    EXPECT_FLOAT_EQ(back.x, -0.0019569471f);
    EXPECT_FLOAT_EQ(back.y, -0.0009775171f);
    EXPECT_FLOAT_EQ(back.z, -0.0009775171f);
    EXPECT_FLOAT_EQ(back.w, 0.99999714f);

    // A tie keeps x: code 0, y in 9 bits, z and w in 10.
    const Quaternionf half(0.5f, 0.5f, 0.5f, 0.5f);
    v.PackQuats(&half, 1);
    uint32_t word;
    std::memcpy(&word, v.m_Data.data(), 4);
    EXPECT_EQ(word & 7u, 0u);
    // A component of 0.5 sits at (0.5 + 1) / 2 = 0.75 of its code range, so 383.25 is cut to 383
    // and 767.25 to 767.
    EXPECT_EQ((word >> 3) & 511u, uint32_t(511 * 0.75f));
    EXPECT_EQ((word >> 12) & 1023u, uint32_t(1023 * 0.75f));
    EXPECT_EQ((word >> 22) & 1023u, uint32_t(1023 * 0.75f));

    // Stored components whose squares pass 1 give the largest 0, never NaN.
    const uint32_t wide = 3u | (511u << 3) | (1023u << 12) | (1023u << 22);
    std::memcpy(v.m_Data.data(), &wide, 4);
    ASSERT_TRUE(v.UnpackQuats(&back));
    EXPECT_EQ(back.w, 0.0f);
    v.m_NumItems = 2;
    EXPECT_FALSE(v.UnpackQuats(&back)) << "two quaternions need 8 bytes";
}
