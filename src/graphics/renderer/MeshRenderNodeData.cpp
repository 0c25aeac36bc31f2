/*
 * Manages the references a mesh render node holds while it waits to be drawn. Fill acquires them
 * into the record, and the node's cleanup callback gives them back through Release.
 */
#include "graphics/renderer/MeshRenderNodeData.h"

#include "gfx/instancing/RenderNode.h"
#include "gfx/mesh/MeshBuffers.h"
#include "gfx/mesh/SharedMeshData.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/scene/RenderNodeQueue.h"

// Overwrites the pointers without releasing them, so a record that is already filled must go
// through Release first.
void MeshRenderNodeData::Fill(MeshRenderNodeData& record, Mesh& mesh, Mesh* additionalMesh, int32_t rendererID)
{
    record.meshData = mesh.AcquireSharedMeshData();
    record.meshBuffers = mesh.AcquireMeshBuffers();
    record.additionalMeshData = additionalMesh != nullptr ? additionalMesh->AcquireSharedMeshData() : nullptr;
    record.additionalMeshBuffers = additionalMesh != nullptr ? additionalMesh->AcquireMeshBuffers() : nullptr;
    record.rendererID = rendererID;
}

// Each pointer is cleared once released, so a second call does nothing; rendererID keeps its
// value.
void MeshRenderNodeData::Release(MeshRenderNodeData& record)
{
    for (SharedMeshData** data : {&record.meshData, &record.additionalMeshData})
        if (*data != nullptr)
        {
            (*data)->Release();
            *data = nullptr;
        }
    for (MeshBuffers** buffers : {&record.meshBuffers, &record.additionalMeshBuffers})
        if (*buffers != nullptr)
        {
            (*buffers)->Release();
            *buffers = nullptr;
        }
}

void CleanupMeshRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(int32_t(nodeIndex));
    // A node without a record is skipped. The record's own memory is not freed here, as it belongs
    // to the queue's scratch.
    if (node.customData != nullptr)
        MeshRenderNodeData::Release(*static_cast<MeshRenderNodeData*>(node.customData));
}
