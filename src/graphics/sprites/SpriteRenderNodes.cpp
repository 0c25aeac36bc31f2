/*
 * Carries a sprite from its renderer to the draw call. FillNode, shared by the main-thread and the
 * job preparation, takes references on the mesh and the GPU buffers and puts them, with colour and
 * flips, into a record in scratch memory that hangs on the node as customData. The draw callbacks
 * take the sprite's data from that record, not from the renderer, and CleanupSpriteRenderNode
 * gives the references back, so it has to run after the last draw. The mask stencil states sit in
 * a file-wide array that must be filled while a device exists, before masked sprites are drawn.
 */
#include "graphics/sprites/SpriteRenderNodes.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "core/logging/Log.h"
#include "core/memory/PageAllocator.h"
#include "gfx/batching/DynamicBatching.h"
#include "gfx/batching/MeshChannelLayout.h"
#include "gfx/batching/SpriteVertexFormats.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxStates.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/instancing/InstancedDraw.h"
#include "gfx/instancing/InstancingBatchState.h"
#include "gfx/mesh/MeshBuffers.h"
#include "gfx/mesh/SharedMeshData.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/scene/SceneNode.h"
#include "graphics/scene/SetupObjectMatrix.h"
#include "graphics/sprites/SpriteRenderer.h"

using namespace DynamicBatching;

namespace
{
struct SpriteDrawPropertyNames
{
    FastPropertyName rendererColor;
    FastPropertyName flip;
};
SpriteDrawPropertyNames gDrawNames;

// Interned during static initialisation (queued until the name registry starts).
bool InitializeSpriteDrawPropertyNames()
{
    gDrawNames.rendererColor.Init("_RendererColor");
    gDrawNames.flip.Init("_Flip");
    return true;
}
// The value itself is not read; the initialiser is there to run the function, and maybe_unused
// keeps the compiler from warning about it.
[[maybe_unused]] const bool gDrawNamesInitialized = InitializeSpriteDrawPropertyNames();

// One bit per shader channel, so the channels to copy, to synthesise and to declare can be worked
// out with plain mask operations.
constexpr uint32_t kNormalBit = 1u << kShaderChannelNormal;
constexpr uint32_t kColorBit = 1u << kShaderChannelColor;
constexpr uint32_t kTangentBit = 1u << kShaderChannelTangent;

// Null for a node without a record. DrawSpriteBatch dereferences the result unchecked and relies
// on DrawSpriteRenderNodes having tested each entry it puts into a batch.
const SpriteRenderNodeData* RecordOf(const RenderNode& node)
{
    return static_cast<const SpriteRenderNodeData*>(node.customData);
}

uint32_t PackColor(const ColorRGBAf& color)
{
    // The colour space conversion comes first; the four result bytes are then taken over in memory
    // order. The memcpy reinterprets them as one integer without breaking the aliasing rules.
    const ColorRGBA32 bytes = GammaToActiveColorSpace32(color);
    uint32_t packed;
    std::memcpy(&packed, &bytes, 4);
    return packed;
}

uint32_t FlipFlags(const SpriteRenderNodeData& record)
{
    return (record.colorFlips.flipX != 0 ? kVertexTransformMirrorX : 0u) |
           (record.colorFlips.flipY != 0 ? kVertexTransformMirrorY : 0u);
}

// Variant 1 is asked for by the dynamic vertex buffer path and 0 by dynamic batching. Without a
// format for the channels the result is null and goes on to the device call as it is.
VertexDeclaration* SpriteDeclaration(uint32_t shaderChannels, int32_t variant)
{
    VertexFormat* format = GetSpriteVertexFormat(shaderChannels).GetVertexFormat();
    return format != nullptr ? format->GetVertexDeclaration(shaderChannels, nullptr, variant) : nullptr;
}

// Interaction 0 leaves the device's stencil state alone. For 1 and 2 the reference value is 1, the
// value the compare functions in CreateSpriteMaskStencilState are chosen for.
void SetMaskStencil(GfxDevice& device, int32_t interaction)
{
    if (interaction != 0)
        device.SetStencilState(GetSpriteMaskStencilState(interaction), 1);
}

// The first submesh's 16-bit indices.
const uint16_t* IndicesOf(const SharedMeshData& mesh)
{
    // Reads the first submesh unchecked: FillNode and SpriteRenderer::AddAsRenderNode make nodes
    // only of meshes with exactly one submesh.
    return reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data() + mesh.m_SubMeshes[0].firstByte);
}

// A mesh that does not have exactly one submesh counts as having no indices, which makes
// DrawSpriteRenderNode return before it touches the index data.
uint32_t IndexCountOf(const SharedMeshData& mesh)
{
    return mesh.m_SubMeshes.size() == 1 ? mesh.m_SubMeshes[0].indexCount : 0;
}

// Only kFillMade leaves a finished node that may be committed. After the other two the slot is
// free for the next sprite; the job also records a handed-back sprite for the main thread, while
// the main thread itself just moves on.
enum FillResult
{
    kFillMade,
    kFillSkipped,
    kFillHandBack,
};

// The shared body of both preparations for one renderer and the render data it draws, into
// node; a node job fills only materials that are built already.
FillResult FillNode(SpriteRenderer& renderer, SpriteRenderData* renderData, RenderNode& node, PageBuffer& scratch, float lodFade,
                    RendererMaterialFill fill)
{
    if (renderData == nullptr)
        return kFillSkipped;
    // This reference has to be accounted for on each way out below: the returns that make no node
    // release it, and the successful one passes it on to the record.
    SharedMeshData* mesh = renderData->AcquireData();
    if (mesh == nullptr)
        return kFillSkipped;
    // A mesh without indices or with a wrong number of submeshes is logged against the renderer's
    // instance ID; one that only lacks vertices is dropped silently further down.
    if (mesh->m_SubMeshes.size() != 1 || mesh->GetIndexCount() == 0)
    {
        mesh->Release();
        LogMessage(kIncompleteSpriteMeshMessage, 0, "", __LINE__, kLogWarning, renderer.GetInstanceID());
        return kFillSkipped;
    }
    if (mesh->GetVertexData().GetVertexCount() == 0)
    {
        mesh->Release();
        return kFillSkipped;
    }
    RenderNodeQueueEntry entry;
    entry.renderer = &renderer;
    entry.lodFade = lodFade;
    BaseRenderer::FillRenderNode(renderer, entry, node, lodFade);
    // Batched sprites carry the renderer's probe data as mesh nodes do (the probe queries are
    // safe in node jobs); only a sprite drawn on its own outside the queue goes without.
    BaseRenderer::SetupNodeProbes(renderer, node);
    // Cleared before the material step, which can fail, so that a slot given up there holds no
    // record and no callback.
    node.customData = nullptr;
    node.drawCallback = nullptr;
    node.customDrawCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    if (!Renderer::FillRenderNodeMaterials(renderer, scratch, node, fill))
    {
        // The node's references go back; the slot is reused.
        mesh->Release();
        if (node.customProperties != nullptr)
            node.customProperties->Release();
        node.customProperties = nullptr;
        // A fill that stopped half-way can leave entries without shared data, so each one is
        // tested before its reference is given back.
        for (int32_t m = 0; m < node.materialCount && node.materials != nullptr; ++m)
            if (node.materials[m].sharedData != nullptr)
                node.materials[m].sharedData->Release();
        // With the pointer and the count cleared, the references just released cannot be released
        // again through this slot.
        node.materials = nullptr;
        node.materialCount = 0;
        return kFillHandBack;
    }
    // The record is constructed in place in the queue's scratch memory and nothing here runs its
    // destructor. Its two references therefore go back only through the cleanup callback.
    void* room = scratch.Allocate(sizeof(SpriteRenderNodeData));
    SpriteRenderNodeData* record = new (room) SpriteRenderNodeData();
    FillSpriteRenderNodeData(*record, renderer, *renderData, mesh);
    // The cached sprite is used without a null test because both preparations have already passed
    // over renderers that have none.
    SetSpriteRenderNodeCallbacks(node, record, kSpriteNodeBatchedFlags, renderer.GetCachedSprite()->GetSpriteID());
    return kFillMade;
}

// Instanced runs: the first node of each run of equal state sets up the sprite's buffers.
bool SetupInstancedSprite(const RenderNode& node, int32_t, void* passData, InstancedDrawSetup& out)
{
    const SpriteRenderNodeData* record = RecordOf(node);
    if (record == nullptr)
        return false;
    MeshDrawBuffers buffers;
    int32_t first = 0, second = 0;
    // passData points at the shader channel mask that DrawSpriteRenderNodes hands to
    // DrawInstancedRenderers. False means that this node has no mesh or buffers to draw from.
    if (!FillSpriteInstanceDrawBuffers(*record, *static_cast<const uint32_t*>(passData), buffers, out.range, first, second))
        return false;
    out.indexBuffer = buffers.indexBuffer;
    out.streamCount = buffers.streamCount;
    for (int32_t s = 0; s < buffers.streamCount; ++s)
        out.streams[s] = buffers.streams[s];
    out.declaration = buffers.vertexDeclaration;
    return true;
}
} // namespace

// The buffer reference is taken in here, but the mesh reference comes in with the argument: after
// this call it belongs to the record and the caller must not release it.
void FillSpriteRenderNodeData(SpriteRenderNodeData& record, const SpriteRenderer& renderer, SpriteRenderData& renderData,
                              SharedMeshData* mesh)
{
    record.colorFlips.color = renderer.GetColor();
    record.colorFlips.flipX = renderer.GetFlipX() ? 1 : 0;
    record.colorFlips.flipY = renderer.GetFlipY() ? 1 : 0;
    record.buffers = renderData.AcquireBuffers();
    record.mesh = mesh;
    record.maskInteraction = renderer.GetMaskInteraction();
}

void SetSpriteRenderNodeCallbacks(RenderNode& node, SpriteRenderNodeData* record, uint64_t flags, uint32_t spriteID)
{
    node.meshID = spriteID;
    node.customData = record;
    // An assignment, not an OR: whatever key the node had before is replaced by the sprite's
    // batching flags.
    node.batchKey = flags;
    node.drawCallback = &DrawSpriteRenderNode;
    node.batchDrawCallback = &DrawSpriteRenderNodes;
    node.cleanupCallback = &CleanupSpriteRenderNode;
}

void RegisterSpriteRenderNodeCallbacks()
{
    RegisterRenderNodeCallbacks(kSpriteRendererType, &PrepareSpriteRenderNodes, &PrepareSpriteRenderNodesJob, nullptr, nullptr);
    SetSpriteRenderNodeDrawCallback(&DrawSpriteRenderNode);
}

void UnregisterSpriteRenderNodeCallbacks()
{
    UnregisterRenderNodeCallbacks(kSpriteRendererType);
    SetSpriteRenderNodeDrawCallback(nullptr);
}

void PrepareSpriteRenderNodes(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run)
{
    PageBuffer& scratch = queue.GetMainThreadScratch();
    for (int32_t i = 0; i < run.count; ++i)
    {
        const SceneNode& sceneNode = *run.records[i].sceneNode;
        // The run was recorded earlier, so the scene node is tested again. The type test also
        // guards the static_cast below, which would otherwise treat another renderer as a sprite
        // renderer.
        if (sceneNode.renderer == nullptr || sceneNode.IsRemovalPending() ||
            sceneNode.renderer->GetRendererType() != kSpriteRendererType)
            continue;
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(static_cast<Renderer*>(sceneNode.renderer));
        // Preparing comes before FillNode, because it waits for the geometry job and updates the
        // buffers on which the record then takes its reference.
        if (renderer.GetCachedSprite() == nullptr || !renderer.PrepareRenderDataForDrawing())
            continue;
        // Reserving does not yet claim the slot; the commit does. With three renderers of which
        // the second is skipped, there are two commits, and the third renderer fills the slot the
        // second one left.
        const int32_t index = queue.ReserveNextNode();
        if (FillNode(renderer, renderer.GetRenderDataForDrawing(), queue.GetNode(index), scratch, 0.0f,
                     kRendererMaterialFillMainThread) == kFillMade)
            queue.CommitNextNode();
    }
}

void PrepareSpriteRenderNodesJob(RenderNodeJobContext& job, const SceneNode* sourceNodes, const int32_t* visible,
                                 int32_t count, void*)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const SceneNode& sceneNode = sourceNodes[visible[i]];
        if (sceneNode.renderer == nullptr || sceneNode.IsRemovalPending())
            continue;
        // There is no type test here: the cast relies on the queue calling this function only for
        // the renderer type it was registered with.
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(static_cast<Renderer*>(sceneNode.renderer));
        if (renderer.GetCachedSprite() == nullptr)
            continue;
        // Uploading is the main thread's: a sprite whose buffers are not ready goes there.
        if (!renderer.IsRenderDataReady())
        {
            job.RecordForMainThread(kSpriteRendererType, sceneNode);
            continue;
        }
        // The getter that does not wait is enough, since IsRenderDataReady has just ruled out an
        // outstanding geometry job for the draw modes that use one.
        const FillResult result =
            FillNode(renderer, renderer.GetReadyRenderData(), job.nodes[job.next], job.scratch, 0.0f, kRendererMaterialFillJob);
        // next moves on only for a finished node. Of five sprites with one skipped and one handed
        // back, it grows by 3 and the nodes lie without gaps.
        if (result == kFillMade)
            ++job.next;
        else if (result == kFillHandBack)
            job.RecordForMainThread(kSpriteRendererType, sceneNode);
    }
}

// Rebuilds the sprite's vertices on the CPU for one draw. They stay in object space, as the
// identity matrix below shows, so the world matrix must have been set on the device by the caller;
// DrawSpriteRenderNodes does that with SetupObjectMatrix.
void DrawSpriteRenderNode(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t)
{
    const RenderNode& node = nodes[nodeIndex];
    const SpriteRenderNodeData* record = RecordOf(node);
    if (record == nullptr || record->mesh == nullptr || !IsGfxDevice())
        return;
    const SharedMeshData& mesh = *record->mesh;
    const VertexData& vertices = mesh.GetVertexData();
    const uint32_t n = IndexCountOf(mesh);
    const uint32_t v = vertices.GetVertexCount();
    const uint32_t m = vertices.GetChannelMask();
    if (n == 0 || v == 0)
        return;
    const uint32_t shaderChannels = uint32_t(channels);
    // A channel is synthesised only if the shader reads it, the mesh lacks it and the graphics
    // caps list it as required. If a shader reads normals and the mesh has none, the normal bit
    // survives here only on a device that requires it.
    const uint32_t extra = shaderChannels & ~m & GetGraphicsCaps().requiredShaderChannels;
    uint32_t flags = kVertexTransformSprite | kVertexTransformWriteColor | FlipFlags(*record);
    flags |= (extra & kNormalBit) != 0 ? kVertexTransformWriteNormal : 0u;
    flags |= (extra & kTangentBit) != 0 ? kVertexTransformWriteTangent : 0u;
    // The renderer's colour replaces any colour of the mesh.
    const uint32_t copied = m & ~kColorBit;
    // Describes the finished vertex to DrawChunk: the mesh's own channels, a synthesised normal or
    // tangent, and the colour, which is there even when the mesh has none.
    const uint32_t output = m | (extra & (kNormalBit | kTangentBit)) | kColorBit;
    const MeshChannelLayout layout = MeshChannelLayout::FromVertexData(vertices);
    const uint32_t stride = BatchedVertexStride(layout, copied, flags);

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // When no chunk can be had, this one draw is dropped without a message.
    if (!vbo.GetChunk(stride, v, n, kPrimitiveTriangles, &chunk))
        return;
    // Indices are two bytes wide, so a quad with 6 indices copies 12 bytes.
    std::memcpy(chunk.ibPtr, IndicesOf(mesh), size_t(n) * 2);
    TransformVertices(static_cast<uint8_t*>(chunk.vbPtr), kIdentityMatrix4x4f, layout, 0, v, copied,
                      MakeVertexTransformOptions(flags, PackColor(record->colorFlips.color)));
    // The chunk must be filled completely before it is released and released before it is drawn.
    // Properties and stencil state are set in between, because the draw uses what the device holds
    // at that moment.
    vbo.ReleaseChunk(chunk, v, n);
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesCopied(*node.customProperties);
    SetMaskStencil(device, record->maskInteraction);
    vbo.DrawChunk(chunk, shaderChannels, output, SpriteDeclaration(shaderChannels, 1), nullptr, 0);
}

// Expects that each entry has a record with a mesh and that the totals are the sums over exactly
// these entries; both are checked and computed by DrawSpriteRenderNodes.
bool DrawSpriteBatch(const RenderNode* nodes, const RenderNodeReference* entries, uint32_t count, uint32_t totalVertices,
                     uint32_t totalIndices, uint32_t shaderChannels, uint32_t meshChannels)
{
    if (count == 0 || !IsGfxDevice())
        return false;
    const uint32_t missing = shaderChannels & ~meshChannels & GetGraphicsCaps().requiredShaderChannels;
    const uint32_t base = ((missing & kNormalBit) != 0 ? kVertexTransformWriteNormal : 0u) |
                          ((missing & kColorBit) != 0 ? kVertexTransformWriteColor : 0u) |
                          ((missing & kTangentBit) != 0 ? kVertexTransformWriteTangent : 0u);
    // What the batch's vertices hold: the mesh's channels and the synthesised ones.
    const uint32_t output = meshChannels | (missing & (kNormalBit | kColorBit | kTangentBit));
    GfxDevice& device = GetGfxDevice();
    const SpriteRenderNodeData& first = *RecordOf(nodes[entries[0].nodeIndex]);
    // The first sprite's layout gives the stride for the whole batch. That holds because the
    // caller ends a batch where the vertex formats or channels differ.
    const MeshChannelLayout firstLayout = MeshChannelLayout::FromVertexData(first.mesh->GetVertexData());
    device.BeginDynamicBatching(shaderChannels, output, BatchedVertexStride(firstLayout, output, base),
                                SpriteDeclaration(shaderChannels, 0), totalVertices, totalIndices, kPrimitiveTriangles);
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[entries[i].nodeIndex];
        const SpriteRenderNodeData& record = *RecordOf(node);
        const SharedMeshData& mesh = *record.mesh;
        const MeshChannelLayout layout = MeshChannelLayout::FromVertexData(mesh.GetVertexData());
        // Flips and colour are passed with each sprite, so sprites that differ only in these still
        // share one draw.
        const uint32_t flags = kVertexTransformSprite | base | FlipFlags(record);
        // Each mesh goes in with its own world matrix, which is how sprites in different places
        // can end up in a single draw.
        device.DynamicBatchMesh(node.objectToWorld, layout, 0, mesh.GetVertexData().GetVertexCount(), IndicesOf(mesh),
                                IndexCountOf(mesh), MakeVertexTransformOptions(flags, PackColor(record.colorFlips.color)));
    }
    device.EndDynamicBatching(0);
    return true;
}

void DrawSpriteRenderNodes(const RenderNode* nodes, const RenderNodeBatch& batch, int32_t channels)
{
    if (batch.count == 0 || !IsGfxDevice())
        return;
    uint32_t shaderChannels = uint32_t(channels);
    const InstancingBatchState* instancing = batch.flags.instancing;
    // An instancing state alone is not enough: it must be active and have a layout. Otherwise the
    // run is drawn through the CPU path below.
    if (instancing != nullptr && instancing->IsActive() && instancing->GetLayout() != nullptr)
    {
        dynamic_array<InstancedDrawItem> items(kMemTempAlloc);
        // Skipping initialisation is fine because the loop writes each of the items before they
        // are read.
        items.resize_uninitialized(batch.count);
        for (uint32_t i = 0; i < batch.count; ++i)
            items[i] = InstancedDrawItem{int32_t(batch.references[i].nodeIndex), 0};
        DrawInstancedRenderers(*instancing->GetLayout(), nodes, items.data(), int32_t(batch.count), &shaderChannels,
                               &SetupInstancedSprite);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const RenderNode& firstNode = nodes[batch.references[0].nodeIndex];
    // The first node's properties stand for the run. The neutral sheet has to follow them, so that
    // it replaces a colour or flip set under the same names.
    if (firstNode.customProperties != nullptr)
        device.SetShaderPropertiesCopied(*firstNode.customProperties);
    {
        // Colour and flips are in the vertices: the shader's own stay neutral for the run.
        ShaderPropertySheet neutral(kMemTempAlloc);
        neutral.Reserve(2);
        neutral.SetVector(gDrawNames.rendererColor.index, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        neutral.SetVector(gDrawNames.flip.index, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
        device.SetShaderPropertiesCopied(neutral);
    }
    const uint32_t out = FillChannelGaps(shaderChannels);
    // Channels per vertex, for the attribute limit below: 4 vertices with 3 channels count as 12
    // attributes.
    const uint32_t outCount = uint32_t(std::popcount(out));

    uint32_t i = 0;
    // i opens a batch, j extends it up to the first node that does not fit, and i continues from
    // there. Only neighbours are merged, so sprites are drawn in the order in which the run lists
    // them.
    while (i < batch.count)
    {
        const RenderNodeReference& opening = batch.references[i];
        const RenderNode& node = nodes[opening.nodeIndex];
        const SpriteRenderNodeData* record = RecordOf(node);
        if (record == nullptr || record->mesh == nullptr)
        {
            ++i;
            continue;
        }
        const SharedMeshData& mesh = *record->mesh;
        const uint32_t v = mesh.GetVertexData().GetVertexCount();
        const uint32_t n = IndexCountOf(mesh);
        // The last test divides integers, so it holds from 32000 indices on: 31999 / 256 is 124,
        // but 32000 / 256 is 125.
        const bool alone = !batch.flags.dynamicBatching || v > kMaxBatchVertexCount || mesh.m_IndexBuffer.empty() ||
                           v * outCount > kMaxBatchAttributeCount || n / 256 > 124;
        if (alone)
        {
            // A lone node's vertices are not moved to world space, so its matrix goes to the
            // device first. The stencil state is set inside the callback.
            SetupObjectMatrix(node.objectToWorld, node.transformType);
            node.drawCallback(nodes, opening.nodeIndex, channels, opening.subMesh);
            ++i;
            continue;
        }
        const MeshChannelLayout openingLayout = MeshChannelLayout::FromVertexData(mesh.GetVertexData());
        // The channel masks are compared only within out, so a channel outside it cannot split a
        // batch.
        const uint32_t openingMask = mesh.GetVertexData().GetChannelMask() & out;
        uint32_t totalVertices = v, totalIndices = n;
        uint32_t j = i + 1;
        for (; j < batch.count; ++j)
        {
            const SpriteRenderNodeData* other = RecordOf(nodes[batch.references[j].nodeIndex]);
            // One draw has one stencil state, so a different mask interaction ends the batch.
            if (other == nullptr || other->mesh == nullptr || other->maskInteraction != record->maskInteraction)
                break;
            const VertexData& vertices = other->mesh->GetVertexData();
            const uint32_t ov = vertices.GetVertexCount(), on = IndexCountOf(*other->mesh);
            // The candidate is counted in before the test. A node that would push either sum over
            // its limit is left to open the next batch.
            if (totalVertices + ov > kMaxBatchVertices || totalIndices + on > kMaxBatchIndices)
                break;
            const MeshChannelLayout layout = MeshChannelLayout::FromVertexData(vertices);
            if (!SameVertexFormats(openingLayout, out, layout) || (vertices.GetChannelMask() & out) != openingMask)
                break;
            totalVertices += ov;
            totalIndices += on;
        }
        SetMaskStencil(device, record->maskInteraction);
        if (totalVertices != 0 && totalIndices != 0)
            DrawSpriteBatch(nodes, batch.references + i, j - i, totalVertices, totalIndices, shaderChannels,
                            mesh.GetVertexData().GetChannelMask());
        // j is at least i + 1, so the loop moves on even if the batch held a single sprite or had
        // nothing to draw.
        i = j;
    }
}

bool FillSpriteInstanceDrawBuffers(const SpriteRenderNodeData& record, uint32_t shaderChannels, MeshDrawBuffers& buffers,
                                   DrawBuffersRange& range, int32_t& first, int32_t& second)
{
    // Set before the checks, so both outputs are defined even when the function returns false.
    first = 0;
    second = 0;
    if (record.mesh == nullptr || record.buffers == nullptr)
        return false;
    return FillSpriteDrawBuffers(*record.mesh, *record.buffers, shaderChannels, buffers, range, 0);
}

void CleanupSpriteRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(int32_t(nodeIndex));
    SpriteRenderNodeData* record = static_cast<SpriteRenderNodeData*>(node.customData);
    if (record == nullptr)
        return;
    if (record->mesh != nullptr)
        record->mesh->Release();
    if (record->buffers != nullptr)
        record->buffers->Release();
    // A second cleanup of the same node finds null pointers and releases nothing.
    record->mesh = nullptr;
    record->buffers = nullptr;
}

ColorRGBA32 GammaToActiveColorSpace32(const ColorRGBAf& color)
{
    float c[4] = {color.r, color.g, color.b, color.a};
    if (IsShaderLinearColorSpace())
    {
        // Only r, g and b are converted; alpha stays as it is. In linear space 0.5 takes the power
        // branch and becomes about 0.214, which ends up as byte 55, where gamma space gives 128.
        for (int i = 0; i < 3; ++i)
        {
            const float value = c[i];
            if (value <= 0.04045f)
                c[i] = value / 12.92f;
            else if (value < 1.0f)
                c[i] = std::pow((value + 0.055f) / 1.055f, 2.4f);
            else if (value == 1.0f)
                c[i] = 1.0f;
            else
                c[i] = std::pow(value, 2.2f);
        }
    }
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
    {
        // Clamping comes before the cast, since converting a float outside the byte's range is
        // undefined. It also brings the results of the branch for values above 1 back to 255.
        // Adding 0.5 rounds to nearest: 0.5 * 255 + 0.5 is 128.
        const float clamped = c[i] < 0.0f ? 0.0f : (c[i] > 1.0f ? 1.0f : c[i]);
        bytes[i] = uint8_t(clamped * 255.0f + 0.5f);
    }
    return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
}

namespace
{
// Indexed by mask interaction. Null means that the state has not been made for the current device.
const DeviceStencilState* gMaskInteractionStates[3] = {nullptr, nullptr, nullptr};
} // namespace

const DeviceStencilState* CreateSpriteMaskStencilState(int32_t interaction)
{
    if (interaction < 0 || interaction > 2 || !IsGfxDevice())
        return nullptr;
    GfxStencilState state;
    state.stencilEnable = interaction != 0;
    state.readMask = 0xFF;
    // Masked sprites only read the stencil; with a write mask of 0 they cannot disturb the marks
    // that later sprites test against.
    state.writeMask = interaction != 0 ? 0 : 0xFF;
    // Always (8) when disabled; with reference 1, less-or-equal (4) passes where a mask marked
    // the stencil and greater (5) where none did.
    const uint8_t compare = interaction == 0 ? 8 : (interaction == 1 ? 4 : 5);
    // With reference 1, a pixel marked 1 passes inside (1 <= 1) and fails outside (1 > 1); an
    // unmarked 0 fails inside (1 <= 0) and passes outside (1 > 0).
    state.front = GfxStencilFace{compare, 0, 0, 0};
    // Both faces test alike, so a sprite turned over by a flip or a negative scale is masked the
    // same way.
    state.back = state.front;
    return GetGfxDevice().CreateStencilState(state);
}

void CreateSpriteMaskStencilStates()
{
    // A slot left null because there was no device is tried again on the next call, while filled
    // slots stay. Several start-up callbacks can therefore run this in any order.
    for (int32_t i = 0; i < 3; ++i)
        if (gMaskInteractionStates[i] == nullptr)
            gMaskInteractionStates[i] = CreateSpriteMaskStencilState(i);
}

void ReleaseSpriteMaskStencilStates()
{
    // The loop variable is a reference to the pointer, so the array itself is cleared and the next
    // creation makes new states.
    for (const DeviceStencilState*& state : gMaskInteractionStates)
        state = nullptr;
}

const DeviceStencilState* GetSpriteMaskStencilState(int32_t interaction)
{
    return interaction >= 0 && interaction <= 2 ? gMaskInteractionStates[interaction] : nullptr;
}
