/*
 * Checks how vertex channels are packed into streams, how the block behind them is allocated and
 * refilled, and how values convert between component formats. Most tests describe a layout by a
 * channel bit mask (bit c stands for channel c), a table of stream masks and an array of format
 * and dimension pairs, then compare the outcome of ComputeLayout or Reshape with numbers worked
 * out by hand. Read and Write reach single components through ChannelAddress, so the value tests
 * also depend on correct offsets and strides. The conversion tests fill a source, shape a
 * destination with the same channels and pass both to CopyConvertChannels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/vertexdata/VertexData.h"
#include "support/LogCapture.h"

namespace
{

// T is the raw type to fetch and need not match the channel's declared format, which lets a test
// look at a half float's bits as uint16_t. The component index counts in units of sizeof(T). The
// channel must be present and the vertex in range, because the address is used unchecked.
template<typename T>
T Read(const VertexData& vd, int channel, uint32_t vertex, int component = 0)
{
    uint64_t stride = 0;
    const uint8_t* p = VertexData::ChannelAddress(vd, channel, vertex, stride);
    T value;
    // Copying the bytes keeps within the aliasing rules and needs no alignment of the component's
    // address.
    std::memcpy(&value, p + component * sizeof(T), sizeof(T));
    return value;
}

// Callers spell out T because it decides how many bytes are written. Deduced from a literal such
// as 0xAABBu it would be a 4-byte unsigned int and would overwrite the neighbouring component.
template<typename T>
void Write(VertexData& vd, int channel, uint32_t vertex, int component, T value)
{
    uint64_t stride = 0;
    // ChannelAddress returns a pointer to const, but the blocks these tests write to are not const
    // objects, so casting the const away is well defined.
    uint8_t* p = const_cast<uint8_t*>(VertexData::ChannelAddress(vd, channel, vertex, stride));
    std::memcpy(p + component * sizeof(T), &value, sizeof(T));
}
} // namespace

TEST(VertexDataLayout, FormatSizesCoverAllThirteenFormats)
{
    // Indexed by format number, in bytes per component. A channel takes this size times its
    // dimension, so a Float position of 3 components takes 4 * 3 = 12 bytes.
    const uint32_t expected[] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    for (uint32_t f = 0; f < 13; ++f)
        EXPECT_EQ(GetVertexFormatSize(f), expected[f]) << f;
    // 13 is the first number past the known formats and must give 0, not a size read from beyond a
    // table.
    EXPECT_EQ(GetVertexFormatSize(13), 0u);
    EXPECT_EQ(GetVertexFormatSize(kVertexFormatSNorm8), 1u);
    EXPECT_EQ(GetVertexFormatSize(kVertexFormatSNorm16), 2u);
}

TEST(VertexDataLayout, EightChannelsInOneStream)
{
    VertexData vd;
    ASSERT_TRUE(vd.ComputeLayout(10, kShaderChannelMaskAll, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    // A running sum in channel order: position 12, normal 12, colour 4, four texture coordinates
    // of 8 each, then the tangent. The tangent starts at 12 + 12 + 4 + 32 = 60 and its 16 bytes
    // bring the stride to 76.
    const uint8_t offsets[] = {0, 12, 24, 28, 36, 44, 52, 60};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        EXPECT_EQ(vd.channels[c].offset, offsets[c]) << c;
        EXPECT_EQ(vd.channels[c].stream, 0) << c;
    }
    EXPECT_EQ(vd.streams[0].stride, 76);
    EXPECT_EQ(vd.GetVertexSize(), 76u);
    // 10 vertices * 76 bytes, with no padding counted after the only stream.
    EXPECT_EQ(vd.GetDataSize(), 760u);
    EXPECT_EQ(vd.GetChannelMask(), 0xFFu);
    EXPECT_EQ(vd.GetDataPtr(), nullptr) << "the layout alone allocates nothing";
}

TEST(VertexDataLayout, SplitStreamsStartOnSixteenByteBoundaries)
{
    VertexData vd;
    ASSERT_TRUE(vd.Reshape(3, kShaderChannelMaskAll, 0, kSplitStreamChannelMasks, kDefaultChannelFormats));
    // Stream 0 holds position, normal and tangent (mask 0x83, channels 0, 1 and 7): 12 + 12 + 16 =
    // 40. Stream 1 holds colour and the texture coordinates (0x7C, channels 2 to 6): 4 + 4 * 8 =
    // 36.
    EXPECT_EQ(vd.streams[0].stride, 40);
    EXPECT_EQ(vd.channels[kShaderChannelNormal].offset, 12);
    // Offsets count only channels of the same stream, so the tangent directly follows the normal
    // here, where the single-stream layout puts it at 60.
    EXPECT_EQ(vd.channels[kShaderChannelTangent].offset, 24);
    EXPECT_EQ(vd.streams[1].stride, 36);
    // Stream 0 ends at 3 * 40 = 120, which is rounded up to the next multiple of 16. Stream 1 then
    // adds 3 * 36 = 108 bytes, and 128 + 108 = 236 shows that the end of the last stream is not
    // rounded.
    EXPECT_EQ(vd.streams[1].offset, 128u);
    EXPECT_EQ(vd.GetDataSize(), 236u);
    EXPECT_EQ(vd.streams[0].channelMask, 0x83u);
    EXPECT_EQ(vd.streams[1].channelMask, 0x7Cu);
    ASSERT_NE(vd.GetDataPtr(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vd.GetDataPtr()) % 32, 0u);
}

TEST(VertexDataLayout, NoChannelsAndOversizedLayouts)
{
    VertexData empty;
    // Vertices without channels are a valid layout of zero bytes. This differs from reshaping to
    // zero vertices, after which the data pointer is null.
    ASSERT_TRUE(empty.Reshape(5, 0, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    EXPECT_EQ(empty.GetDataSize(), 0u);
    EXPECT_EQ(empty.streams[0].stride, 0);
    EXPECT_NE(empty.GetDataPtr(), nullptr) << "the block still has its 16 spare bytes";

    // The capture has to exist before the refused call below, or its message would be missed.
    LogCapture log;
    VertexData vd;
    // A small valid layout comes first, so that the refused one has a known state to leave
    // unchanged.
    ASSERT_TRUE(vd.ComputeLayout(4, kShaderChannelMaskVertex, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    // 0xFFFFFFFF vertices of 76 bytes: summed in 64 bits and refused, leaving the record.
    EXPECT_FALSE(vd.ComputeLayout(0xFFFFFFFFu, kShaderChannelMaskAll, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    EXPECT_EQ(vd.GetVertexCount(), 4u);
    EXPECT_EQ(vd.GetChannelMask(), kShaderChannelMaskVertex);
    EXPECT_TRUE(log.Contains("exceeds the limit of 2147483648 bytes"));
}

TEST(VertexDataLayout, BatchingCapableFlag)
{
    // Mask 0x09 is position plus the first texture coordinate, and 0x0D adds colour. One Float16
    // component is 2 bytes and fails, while two make 4 bytes and pass. A position of four Float16
    // fails although its 8 bytes are a multiple of 4, so the position's format counts as well as
    // its size.
    struct Case
    {
        uint32_t channels;
        ChannelFormatPair texCoord0;
        ChannelFormatPair position;
        bool batchable;
    } cases[] = {
        {0x09, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 3}, true},
        {0x09, {kVertexFormatFloat16, 1}, {kVertexFormatFloat, 3}, false},
        {0x09, {kVertexFormatFloat16, 2}, {kVertexFormatFloat, 3}, true},
        {0x09, {kVertexFormatFloat, 2}, {kVertexFormatFloat16, 4}, false},
        // Colour of 3 bytes does not count against the rule.
        {0x0D, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 3}, true},
    };
    for (const Case& c : cases)
    {
        ChannelFormatPair pairs[kShaderChannelCount];
        // Each row starts again from the defaults, so that no format carries over from the row
        // before.
        std::memcpy(pairs, kDefaultChannelFormats, sizeof(pairs));
        pairs[kShaderChannelTexCoord0] = c.texCoord0;
        pairs[kShaderChannelVertex] = c.position;
        // Set for each row, but it matters only where the channel mask includes colour, which is
        // the 0x0D row.
        pairs[kShaderChannelColor] = {kVertexFormatColor, 3};
        VertexData vd;
        ASSERT_TRUE(vd.ComputeLayout(1, c.channels, 0, kSingleStreamChannelMasks, pairs));
        EXPECT_EQ(vd.IsBatchable(), c.batchable) << c.channels << " " << int(c.texCoord0.format);
    }
}

// Follows one object through growing, gaining a channel and being emptied. Each Reshape works on
// what the previous one left, so the steps can't be reordered.
TEST(VertexDataLayout, ReshapeKeepsValuesAndZeroesNewVertices)
{
    VertexData vd;
    ASSERT_TRUE(vd.Reshape(2, 0x09, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    for (uint32_t v = 0; v < 2; ++v)
    {
        Write<float>(vd, 0, v, 0, float(v + 1));
        // Component 1 of the texture coordinate is used, so a copy that moved only the start of
        // each channel would be noticed.
        Write<float>(vd, 3, v, 1, float(10 + v));
    }
    // The channel mask names channels to add, not the full set: with 0 the object keeps position
    // and texture coordinate, at 12 + 8 = 20 bytes per vertex.
    ASSERT_TRUE(vd.Reshape(5, 0, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    EXPECT_EQ(vd.GetDataSize(), 5u * 20);
    EXPECT_EQ(Read<float>(vd, 0, 1), 2.0f);
    EXPECT_EQ(Read<float>(vd, 3, 1, 1), 11.0f);
    for (uint32_t v = 2; v < 5; ++v)
    {
        EXPECT_EQ(Read<float>(vd, 0, v), 0.0f);
        EXPECT_EQ(Read<float>(vd, 3, v, 1), 0.0f);
    }
    // Adding a channel moves the values into the new layout.
    ASSERT_TRUE(vd.Reshape(5, kShaderChannelMaskNormal, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    // The normal takes its place in channel order between position and texture coordinate, pushing
    // the latter from 12 to 24. The old values therefore can't stay at their old addresses.
    EXPECT_EQ(vd.channels[3].offset, 24);
    EXPECT_EQ(Read<float>(vd, 3, 1, 1), 11.0f);
    EXPECT_EQ(Read<float>(vd, 1, 1, 2), 0.0f);
    // Colour is in the mask but not in this layout, so the call has to cope with an absent channel
    // and still leave the normals at zero.
    vd.InitChannelValues(0, 5, kShaderChannelMaskNormal | kShaderChannelMaskColor);
    EXPECT_EQ(Read<float>(vd, 1, 1, 2), 0.0f);

    // With zero vertices the block is gone altogether, although the same object held data a moment
    // ago.
    ASSERT_TRUE(vd.Reshape(0, 0, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    EXPECT_EQ(vd.GetDataPtr(), nullptr);
}

TEST(VertexDataLayout, InitChannelValuesWritesWhiteColourAndZeroFloats)
{
    VertexData vd;
    ASSERT_TRUE(vd.Reshape(3, 0x07, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    // A non-zero normal on the last vertex, so that the zero expected below can only come from
    // InitChannelValues and not from the fresh block.
    Write<float>(vd, 1, 2, 0, 5.0f);
    // Starts at vertex 1, and 5 is more than the 3 vertices there are. Mask 0x06 selects normal
    // and colour, which get different initial values: zero floats and 255 in each colour byte.
    vd.InitChannelValues(1, 5, 0x06);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(Read<uint8_t>(vd, 2, 1, k), 255);
        EXPECT_EQ(Read<uint8_t>(vd, 2, 0, k), 0) << "outside the range";
    }
    EXPECT_EQ(Read<float>(vd, 1, 2), 0.0f);
}

TEST(VertexDataLayout, SwapEndiannessSwapsOnlyFloatingPointComponents)
{
    ChannelFormatPair pairs[kShaderChannelCount];
    std::memcpy(pairs, kDefaultChannelFormats, sizeof(pairs));
    // The channels are given one format each so that a single call covers them: Float position,
    // Float16 normal, default colour, SInt16 and UInt32 texture coordinates.
    pairs[kShaderChannelNormal] = {kVertexFormatFloat16, 2};
    pairs[kShaderChannelTexCoord0] = {kVertexFormatSInt16, 2};
    pairs[kShaderChannelTexCoord1] = {kVertexFormatUInt32, 1};
    VertexData vd;
    ASSERT_TRUE(vd.Reshape(2, 0x1F, 0, kSingleStreamChannelMasks, pairs));
    // Patterns are written as integers in which each byte differs, so a swap shows whatever the
    // value would mean as a float. Using vertex 1 shows that the swap gets past the first vertex.
    Write<uint32_t>(vd, 0, 1, 0, 0x11223344u);
    Write<uint16_t>(vd, 1, 1, 1, 0xAABBu);
    Write<uint32_t>(vd, 2, 1, 0, 0x01020304u);
    Write<uint16_t>(vd, 3, 1, 0, 0x0506u);
    Write<uint32_t>(vd, 4, 1, 0, 0x0708090Au);
    vd.SwapEndianness();
    EXPECT_EQ(Read<uint32_t>(vd, 0, 1), 0x44332211u);
    // The two bytes are exchanged within each 16-bit component. A swap across the whole 4-byte
    // channel would have moved them into component 0.
    EXPECT_EQ(Read<uint16_t>(vd, 1, 1, 1), 0xBBAAu);
    EXPECT_EQ(Read<uint32_t>(vd, 2, 1), 0x01020304u);
    EXPECT_EQ(Read<uint16_t>(vd, 3, 1), 0x0506u);
    EXPECT_EQ(Read<uint32_t>(vd, 4, 1), 0x0708090Au);
}

// One table of conversions: the source value, its format and dimension, the destination
// format and dimension, and the bytes expected per destination component.
TEST(VertexDataConversion, TableOfConversions)
{
    // Normalised targets clamp, scale and round halves upwards: 0.5 * 255 = 127.5 gives 128, and
    // -0.5 * 127 = -63.5 gives -63. For Float16, 1.00048828125 lies midway between two half values
    // and goes up to 0x3C01, 65520 is the first value to become infinity (0x7C00), and 2^-26 is
    // too small for a subnormal and becomes 0. The added w of a position is 1 in the target's own
    // scale: 0x3C00, 255 or 127.
    struct Case
    {
        int channel;
        ChannelFormatPair from;
        std::vector<float> values;
        ChannelFormatPair to;
        std::vector<int64_t> expected; // per destination component, as raw integers
    } cases[] = {
        {3, {kVertexFormatFloat, 1}, {0.5f}, {kVertexFormatUNorm8, 1}, {128}},
        {3, {kVertexFormatFloat, 1}, {-0.5f}, {kVertexFormatSNorm8, 1}, {-63}},
        {3, {kVertexFormatFloat, 1}, {1.5f}, {kVertexFormatUNorm8, 1}, {255}},
        {3, {kVertexFormatFloat, 1}, {-2.0f}, {kVertexFormatSNorm8, 1}, {-127}},
        {3, {kVertexFormatFloat, 1}, {1.00048828125f}, {kVertexFormatFloat16, 1}, {0x3C01}},
        {3, {kVertexFormatFloat, 1}, {65520.0f}, {kVertexFormatFloat16, 1}, {0x7C00}},
        {3, {kVertexFormatFloat, 1}, {-65520.0f}, {kVertexFormatFloat16, 1}, {0xFC00}},
        {3, {kVertexFormatFloat, 1}, {std::ldexp(1.0f, -26)}, {kVertexFormatFloat16, 1}, {0}},
        // Widening: position w becomes 1, other channels 0.
        {0, {kVertexFormatFloat, 3}, {1, 2, 3}, {kVertexFormatFloat16, 4}, {0x3C00, 0x4000, 0x4200, 0x3C00}},
        {1, {kVertexFormatFloat, 3}, {1, 2, 3}, {kVertexFormatFloat16, 4}, {0x3C00, 0x4000, 0x4200, 0}},
        {0, {kVertexFormatFloat, 3}, {1, 0, 0}, {kVertexFormatUNorm8, 4}, {255, 0, 0, 255}},
        {0, {kVertexFormatFloat, 3}, {1, 0, 0}, {kVertexFormatSNorm8, 4}, {127, 0, 0, 127}},
        // Narrowing drops components.
        {3, {kVertexFormatFloat, 4}, {0.25f, 0.5f, 0.75f, 1}, {kVertexFormatUNorm8, 2}, {64, 128}},
    };
    for (const Case& c : cases)
    {
        ChannelFormatPair from[kShaderChannelCount], to[kShaderChannelCount];
        std::memcpy(from, kDefaultChannelFormats, sizeof(from));
        std::memcpy(to, kDefaultChannelFormats, sizeof(to));
        // Only the tested channel departs from the defaults, and the masks below select just that
        // channel, so the other entries have no effect.
        from[c.channel] = c.from;
        to[c.channel] = c.to;
        VertexData source;
        ASSERT_TRUE(source.Reshape(1, 1u << c.channel, 0, kSingleStreamChannelMasks, from));
        // Values are written as floats, so each row's source format has to be kVertexFormatFloat.
        for (size_t i = 0; i < c.values.size(); ++i)
            Write<float>(source, c.channel, 0, int(i), c.values[i]);
        VertexData destination;
        ASSERT_TRUE(destination.Reshape(1, 1u << c.channel, 0, kSingleStreamChannelMasks, to));
        CopyConvertChannels(1, 1u << c.channel, source, destination);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            int64_t got = 0;
            // The read type follows the destination format so that signed results keep their sign.
            // Half floats are compared by their bits, and the default case serves the UNorm8 rows.
            switch (c.to.format)
            {
                case kVertexFormatFloat16: got = Read<uint16_t>(destination, c.channel, 0, int(i)); break;
                case kVertexFormatSNorm8: got = Read<int8_t>(destination, c.channel, 0, int(i)); break;
                default: got = Read<uint8_t>(destination, c.channel, 0, int(i)); break;
            }
            EXPECT_EQ(got, c.expected[i]) << "channel " << c.channel << " value " << c.values[0] << " to format "
                                          << int(c.to.format) << " component " << i;
        }
    }
}

TEST(VertexDataConversion, BackToFloatAndBetweenIntegers)
{
    ChannelFormatPair from[kShaderChannelCount], to[kShaderChannelCount];
    std::memcpy(from, kDefaultChannelFormats, sizeof(from));
    std::memcpy(to, kDefaultChannelFormats, sizeof(to));
    from[kShaderChannelTexCoord0] = {kVertexFormatSNorm8, 2};
    from[kShaderChannelTexCoord1] = {kVertexFormatSInt8, 2};
    from[kShaderChannelTexCoord2] = {kVertexFormatFloat16, 2};
    to[kShaderChannelTexCoord1] = {kVertexFormatUInt16, 2};
    VertexData source;
    // 0x78 without bit 0x40 is 0x38, channels 3, 4 and 5, the same set the destination gets below.
    ASSERT_TRUE(source.Reshape(1, 0x78 & ~0x40u, 0, kSingleStreamChannelMasks, from));
    Write<int8_t>(source, 3, 0, 0, -128);
    Write<int8_t>(source, 3, 0, 1, 127);
    Write<int8_t>(source, 4, 0, 0, -1);
    Write<uint16_t>(source, 5, 0, 1, 0x3800); // 0.5
    VertexData destination;
    ASSERT_TRUE(destination.Reshape(1, 0x38, 0, kSingleStreamChannelMasks, to));
    CopyConvertChannels(1, 0x38, source, destination);
    // SNorm8 divides by 127 without clamping, so -128 becomes -128 / 127 = -1.00787, slightly
    // below -1.
    EXPECT_NEAR(Read<float>(destination, 3, 0, 0), -1.00787f, 1e-5f);
    EXPECT_NEAR(Read<float>(destination, 3, 0, 1), 1.0f, 1e-6f);
    EXPECT_EQ(Read<uint16_t>(destination, 4, 0, 0), 0xFFFF) << "signed sources sign-extend";
    EXPECT_EQ(Read<float>(destination, 5, 0, 1), 0.5f);
}

TEST(VertexDataConversion, UnsupportedPairsAreLoggedAndLeftZero)
{
    ChannelFormatPair from[kShaderChannelCount], to[kShaderChannelCount];
    std::memcpy(from, kDefaultChannelFormats, sizeof(from));
    std::memcpy(to, kDefaultChannelFormats, sizeof(to));
    // Both sides of the colour channel have 4 components of one byte, yet differing formats make
    // the pair unsupported: the bytes are not simply copied.
    to[kShaderChannelColor] = {kVertexFormatUNorm8, 4};
    to[kShaderChannelTexCoord0] = {kVertexFormatFloat16, 2};
    VertexData source;
    ASSERT_TRUE(source.Reshape(2, 0x0C, 0, kSingleStreamChannelMasks, from));
    // All bits are set in the source colour, so any byte that got through would show against the
    // zeroed destination.
    Write<uint32_t>(source, 2, 1, 0, 0xFFFFFFFFu);
    Write<float>(source, 3, 1, 0, 2.0f);
    VertexData destination;
    ASSERT_TRUE(destination.Reshape(2, 0x0C, 0, kSingleStreamChannelMasks, to));
    LogCapture log;
    CopyConvertChannels(2, 0x0C, source, destination);
    // One message for two vertices: the pair is reported once per channel, not once per vertex.
    EXPECT_EQ(log.Count("Unsupported conversion of vertex data (format 2 to 3, dimensions 4 to 4)"), 1u);
    EXPECT_EQ(Read<uint32_t>(destination, 2, 1), 0u);
    EXPECT_EQ(Read<uint16_t>(destination, 3, 1), 0x4000) << "the other channels convert";
}

TEST(VertexDataLayout, CopiesViewsAndSubsets)
{
    VertexData vd(VertexData(), 0, kMemVertexData);
    // Mask 0x0B is position, normal and first texture coordinate. With the split table the texture
    // coordinate lies in the second stream, so the copies have to carry over both streams.
    ASSERT_TRUE(vd.Reshape(3, 0x0B, 0, kSplitStreamChannelMasks, kDefaultChannelFormats));
    Write<float>(vd, 3, 2, 1, 7.0f);
    Write<float>(vd, 1, 2, 2, 3.0f);
    VertexData copy(vd);
    ASSERT_NE(copy.GetDataPtr(), vd.GetDataPtr());
    EXPECT_EQ(Read<float>(copy, 3, 2, 1), 7.0f);
    // Leaving out the normal changes the layout, so the constructor has to place the values anew
    // and can't duplicate the block as it is.
    VertexData subset(vd, 0x09, kMemVertexData);
    EXPECT_EQ(subset.GetChannelMask(), 0x09u);
    EXPECT_EQ(Read<float>(subset, 3, 2, 1), 7.0f);

    float memory[4] = {1, 2, 3, 4};
    VertexData view;
    // The view lies over the caller's array, which has to outlive it: 2 vertices of 2 floats, 16
    // bytes. Vertex 1, component 1 is therefore memory[3], the 4 expected at the end.
    view.InitAsChannelView(memory, 2, kShaderChannelTexCoord0, {kVertexFormatFloat, 2});
    EXPECT_FALSE(view.OwnsData());
    EXPECT_EQ(view.GetDataSize(), 16u);
    VertexData target;
    ASSERT_TRUE(target.Reshape(2, 0x08, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    CopyConvertChannels(2, 0x08, view, target);
    EXPECT_EQ(Read<float>(target, 3, 1, 1), 4.0f);
}
