/*
 * Implements renderers that live for one frame and the list that owns them. Initialize computes a
 * renderer's world bounds and packed settings, Add copies them into parallel node and bounds
 * arrays for culling, and Clear deletes the renderers again.
 */
#include "graphics/scene/IntermediateRenderers.h"

#include "core/math/ComputeTransformType.h"
#include "core/math/Intersection.h"
#include "core/memory/MemoryManager.h"

void IntermediateRenderData::Release()
{
    if (--m_RefCount == 0)
    {
        IntermediateRenderData* self = this;
        TOLVA_DELETE(self, kMemRenderer);
    }
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_PackedSettings &= ~kRendererVisible;
    SetRenderData(nullptr);
    SetPropertyBlock(nullptr);
}

void IntermediateRenderer::Delete()
{
    IntermediateRenderer* self = this;
    TOLVA_DELETE(self, kMemRenderer);
}

void IntermediateRenderer::SetRenderData(IntermediateRenderData* data)
{
    if (data == m_RenderData)
        return;
    // The new reference is taken before the old one is dropped.
    if (data != nullptr)
        data->AddRef();
    if (m_RenderData != nullptr)
        m_RenderData->Release();
    m_RenderData = data;
}

void IntermediateRenderer::SetSortingData(uint64_t data)
{
    // For 0x0000000200000005 the sorting key becomes 5 and the group key 2.
    m_SortingKey = uint32_t(data);
    m_SortingGroupKey = uint32_t(data >> 32);
}

void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, int32_t materialID,
                                      int32_t layer, uint64_t sceneMask, uint32_t shadowCasting, bool receiveShadows)
{
    m_Material = materialID;
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    m_SceneMask = sceneMask;

    // Clears the fields set here and keeps the other bits. Only two bits of shadowCasting count,
    // so 5 would be stored as 1.
    uint32_t settings = m_PackedSettings & ~(kRendererShadowCastingMask | kRendererReceiveShadows | 0xE00u);
    settings |= (shadowCasting & 3u) << kRendererShadowCastingShift;
    if (receiveShadows)
        settings |= kRendererReceiveShadows;
    m_PackedSettings = settings;

    m_TransformInfo.worldMatrix = worldMatrix;
    m_TransformInfo.transformType = ComputeTransformType(worldMatrix, 0.00001f);
    m_TransformInfo.localBounds = localBounds;
    TransformAABB(localBounds, worldMatrix, m_TransformInfo.worldBounds);
    RendererBecameVisible();
}

void IntermediateRenderers::Add(IntermediateRenderer* renderer)
{
    // Index i means the same renderer in both arrays, so they grow together. The values are
    // copies: changing the renderer later does not update them.
    SceneNode& node = m_Nodes.push_back();
    node = SceneNode();
    node.sceneMask = renderer->GetSceneMask();
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    node.occlusionIndex = -1;
    node.visibleToCulling = 1;
    node.lodGroupAndFlags = renderer->GetShadowCastingMode() << kSceneNodeRendererFlagsShift;
    m_Bounds.push_back(renderer->GetTransformInfo().worldBounds);
}

void IntermediateRenderers::Clear(size_t start)
{
    if (start >= m_Nodes.size())
        return;
    // Clear(2) on five renderers deletes 2, 3 and 4. Delete is virtual, so pooled renderers go
    // back to their pool.
    for (size_t i = start; i < m_Nodes.size(); ++i)
        GetRenderer(i)->Delete();
    m_Nodes.resize(start);
    m_Bounds.resize(start);
}
