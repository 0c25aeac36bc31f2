/*
 * Transforms vertex streams with loops specialised at compile time, so what a vertex carries is
 * settled by template arguments and not tested per vertex. KernelColumns holds the matrix as four
 * vectors, KernelLoad brings vertex floats into a local buffer, and TransformKernel and
 * SpriteKernel combine the two, writing packed output through a moving destination pointer.
 * Callers reach TransformKernel through the table and SpriteKernel through the three public
 * functions. No state is kept between calls.
 */
#include "core/math/VertexTransformKernels.h"

#include <cstring>

#include "core/math/Matrix4x4f.h"

namespace
{
// Arithmetic on this type works lane by lane, and a scalar operand is spread over all four lanes.
typedef float KernelFloat4 __attribute__((vector_size(16)));

struct KernelColumns
{
    KernelFloat4 c0, c1, c2, c3;
    explicit KernelColumns(const Matrix4x4f& m)
    {
        // Each column is four consecutive floats of m_Data, so floats 12 to 14 hold the
        // translation.
        std::memcpy(&c0, m.m_Data + 0, 16);
        std::memcpy(&c1, m.m_Data + 4, 16);
        std::memcpy(&c2, m.m_Data + 8, 16);
        std::memcpy(&c3, m.m_Data + 12, 16);
    }
    // Summed in the order the batching's generic path sums, so every path writes the same bytes.
    KernelFloat4 Point(const float* p) const { return c0 * p[0] + c1 * p[1] + c2 * p[2] + c3; }
    // Leaves out c3, so translation does not affect directions. The result is not renormalised:
    // scale in the matrix stays in it.
    KernelFloat4 Direction(const float* d) const { return c0 * d[0] + c1 * d[1] + c2 * d[2]; }
};

// The source need not be aligned for float. count is at most 4, and the result points into
// scratch, so the next load overwrites it.
inline const float* KernelLoad(const uint8_t* p, float (&scratch)[4], size_t count)
{
    std::memcpy(scratch, p, count * sizeof(float));
    return scratch;
}

template<int Row, int Words>
void TransformKernel(const uint8_t* source, const uint8_t* sourceEnd, const uint8_t* further, const Matrix4x4f& matrix,
                     uint8_t* destination, size_t stride, const uint8_t* tangent)
{
    const KernelColumns m(matrix);
    constexpr size_t kFurtherBytes = size_t(Words) * 4;
    float scratch[4];
    // With stride 48 and three vertices, sourceEnd is source + 144 and the body runs at offsets 0,
    // 48 and 96. The test comes last, so one vertex is processed even when the pointers are equal.
    do
    {
        const KernelFloat4 position = m.Point(KernelLoad(source, scratch, 3));
        // Stores three lanes only; a fourth could run past the end of the output on the last
        // vertex.
        std::memcpy(destination, &position, 12);
        destination += 12;
        if constexpr (Row >= 1)
        {
            const KernelFloat4 normal = m.Direction(KernelLoad(source + 12, scratch, 3));
            std::memcpy(destination, &normal, 12);
            destination += 12;
        }
        if constexpr (kFurtherBytes != 0)
        {
            std::memcpy(destination, further, kFurtherBytes);
            destination += kFurtherBytes;
        }
        if constexpr (Row == 2)
        {
            const float* t = KernelLoad(tangent, scratch, 4);
            KernelFloat4 result = m.Direction(t);
            // Lane 3 holds a matrix product at this point; the source w replaces it.
            result[3] = t[3];
            std::memcpy(destination, &result, 16);
            destination += 16;
            tangent += stride;
        }
        source += stride;
        further += stride;
    } while (source < sourceEnd);
}

template<bool Normal, bool Tangent>
void SpriteKernel(const uint8_t* source, const uint8_t* sourceEnd, const Matrix4x4f& matrix, uint8_t* destination, uint32_t color)
{
    const KernelColumns m(matrix);
    // The transformed (0, 0, -1), computed as any other direction (so zero components keep
    // the sign the generic path gives them).
    static constexpr float kTowards[3] = {0.0f, 0.0f, -1.0f};
    // Every vertex gets the same normal and tangent, so both are worked out once before the loop.
    const KernelFloat4 normal = m.Direction(kTowards);
    KernelFloat4 tangent = m.c0;
    tangent[3] = -1.0f;
    float scratch[4];
    do
    {
        const KernelFloat4 position = m.Point(KernelLoad(source, scratch, 3));
        std::memcpy(destination, &position, 12);
        destination += 12;
        if constexpr (Normal)
        {
            std::memcpy(destination, &normal, 12);
            destination += 12;
        }
        // The 4 colour bytes go in front of the 8 UV bytes taken from source offset 12, which
        // makes the 12 bytes advanced below.
        std::memcpy(destination, &color, 4);
        std::memcpy(destination + 4, source + 12, 8);
        destination += 12;
        if constexpr (Tangent)
        {
            std::memcpy(destination, &tangent, 16);
            destination += 16;
        }
        source += 20;
    } while (source < sourceEnd);
}
} // namespace

// Row and column must equal the template arguments of the entry, since callers index by them.
const TransformVertexKernel TransformVertexKernels[kTransformKernelRows][kTransformKernelColumns] = {
    {&TransformKernel<0, 0>, &TransformKernel<0, 1>, &TransformKernel<0, 2>, &TransformKernel<0, 3>, &TransformKernel<0, 4>, &TransformKernel<0, 5>},
    {&TransformKernel<1, 0>, &TransformKernel<1, 1>, &TransformKernel<1, 2>, &TransformKernel<1, 3>, &TransformKernel<1, 4>, &TransformKernel<1, 5>},
    {&TransformKernel<2, 0>, &TransformKernel<2, 1>, &TransformKernel<2, 2>, &TransformKernel<2, 3>, &TransformKernel<2, 4>, &TransformKernel<2, 5>},
};

void TransformSpriteVertices(const uint8_t* source, const uint8_t* sourceEnd, const Matrix4x4f& matrix, uint8_t* destination,
                             uint32_t color)
{
    SpriteKernel<false, false>(source, sourceEnd, matrix, destination, color);
}

void TransformSpriteVerticesWithNormal(const uint8_t* source, const uint8_t* sourceEnd, const Matrix4x4f& matrix,
                                       uint8_t* destination, uint32_t color)
{
    SpriteKernel<true, false>(source, sourceEnd, matrix, destination, color);
}

void TransformSpriteVerticesWithNormalTangent(const uint8_t* source, const uint8_t* sourceEnd, const Matrix4x4f& matrix,
                                              uint8_t* destination, uint32_t color)
{
    SpriteKernel<true, true>(source, sourceEnd, matrix, destination, color);
}
