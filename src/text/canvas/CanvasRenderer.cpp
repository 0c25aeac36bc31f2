/*
 * Turns a renderer's mesh, materials, colour, clipping and culling into draw instructions in its
 * canvas's list. Setters such as SetColor store a value and raise bits through MarkDirty, which
 * queues the renderer with the canvas manager; SyncInstructions later copies the parts named by
 * those bits into the main instruction and, if attached, the pop one. ProcessTransformChanges
 * feeds moves, reparenting and reordering into the same path. The list keeps pointers to handles
 * inside the renderer, so RegisterInstruction must be matched by a release before the renderer
 * dies.
 */
#include "text/canvas/CanvasRenderer.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "gfx/mesh/SharedMeshData.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/CanvasMessages.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasGroup.h"
#include "text/canvas/CanvasManager.h"

namespace UI
{
namespace
{
// Shared by the renderers of the process. -1 means not registered, and the code tests for it
// before it uses an ID with the dispatcher or as a shift count.
int32_t gRendererMoveSystem = -1;    // kinds 0-2
int32_t gRendererParentSystem = -1;  // kind 4
int32_t gRendererSiblingSystem = -1; // kind 5

// An alpha-only texture format.
constexpr int32_t kAlpha8Format = 1;

void OnGroupChanged(Object* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->MarkDirty(kDirtyGroupChanged);
}

void OnHierarchyChanged(Object* receiver, int, MessageData&)
{
    CanvasRenderer* renderer = static_cast<CanvasRenderer*>(receiver);
    // Must come before the detach, because the climb starts at m_Canvas and the detach sets that
    // to null.
    renderer->MarkParentCanvases();
    renderer->DetachFromCanvas();
}

void CanvasRendererClassInit()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnCanvasGroupChanged, &OnGroupChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnCanvasHierarchyChanged, &OnHierarchyChanged, nullptr);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        // Position, rotation and scale share one system because they get the same answer; a new
        // parent or sibling order is handled differently and so has its own.
        gRendererMoveSystem = dispatch->RegisterSystem((1u << kInterestPosition) | (1u << kInterestRotation) | (1u << kInterestScale));
        gRendererParentSystem = dispatch->RegisterSystem(1u << kInterestParent);
        gRendererSiblingSystem = dispatch->RegisterSystem(1u << kInterestSiblingOrder);
    }
}

void CanvasRendererClassCleanup()
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        for (int32_t* system : {&gRendererMoveSystem, &gRendererParentSystem, &gRendererSiblingSystem})
            if (*system >= 0)
                dispatch->UnregisterSystem(*system);
    // Back to -1, so that a late call to TakeChangedRenderers returns an empty list instead of
    // using a dead system.
    gRendererMoveSystem = gRendererParentSystem = gRendererSiblingSystem = -1;
}

// The renderers on the transforms a system changed, by instance ID.
std::vector<int32_t> TakeChangedRenderers(int32_t system)
{
    std::vector<int32_t> ids;
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch == nullptr || system < 0)
        return ids;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // Reading also clears the changes, so the caller has to handle the whole result; a second call
    // does not report them again.
    dispatch->GetAndClearChangedTransforms(system, changed);
    for (const TransformAccess& a : changed)
    {
        Transform* t = a.hierarchy->transforms[a.index];
        GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
        // IDs are collected instead of pointers because handling one renderer can destroy another
        // further on; RendererByID then gives null. Transforms without a CanvasRenderer are passed
        // over.
        if (CanvasRenderer* renderer = go != nullptr ? go->QueryComponent<CanvasRenderer>() : nullptr)
            ids.push_back(renderer->GetInstanceID());
    }
    return ids;
}

CanvasRenderer* RendererByID(int32_t id)
{
    Object* o = PPtrToObject(id);
    return o != nullptr && o->Is<CanvasRenderer>() ? static_cast<CanvasRenderer*>(o) : nullptr;
}

void LogMaterialIndexError()
{
    ErrorString(CanvasRenderer::kMaterialIndexOutOfBounds);
}
} // namespace

void CanvasRenderer::RegisterClass()
{
    ObjectClassDescription description{"CanvasRenderer", "UI", kCanvasRendererClassID, false, false, &CanvasRendererClassInit,
                                       nullptr, &CanvasRendererClassCleanup};
    description.module = "UI";
    RegisterObjectClass<CanvasRenderer>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(CanvasRenderer)

CanvasRenderer::CanvasRenderer(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}

CanvasRenderer::~CanvasRenderer() = default;

// ---- Life cycle

void CanvasRenderer::SetTransformInterests(bool interested)
{
    Transform* t = QueryTransform();
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (t == nullptr || dispatch == nullptr)
        return;
    // Interest is set by hierarchy and index, so the transform needs its hierarchy before the
    // access is read.
    t->EnsureHierarchy();
    const TransformAccess access = t->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    for (int32_t system : {gRendererMoveSystem, gRendererParentSystem, gRendererSiblingSystem})
        if (system >= 0)
            dispatch->SetSystemInterested(access.hierarchy, access.index, system, interested);
}

void CanvasRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    // Waking can happen more than once; the flag lets the interests be set once per activation,
    // and Deactivate clears it for the next one.
    if (!m_Registered)
    {
        SetTransformInterests(true);
        m_Registered = true;
        MarkDirty(kDirtyActivation);
    }
    // An attached main instruction was already tied to a canvas when it was registered, so no
    // search is made for it.
    if ((int32_t(mode) & 1) == 0 && !m_Main.IsAttached())
        FindCanvasAgain();
}

void CanvasRenderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    if (!m_Registered)
        return;
    m_Registered = false;
    // Changes that have not been drained yet are taken and answered here, before the interests are
    // withdrawn below.
    if (mode == 0)
    {
        Transform* t = QueryTransform();
        const TransformAccess access = t != nullptr ? t->GetTransformAccess() : TransformAccess{nullptr, 0};
        auto takeBit = [&](int32_t system) {
            if (access.hierarchy == nullptr || system < 0)
                return false;
            // Each system owns one bit of the transform's mask. For system 3 the bit is 8: a mask
            // of 10 reports true and is left at 2.
            const uint64_t bit = uint64_t(1) << system;
            uint64_t& mask = access.hierarchy->changeMasks[access.index];
            const bool set = (mask & bit) != 0;
            mask &= ~bit;
            return set;
        };
        // The three bits are read into locals first; calling takeBit inside the condition would
        // skip the sibling bit whenever the parent bit is set.
        const bool parent = takeBit(gRendererParentSystem);
        const bool sibling = takeBit(gRendererSiblingSystem);
        const bool moved = takeBit(gRendererMoveSystem);
        if (parent || sibling)
        {
            FindCanvasAgain();
            // Without a canvas the manager ignores the request, so this just records the bits,
            // which wait in m_Dirty until an instruction is registered.
            if (m_Canvas == nullptr && !m_Main.IsAttached())
                MarkDirty(kDirtyMoved);
        }
        if (moved)
            MarkDirty(kDirtyMoved);
    }
    SetTransformInterests(false);
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Main.list != nullptr)
        m_Main.list->flags |= kCanvasInstructionsDirty;
}

void CanvasRenderer::ReleaseInstructions()
{
    ReleaseInstruction(m_Main);
    ReleaseInstruction(m_Pop);
}

void CanvasRenderer::MainThreadCleanup()
{
    // Released first, while the handles still know their lists, so that no list keeps a pointer
    // into this object.
    ReleaseInstructions();
    Clear();
    // Comes after Clear, whose setters call MarkDirty and can queue the renderer again, and before
    // SetCanvas, since the entry is found by canvas.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->ClearRendererDirty(m_Canvas, *this);
    SetCanvas(nullptr);
    Super::MainThreadCleanup();
}

void CanvasRenderer::WillDestroyGameObject()
{
    Super::WillDestroyGameObject();
    DetachFromCanvas();
}

// ---- Canvas links

void CanvasRenderer::MarkDirty(uint16_t bits)
{
    // The bits are stored even when there is no manager or it ignores the request, so they add up
    // and are applied together by a later sync.
    m_Dirty |= bits;
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkRendererDirty(m_Canvas, *this);
}

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    if (m_Canvas != nullptr)
    {
        // The manager files pending renderers by canvas, so the entry must go while m_Canvas still
        // names the old one.
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->ClearRendererDirty(m_Canvas, *this);
        m_Canvas->DetachRenderer(*this);
    }
    m_VertexContribution = m_IndexContribution = 0;
    m_Canvas = canvas;
    if (canvas != nullptr)
        canvas->AttachRenderer(*this);
}

void CanvasRenderer::DetachFromCanvas()
{
    SetCanvas(nullptr);
}

void CanvasRenderer::MarkParentCanvases()
{
    // Flags the renderer's own canvas and climbs on while the canvases are empty. The first one
    // that already has instructions is flagged too and ends the climb.
    for (Canvas* c = m_Canvas; c != nullptr; c = c->GetParentCanvas())
    {
        c->SetDirtyFlags(kCanvasInstructionsDirty);
        if (!c->GetInstructionList().IsEmpty())
            break;
    }
}

void CanvasRenderer::FindCanvasAgain()
{
    GameObject* go = GetGameObjectPtr();
    Canvas* canvas = go != nullptr ? FindCanvasInParents(*go) : nullptr;
    // Does nothing when the canvas is unchanged, so the attachment and the contribution counts
    // survive a reparenting within one canvas.
    SetCanvas(canvas);
    if (canvas != nullptr)
    {
        canvas->SetDirtyFlags(kCanvasInstructionsDirty);
        // The instruction can still sit in the former canvas's list; that list needs rebuilding as
        // well as the new one.
        if (m_Main.list != nullptr && m_Main.list->owner != canvas)
            m_Main.list->flags |= kCanvasInstructionsDirty;
        MarkParentCanvases();
    }
    else if (m_Main.list != nullptr)
    {
        m_Main.list->flags |= kCanvasInstructionsDirty;
    }
}

void CanvasRenderer::RegisterInstruction(Canvas& canvas, bool pop)
{
    // Linked first, so that the MarkDirty at the end queues the renderer under this canvas.
    SetCanvas(&canvas);
    CanvasInstructionList& list = canvas.GetInstructionList();
    CanvasInstructionHandle& handle = pop ? m_Pop : m_Main;
    list.instructions.emplace_back();
    list.instructions.back().contextInstanceID = GetGameObjectInstanceID();
    handle.list = &list;
    // Taken after the append, so it is the index of the new instruction: the third one gets 2.
    handle.instructionIndex = int32_t(list.instructions.size() - 1);
    // Taken before the handle is pushed, so it is the place the handle is about to fill: with two
    // handles listed, the slot is 2.
    handle.slot = int32_t(list.handles.size());
    handle.absoluteDepth = -1;
    list.handles.push_back(&handle);
    list.flags |= kCanvasBatchesDirty | kCanvasInstructionsDirty;
    // From zero, the next UpdateContributions adds the full counts to the list rather than a
    // difference.
    m_VertexContribution = m_IndexContribution = 0;
    MarkDirty(kDirtyRegistration);
}

void CanvasRenderer::ReleaseInstruction(CanvasInstructionHandle& handle)
{
    CanvasInstructionList* list = handle.list;
    if (list == nullptr)
        return;
    // Batch jobs of the owning canvas must finish before the instruction's mesh reference is
    // dropped.
    if (list->owner != nullptr)
        list->owner->WaitForBatchJobs();
    if (CanvasRenderInstruction* instruction = list->Get(handle))
        instruction->meshData.Reset(nullptr);
    // The slot is emptied, not erased, because erasing would shift the slots that other handles
    // remember. The comparison leaves the slot alone if it no longer holds this handle.
    if (handle.slot >= 0 && size_t(handle.slot) < list->handles.size() && list->handles[size_t(handle.slot)] == &handle)
        list->handles[size_t(handle.slot)] = nullptr;
    list->flags |= kCanvasBatchesDirty | kCanvasInstructionsDirty;
    handle.Detach();
}

// ---- Sync

int32_t CanvasRenderer::ComputeDrawCount(bool pop) const
{
    const SharedMeshData* data = m_MeshData.Get();
    if (data == nullptr)
        return 0;
    const int32_t materials = pop ? GetPopMaterialCount() : GetMaterialCount();
    // A sub-mesh without a material is not drawn: three sub-meshes with two materials give 2, if
    // the cap is no lower, and no materials give 0.
    return std::min({int32_t(data->m_SubMeshes.size()), materials, kMaxCanvasSubMeshes});
}

void CanvasRenderer::UpdateContributions()
{
    int32_t vertices = 0, indices = 0;
    // A culled renderer, or one without a mesh, contributes zero, so its earlier share is taken
    // out of the totals.
    if (const SharedMeshData* data = m_MeshData.Get(); data != nullptr && !m_Cull)
    {
        const size_t n = std::min<size_t>(data->m_SubMeshes.size(), kMaxCanvasSubMeshes);
        for (size_t i = 0; i < n; ++i)
        {
            vertices += int32_t(data->m_SubMeshes[i].vertexCount);
            indices += int32_t(data->m_SubMeshes[i].indexCount);
        }
        // With a pop instruction the same mesh is drawn a second time, so its share doubles.
        if (m_Pop.IsAttached() || m_HasPopInstruction)
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    if (vertices == m_VertexContribution && indices == m_IndexContribution)
        return;
    if (CanvasInstructionList* list = m_Main.list)
    {
        // Swaps the old share for the new: a total of 100 with 30 replaced by 50 becomes 120. The
        // clamp covers a total that was reset in the meantime: from 0 the result is 50, not 20.
        list->totalVertexCount = std::max(0, list->totalVertexCount - m_VertexContribution) + vertices;
        list->totalIndexCount = std::max(0, list->totalIndexCount - m_IndexContribution) + indices;
    }
    m_VertexContribution = vertices;
    m_IndexContribution = indices;
}

void CanvasRenderer::SyncOne(CanvasInstructionHandle& handle, bool pop, uint16_t dirty)
{
    CanvasInstructionList* list = handle.list;
    // The instruction is about to be overwritten, so the owner's batch jobs have to be done with
    // it.
    if (list != nullptr && list->owner != nullptr)
        list->owner->WaitForBatchJobs();
    CanvasRenderInstruction* instruction = list != nullptr ? list->Get(handle) : nullptr;
    if (instruction == nullptr)
        return;
    Transform* transform = QueryTransform();
    if (dirty & kDirtyInstructionIndex)
        instruction->instructionIndex = handle.instructionIndex;
    if ((dirty & kDirtyMatrix) && transform != nullptr)
    {
        const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
        // The local-to-world matrix applies first, then the list's root matrix, so the result is
        // relative to the list's root.
        MultiplyMatrices4x4(list->rootMatrix, localToWorld, instruction->matrix);
    }
    if (dirty & kDirtyCull)
    {
        // Can run several times in one sync, for culling, for the mesh and again for the pop
        // instruction. It works from the stored share, so a repeat adds nothing.
        UpdateContributions();
        instruction->cull = m_Cull;
    }
    if (dirty & kDirtyMesh)
    {
        UpdateContributions();
        instruction->meshData.Reset(m_MeshData.Get());
        const SharedMeshData* data = m_MeshData.Get();
        const size_t n = data != nullptr ? std::min<size_t>(data->m_SubMeshes.size(), kMaxCanvasSubMeshes) : 0;
        // Entries past the mesh's own are overwritten with empty ones, so a smaller mesh leaves
        // none of the previous sub-meshes behind.
        for (size_t i = 0; i < size_t(kMaxCanvasSubMeshes); ++i)
            instruction->subMeshes[i] = i < n ? data->m_SubMeshes[i] : SubMesh();
        instruction->drawCount = ComputeDrawCount(pop);
    }
    if (dirty & kDirtyLocalBounds)
        instruction->localBounds = m_LocalBounds;
    if (dirty & kDirtyCanvasRect)
        UpdateInstructionCanvasBounds(*instruction);
    if (dirty & kDirtyClipping)
    {
        instruction->clipEnabled = m_ClipEnabled;
        instruction->clipRect = m_ClipRect;
    }
    if (dirty & kDirtyColor)
        instruction->color = m_Color;
    if (dirty & kDirtyGroupAlpha)
    {
        Transform* limit = list->owner != nullptr ? list->owner->QueryTransform() : nullptr;
        instruction->groupAlpha = ComputeGroupAlpha(transform, limit);
    }
    if (dirty & kDirtyMaterials)
    {
        const dynamic_array<int32_t>& materials = pop ? m_PopMaterials : m_Materials;
        for (size_t i = 0; i < size_t(kMaxCanvasSubMeshes); ++i)
            instruction->materialIDs[i] = i < materials.size() ? materials[i] : 0;
        // The draw count depends on both the mesh and the materials, and either bit can arrive
        // alone, so both branches compute it.
        instruction->drawCount = ComputeDrawCount(pop);
        instruction->textureID = m_TextureID;
        instruction->alphaTextureID = m_AlphaTextureID;
        instruction->texelInfo = m_TexelInfo;
        instruction->alpha8 = m_Alpha8;
    }
    instruction->contextInstanceID = GetGameObjectInstanceID();
    // The instruction's contents changed but the make-up of the list did not, so the batches are
    // flagged and not the instructions.
    if (list->owner != nullptr)
        list->owner->SetDirtyFlags(kCanvasBatchesDirty);
}

void CanvasRenderer::SyncInstructions()
{
    // Without an instruction the bits are kept, not dropped; RegisterInstruction queues the
    // renderer again and they are applied then.
    if (!m_Main.IsAttached() || m_Dirty == 0)
        return;
    GameObject* go = GetGameObjectPtr();
    // An inactive renderer also keeps its bits for later, unless one of them is meant to go
    // through regardless.
    if ((go == nullptr || !go->IsActive()) && (m_Dirty & kDirtyEvenWhenInactive) == 0)
        return;
    const uint16_t dirty = m_Dirty;
    SyncOne(m_Main, false, dirty);
    if (m_Pop.IsAttached())
        SyncOne(m_Pop, true, dirty);
    // Cleared after both instructions, since the pop one needs the same bits as the main one.
    m_Dirty = 0;
}

void CanvasRenderer::ProcessTransformChanges()
{
    // Parent changes go first, so that the move loop below judges a renderer by the canvas it now
    // belongs to.
    for (int32_t id : TakeChangedRenderers(gRendererParentSystem))
        if (CanvasRenderer* renderer = RendererByID(id))
        {
            renderer->FindCanvasAgain();
            if (renderer->m_Canvas == nullptr && !renderer->m_Main.IsAttached())
                renderer->MarkDirty(kDirtyMoved);
        }
    // A new sibling order affects the order of drawing, not the renderer's own data, so the list
    // is flagged and no dirty bits are raised.
    for (int32_t id : TakeChangedRenderers(gRendererSiblingSystem))
        if (CanvasRenderer* renderer = RendererByID(id))
            if (renderer->m_Main.list != nullptr)
                renderer->m_Main.list->flags |= kCanvasInstructionsDirty;
    for (int32_t id : TakeChangedRenderers(gRendererMoveSystem))
    {
        CanvasRenderer* renderer = RendererByID(id);
        if (renderer == nullptr)
            continue;
        Canvas* canvas = renderer->m_Canvas;
        // On a pixel-perfect canvas snapping depends on position, so a plain move is also
        // announced as a change of dimensions. World canvases are left out because they are not
        // snapped.
        if (canvas != nullptr && canvas->GetRenderMode() != WorldMode && canvas->GetPixelPerfect())
        {
            MessageData data;
            renderer->SendMessageAny(kOnRectTransformDimensionsChange, data);
            // A receiver of the message can destroy the renderer, so the pointer is fetched again
            // by ID before it is used.
            renderer = RendererByID(id);
            if (renderer == nullptr)
                continue;
        }
        renderer->MarkDirty(kDirtyMoved);
    }
}

// ---- Operations

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    MarkDirty(kDirtySetColor);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // The rectangle is compared only while clipping is on. Disabling keeps the old one, so
    // enabling again with the same rectangle still marks the change.
    if (m_ClipEnabled && m_ClipRect.x == rect.x && m_ClipRect.y == rect.y && m_ClipRect.width == rect.width &&
        m_ClipRect.height == rect.height)
        return;
    m_ClipEnabled = true;
    m_ClipRect = rect;
    MarkDirty(kDirtyRectClipping);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_ClipEnabled)
        return;
    m_ClipEnabled = false;
    MarkDirty(kDirtyRectClipping);
}

void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == m_HasPopInstruction)
        return;
    m_HasPopInstruction = value;
    // The pop instruction is an entry of its own in the list, so the canvas has to rebuild its
    // instructions; a sync of existing ones would not add or remove it.
    if (m_Canvas != nullptr)
        m_Canvas->SetDirtyFlags(kCanvasInstructionsDirty);
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    // Refused before the cast to size_t, which would turn -1 into a huge size.
    if (count < 0)
    {
        LogMaterialIndexError();
        return;
    }
    if (size_t(count) == m_Materials.size())
        return;
    // Growing fills the new slots with 0, the ID that stands for no material; shrinking drops
    // slots from the end.
    m_Materials.resize_initialized(size_t(count), 0);
    MarkDirty(kDirtyMaterialOps);
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    if (count < 0)
    {
        LogMaterialIndexError();
        return;
    }
    if (size_t(count) == m_PopMaterials.size())
        return;
    m_PopMaterials.resize_initialized(size_t(count), 0);
    MarkDirty(kDirtyMaterialOps);
}

void CanvasRenderer::SetMaterial(Object* material, int32_t index)
{
    // SetMaterialCount has to make room first: with a count of 2, indexes 0 and 1 are valid and 2
    // is logged and ignored.
    if (index < 0 || index >= GetMaterialCount())
    {
        LogMaterialIndexError();
        return;
    }
    const int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    if (m_Materials[size_t(index)] == id)
        return;
    m_Materials[size_t(index)] = id;
    MarkDirty(kDirtyMaterialOps);
}

void CanvasRenderer::SetPopMaterial(Object* material, int32_t index)
{
    if (index < 0 || index >= GetPopMaterialCount())
    {
        LogMaterialIndexError();
        return;
    }
    const int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    if (m_PopMaterials[size_t(index)] == id)
        return;
    m_PopMaterials[size_t(index)] = id;
    MarkDirty(kDirtyMaterialOps);
}

int32_t CanvasRenderer::GetMaterialID(int32_t index) const
{
    // Reading out of range gives 0 without an error, the same answer as for an empty slot.
    return index >= 0 && index < GetMaterialCount() ? m_Materials[size_t(index)] : 0;
}

int32_t CanvasRenderer::GetPopMaterialID(int32_t index) const
{
    return index >= 0 && index < GetPopMaterialCount() ? m_PopMaterials[size_t(index)] : 0;
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    int32_t id = 0;
    bool alpha8 = false;
    Vector4f texel(0.0f, 0.0f, 0.0f, 0.0f);
    if (texture != nullptr)
    {
        id = texture->GetTextureID().m_ID;
        texture->GetTexelSize(texel.x, texel.y);
        texel.z = float(texture->GetDataWidth());
        texel.w = float(texture->GetDataHeight());
        // The type is checked before the cast, because the format is read from a Texture2D;
        // textures of other types count as not alpha-only.
        alpha8 = texture->Is<Texture2D>() && static_cast<Texture2D*>(texture)->GetTextureFormat() == kAlpha8Format;
    }
    m_TexelInfo = texel;
    if (id == m_TextureID && alpha8 == m_Alpha8)
        return;
    m_TextureID = id;
    m_Alpha8 = alpha8;
    MarkDirty(kDirtyMaterialOps);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? texture->GetTextureID().m_ID : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    MarkDirty(kDirtyMaterialOps);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    // Mesh data and bounds are emptied first, so a null mesh leaves the renderer with nothing to
    // draw.
    m_MeshData.Reset(nullptr);
    m_LocalBounds = MinMaxAABB();
    if (mesh != nullptr)
    {
        m_MeshData.Adopt(mesh->AcquireSharedMeshData());
        m_LocalBounds = MinMaxAABB(mesh->GetLocalAABB());
        // Extra sub-meshes bring a warning, not a refusal: the mesh is kept, and the sync and the
        // counts stop at the cap.
        if (mesh->GetSubMeshCount() > uint32_t(kMaxCanvasSubMeshes))
        {
            const TextString text = FormatToString(kTooManySubMeshes, mesh->GetName(), kMaxCanvasSubMeshes);
            LogMessage(text.c_str(), 0, "", __LINE__, kLogWarning, mesh->GetInstanceID(), 0, mesh);
        }
    }
    MarkDirty(kDirtySetMesh);
}

void CanvasRenderer::Clear()
{
    // Resets the mesh, colour, main materials and both textures. Pop materials, clipping and
    // culling keep their values.
    SetMesh(nullptr);
    if (!(m_Color == ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)))
        m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    MarkDirty(kDirtyClear);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    MarkDirty(kDirtySetCull);
}

bool CanvasRenderer::GetHasMoved()
{
    // Changes are drained first so that a move made just before the call counts; this handles the
    // waiting changes of other renderers too. The answer stays true until a sync clears the bits.
    ProcessTransformChanges();
    return (m_Dirty & (kDirtyCanvasRect | kDirtyMatrix | kDirtyLocalBounds | kDirtyEvenWhenInactive)) != 0;
}
} // namespace UI
