/*
 * Decides which meshes may be merged, and turns their vertices and indices into the shared form
 * that one draw can read. Indices are rebased so that meshes appended to one buffer keep pointing
 * at their own vertices, with strips joined and quads split into triangles. For vertices,
 * TransformVertices locates the channels in a mesh layout, and TransformVerticesStrided gathers
 * the call into one record and picks a sprite kernel, a table kernel or the generic loop.
 * BatchedVertexStride and BatchedVertexLayout predict the bytes that transform writes, so a change
 * to the output order has to be made in all of them together. The last two functions group
 * submeshes into draws and issue them through the device. Nothing is kept between calls.
 */
#include "gfx/batching/DynamicBatching.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/math/Matrix4x4f.h"
#include "core/math/VertexTransformKernels.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/mesh/SubMesh.h"

using namespace DynamicBatching;

// Both limits apply: 300 vertices with 3 channels give exactly 900 attributes and pass, while with
// 4 channels the largest mesh is 225 vertices.
bool CanDynamicBatchMesh(const BatchMeshInfo& mesh, uint32_t channelMask, uint32_t vertexCount, bool flag)
{
    // Testing the vertex count first also bounds the product below: at most 300 times 32 mask
    // bits, which cannot overflow.
    if (vertexCount > kMaxBatchVertexCount || !mesh.hasReadableVertexData)
        return false;
    const uint32_t attributes = vertexCount * uint32_t(std::popcount(channelMask));
    return attributes <= kMaxBatchAttributeCount && mesh.dataAllowsBatching && !flag && !mesh.noBatchingFlag;
}

bool IsVertexLayoutBatchable(const MeshChannelLayout& layout)
{
    // The mask is rebuilt from the channels that are valid in the layout, so the rule judges what
    // the mesh has and not what a shader asks for.
    uint32_t present = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        present |= layout.channels[channel].IsValid() ? 1u << channel : 0u;
    return IsVertexDataBatchable(layout.channels, present);
}

// Compares format and dimension only; streams and offsets may differ between the layouts.
// Position, normal and tangent lie outside the loop's range and are not compared, even when the
// mask names them.
bool SameVertexFormats(const MeshChannelLayout& layout, uint32_t channelMask, const MeshChannelLayout& other)
{
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        const ChannelInfo& a = layout.channels[channel];
        const ChannelInfo& b = other.channels[channel];
        if (a.format != b.format || a.dimension != b.dimension)
            return false;
    }
    return true;
}

uint32_t FillChannelGaps(uint32_t channelMask)
{
    const uint32_t copied = channelMask & kShaderChannelMaskCopied;
    // With no copied channel there is no highest bit: countl_zero would return 32 and the shift
    // below would be by a negative amount.
    if (copied == 0)
        return channelMask;
    // A value ANDed with its two's complement negation keeps only its lowest set bit. For bits 3
    // and 6, lowest is 8 and highest is 64, and 128 - 8 = 120 sets bits 3 to 6.
    const uint32_t lowest = copied & (~copied + 1);
    const uint32_t highest = 1u << (31 - std::countl_zero(copied));
    // Every bit from the lowest to the highest copied channel.
    return channelMask | ((highest << 1) - lowest);
}

// Must agree with what CopyIndicesWithOffset and ConvertQuadsToTriangles write, since it predicts
// their output. A strip of 5 indices after another mesh takes 5 + 1 + 2 = 8. Strip results are
// even, so each appended strip starts at an even position and keeps its winding.
uint32_t BatchedIndexCount(GfxPrimitiveType topology, uint32_t indexCount, bool firstMesh)
{
    // An empty strip writes nothing, not even a join.
    if (topology == kPrimitiveTriangleStrip)
        return indexCount == 0 ? 0 : indexCount + (indexCount & 1) + (firstMesh ? 0 : 2);
    // The division comes first so that an incomplete last quad is dropped: 10 indices make 2 quads
    // and 12 indices.
    if (topology == kPrimitiveQuads)
        return indexCount / 4 * 6;
    return indexCount;
}

// The count n is in the topology's own indices, so for quads it is the count before conversion,
// and each quad counts as two triangles. The guards on strips keep the unsigned subtraction from
// wrapping when there are too few indices.
uint32_t PrimitiveCount(GfxPrimitiveType topology, uint32_t n)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return n / 3;
        case kPrimitiveTriangleStrip: return n >= 2 ? n - 2 : 0;
        case kPrimitiveQuads: return n / 4 * 2;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n >= 1 ? n - 1 : 0;
        default: return n;
    }
}

// The source is read through memcpy because the byte offset need not leave it aligned. The
// destination needs room for up to 3 indices more than count: two for the join and one for the
// repeat of an odd strip.
uint32_t CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, size_t sourceByteOffset, uint32_t count,
                               uint32_t firstVertex, uint32_t baseVertex, bool joinStrip, bool hasPrevious)
{
    // Returning before the join matters: an empty strip has no first index to read, and
    // BatchedIndexCount reserves nothing for it.
    if (count == 0)
        return 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source) + sourceByteOffset;
    // The difference may be negative; it wraps modulo 65536 and the 16-bit additions wrap back.
    // With baseVertex 10 and firstVertex 100 the delta is 65446, and index 105 becomes 65551 -
    // 65536 = 15.
    const uint16_t delta = uint16_t(baseVertex - firstVertex);
    uint16_t* out = destination;
    if (joinStrip && hasPrevious)
    {
        // A degenerate join: the previous strip's last index, then this strip's first.
        uint16_t first;
        std::memcpy(&first, bytes, 2);
        // Reads the element before destination, so hasPrevious may be true only when that element
        // exists and is already written. If the strip before ended in 7 and the new one starts at
        // 8, the buffer holds 7, 7, 8, 8, 9, and the triangles across the seam have two equal
        // corners and draw nothing.
        out[0] = destination[-1];
        out[1] = uint16_t(first + delta);
        out += 2;
    }
    // Two indices at a time as one 32-bit word; the carry of the low half never reaches the
    // high half because each half is added separately.
    const uint32_t pairs = count / 2;
    // The same delta in both halves lets one word carry two indices. For the word 0x0002FFFF and
    // delta 1, the low half wraps to 0x0000 and the high half becomes 0x0003, unaffected by the
    // carry.
    const uint32_t deltaPair = uint32_t(delta) | (uint32_t(delta) << 16);
    for (uint32_t i = 0; i < pairs; ++i)
    {
        uint32_t word;
        std::memcpy(&word, bytes + i * 4, 4);
        const uint32_t low = (word + deltaPair) & 0xFFFFu;
        const uint32_t high = ((word & 0xFFFF0000u) + (deltaPair & 0xFFFF0000u)) & 0xFFFF0000u;
        const uint32_t rebased = low | high;
        std::memcpy(out + i * 2, &rebased, 4);
    }
    out += pairs * 2;
    // At most one index is left after the pairs, and it starts at byte pairs * 4 of the source.
    if ((count & 1) != 0)
    {
        uint16_t last;
        std::memcpy(&last, bytes + pairs * 4, 2);
        *out++ = uint16_t(last + delta);
        // An odd strip repeats its last index so the next one keeps its winding.
        if (joinStrip)
        {
            *out = out[-1];
            ++out;
        }
    }
    // The difference of the pointers includes the join and the repeated index, so a caller can
    // advance its write position by it directly.
    return uint32_t(out - destination);
}

// The indices are copied without rebasing. Source and destination must not overlap: the output
// grows by half, so writing the first quad in place would overwrite the indices of the second
// before they are read.
uint32_t ConvertQuadsToTriangles(const uint16_t* source, uint32_t count, uint16_t* destination)
{
    const uint32_t quads = count / 4;
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint16_t* quad = source + q * 4;
        uint16_t* out = destination + q * 6;
        out[0] = quad[0];
        out[1] = quad[1];
        out[2] = quad[2];
        out[3] = quad[0];
        out[4] = quad[2];
        out[5] = quad[3];
    }
    return quads * 6;
}

namespace
{
// What every path reads of the call.
struct VertexTransformCall
{
    uint8_t* out;
    const uint8_t* source;
    // Null when there is less than one whole word to copy; extraWords is then 0 and the generic
    // loop does not touch the pointer.
    const uint8_t* extra;
    uint32_t count;
    uint32_t stride;
    uint32_t extraStride;
    uint32_t extraWords;
    // Both offsets count from the position, not from the start of the stream's vertex, and a
    // negative one means the source lacks that channel.
    int32_t normalOffset;
    int32_t tangentOffset;
    uint32_t flags;
    uint32_t color;
    // Positions: the matrix, mirrored by the flags.
    float m[16];
    // Normals and tangents: the 3x3 part (or its inverse transpose), column-major 3x3.
    float n[9];
    // Synthesised normal and tangent.
    float normal[3];
    float tangent[4];
};

// The matrix is column-major with the translation in elements 12 to 14; the bottom row is ignored,
// so there is no perspective divide. The output must not alias the input, since in[0] is still
// read after out[0] is written.
inline void Point(const float* m, const float* in, float* out)
{
    out[0] = m[0] * in[0] + m[4] * in[1] + m[8] * in[2] + m[12];
    out[1] = m[1] * in[0] + m[5] * in[1] + m[9] * in[2] + m[13];
    out[2] = m[2] * in[0] + m[6] * in[1] + m[10] * in[2] + m[14];
}

// No translation and no normalising: a scaled matrix gives directions of scaled length. As with
// Point, input and output must be separate arrays.
inline void Direction(const float* n, const float* in, float* out)
{
    out[0] = n[0] * in[0] + n[3] * in[1] + n[6] * in[2];
    out[1] = n[1] * in[0] + n[4] * in[1] + n[7] * in[2];
    out[2] = n[2] * in[0] + n[5] * in[1] + n[8] * in[2];
}

// Everything that is constant over the vertices is worked out here once, so that the loops only
// read it. Two matrices are kept because the mirror flags change m alone, while n is taken from
// the matrix as it was passed.
VertexTransformCall MakeCall(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count, const uint8_t* source,
                             int32_t normalOffset, int32_t tangentOffset, uint32_t stride, const uint8_t* extra,
                             uint32_t extraStride, uint32_t extraSize, uint64_t options)
{
    VertexTransformCall call;
    call.out = destination;
    call.source = source;
    // Only whole words are copied, so an extraSize of 1 to 3 counts as no extra data and one of 10
    // copies 8 bytes.
    call.extra = extraSize >= 4 ? extra : nullptr;
    call.count = count;
    call.stride = stride;
    call.extraStride = extraStride;
    call.extraWords = call.extra != nullptr ? extraSize / 4 : 0;
    call.normalOffset = normalOffset;
    call.tangentOffset = tangentOffset;
    call.flags = uint32_t(options);
    call.color = uint32_t(options >> 32);
    std::memcpy(call.m, matrix.m_Data, sizeof(call.m));
    // Mirroring negates the first (x) or second (y) column: positions only.
    if ((call.flags & kVertexTransformMirrorX) != 0)
        for (int r = 0; r < 3; ++r)
            call.m[r] = -call.m[r];
    if ((call.flags & kVertexTransformMirrorY) != 0)
        for (int r = 0; r < 3; ++r)
            call.m[4 + r] = -call.m[4 + r];
    const float* a = matrix.m_Data;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            call.n[c * 3 + r] = a[c * 4 + r];
    if ((call.flags & kVertexTransformInverseTranspose) != 0)
    {
        // Inverse transpose = cofactor matrix / determinant.
        const float* q = call.n;
        auto at = [q](int r, int c) { return q[c * 3 + r]; };
        // The cofactors go to a separate array because each one reads four elements of n, which
        // must still hold the original matrix.
        float cof[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                // Taking the next two rows and columns cyclically builds the alternating signs
                // into the products, so no separate sign factor is needed.
                const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                cof[c * 3 + r] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
            }
        const float det = at(0, 0) * cof[0] + at(0, 1) * cof[3] + at(0, 2) * cof[6];
        // A singular matrix has no inverse; the factor 0 makes its directions zero vectors instead
        // of infinities or NaNs. For a scale of (2, 1, 1) the cofactors are (1, 2, 2) and the
        // determinant is 2, giving (0.5, 1, 1).
        const float inv = det != 0.0f ? 1.0f / det : 0.0f;
        for (int i = 0; i < 9; ++i)
            call.n[i] = cof[i] * inv;
    }
    const bool sprite = (call.flags & kVertexTransformSprite) != 0;
    const float towards[3] = {0.0f, 0.0f, sprite ? -1.0f : 1.0f};
    // The synthesised normal is the third column of n, negated for sprites. It follows the inverse
    // transpose when that is asked for, whereas the synthesised tangent below takes the first
    // column of the plain matrix.
    Direction(call.n, towards, call.normal);
    call.tangent[0] = a[0];
    call.tangent[1] = a[1];
    call.tangent[2] = a[2];
    call.tangent[3] = sprite ? -1.0f : 1.0f;
    return call;
}

// One of the eight generic variants: flags asked for or not, source normals and tangents
// present or not.
template<bool kAnyOutputFlag, bool kNormal, bool kTangent>
void GenericVariant(const VertexTransformCall& c)
{
    // A source normal is written whether or not the flag is set, and the flag adds one only when
    // the source has none, so there is never more than one per vertex. Tangents follow the same
    // rule. The template constants let the compiler drop the branches that a variant cannot take.
    const bool writeNormal = kNormal || (kAnyOutputFlag && (c.flags & kVertexTransformWriteNormal) != 0);
    const bool writeColor = kAnyOutputFlag && (c.flags & kVertexTransformWriteColor) != 0;
    const bool writeZeros = kAnyOutputFlag && (c.flags & kVertexTransformWriteZeroPair) != 0;
    const bool writeTangent = kTangent || (kAnyOutputFlag && (c.flags & kVertexTransformWriteTangent) != 0);
    const size_t extraBytes = size_t(c.extraWords) * 4;
    uint8_t* out = c.out;
    const uint8_t* vertex = c.source;
    const uint8_t* extra = c.extra;
    for (uint32_t v = 0; v < c.count; ++v)
    {
        // Four floats, because the same buffer also receives a tangent with its w. Vertices are
        // moved with memcpy since neither side is required to be aligned for floats.
        float in[4], result[3];
        std::memcpy(in, vertex, 12);
        Point(c.m, in, result);
        std::memcpy(out, result, 12);
        out += 12;
        if (writeNormal)
        {
            if (kNormal)
            {
                std::memcpy(in, vertex + c.normalOffset, 12);
                Direction(c.n, in, result);
                std::memcpy(out, result, 12);
            }
            else
                std::memcpy(out, c.normal, 12);
            out += 12;
        }
        if (writeColor)
        {
            // Written before the extra words, so a colour that the mesh has among its copied
            // channels is kept as well, further on in the vertex.
            std::memcpy(out, &c.color, 4);
            out += 4;
        }
        if (extraBytes != 0)
        {
            std::memcpy(out, extra, extraBytes);
            out += extraBytes;
            // The extra data has its own stride because it may lie in another stream than the
            // position.
            extra += c.extraStride;
        }
        if (writeZeros)
        {
            std::memset(out, 0, 8);
            out += 8;
        }
        if (writeTangent)
        {
            if (kTangent)
            {
                std::memcpy(in, vertex + c.tangentOffset, 16);
                // Only x, y and z are transformed. The w component holds the handedness sign and
                // is copied unchanged.
                Direction(c.n, in, result);
                std::memcpy(out, result, 12);
                std::memcpy(out + 12, &in[3], 4);
            }
            else
                std::memcpy(out, c.tangent, 16);
            out += 16;
        }
        vertex += c.stride;
    }
}

void RunGeneric(const VertexTransformCall& c)
{
    const bool any = (c.flags & (kVertexTransformWriteNormal | kVertexTransformWriteColor | kVertexTransformWriteZeroPair |
                                 kVertexTransformWriteTangent)) != 0;
    const bool normal = c.normalOffset >= 0;
    const bool tangent = c.tangentOffset >= 0;
    // The bits mirror the template arguments in order: 4 for any output flag, 2 for a source
    // normal, 1 for a source tangent. A source normal with the colour flag gives 6, the variant
    // <true, true, false>.
    const int variant = (any ? 4 : 0) | (normal ? 2 : 0) | (tangent ? 1 : 0);
    switch (variant)
    {
        case 0: GenericVariant<false, false, false>(c); break;
        case 1: GenericVariant<false, false, true>(c); break;
        case 2: GenericVariant<false, true, false>(c); break;
        case 3: GenericVariant<false, true, true>(c); break;
        case 4: GenericVariant<true, false, false>(c); break;
        case 5: GenericVariant<true, false, true>(c); break;
        case 6: GenericVariant<true, true, false>(c); break;
        default: GenericVariant<true, true, true>(c); break;
    }
}

// The sprite kernels: 20-byte vertices whose UV pair follows the position, colour always,
// the synthesised normal and tangent when asked. False when the call needs more than they do
// (a zero pair, UVs elsewhere, or mirrored positions or an inverse transpose together with
// directions, which the kernels derive from the one matrix they take).
bool RunSpriteKernel(const VertexTransformCall& c, const Matrix4x4f& matrix)
{
    const uint32_t flags = c.flags;
    const bool askNormal = (flags & kVertexTransformWriteNormal) != 0;
    const bool askTangent = (flags & kVertexTransformWriteTangent) != 0;
    const bool mirrored = (flags & (kVertexTransformMirrorX | kVertexTransformMirrorY)) != 0;
    // The kernels take no separate pointer for the UVs, so the extra data has to start right
    // behind the 12-byte position. A refusal happens before any byte is written, which lets the
    // caller fall back to the generic loop.
    if (c.count == 0 || c.extra != c.source + 12 || (flags & kVertexTransformWriteZeroPair) != 0)
        return false;
    if ((askNormal || askTangent) && (mirrored || (flags & kVertexTransformInverseTranspose) != 0))
        return false;
    const uint8_t* end = c.source + size_t(c.count) * 20;
    // Mirroring has been ruled out for the two kernels that write directions, so the matrix as
    // passed equals c.m for the positions too. A tangent without a normal would end in the last
    // branch and not be written; TransformVerticesStrided filters that case out beforehand.
    if (askNormal && askTangent)
        TransformSpriteVerticesWithNormalTangent(c.source, end, matrix, c.out, c.color);
    else if (askNormal)
        TransformSpriteVerticesWithNormal(c.source, end, matrix, c.out, c.color);
    else
    {
        // Only the positions read the matrix: the mirrored one serves.
        Matrix4x4f positions;
        std::memcpy(positions.m_Data, c.m, sizeof(c.m));
        TransformSpriteVertices(c.source, end, positions, c.out, c.color);
    }
    return true;
}
} // namespace

// Has to follow the writes of GenericVariant term by term. A source normal, the colour flag, 8
// extra bytes and a source tangent give 12 + 12 + 4 + 8 + 16 = 52 bytes. A source normal together
// with its flag still counts once.
uint32_t TransformedVertexStride(bool sourceHasNormal, bool sourceHasTangent, uint32_t extraSize, uint32_t flags)
{
    return 12 + (sourceHasNormal || (flags & kVertexTransformWriteNormal) != 0 ? 12 : 0) +
           ((flags & kVertexTransformWriteColor) != 0 ? 4 : 0) + extraSize / 4 * 4 +
           ((flags & kVertexTransformWriteZeroPair) != 0 ? 8 : 0) +
           (sourceHasTangent || (flags & kVertexTransformWriteTangent) != 0 ? 16 : 0);
}

void TransformVerticesGeneric(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count, const uint8_t* source,
                              int32_t normalOffset, int32_t tangentOffset, uint32_t stride, const uint8_t* extra,
                              uint32_t extraStride, uint32_t extraSize, uint64_t options)
{
    RunGeneric(MakeCall(destination, matrix, count, source, normalOffset, tangentOffset, stride, extra, extraStride,
                        extraSize, options));
}

void TransformVerticesStrided(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count, const uint8_t* source,
                              int32_t normalOffset, int32_t tangentOffset, uint32_t stride, const uint8_t* extra,
                              uint32_t extraStride, uint32_t extraSize, uint64_t options)
{
    const VertexTransformCall c =
        MakeCall(destination, matrix, count, source, normalOffset, tangentOffset, stride, extra, extraStride, extraSize, options);
    const uint32_t flags = c.flags;
    // The table kernels are given a single stride, with which both the vertex and the further data
    // must advance. Without extra data the second stride does not matter.
    const bool sameStride = extra == nullptr || extraStride == stride;
    const bool normal = normalOffset >= 0, tangent = tangentOffset >= 0;
    const bool askNormal = (flags & kVertexTransformWriteNormal) != 0, askTangent = (flags & kVertexTransformWriteTangent) != 0;
    // An extraSize of 8 to 11 means exactly two words, the UV pair. When RunSpriteKernel declines,
    // control goes on to the paths below.
    if ((flags & kVertexTransformSprite) != 0 && !normal && !tangent && stride == 20 && extraSize >= 8 && extraSize <= 11 &&
        sameStride && (flags & kVertexTransformWriteColor) != 0 && !(askTangent && !askNormal) && RunSpriteKernel(c, matrix))
        return;
    // No flags, the normal right after the position: a kernel of the table by what a vertex
    // carries (row) and by the words copied after the transformed channels (column).
    if ((flags & 0xFFu) == 0 && extraSize <= 23 && sameStride && !(tangent && !normal) && (!normal || normalOffset == 12) &&
        count > 0)
    {
        // The tangent row implies a normal as well, because the condition above turns away a
        // tangent without one.
        const int row = tangent ? 2 : normal ? 1 : 0;
        // Without further words the kernel reads no further bytes; it still steps a pointer.
        const uint8_t* further = c.extra != nullptr ? c.extra : source;
        TransformVertexKernels[row][c.extraWords](source, source + size_t(count) * stride, further, matrix, destination, stride,
                                                  tangent ? source + tangentOffset : nullptr);
        return;
    }
    RunGeneric(c);
}

namespace
{
// The copied channels of a mask that the layout has: their first offset and total size in
// their stream (the channels of one block share a stream).
struct CopiedBlock
{
    int32_t stream = -1;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// The first channel found fixes the stream and the offset; later ones only add to the size,
// without a check that they follow on. BatchedVertexLayout makes that check, and a layout has to
// pass it before the block may be copied as one run.
CopiedBlock FindCopiedBlock(const MeshChannelLayout& layout, uint32_t channels)
{
    CopiedBlock block;
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        const ChannelInfo& info = layout.channels[channel];
        if ((channels & (1u << channel)) == 0 || !info.IsValid())
            continue;
        if (block.stream < 0)
        {
            block.stream = info.stream;
            block.offset = info.offset;
        }
        block.size += ChannelByteSize(info);
    }
    return block;
}

bool HasChannel(const MeshChannelLayout& layout, uint32_t channels, int channel)
{
    return (channels & (1u << channel)) != 0 && layout.channels[channel].IsValid();
}
}

// Uses the same channel test and block search as TransformVertices, but does not look at the
// streams. The result matches the written size for layouts that BatchedVertexLayout accepts.
uint32_t BatchedVertexStride(const MeshChannelLayout& layout, uint32_t transformChannels, uint32_t flags)
{
    return TransformedVertexStride(HasChannel(layout, transformChannels, kShaderChannelNormal),
                                   HasChannel(layout, transformChannels, kShaderChannelTangent),
                                   FindCopiedBlock(layout, transformChannels).size, flags);
}

// The running offset retraces the order in which the transform writes, so the steps below cannot
// be reordered on their own. On failure the output may be partly filled and must not be used.
bool BatchedVertexLayout(const MeshChannelLayout& layout, uint32_t transformChannels, VertexChannelLayout& out,
                         uint32_t flags)
{
    out = VertexChannelLayout();
    const ChannelInfo& position = layout.channels[kShaderChannelVertex];
    if (position.format != kVertexFormatFloat || position.dimension != 3)
        return false;
    out.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    uint32_t offset = 12;
    // A channel the flag asks the transform to write, in its default format, at the running
    // offset. When the mesh has the channel too (a colour copied with the block), the mesh's
    // is the one the shader reads.
    auto synthesised = [&](int channel, uint32_t flag) {
        if ((flags & flag) == 0)
            return;
        const ChannelInfo info{0, uint8_t(offset), kDefaultChannelFormats[channel].format,
                               kDefaultChannelFormats[channel].dimension};
        if (!HasChannel(layout, transformChannels, channel))
            out.channels[channel] = info;
        // The offset advances even when the mesh's own channel is the one recorded, because the
        // transform writes both. The default format's size has to equal the bytes written for that
        // channel, otherwise every later offset is off.
        offset += info.CalcSize();
    };
    // Normal and tangent: the mesh's own (floats of that dimension in the position's stream),
    // else the synthesised one when the flag asks.
    auto beside = [&](int channel, uint8_t dimension, uint32_t flag) {
        const ChannelInfo& info = layout.channels[channel];
        if (!HasChannel(layout, transformChannels, channel))
        {
            synthesised(channel, flag);
            return true;
        }
        if (info.stream != position.stream || info.format != kVertexFormatFloat || info.dimension != dimension)
            return false;
        out.channels[channel] = ChannelInfo{0, uint8_t(offset), kVertexFormatFloat, dimension};
        offset += 4u * dimension;
        return true;
    };
    if (!beside(kShaderChannelNormal, 3, kVertexTransformWriteNormal))
        return false;
    synthesised(kShaderChannelColor, kVertexTransformWriteColor);
    const CopiedBlock block = FindCopiedBlock(layout, transformChannels);
    // Counts the bytes accepted so far. Each channel must begin exactly there: with a 4-byte
    // colour at offset 12, the next copied channel has to start at 16, and padding in between
    // makes the layout unusable.
    uint32_t copied = 0;
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        const ChannelInfo& info = layout.channels[channel];
        if (!HasChannel(layout, transformChannels, channel))
            continue;
        // The copy takes the block's bytes as they lie: one run, channel after channel.
        if (int32_t(info.stream) != block.stream || info.offset != block.offset + copied || ChannelByteSize(info) % 4 != 0)
            return false;
        out.channels[channel] = ChannelInfo{0, uint8_t(offset + copied), info.format, info.dimension};
        copied += ChannelByteSize(info);
    }
    offset += copied;
    synthesised(kShaderChannelTexCoord0, kVertexTransformWriteZeroPair);
    // Offsets are stored in 8 bits. The size is tested after the tangent has been added, so a
    // total of at most 255 proves that no earlier offset was truncated.
    return beside(kShaderChannelTangent, 4, kVertexTransformWriteTangent) && offset <= 255;
}

uint32_t BatchExtraChannelFlags(uint32_t extraChannels)
{
    return ((extraChannels & kShaderChannelMaskNormal) != 0 ? kVertexTransformWriteNormal : 0u) |
           ((extraChannels & kShaderChannelMaskColor) != 0 ? kVertexTransformWriteColor : 0u) |
           ((extraChannels & kShaderChannelMaskTexCoord0) != 0 ? kVertexTransformWriteZeroPair : 0u) |
           ((extraChannels & kShaderChannelMaskTangent) != 0 ? kVertexTransformWriteTangent : 0u);
}

// The destination must hold vertexCount times BatchedVertexStride bytes, computed with the same
// channels and with the low 32 bits of the options as flags.
uint32_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, const MeshChannelLayout& layout,
                           uint32_t firstVertex, uint32_t vertexCount, uint32_t transformChannels, uint64_t options)
{
    const ChannelInfo& position = layout.channels[kShaderChannelVertex];
    const uint32_t stride = layout.streamStrides[position.stream];
    // Moves the start to the position of the first vertex, since the strided transform expects the
    // position at offset 0. Normal and tangent offsets are therefore made relative to it below.
    const uint8_t* positions = layout.streamData[position.stream] + size_t(firstVertex) * stride + position.offset;
    auto offsetOf = [&](int channel) {
        // Normal and tangent are read beside the position, in its stream.
        const ChannelInfo& info = layout.channels[channel];
        // A normal or tangent in another stream is reported as absent, because the transform reads
        // both through the position's pointer. BatchedVertexLayout refuses such a layout.
        if (!HasChannel(layout, transformChannels, channel) || info.stream != position.stream)
            return int32_t(-1);
        return int32_t(info.offset) - int32_t(position.offset);
    };
    const CopiedBlock block = FindCopiedBlock(layout, transformChannels);
    // Stays null when the mesh has none of the copied channels; the block size is then 0 as well,
    // and the transform copies nothing.
    const uint8_t* other = nullptr;
    uint32_t otherStride = 0;
    if (block.stream >= 0)
    {
        otherStride = layout.streamStrides[block.stream];
        other = layout.streamData[block.stream] + size_t(firstVertex) * otherStride + block.offset;
    }
    TransformVerticesStrided(destination, matrix, vertexCount, positions, offsetOf(kShaderChannelNormal),
                             offsetOf(kShaderChannelTangent), stride, other, otherStride, block.size, options);
    return vertexCount;
}

// Greedy and in order: submeshes are never rearranged, and the entries of outDraws add up to
// count. Triangle submeshes of 200000, 150000 and 100000 indices give the draws 2 and 1, since
// 350000 fits below 393216 and 450000 does not.
void SplitStaticBatch(const uint32_t* indexCounts, size_t count, GfxPrimitiveType topology, dynamic_array<uint32_t>& outDraws)
{
    outDraws.clear();
    uint32_t inDraw = 0;
    // Summed in 64 bits so that large 32-bit index counts cannot wrap and slip under the limit.
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t join = topology == kPrimitiveTriangleStrip && inDraw > 0 ? 3 : 0;
        // The inDraw test lets a submesh that exceeds the limit alone form its own draw instead of
        // closing an empty one.
        if (inDraw > 0 && total + join + indexCounts[i] > kMaxStaticBatchIndices)
        {
            outDraws.push_back(inDraw);
            inDraw = 0;
            total = 0;
        }
        // The join is worked out again because the draw may just have been closed, and the first
        // strip of a new draw has none. The 3 covers the two join indices and a possible repeat
        // for an odd count.
        total += (inDraw > 0 && topology == kPrimitiveTriangleStrip ? 3 : 0) + indexCounts[i];
        ++inDraw;
    }
    if (inDraw > 0)
        outDraws.push_back(inDraw);
}

void DrawMeshSubsets(GfxDevice& device, const Matrix4x4f& world, int32_t transformType, const MeshSubsetBuffers& mesh,
                     const SubMesh* subMeshes, uint32_t count)
{
    // Comes before the test for an empty list, so the device's world matrix changes even when
    // nothing is drawn.
    device.SetWorldMatrixAndType(world, transformType);
    if (count == 0)
        return;
    const bool tessellated = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    const uint32_t indexSize = mesh.indexSize != 0 ? mesh.indexSize : 2;
    // Few ranges stay on the stack.
    constexpr uint32_t kStackRanges = 2015 / sizeof(DrawBuffersRange);
    DrawBuffersRange stackRanges[kStackRanges];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    // Merging can only lower the number of ranges, so room for one per submesh is enough. The heap
    // array has to live until the draw call at the end, which reads through this pointer.
    if (count > kStackRanges)
    {
        heapRanges.resize_initialized(count);
        ranges = heapRanges.data();
    }
    uint32_t rangeCount = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SubMesh& subMesh = subMeshes[i];
        DrawBuffersRange range;
        range.topology = GfxPrimitiveType(subMesh.topology);
        range.firstIndex = subMesh.firstByte / indexSize;
        range.indexCount = subMesh.indexCount;
        // The triangulated indices are a second range in the same index buffer, with its own start
        // and count. Tessellated draws keep the quad indices.
        if (subMesh.topology == kPrimitiveQuads && !tessellated)
        {
            range.topology = kPrimitiveTriangles;
            range.firstIndex = subMesh.trianglesFirstByte / indexSize;
            range.indexCount = subMesh.trianglesIndexCount;
        }
        range.baseVertex = subMesh.baseVertex;
        range.firstVertex = subMesh.firstVertex;
        range.vertexCount = subMesh.vertexCount;
        DrawBuffersRange* previous = rangeCount > 0 ? &ranges[rangeCount - 1] : nullptr;
        // Only the range directly before is considered, so the order of the submeshes decides what
        // merges. Equal base vertices are required because a range has just one to add to its
        // indices.
        if (previous != nullptr && previous->topology == range.topology && previous->baseVertex == range.baseVertex &&
            previous->firstIndex + previous->indexCount == range.firstIndex)
        {
            // The end must be taken before firstVertex changes. Merging vertices 100 to 149 with
            // 20 to 49 gives end 150, first 20 and count 130; with firstVertex lowered first, the
            // end would come out as 70.
            const uint32_t end = std::max(previous->firstVertex + previous->vertexCount, range.firstVertex + range.vertexCount);
            previous->firstVertex = std::min(previous->firstVertex, range.firstVertex);
            previous->vertexCount = end - previous->firstVertex;
            previous->indexCount += range.indexCount;
            continue;
        }
        ranges[rangeCount++] = range;
    }
    device.DrawBuffersWithIndexBuffer(mesh.indexBuffer, mesh.streams, mesh.streamCount, ranges, int32_t(rangeCount),
                                      mesh.declaration);
}
