// The compact encoding of view IDs.
#include <gtest/gtest.h>

#include "online/netmanager/NetworkViewID.h"

TEST(NetworkViewID, EachFormTakesItsBitsAndReadsBackEqual)
{
    using K = NetworkViewID;
    struct Case
    {
        NetworkViewID view;
        size_t bits;
    } cases[] = {
        {{3, 1000, K::kScene}, 16},      {{15, 1023, K::kScene}, 16},   {{0, 16383, K::kAllocated}, 16},
        {{16, 5, K::kScene}, 32},        {{3, 1024, K::kScene}, 32},    {{32767, 16383, K::kScene}, 32},
        {{0, 16384, K::kAllocated}, 32}, {{0, 536870911, K::kAllocated}, 32},
        {{32768, 1, K::kScene}, 0},      {{0, 536870912, K::kAllocated}, 0},
    };
    for (const Case& c : cases)
    {
        netpeer::BitStream out;
        out.WriteBit(true); // an unaligned start, as inside a message
        c.view.Write(out);
        EXPECT_EQ(out.GetNumberOfBitsUsed() - 1, c.bits) << c.view.ToString();
        if (c.bits == 0)
            continue;
        // Readers need 16 bits, or 32 for a long form: pad like a following field would.
        out.WriteU32(0);
        netpeer::BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
        in.IgnoreBits(1);
        NetworkViewID back{9, 9, 9};
        ASSERT_TRUE(back.Read(in)) << c.view.ToString();
        EXPECT_EQ(back, c.view) << c.view.ToString();
        EXPECT_EQ(in.GetReadOffset(), 1 + c.bits);
    }
    EXPECT_EQ((NetworkViewID{3, 1000, K::kScene}).ToString(), "SceneID: 1000 Level Prefix: 3");
    EXPECT_EQ((NetworkViewID{0, 77, K::kAllocated}).ToString(), "AllocatedID: 77");
}

TEST(NetworkViewID, ShortStreamsAndTheUnusedPrefixAreHandled)
{
    NetworkViewID view;
    // Fewer than 16 bits.
    const uint8_t one = 0x40;
    netpeer::BitStream tiny(&one, 1);
    EXPECT_FALSE(view.Read(tiny));
    // A long form with fewer than 30 bits after its two selector bits.
    const uint8_t longShort[3] = {0x80, 0, 0};
    netpeer::BitStream truncated(longShort, 3);
    EXPECT_FALSE(view.Read(truncated));
    // Prefix 1, 1: needs 62 more bits, consumes the selector and reads as all zero.
    uint8_t eleven[8] = {0xC0};
    netpeer::BitStream shortEleven(eleven, 7);
    EXPECT_FALSE(view.Read(shortEleven));
    netpeer::BitStream fullEleven(eleven, 8);
    NetworkViewID zero{5, 5, 5};
    ASSERT_TRUE(zero.Read(fullEleven));
    EXPECT_EQ(zero, (NetworkViewID{0, 0, NetworkViewID::kScene}));
    EXPECT_EQ(fullEleven.GetReadOffset(), 3u);
}
