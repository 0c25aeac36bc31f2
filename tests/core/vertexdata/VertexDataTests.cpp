/*
 * Checks the addresses and strides that VertexData works out for a channel, using layouts filled
 * in by hand instead of computed ones. MakeTwoStreamData lays a two-stream description over a
 * caller's byte vector, and the tests compare iterators from MakeStrideIterator with plain offsets
 * into that vector. Since the object only points into the vector, the vector has to stay alive and
 * unresized while the object is used.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/vertexdata/VertexData.h"

namespace
{
struct V3
{
    float x, y, z;
};
struct V2
{
    float x, y;
};

// Stream 0: position (offset 0) and normal (offset 12), stride 24, 20 vertices = 480 bytes.
// Stream 1 at byte 480: uv0 (offset 0), stride 8.
VertexData MakeTwoStreamData(std::vector<uint8_t>& storage)
{
    // 480 bytes for stream 0 plus 20 * 8 = 160 for stream 1. The zero fill also lets a test see
    // that positions were left untouched.
    storage.assign(480 + 20 * 8, 0);
    VertexData vd;
    vd.data = storage.data();
    vd.streams[0] = StreamInfo{0, 24};
    vd.streams[1] = StreamInfo{480, 8};
    // The fields are stream index, offset within the vertex, format and dimension. Channels not
    // set here stay absent.
    vd.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    vd.channels[kShaderChannelNormal] = ChannelInfo{0, 12, 0, 3};
    vd.channels[kShaderChannelTexCoord0] = ChannelInfo{1, 0, 0, 2};
    return vd;
}
} // namespace

TEST(VertexData, AbsentChannelsGiveNullWithStrideOne)
{
    std::vector<uint8_t> storage;
    VertexData vd = MakeTwoStreamData(storage);
    // Covers the ways to have no address: indices outside 0 to 7, channels missing from the
    // layout, and present channels with no data block.
    struct Case
    {
        int32_t channel;
        bool clearStorage;
    } cases[] = {{-1, false}, {kShaderChannelTangent, false}, {kShaderChannelColor, false}, {kShaderChannelVertex, true},
                 {kShaderChannelNormal, true}, {8, false}, {-7, false}};
    for (const Case& c : cases)
    {
        VertexData copy = vd;
        if (c.clearStorage)
            copy.data = nullptr;
        // Vertex 5 is asked for so that an offset added to a null base would show up as a non-null
        // pointer.
        StrideIterator<V3> it = VertexData::MakeStrideIterator<V3>(copy, c.channel, 5);
        EXPECT_EQ(it.pointer, nullptr) << c.channel;
        EXPECT_EQ(it.stride, 1u) << c.channel;
    }
}

TEST(VertexData, AddressesOfTheLayoutExamples)
{
    std::vector<uint8_t> storage;
    VertexData vd = MakeTwoStreamData(storage);
    uint8_t* base = storage.data();

    StrideIterator<V3> n0 = VertexData::MakeStrideIterator<V3>(vd, kShaderChannelNormal, 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(n0.pointer), base + 12);
    EXPECT_EQ(n0.stride, 24u);
    StrideIterator<V3> n3 = VertexData::MakeStrideIterator<V3>(vd, kShaderChannelNormal, 3);
    // 12 + 3 * 24 = 84.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(n3.pointer), base + 84);

    StrideIterator<V2> uv2 = VertexData::MakeStrideIterator<V2>(vd, kShaderChannelTexCoord0, 2);
    // The stream's own offset comes first: 480 + 2 * 8 = 496.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(uv2.pointer), base + 496);
    EXPECT_EQ(uv2.stride, 8u);
}

TEST(VertexData, WalkingFromBeginToEndVisitsEveryVertex)
{
    std::vector<uint8_t> storage;
    VertexData vd = MakeTwoStreamData(storage);
    const uint64_t count = 20;

    // Write normals through one walk, read them back through another and by hand.
    float k = 0;
    // The end iterator is the address of vertex 20, one past the last. It is only compared, never
    // dereferenced, since for the normals it already lies inside stream 1.
    auto end = VertexData::MakeStrideIterator<V3>(vd, kShaderChannelNormal, count);
    for (auto it = VertexData::MakeStrideIterator<V3>(vd, kShaderChannelNormal, 0); it != end; ++it, ++k)
        *it = V3{k, k + 0.5f, -k};
    EXPECT_EQ(k, 20.0f);
    for (uint64_t v = 0; v < count; ++v)
    {
        V3 n;
        // Reads by plain byte arithmetic, so a wrong stride in the iterator can't cancel itself
        // out between writing and reading.
        std::memcpy(&n, storage.data() + 12 + v * 24, sizeof(n));
        EXPECT_EQ(n.x, float(v));
        EXPECT_EQ(n.z, -float(v));
        V3 p;
        std::memcpy(&p, storage.data() + v * 24, sizeof(p));
        EXPECT_EQ(p.x, 0.0f); // positions untouched
    }
    int visits = 0;
    auto uvEnd = VertexData::MakeStrideIterator<V2>(vd, kShaderChannelTexCoord0, count);
    for (auto it = VertexData::MakeStrideIterator<V2>(vd, kShaderChannelTexCoord0, 0); it != uvEnd; ++it)
        it->x = float(++visits);
    EXPECT_EQ(visits, 20);
    float last;
    // Vertex 19 is the last one, at byte 480 + 152 = 632, and got the final visit number.
    std::memcpy(&last, storage.data() + 480 + 19 * 8, 4);
    EXPECT_EQ(last, 20.0f);
}

TEST(VertexData, StreamAndChannelOffsetsSumIn32Bits)
{
    // A stream offset near the top of 32 bits plus a channel offset wraps, as the stored
    // layout defines; the result is not used for memory access here.
    std::vector<uint8_t> storage(64);
    VertexData vd;
    vd.data = storage.data();
    vd.streams[0] = StreamInfo{0xFFFFFFF8u, 16};
    vd.channels[kShaderChannelColor] = ChannelInfo{0, 12, 0, 4};
    uint64_t stride = 0;
    const uint8_t* p = VertexData::ChannelAddress(vd, kShaderChannelColor, 0, stride);
    // 0xFFFFFFF8 + 12 = 0x100000004, which leaves 4 in 32 bits.
    EXPECT_EQ(p, storage.data() + 4);
    EXPECT_EQ(stride, 16u);
}
