#pragma once
// Renderers of one frame: not components, made by code that wants something drawn in this
// frame, put into a list that culling treats like scene nodes, and deleted when the list is
// cleared after the camera (or the frame) has rendered. The renderer scene holds the list
// every camera renders; each camera has its own in the camera intermediate renderers store.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/AABB.h"
#include "graphics/scene/BaseRenderer.h"
#include "graphics/scene/SceneNode.h"

// Something an intermediate renderer keeps alive for its draws (reference counted).
class IntermediateRenderData
{
public:
    virtual ~IntermediateRenderData() = default;
    void AddRef() { ++m_RefCount; }
    // The last release deletes the object (it was made with TOLVA_NEW under kMemRenderer).
    void Release();

private:
    int32_t m_RefCount = 1;
};

class IntermediateRenderer : public BaseRenderer
{
public:
    explicit IntermediateRenderer(int32_t rendererType) : BaseRenderer(rendererType) {}
    ~IntermediateRenderer() override;

    // Layers outside 0-31 become 0; the renderer is visible from the start.
    void Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, int32_t materialID, int32_t layer,
                    uint64_t sceneMask, uint32_t shadowCasting, bool receiveShadows);

    int32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int32_t) const override { return m_Material; }
    void UpdatePreviousMatrix() override { m_TransformInfo.previousWorldMatrix = m_TransformInfo.worldMatrix; }
    uint64_t GetSceneMask() const override { return m_SceneMask; }

    // Takes one reference (null clears it).
    void SetRenderData(IntermediateRenderData* data);
    IntermediateRenderData* GetRenderData() const { return m_RenderData; }
    // The whole 64-bit sorting data: the sorting key in the low half, the group key in the high.
    uint64_t GetSortingData() const { return uint64_t(m_SortingKey) | (uint64_t(m_SortingGroupKey) << 32); }
    void SetSortingData(uint64_t data);

    // Pooled kinds return their block to their pool; others free it under kMemRenderer.
    virtual void Delete();

protected:
    int32_t m_Material = 0;
    IntermediateRenderData* m_RenderData = nullptr;
    int32_t m_Layer = 0;
    uint64_t m_SceneMask = kDefaultSceneNodeMask;
};

class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // The list owns the renderer from now on.
    void Add(IntermediateRenderer* renderer);
    // Deletes the renderers from start on and shrinks both arrays to start.
    void Clear(size_t start);

    const SceneNode* GetSceneNodes() const { return m_Nodes.data(); }
    const AABB* GetBoundingBoxes() const { return m_Bounds.data(); }
    size_t GetRendererCount() const { return m_Nodes.size(); }
    IntermediateRenderer* GetRenderer(size_t index) const { return static_cast<IntermediateRenderer*>(m_Nodes[index].renderer); }

private:
    dynamic_array<SceneNode> m_Nodes{kMemDynamicArray};
    dynamic_array<AABB> m_Bounds{kMemDynamicArray};
};
