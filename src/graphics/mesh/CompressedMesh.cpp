/*
 * Converts a mesh to and from bit-packed streams of quantised floats and small integers. Compress
 * extracts each vertex channel, the indices and the skin from a mesh and packs them at the bit
 * sizes of a compression level. Decompress first checks the stored counts against each other and
 * then against the data really present, and only then resizes the mesh and unpacks into its
 * buffers. Both directions share unwritten conventions, such as UV channels laid end to end,
 * direction vectors without z, and skin weights in units of 1/31, so a change on one side needs
 * its match on the other.
 */
#include "graphics/mesh/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/logging/Log.h"
#include "graphics/mesh/Mesh.h"

namespace
{
// Row 0 is level 1. Each column shrinks from row to row, so a higher level means fewer bits and
// coarser values.
constexpr MeshCompressionSettings kCompressionLevels[3] = {
    {20, 10, 16, 8},
    {16, 8, 10, 6},
    {10, 6, 8, 4},
};

// Limits on what a stored record may ask decoding to build: far beyond any real mesh, and
// small enough that a few corrupt bytes cannot demand gigabytes.
constexpr uint32_t kMaxDecodedVertices = 1u << 22;
// Positions at the vertex limit take 3 * 2^22 floats, about 12.6 million, which stays below this
// limit of about 33.6 million.
constexpr uint32_t kMaxPackedItems = 1u << 25;

// Decodes the skin stream straight from the packed weights and bone indices (both complete),
// calling write(vertex, slot, weight, bone) for each slot; false when it would pass the
// vertex count or run out of bone indices.
template<class Write>
bool DecodeSkin(const PackedIntVector& weights, const PackedIntVector& bones, uint32_t vertexCount, Write&& write)
{
    PackedBitReader weightReader(weights.m_Data.data(), 0);
    PackedBitReader boneReader(bones.m_Data.data(), 0);
    uint32_t k = 0, slot = 0, total = 0, bone = 0;
    auto nextBone = [&](int32_t& out) {
        if (bone >= bones.m_NumItems)
            return false;
        ++bone;
        out = int32_t(boneReader.Read(bones.m_BitSize));
        return true;
    };
    // A vertex has no stored slot count; its end follows from the running total. Weights are in
    // 31sts, and a vertex is complete when they reach 31 or when three have been read. Stored
    // weights 15, 16 thus form a two-bone vertex, and the next weight starts a new one.
    for (uint32_t i = 0; i < weights.m_NumItems; ++i)
    {
        if (k >= vertexCount)
            return false;
        const uint32_t q = weightReader.Read(weights.m_BitSize);
        int32_t b;
        if (!nextBone(b))
            return false;
        write(k, slot, float(double(q) / 31.0), b);
        total += q;
        if (total >= 31)
        {
            // Unused slots are written explicitly, so that nothing older survives in them.
            for (uint32_t s = slot + 1; s < 4; ++s)
                write(k, s, 0.0f, 0);
            ++k;
            slot = total = 0;
        }
        else if (slot == 2)
        {
            // After three weights that stay below 31 the fourth is implied: only its bone is
            // stored. Weights 12, 9, 6 total 27, leaving 4/31 for slot 3.
            if (!nextBone(b))
                return false;
            write(k, 3, float(double(31 - total) / 31.0), b);
            ++k;
            slot = total = 0;
        }
        else
        {
            ++slot;
        }
    }
    return true;
}

// Rounds to nearest after clamping: 0.5 gives 127.5 + 0.5, so 128, and 1.0 gives 255.5, cut to
// 255.
uint8_t ColorByte(float v)
{
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

// Levels outside 1 to 3 are clamped, so 0 gets the settings of level 1.
MeshCompressionSettings GetMeshCompressionSettings(int level)
{
    return kCompressionLevels[std::clamp(level, 1, 3) - 1];
}

// Fills dimensions with the component count of each UV channel, 0 when absent, and returns a bit
// mask of those present. IsDecodable and Decompress both rely on it, which keeps the size check
// and the unpacking in step.
uint32_t CompressedMesh::GetUVChannels(uint32_t n, int dimensions[4]) const
{
    uint32_t present = 0;
    for (int k = 0; k < 4; ++k)
    {
        dimensions[k] = 0;
        if (m_UVInfo != 0)
        {
            // Four bits per channel: bit 2 marks presence, the low two hold the dimension minus 1.
            // 0x65 means channel 0 with 2 components (5) and channel 1 with 3 (6).
            const uint32_t nibble = (m_UVInfo >> (4 * k)) & 0xFu;
            if ((nibble & 4u) != 0)
                dimensions[k] = int(nibble & 3u) + 1;
        }
        else if (m_UV.m_NumItems != 0 && (k == 0 || (k == 1 && uint64_t(m_UV.m_NumItems) == uint64_t(n) * 4)))
        {
            // Without layout info the item count decides. For 100 vertices, 200 floats mean
            // channel 0 alone, while exactly 400 mean channels 0 and 1, two components each. The
            // 64-bit product cannot wrap.
            dimensions[k] = 2;
        }
        if (dimensions[k] != 0)
            present |= 1u << k;
    }
    return present;
}

// Compares item counts only and reads no packed data. Normals need two floats and one sign per
// vertex, tangents two floats and two signs, colours four floats; an empty stream passes.
bool CompressedMesh::IsConsistent() const
{
    const int32_t v = int32_t(m_Vertices.m_NumItems);
    if (v % 3 != 0)
        return false;
    const int64_t n = v / 3;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    return m_FloatColors.m_NumItems == 0 || m_FloatColors.m_NumItems == 4 * n;
}

// Establishes what Decompress relies on when it reads without further checks: complete streams,
// bounded sizes, enough UV floats, a skin stream that fits and indices in range.
bool CompressedMesh::IsDecodable() const
{
    const uint32_t n = m_Vertices.m_NumItems / 3;
    if (n > kMaxDecodedVertices)
        return false;
    // Completeness has to be settled before the skin and index checks below, because those read
    // the packed data.
    for (const PackedFloatVector* f : {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors})
        if (!f->IsComplete() || f->m_NumItems > kMaxPackedItems)
            return false;
    for (const PackedIntVector* i : {&m_NormalSigns, &m_TangentSigns, &m_Weights, &m_BoneIndices, &m_Triangles})
        if (!i->IsComplete() || i->m_NumItems > kMaxPackedItems)
            return false;
    int dimensions[4];
    GetUVChannels(n, dimensions);
    uint64_t uvItems = 0;
    for (int d : dimensions)
        uvItems += uint64_t(n) * uint64_t(d);
    if (uvItems > m_UV.m_NumItems)
        return false;

    // A dry run with a writer that does nothing; the real pass in Decompress repeats it with the
    // same arguments and so can ignore the result.
    if (m_Weights.m_NumItems != 0 && !DecodeSkin(m_Weights, m_BoneIndices, n, [](uint32_t, uint32_t, float, int32_t) {}))
        return false;
    // Every index lies below the vertex count and within 16 bits. The items are read only
    // when their bit size can hold one that does not.
    const uint64_t indexLimit = std::min<uint64_t>(n, 0x10000u);
    // With 100 vertices, 6-bit items reach at most 63 and need no reading, while 7-bit items reach
    // 127 and are read one by one. With no vertices the limit is 0 and the first index fails.
    if (m_Triangles.m_NumItems != 0 && (uint64_t(1) << m_Triangles.m_BitSize) > indexLimit)
    {
        PackedBitReader reader(m_Triangles.m_Data.data(), 0);
        for (uint32_t i = 0; i < m_Triangles.m_NumItems; ++i)
            if (reader.Read(m_Triangles.m_BitSize) >= indexLimit)
                return false;
    }
    return true;
}

// Returns false with the mesh untouched when the stored data fails its checks. Otherwise the order
// matters: unshare, write indices, resize the vertices to the decoded layout, then fill the
// channels.
bool CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!IsConsistent() || !IsDecodable())
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }
    const uint32_t n = m_Vertices.m_NumItems / 3;
    // Comes before the reference is taken, so that the writes below go to data belonging to this
    // mesh alone.
    mesh.UnshareMeshData();
    SharedMeshData& data = mesh.GetSharedMeshData();

    // The indices were stored as 16-bit values, and so they come back.
    data.m_IndexFormat = SharedMeshData::kIndexFormat16;
    const uint32_t t = m_Triangles.m_NumItems;
    data.m_IndexBuffer.clear();
    // Unpacking writes every index.
    data.m_IndexBuffer.resize_uninitialized(size_t(t) * 2, true);
    if (t != 0)
        m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(data.m_IndexBuffer.data()));

    ChannelFormatPair formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    uint32_t mask = 0;
    if (m_Vertices.m_NumItems != 0)
        mask |= kShaderChannelMaskVertex;
    if (m_Normals.m_NumItems != 0)
        mask |= kShaderChannelMaskNormal;
    int dimensions[4];
    const uint32_t uvs = GetUVChannels(n, dimensions);
    for (int k = 0; k < 4; ++k)
    {
        if ((uvs & (1u << k)) == 0)
            continue;
        mask |= 1u << (kShaderChannelTexCoord0 + k);
        formats[kShaderChannelTexCoord0 + k] = ChannelFormatPair{kVertexFormatFloat, uint8_t(dimensions[k])};
    }
    if (m_Tangents.m_NumItems != 0)
        mask |= kShaderChannelMaskTangent;
    bool byteColors = true;
    if (m_FloatColors.m_NumItems != 0)
    {
        mask |= kShaderChannelMaskColor;
        // The packed range tells whether all colours lie within 0 to 1. If so, four bytes per
        // vertex suffice; a range reaching 4.0 keeps floats, since bytes would clip it.
        byteColors = m_FloatColors.m_Start >= 0.0f && m_FloatColors.m_Start + m_FloatColors.m_Range <= 1.0f;
        formats[kShaderChannelColor] = byteColors ? ChannelFormatPair{kVertexFormatColor, 4} : ChannelFormatPair{kVertexFormatFloat, 4};
    }
    if (m_Weights.m_NumItems != 0)
        data.m_Skin.resize_initialized(n, BoneWeights4());
    uint32_t streams[kMaxVertexStreams];
    mesh.GetStreamsLayout(streams);
    // Every channel of the mask is made anew in its decoded format; the others go.
    mesh.ResizeVertices(n, mask, mask, formats, streams);
    const VertexData& vertices = mesh.GetVertexData();
    // Guards the raw writes below, which trust the vertex count and a non-null buffer.
    if (vertices.GetVertexCount() != n || (n != 0 && vertices.GetDataPtr() == nullptr))
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }
    // Returns the address of vertex 0 in channel c and sets stride as a side effect; the callers
    // pass the shared variable, so it is valid only until the next call.
    auto channel = [&](int c, uint64_t& stride) {
        return reinterpret_cast<float*>(const_cast<uint8_t*>(VertexData::ChannelAddress(vertices, c, 0, stride)));
    };

    uint64_t stride = 0;
    if ((mask & kShaderChannelMaskVertex) != 0)
    {
        float* out = channel(kShaderChannelVertex, stride);
        m_Vertices.UnpackFloats(out, 3, uint32_t(stride), 0, int32_t(n));
    }
    // Counts floats, not vertices. With 100 vertices and dimensions 2 and 3, channel 0 takes items
    // 0 to 199 and channel 1 starts at 200.
    uint32_t start = 0;
    for (int k = 0; k < 4; ++k)
    {
        if ((uvs & (1u << k)) == 0)
            continue;
        float* out = channel(kShaderChannelTexCoord0 + k, stride);
        m_UV.UnpackFloats(out, uint32_t(dimensions[k]), uint32_t(stride), start, int32_t(n));
        start += n * uint32_t(dimensions[k]);
    }

    // x and y stored, z from the unit length with the stored sign. x and y are unpacked
    // straight into the channel and completed there; the signs are read as they are needed.
    auto decodeDirections = [&](const PackedFloatVector& xy, const PackedIntVector& signs, int c, int signsPerVertex) {
        float* out = channel(c, stride);
        xy.UnpackFloats(out, 2, uint32_t(stride), 0, int32_t(n));
        PackedBitReader sign(signs.m_Data.data(), 0);
        for (uint32_t v = 0; v < n; ++v, out = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(out) + stride))
        {
            float x = out[0], y = out[1], z;
            // For x = 0.6, y = 0 this is 0.64, so z is 0.8. Quantised x and y can lie slightly
            // outside the unit circle and make it negative; they are then scaled back onto the
            // circle with z = 0. The length exceeds 1 there, so the division is sound.
            const float s = 1.0f - x * x - y * y;
            if (s >= 0.0f)
            {
                z = std::sqrt(s);
            }
            else
            {
                const float length = std::sqrt(x * x + y * y);
                x /= length;
                y /= length;
                z = 0.0f;
            }
            // Signs are read in sequence: z first, then w for tangents. The z sign has to be
            // consumed even when z is 0, or all later signs would shift.
            if (sign.Read(signs.m_BitSize) == 0)
                z = -z;
            out[0] = x;
            out[1] = y;
            out[2] = z;
            if (signsPerVertex == 2)
                out[3] = sign.Read(signs.m_BitSize) != 0 ? 1.0f : -1.0f;
        }
    };
    if (m_Normals.m_NumItems != 0 && n != 0)
        decodeDirections(m_Normals, m_NormalSigns, kShaderChannelNormal, 1);
    if (m_Tangents.m_NumItems != 0 && n != 0)
        decodeDirections(m_Tangents, m_TangentSigns, kShaderChannelTangent, 2);

    if (m_FloatColors.m_NumItems != 0)
    {
        uint8_t* out = reinterpret_cast<uint8_t*>(channel(kShaderChannelColor, stride));
        if (!byteColors)
        {
            m_FloatColors.UnpackFloats(reinterpret_cast<float*>(out), 4, uint32_t(stride), 0, int32_t(n));
        }
        else
        {
            // Through a small block of floats at a time, converted to bytes.
            constexpr uint32_t kBlock = 256;
            // Four floats for each of 256 vertices, 4 KB on the stack. 600 vertices go through as
            // 256, 256 and 88.
            float colors[kBlock * 4];
            for (uint32_t first = 0; first < n; first += kBlock)
            {
                const uint32_t count = std::min(n - first, kBlock);
                m_FloatColors.UnpackFloats(colors, 4, 16, first * 4, int32_t(count));
                for (uint32_t v = 0; v < count; ++v, out += stride)
                    for (int c = 0; c < 4; ++c)
                        out[c] = ColorByte(colors[v * 4 + c]);
            }
        }
    }

    if (m_Weights.m_NumItems != 0)
    {
        BoneWeights4* skin = data.m_Skin.data();
        DecodeSkin(m_Weights, m_BoneIndices, n,
                   [skin](uint32_t k, uint32_t slot, float weight, int32_t bone) {
                       skin[k].weight[slot] = weight;
                       skin[k].boneIndex[slot] = bone;
                   });
    }
    mesh.m_DirtyFlags |= Mesh::kDirtyVertexStreams | Mesh::kDirtyIndexBuffer;
    return true;
}

// Streams of absent normals, tangents, colours or skin are not written, so this expects a newly
// made object.
void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionSettings& settings)
{
    const uint32_t n = mesh.GetVertexCount();
    const VertexData& vertices = mesh.GetVertexData();
    const SharedMeshData& data = mesh.GetSharedMeshData();

    dynamic_array<Vector3f> positions(kMemTempAlloc);
    mesh.ExtractVertices(positions);
    m_Vertices.PackFloats(reinterpret_cast<const float*>(positions.data()), 3, 12, vertices.HasChannel(kShaderChannelVertex) ? n : 0,
                          settings.positionBits, false);

    // Expects 16-bit indices in the byte buffer: 6 bytes are one triangle of 3 indices.
    const uint32_t indexCount = uint32_t(data.m_IndexBuffer.size() / 2);
    dynamic_array<uint16_t> indices(indexCount, kMemTempAlloc);
    if (indexCount != 0)
        std::memcpy(indices.data(), data.m_IndexBuffer.data(), size_t(indexCount) * 2);
    m_Triangles.PackInts(indices.data(), indexCount);

    m_UVInfo = 0;
    dynamic_array<float> uv(kMemTempAlloc);
    for (int k = 0; k < 4; ++k)
    {
        const int channel = kShaderChannelTexCoord0 + k;
        const int d = vertices.HasChannel(channel) ? vertices.channels[channel].dimension : 0;
        if (d == 0)
            continue;
        // The counterpart of GetUVChannels. Channel 0 with 2 components and channel 2 with 4 give
        // 5 | 7 << 8, or 0x705.
        m_UVInfo |= (uint32_t(d - 1) | 4u) << (4 * k);
        // Kept as an offset because the resize may move the array; the pointer is formed only
        // afterwards.
        const size_t at = uv.size();
        uv.resize_initialized(at + size_t(n) * d, 0.0f);
        mesh.ExtractUVAsFloats(k, uv.data() + at, d);
    }
    if (!uv.empty())
        m_UV.PackFloats(uv.data(), uint32_t(uv.size()), 0, 1, settings.uvBits, true);

    // Stores x and y plus one sign bit for z, and for tangents another for w. Only unit vectors
    // survive this: (0, 0, 2) comes back with length 1. A w of 0 counts as negative and returns as
    // -1.
    auto packDirections = [&](int c, int dimension, PackedFloatVector& xy, PackedIntVector& signs) {
        dynamic_array<float> values(size_t(n) * dimension, kMemTempAlloc);
        mesh.ExtractChannelAsFloats(c, values.data(), dimension);
        dynamic_array<uint32_t> sign(size_t(n) * (dimension - 2), kMemTempAlloc);
        for (uint32_t v = 0; v < n; ++v)
        {
            const float* p = &values[size_t(v) * dimension];
            sign[size_t(v) * (dimension - 2)] = p[2] > 0.0f ? 1 : 0;
            if (dimension == 4)
                sign[size_t(v) * 2 + 1] = p[3] > 0.0f ? 1 : 0;
        }
        // Two floats are taken per vertex, while the stride of dimension * 4 bytes steps over z
        // and w.
        xy.PackFloats(values.data(), 2, uint32_t(dimension) * 4, n, settings.normalBits, false);
        signs.PackInts(sign.data(), uint32_t(sign.size()));
    };
    if (vertices.HasChannel(kShaderChannelNormal))
        packDirections(kShaderChannelNormal, 3, m_Normals, m_NormalSigns);
    if (vertices.HasChannel(kShaderChannelTangent))
        packDirections(kShaderChannelTangent, 4, m_Tangents, m_TangentSigns);

    if (vertices.HasChannel(kShaderChannelColor))
    {
        dynamic_array<float> colors(size_t(n) * 4, kMemTempAlloc);
        mesh.ExtractColorsAsFloats(colors.data());
        m_FloatColors.PackFloats(colors.data(), 4, 16, n, settings.colorBits, false);
    }

    if (!data.m_Skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc);
        dynamic_array<uint32_t> bones(kMemTempAlloc);
        for (const BoneWeights4& skin : data.m_Skin)
        {
            // The highest slot with a nonzero weight. Zero weights before it are still stored,
            // because the decoder derives the slot from the position in the stream.
            int last = 0;
            for (int m = 3; m >= 1; --m)
            {
                if (skin.weight[m] != 0.0f)
                {
                    last = m;
                    break;
                }
            }
            uint32_t total = 0;
            // Stops at a total of 31, exactly where DecodeSkin moves to the next vertex.
            for (int m = 0; m <= 2 && m <= last && total <= 30; ++m)
            {
                const uint32_t q = uint32_t(skin.weight[m] * 31.0f);
                weights.push_back(q);
                bones.push_back(uint32_t(skin.boneIndex[m]));
                total += q;
            }
            // Truncation loses fractions: 0.5 and 0.5 give 15 and 15. With at most three slots in
            // use the remainder goes to the last weight, here 16, because a total below 31 would
            // make the decoder take the next vertex's entries for this one. With four slots, only
            // the bone is added and its weight stays implied.
            if (last == 3 && total <= 30)
                bones.push_back(uint32_t(skin.boneIndex[3]));
            else if (last <= 2 && total <= 30)
                weights.back() += 31 - total;
        }
        m_Weights.PackInts(weights.data(), uint32_t(weights.size()));
        m_BoneIndices.PackInts(bones.data(), uint32_t(bones.size()));
    }
}
