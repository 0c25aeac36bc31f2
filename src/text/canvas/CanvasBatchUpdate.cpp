// The instruction list of a canvas and its per-frame batch update.
#include <algorithm>
#include <cmath>

#include "core/math/Intersection.h"
#include "gfx/mesh/SharedMeshData.h"
#include "objects/gameobject/GameObject.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "player/settings/PlayerSettings.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasGroup.h"
#include "text/canvas/CanvasManager.h"
#include "text/canvas/CanvasRenderer.h"

namespace UI
{
// The copy shares the mesh and takes a reference of its own, so each ref gives back exactly one
// count.
CanvasMeshDataRef::CanvasMeshDataRef(const CanvasMeshDataRef& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

CanvasMeshDataRef& CanvasMeshDataRef::operator=(const CanvasMeshDataRef& other)
{
    if (this != &other)
        Reset(other.m_Data);
    return *this;
}

// Takes over a reference the caller already holds, so no AddRef happens and the caller must not
// release it afterwards. Reset is the counterpart for a pointer the caller keeps its own count on.
void CanvasMeshDataRef::Adopt(SharedMeshData* data)
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = data;
}

void CanvasMeshDataRef::Reset(SharedMeshData* data)
{
    // The new data is counted before the old is released. When both are the same object, the other
    // order could drop its last reference and leave m_Data dangling.
    if (data != nullptr)
        data->AddRef();
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = data;
}

// Derives flat, canvasBox and canvasRect from localBounds and matrix, so it has to run again
// whenever either of those changes. Bounds whose minimum exceeds their maximum on any axis count
// as empty, and the box then keeps its default value.
void UpdateInstructionCanvasBounds(CanvasRenderInstruction& instruction)
{
    const MinMaxAABB& local = instruction.localBounds;
    MinMaxAABB box;
    if (local.min.x <= local.max.x && local.min.y <= local.max.y && local.min.z <= local.max.z)
    {
        TransformMinMaxAABB(local, instruction.matrix, box);
        // Both z faces must lie within 0.001 of the canvas plane. An element at z 0.0005 is flat,
        // while one tilted so that a corner reaches z 0.5 is not and gets a depth of its own in
        // AssignBatchDepths.
        instruction.flat = std::fabs(box.min.z) <= 0.001f && std::fabs(box.max.z) <= 0.001f;
    }
    else
    {
        // Nothing to draw lies nowhere, and out of the plane of nothing: an empty element
        // does not break the batching of its neighbours.
        instruction.flat = true;
    }
    instruction.canvasBox = box;
    // Packed as minimum corner then maximum corner, so z and w are the right and top edges and not
    // a size.
    instruction.canvasRect = Vector4f(box.min.x, box.min.y, box.max.x, box.max.y);
}

void CanvasInstructionList::Clear()
{
    // The batching jobs read the instructions until they are done.
    if (owner != nullptr)
        owner->WaitForBatchJobs();
    // A handle that has since moved to another list is left alone, as detaching it here would cut
    // it off from that list.
    for (CanvasInstructionHandle* handle : handles)
        if (handle != nullptr && handle->list == this)
            handle->Detach();
    handles.clear();
    instructions.clear();
    totalVertexCount = totalIndexCount = 0;
    // This drops the dirty bits as well, which is why UpdateBatches sets the batches bit again
    // after it has collected.
    flags = 0;
}

void Canvas::ClearInstructions()
{
    m_Instructions.Clear();
}

CanvasBatchSettings Canvas::GetBatchSettings()
{
    CanvasBatchSettings settings;
    settings.screenSpace = GetRenderMode() != WorldMode;
    // The factor comes from the root canvas, so nested canvases share it. A stored 0 reads as 0.1.
    const float stored = GetRootCanvas().m_SortingBucketNormalizedSize;
    settings.normalizedBucketSize = stored == 0.0f ? 0.1f : stored;
    Transform* t = QueryTransform();
    if (t != nullptr && t->IsDerivedFrom(TypeOf<RectTransform>()))
    {
        const Rectf r = static_cast<RectTransform*>(t)->GetRect();
        settings.pixelBucketSize = PixelBucketSize(std::max(r.width, r.height), settings.normalizedBucketSize);
    }
    else
    {
        settings.pixelBucketSize = 120;
    }
    settings.channels = m_AdditionalShaderChannelsFlag;
    return settings;
}

float Canvas::ComputeCanvasAlpha()
{
    Transform* t = QueryTransform();
    const Transform* limit = m_ParentCanvas != nullptr ? m_ParentCanvas->QueryTransform() : nullptr;
    bool stopped = false;
    float alpha = ComputeGroupAlpha(t, limit, &stopped);
    if (!stopped && m_ParentCanvas != nullptr)
        alpha *= m_ParentCanvas->m_CanvasAlpha;
    return alpha;
}

// Adds an instruction that draws nothing itself but keeps the nested canvas's place among this
// canvas's elements. Its bounds are the nested canvas's rectangle, so the batching treats it like
// an element of that size.
void Canvas::AppendPlaceholder(Canvas& nested)
{
    m_Instructions.instructions.emplace_back();
    CanvasRenderInstruction& placeholder = m_Instructions.instructions.back();
    placeholder.nestedCanvas = true;
    placeholder.instructionIndex = int32_t(m_Instructions.instructions.size() - 1);
    Transform* t = nested.QueryTransform();
    Matrix4x4f localToWorld = t != nullptr ? t->GetLocalToWorldMatrix() : Matrix4x4f();
    // A local point goes to world space first and then through the nested list's root matrix.
    MultiplyMatrices4x4(nested.m_Instructions.rootMatrix, localToWorld, placeholder.matrix);
    if (t != nullptr && t->IsDerivedFrom(TypeOf<RectTransform>()))
    {
        const Rectf r = static_cast<RectTransform*>(t)->GetRect();
        placeholder.localBounds = MinMaxAABB(Vector3f(r.x, r.y, 0.0f), Vector3f(r.x + r.width, r.y + r.height, 0.0f));
    }
    UpdateInstructionCanvasBounds(placeholder);
    placeholder.contextInstanceID = nested.GetGameObjectInstanceID();
}

// Walks depth first, an object before its children and children in sibling order, so instruction
// order is hierarchy order. An object that is inactive or has no renderer adds nothing itself, but
// its children are still visited.
void Canvas::CollectFrom(Transform& transform, int32_t& placeholderCounter)
{
    GameObject* go = transform.GetGameObjectPtr();
    CanvasRenderer* renderer = go != nullptr ? go->QueryComponent<CanvasRenderer>() : nullptr;
    bool registered = false;
    if (renderer != nullptr && go->IsActive())
    {
        Canvas* nearest = FindCanvasInParents(*go);
        if (nearest == this)
        {
            renderer->RegisterInstruction(*this, false);
            registered = true;
        }
        else if (nearest != nullptr)
        {
            Canvas* c = nearest;
            // Climbs to the canvas directly below this one, since a canvas nested deeper belongs
            // to that canvas's list and not to this one.
            while (c->m_ParentCanvas != nullptr && c->m_ParentCanvas != this)
                c = c->m_ParentCanvas;
            // Only a canvas of the nested list is drawn at a placeholder; one that sorts on
            // its own (or belongs elsewhere) is drawn by its own list entry.
            const bool inNestedList = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), c) != m_NestedCanvases.end();
            // An order of -1 means not placed yet. When the nested canvas's own object has no
            // renderer, the walk meets that canvas through several renderers below it, and this
            // test keeps it to one placeholder.
            if (inNestedList && c->m_OrderOfAppearance == -1.0f)
            {
                AppendPlaceholder(*c);
                c->m_OrderOfAppearance = float(placeholderCounter++);
            }
            return;
        }
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectFrom(transform.GetChild(i), placeholderCounter);
    // The pop instruction comes after the whole subtree, so it closes what the first registration
    // opened around the children.
    if (registered && renderer->GetHasPopInstruction())
        renderer->RegisterInstruction(*this, true);
}

// Rebuilds the list from nothing. The nested canvases must be reset to -1 before the walk, as
// CollectFrom reads that mark to decide whether a placeholder is still due.
void Canvas::CollectInstructions()
{
    ClearInstructions();
    for (Canvas* nested : m_NestedCanvases)
        nested->m_OrderOfAppearance = -1.0f;
    int32_t counter = 0;
    if (Transform* t = QueryTransform())
        CollectFrom(*t, counter);
}

// Orders by sorting layer, then sorting order, then place in the hierarchy; overlay canvases
// ignore the layer. It needs the orders of appearance that CollectInstructions has just written.
void Canvas::SortNestedCanvases()
{
    const bool overlay = GetRenderMode() == OverlayMode;
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), [overlay](Canvas* a, Canvas* b) {
        if (!overlay && a->m_SortingLayerValue != b->m_SortingLayerValue)
            return a->m_SortingLayerValue < b->m_SortingLayerValue;
        const int16_t oa = a->GetSortingOrder(), ob = b->GetSortingOrder();
        if (oa != ob)
            return oa < ob;
        const float pa = a->m_OrderOfAppearance, pb = b->m_OrderOfAppearance;
        // Canvases without a placeholder go last. A plain comparison would put their -1 ahead of
        // 0.
        if ((pa == -1.0f) != (pb == -1.0f))
            return pb == -1.0f;
        return pa < pb;
    });
}

// Gives out consecutive depths across this canvas and its nested ones and returns the next free
// number. A gap in the instruction indices is taken as a placeholder and filled with the next
// canvas of the sorted list. With handles at instructions 0 and 2 and a nested canvas of three
// elements, the first handle gets 0, the nested elements 1 to 3, the second handle 4, and 5 is
// returned.
int32_t Canvas::NumberDepths(int32_t counter)
{
    size_t nextNested = 0;
    int32_t position = 0;
    for (CanvasInstructionHandle* handle : m_Instructions.handles)
    {
        if (handle == nullptr || handle->list != &m_Instructions)
            continue;
        while (handle->instructionIndex > position)
        {
            if (nextNested < m_NestedCanvases.size())
                counter = m_NestedCanvases[nextNested++]->NumberDepths(counter);
            ++position;
        }
        handle->absoluteDepth = counter++;
        position = handle->instructionIndex + 1;
    }
    // Nested canvases that no gap took up, such as those after the last handle, are numbered at
    // the end.
    for (; nextNested < m_NestedCanvases.size(); ++nextNested)
        counter = m_NestedCanvases[nextNested]->NumberDepths(counter);
    return counter;
}

void Canvas::AssignAbsoluteDepths()
{
    // Numbering starts at the sorting root because a change in one canvas shifts the depths of
    // everything that follows it.
    GetSortingRoot().NumberDepths(0);
}

void Canvas::WaitForBatchJobs()
{
    m_BatchData.Wait();
}

const CanvasBatchData& Canvas::GetBatchData()
{
    m_BatchData.Wait();
    return m_BatchData;
}

// Runs from causes to effects: matrices, alpha, sibling order, instructions, renderer data,
// batches, then nested canvases. Each step may set a flag that a later one tests, so moving a step
// up can delay its effect to the next update.
void Canvas::UpdateBatches(bool updateRect)
{
    // Nothing below may change the instructions while last frame's jobs still read them.
    m_BatchData.Wait();
    if (updateRect)
        UpdateCanvasRectTransform(false);

    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    Transform* own = QueryTransform();
    if (dispatch != nullptr && own != nullptr && GetTransformSystem() >= 0)
    {
        const TransformAccess access = own->GetTransformAccess();
        const uint64_t bit = uint64_t(1) << GetTransformSystem();
        // The queue is drained only when this canvas's own transform has changed. Draining empties
        // it for all canvases, so every changed canvas in it is refreshed here and not just this
        // one.
        if (access.hierarchy != nullptr && (access.hierarchy->changeMasks[access.index] & bit) != 0)
        {
            dynamic_array<TransformAccess> changed(kMemTempAlloc);
            dispatch->GetAndClearChangedTransforms(GetTransformSystem(), changed);
            for (const TransformAccess& a : changed)
            {
                Transform* t = a.hierarchy->transforms[a.index];
                GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
                if (go == nullptr)
                    continue;
                for (int c = 0; c < go->GetComponentCount(); ++c)
                    if (go->GetComponentAtIndex(c).Is<Canvas>())
                    {
                        Canvas& canvas = static_cast<Canvas&>(go->GetComponentAtIndex(c));
                        canvas.RefreshCachedMatrix();
                        canvas.SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
                    }
            }
        }
    }

    m_CanvasAlpha = ComputeCanvasAlpha();
    const int32_t id = GetInstanceID();
    // The ID is read before this call because the canvas may no longer exist after it; the look-up
    // by ID finds that out without touching a member.
    CanvasRenderer::ProcessTransformChanges();
    if (PPtrToObject(id) == nullptr)
        return;

    if (dispatch != nullptr && GetSiblingSystem() >= 0)
    {
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        dispatch->GetAndClearChangedTransforms(GetSiblingSystem(), changed);
        for (const TransformAccess& a : changed)
        {
            Transform* t = a.hierarchy->transforms[a.index];
            GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
            Canvas* canvas = go != nullptr ? go->QueryComponent<Canvas>() : nullptr;
            // The parent is marked because the placeholder that has to move is in the parent's
            // list.
            if (canvas != nullptr && canvas->m_ParentCanvas != nullptr)
                canvas->m_ParentCanvas->SetDirtyFlags(kCanvasInstructionsDirty);
        }
    }
    if ((m_Instructions.flags & kCanvasInstructionsDirty) != 0)
    {
        CollectInstructions();
        SortNestedCanvases();
        AssignAbsoluteDepths();
        m_Instructions.flags &= uint16_t(~kCanvasInstructionsDirty);
        m_Instructions.flags |= kCanvasBatchesDirty;
    }

    // Flushed after collecting and before the batches flag is tested, so what the flush changes
    // counts in this update.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->FlushDirtyRenderers(*this);

    if ((m_Instructions.flags & kCanvasBatchesDirty) != 0)
    {
        const CanvasBatchSettings settings = GetBatchSettings();
        // An invisible canvas schedules zero instructions, which replaces its old batches with
        // none.
        const int32_t count = m_CanvasAlpha > 0.0f ? int32_t(m_Instructions.instructions.size()) : 0;
        // Done here, before the jobs start, because they read only the resulting bits and do not
        // look materials up.
        for (int32_t i = 0; i < count; ++i)
            MarkLiveMaterials(m_Instructions.instructions[size_t(i)]);
        m_BatchData.Schedule(m_Instructions.instructions.data(), count, m_Instructions.totalVertexCount,
                             m_Instructions.totalIndexCount, settings, m_CanvasAlpha, GetActiveColorSpace() == 1);
        m_Instructions.flags &= uint16_t(~kCanvasBatchesDirty);
        SetBoundsDirtyUpwards();
    }

    // By instance ID: a nested canvas's update may run code that destroys another.
    std::vector<int32_t> nested;
    for (Canvas* c : m_NestedCanvases)
        nested.push_back(c->GetInstanceID());
    for (int32_t nestedID : nested)
        if (Object* o = PPtrToObject(nestedID))
            static_cast<Canvas*>(o)->UpdateBatches(updateRect);
}
} // namespace UI
