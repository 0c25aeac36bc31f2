// The vertex transform kernels and the matrix product: each table row's destination layout,
// the further bytes copied untouched, tangent signs kept, normals untouched by translation,
// the sprite kernels' fixed layouts, and the product against double precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/math/Matrix4x4f.h"
#include "core/math/VertexTransformKernels.h"

namespace
{
// The quaternion's squared length is 0.04 + 0.16 + 0.01 + 0.7921 = 1.0021, so it is only nearly a
// unit one. The tests take their expected values from this same matrix, so that does not matter,
// and the three unequal scales make mixed-up axes show.
Matrix4x4f RotationTranslationScale()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1.5f, -2.0f, 3.0f), Quaternionf(0.2f, 0.4f, -0.1f, 0.89f), Vector3f(2.0f, 1.0f, 0.5f));
    return m;
}

// Copies the floats out rather than casting the byte pointer, which keeps the read within the
// aliasing rules. The caller keeps offset + count * 4 inside the buffer.
std::vector<float> ReadFloats(const std::vector<uint8_t>& bytes, size_t offset, size_t count)
{
    std::vector<float> out(count);
    std::memcpy(out.data(), bytes.data() + offset, count * 4);
    return out;
}

// Looks at the first three elements only, so a four-float tangent can be passed as it is; its sign
// is then compared separately.
void ExpectVector(const std::vector<float>& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual[0], expected.x, 1e-5f);
    EXPECT_NEAR(actual[1], expected.y, 1e-5f);
    EXPECT_NEAR(actual[2], expected.z, 1e-5f);
}
} // namespace

TEST(VertexTransformKernels, EachRowWritesItsPackedLayoutAndCopiesTheFurtherBytes)
{
    // The row chooses position alone (0), position and normal (1) or position, normal and tangent
    // (2); the column counts the further bytes in units of four.
    struct Case
    {
        int row;
        int column;
    };
    // Column 5 is the most this source allows: 5 * 4 = 20 bytes fill the gap from 24 up to the
    // tangent at 44.
    const Case cases[] = {{0, 0}, {0, 3}, {1, 2}, {1, 5}, {2, 0}, {2, 2}, {2, 5}};
    const Matrix4x4f m = RotationTranslationScale();
    constexpr size_t kStride = 64;
    constexpr int kVertices = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        // Source vertex: position, normal, 20 further bytes at 24, tangent at 44.
        std::vector<uint8_t> source(kStride * kVertices);
        for (int v = 0; v < kVertices; ++v)
        {
            const float values[] = {1.0f + v, 2.0f, -3.0f, 0.0f, 1.0f, 0.0f};
            std::memcpy(&source[v * kStride], values, sizeof(values));
            // Vertex 0 gets 1 to 20, vertex 1 gets 41 to 60 and vertex 2 gets 81 to 100, so a byte
            // taken from another vertex or position does not match, and none equals the 0xCD fill.
            for (int b = 0; b < 20; ++b)
                source[v * kStride + 24 + b] = uint8_t(v * 40 + b + 1);
            // Only the middle vertex has a negative sign, so carrying one vertex's sign over to
            // its neighbours would show.
            const float tangent[] = {1.0f, 0.0f, 0.0f, v == 1 ? -1.0f : 1.0f};
            std::memcpy(&source[v * kStride + 44], tangent, sizeof(tangent));
        }
        const size_t further = size_t(4 * c.column);
        // For example, row 1 with column 2 gives 24 + 8 = 32 bytes, and row 2 with column 5 gives
        // 40 + 20 = 60.
        const size_t vertexSize = (c.row == 0 ? 12 : c.row == 1 ? 24 : 40) + further;
        // One guard vertex past the end: nothing may be written there.
        std::vector<uint8_t> destination(vertexSize * (kVertices + 1), 0xCD);
        TransformVertexKernels[c.row][c.column](source.data(), source.data() + kStride * kVertices, source.data() + 24, m,
                                                destination.data(), kStride, source.data() + 44);
        for (int v = 0; v < kVertices; ++v)
        {
            const size_t base = v * vertexSize;
            ExpectVector(ReadFloats(destination, base, 3), m.MultiplyPoint3(Vector3f(1.0f + v, 2.0f, -3.0f)));
            size_t offset = base + 12;
            if (c.row >= 1)
            {
                ExpectVector(ReadFloats(destination, offset, 3), m.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f)));
                offset += 12;
            }
            // The further bytes lie before the tangent, not after it. With column 0 nothing is
            // compared, and the guard vertex keeps the index in range even for the last 12-byte
            // vertex.
            EXPECT_EQ(0, std::memcmp(&destination[offset], &source[v * kStride + 24], further));
            offset += further;
            if (c.row == 2)
            {
                const std::vector<float> tangent = ReadFloats(destination, offset, 4);
                ExpectVector(tangent, m.MultiplyVector3(Vector3f(1.0f, 0.0f, 0.0f)));
                EXPECT_EQ(tangent[3], v == 1 ? -1.0f : 1.0f);
            }
        }
        for (size_t i = vertexSize * kVertices; i < destination.size(); ++i)
            ASSERT_EQ(destination[i], 0xCD) << "written past the last vertex";
    }
}

TEST(VertexTransformKernels, RowOneWithEightFurtherBytesKeepsTheUV)
{
    // Position, normal, UV at stride 32 becomes a 32-byte vertex ending with the UV.
    const float vertex[8] = {1, 2, 3, 0, 0, 1, 0.25f, 0.75f};
    Matrix4x4f m = RotationTranslationScale();
    float out[8];
    const uint8_t* source = reinterpret_cast<const uint8_t*>(vertex);
    // Column 2 copies the 8 bytes at 24, which land in floats 6 and 7 behind the position and
    // normal. Row 1 writes no tangent, so its pointer can be null.
    TransformVertexKernels[1][2](source, source + 32, source + 24, m, reinterpret_cast<uint8_t*>(out), 32, nullptr);
    EXPECT_EQ(out[6], 0.25f);
    EXPECT_EQ(out[7], 0.75f);
}

TEST(VertexTransformKernels, TranslationMovesPositionsButLeavesNormalsAndTangents)
{
    const float vertex[10] = {1, 2, 3, 0.6f, 0.8f, 0, 0, 1, 0, -1};
    Matrix4x4f m;
    m.SetTranslate(Vector3f(10, 20, 30));
    float out[10];
    const uint8_t* source = reinterpret_cast<const uint8_t*>(vertex);
    TransformVertexKernels[2][0](source, source + 40, source + 24, m, reinterpret_cast<uint8_t*>(out), 40, source + 24);
    const float expected[10] = {11, 22, 33, 0.6f, 0.8f, 0, 0, 1, 0, -1};
    // Exact comparison holds because sums such as 1 + 10 have no rounding in float and the
    // directions are only multiplied by one and added to zeros.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(VertexTransformKernels, SpriteKernelsWriteTheirFixedLayouts)
{
    // Two vertices of 20 bytes, position then UV. The sprite kernels take no stride, so the end
    // pointer 40 bytes on is what makes it two.
    const float vertices[10] = {1, 2, 0, 0.5f, 0.25f, -1, 0, 0, 1.0f, 0.0f};
    const uint8_t* source = reinterpret_cast<const uint8_t*>(vertices);
    const Matrix4x4f m = RotationTranslationScale();
    const uint32_t color = 0x80FF4020u;
    struct Kernel
    {
        void (*kernel)(const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, uint32_t);
        size_t size;
        bool normal;
        bool tangent;
    };
    // 24 bytes are position 12, colour 4 and UV 8; a normal adds 12 to make 36, and a tangent 16
    // more to make 52.
    const Kernel kernels[] = {{&TransformSpriteVertices, 24, false, false},
                              {&TransformSpriteVerticesWithNormal, 36, true, false},
                              {&TransformSpriteVerticesWithNormalTangent, 52, true, true}};
    for (const Kernel& k : kernels)
    {
        std::vector<uint8_t> out(k.size * 3, 0xEE);
        k.kernel(source, source + 40, m, out.data(), color);
        for (int v = 0; v < 2; ++v)
        {
            const size_t base = v * k.size;
            ExpectVector(ReadFloats(out, base, 3), m.MultiplyPoint3(Vector3f(vertices[v * 5], vertices[v * 5 + 1], vertices[v * 5 + 2])));
            size_t offset = base + 12;
            if (k.normal)
            {
                // The source has no normal, so the kernel supplies (0, 0, -1) turned by the
                // matrix, the same for both vertices.
                ExpectVector(ReadFloats(out, offset, 3), m.MultiplyVector3(Vector3f(0, 0, -1)));
                offset += 12;
            }
            uint32_t written = 0;
            std::memcpy(&written, &out[offset], 4);
            EXPECT_EQ(written, color);
            const std::vector<float> uv = ReadFloats(out, offset + 4, 2);
            EXPECT_EQ(uv[0], vertices[v * 5 + 3]);
            EXPECT_EQ(uv[1], vertices[v * 5 + 4]);
            if (k.tangent)
            {
                const std::vector<float> tangent = ReadFloats(out, offset + 12, 4);
                ExpectVector(tangent, m.GetAxisX());
                EXPECT_EQ(tangent[3], -1.0f);
            }
        }
        EXPECT_EQ(out[k.size * 2], 0xEE);
    }
}

TEST(MatrixRoutines, MultiplyMatchesADoublePrecisionProductAndCopyIsExact)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    for (int trial = 0; trial < 200; ++trial)
    {
        Matrix4x4f a, b, out;
        for (int i = 0; i < 16; ++i)
        {
            a.m_Data[i] = value(random);
            b.m_Data[i] = value(random);
        }
        MultiplyMatrices4x4(a, b, out);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                double expected = 0.0, magnitude = 0.0;
                for (int k = 0; k < 4; ++k)
                {
                    expected += double(a.Get(row, k)) * double(b.Get(k, column));
                    // The tolerance follows the size of the terms, not of their sum, because terms
                    // can cancel: 12, -12, 0.5 and 0 sum to 0.5 but carry rounding errors in
                    // proportion to 24.5.
                    magnitude += std::abs(double(a.Get(row, k)) * double(b.Get(k, column)));
                }
                // Within 1e-6 of the terms' size (float rounding of four products and sums).
                ASSERT_NEAR(out.Get(row, column), expected, 1e-6 * std::max(1.0, magnitude)) << row << "," << column;
            }
        // In place, either operand.
        Matrix4x4f inPlace = a;
        // The left operand is also the output, so storing a result before its old values have been
        // read would spoil later sums. The bytes must equal those of the call with a separate
        // output.
        MultiplyMatrices4x4(inPlace, b, inPlace);
        EXPECT_EQ(0, std::memcmp(inPlace.m_Data, out.m_Data, 64));
    }
    Matrix4x4f source = RotationTranslationScale(), copy;
    // Starting from zeros, the copy can match the source only if the routine wrote it.
    copy.SetZero();
    CopyMatrix4x4f(source.m_Data, copy.m_Data);
    EXPECT_EQ(0, std::memcmp(source.m_Data, copy.m_Data, 64));
}
