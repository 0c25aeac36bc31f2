#pragma once
// The global table of every renderer that can be drawn. Each renderer in it owns one slot,
// its scene handle; culling walks the node and bounds arrays by index. The static renderers
// of the occlusion data sit at the front in that data's order, the dynamic ones follow,
// densely. While cameras run their culling and script callbacks (callback depth above 0),
// additions and removals are deferred and applied at the next BeginCameraRender or
// EndCameraRender. Main thread only.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/AABB.h"
#include "graphics/scene/IntermediateRenderers.h"
#include "graphics/scene/SceneNode.h"

class BaseRenderer;

inline constexpr char kInvalidSceneHandleMessage[] = "Invalid SceneHandle";

// Visibility byte bits.
enum RendererSceneVisibility : uint8_t
{
    kVisibleThisFrame = 1,
    kVisiblePreviousFrame = 2,
    kBecameVisibleCalled = 4,
};

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The new scene handle, or -1 when the addition was deferred.
    int32_t AddRenderer(BaseRenderer* renderer);
    // The renderer that was in the slot; null (with an error) for an invalid handle.
    BaseRenderer* RemoveRenderer(int32_t handle);
    // Forgets a deferred addition.
    void RemovePendingAddition(BaseRenderer* renderer);
    // Enter: depth + 1; leave: depth - 1. Callers pair the two.
    void SetCallbackDepth(bool enter);
    int32_t GetCallbackDepth() const { return m_CallbackDepth; }

    // The fixed points of each camera pass: pending changes are applied.
    void BeginCameraRender();
    void EndCameraRender();

    // After each culling: marks the visible static and dynamic indices (dynamic ones counted
    // from the first dynamic slot) and tells newly visible renderers.
    void UpdateBecameVisible(const int32_t* staticVisible, int32_t staticCount, const int32_t* dynamicVisible,
                             int32_t dynamicCount);
    // Once per frame: tells renderers that were visible last frame and are not now.
    void UpdateBecameInvisible();

    // The occlusion system's static objects resolved to renderers (null where an object has no
    // renderer), in their order; the static part is rebuilt at the next BeginCameraRender.
    // An empty list removes the static part.
    void SetStaticRenderers(BaseRenderer* const* renderers, int32_t count);

    // ---- What culling reads
    int32_t GetNodeCount() const { return int32_t(m_Nodes.size()); }
    SceneNode* GetSceneNodes() { return m_Nodes.data(); }
    const SceneNode* GetSceneNodes() const { return m_Nodes.data(); }
    const AABB* GetBoundingBoxes() const { return m_Bounds.data(); }
    AABB* GetBoundingBoxes() { return m_Bounds.data(); }
    const uint8_t* GetVisibilityBytes() const { return m_Visibility.data(); }
    int32_t GetStaticObjectCount() const { return m_StaticCount; }
    const SceneNode* GetStaticSceneNodes() const { return m_Nodes.data(); }
    const AABB* GetStaticBoundingBoxes() const { return m_Bounds.data(); }
    const SceneNode* GetDynamicSceneNodes() const { return m_Nodes.data() + m_StaticCount; }
    const AABB* GetDynamicBoundingBoxes() const { return m_Bounds.data() + m_StaticCount; }
    int32_t GetDynamicObjectCount() const { return GetNodeCount() - m_StaticCount; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    size_t GetPendingAdditionCount() const { return m_PendingAdditions.size(); }
    size_t GetPendingRemovalCount() const { return m_PendingRemovals.size(); }

private:
    struct PendingAddition
    {
        BaseRenderer* renderer;
        uint8_t addFirst;
    };

    void AppendNode(BaseRenderer* renderer);
    void SwapSlots(int32_t a, int32_t b);
    void ApplyPendingAdditions(dynamic_array<PendingAddition>& additions, uint8_t addFirst);
    void RebuildStaticPart();

    IntermediateRenderers m_IntermediateRenderers;
    dynamic_array<PendingAddition> m_PendingAdditions{kMemDynamicArray};
    dynamic_array<int32_t> m_PendingRemovals{kMemDynamicArray};
    dynamic_array<SceneNode> m_Nodes{kMemDynamicArray};
    dynamic_array<AABB> m_Bounds{kMemDynamicArray};
    dynamic_array<uint8_t> m_Visibility{kMemDynamicArray};
    dynamic_array<BaseRenderer*> m_StaticRenderers{kMemDynamicArray};
    int32_t m_StaticCount = 0;
    int32_t m_CallbackDepth = 0;
    bool m_OcclusionDataChanged = false;
};

// The instance; made on first use when start-up has not made it.
RendererScene& GetRendererScene();
// The instance, or null when it is not made (for clean-up paths that must not make one).
RendererScene* GetRendererSceneIfCreated();
void CreateRendererScene();
void DestroyRendererScene();
