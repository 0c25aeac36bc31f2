// The strided vertex transform: mirroring, synthesised sprite normals and tangents, the output
// order of each channel, extra data from another stream, and agreement of the sprite fast
// path and the plain kernels with the generic variants on random input.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/math/Matrix4x4f.h"
#include "gfx/batching/DynamicBatching.h"

namespace
{
// Translation (1, 2, 3) with a scale of 2 on every axis.
Matrix4x4f ScaleAndMove()
{
    Matrix4x4f m;
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 2.0f;
    m.Get(0, 3) = 1.0f;
    m.Get(1, 3) = 2.0f;
    m.Get(2, 3) = 3.0f;
    return m;
}

std::vector<float> Floats(const std::vector<uint8_t>& bytes, size_t offset, size_t count)
{
    std::vector<float> out(count);
    std::memcpy(out.data(), bytes.data() + offset, count * 4);
    return out;
}

typedef std::vector<float> F;
} // namespace

TEST(VertexTransform, MirroringSyntheticChannelsAndOutputOrder)
{
    const Matrix4x4f m = ScaleAndMove();

    // Mirroring moves positions; the transformed normal stays as it was.
    {
        const float source[6] = {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f};
        std::vector<uint8_t> out(24);
        TransformVerticesStrided(out.data(), m, 1, reinterpret_cast<const uint8_t*>(source), 12, -1, 24, nullptr, 0, 0,
                                 MakeVertexTransformOptions(kVertexTransformMirrorX | kVertexTransformMirrorY));
        EXPECT_EQ(Floats(out, 0, 3), F({-1.0f, 0.0f, 5.0f}));
        EXPECT_EQ(Floats(out, 12, 3), F({0.0f, 2.0f, 0.0f}));
    }
    // A sprite vertex (position, uv) asked for colour, normal and tangent: the normal is the
    // negated third column, the tangent the first column with w = -1.
    {
        const float source[5] = {1.0f, 0.0f, 0.0f, 0.25f, 0.75f};
        const uint32_t flags = kVertexTransformSprite | kVertexTransformWriteColor | kVertexTransformWriteNormal |
                               kVertexTransformWriteTangent;
        ASSERT_EQ(TransformedVertexStride(false, false, 8, flags), 12u + 12u + 4u + 8u + 16u);
        std::vector<uint8_t> out(52);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
        TransformVerticesStrided(out.data(), m, 1, bytes, -1, -1, 20, bytes + 12, 20, 8,
                                 MakeVertexTransformOptions(flags, 0x11223344u));
        EXPECT_EQ(Floats(out, 0, 3), F({3.0f, 2.0f, 3.0f}));
        EXPECT_EQ(Floats(out, 12, 3), F({0.0f, 0.0f, -2.0f}));
        uint32_t color;
        std::memcpy(&color, out.data() + 24, 4);
        EXPECT_EQ(color, 0x11223344u);
        EXPECT_EQ(Floats(out, 28, 2), F({0.25f, 0.75f}));
        EXPECT_EQ(Floats(out, 36, 4), F({2.0f, 0.0f, 0.0f, -1.0f}));
    }
    // Flags 0 with normal, tangent and 8 extra bytes: position, normal, the bytes, tangent.
    {
        const float source[12] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 7.0f, 8.0f};
        std::vector<uint8_t> out(52);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
        TransformVerticesStrided(out.data(), m, 1, bytes, 12, 24, 48, bytes + 40, 48, 8, 0);
        EXPECT_EQ(Floats(out, 0, 3), F({1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(Floats(out, 12, 3), F({2.0f, 0.0f, 0.0f}));
        EXPECT_EQ(Floats(out, 24, 2), F({7.0f, 8.0f}));
        EXPECT_EQ(Floats(out, 32, 4), F({0.0f, 2.0f, 0.0f, 0.5f}));
    }
    // Extra data of 24 bytes, and extra data in a stream of its own stride, copied whole.
    {
        const float positions[6] = {0, 0, 0, 1, 1, 1};
        float extra[2 * 7];
        for (int i = 0; i < 14; ++i)
            extra[i] = float(100 + i);
        std::vector<uint8_t> out(2 * 36);
        TransformVerticesStrided(out.data(), m, 2, reinterpret_cast<const uint8_t*>(positions), -1, -1, 12,
                                 reinterpret_cast<const uint8_t*>(extra), 28, 24, 0);
        EXPECT_EQ(Floats(out, 12, 6), F({100, 101, 102, 103, 104, 105}));
        EXPECT_EQ(Floats(out, 36, 3), F({3.0f, 4.0f, 5.0f}));
        EXPECT_EQ(Floats(out, 48, 6), F({107, 108, 109, 110, 111, 112}));
    }
    // The inverse transpose keeps normals perpendicular under non-uniform scale.
    {
        Matrix4x4f squash;
        squash.Get(0, 0) = 4.0f;
        const float source[6] = {0, 0, 0, 1.0f, 0.0f, 0.0f};
        std::vector<uint8_t> out(24);
        TransformVerticesStrided(out.data(), squash, 1, reinterpret_cast<const uint8_t*>(source), 12, -1, 24, nullptr, 0, 0,
                                 MakeVertexTransformOptions(kVertexTransformInverseTranspose));
        EXPECT_EQ(Floats(out, 12, 3), F({0.25f, 0.0f, 0.0f}));
    }
}

// The dispatcher's fast and plain paths write what the generic variants write.
TEST(VertexTransform, FastAndPlainPathsAgreeWithTheGenericVariants)
{
    std::mt19937 random(118);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    struct Case
    {
        const char* what;
        uint32_t stride;
        int32_t normalOffset;
        int32_t tangentOffset;
        uint32_t extraOffset;
        uint32_t extraSize;
        uint32_t flags;
    };
    const Case cases[] = {
        {"sprite: colour", 20, -1, -1, 12, 8, kVertexTransformSprite | kVertexTransformWriteColor},
        {"sprite: colour, flips", 20, -1, -1, 12, 8,
         kVertexTransformSprite | kVertexTransformWriteColor | kVertexTransformMirrorX | kVertexTransformMirrorY},
        {"sprite: normal", 20, -1, -1, 12, 8, kVertexTransformSprite | kVertexTransformWriteColor | kVertexTransformWriteNormal},
        {"sprite: normal and tangent", 20, -1, -1, 12, 8,
         kVertexTransformSprite | kVertexTransformWriteColor | kVertexTransformWriteNormal | kVertexTransformWriteTangent},
        {"sprite: 11 extra bytes", 20, -1, -1, 12, 11, kVertexTransformSprite | kVertexTransformWriteColor},
        {"plain: position", 12, -1, -1, 0, 0, 0},
        {"plain: position and 5 words", 32, -1, -1, 12, 20, 0},
        {"plain: normal and 2 words", 32, 12, -1, 24, 8, 0},
        {"plain: normal, tangent and 3 words", 52, 12, 24, 40, 12, 0},
        {"generic: tangent without normal", 28, -1, 12, 0, 0, 0},
        {"generic: normal away from the position", 32, 16, -1, 12, 4, 0},
        {"generic: sprite with a zero pair", 20, -1, -1, 12, 8,
         kVertexTransformSprite | kVertexTransformWriteColor | kVertexTransformWriteZeroPair},
        {"generic: flipped sprite with a normal", 20, -1, -1, 12, 8,
         kVertexTransformSprite | kVertexTransformWriteColor | kVertexTransformWriteNormal | kVertexTransformMirrorX},
    };
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = value(random);
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[15] = 1.0f;
    const uint32_t count = 37;
    for (const Case& c : cases)
    {
        std::vector<float> source(size_t(count) * c.stride / 4);
        for (float& f : source)
            f = value(random);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source.data());
        const uint32_t outStride = TransformedVertexStride(c.normalOffset >= 0, c.tangentOffset >= 0, c.extraSize, c.flags);
        std::vector<uint8_t> fast(size_t(count) * outStride, 0xCD), generic(size_t(count) * outStride, 0xAB);
        const uint64_t options = MakeVertexTransformOptions(c.flags, random());
        const uint8_t* extra = c.extraSize != 0 ? bytes + c.extraOffset : nullptr;
        TransformVerticesStrided(fast.data(), m, count, bytes, c.normalOffset, c.tangentOffset, c.stride, extra, c.stride,
                                 c.extraSize, options);
        TransformVerticesGeneric(generic.data(), m, count, bytes, c.normalOffset, c.tangentOffset, c.stride, extra, c.stride,
                                 c.extraSize, options);
        for (uint32_t v = 0; v < count; ++v)
        {
            const size_t at = size_t(v) * outStride;
            // Every byte is the same, positions included: the kernels sum in the generic order.
            EXPECT_EQ(std::memcmp(fast.data() + at, generic.data() + at, outStride), 0) << c.what << " " << v;
        }
    }
}
