/*
 * Uploads a mesh's geometry when it is marked changed, collects the device buffers for the
 * channels a draw wants, and issues the draw for one submesh's range. PrepareBuffers fills the
 * buffer set that DrawBuffers later reads, so it has to succeed before the draw; GetSubMeshRange
 * supplies the range passed between them.
 */
#include "graphics/mesh/MeshImmediateDraw.h"

#include "gfx/device/GfxDevice.h"
#include "graphics/mesh/Mesh.h"

int32_t MeshImmediateDraw::GetSubMeshCount() const { return int32_t(m_Mesh.GetSubMeshCount()); }

bool MeshImmediateDraw::HasIndexData() const { return m_Mesh.GetIndexCount() > 0; }

namespace
{
void UploadChangedGeometry(Mesh& mesh)
{
    // With neither flag set, the buffers from the last upload are used as they are.
    if ((mesh.GetDirtyFlags() & (Mesh::kDirtyVertexStreams | Mesh::kDirtyIndexBuffer)) != 0)
        mesh.UploadGPUBuffers();
}
} // namespace

bool MeshImmediateDraw::PrepareBuffers(GfxDevice& device, uint32_t channels)
{
    UploadChangedGeometry(m_Mesh);
    MeshRenderRecord record;
    record.mesh = &m_Mesh.GetSharedMeshData();
    record.buffers = &m_Mesh.GetMeshBuffers();
    if (m_Additional != nullptr)
    {
        UploadChangedGeometry(*m_Additional);
        record.additionalMesh = &m_Additional->GetSharedMeshData();
        record.additionalBuffers = &m_Additional->GetMeshBuffers();
    }
    return FillMeshDrawBuffers(device, record, channels, m_Buffers);
}

DrawBuffersRange MeshImmediateDraw::GetSubMeshRange(int32_t subMesh) const
{
    // A negative or too large number gives a default range, because GetDeviceDrawRange indexes the
    // submesh array unchecked.
    if (subMesh < 0 || uint32_t(subMesh) >= m_Mesh.GetSubMeshCount())
        return DrawBuffersRange();
    return GetDeviceDrawRange(m_Mesh.GetSharedMeshData(), uint32_t(subMesh), false);
}

void MeshImmediateDraw::DrawBuffers(GfxDevice& device, const DrawBuffersRange& range)
{
    device.DrawBuffers(m_Buffers.indexBuffer, uint32_t(m_Mesh.GetIndexFormat()), m_Buffers.streams, m_Buffers.streamCount,
                       &range, 1, m_Buffers.vertexDeclaration);
}
