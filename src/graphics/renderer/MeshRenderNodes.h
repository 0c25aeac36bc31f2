#pragma once
// The render nodes of mesh renderers (renderer type 1) and how they are drawn. Preparation
// turns visible mesh renderers into nodes, on the main thread (which uploads meshes with
// pending GPU changes first) and in the node queue's jobs (which hand such renderers to the
// main thread). A node draws one submesh of its record's GPU buffers; a run of nodes is drawn
// one by one, or instanced per mesh when the run carries an instancing state.
#include <cstdint>

#include "gfx/instancing/RenderNode.h"
#include "graphics/scene/RenderNodeQueue.h"

class Mesh;
class MeshRenderer;
struct MeshRenderNodeData;
struct InstancedDrawSetup;

// A mesh node's batch key: its batching flags in the first word, the mesh's generated ID in the
// second. Every mesh node may batch dynamically; one that is not statically batched also asks
// for instancing (a statically batched one draws its range of the combined mesh).
uint64_t MakeMeshNodeBatchKey(uint32_t flags, uint32_t meshID);

// Points the node at the record and sets the three mesh callbacks; the mesh's ID becomes the
// node's mesh identifier, and the batch key keeps the flags word it has and takes the ID.
void SetMeshRenderNodeCallbacks(RenderNode& node, MeshRenderNodeData* record, const Mesh& mesh);
// The buffers and sub-mesh range an instanced draw of the mesh node needs for the channels;
// false when there is nothing to draw.
bool SetupInstancedMeshNode(const RenderNode& node, int32_t subMeshIndex, uint32_t channels, InstancedDrawSetup& out);

// Registers the two preparation functions for renderer type 1 (the mesh renderer's class
// initialisation calls it).
void RegisterMeshRenderNodeCallbacks();
void UnregisterMeshRenderNodeCallbacks();

// The main-thread preparation: each renderer of the run uploads its meshes' pending changes
// and makes a node after the others.
void PrepareMeshRenderNodes(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run);
// The job preparation: renderers whose meshes are uploaded make nodes in the job's range; the
// others (and those whose materials are not built yet) go to the main thread.
void PrepareMeshRenderNodesJob(RenderNodeJobContext& job, const SceneNode* sourceNodes, const int32_t* visible,
                               int32_t count, void* typeData);

// Draws one submesh of the node (the object matrix is the caller's) with the node's property
// block.
void DrawMeshRenderNode(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t subMesh);
// Draws a run: instanced per mesh when the run carries an instancing state, else node by node.
void RenderBatchedRenderers(const RenderNode* nodes, const RenderNodeBatch& batch, int32_t channels);
