// The canvas vertex writer. It runs on a job worker while the canvas's buffers are mapped.
#include "text/canvas/CanvasGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/vertexdata/VertexData.h"
#include "gfx/mesh/SharedMeshData.h"
#include "text/canvas/CanvasBatching.h"

namespace UI
{
// The result has one bit per channel, in the order the writer lays them out: bit 0 position, bit 1
// normal, bits 2 and 3 colour and UV0, bits 4 to 6 UV1 to UV3, bit 7 tangent. Channels 0 gives
// 0x0D and channels 31 gives 0xFF.
uint32_t CanvasVertexChannelMask(int32_t channels)
{
    const uint32_t flags = uint32_t(channels);
    return ((flags & kCanvasChannelNormal) != 0 ? 3u : 1u) | 0xCu | ((flags & 7u) << 4) | ((flags & 16u) << 3);
}

// The sum must match, byte for byte, what WriteRecordVertices puts out for the same channels,
// because that function steps from vertex to vertex by this stride. With normal and UV1 set it is
// 24 + 12 + 8 = 44.
uint32_t CanvasVertexStride(int32_t channels)
{
    uint32_t stride = 12 + 4 + 8;
    if (channels & kCanvasChannelNormal)
        stride += 12;
    for (int32_t bit : {kCanvasChannelUV1, kCanvasChannelUV2, kCanvasChannelUV3})
        if (channels & bit)
            stride += 8;
    if (channels & kCanvasChannelTangent)
        stride += 16;
    return stride;
}

namespace
{
// The table is filled on first use; the language runs that initialization once even when several
// threads arrive together. Afterwards it is only read, so a colour conversion costs one lookup.
const std::array<float, 256>& GammaTable()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = CanvasGammaToLinear(float(i) / 255.0f);
        return t;
    }();
    return table;
}

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5, stored as 128. Without the
// clamp a colour above 1 would not fit the byte.
inline uint8_t ToByte(float v)
{
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN becomes 0
    return uint8_t(v * 255.0f + 0.5f);
}

// Where one channel of a mesh lies. A null base means the mesh lacks it, and At must not be used
// then; the stride is in bytes.
struct Channel
{
    const uint8_t* base = nullptr;
    uint64_t stride = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
    const uint8_t* At(uint64_t vertex) const { return base + stride * vertex; }
};

Channel ChannelOf(const VertexData& vertexData, int channel)
{
    Channel c;
    if (!vertexData.HasChannel(channel))
        return c;
    c.base = VertexData::ChannelAddress(vertexData, channel, 0, c.stride);
    if (c.base == nullptr)
        return c;
    c.format = vertexData.channels[channel].format;
    c.dimension = vertexData.channels[channel].dimension;
    return c;
}

// Only float channels are read as vectors; other formats count as missing.
inline bool IsFloatChannel(const Channel& c, int minDimension)
{
    return c.base != nullptr && c.format == kVertexFormatFloat && c.dimension >= minDimension;
}

// Applies the column-major matrix to a direction, so the translation in elements 12 to 14 is left
// out. The output must not overlap the input: out[0] is written before v[0] is read again for
// out[1], which is why callers load into a separate array.
inline void Transform3x3(const Matrix4x4f& m, const float* v, float* out)
{
    out[0] = m.m_Data[0] * v[0] + m.m_Data[4] * v[1] + m.m_Data[8] * v[2];
    out[1] = m.m_Data[1] * v[0] + m.m_Data[5] * v[1] + m.m_Data[9] * v[2];
    out[2] = m.m_Data[2] * v[0] + m.m_Data[6] * v[1] + m.m_Data[10] * v[2];
}

// What the writer needs of a mesh's vertex data, worked out once per mesh (consecutive
// records mostly share one).
struct MeshChannels
{
    Channel position, normal, color, uv[4], tangent;
    bool hasPosition = false, hasNormal = false, hasTangent = false, byteColor = false, floatColor = false;
    bool hasUV[4] = {false, false, false, false};

    explicit MeshChannels(const VertexData& vd)
    {
        position = ChannelOf(vd, kShaderChannelVertex);
        normal = ChannelOf(vd, kShaderChannelNormal);
        color = ChannelOf(vd, kShaderChannelColor);
        for (int k = 0; k < 4; ++k)
            uv[k] = ChannelOf(vd, kShaderChannelTexCoord0 + k);
        tangent = ChannelOf(vd, kShaderChannelTangent);
        hasPosition = IsFloatChannel(position, 3);
        hasNormal = IsFloatChannel(normal, 3);
        hasTangent = IsFloatChannel(tangent, 4);
        // Four components are required because the writers read four bytes per vertex. A colour
        // that is neither four bytes nor four floats sets neither flag and counts as white.
        byteColor = color.base != nullptr && color.dimension == 4 &&
                    (color.format == kVertexFormatColor || color.format == kVertexFormatUNorm8);
        floatColor = color.base != nullptr && color.dimension == 4 && color.format == kVertexFormatFloat;
        for (int k = 0; k < 4; ++k)
            hasUV[k] = IsFloatChannel(uv[k], 2);
    }
};

// The usual case: 24-byte vertices from float positions, byte colours and float UV0, in
// gamma space.
void WriteRecordVerticesPlain(const CanvasDrawRecord& record, const MeshChannels& mc, uint8_t* out)
{
    const float* m = record.matrix.m_Data;
    // Folding 1/255 into the record colour scales the byte to 0..1 and tints it in one
    // multiplication: byte 128 with red 0.5 gives about 0.251, which ToByte stores as 64.
    const float cr = record.color.r * (1.0f / 255.0f), cg = record.color.g * (1.0f / 255.0f);
    const float cb = record.color.b * (1.0f / 255.0f), ca = record.color.a * (1.0f / 255.0f);
    // The three channels are read without a check, so the caller must have made sure that they
    // exist and that the vertex range lies inside the mesh.
    const uint8_t* position = mc.position.At(uint64_t(record.firstVertex));
    const uint8_t* color = mc.color.At(uint64_t(record.firstVertex));
    const uint8_t* uv = mc.uv[0].At(uint64_t(record.firstVertex));
    const uint64_t ps = mc.position.stride, cs = mc.color.stride, us = mc.uv[0].stride;
    for (int32_t n = 0; n < record.vertexCount; ++n, out += 24, position += ps, color += cs, uv += us)
    {
        float p[3];
        std::memcpy(p, position, sizeof(p));
        const float world[3] = {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                                m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
        std::memcpy(out, world, 12);
        out[12] = ToByte(float(color[0]) * cr);
        out[13] = ToByte(float(color[1]) * cg);
        out[14] = ToByte(float(color[2]) * cb);
        out[15] = ToByte(float(color[3]) * ca);
        std::memcpy(out + 16, uv, 8);
    }
}

void WriteRecordVertices(const CanvasDrawRecord& record, const MeshChannels& mc, uint8_t* out, uint32_t stride,
                         int32_t channels, bool linear)
{
    // The fixed 24-byte writer fits only when no extra channel is wanted and nothing needs a
    // default or a conversion. Float colours, a missing UV0 or linear space go through the general
    // loop below.
    if (channels == 0 && !linear && mc.hasPosition && mc.byteColor && mc.hasUV[0])
    {
        WriteRecordVerticesPlain(record, mc, out);
        return;
    }
    const bool wantNormal = (channels & kCanvasChannelNormal) != 0;
    const bool wantTangent = (channels & kCanvasChannelTangent) != 0;
    const bool wantUV[4] = {true, (channels & kCanvasChannelUV1) != 0, (channels & kCanvasChannelUV2) != 0,
                            (channels & kCanvasChannelUV3) != 0};
    const Matrix4x4f& m = record.matrix;
    const float* gamma = GammaTable().data();
    const float cr = record.color.r, cg = record.color.g, cb = record.color.b, ca = record.color.a;

    for (int32_t n = 0; n < record.vertexCount; ++n)
    {
        const uint64_t v = uint64_t(record.firstVertex) + uint64_t(n);
        uint8_t* dst = out + size_t(stride) * size_t(n);
        // Without a usable position every vertex of the record lands on the matrix's translation.
        float p[3] = {0.0f, 0.0f, 0.0f};
        if (mc.hasPosition)
            std::memcpy(p, mc.position.At(v), sizeof(p));
        const float world[3] = {m.m_Data[0] * p[0] + m.m_Data[4] * p[1] + m.m_Data[8] * p[2] + m.m_Data[12],
                                m.m_Data[1] * p[0] + m.m_Data[5] * p[1] + m.m_Data[9] * p[2] + m.m_Data[13],
                                m.m_Data[2] * p[0] + m.m_Data[6] * p[1] + m.m_Data[10] * p[2] + m.m_Data[14]};
        std::memcpy(dst, world, 12);
        dst += 12;
        if (wantNormal)
        {
            // This default is written as it stands; only a normal read from the mesh goes through
            // the matrix.
            float nrm[3] = {0.0f, 0.0f, -1.0f};
            if (mc.hasNormal)
            {
                float local[3];
                std::memcpy(local, mc.normal.At(v), sizeof(local));
                Transform3x3(m, local, nrm);
            }
            std::memcpy(dst, nrm, 12);
            dst += 12;
        }
        uint8_t rgba[4] = {255, 255, 255, 255};
        if (mc.byteColor)
            std::memcpy(rgba, mc.color.At(v), 4);
        else if (mc.floatColor)
        {
            float f[4];
            std::memcpy(f, mc.color.At(v), sizeof(f));
            // Float colours are cut to bytes first, so that both colour sources can index the
            // 256-entry gamma table. Values above 1 are lost here, before the record colour is
            // applied.
            for (int k = 0; k < 4; ++k)
                rgba[k] = ToByte(f[k]);
        }
        float r, g, b;
        if (linear)
        {
            r = gamma[rgba[0]];
            g = gamma[rgba[1]];
            b = gamma[rgba[2]];
        }
        else
        {
            r = float(rgba[0]) * (1.0f / 255.0f);
            g = float(rgba[1]) * (1.0f / 255.0f);
            b = float(rgba[2]) * (1.0f / 255.0f);
        }
        // Alpha is not gamma encoded, so it skips the table and is scaled the same way in both
        // colour spaces.
        const float a = float(rgba[3]) * (1.0f / 255.0f);
        dst[0] = ToByte(r * cr);
        dst[1] = ToByte(g * cg);
        dst[2] = ToByte(b * cb);
        dst[3] = ToByte(a * ca);
        dst += 4;
        for (int k = 0; k < 4; ++k)
        {
            if (!wantUV[k])
                continue;
            // A wanted UV set that the mesh lacks still takes its eight bytes, as zeros; leaving
            // them out would shift the channels behind it away from the declared layout.
            if (mc.hasUV[k])
                std::memcpy(dst, mc.uv[k].At(v), 8);
            else
                std::memset(dst, 0, 8);
            dst += 8;
        }
        if (wantTangent)
        {
            float t[4] = {1.0f, 0.0f, 0.0f, -1.0f};
            if (mc.hasTangent)
            {
                float local[4];
                std::memcpy(local, mc.tangent.At(v), sizeof(local));
                Transform3x3(m, local, t);
                // The fourth component is a sign for the bitangent and not part of the direction,
                // so it is copied past the matrix.
                t[3] = local[3];
            }
            std::memcpy(dst, t, 16);
        }
    }
}
} // namespace

float CanvasGammaByteToLinear(uint8_t value)
{
    return GammaTable()[value];
}

void WriteCanvasGeometry(const CanvasDrawRecord* records, size_t count, const CanvasVertexOutput& output)
{
    if (output.vertices == nullptr || output.indices == nullptr)
        return;
    const uint32_t stride = CanvasVertexStride(output.channels);
    const size_t vertexCapacity = output.vertexBytes / stride;
    const size_t indexCapacity = output.indexBytes / sizeof(uint16_t);
    // e and f count the vertices and indices laid down so far; they give the place of the next
    // record in both buffers.
    size_t e = 0, f = 0;
    const SharedMeshData* cachedMesh = nullptr;
    std::optional<MeshChannels> channels;
    for (size_t i = 0; i < count; ++i)
    {
        const CanvasDrawRecord& record = records[i];
        // A skipped record takes no room, so the next valid one starts where it would have.
        if (record.valid == 0 || record.vertexCount < 0 || record.indexCount < 0)
            continue;
        const size_t vertexCount = size_t(record.vertexCount), indexCount = size_t(record.indexCount);
        // Totals and records that disagree can never write past the mapped ranges.
        if (e + vertexCount > vertexCapacity || f + indexCount > indexCapacity)
            return;
        const SharedMeshData* mesh = record.meshData.Get();
        uint8_t* vertexOut = output.vertices + e * stride;
        uint16_t* indexOut = output.indices + f;
        const VertexData* vd = mesh != nullptr ? &mesh->GetVertexData() : nullptr;
        // The sum is taken in 64 bits so that a large first vertex cannot wrap around and pass the
        // test.
        if (vd != nullptr && record.firstVertex >= 0 && uint64_t(record.firstVertex) + vertexCount <= vd->GetVertexCount())
        {
            // Comparing pointers is enough: each record holds a reference to its mesh data, so an
            // address cannot be reused for another mesh during the loop.
            if (mesh != cachedMesh)
            {
                channels.emplace(*vd);
                cachedMesh = mesh;
            }
            WriteRecordVertices(record, *channels, vertexOut, stride, output.channels, output.linearColorSpace);
        }
        else
            std::memset(vertexOut, 0, vertexCount * stride);

        // Mesh indices count from the mesh's first vertex. Subtracting firstVertex makes them
        // relative to the record, adding e places them in the buffer, and subtracting
        // subBatchFirstVertex makes them relative to the draw call. With e = 100, firstVertex = 20
        // and subBatchFirstVertex = 60 the offset is 20, so mesh index 23 becomes 43, which is
        // buffer vertex 103.
        const int64_t offset = int64_t(e) - int64_t(record.firstVertex) - int64_t(record.subBatchFirstVertex);
        const size_t indexSize = mesh != nullptr ? mesh->GetIndexSize() : 2;
        const bool indicesInside = mesh != nullptr && record.firstIndexByte >= 0 &&
                                   uint64_t(record.firstIndexByte) + uint64_t(indexCount) * indexSize <= mesh->m_IndexBuffer.size();
        if (indicesInside)
        {
            const uint8_t* src = mesh->m_IndexBuffer.data() + record.firstIndexByte;
            for (size_t m = 0; m < indexCount; ++m)
            {
                uint32_t idx;
                if (indexSize == 2)
                {
                    uint16_t v;
                    std::memcpy(&v, src + m * 2, 2);
                    idx = v;
                }
                else
                    std::memcpy(&idx, src + m * 4, 4);
                // The sum is signed because the offset can be negative. The narrowing keeps the
                // value as long as the sub-batch stays within kCanvasMaxSubBatchVertices, even
                // when the mesh has 32-bit indices.
                indexOut[m] = uint16_t(int64_t(idx) + offset);
            }
        }
        else
        {
            // Equal indices make triangles without area, so the record draws nothing while its
            // index range stays filled.
            std::fill(indexOut, indexOut + indexCount, uint16_t(0));
        }
        // Both counts advance even when zeros were written, because the sub-batch ranges and the
        // offsets of later records rely on these positions.
        e += vertexCount;
        f += indexCount;
    }
}
} // namespace UI
