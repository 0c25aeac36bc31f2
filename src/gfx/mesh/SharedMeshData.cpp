/*
 * Creates, copies and frees the shared geometry block, and sizes its vertex and index storage. An
 * owner calls Unshare before changing a block, and the resize functions then work on the block
 * they are given without checking who else holds it.
 */
#include "gfx/mesh/SharedMeshData.h"

#include "core/memory/MemoryManager.h"

SharedMeshData::SharedMeshData(MemLabelId label) : m_SubMeshes(label), m_MemLabel(label)
{
    m_VertexData.SetMemLabel(label);
}

// The reference count is not taken over: the copy starts with its own count of 1, however many
// holders the source has.
SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : m_SubMeshes(other.m_MemLabel)
    , m_IndexFormat(other.m_IndexFormat)
    , m_MemLabel(other.m_MemLabel)
    , m_VertexData(other.m_VertexData, other.m_VertexData.GetChannelMask(), other.m_MemLabel)
{
    m_IndexBuffer.assign(other.m_IndexBuffer.begin(), other.m_IndexBuffer.end());
    m_SubMeshes.assign(other.m_SubMeshes.begin(), other.m_SubMeshes.end());
    m_BindPoses.assign(other.m_BindPoses.begin(), other.m_BindPoses.end());
    m_Skin.assign(other.m_Skin.begin(), other.m_Skin.end());
    m_MeshCaches16.assign(other.m_MeshCaches16.begin(), other.m_MeshCaches16.end());
    m_MeshCaches32.assign(other.m_MeshCaches32.begin(), other.m_MeshCaches32.end());
}

SharedMeshData* SharedMeshData::Create(MemLabelId label)
{
    return TOLVA_NEW(SharedMeshData, label)(label);
}

SharedMeshData* SharedMeshData::CreateCopy(const SharedMeshData& other)
{
    return TOLVA_NEW(SharedMeshData, other.m_MemLabel)(other);
}

void SharedMeshData::Release()
{
    // Acquire-release on the count itself: the last holder sees every other holder's writes
    // (a standalone fence would do the same, but the thread sanitizer does not model fences).
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId label = m_MemLabel;
    DeleteLabelled(this, label);
}

SharedMeshData* SharedMeshData::Unshare(SharedMeshData* data)
{
    if (data == nullptr || data->IsPrivate())
        return data;
    // Copied before the reference is dropped, since another holder could otherwise free the block
    // during the copy. The caller's reference passes to the result, so the old pointer must not be
    // used again.
    SharedMeshData* copy = CreateCopy(*data);
    data->Release();
    return copy;
}

bool SharedMeshData::ResizeVertices(SharedMeshData& mesh, uint32_t vertexCount)
{
    const uint32_t wanted = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
    return mesh.m_VertexData.Reshape(vertexCount, wanted, ~wanted & kShaderChannelMaskAll, kSingleStreamChannelMasks,
                                     kDefaultChannelFormats);
}

void SharedMeshData::ResizeIndices(SharedMeshData& mesh, uint32_t indexCount)
{
    // Two bytes per index, so 6 indices take 12 bytes. The index format is left as it was and must
    // be 16-bit: with 32-bit, GetIndexCount would report 3.
    mesh.m_IndexBuffer.resize_initialized(size_t(indexCount) * 2, 0);
}
