/*
 * Draws one canvas batch as a node of a render queue, using renderers built in the blocks of a
 * shared pool. Create fills a renderer and hands it to a list that owns it, and AddSubBatch then
 * gives it its draws. AddAsRenderNode copies what drawing needs into queue scratch memory,
 * RenderNodeDraw works from that copy, and RenderNodeCleanup gives back the sheet references the
 * copy took. Geometry and property sheets are reference counted, so a renderer can let go of them
 * early through OnAssetsReleased or late in its destructor.
 */
#include "graphics/scene/CanvasBatchIntermediateRenderer.h"

#include <new>

#include "core/memory/MemoryManager.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PageAllocator.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/RendererScene.h"
#include "objects/base/Object.h"
#include "shaders/material/Material.h"

namespace
{
MemoryPool* gCanvasBatchRendererPool = nullptr;
constexpr int kCanvasBatchRendererBubbleSize = 65536;
}

void InitializeCanvasBatchRendererPool()
{
    // A repeated call keeps the existing pool, which lets Create call this before each allocation.
    if (gCanvasBatchRendererPool == nullptr)
        gCanvasBatchRendererPool = TOLVA_NEW(MemoryPool, kMemPoolAlloc)(false, "CanvasBatchIntermediateRenderer",
                                                                        int(sizeof(CanvasBatchIntermediateRenderer)),
                                                                        kCanvasBatchRendererBubbleSize, 16, kMemPoolAlloc);
}

void CleanupCanvasBatchRendererPool()
{
    TOLVA_DELETE(gCanvasBatchRendererPool, kMemPoolAlloc);
}

MemoryPool* GetCanvasBatchRendererPool()
{
    return gCanvasBatchRendererPool;
}

// ---- Geometry

CanvasBatchGeometry* CanvasBatchGeometry::Create(GfxBuffer* vertexBuffer, GfxBuffer* indexBuffer)
{
    CanvasBatchGeometry* geometry = TOLVA_NEW(CanvasBatchGeometry, kMemRenderer)();
    geometry->vertexBuffer = vertexBuffer;
    geometry->indexBuffer = indexBuffer;
    return geometry;
}

void CanvasBatchGeometry::Release()
{
    // Create starts the count at 1 and each renderer adds one in Initialize. With the creator and
    // two renderers the count is 3, and the third release deletes the buffers, whoever makes it.
    if (--refCount > 0)
        return;
    GfxDevice& device = GetGfxDevice();
    if (vertexBuffer != nullptr)
        device.DeleteBuffer(vertexBuffer);
    if (indexBuffer != nullptr)
        device.DeleteBuffer(indexBuffer);
    CanvasBatchGeometry* self = this;
    TOLVA_DELETE(self, kMemRenderer);
}

// ---- The renderer

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : IntermediateRenderer(kCanvasBatchRendererType)
{
    m_CanvasLink.owner = this;
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    // Has to run while the array still holds its entries, since it walks them to release the
    // sheets. After an earlier OnAssetsReleased it finds nothing left to release.
    ReleaseSubBatches();
    // Without this the canvas's list would keep a link that lies inside a block returned to the
    // pool.
    m_CanvasLink.RemoveFromList();
    m_SubBatches.clear_dealloc();
}

void CanvasBatchIntermediateRenderer::Delete()
{
    // The object was built with placement new in a pool block, so it is destroyed by hand and the
    // block goes back to the pool; the base class Delete would free it under the wrong label.
    this->~CanvasBatchIntermediateRenderer();
    if (gCanvasBatchRendererPool != nullptr)
        gCanvasBatchRendererPool->Deallocate(this);
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(
    AssetUserList* canvas, CanvasBatchGeometry* geometry, VertexDeclaration* vertexDeclaration, int32_t vertexStride,
    const Matrix4x4f& worldMatrix, uint16_t order, const AABB& bounds, int32_t materialID, int32_t layer,
    IntermediateRenderers* list, bool clipRect)
{
    InitializeCanvasBatchRendererPool();
    void* block = gCanvasBatchRendererPool->Allocate();
    // On failure nothing has been linked, referenced or listed yet, so the caller has only the
    // null to handle.
    if (block == nullptr)
        return nullptr;
    CanvasBatchIntermediateRenderer* renderer = new (block) CanvasBatchIntermediateRenderer();
    // Must come before Add, which copies the layer, scene mask, shadow mode and world bounds out
    // of the renderer as they are at that moment.
    renderer->Initialize(canvas, geometry, vertexDeclaration, vertexStride, worldMatrix, order, bounds, materialID, layer,
                         clipRect);
    (list != nullptr ? *list : GetRendererScene().GetIntermediateRenderers()).Add(renderer);
    return renderer;
}

void CanvasBatchIntermediateRenderer::Initialize(AssetUserList* canvas, CanvasBatchGeometry* geometry,
                                                 VertexDeclaration* vertexDeclaration, int32_t vertexStride,
                                                 const Matrix4x4f& worldMatrix, uint16_t order, const AABB& bounds,
                                                 int32_t materialID, int32_t layer, bool clipRect)
{
    // A renderer without a canvas gets no release notification and holds its geometry and sheets
    // until it is deleted.
    if (canvas != nullptr)
        canvas->PushFront(m_CanvasLink);
    m_Order = order;
    m_ClipRect = clipRect;
    m_Geometry = geometry;
    if (m_Geometry != nullptr)
        m_Geometry->AddRef();
    m_VertexDeclaration = vertexDeclaration;
    m_VertexStride = vertexStride;
    IntermediateRenderer::Initialize(worldMatrix, bounds, materialID, layer, kDefaultSceneNodeMask, 0, false);
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties)
{
    // Doubles the requested capacity when full: 1, 2, 4, 8. Adding five sub-batches one by one
    // therefore reallocates four times, not five.
    if (m_SubBatches.size() == m_SubBatches.capacity())
        m_SubBatches.reserve(m_SubBatches.empty() ? 1 : m_SubBatches.size() * 2);
    CanvasSubBatch& subBatch = m_SubBatches.push_back();
    subBatch.range = range;
    subBatch.properties = properties;
    if (properties != nullptr)
        properties->AddRef();
}

void CanvasBatchIntermediateRenderer::ReleaseSubBatches()
{
    // Leaves the entries in place with null sheets and clears the geometry pointer, so a second
    // call releases nothing twice. Both callers free the array afterwards.
    for (CanvasSubBatch& subBatch : m_SubBatches)
    {
        if (subBatch.properties != nullptr)
            subBatch.properties->Release();
        subBatch.properties = nullptr;
    }
    if (m_Geometry != nullptr)
        m_Geometry->Release();
    m_Geometry = nullptr;
}

void CanvasBatchIntermediateRenderer::OnAssetsReleased()
{
    // The renderer itself stays in its owning list. With no sub-batches and no geometry,
    // AddAsRenderNode returns -1 for it from now on.
    ReleaseSubBatches();
    m_SubBatches.clear_dealloc();
}

int32_t CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeQueueEntry& entry)
{
    // Returning -1 tells the queue that no node was written, so the reserved slot is used for the
    // next renderer.
    if (m_SubBatches.empty() || m_Geometry == nullptr)
        return -1;
    Material* material = dynamic_instanceID_cast<Material>(m_Material);
    if (material == nullptr)
        return -1;
    // The keyword is state of the Material, so it is written in both cases; otherwise a value set
    // through another renderer of the same material would stay in force.
    if (m_ClipRect)
        material->EnableKeyword(core::string(kUIClipRectKeyword));
    else
        material->DisableKeyword(core::string(kUIClipRectKeyword));

    const int32_t index = BaseRenderer::AddAsRenderNode(nodes, entry);
    RenderNode& node = nodes[index];
    // Scratch memory is not freed piece by piece: both blocks last until the queue's Clear frees
    // all its pages.
    CanvasBatchDrawData* data = static_cast<CanvasBatchDrawData*>(entry.scratch->Allocate(sizeof(CanvasBatchDrawData)));
    CanvasSubBatch* subBatches =
        static_cast<CanvasSubBatch*>(entry.scratch->Allocate(sizeof(CanvasSubBatch) * m_SubBatches.size()));
    // No sheet reference has been taken at this point, so leaving early has nothing to undo.
    if (data == nullptr || subBatches == nullptr)
        return index;
    node.customData = data;
    node.sortPriority = m_Order;
    node.drawCallback = &RenderNodeDraw;
    node.cleanupCallback = &RenderNodeCleanup;

    // These are bare pointers without a geometry reference, so the buffers must be kept alive by
    // someone else until the node is drawn.
    data->vertexBuffer = m_Geometry->vertexBuffer;
    data->indexBuffer = m_Geometry->indexBuffer;
    data->vertexDeclaration = m_VertexDeclaration;
    data->vertexStride = m_VertexStride;
    data->subBatchCount = int32_t(m_SubBatches.size());
    data->subBatches = subBatches;
    for (size_t i = 0; i < m_SubBatches.size(); ++i)
    {
        // The copy holds its own reference on each sheet, so the node can still draw with it after
        // the renderer has released its sub-batches.
        subBatches[i] = m_SubBatches[i];
        if (subBatches[i].properties != nullptr)
            subBatches[i].properties->AddRef();
    }
    return index;
}

void CanvasBatchIntermediateRenderer::RenderNodeDraw(const RenderNode* nodes, uint32_t nodeIndex, int32_t, uint32_t)
{
    const CanvasBatchDrawData* data = static_cast<const CanvasBatchDrawData*>(nodes[nodeIndex].customData);
    if (data == nullptr || data->subBatchCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    VertexStreamSource stream;
    stream.buffer = data->vertexBuffer;
    stream.stride = uint32_t(data->vertexStride);
    for (int32_t i = 0; i < data->subBatchCount; ++i)
    {
        const CanvasSubBatch& subBatch = data->subBatches[i];
        // The sheet has to be set before its draw. A null sheet sets nothing, so that draw runs
        // with the properties already on the device.
        if (subBatch.properties != nullptr)
            device.SetShaderPropertiesCopied(*subBatch.properties);
        device.DrawBuffers(data->indexBuffer, kGfxIndexFormat16, &stream, 1, &subBatch.range, 1, data->vertexDeclaration);
    }
}

void CanvasBatchIntermediateRenderer::RenderNodeCleanup(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    CanvasBatchDrawData* data = static_cast<CanvasBatchDrawData*>(queue.GetNodes()[nodeIndex].customData);
    if (data == nullptr)
        return;
    // Balances the AddRef calls of AddAsRenderNode. The queue calls this before it frees its
    // scratch pages, where data and the sub-batch array live.
    for (int32_t i = 0; i < data->subBatchCount; ++i)
    {
        if (data->subBatches[i].properties != nullptr)
            data->subBatches[i].properties->Release();
        data->subBatches[i].properties = nullptr;
    }
}
