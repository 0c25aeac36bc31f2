/*
 * Checks the stored form of VertexData: field names, round trips through the stream and converting
 * readers, byte swapping, older channel record counts, refused records and data blocks that are
 * too short. MakeSample builds a three-vertex block and ExpectSample checks it after each round
 * trip. StoredVertexData writes the same four fields with freely chosen contents, and Bytes turns
 * it into a stream that is then read as a real VertexData. Values are looked up through the
 * streams worked out on reading, so a wrong layout shows up as wrong values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "objects/transfer/VertexDataTransfer.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeByteSwap.h"
#include "support/LogCapture.h"

namespace
{
// The stored form with any number of channel records and any byte count, to make files the
// engine would not write.
struct StoredVertexData
{
    int32_t currentChannels = 0;
    uint32_t vertexCount = 0;
    std::vector<ChannelInfo> channels;
    std::vector<uint8_t> bytes;

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order and alignment have to follow the engine's own transfer, because the plain
        // stream reader takes fields by position.
        transfer.Transfer(currentChannels, "m_CurrentChannels", kMetaHideInEditor);
        transfer.Transfer(vertexCount, "m_VertexCount", kMetaHideInEditor);
        transfer.Transfer(channels, "m_Channels", kMetaHideInEditor);
        transfer.Align();
        // The size and the raw bytes come from one vector, so a test picks the byte count by
        // sizing it, whatever vertexCount says.
        int32_t size = int32_t(bytes.size());
        transfer.TransferTypelessSize(size, "m_DataSize", kMetaHideInEditor);
        transfer.TransferTypelessBytes(size, bytes.data());
    }
};

std::vector<uint8_t> Bytes(StoredVertexData stored)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteToBytes(stored, bytes));
    return bytes;
}

// Works only for channels of 32-bit floats, as a component is taken to be 4 bytes wide.
float ReadFloat(const VertexData& vd, int channel, uint32_t vertex, int component)
{
    uint64_t stride = 0;
    const uint8_t* p = VertexData::ChannelAddress(vd, channel, vertex, stride);
    float value;
    std::memcpy(&value, p + component * 4, 4);
    return value;
}

VertexData MakeSample()
{
    VertexData vd;
    // 0x8F sets channel bits 0, 1, 2, 3 and 7. Channels 1 and 7 are not filled below and only
    // shape the layout.
    EXPECT_TRUE(vd.Reshape(3, 0x8F, 0, kSplitStreamChannelMasks, kDefaultChannelFormats));
    for (uint32_t v = 0; v < 3; ++v)
    {
        uint64_t stride = 0;
        float position[3] = {float(v), float(v) + 0.5f, -1.0f};
        // ChannelAddress returns a const pointer, hence the cast to fill the block in place.
        std::memcpy(const_cast<uint8_t*>(VertexData::ChannelAddress(vd, 0, v, stride)), position, 12);
        float uv[2] = {0.25f * float(v), 2.0f};
        std::memcpy(const_cast<uint8_t*>(VertexData::ChannelAddress(vd, 3, v, stride)), uv, 8);
        uint8_t colour[4] = {1, 2, 3, uint8_t(v)};
        std::memcpy(const_cast<uint8_t*>(VertexData::ChannelAddress(vd, 2, v, stride)), colour, 4);
    }
    return vd;
}

void ExpectSample(const VertexData& vd)
{
    // A failed ASSERT leaves only this helper, not the calling test, but it keeps the loop from
    // looking up channels that are missing.
    ASSERT_EQ(vd.GetChannelMask(), 0x8Fu);
    ASSERT_EQ(vd.GetVertexCount(), 3u);
    EXPECT_EQ(vd.streams[1].offset, 128u) << "streams are rebuilt from the records";
    for (uint32_t v = 0; v < 3; ++v)
    {
        EXPECT_EQ(ReadFloat(vd, 0, v, 1), float(v) + 0.5f);
        EXPECT_EQ(ReadFloat(vd, 3, v, 0), 0.25f * float(v));
        uint64_t stride = 0;
        // The fourth colour byte holds the vertex number, so a mix-up of vertices shows.
        EXPECT_EQ(VertexData::ChannelAddress(vd, 2, v, stride)[3], v);
    }
}
} // namespace

TEST(VertexDataTransfer, TypeTreeNamesTheStoredFields)
{
    VertexData vd;
    TypeTree tree;
    GenerateTypeTree(vd, tree);
    TypeTreeIterator field = RootOf(tree).Children();
    const char* names[] = {"m_CurrentChannels", "m_VertexCount", "m_Channels", "m_DataSize"};
    const char* types[] = {"int", "unsigned int", "vector", "TypelessData"};
    for (int i = 0; i < 4; ++i, field = field.Next())
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(field.GetName(), names[i]);
        EXPECT_STREQ(field.GetType(), types[i]);
    }
    // Steps to m_Channels, into its Array node, then past the size to the element.
    TypeTreeIterator element = RootOf(tree).Children().Next().Next().Children().Children().Next();
    EXPECT_STREQ(element.GetType(), "ChannelInfo");
}

TEST(VertexDataTransfer, RoundTripsThroughBothReadersAndInTheOtherByteOrder)
{
    VertexData sample = MakeSample();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    TypeTree tree;
    GenerateTypeTree(sample, tree);

    VertexData streamed;
    ASSERT_TRUE(ReadFromBytes(streamed, bytes));
    ExpectSample(streamed);
    VertexData converted;
    ASSERT_TRUE(ReadFromBytesConverting(converted, tree, bytes));
    ExpectSample(converted);

    // A file of the other byte order: its floats stored swapped, its counts too.
    VertexData big = MakeSample();
    // The tree gives the raw block no element types, so the object swaps its own floats here and
    // SwapByTree swaps the numbers the tree does describe.
    big.SwapEndianness();
    std::vector<uint8_t> swapped;
    ASSERT_TRUE(WriteToBytes(big, swapped));
    SwapByTree(RootOf(tree), swapped, 0);
    VertexData fromBig;
    // The swap flag covers the described fields only. The vertex bytes come in still swapped, so
    // SwapEndianness must follow the read exactly once.
    ASSERT_TRUE(ReadFromBytesConverting(fromBig, tree, swapped, kTransferSwapBytes));
    fromBig.SwapEndianness();
    ExpectSample(fromBig);
}

TEST(VertexDataTransfer, OlderRecordCountsAndRefusedRecords)
{
    LogCapture log;
    {
        // Six records: position, normal, colour, two texture coordinates, tangent.
        StoredVertexData stored;
        stored.vertexCount = 2;
        stored.channels = {{0, 0, 0, 3}, {}, {0, 12, kVertexFormatColor, 1}, {0, 16, 0, 2}, {}, {}};
        stored.bytes.assign(2 * 28, 0);
        VertexData vd;
        ASSERT_TRUE(ReadFromBytes(vd, Bytes(stored)));
        // Records 0, 2 and 3 have a nonzero dimension: 1 + 4 + 8 gives 0x0D.
        EXPECT_EQ(vd.GetChannelMask(), 0x0Du);
        // A colour stored with dimension 1 reads as 4 components but still takes 4 bytes, so the
        // stride is 12 + 4 + 8 = 24.
        EXPECT_EQ(vd.channels[kShaderChannelColor].dimension, 4);
        EXPECT_EQ(vd.streams[0].stride, 24);
    }
    {
        // No records: the old channel bits, the old tangent bit 5 becoming bit 7.
        StoredVertexData stored;
        // 0x2B is bits 0, 1, 3 and 5; with 5 moved to 7 it becomes 0x8B. One vertex then takes 12
        // + 12 + 8 + 16 = 48 bytes, all in stream 0.
        stored.currentChannels = 0x2B;
        stored.vertexCount = 1;
        stored.bytes.assign(48, 0);
        VertexData vd;
        ASSERT_TRUE(ReadFromBytes(vd, Bytes(stored)));
        EXPECT_EQ(vd.GetChannelMask(), 0x8Bu);
        EXPECT_EQ(vd.streams[0].channelMask, 0x8Bu);
        EXPECT_EQ(vd.streams[0].stride, 48);
    }
    EXPECT_FALSE(log.Contains("Unknown shader channel count"));

    // The last three rows have eight records with one value out of range, and the message must
    // name that channel and its values.
    struct Refused
    {
        std::vector<ChannelInfo> channels;
        const char* message;
    } refused[] = {
        {std::vector<ChannelInfo>(5, ChannelInfo{0, 0, 0, 3}), "Unknown shader channel count"},
        {{{4, 0, 0, 3}, {}, {}, {}, {}, {}, {}, {}}, "Invalid vertex channel record (channel 0: stream 4, format 0, dimension 3)"},
        {{{0, 0, 13, 3}, {}, {}, {}, {}, {}, {}, {}}, "Invalid vertex channel record (channel 0: stream 0, format 13, dimension 3)"},
        {{{}, {0, 0, 0, 5}, {}, {}, {}, {}, {}, {}}, "Invalid vertex channel record (channel 1: stream 0, format 0, dimension 5)"},
    };
    for (const Refused& r : refused)
    {
        log.Clear();
        StoredVertexData stored;
        stored.currentChannels = 0x01;
        stored.vertexCount = 4;
        stored.channels = r.channels;
        stored.bytes.assign(10, 7);
        VertexData vd;
        // Refused records do not fail the read: it succeeds with an empty channel mask, although
        // the stored channel bits say 0x01.
        ASSERT_TRUE(ReadFromBytes(vd, Bytes(stored)));
        EXPECT_TRUE(log.Contains(r.message)) << r.message;
        EXPECT_EQ(vd.GetChannelMask(), 0u);
        EXPECT_EQ(vd.GetDataSize(), 10u) << "the stored bytes are kept";
        ASSERT_NE(vd.GetDataPtr(), nullptr);
        EXPECT_EQ(vd.GetDataPtr()[9], 7);
    }
}

TEST(VertexDataTransfer, ShortBlocksAreReadIntoAZeroFilledBlockOfTheLayoutsSize)
{
    StoredVertexData stored;
    stored.currentChannels = 0x01;
    stored.vertexCount = 4;
    stored.channels = {{0, 0, 0, 3}, {}, {}, {}, {}, {}, {}, {}};
    // Four vertices of three floats need 4 * 12 = 48 bytes, and the file holds the first vertex
    // alone.
    stored.bytes.assign(12, 0);
    const float first[3] = {1, 2, 3};
    std::memcpy(stored.bytes.data(), first, 12);
    LogCapture log;
    VertexData vd;
    ASSERT_TRUE(ReadFromBytes(vd, Bytes(stored)));
    EXPECT_TRUE(log.Contains("Vertex data holds 12 bytes but its layout needs 48; the missing bytes read as zero"));
    EXPECT_EQ(vd.GetDataSize(), 48u);
    // Vertex 0 comes from the file, while vertex 3 lies wholly in the zero-filled part.
    EXPECT_EQ(ReadFloat(vd, 0, 0, 2), 3.0f);
    EXPECT_EQ(ReadFloat(vd, 0, 3, 2), 0.0f);
}
