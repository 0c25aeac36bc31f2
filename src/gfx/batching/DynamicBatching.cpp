#include "gfx/batching/DynamicBatching.h"

#include <bit>
#include <cstring>

#include "core/math/Matrix4x4f.h"

using namespace DynamicBatching;

bool CanDynamicBatchMesh(const BatchMeshInfo& mesh, uint32_t channelMask, uint32_t vertexCount, bool flag)
{
    if (vertexCount > kMaxBatchVertexCount || !mesh.hasReadableVertexData)
        return false;
    const uint32_t attributes = vertexCount * uint32_t(std::popcount(channelMask));
    return attributes <= kMaxBatchAttributeCount && mesh.dataAllowsBatching && !flag && !mesh.noBatchingFlag;
}

bool IsVertexLayoutBatchable(const MeshChannelLayout& layout)
{
    uint32_t present = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        present |= layout.channels[channel].IsValid() ? 1u << channel : 0u;
    return IsVertexDataBatchable(layout.channels, present);
}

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
    if (copied == 0)
        return channelMask;
    const uint32_t lowest = copied & (~copied + 1);
    const uint32_t highest = 1u << (31 - std::countl_zero(copied));
    // Every bit from the lowest to the highest copied channel.
    return channelMask | ((highest << 1) - lowest);
}

uint32_t BatchedIndexCount(GfxPrimitiveType topology, uint32_t indexCount, bool firstMesh)
{
    if (topology == kPrimitiveTriangleStrip)
        return indexCount + (indexCount & 1) + (firstMesh ? 0 : 2);
    if (topology == kPrimitiveQuads)
        return indexCount / 4 * 6;
    return indexCount;
}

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

uint32_t CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, size_t sourceByteOffset, uint32_t count,
                               uint32_t firstVertex, uint32_t baseVertex, bool joinStrip, bool hasPrevious)
{
    if (count == 0)
        return 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source) + sourceByteOffset;
    const uint16_t delta = uint16_t(baseVertex - firstVertex);
    uint16_t* out = destination;
    if (joinStrip && hasPrevious)
    {
        // A degenerate join: the previous strip's last index, then this strip's first.
        uint16_t first;
        std::memcpy(&first, bytes, 2);
        out[0] = destination[-1];
        out[1] = uint16_t(first + delta);
        out += 2;
    }
    // Two indices at a time as one 32-bit word; the carry of the low half never reaches the
    // high half because each half is added separately.
    const uint32_t pairs = count / 2;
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
    return uint32_t(out - destination);
}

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
void TransformPoint(const Matrix4x4f& m, const float* in, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m.Get(row, 0) * in[0] + m.Get(row, 1) * in[1] + m.Get(row, 2) * in[2] + m.Get(row, 3);
}

void TransformDirection(const Matrix4x4f& m, const float* in, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m.Get(row, 0) * in[0] + m.Get(row, 1) * in[1] + m.Get(row, 2) * in[2];
}
}

void TransformVerticesStrided(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count, const uint8_t* positions,
                              uint32_t stride, int32_t normalOffset, int32_t tangentOffset, const uint8_t* otherSource,
                              uint32_t otherStride, uint32_t otherSize)
{
    uint8_t* out = destination;
    for (uint32_t v = 0; v < count; ++v)
    {
        const uint8_t* vertex = positions + size_t(v) * stride;
        float in[4];
        float result[3];
        std::memcpy(in, vertex, 12);
        TransformPoint(matrix, in, result);
        std::memcpy(out, result, 12);
        out += 12;
        if (normalOffset >= 0)
        {
            std::memcpy(in, vertex + normalOffset, 12);
            TransformDirection(matrix, in, result);
            std::memcpy(out, result, 12);
            out += 12;
        }
        if (otherSize > 0)
        {
            std::memcpy(out, otherSource + size_t(v) * otherStride, otherSize);
            out += otherSize;
        }
        if (tangentOffset >= 0)
        {
            std::memcpy(in, vertex + tangentOffset, 16);
            TransformDirection(matrix, in, result);
            std::memcpy(out, result, 12);
            std::memcpy(out + 12, &in[3], 4);
            out += 16;
        }
    }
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

uint32_t BatchedVertexStride(const MeshChannelLayout& layout, uint32_t transformChannels)
{
    return 12 + (HasChannel(layout, transformChannels, kShaderChannelNormal) ? 12 : 0) +
           FindCopiedBlock(layout, transformChannels).size +
           (HasChannel(layout, transformChannels, kShaderChannelTangent) ? 16 : 0);
}

uint32_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, const MeshChannelLayout& layout,
                           uint32_t firstVertex, uint32_t vertexCount, uint32_t transformChannels)
{
    const ChannelInfo& position = layout.channels[kShaderChannelVertex];
    const uint32_t stride = layout.streamStrides[position.stream];
    const uint8_t* positions = layout.streamData[position.stream] + size_t(firstVertex) * stride + position.offset;
    auto offsetOf = [&](int channel) {
        // Normal and tangent are read beside the position, in its stream.
        const ChannelInfo& info = layout.channels[channel];
        if (!HasChannel(layout, transformChannels, channel) || info.stream != position.stream)
            return int32_t(-1);
        return int32_t(info.offset) - int32_t(position.offset);
    };
    const CopiedBlock block = FindCopiedBlock(layout, transformChannels);
    const uint8_t* other = nullptr;
    uint32_t otherStride = 0;
    if (block.stream >= 0)
    {
        otherStride = layout.streamStrides[block.stream];
        other = layout.streamData[block.stream] + size_t(firstVertex) * otherStride + block.offset;
    }
    TransformVerticesStrided(destination, matrix, vertexCount, positions, stride, offsetOf(kShaderChannelNormal),
                             offsetOf(kShaderChannelTangent), other, otherStride, block.size);
    return vertexCount;
}

void SplitStaticBatch(const uint32_t* indexCounts, size_t count, GfxPrimitiveType topology, dynamic_array<uint32_t>& outDraws)
{
    outDraws.clear();
    uint32_t inDraw = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t join = topology == kPrimitiveTriangleStrip && inDraw > 0 ? 3 : 0;
        if (inDraw > 0 && total + join + indexCounts[i] > kMaxStaticBatchIndices)
        {
            outDraws.push_back(inDraw);
            inDraw = 0;
            total = 0;
        }
        total += (inDraw > 0 && topology == kPrimitiveTriangleStrip ? 3 : 0) + indexCounts[i];
        ++inDraw;
    }
    if (inDraw > 0)
        outDraws.push_back(inDraw);
}
