#pragma once
// The intermediate renderer of one canvas batch: draws the batch's sub-batches, each after its
// own property sheet, from the canvas's shared vertex and index buffers. The canvas keeps its
// renderers in a listener list; when the canvas goes first it releases them all
// (OnAssetsReleased), and they stay in their renderer list drawing nothing until it is cleared.
// Renderers come from a block pool; made, listed and cleared on the main thread.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "gfx/device/GfxBuffer.h"
#include "graphics/mesh/IndexUtilities.h"
#include "graphics/scene/IntermediateRenderers.h"

class MemoryPool;
class ShaderPropertySheet;
class VertexDeclaration;

inline constexpr char kUIClipRectKeyword[] = "TOLVA_UI_CLIP_RECT";

// The canvas's list of its batch renderers. Before the canvas goes it notifies the list with
// kind 0, which each renderer takes as "let go of the canvas's assets" (OnAssetsReleased), and
// clears it; kind 1 means nothing to a renderer.
typedef IntrusiveList<IListNotification> AssetUserList;
inline constexpr int kAssetsReleasedNotification = 0;

// The vertex and index buffers a canvas shares among its batch renderers. The count is a plain
// int32 changed on the main thread only; the last release deletes both buffers through the
// device and frees the record.
struct CanvasBatchGeometry
{
    int32_t refCount = 1;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;

    // Made with one reference (label Renderer).
    static CanvasBatchGeometry* Create(GfxBuffer* vertexBuffer, GfxBuffer* indexBuffer);
    void AddRef() { ++refCount; }
    void Release();
};

struct CanvasSubBatch
{
    DrawBuffersRange range;
    // One reference held.
    ShaderPropertySheet* properties = nullptr;
};

// What a canvas batch's node carries into the draw (queue scratch memory).
struct CanvasBatchDrawData
{
    GfxBuffer* vertexBuffer;
    GfxBuffer* indexBuffer;
    VertexDeclaration* vertexDeclaration;
    int32_t vertexStride;
    int32_t subBatchCount;
    ::CanvasSubBatch* subBatches;
};

class CanvasBatchIntermediateRenderer : public IntermediateRenderer, public IListNotification
{
public:
    // list: the camera's list (from the camera intermediate renderers store), or null for the
    // renderer scene's list that every camera renders. canvas: the canvas's asset-user list,
    // or null.
    static CanvasBatchIntermediateRenderer* Create(AssetUserList* canvas, CanvasBatchGeometry* geometry,
                                                   VertexDeclaration* vertexDeclaration, int32_t vertexStride,
                                                   const Matrix4x4f& worldMatrix, uint16_t order, const AABB& bounds,
                                                   int32_t materialID, int32_t layer, IntermediateRenderers* list,
                                                   bool clipRect);
    // Takes one reference on the sheet.
    void AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties);

    int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeQueueEntry& entry) override;
    // Releases the sub-batches and the geometry and frees the sub-batch array.
    void OnAssetsReleased();
    void OnListNotification0() override { OnAssetsReleased(); }
    void OnListNotification1() override {}
    void Delete() override;

    size_t GetSubBatchCount() const { return m_SubBatches.size(); }
    const ::CanvasSubBatch& GetSubBatch(size_t index) const { return m_SubBatches[index]; }
    CanvasBatchGeometry* GetGeometry() const { return m_Geometry; }
    uint16_t GetOrder() const { return m_Order; }
    bool GetClipRect() const { return m_ClipRect; }
    bool IsLinkedToCanvas() const { return m_CanvasLink.IsInList(); }

    static void RenderNodeDraw(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t subMesh);
    static void RenderNodeCleanup(RenderNodeQueue& queue, uint32_t nodeIndex);

private:
    CanvasBatchIntermediateRenderer();
    ~CanvasBatchIntermediateRenderer() override;
    void Initialize(AssetUserList* canvas, CanvasBatchGeometry* geometry, VertexDeclaration* vertexDeclaration,
                    int32_t vertexStride, const Matrix4x4f& worldMatrix, uint16_t order, const AABB& bounds,
                    int32_t materialID, int32_t layer, bool clipRect);
    void ReleaseSubBatches();

    IntrusiveListNode<IListNotification> m_CanvasLink;
    CanvasBatchGeometry* m_Geometry = nullptr;
    VertexDeclaration* m_VertexDeclaration = nullptr;
    int32_t m_VertexStride = 0;
    uint16_t m_Order = 0;
    bool m_ClipRect = false;
    dynamic_array<::CanvasSubBatch> m_SubBatches{kMemDynamicArray};
};

// The block pool of the canvas batch renderers: made at runtime initialisation (or on first
// use), destroyed at clean-up.
void InitializeCanvasBatchRendererPool();
void CleanupCanvasBatchRendererPool();
MemoryPool* GetCanvasBatchRendererPool();
