// The mesh operations scripts and the UI library edit meshes through: channel setters,
// indices and submeshes, triangle and index reading, normals, bone weights and bind poses;
// and the float copies of channels that the compressed form and the getters use.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/logging/Log.h"
#include "graphics/mesh/IndexUtilities.h"
#include "graphics/mesh/Mesh.h"

namespace
{
// Passes the mesh's instance ID along with the text, so the logged error is tied to the mesh that
// raised it.
void MeshError(const char* text, int32_t instanceID)
{
    LogMessage(text, 0, "", __LINE__, kLogError, instanceID);
}

// scriptName is the property name placed after "Mesh.", so "uv2" gives "Mesh.uv2 is out of
// bounds". The setters that share SetChannelValues report a wrong element count through here.
void OutOfBounds(const char* scriptName)
{
    ErrorStringMsg("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", scriptName);
}

// Sums the face normals into each corner's output slot, then scales the sums to unit length.
// positions is tightly packed with vertexCount entries and triangles holds three indices per
// triangle, while normals points at vertex 0 of a stored channel whose vertices lie stride bytes
// apart.
void CalculateVertexNormals(const Vector3f* positions, const uint32_t* triangles, uint32_t vertexCount, uint32_t triangleCount,
                            uint8_t* normals, uint64_t stride)
{
    // The product is taken in 64 bits because vertex number times stride can exceed 32 bits in a
    // large mesh.
    auto normal = [&](uint32_t v) { return reinterpret_cast<Vector3f*>(normals + uint64_t(v) * stride); };
    // The output slots double as the accumulators, so old normals must be wiped or they would be
    // added in. A vertex that no triangle uses keeps this zero.
    for (uint32_t v = 0; v < vertexCount; ++v)
        *normal(v) = Vector3f(0, 0, 0);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t* i = triangles + size_t(t) * 3;
        // One bad corner drops the whole triangle, because its index would read positions and
        // write normals past their ends.
        if (i[0] >= vertexCount || i[1] >= vertexCount || i[2] >= vertexCount)
            continue;
        // Both edges start at corner 0, and their cross product gives the face direction from the
        // winding. Corners (0,0,0), (1,0,0), (0,1,0) give a = (1,0,0), b = (0,1,0) and face
        // (0,0,1); swapping the last two corners gives (0,0,-1).
        const Vector3f a = positions[i[1]] - positions[i[0]];
        const Vector3f b = positions[i[2]] - positions[i[0]];
        // Unnormalised: larger triangles weigh more.
        const Vector3f face(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        // Triangles that share an index blend into one smooth normal. Vertices at the same
        // position with different indices stay separate, which keeps hard edges hard.
        for (int k = 0; k < 3; ++k)
            *normal(i[k]) = *normal(i[k]) + face;
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        Vector3f& n = *normal(v);
        const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
        // The sum is zero for an unused vertex, for one with only zero-area triangles, or where
        // opposite faces cancel out. It is left at zero instead of being divided by zero.
        if (squared != 0.0f)
        {
            const float inverse = 1.0f / std::sqrt(squared);
            n = Vector3f(n.x * inverse, n.y * inverse, n.z * inverse);
        }
    }
}
} // namespace

// ---- Channel setters

void Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    // Only a shrinking array can leave indices pointing past the end, so growth skips the index
    // test. The test runs before the data is made private, so a refused call changes nothing:
    // going from 4 vertices to 3 is refused while index 3 is in use.
    const uint32_t old = GetVertexCount();
    if (old > count && !IndicesFitVertexCount(count))
    {
        MeshError("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles "
                  "array.",
                  GetInstanceID());
        return;
    }
    // Render snapshots may still hold the shared block, so it has to be private before the first
    // write.
    UnshareMeshData();
    if (count != old)
    {
        uint32_t masks[kMaxVertexStreams];
        // The current stream masks are read and handed back to the resize so that the existing
        // split into streams carries over. The position bit is added because an empty mesh may not
        // have that channel yet.
        GetStreamsLayout(masks);
        const uint32_t channels = GetChannelMask();
        ResizeVertices(count, channels | kShaderChannelMaskVertex, 0, kDefaultChannelFormats, masks);
        // Growing from 4 to 6 vertices initialises vertices 4 and 5 in the channels other than
        // position. Positions are left out because the loop below writes all of them.
        if (old != 0 && count > old && (channels & ~kShaderChannelMaskVertex) != 0)
            m_SharedData->GetVertexData().InitChannelValues(old, count - old, channels & ~kShaderChannelMaskVertex);
    }
    // The loop writes whole Vector3f values, so positions stored in another format must become
    // three floats first. The iterator is made afterwards because the conversion may move the
    // data.
    SetChannelFormat(kShaderChannelVertex, kVertexFormatFloat, 3);
    StrideIterator<Vector3f> out = VertexData::MakeStrideIterator<Vector3f>(GetVertexData(), kShaderChannelVertex, 0);
    for (uint32_t i = 0; i < count && out.pointer != nullptr; ++i, ++out)
        *out = positions[i];
    m_DirtyFlags |= kDirtyVertexStreams;
    m_CollisionMeshData.VertexDataHasChanged();
    m_DerivedArray.clear_dealloc();
    NotifyObjectUsers(kDidModifyMesh);
    // Only a changed count recalculates the bounds. A caller that moves vertices without changing
    // their number has to ask for new bounds itself.
    if (count != old)
        RecalculateBounds();
}

// The bytes are copied as they are, so elementSize must match the format: 12 for three floats, 4
// for a byte colour. A null pointer or a zero count removes the channel.
void Mesh::SetChannelValues(int channel, const char* scriptName, const void* values, uint32_t count, uint32_t elementSize,
                            ChannelFormatPair format)
{
    UnshareMeshData();
    if (values != nullptr && count != 0)
    {
        // These setters never change the vertex count, so SetVertices has to come first when
        // building a mesh. A mismatch returns before the channel is touched, with no dirty bit set
        // and no message sent.
        if (count != GetVertexCount())
        {
            OutOfBounds(scriptName);
            return;
        }
        // An existing channel is converted to the asked format.
        SetChannelFormat(channel, format.format, format.dimension);
        // The address is looked up only after the format change, which may have moved the channel.
        // Casting away const is acceptable because the block was made private above.
        uint64_t stride = 0;
        uint8_t* out = const_cast<uint8_t*>(VertexData::ChannelAddress(GetVertexData(), channel, 0, stride));
        const uint8_t* in = static_cast<const uint8_t*>(values);
        for (uint32_t i = 0; i < count && out != nullptr; ++i, out += stride, in += elementSize)
            std::memcpy(out, in, elementSize);
    }
    else
    {
        RemoveChannel(channel);
    }
    m_DirtyFlags |= kDirtyVertexStreams;
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    SetChannelValues(kShaderChannelNormal, "normals", normals, count, 12, ChannelFormatPair{kVertexFormatFloat, 3});
}

void Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    SetChannelValues(kShaderChannelTangent, "tangents", tangents, count, 16, ChannelFormatPair{kVertexFormatFloat, 4});
}

void Mesh::SetColors32(const ColorRGBA32* colors, uint32_t count)
{
    // Byte colours and float colours share one channel, so whichever colour setter ran last
    // decides the stored format: 4 bytes per vertex here, 16 from SetColors.
    SetChannelValues(kShaderChannelColor, "colors", colors, count, 4, ChannelFormatPair{kVertexFormatColor, 4});
}

void Mesh::SetColors(const ColorRGBAf* colors, uint32_t count)
{
    SetChannelValues(kShaderChannelColor, "colors", colors, count, 16, ChannelFormatPair{kVertexFormatFloat, 4});
}

void Mesh::SetUV(int set, const float* values, int dimension, uint32_t count)
{
    // Script names count from one and omit the first number, so set 1 is reported as "uv2".
    static const char* const kNames[4] = {"uv", "uv2", "uv3", "uv4"};
    // A set above 3 would read past kNames and address a channel that is not one of these four.
    // Such calls are ignored without an error.
    if (set < 0 || set > 3 || dimension < 1 || dimension > 4)
        return;
    // Two-component coordinates take 2 * 4 = 8 bytes per vertex.
    SetChannelValues(kShaderChannelTexCoord0 + set, kNames[set], values, count, uint32_t(dimension) * 4,
                     ChannelFormatPair{kVertexFormatFloat, uint8_t(dimension)});
}

// ---- Indices and submeshes

bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t k, int32_t topology, uint32_t options, uint32_t baseVertex)
{
    // All checks run before SetIndicesData, so a rejected call leaves the index bytes and
    // submeshes as they were.
    UnshareMeshData();
    const int32_t id = GetInstanceID();
    // A null pointer with a count of 0 is allowed and empties the submesh.
    if (indices == nullptr && count != 0)
    {
        MeshError("failed setting triangles. triangles is NULL", id);
        return false;
    }
    if (k >= GetSubMeshCount())
    {
        MeshError("Failed setting triangles. Submesh index is out of bounds.", id);
        return false;
    }
    if (count % 3 != 0 && topology == kPrimitiveTriangles)
    {
        MeshError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", id);
        return false;
    }
    // The width of the source values is independent of the mesh's own index format; SetIndicesData
    // converts between the two.
    const bool source32 = (options & kIndicesSource32) != 0;
    const uint32_t vertexCount = GetVertexCount();
    const bool narrow = GetIndexFormat() != SharedMeshData::kIndexFormat32;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t v;
        if (source32)
            std::memcpy(&v, static_cast<const uint8_t*>(indices) + size_t(i) * 4, 4);
        else
            v = static_cast<const uint16_t*>(indices)[i];
        // The test covers the vertex finally drawn, while the stored value stays without the base.
        // With 4 vertices and a base of 2, index 1 passes (vertex 3) and index 2 fails (vertex 4).
        if (baseVertex + v >= vertexCount)
        {
            char text[256];
            snprintf(text, sizeof(text),
                     "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d",
                     int(count), int(vertexCount));
            MeshError(text, id);
            return false;
        }
        // A 16-bit mesh cannot hold a larger value; storing its low bits would draw other vertices.
        if (narrow && v > 0xFFFFu)
        {
            char text[256];
            snprintf(text, sizeof(text),
                     "Failed setting triangles. Index %u does not fit the mesh's 16-bit index format.", v);
            MeshError(text, id);
            return false;
        }
    }
    // The new indices and base vertex must both be in place before the vertex range and then the
    // bounds are updated from them.
    SetIndicesData(k, count, indices, topology, source32);
    m_SharedData->m_SubMeshes[k].baseVertex = baseVertex;
    UpdateSubMeshVertexRange(k);
    if ((options & kIndicesRecalculateBounds) != 0)
        RecalculateSubMeshBoundsAndNotify(k);
    // Only the index buffer is marked, so this change alone does not cause the vertex streams to
    // be uploaded again.
    m_DirtyFlags |= kDirtyIndexBuffer;
    m_CollisionMeshData.VertexDataHasChanged();
    m_DerivedArray.clear_dealloc();
    NotifyObjectUsers(kDidModifyMesh);
    return true;
}

// Checks no arguments itself; the caller must have validated k and the values and made the data
// private. Example with 16-bit indices and two submeshes of 3: giving submesh 0 six indices makes
// oldSize 6, newSize 12 and tail 6, so the buffer grows from 12 to 18 bytes, the tail moves from
// byte 6 to 12 and submesh 1 then starts at 12.
void Mesh::SetIndicesData(uint32_t k, uint32_t count, const void* indices, int32_t topology, bool source32)
{
    SharedMeshData& data = *m_SharedData;
    const uint64_t size = data.GetIndexSize();
    SubMesh& subMesh = data.m_SubMeshes[k];
    dynamic_array<uint8_t>& bytes = data.m_IndexBuffer;
    // Both values are clamped to the buffer, which keeps the unsigned subtractions for oldSize and
    // tail from wrapping when a stored range reaches past the end.
    const uint64_t first = std::min<uint64_t>(subMesh.firstByte, bytes.size());
    const uint64_t oldSize = std::min<uint64_t>(uint64_t(subMesh.indexCount) * size, bytes.size() - first);
    const uint64_t newSize = uint64_t(count) * size;
    const uint64_t tail = bytes.size() - first - oldSize;
    // Growing makes room before moving the tail, while shrinking moves the tail before cutting, or
    // the cut would destroy it. The ranges can overlap, hence memmove, and data() is read again
    // after the resize because the buffer may have moved.
    if (newSize > oldSize)
    {
        bytes.resize_initialized(size_t(bytes.size() + newSize - oldSize), 0);
        std::memmove(bytes.data() + first + newSize, bytes.data() + first + oldSize, size_t(tail));
    }
    else if (newSize < oldSize)
    {
        std::memmove(bytes.data() + first + newSize, bytes.data() + first + oldSize, size_t(tail));
        bytes.resize_uninitialized(size_t(bytes.size() - (oldSize - newSize)));
    }
    subMesh.indexCount = count;
    subMesh.topology = topology;
    // Each later start is rebuilt from the submesh before it, which relies on slices lying back to
    // back in submesh order. Submesh k keeps its own start, and its new count must already be set.
    for (size_t j = size_t(k) + 1; j < data.m_SubMeshes.size(); ++j)
        data.m_SubMeshes[j].firstByte = data.m_SubMeshes[j - 1].firstByte + data.m_SubMeshes[j - 1].indexCount * uint32_t(size);
    uint8_t* out = bytes.data() + first;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t v;
        if (source32)
            std::memcpy(&v, static_cast<const uint8_t*>(indices) + size_t(i) * 4, 4);
        else
            v = static_cast<const uint16_t*>(indices)[i];
        if (size == 4)
        {
            std::memcpy(out + size_t(i) * 4, &v, 4);
        }
        else
        {
            // Keeps the low 16 bits. Nothing is lost for values coming through SetIndices, which
            // refuses larger ones for a 16-bit mesh.
            const uint16_t low = uint16_t(v);
            std::memcpy(out + size_t(i) * 2, &low, 2);
        }
    }
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const uint32_t current = GetSubMeshCount();
    if (count == 0)
    {
        data.m_IndexBuffer.clear_dealloc();
        data.m_SubMeshes.clear_dealloc();
    }
    else if (count < current)
    {
        // Cutting at the start of the first removed submesh drops its indices and those of all
        // later ones, since slices follow submesh order. The start must be read before the submesh
        // list shrinks, and the minimum stops a bad start from growing the buffer.
        data.m_IndexBuffer.resize_uninitialized(std::min<size_t>(data.m_SubMeshes[count].firstByte, data.m_IndexBuffer.size()));
        data.m_SubMeshes.resize_uninitialized(count);
    }
    else if (count > current)
    {
        SubMesh added;
        // New submeshes begin at the end of the index bytes, which preserves the back-to-back
        // order SetIndicesData needs. Filling an earlier one later pushes their starts along.
        added.firstByte = uint32_t(data.m_IndexBuffer.size());
        data.m_SubMeshes.resize_initialized(count, added);
        if (recalculateBounds)
            RecalculateBounds();
    }
}

// ---- Reading triangles and indices

Mesh::TrianglesStatus Mesh::AppendSubMeshTriangles(dynamic_array<uint32_t>& list, uint32_t k, bool applyBaseVertex) const
{
    // The list is extended, not cleared, and failures are only returned, so callers decide what to
    // log and whether to start from an empty list.
    if (k >= GetSubMeshCount())
        return kTrianglesSubMeshOutOfBounds;
    const SubMesh& subMesh = GetSubMesh(k);
    if (subMesh.topology != kPrimitiveTriangles && subMesh.topology != kPrimitiveQuads && subMesh.topology != kPrimitiveTriangleStrip)
        return kTrianglesNotTriangles;
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        uint32_t v;
        // Reading stops at the first index outside the index bytes, so a truncated submesh still
        // yields the indices before that point.
        if (!ReadIndex(subMesh, i, v))
            break;
        indices.push_back(v);
    }
    // Marks where this submesh's entries begin, so the base vertex is added to them alone and not
    // to triangles already in the list.
    const size_t begin = list.size();
    const uint32_t n = uint32_t(indices.size());
    if (subMesh.topology == kPrimitiveTriangles)
    {
        for (uint32_t v : indices)
            list.push_back(v);
    }
    else if (subMesh.topology == kPrimitiveQuads)
    {
        // Quad 0, 1, 2, 3 becomes triangles 0, 1, 2 and 0, 2, 3, split along one diagonal with the
        // winding kept. Leftover indices are dropped: 6 indices give one quad.
        for (uint32_t q = 0; q + 4 <= n; q += 4)
        {
            const uint32_t* v = indices.data() + q;
            for (uint32_t t : {v[0], v[1], v[2], v[0], v[2], v[3]})
                list.push_back(t);
        }
    }
    else
    {
        AppendStripAsTriangles(indices.data(), n, list);
    }
    if (applyBaseVertex && subMesh.baseVertex != 0)
    {
        for (size_t i = begin; i < list.size(); ++i)
            list[i] += subMesh.baseVertex;
    }
    return kTrianglesDone;
}

bool Mesh::GetTriangles(dynamic_array<uint32_t>& list, uint32_t k, bool applyBaseVertex) const
{
    list.clear();
    const TrianglesStatus status = AppendSubMeshTriangles(list, k, applyBaseVertex);
    if (status == kTrianglesNotTriangles)
        MeshError("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
    else if (status == kTrianglesSubMeshOutOfBounds)
        MeshError("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
    if (status != kTrianglesDone)
        list.clear();
    return status == kTrianglesDone;
}

void Mesh::GetAllTriangles(dynamic_array<uint32_t>& out) const
{
    out.clear();
    for (uint32_t k = 0; k < GetSubMeshCount(); ++k)
    {
        // The base vertex is applied because the combined list addresses the vertices of the whole
        // mesh, and submeshes may have different bases. A submesh of lines or points adds nothing
        // and the loop goes on.
        if (AppendSubMeshTriangles(out, k, true) == kTrianglesNotTriangles)
            MeshError("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
    }
}

bool Mesh::GetIndices(dynamic_array<uint32_t>& list, uint32_t k, bool applyBaseVertex) const
{
    list.clear();
    if (k >= GetSubMeshCount())
    {
        MeshError("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    const SubMesh& subMesh = GetSubMesh(k);
    // Indices come back in the submesh's own topology, so a quad stays four entries and lines are
    // accepted, unlike in GetTriangles.
    const uint32_t add = applyBaseVertex ? subMesh.baseVertex : 0;
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        uint32_t v;
        // Running out of index bytes ends the list early, but the call still returns true with
        // what was read.
        if (!ReadIndex(subMesh, i, v))
            break;
        list.push_back(v + add);
    }
    return true;
}

// ---- Normals, skin and bind poses

void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    const uint32_t n = GetVertexCount();
    if (n != 0)
    {
        uint32_t masks[kMaxVertexStreams];
        GetStreamsLayout(masks);
        ChannelFormatPair pairs[kShaderChannelCount] = {};
        pairs[kShaderChannelVertex] = ChannelFormatPair{kVertexFormatFloat, 3};
        pairs[kShaderChannelNormal] = ChannelFormatPair{kVertexFormatFloat, 3};
        m_SharedData->GetVertexData().Reshape(n, kShaderChannelMaskVertex | kShaderChannelMaskNormal, 0, masks, pairs);
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        // The list has base vertices added, so its values can index positions directly. Submeshes
        // of lines or points contribute no faces.
        GetAllTriangles(triangles);
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        // CalculateVertexNormals needs a plain array of positions, which the possibly interleaved
        // vertex streams do not offer.
        ExtractVertices(positions);
        uint64_t stride = 0;
        // Fetched after the reshape, which may have moved the vertex data. If the channel is
        // absent or the positions do not match the vertex count, the calculation is skipped.
        uint8_t* normals = const_cast<uint8_t*>(VertexData::ChannelAddress(GetVertexData(), kShaderChannelNormal, 0, stride));
        if (normals != nullptr && positions.size() == n)
            CalculateVertexNormals(positions.data(), triangles.data(), n, uint32_t(triangles.size() / 3), normals, stride);
    }
    m_DirtyFlags |= kDirtyVertexStreams;
    NotifyObjectUsers(kDidModifyMesh);
}

bool Mesh::SetBoneWeights(const BoneWeights4* weights, uint32_t count)
{
    UnshareMeshData();
    ClearDerivedCaches();
    if (count != 0)
    {
        // There must be exactly one weight entry per vertex, the same rule CheckLoadedGeometry
        // applies to loaded meshes. A count of 0 removes the skin instead.
        if (count != GetVertexCount())
        {
            MeshError("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                      GetInstanceID());
            return false;
        }
        m_SharedData->m_Skin.assign(weights, weights + count);
        NotifyObjectUsers(kDidModifyMesh);
    }
    else
    {
        m_SharedData->m_Skin.clear_dealloc();
    }
    ConvertUnsupportedVertexFormats();
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* poses, uint32_t count)
{
    UnshareMeshData();
    // Replaces the whole list; the count is not tied to the number of vertices.
    m_SharedData->m_BindPoses.assign(poses, poses + count);
}

// ---- Float copies of channels

void Mesh::ExtractChannelAsFloats(int channel, float* out, int dimension) const
{
    const uint32_t n = GetVertexCount();
    // Zeroing comes first so that each early return leaves defined output. The caller must supply
    // room for n * dimension floats: 10 vertices with 2 components take 80 bytes.
    std::memset(out, 0, size_t(n) * size_t(dimension) * 4);
    if (n == 0 || channel < 0 || channel >= kShaderChannelCount || !GetVertexData().HasChannel(channel))
        return;
    VertexData view;
    // The view describes the caller's array as vertex data with this single channel, so the
    // general conversion routine writes straight into out.
    view.InitAsChannelView(out, n, ShaderChannel(channel), ChannelFormatPair{kVertexFormatFloat, uint8_t(dimension)});
    CopyConvertChannels(n, 1u << channel, GetVertexData(), view);
}

void Mesh::ExtractUVAsFloats(int set, float* out, int dimension) const
{
    // set must be 0 to 3; the range check further down covers only the channel number as a whole.
    ExtractChannelAsFloats(kShaderChannelTexCoord0 + set, out, dimension);
}

void Mesh::ExtractColorsAsFloats(float* out) const
{
    const uint32_t n = GetVertexCount();
    uint64_t stride = 0;
    // An iterator is returned only for four-component byte colours. Other formats and an absent
    // channel take the general conversion, which also supplies the zeros. Here byte 255 becomes
    // 1.0 and 128 about 0.502.
    const uint8_t* bytes = GetChannelIterator(kShaderChannelColor, kVertexFormatColor, 4, stride);
    if (bytes == nullptr)
    {
        ExtractChannelAsFloats(kShaderChannelColor, out, 4);
        return;
    }
    for (uint32_t v = 0; v < n; ++v, bytes += stride)
        for (int c = 0; c < 4; ++c)
            out[size_t(v) * 4 + c] = float(bytes[c]) / 255.0f;
}

void Mesh::ExtractColors32(ColorRGBA32* out) const
{
    const uint32_t n = GetVertexCount();
    uint64_t stride = 0;
    // Stored byte colours are copied exactly, without a round trip through floats. Other formats
    // go through a temporary float array, and an absent channel is converted from zeros.
    const uint8_t* bytes = GetChannelIterator(kShaderChannelColor, kVertexFormatColor, 4, stride);
    if (bytes != nullptr)
    {
        for (uint32_t v = 0; v < n; ++v, bytes += stride)
            std::memcpy(&out[v], bytes, 4);
        return;
    }
    dynamic_array<float> colors(size_t(n) * 4, kMemTempAlloc);
    ExtractChannelAsFloats(kShaderChannelColor, colors.data(), 4);
    for (uint32_t v = 0; v < n; ++v)
        out[v] = ColorRGBA32::FromColorRGBAf(
            ColorRGBAf(colors[size_t(v) * 4], colors[size_t(v) * 4 + 1], colors[size_t(v) * 4 + 2], colors[size_t(v) * 4 + 3]));
}

// ---- After a read

bool Mesh::CheckLoadedGeometry()
{
    // Vertices without a block (no channels, or a block that could not be made) hold nothing
    // anyone can read: the mesh is cleared like one with bad indices.
    if (GetVertexCount() != 0 && GetVertexData().GetDataPtr() == nullptr)
    {
        // Logged before the clear, because the message reads the vertex count that clearing
        // resets.
        ErrorStringMsg("Mesh '%s' has %u vertices but no vertex data; the mesh is cleared", GetName(), GetVertexCount());
        Clear(true);
        return false;
    }
    // Bone weights are read per vertex: a longer stored array is cut to the vertex count, a
    // shorter one dropped.
    if (!m_SharedData->m_Skin.empty() && m_SharedData->m_Skin.size() != GetVertexCount())
    {
        // The comparison is saved before the array changes. Ten entries for 8 vertices keep the
        // first 8, while 6 entries are all dropped because two vertices would have none. Neither
        // case fails the load; the index checks still follow.
        const bool longer = m_SharedData->m_Skin.size() > GetVertexCount();
        ErrorStringMsg("Mesh '%s' holds %zu bone weights for %u vertices; the bone weights are %s", GetName(),
                       m_SharedData->m_Skin.size(), GetVertexCount(), longer ? "cut" : "dropped");
        if (longer)
            m_SharedData->m_Skin.resize_uninitialized(GetVertexCount());
        else
            m_SharedData->m_Skin.clear_dealloc();
    }
    const SharedMeshData& data = *m_SharedData;
    const uint64_t bytes = data.m_IndexBuffer.size();
    const uint64_t size = data.GetIndexSize();
    const uint32_t vertexCount = GetVertexCount();
    bool sound = true;
    for (const SubMesh& subMesh : data.m_SubMeshes)
    {
        // The sum is 64-bit so that a huge start or count cannot wrap around and pass. With 16-bit
        // indices and 12 bytes, a start of 6 with 3 indices ends at 12 and fits, but 4 indices end
        // at 14 and fail. The start must also be a whole number of indices, because devices count
        // it in indices.
        if (uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * size > bytes || subMesh.firstByte % size != 0)
        {
            sound = false;
            break;
        }
        for (uint32_t i = 0; i < subMesh.indexCount && sound; ++i)
        {
            uint32_t v;
            // ReadIndex is tested first, so v is used only once it has been set. Adding the base
            // in 64 bits keeps a large base vertex from wrapping back into range.
            sound = ReadIndex(subMesh, i, v) && uint64_t(v) + subMesh.baseVertex < vertexCount;
        }
        if (!sound)
            break;
    }
    // A mesh with no submeshes passes, since there is no range to violate.
    if (sound)
        return true;
    ErrorStringMsg("Mesh '%s': a submesh range lies outside the index data or an index reaches past the %u vertices; the mesh is "
                   "cleared",
                   GetName(), vertexCount);
    Clear(true);
    return false;
}
