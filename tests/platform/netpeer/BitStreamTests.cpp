// The bit stream's packing and its checked reads.
#include <gtest/gtest.h>

#include <vector>

#include "netpeer/BitStream.h"

using netpeer::BitStream;
using netpeer::SystemAddress;

namespace
{
std::vector<uint8_t> Bytes(const BitStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}
} // namespace

TEST(BitStream, FieldsAddressesAndTypedValuesHaveTheirLayouts)
{
    BitStream field;
    field.WriteBitField(0x1234, 14);
    EXPECT_EQ(field.GetNumberOfBitsUsed(), 14u);
    // 0x34, then the six bits 010010 from the top of the next byte.
    EXPECT_EQ(Bytes(field), (std::vector<uint8_t>{0x34, 0x48}));

    BitStream address;
    address.WriteAddress(SystemAddress{0x0A000001, 80});
    EXPECT_EQ(Bytes(address), (std::vector<uint8_t>{0xF5, 0xFF, 0xFF, 0xFE, 0x00, 0x50}));

    BitStream typed;
    typed.WriteBit(true);
    typed.WriteU16(0x0102);
    typed.WriteU32(0xA0B0C0D0);
    EXPECT_EQ(typed.GetNumberOfBitsUsed(), 49u);
    EXPECT_EQ(Bytes(typed), (std::vector<uint8_t>{0x80, 0x81, 0x50, 0x58, 0x60, 0x68, 0x00}));
}

TEST(BitStream, EveryValueReadsBackAtAnyBitOffset)
{
    for (int lead = 0; lead < 8; ++lead)
    {
        BitStream out;
        for (int i = 0; i < lead; ++i)
            out.WriteBit(i % 2 == 0);
        out.WriteBitField(0x1234, 14);
        out.WriteBitField(0x5, 4);
        out.WriteU8(0xC3);
        out.WriteU16(0xBEEF);
        out.WriteI32(-7);
        out.WriteU64(0x0123456789ABCDEFull);
        out.WriteF32(3.5f);
        out.WriteAddress(SystemAddress{0x7F000001, 25000});
        const uint8_t raw[3] = {9, 8, 7};
        out.WriteRaw(raw, 3);

        BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
        in.IgnoreBits(static_cast<size_t>(lead));
        uint32_t field = 0, nibble = 0;
        uint8_t byte = 0, back[3] = {};
        uint16_t u16 = 0;
        int32_t i32 = 0;
        uint64_t u64 = 0;
        float f = 0;
        SystemAddress address;
        ASSERT_TRUE(in.ReadBitField(field, 14) && in.ReadBitField(nibble, 4) && in.ReadU8(byte) && in.ReadU16(u16) &&
                    in.ReadI32(i32) && in.ReadU64(u64) && in.ReadF32(f) && in.ReadAddress(address) && in.ReadRaw(back, 3))
            << "lead " << lead;
        EXPECT_EQ(field, 0x1234u);
        EXPECT_EQ(nibble, 5u);
        EXPECT_EQ(byte, 0xC3);
        EXPECT_EQ(u16, 0xBEEF);
        EXPECT_EQ(i32, -7);
        EXPECT_EQ(u64, 0x0123456789ABCDEFull);
        EXPECT_EQ(f, 3.5f);
        EXPECT_EQ(address, (SystemAddress{0x7F000001, 25000}));
        EXPECT_EQ(back[0], 9);
        EXPECT_EQ(back[2], 7);
    }
}

TEST(BitStream, ReadsPastTheEndFailAndLeaveThePositionAlone)
{
    BitStream out;
    out.WriteBitField(0x3FF, 10);
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed()); // 16 bits readable
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    uint8_t raw[3];
    SystemAddress address;
    EXPECT_FALSE(in.ReadU32(u32));
    EXPECT_FALSE(in.ReadU64(u64));
    EXPECT_FALSE(in.ReadRaw(raw, 3));
    EXPECT_FALSE(in.ReadAddress(address));
    EXPECT_FALSE(in.ReadBitField(u32, 17));
    EXPECT_FALSE(in.ReadBitField(u32, 33));
    EXPECT_EQ(in.GetReadOffset(), 0u);
    EXPECT_TRUE(in.ReadBitField(u32, 16));
    bool bit;
    EXPECT_FALSE(in.ReadBit(bit));
}

TEST(BitStream, TextAndCopiedBitsReadBack)
{
    netpeer::BitStream out;
    out.WriteBit(true);
    out.WriteText("hello");
    netpeer::BitStream tail;
    tail.WriteBitField(0x5, 3);
    out.WriteBitsFrom(tail.GetData(), tail.GetNumberOfBitsUsed());
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 1u + 16u + 40u + 3u);

    netpeer::BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    in.SetNumberOfBitsUsed(out.GetNumberOfBitsUsed());
    bool first = false;
    std::string text;
    ASSERT_TRUE(in.ReadBit(first));
    // Over the limit: refused without moving.
    EXPECT_FALSE(in.ReadText(text, 4));
    EXPECT_EQ(in.GetReadOffset(), 1u);
    ASSERT_TRUE(in.ReadText(text, 4096));
    EXPECT_EQ(text, "hello");
    netpeer::BitStream copied;
    ASSERT_TRUE(in.ReadBitsInto(copied, 3));
    uint32_t value = 0;
    ASSERT_TRUE(copied.ReadBitField(value, 3));
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(in.ReadBitsInto(copied, 1));

    // A length beyond the bytes left fails.
    const uint8_t lying[] = {0x00, 0x09, 'a', 'b'};
    netpeer::BitStream short_(lying, sizeof lying);
    EXPECT_FALSE(short_.ReadText(text, 4096));
}
