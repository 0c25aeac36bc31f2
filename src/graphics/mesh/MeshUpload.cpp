// The GPU side of a mesh: the upload of its vertex streams and indices (with triangle-list
// copies of strips and quads), the release of the CPU copy, the conversion of vertex formats
// the device cannot read, and the draw ranges of its submeshes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/mesh/MeshBuffers.h"
#include "gfx/mesh/VertexFormat.h"
#include "graphics/mesh/Mesh.h"

namespace
{
// The buffer target of a vertex stream that compute skinning also reads, and the channels it
// skins (position, normal, tangent).
constexpr uint32_t kSkinnedVertexBufferTarget = kGfxBufferTargetVertex | 0x4u;
// A stream holding any one of these channels gets the compute target, even if it also carries
// others.
constexpr uint32_t kSkinnedChannels = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTangent;

// Compute skinning needs compute shaders and buffers they may write.
bool CanComputeSkin()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (caps.featureFlags & kGfxFeatureCompute) != 0 && caps.hasRandomWriteTargets;
}

// Appends triangle-list copies of quad and strip submeshes behind the original indices and records
// where each copy lies. The originals stay in place, so existing byte offsets remain valid. T must
// match the index format of the bytes.
template<typename T>
void AppendTriangulated(dynamic_array<uint8_t>& bytes, dynamic_array<SubMesh>& subMeshes)
{
    const uint32_t size = sizeof(T);
    for (SubMesh& subMesh : subMeshes)
    {
        const uint32_t n = subMesh.indexCount;
        // The sum is made in 64 bits so that large values cannot wrap past the test. A submesh
        // reaching beyond the buffer is skipped.
        if (uint64_t(subMesh.firstByte) + uint64_t(n) * size > bytes.size())
            continue;
        // Copying the range out gives typed values without reading the byte array through a T
        // pointer.
        std::vector<T> own(n);
        std::memcpy(own.data(), bytes.data() + subMesh.firstByte, size_t(n) * size);
        std::vector<T> added;
        if (subMesh.topology == kPrimitiveQuads && n >= 4)
        {
            // A quad 0 1 2 3 becomes the triangles 0 1 2 and 0 2 3. Indices after the last full
            // quad are dropped: ten indices make two quads and twelve list indices.
            for (uint32_t q = 0; q + 4 <= n; q += 4)
            {
                const T* v = own.data() + q;
                added.insert(added.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
            }
        }
        else if (subMesh.topology == kPrimitiveTriangleStrip && n >= 3)
        {
            for (uint32_t j = 0; j + 2 < n; ++j)
            {
                const T a = own[j], b = own[j + 1], c = own[j + 2];
                // A repeated index makes a triangle without area, often used to join strips. It is
                // left out, but j still advances, so the winding of later triangles is unaffected.
                if (a == b || b == c || a == c)
                    continue;
                // Winding alternates along a strip, so odd triangles swap their first two indices.
                // The strip 0 1 2 3 gives 0 1 2 and then 2 1 3.
                if ((j & 1) != 0)
                    added.insert(added.end(), {b, a, c});
                else
                    added.insert(added.end(), {a, b, c});
            }
        }
        else
        {
            continue;
        }
        // The offset is in bytes from the start of the extended buffer. One 16-bit quad fills
        // bytes 0 to 7, so its copy starts at byte 8 and holds six indices, making 20 bytes in
        // all.
        subMesh.trianglesFirstByte = uint32_t(bytes.size());
        subMesh.trianglesIndexCount = uint32_t(added.size());
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(added.data());
        const size_t at = bytes.size();
        bytes.resize_uninitialized(at + added.size() * size);
        if (!added.empty())
            std::memcpy(bytes.data() + at, raw, added.size() * size);
    }
}

bool HasTriangulatedTopology(const dynamic_array<SubMesh>& subMeshes)
{
    for (const SubMesh& subMesh : subMeshes)
        if (subMesh.topology == kPrimitiveQuads || subMesh.topology == kPrimitiveTriangleStrip)
            return true;
    return false;
}

// Whether every channel already sits in the stream the masks give it (each channel in the first
// stream whose mask holds it).
bool IsLaidOutIn(const VertexData& vertices, const uint32_t masks[kMaxVertexStreams])
{
    uint32_t placed = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // Removing channels already placed leaves each to the first stream that names it. With
        // mesh channels 0x7 and masks 0x3 and 0x6, the streams are expected to hold 0x3 and 0x4.
        const uint32_t expected = vertices.GetChannelMask() & masks[s] & ~placed;
        if (vertices.streams[s].channelMask != expected)
            return false;
        placed |= expected;
    }
    // A channel that no mask names was never placed, and that counts as a different layout.
    return placed == vertices.GetChannelMask();
}
} // namespace

// Gives the mesh its own buffer record while others hold the current one, so that replacing
// pointers here does not change their record. The pointers are copied, not the device buffers
// behind them.
void Mesh::UnshareMeshBuffers()
{
    if (m_MeshBuffers->GetRefCount() == 1)
        return;
    MeshBuffers* copy = MeshBuffers::Create(m_MeshBuffers->GetMemLabel());
    copy->indexBuffer = m_MeshBuffers->indexBuffer;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        copy->streams[s] = m_MeshBuffers->streams[s];
    copy->vertexFormat = m_MeshBuffers->vertexFormat;
    // The reference is dropped after the copy, since the old record is read until then.
    m_MeshBuffers->Release();
    m_MeshBuffers = copy;
}

void Mesh::ReleaseGPUBuffers()
{
    UnshareMeshBuffers();
    if (IsGfxDevice())
        m_MeshBuffers->ReleaseAll(GetGfxDevice());
    DeleteExtraBuffers();
    // Both kinds are marked so that the next upload creates them anew.
    m_DirtyFlags |= kDirtyVertexStreams | kDirtyIndexBuffer;
}

// Takes over the buffer for a slot and deletes the one it replaces. With a slot out of range
// nothing is taken over, and the buffer stays with the caller.
void Mesh::AdoptExtraBuffer(int slot, GfxBuffer* buffer)
{
    if (slot < 0 || slot >= kExtraBufferCount)
    {
        ErrorStringMsg("Mesh '%s': extra buffer slot %d is out of range", GetName(), slot);
        return;
    }
    // Adopting the buffer a slot already holds must not delete it, hence the comparison.
    if (m_ExtraBuffers[slot] != nullptr && m_ExtraBuffers[slot] != buffer && IsGfxDevice())
        GetGfxDevice().DeleteBuffer(m_ExtraBuffers[slot]);
    m_ExtraBuffers[slot] = buffer;
}

GfxBuffer* Mesh::GetExtraBuffer(int slot) const
{
    return slot >= 0 && slot < kExtraBufferCount ? m_ExtraBuffers[slot] : nullptr;
}

void Mesh::DeleteExtraBuffers()
{
    for (GfxBuffer*& buffer : m_ExtraBuffers)
    {
        if (buffer == nullptr)
            continue;
        // Buffers exist only while a device does.
        if (IsGfxDevice())
            GetGfxDevice().DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

// Empties the mesh down to one default submesh without vertices or indices. With keepVertexLayout
// the channels and streams survive at zero vertices; otherwise the vertex data starts over.
void Mesh::Clear(bool keepVertexLayout)
{
    // Other holders of the shared block keep their geometry, because the clearing happens in a
    // private one.
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh());
    m_Shapes.vertices.clear_dealloc();
    m_Shapes.shapes.clear_dealloc();
    m_Shapes.channels.clear();
    m_Shapes.fullWeights.clear_dealloc();
    data.m_IndexBuffer.clear_dealloc();
    // The mask is taken before the vertex data is emptied, as the final call has to report the
    // channels that were there.
    const uint32_t channels = GetChannelMask();
    if (GetVertexCount() > 0)
    {
        if (keepVertexLayout)
        {
            uint32_t masks[kMaxVertexStreams];
            GetStreamsLayout(masks);
            ResizeVertices(0, channels, 0, kDefaultChannelFormats, masks);
        }
        else
        {
            // The swap leaves the old contents in this local, which ends with the block. The fresh
            // data takes the block's memory label first.
            VertexData empty;
            empty.SetMemLabel(data.GetMemLabel());
            data.GetVertexData().Swap(empty);
            m_DirtyFlags |= kDirtyVertexStreams;
        }
    }
    data.m_Skin.clear_dealloc();
    ClearDerivedCaches();
    SetChannelsDirty(channels, true);
}

// Brings the device buffers up to date with the parts marked dirty. Triangle-list copies are built
// first, then the shared block is acquired for the device, then streams and indices are sent, and
// last the dirty flags are cleared.
void Mesh::UploadGPUBuffers()
{
    const Vector3f& c = m_LocalAABB.center;
    // One test covers all three components, since a NaN or an infinity in any of them carries into
    // the sum. A finite coordinate such as 1e20 fails too, as its square exceeds the float range.
    const float lengthSquared = c.x * c.x + c.y * c.y + c.z * c.z;
    if (!std::isfinite(lengthSquared))
    {
        const Vector3f min = m_LocalAABB.GetMin();
        const Vector3f max = m_LocalAABB.GetMax();
        ErrorStringMsg("Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due "
                       "to errors exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), max=(%.2f, %.2f, %.2f). Please make sure "
                       "the mesh is exported without any errors.",
                       GetName(), min.x, min.y, min.z, max.x, max.y, max.z);
        m_LocalAABB = AABB();
        Clear(true);
        return;
    }
    // Without a device the flags stay set, so the upload is still due when one exists.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();

    dynamic_array<uint8_t> triangulated(kMemTempAlloc);
    if ((m_DirtyFlags & kDirtyIndexBuffer) != 0 && GetIndexCount() > 0 && HasTriangulatedTopology(m_SharedData->m_SubMeshes))
    {
        // The triangle ranges are written into the submeshes, which needs a private block. This
        // has to come before the block is acquired below, so that the device gets the one with the
        // new ranges.
        UnshareMeshData();
        // The copies are added to a temporary, so the mesh's own index array and index count stay
        // as they were.
        triangulated = m_SharedData->m_IndexBuffer;
        if (GetIndexFormat() == SharedMeshData::kIndexFormat32)
            AppendTriangulated<uint32_t>(triangulated, m_SharedData->m_SubMeshes);
        else
            AppendTriangulated<uint16_t>(triangulated, m_SharedData->m_SubMeshes);
    }
    // The device reads the shared bytes until it lets this reference go.
    SharedMeshData* data = AcquireSharedMeshData();
    UnshareMeshBuffers();
    const uint32_t usage = (m_DirtyFlags & kDirtyDynamicUsage) != 0 ? kGfxBufferUsageDynamic : kGfxBufferUsageStatic;

    if ((m_DirtyFlags & kDirtyVertexStreams) != 0)
    {
        DeleteExtraBuffers();
        const VertexData& vertices = data->GetVertexData();
        const uint32_t count = vertices.GetVertexCount();
        const bool skinnable = CanComputeSkin() && !data->m_Skin.empty();
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vertices.streams[s];
            // A stream with nothing to send gives up its buffer, so an earlier upload cannot
            // remain in use.
            if (stream.channelMask == 0 || count == 0 || vertices.GetDataPtr() == nullptr)
            {
                m_MeshBuffers->ReleaseStream(device, s);
                continue;
            }
            GfxBufferDesc desc;
            desc.size = uint64_t(stream.stride) * count;
            desc.target = kGfxBufferTargetVertex;
            desc.usage = usage;
            // Streams compute skinning reads (position, normal, tangent) of a skinned mesh get
            // their own compute buffer ID.
            if (skinnable && (stream.channelMask & kSkinnedChannels) != 0)
            {
                desc.target = kSkinnedVertexBufferTarget;
                desc.bufferID = device.AllocateComputeBufferID().m_ID;
            }
            const uint8_t* bytes = vertices.GetDataPtr() + stream.offset;
            VertexStreamSource& slot = m_MeshBuffers->streams[s];
            if (slot.buffer != nullptr)
            {
                // The compute ID is new each time: it takes no part in the comparison.
                const GfxBufferDesc& current = slot.buffer->GetDesc();
                // A buffer is refilled in place when size, target, usage and format all agree and
                // it is not static. A changed vertex count changes the size and so leads to a new
                // buffer.
                const bool same = current.size == desc.size && current.target == desc.target && current.usage == desc.usage &&
                                  current.format == desc.format;
                if (same && (current.usage == kGfxBufferUsageDynamic || current.usage == kGfxBufferUsageStream))
                {
                    // The reused buffer keeps its own ID, so the one just allocated is returned,
                    // or each update would use one up.
                    if (desc.bufferID != 0)
                        device.FreeComputeBufferID(ComputeBufferID(desc.bufferID));
                    device.UpdateBuffer(slot.buffer, bytes);
                    slot.stride = stream.stride;
                    continue;
                }
                device.DeleteBuffer(slot.buffer);
            }
            // Creation can yield null, which is kept in the slot, so the name is set after a
            // check.
            slot.buffer = device.CreateBuffer(desc, bytes);
            if (slot.buffer != nullptr)
                device.SetBufferName(slot.buffer, GetName());
            slot.stride = stream.stride;
        }
        m_MeshBuffers->vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(vertices.GetChannelLayout());
    }

    if ((m_DirtyFlags & kDirtyIndexBuffer) != 0)
    {
        const uint32_t indexSize = data->GetIndexSize();
        const bool useCopy = !triangulated.empty();
        // The copy already contains the original indices, so its size covers both parts. The
        // single 16-bit quad has 20 bytes and gives n = 10, although the mesh itself counts four
        // indices.
        const uint64_t n = useCopy ? triangulated.size() / indexSize : data->GetIndexCount();
        if (n == 0)
        {
            m_MeshBuffers->ReleaseIndexBuffer(device);
        }
        else
        {
            GfxBufferDesc desc;
            desc.size = n * indexSize;
            desc.target = kGfxBufferTargetIndex;
            desc.usage = usage;
            desc.format = uint32_t(data->m_IndexFormat);
            m_MeshBuffers->UpdateIndexBuffer(device, desc, useCopy ? triangulated.data() : data->m_IndexBuffer.data());
            if (m_MeshBuffers->indexBuffer != nullptr)
                device.SetBufferName(m_MeshBuffers->indexBuffer, GetName());
        }
    }
    // Pairs with AcquireSharedMeshData above; the block is not touched after this.
    device.ReleaseSharedMeshData(data);
    // Just the two upload flags are cleared, so the dynamic usage flag still applies to later
    // uploads.
    m_DirtyFlags &= uint8_t(~(kDirtyVertexStreams | kDirtyIndexBuffer));
    DeleteExtraBuffers();
}

// Sends pending geometry and then frees the CPU copy of an unreadable mesh. Passing false does not
// make a mesh readable again: one already marked unreadable still loses its copy.
void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearDerivedCaches();
    // Conversion precedes the upload, so an upload made below sends the converted layout.
    ConvertUnsupportedVertexFormats();
    if ((m_DirtyFlags & (kDirtyVertexStreams | kDirtyIndexBuffer)) != 0)
        UploadGPUBuffers();
    // Readable meshes and meshes with bone weights keep their CPU data.
    if (m_IsReadable || !m_SharedData->m_Skin.empty())
        return;
    // Freeing happens in a private block, so a mesh sharing the old one does not lose its data.
    // The keep flags then hold back vertices and indices separately.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->GetVertexData().ReleaseData();
    if (!m_KeepIndices)
        m_SharedData->m_IndexBuffer.clear_dealloc();
}

// Turns channels whose format the device cannot read into floats and puts channels back into the
// streams they belong in. A mesh that needs neither is left alone and stays shared.
void Mesh::ConvertUnsupportedVertexFormats()
{
    VertexData& vertices = m_SharedData->GetVertexData();
    ChannelFormatPair pairs[kShaderChannelCount];
    vertices.GetChannelFormats(pairs);
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t marked = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        ChannelFormatPair& pair = pairs[channel];
        // Absent and float channels need no conversion, and a format beyond the caps table is
        // passed over before it can index that table.
        if (pair.dimension == 0 || pair.format == kVertexFormatFloat || pair.format >= GraphicsCaps::kVertexFormatCount)
            continue;
        // Each format has one bit per component count, starting at bit 0 for one component: three
        // components test bit 2, the value 4.
        if ((caps.vertexFormatDimensions[pair.format] & (1u << (pair.dimension - 1))) != 0)
            continue;
        pair.format = kVertexFormatFloat;
        // Normals are brought to three components, so a four-component packed normal becomes three
        // floats. Other channels keep their count.
        if (channel == kShaderChannelNormal)
            pair.dimension = 3;
        marked |= 1u << channel;
    }
    // The channels are also laid out again in the mesh's streams: bone weights or blend shapes
    // move them into the split layout.
    uint32_t masks[kMaxVertexStreams];
    GetStreamsLayout(masks);
    if (marked == 0 && IsLaidOutIn(vertices, masks))
        return;
    UnshareMeshData();
    // The vertex data is fetched again because unsharing may have replaced the block that the
    // earlier reference points into.
    m_SharedData->GetVertexData().Reshape(GetVertexCount(), marked, 0, masks, pairs);
}

// Picks a submesh's own indices or its triangle-list copy. The result's firstIndex is still a byte
// offset, which GetDeviceDrawRange turns into an index number.
DrawBuffersRange GetSubMeshDrawRange(const SubMesh& subMesh, bool tessellationActive)
{
    DrawBuffersRange range;
    range.topology = GfxPrimitiveType(subMesh.topology);
    range.firstIndex = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.baseVertex = subMesh.baseVertex;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    // Quads are drawn from the copy without tessellation and strips with it. The two opposite
    // cases use the original indices, as do other topologies.
    if ((!tessellationActive && subMesh.topology == kPrimitiveQuads) ||
        (tessellationActive && subMesh.topology == kPrimitiveTriangleStrip))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndex = subMesh.trianglesFirstByte;
        range.indexCount = subMesh.trianglesIndexCount;
    }
    return range;
}

// The submesh number must be in range, as it is not checked here.
DrawBuffersRange GetDeviceDrawRange(const SharedMeshData& data, uint32_t subMesh, bool tessellationActive)
{
    DrawBuffersRange range = ::GetSubMeshDrawRange(data.m_SubMeshes[subMesh], tessellationActive);
    // Byte 24 is index 12 with 16-bit indices and index 6 with 32-bit ones.
    range.firstIndex /= data.GetIndexSize();
    return range;
}

bool Mesh::GetVertexBufferData(GfxDevice& device, MeshDrawBuffers& out, uint32_t wantedChannels, const Mesh* additional,
                               bool append)
{
    // An unreadable mesh that does not keep its vertices may have freed them after the last
    // upload. Uploading again would find no data and release the streams that are still good for
    // drawing.
    if ((m_IsReadable || m_KeepVertices) && (m_DirtyFlags & (kDirtyVertexStreams | kDirtyIndexBuffer)) != 0)
        UploadGPUBuffers();
    // The additional mesh contributes the buffers it has now; its own pending changes are not
    // uploaded here.
    const MeshRenderRecord record{m_SharedData, m_MeshBuffers, additional != nullptr ? additional->m_SharedData : nullptr,
                                  additional != nullptr ? additional->m_MeshBuffers : nullptr};
    return AppendMeshDrawBuffers(device, record, wantedChannels, append, out);
}

// A sub-mesh past the last draws the last, as the draw path does; a mesh without any draws nothing.
DrawBuffersRange Mesh::GetDrawRange(uint32_t subMesh, bool tessellationActive) const
{
    const dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    if (subMeshes.empty())
        return DrawBuffersRange();
    // With three submeshes, a request for number 5 gives number 2. The range returned has its
    // start in bytes, unlike that of the overload taking a snapshot.
    return ::GetSubMeshDrawRange(subMeshes[std::min<size_t>(subMesh, subMeshes.size() - 1)], tessellationActive);
}

// Works from the snapshot's data and buffers rather than the mesh's current ones, so range and
// buffers belong together. On false, range is unchanged, though buffers may have been filled.
bool Mesh::GetSubMeshDrawRange(GfxDevice& device, const MeshRenderRecord& snapshot, uint32_t wantedChannels, uint32_t subMesh,
                               MeshDrawBuffers& buffers, DrawBuffersRange& range)
{
    if (!FillMeshDrawBuffers(device, snapshot, wantedChannels, buffers))
        return false;
    const dynamic_array<SubMesh>& subMeshes = snapshot.mesh->m_SubMeshes;
    if (subMeshes.empty())
        return false;
    if (subMesh >= subMeshes.size())
        subMesh = uint32_t(subMeshes.size() - 1);
    // Either tessellation stage being active is enough to choose the tessellation form of the
    // range.
    const bool tessellation = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    range = GetDeviceDrawRange(*snapshot.mesh, subMesh, tessellation);
    return true;
}
