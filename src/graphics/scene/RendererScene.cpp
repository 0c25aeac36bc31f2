/*
 * Keeps three parallel arrays, nodes, bounds and visibility bytes, in step, so one index reads the
 * same renderer in each. With callback depth 0, an addition appends a slot and a removal closes
 * the gap at once. At a higher depth both are queued, and EndCameraRender replays them after the
 * callbacks. BeginCameraRender first replays the queue, then rebuilds the static front part if a
 * new list was set. The two visibility updates compare this frame's bits with the last frame's to
 * decide which renderers are told.
 */
#include "graphics/scene/RendererScene.h"

#include <algorithm>
#include <utility>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "graphics/scene/BaseRenderer.h"

namespace
{
RendererScene* gRendererScene = nullptr;
}

RendererScene& GetRendererScene()
{
    if (gRendererScene == nullptr)
        CreateRendererScene();
    return *gRendererScene;
}

RendererScene* GetRendererSceneIfCreated() { return gRendererScene; }

void CreateRendererScene()
{
    if (gRendererScene == nullptr)
        gRendererScene = TOLVA_NEW(RendererScene, kMemRenderer)();
}

void DestroyRendererScene()
{
    TOLVA_DELETE(gRendererScene, kMemRenderer);
}

RendererScene::RendererScene() = default;

RendererScene::~RendererScene()
{
    m_IntermediateRenderers.Clear(0);
}

void RendererScene::AppendNode(BaseRenderer* renderer)
{
    // The three arrays must grow together here. A null renderer makes the empty slot that
    // RebuildStaticPart needs to hold a place in the static order.
    SceneNode& node = m_Nodes.push_back();
    node = SceneNode();
    node.renderer = renderer;
    node.layer = renderer != nullptr ? renderer->GetLayer() : 0;
    m_Bounds.push_back(AABB());
    m_Visibility.push_back(0);
}

int32_t RendererScene::AddRenderer(BaseRenderer* renderer)
{
    if (m_CallbackDepth == 0)
    {
        // The count before the append is the index of the new slot. Nothing here stores it in the
        // renderer, so the caller has to.
        const int32_t handle = GetNodeCount();
        AppendNode(renderer);
        return handle;
    }

    PendingAddition* record = nullptr;
    for (PendingAddition& pending : m_PendingAdditions)
    {
        if (pending.renderer == renderer)
        {
            record = &pending;
            break;
        }
    }
    if (record == nullptr)
        record = &m_PendingAdditions.emplace_back(PendingAddition{renderer, 1});
    // 1 means the addition is applied before the queued removals, 0 means after them.
    record->addFirst = 1;
    // Still in a slot that waits for its removal: come back only after that removal.
    const int32_t handle = renderer->GetSceneHandle();
    if (handle >= 0 && handle < GetNodeCount() && m_Nodes[handle].renderer == renderer && m_Nodes[handle].IsRemovalPending())
        record->addFirst = 0;
    return -1;
}

BaseRenderer* RendererScene::RemoveRenderer(int32_t handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ErrorString(kInvalidSceneHandleMessage);
        return nullptr;
    }
    SceneNode& node = m_Nodes[handle];
    BaseRenderer* renderer = node.renderer;

    if (m_CallbackDepth > 0)
    {
        // A queued return to the table is dropped as well, so remove, add, remove within one pass
        // ends with the renderer removed.
        for (PendingAddition& pending : m_PendingAdditions)
        {
            if (pending.renderer != nullptr && pending.renderer->GetSceneHandle() == handle)
            {
                pending.renderer = nullptr;
                break;
            }
        }
        node.lodGroupAndFlags |= kSceneNodeRemovalPending;
        // A handle is queued once. A second entry would remove whichever renderer the first
        // removal had moved into that slot.
        if (std::find(m_PendingRemovals.begin(), m_PendingRemovals.end(), handle) == m_PendingRemovals.end())
            m_PendingRemovals.push_back(handle);
        return renderer;
    }

    // A static slot's position is its index in the occlusion data, so it is emptied rather than
    // filled from the end. RebuildStaticPart drops the empty slot later.
    if (handle < m_StaticCount)
    {
        m_Visibility[handle] = 0;
        node.renderer = nullptr;
        return renderer;
    }

    // The last slot fills the gap: removing 5 from slots 0 to 9 copies slot 9 to 5 and gives that
    // renderer handle 5. Handles may therefore change with each removal.
    const int32_t last = GetNodeCount() - 1;
    if (handle != last)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        m_Visibility[handle] = m_Visibility[last];
        if (BaseRenderer* moved = m_Nodes[handle].renderer)
            moved->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    return renderer;
}

void RendererScene::RemovePendingAddition(BaseRenderer* renderer)
{
    // Records are set to null, not erased, so the index loop in ApplyPendingAdditions stays valid.
    for (PendingAddition& pending : m_PendingAdditions)
    {
        if (pending.renderer == renderer)
            pending.renderer = nullptr;
    }
}

void RendererScene::SetCallbackDepth(bool enter)
{
    m_CallbackDepth += enter ? 1 : -1;
}

void RendererScene::ApplyPendingAdditions(dynamic_array<PendingAddition>& additions, uint8_t addFirst)
{
    // Records are read by index: a renderer entering the table may remove another's record.
    for (size_t i = 0; i < additions.size(); ++i)
    {
        if (additions[i].addFirst == addFirst && additions[i].renderer != nullptr)
        {
            BaseRenderer* renderer = additions[i].renderer;
            // Cleared before the call, so the second pass does not add the renderer again.
            additions[i].renderer = nullptr;
            renderer->AddToRendererScene();
        }
    }
}

// Needs callback depth 0, because at a higher depth RemoveRenderer would only queue the handles
// again.
void RendererScene::EndCameraRender()
{
    if (m_PendingAdditions.empty() && m_PendingRemovals.empty())
        return;
    ApplyPendingAdditions(m_PendingAdditions, 1);

    if (!m_PendingRemovals.empty())
    {
        // Highest handle first: a slot filled from the end is never one still to be removed.
        dynamic_array<int32_t> removals(kMemDynamicArray);
        removals.swap(m_PendingRemovals);
        // With 3 and 9 queued out of ten slots, 9 is popped first and slot 8 then fills 3. In
        // rising order slot 9 would move to 3, and handle 9 would be out of range.
        std::sort(removals.begin(), removals.end());
        for (size_t i = removals.size(); i-- > 0;)
            RemoveRenderer(removals[i]);
    }

    ApplyPendingAdditions(m_PendingAdditions, 0);
    m_PendingAdditions.clear_dealloc();
}

void RendererScene::BeginCameraRender()
{
    EndCameraRender();
    if (m_OcclusionDataChanged)
    {
        m_OcclusionDataChanged = false;
        RebuildStaticPart();
    }
}

void RendererScene::SetStaticRenderers(BaseRenderer* const* renderers, int32_t count)
{
    // A negative count is taken as an empty list.
    m_StaticRenderers.assign(renderers, renderers + (count > 0 ? count : 0));
    m_OcclusionDataChanged = true;
}

void RendererScene::SwapSlots(int32_t a, int32_t b)
{
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
    if (m_Nodes[a].renderer != nullptr)
        m_Nodes[a].renderer->SetSceneHandle(a);
    if (m_Nodes[b].renderer != nullptr)
        m_Nodes[b].renderer->SetSceneHandle(b);
}

void RendererScene::RebuildStaticPart()
{
    // With no static slots counted, RemoveRenderer below closes gaps instead of leaving them
    // empty. Going from the end down, it only moves in slots already checked.
    m_StaticCount = 0;
    for (SceneNode& node : m_Nodes)
        node.occlusionIndex = -1;
    for (int32_t i = GetNodeCount(); i-- > 0;)
    {
        if (m_Nodes[i].renderer == nullptr)
            RemoveRenderer(i);
    }
    const int32_t count = int32_t(m_StaticRenderers.size());
    if (count == 0)
        return;

    for (int32_t i = 0; i < count; ++i)
    {
        BaseRenderer* renderer = m_StaticRenderers[i];
        const int32_t handle = renderer != nullptr ? renderer->GetSceneHandle() : -1;
        int32_t slot;
        if (handle >= 0 && handle < GetNodeCount() && m_Nodes[handle].renderer == renderer)
        {
            slot = handle;
        }
        else
        {
            // An object without a renderer in the table gets an empty slot, so the objects after
            // it keep their index.
            slot = GetNodeCount();
            AppendNode(nullptr);
        }
        m_Nodes[slot].occlusionIndex = i;
    }
    // Every static slot goes to the position its occlusion index names.
    for (int32_t position = 0; position < GetNodeCount(); ++position)
    {
        // Each swap puts one node in its final place, so the loop ends. Indexes 1, -1, 0 become
        // -1, 1, 0 at the first swap; position 2 then swaps with 0 and gives 0, 1, -1, with the
        // dynamic node last.
        while (m_Nodes[position].occlusionIndex != -1 && m_Nodes[position].occlusionIndex != position)
            SwapSlots(position, m_Nodes[position].occlusionIndex);
    }
    m_StaticCount = count;
}

void RendererScene::UpdateBecameVisible(const int32_t* staticVisible, int32_t staticCount, const int32_t* dynamicVisible,
                                        int32_t dynamicCount)
{
    SetCallbackDepth(true);
    const int32_t nodeCount = GetNodeCount();
    for (int32_t i = 0; i < staticCount; ++i)
    {
        if (staticVisible[i] >= 0 && staticVisible[i] < nodeCount)
            m_Visibility[staticVisible[i]] |= kVisibleThisFrame;
    }
    for (int32_t i = 0; i < dynamicCount; ++i)
    {
        const int32_t slot = dynamicVisible[i] + m_StaticCount;
        if (dynamicVisible[i] >= 0 && slot < nodeCount)
            m_Visibility[slot] |= kVisibleThisFrame;
    }
    // The node count cannot change here: changes made by the callbacks are deferred.
    for (int32_t i = 0; i < nodeCount; ++i)
    {
        // A renderer destroyed by an earlier callback keeps its slot, marked, until the pass ends.
        if (m_Visibility[i] != kVisibleThisFrame || m_Nodes[i].IsRemovalPending() || m_Nodes[i].renderer == nullptr)
            continue;
        m_Visibility[i] |= kBecameVisibleCalled;
        m_Nodes[i].renderer->RendererBecameVisible();
    }
    SetCallbackDepth(false);
}

void RendererScene::UpdateBecameInvisible()
{
    SetCallbackDepth(true);
    const int32_t nodeCount = GetNodeCount();
    for (int32_t i = 0; i < nodeCount; ++i)
    {
        if (m_Visibility[i] != kVisiblePreviousFrame || m_Nodes[i].IsRemovalPending() || m_Nodes[i].renderer == nullptr)
            continue;
        m_Nodes[i].renderer->RendererBecameInvisible();
    }
    // This frame's bit becomes the previous frame's and the rest is dropped: 1, 3 and 5 become 2,
    // while 2 becomes 0.
    for (int32_t i = 0; i < nodeCount; ++i)
        m_Visibility[i] = uint8_t((m_Visibility[i] & kVisibleThisFrame) << 1);
    SetCallbackDepth(false);
    // Runs after the depth is lowered, so that changes queued by the callbacks can be applied.
    EndCameraRender();
}
