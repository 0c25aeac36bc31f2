#pragma once
// The render nodes of sprite renderers (renderer type 3) and how they are drawn. Preparation
// turns visible sprite renderers into nodes, on the main thread (which may upload meshes) and
// in the node queue's jobs (which take only sprites whose buffers are ready). Drawing bakes
// each sprite's colour and flips into its vertices on the CPU: a lone node goes through the
// device's dynamic vertex buffer, a run of compatible nodes is merged into one draw by the
// device's dynamic batching, and an instanced run draws the sprites' own GPU buffers.
#include <cstdint>

#include "core/math/Color.h"
#include "gfx/instancing/RenderNode.h"
#include "graphics/scene/RenderNodeQueue.h"

class DeviceStencilState;
class MeshBuffers;
class SharedMeshData;
class SpriteRenderData;
class SpriteRenderer;
struct DrawBuffersRange;
struct MeshDrawBuffers;

// The draw record of one sprite node, in the queue's scratch memory. It begins with the
// colour and flips (what instanced draws gather); it holds one reference on the mesh and one
// on the GPU buffers, so the node draws what it was prepared with even when the sprite
// changes before the frame ends.
struct SpriteRenderNodeData
{
    SpriteNodeColorFlips colorFlips;
    MeshBuffers* buffers = nullptr;
    SharedMeshData* mesh = nullptr;
    int32_t maskInteraction = 0;
};

// A sprite node's batch key: it may batch dynamically; nodes of the batched preparation also
// ask for instancing.
inline constexpr uint64_t kSpriteNodeSingleFlags = kNodeBatchingDynamic;
inline constexpr uint64_t kSpriteNodeBatchedFlags = kNodeBatchingDynamic | kNodeBatchingInstancing;

inline constexpr char kIncompleteSpriteMeshMessage[] = "Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.";

// Fills the record: the renderer's colour, flips and mask interaction, one more reference on
// the render data's GPU buffers, and the mesh reference the caller took (passed on).
void FillSpriteRenderNodeData(SpriteRenderNodeData& record, const SpriteRenderer& renderer, SpriteRenderData& renderData,
                              SharedMeshData* mesh);
// Points the node at the record, gives it the sprite's ID as its mesh identifier and sets the
// three sprite callbacks and the batch key.
void SetSpriteRenderNodeCallbacks(RenderNode& node, SpriteRenderNodeData* record, uint64_t flags, uint32_t spriteID);

// Registers the two preparation functions for renderer type 3 and names the sprite draw
// callback for instance-data gathering; the sprite renderer's class initialisation calls it.
void RegisterSpriteRenderNodeCallbacks();
void UnregisterSpriteRenderNodeCallbacks();

// The main-thread preparation: each renderer of the run prepares its render data (uploading
// what changed) and makes a node after the others.
void PrepareSpriteRenderNodes(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run);
// The job preparation: sprites whose buffers are ready make nodes in the job's range; the
// others are handed back to the main thread.
void PrepareSpriteRenderNodesJob(RenderNodeJobContext& job, const SceneNode* sourceNodes, const int32_t* visible,
                                 int32_t count, void* typeData);

// Draws one node through the dynamic vertex buffer.
void DrawSpriteRenderNode(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t subMesh);
// Draws a run: instanced when the run carries an instancing state, else in dynamic batches of
// compatible nodes, nodes too large to batch alone.
void DrawSpriteRenderNodes(const RenderNode* nodes, const RenderNodeBatch& batch, int32_t channels);
// One dynamic batch of the entries (totals precomputed); false only for an empty list.
bool DrawSpriteBatch(const RenderNode* nodes, const RenderNodeReference* entries, uint32_t count, uint32_t totalVertices,
                     uint32_t totalIndices, uint32_t shaderChannels, uint32_t meshChannels);
// The sprite's own GPU buffers for an instanced draw (both integers 0).
bool FillSpriteInstanceDrawBuffers(const SpriteRenderNodeData& record, uint32_t shaderChannels, MeshDrawBuffers& buffers,
                                   DrawBuffersRange& range, int32_t& first, int32_t& second);
// Drops the record's two references.
void CleanupSpriteRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex);

// The vertex colour of a renderer colour: linearised (r, g, b) when the project renders in
// linear space, then clamped and rounded to bytes.
ColorRGBA32 GammaToActiveColorSpace32(const ColorRGBAf& color);
// The stencil state of a mask interaction (0 none, 1 inside a mask, 2 outside), made through
// the current device.
const DeviceStencilState* CreateSpriteMaskStencilState(int32_t interaction);
// The three states, each made only when not yet held (the device lists and the graphics start-up
// run it); the release forgets them (the device owns them).
void CreateSpriteMaskStencilStates();
void ReleaseSpriteMaskStencilStates();
// The held state of an interaction; null before they were made or for another value.
const DeviceStencilState* GetSpriteMaskStencilState(int32_t interaction);
