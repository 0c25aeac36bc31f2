#include "graphics/renderer/MeshRenderNodes.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/containers/dynamic_array.h"
#include "core/memory/PageAllocator.h"
#include "gfx/batching/DynamicBatchJobs.h"
#include "gfx/batching/DynamicBatching.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/InstancedDraw.h"
#include "gfx/instancing/InstancingBatchState.h"
#include "gfx/mesh/MeshBuffers.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshRenderNodeData.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/SceneNode.h"
#include "graphics/scene/SetupObjectMatrix.h"

namespace
{
const MeshRenderNodeData* RecordOf(const RenderNode& node)
{
    return static_cast<const MeshRenderNodeData*>(node.customData);
}

MeshRenderRecord ToRenderRecord(const MeshRenderNodeData& record)
{
    MeshRenderRecord out;
    out.mesh = record.meshData;
    out.buffers = record.meshBuffers;
    out.additionalMesh = record.additionalMeshData;
    out.additionalBuffers = record.additionalMeshBuffers;
    return out;
}

// The submesh a node draws for the caller's index (the caller's flags live in the high half):
// a statically batched renderer's submeshes start at its range's first.
uint32_t NodeSubMesh(const RenderNode& node, uint32_t subMesh)
{
    const uint32_t index = subMesh & 0xFFFFu;
    return node.staticBatchSubMeshCount != 0 ? node.staticBatchFirstSubMesh + index : index;
}

bool HasPendingUpload(const Mesh* mesh)
{
    return mesh != nullptr && (mesh->GetDirtyFlags() & (Mesh::kDirtyVertexStreams | Mesh::kDirtyIndexBuffer)) != 0;
}

MeshRenderer* MeshRendererOf(const SceneNode& sceneNode)
{
    if (sceneNode.renderer == nullptr || sceneNode.IsRemovalPending() ||
        sceneNode.renderer->GetRendererType() != kMeshRendererType)
        return nullptr;
    return static_cast<MeshRenderer*>(static_cast<Renderer*>(sceneNode.renderer));
}

float LODFadeOf(const SceneNode& sceneNode, const void* lodData)
{
    return sceneNode.GetLODGroupIndex() != 0 && sceneNode.lodMask != 0 ? GetCameraServices().CalculateLODFade(lodData, sceneNode)
                                                                       : 0.0f;
}

enum FillResult
{
    kFillMade,
    kFillHandBack,
};

// The shared body of both preparations for one renderer whose meshes are uploaded.
FillResult FillNode(MeshRenderer& renderer, RenderNode& node, PageBuffer& scratch, float lodFade, RendererMaterialFill fill)
{
    RenderNodeQueueEntry entry;
    entry.renderer = &renderer;
    entry.lodFade = lodFade;
    BaseRenderer::FillRenderNode(renderer, entry, node, lodFade);
    // The probe queries are safe in node jobs (the lighting state holds still during the pass).
    BaseRenderer::SetupNodeProbes(renderer, node);
    node.customData = nullptr;
    node.drawCallback = nullptr;
    node.customDrawCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    if (!Renderer::FillRenderNodeMaterials(renderer, scratch, node, fill))
    {
        // The node's references go back; the slot is reused.
        ReleaseRenderNodeReferences(node);
        return kFillHandBack;
    }
    Mesh& mesh = *renderer.GetCachedMesh();
    node.batchKey =
        MakeMeshNodeBatchKey(kNodeBatchingDynamic | (node.staticBatchSubMeshCount == 0 ? kNodeBatchingInstancing : 0u), 0);
    void* room = scratch.Allocate(sizeof(MeshRenderNodeData));
    if (room == nullptr)
    {
        ReleaseRenderNodeReferences(node);
        return kFillHandBack;
    }
    MeshRenderNodeData* record = new (room) MeshRenderNodeData();
    MeshRenderNodeData::Fill(*record, mesh, renderer.GetCachedAdditionalVertexStreams(), renderer.GetInstanceID());
    SetMeshRenderNodeCallbacks(node, record, mesh);
    return kFillMade;
}

// The instancing path's draw-range callback: the first node of each run sets up the mesh's
// buffers and submesh range (the mesh's own draw range, as a single draw of it would use).
bool GetSubMeshDrawRangeForInstancing(const RenderNode& node, int32_t subMeshIndex, void* passData,
                                      InstancedDrawSetup& out)
{
    return SetupInstancedMeshNode(node, subMeshIndex, *static_cast<const uint32_t*>(passData), out);
}

bool SameGeometry(const MeshRenderNodeData* a, const MeshRenderNodeData* b)
{
    return a != nullptr && b != nullptr && a->meshData == b->meshData && a->additionalMeshData == b->additionalMeshData &&
           a->meshBuffers == b->meshBuffers && a->additionalMeshBuffers == b->additionalMeshBuffers;
}

// A statically batched node that can draw together with its neighbours: one mesh without
// additional streams, and no property block of its own.
bool IsMergeableStaticNode(const RenderNode& node)
{
    const MeshRenderNodeData* record = RecordOf(node);
    return node.staticBatchSubMeshCount != 0 && record != nullptr && record->meshData != nullptr &&
           !record->meshData->m_SubMeshes.empty() && record->additionalMeshData == nullptr &&
           node.customProperties == nullptr;
}

// The submesh a reference draws (an index past the last draws the last).
const SubMesh& SubMeshOf(const RenderNode& node, uint32_t subMesh)
{
    const dynamic_array<SubMesh>& subMeshes = RecordOf(node)->meshData->m_SubMeshes;
    return subMeshes[std::min<size_t>(NodeSubMesh(node, subMesh), subMeshes.size() - 1)];
}

// Draws the run of static-batch members that starts at reference first with one world matrix:
// the following members of the same combined mesh, placed the same, whose submeshes have the
// same topology, while the indices (strips count 3 more per join) stay within one static
// batch draw. Returns the reference after the run.
uint32_t DrawStaticBatchRun(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t first, int32_t channels)
{
    const RenderNode& opening = nodes[batch.references[first].nodeIndex];
    const MeshRenderNodeData& record = *RecordOf(opening);
    const SubMesh& openingSubMesh = SubMeshOf(opening, batch.references[first].subMesh);
    dynamic_array<SubMesh> subMeshes(kMemTempAlloc);
    subMeshes.push_back(openingSubMesh);
    const uint64_t join = openingSubMesh.topology == kPrimitiveTriangleStrip ? 3 : 0;
    uint64_t indices = openingSubMesh.indexCount;
    uint32_t next = first + 1;
    for (; next < batch.count; ++next)
    {
        const RenderNode& node = nodes[batch.references[next].nodeIndex];
        if (!IsMergeableStaticNode(node) || node.staticBatchIndex != opening.staticBatchIndex ||
            !SameGeometry(RecordOf(node), &record) || node.transformType != opening.transformType ||
            std::memcmp(&node.objectToWorld, &opening.objectToWorld, sizeof(Matrix4x4f)) != 0)
            break;
        const SubMesh& subMesh = SubMeshOf(node, batch.references[next].subMesh);
        if (subMesh.topology != openingSubMesh.topology ||
            indices + join + subMesh.indexCount > DynamicBatching::kMaxStaticBatchIndices)
            break;
        indices += join + subMesh.indexCount;
        subMeshes.push_back(subMesh);
    }
    GfxDevice& device = GetGfxDevice();
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    if (Mesh::GetSubMeshDrawRange(device, ToRenderRecord(record), uint32_t(channels),
                                  NodeSubMesh(opening, batch.references[first].subMesh), buffers, range))
    {
        MeshSubsetBuffers mesh;
        mesh.indexBuffer = buffers.indexBuffer;
        mesh.streams = buffers.streams;
        mesh.streamCount = buffers.streamCount;
        mesh.declaration = buffers.vertexDeclaration;
        mesh.indexSize = record.meshData->GetIndexSize();
        DrawMeshSubsets(device, opening.objectToWorld, int32_t(opening.transformType), mesh, subMeshes.data(),
                        uint32_t(subMeshes.size()));
    }
    return next;
}

// A node that may join a dynamic batch for the pass's channels: an unbatched node without
// property block, additional streams, skin or odd negative scale, whose submesh keeps 16-bit
// indices from its own first vertex, is not a line strip and passes CanDynamicBatchMesh.
const SubMesh* DynamicBatchSubMesh(const RenderNode& node, uint32_t subMesh, uint32_t channels)
{
    const MeshRenderNodeData* record = RecordOf(node);
    if (node.staticBatchSubMeshCount != 0 || record == nullptr || record->meshData == nullptr ||
        record->additionalMeshData != nullptr || node.customProperties != nullptr || node.HasOddNegativeScale())
        return nullptr;
    const SharedMeshData& data = *record->meshData;
    if (data.m_IndexFormat != SharedMeshData::kIndexFormat16 || data.m_SubMeshes.empty() || !data.m_Skin.empty())
        return nullptr;
    const SubMesh& range = SubMeshOf(node, subMesh);
    if (range.indexCount >= DynamicBatching::kMaxBatchIndices || range.topology == kPrimitiveLineStrip ||
        range.baseVertex != 0 || size_t(range.firstByte) + size_t(range.indexCount) * 2 > data.m_IndexBuffer.size())
        return nullptr;
    const VertexData& vertices = data.GetVertexData();
    BatchMeshInfo info;
    info.hasReadableVertexData = vertices.data != nullptr && range.firstVertex + range.vertexCount <= vertices.GetVertexCount();
    info.dataAllowsBatching = IsVertexLayoutBatchable(MeshChannelLayout::FromVertexData(vertices));
    return CanDynamicBatchMesh(info, channels, range.vertexCount, false) ? &range : nullptr;
}

DynamicBatchMeshEntry BatchEntryOf(const RenderNode& node, const SubMesh& range)
{
    const SharedMeshData& data = *RecordOf(node)->meshData;
    DynamicBatchMeshEntry entry;
    entry.matrix = node.objectToWorld;
    entry.layout = MeshChannelLayout::FromVertexData(data.GetVertexData());
    entry.indices = reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data() + range.firstByte);
    entry.indexCount = range.indexCount;
    entry.firstVertex = range.firstVertex;
    entry.vertexCount = range.vertexCount;
    return entry;
}

// Draws the dynamic batch that starts at reference first: the following candidates with the
// same topology, channel set and channel formats, within the batch's vertex and index limits.
// Returns the references batched; 0 when fewer than two nodes form a batch (the node then
// draws alone).
uint32_t DrawDynamicBatchRun(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t first, int32_t channels)
{
    const uint32_t shaderChannels = FillChannelGaps(uint32_t(channels));
    const RenderNode& opening = nodes[batch.references[first].nodeIndex];
    const SubMesh* openingRange = DynamicBatchSubMesh(opening, batch.references[first].subMesh, shaderChannels);
    if (openingRange == nullptr)
        return 0;
    const GfxPrimitiveType topology = GfxPrimitiveType(openingRange->topology);
    const VertexData& openingVertices = RecordOf(opening)->meshData->GetVertexData();
    const MeshChannelLayout openingLayout = MeshChannelLayout::FromVertexData(openingVertices);
    const uint32_t meshChannels = openingVertices.GetChannelMask();
    dynamic_array<DynamicBatchMeshEntry> entries(kMemTempAlloc);
    entries.push_back(BatchEntryOf(opening, *openingRange));
    uint32_t vertices = openingRange->vertexCount;
    uint32_t indices = BatchedIndexCount(topology, openingRange->indexCount, true);
    for (uint32_t next = first + 1; next < batch.count; ++next)
    {
        const RenderNode& node = nodes[batch.references[next].nodeIndex];
        const SubMesh* range = DynamicBatchSubMesh(node, batch.references[next].subMesh, shaderChannels);
        if (range == nullptr || range->topology != openingRange->topology)
            break;
        const VertexData& nodeVertices = RecordOf(node)->meshData->GetVertexData();
        const uint32_t nodeIndices = BatchedIndexCount(topology, range->indexCount, false);
        if (nodeVertices.GetChannelMask() != meshChannels || vertices + range->vertexCount > DynamicBatching::kMaxBatchVertices ||
            indices + nodeIndices > DynamicBatching::kMaxBatchIndices ||
            !SameVertexFormats(openingLayout, shaderChannels, MeshChannelLayout::FromVertexData(nodeVertices)))
            break;
        entries.push_back(BatchEntryOf(node, *range));
        vertices += range->vertexCount;
        indices += nodeIndices;
    }
    // The channels the shader reads that the meshes lack are written into the batch's own
    // vertices, each turned by its mesh's matrix like the mesh's channels are. A default stream
    // would feed them untransformed under the batch's identity world matrix, so a turned mesh
    // would be lit differently batched than drawn alone.
    const uint32_t extraChannels = GetExtraBatchChannels(uint32_t(channels), meshChannels);
    const uint32_t flags = BatchExtraChannelFlags(extraChannels);
    const uint32_t transformChannels = shaderChannels & meshChannels;
    VertexChannelLayout batchedLayout;
    if (entries.size() < 2 || !BatchedVertexLayout(openingLayout, transformChannels, batchedLayout, flags))
        return 0;
    VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(batchedLayout);
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(uint32_t(channels), nullptr, 0) : nullptr;
    // The added colour is white, the colour a mesh without one is drawn with alone.
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    const uint32_t stride = BatchedVertexStride(openingLayout, transformChannels, flags);
    return BuildDynamicBatchJobs(GetGfxDevice(), entries.data(), uint32_t(entries.size()), uint32_t(channels),
                                 transformChannels | extraChannels, stride, declaration,
                                 MakeVertexTransformOptions(flags, kWhite), nullptr, topology);
}
} // namespace

bool SetupInstancedMeshNode(const RenderNode& node, int32_t subMeshIndex, uint32_t channels, InstancedDrawSetup& out)
{
    const MeshRenderNodeData* record = RecordOf(node);
    if (record == nullptr || record->meshData == nullptr || !IsGfxDevice())
        return false;
    MeshDrawBuffers buffers;
    if (!Mesh::GetSubMeshDrawRange(GetGfxDevice(), ToRenderRecord(*record), channels, NodeSubMesh(node, uint32_t(subMeshIndex)),
                                   buffers, out.range))
        return false;
    out.indexBuffer = buffers.indexBuffer;
    out.streamCount = buffers.streamCount;
    for (int32_t s = 0; s < buffers.streamCount; ++s)
        out.streams[s] = buffers.streams[s];
    out.declaration = buffers.vertexDeclaration;
    return true;
}

uint64_t MakeMeshNodeBatchKey(uint32_t flags, uint32_t meshID) { return uint64_t(flags) | (uint64_t(meshID) << 32); }

void SetMeshRenderNodeCallbacks(RenderNode& node, MeshRenderNodeData* record, const Mesh& mesh)
{
    node.customData = record;
    node.meshID = mesh.GetMeshID();
    node.batchKey = MakeMeshNodeBatchKey(node.GetBatchKeyWord(0), node.meshID);
    node.drawCallback = &DrawMeshRenderNode;
    node.batchDrawCallback = &RenderBatchedRenderers;
    node.cleanupCallback = &CleanupMeshRenderNode;
}

void RegisterMeshRenderNodeCallbacks()
{
    RegisterRenderNodeCallbacks(kMeshRendererType, &PrepareMeshRenderNodes, &PrepareMeshRenderNodesJob, nullptr, nullptr);
}

void UnregisterMeshRenderNodeCallbacks() { UnregisterRenderNodeCallbacks(kMeshRendererType); }

void PrepareMeshRenderNodes(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run)
{
    PageBuffer& scratch = queue.GetMainThreadScratch();
    for (int32_t i = 0; i < run.count; ++i)
    {
        const SceneNode& sceneNode = *run.records[i].sceneNode;
        MeshRenderer* renderer = MeshRendererOf(sceneNode);
        if (renderer == nullptr || renderer->GetCachedMesh() == nullptr)
            continue;
        for (Mesh* mesh : {renderer->GetCachedMesh(), renderer->GetCachedAdditionalVertexStreams()})
            if (HasPendingUpload(mesh))
                mesh->UploadGPUBuffers();
        const int32_t index = queue.ReserveNextNode();
        if (FillNode(*renderer, queue.GetNode(index), scratch, LODFadeOf(sceneNode, run.lodData),
                     kRendererMaterialFillMainThread) == kFillMade)
            queue.CommitNextNode();
    }
}

void PrepareMeshRenderNodesJob(RenderNodeJobContext& job, const SceneNode* sourceNodes, const int32_t* visible,
                               int32_t count, void*)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const SceneNode& sceneNode = sourceNodes[visible[i]];
        MeshRenderer* renderer = MeshRendererOf(sceneNode);
        if (renderer == nullptr || renderer->GetCachedMesh() == nullptr)
            continue;
        // Uploading is the main thread's.
        if (HasPendingUpload(renderer->GetCachedMesh()) || HasPendingUpload(renderer->GetCachedAdditionalVertexStreams()))
        {
            job.RecordForMainThread(kMeshRendererType, sceneNode);
            continue;
        }
        if (FillNode(*renderer, job.nodes[job.next], job.scratch, LODFadeOf(sceneNode, job.lodData), kRendererMaterialFillJob) ==
            kFillMade)
            ++job.next;
        else
            job.RecordForMainThread(kMeshRendererType, sceneNode);
    }
}

void DrawMeshRenderNode(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t subMesh)
{
    const RenderNode& node = nodes[nodeIndex];
    const MeshRenderNodeData* record = RecordOf(node);
    if (record == nullptr || record->meshData == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    if (!Mesh::GetSubMeshDrawRange(device, ToRenderRecord(*record), uint32_t(channels), NodeSubMesh(node, subMesh), buffers,
                                   range))
        return;
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesCopied(*node.customProperties);
    device.DrawBuffersWithIndexBuffer(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                                      buffers.vertexDeclaration);
}

void RenderBatchedRenderers(const RenderNode* nodes, const RenderNodeBatch& batch, int32_t channels)
{
    if (batch.count == 0 || !IsGfxDevice())
        return;
    const InstancingBatchState* instancing = batch.flags.instancing;
    if (instancing != nullptr && instancing->IsActive() && instancing->GetLayout() != nullptr)
    {
        uint32_t shaderChannels = uint32_t(channels);
        dynamic_array<InstancedDrawItem> items(kMemTempAlloc);
        // One instanced draw road per stretch of nodes drawing the same geometry (meshes made
        // by code share mesh ID 0, so the key alone does not tell them apart).
        uint32_t i = 0;
        while (i < batch.count)
        {
            const MeshRenderNodeData* record = RecordOf(nodes[batch.references[i].nodeIndex]);
            uint32_t j = i + 1;
            while (j < batch.count && SameGeometry(record, RecordOf(nodes[batch.references[j].nodeIndex])))
                ++j;
            items.clear();
            for (uint32_t k = i; k < j; ++k)
                items.push_back(InstancedDrawItem{int32_t(batch.references[k].nodeIndex),
                                                  int32_t(batch.references[k].subMesh & 0xFFFFu)});
            DrawInstancedRenderers(*instancing->GetLayout(), nodes, items.data(), int32_t(items.size()), &shaderChannels,
                                   &GetSubMeshDrawRangeForInstancing);
            i = j;
        }
        return;
    }
    for (uint32_t i = 0; i < batch.count;)
    {
        const RenderNodeReference& reference = batch.references[i];
        const RenderNode& node = nodes[reference.nodeIndex];
        if (IsMergeableStaticNode(node))
        {
            i = DrawStaticBatchRun(nodes, batch, i, channels);
            continue;
        }
        if (batch.flags.dynamicBatching)
        {
            if (const uint32_t batched = DrawDynamicBatchRun(nodes, batch, i, channels))
            {
                i += batched;
                continue;
            }
        }
        SetupObjectMatrix(node.objectToWorld, node.transformType);
        DrawMeshRenderNode(nodes, reference.nodeIndex, channels, reference.subMesh);
        ++i;
    }
}
