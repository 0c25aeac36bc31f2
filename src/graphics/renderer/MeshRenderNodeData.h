#pragma once
// The per-node draw record of mesh render nodes, in the node queue's scratch memory. It holds
// one reference on each mesh data block and GPU buffer record it names, so a node keeps
// drawing what it was prepared with even when the mesh changes or is destroyed before the
// frame ends; the node's cleanup callback lets the references go.
#include <cstdint>

class Mesh;
class MeshBuffers;
class RenderNodeQueue;
class SharedMeshData;

struct MeshRenderNodeData
{
    SharedMeshData* meshData = nullptr;
    SharedMeshData* additionalMeshData = nullptr;
    MeshBuffers* meshBuffers = nullptr;
    MeshBuffers* additionalMeshBuffers = nullptr;
    // The renderer's instance ID; 0 for a draw that no renderer made.
    int32_t rendererID = 0;

    // Takes one reference on each block and record of the mesh (and the additional mesh).
    static void Fill(MeshRenderNodeData& record, Mesh& mesh, Mesh* additionalMesh, int32_t rendererID);
    // Drops the references Fill took; the record may be filled again after.
    static void Release(MeshRenderNodeData& record);
};

// The cleanup callback of mesh render nodes: releases the node's record.
void CleanupMeshRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex);
