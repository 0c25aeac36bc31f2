/*
 * Draws a sprite's mesh into the stencil buffer twice per mask, once counting up and once counting
 * down, so that what sorts between the two draws sees a raised stencil value. Range setters clamp
 * the bounds and pack them into two 64-bit sort entries. Linking to a sprite caches its pointer
 * and bounds. Node preparation copies an entry into each node and gives the node its own mesh and
 * buffer references, which the draw callback uses and the cleanup callback releases. The stencil
 * states and the mask material are shared by the masks and follow the device and class callbacks.
 */
#include "graphics/sprites/SpriteMask.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "core/math/Intersection.h"
#include "core/memory/PageAllocator.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxStates.h"
#include "gfx/mesh/MeshBuffers.h"
#include "gfx/mesh/SharedMeshData.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/SceneNode.h"
#include "graphics/sprites/SpriteRenderData.h"
#include "graphics/textures/Texture2D.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/TagManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "shaders/material/Material.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

namespace
{
// Instance ID of the shared material that ResetWithDefaults puts into slot 0.
int32_t gSpriteMaskMaterial = 0;

// Packs layer and order so that a plain unsigned compare sorts by layer first, then order. Both
// signed values are shifted to start at zero: layer 0 with order 0 gives 0x80008000, and layer -1
// with order 5 gives 0x7FFF8005, which sorts before it.
uint32_t MaskSortingKeyOf(int16_t layer, int16_t order)
{
    return (uint32_t(uint16_t(layer)) ^ 0x8000u) << 16 | ((uint32_t(int32_t(order) + 0x8000)) & 0xFFFFu);
}

// Hooks the mask type into the transform update, node preparation and device life cycle. The
// IsRegistered checks keep a repeated initialisation from adding a callback twice.
void SpriteMaskClassInitialize()
{
    GetRendererUpdateManager().RegisterRendererType(kSpriteMaskType, &UpdateSpriteMaskTransforms, &CreateRendererBatchJobData,
                                                    &CreateRendererSingleJobData, &ReleaseRendererJobData);
    RegisterRenderNodeCallbacks(kSpriteMaskType, &PrepareSpriteMaskRenderNodes, &PrepareSpriteMaskRenderNodesJob, nullptr,
                                nullptr);
    CallbackArray& graphicsReady = GlobalCallbacks::Get().initializedEngineGraphics;
    if (!graphicsReady.IsRegistered(&SpriteMask::InitializeGraphics))
        graphicsReady.Register(&SpriteMask::InitializeGraphics);
    if (!GetGfxDeviceInitializeCallbacks().IsRegistered(&SpriteMask::CreateStencilStates))
        GetGfxDeviceInitializeCallbacks().Register(&SpriteMask::CreateStencilStates);
    if (!GetGfxDeviceCleanupCallbacks().IsRegistered(&SpriteMask::ReleaseStencilStates))
        GetGfxDeviceCleanupCallbacks().Register(&SpriteMask::ReleaseStencilStates);
    // A device made before the class was initialised has missed its list.
    SpriteMask::CreateStencilStates();
}

void SpriteMaskClassCleanup()
{
    // The callbacks go first, so none of them can make states or a material again after the class
    // has let go of its own.
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&SpriteMask::InitializeGraphics);
    GetGfxDeviceInitializeCallbacks().Unregister(&SpriteMask::CreateStencilStates);
    GetGfxDeviceCleanupCallbacks().Unregister(&SpriteMask::ReleaseStencilStates);
    // The next device, or the class initialised again, makes its own.
    SpriteMask::ReleaseStencilStates();
    UnregisterRenderNodeCallbacks(kSpriteMaskType);
    // Asks only for an existing manager, so cleanup does not create one just to unregister from
    // it.
    if (RendererUpdateManager* manager = GetRendererUpdateManagerIfCreated())
        manager->UnregisterRendererType(kSpriteMaskType);
    gSpriteMaskMaterial = 0;
}

const SpriteMaskNodeData* MaskRecordOf(const RenderNode& node)
{
    return static_cast<const SpriteMaskNodeData*>(node.customData);
}

// The record and callbacks of a node already filled from the renderer; the mesh reference the
// caller took passes to the record.
void FillMaskRenderNode(RenderNode& node, PageBuffer& scratch, const SpriteMask& mask, SpriteRenderData& renderData,
                        SharedMeshData* mesh, bool increment)
{
    node.DisableProbes();
    // The record is built in place in scratch memory and is never deleted; its two references are
    // given back by CleanupSpriteMaskRenderNode, so that callback must be set on each node filled
    // here.
    SpriteMaskNodeData* record = new (scratch.Allocate(sizeof(SpriteMaskNodeData))) SpriteMaskNodeData();
    record->buffers = renderData.AcquireBuffers();
    record->mesh = mesh;
    record->increment = increment;
    // Entry 0 is the back bound and belongs to the incrementing draw, entry 1 the front bound and
    // the decrementing one. The low half of an entry is the layer and order key, the high half the
    // sorting group word.
    const uint64_t entry = mask.GetSortEntry(increment ? 0 : 1);
    node.sortingKey = uint32_t(entry);
    node.sortingGroupKey = uint32_t(entry >> 32);
    node.customData = record;
    node.drawCallback = &DrawSpriteMaskRenderNode;
    node.customDrawCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = &CleanupSpriteMaskRenderNode;
    node.batchKey = 0;
}

// The sprite's mesh when it can be drawn (one submesh with indices and vertices), with one
// reference taken; null otherwise.
SharedMeshData* AcquireDrawableMaskMesh(SpriteRenderData& renderData)
{
    SharedMeshData* mesh = renderData.AcquireData();
    if (mesh == nullptr)
        return nullptr;
    if (mesh->m_SubMeshes.size() != 1 || mesh->GetIndexCount() == 0 || mesh->GetVertexData().GetVertexCount() == 0)
    {
        // The reference came with AcquireData, so a rejected mesh has to give it back here; the
        // caller sees only null.
        mesh->Release();
        return nullptr;
    }
    return mesh;
}
} // namespace

void SpriteMask::RegisterClass()
{
    RegisterObjectClass<SpriteMask>(ObjectClassDescription{"SpriteMask", "", kSpriteMaskClassID, false, true,
                                                           &SpriteMaskClassInitialize, nullptr, &SpriteMaskClassCleanup});
}

SpriteMask::SpriteMask(MemLabelId label, ObjectCreationMode mode) : Renderer(kSpriteMaskType, label, mode)
{
    // An empty box at the origin stands until UpdateCachedSprite takes the bounds of a sprite.
    m_TransformInfo.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

SpriteMask::~SpriteMask() = default;

void SpriteMask::MainThreadCleanup()
{
    // Leaves the sprite's user list before the base cleanup, so the sprite cannot call back into a
    // mask that is going away.
    m_Node.RemoveFromList();
    m_CachedSprite = nullptr;
    Super::MainThreadCleanup();
}

void SpriteMask::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & 0x20) == 0)
    {
        UpdateMaskProperties();
        UpdateCachedSprite(true);
    }
}

void SpriteMask::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded values may lie outside the range: a cutoff of 1.5 becomes 1, one of -0.5 becomes 0.
    m_MaskAlphaCutoff = std::clamp(m_MaskAlphaCutoff, 0.0f, 1.0f);
    ClampBackBound();
}

void SpriteMask::Reset()
{
    Super::Reset();
    m_Sprite.SetInstanceID(0);
    m_MaskAlphaCutoff = 0.2f;
    m_Node.RemoveFromList();
    m_CachedSprite = nullptr;
}

void SpriteMask::ResetWithDefaults()
{
    Super::ResetWithDefaults(); // one material slot
    SetMaterialCount(1);
    SetMaterialAt(0, gSpriteMaskMaterial);
    // The flag is cleared before the bounds are set, so the setters below already compute the sort
    // keys for the unrestricted range.
    if (m_IsCustomRangeActive)
    {
        m_IsCustomRangeActive = false;
        SortingDataChanged();
    }
    const TagManager* tags = GetTagManager();
    // Without a tag manager the layer ID falls back to 0, the one ID SetRangeLayerID accepts in
    // that case.
    const int32_t defaultLayer = tags != nullptr ? int32_t(tags->GetSortingLayerUniqueIDFromName("Default")) : 0;
    // The front bound is set before the back one because each setter clamps the back to the front.
    // With the front still at order -5 in the same layer, a back order of 0 would be pulled down
    // to -5 and stay there.
    SetRangeLayerID(true, defaultLayer);
    SetRangeOrder(true, 0);
    SetRangeLayerID(false, defaultLayer);
    SetRangeOrder(false, 0);
}

// Keeps the back bound at or below the front bound, comparing layers first and orders only within
// one layer. With the front at layer 2, order 5, a back of layer 3, order 9 becomes layer 2, order
// 5, while layer 1, order 9 stays as it is. The front never moves.
void SpriteMask::ClampBackBound()
{
    m_BackSortingLayer = std::min(m_FrontSortingLayer, m_BackSortingLayer);
    if (m_BackSortingLayer == m_FrontSortingLayer)
        m_BackSortingOrder = std::min(m_FrontSortingOrder, m_BackSortingOrder);
}

void SpriteMask::SortingDataChanged()
{
    Super::SortingDataChanged();
    ClampBackBound();
    uint32_t back = 0;
    uint32_t front = 0xFFFFFFFFu;
    if (m_IsCustomRangeActive)
    {
        back = MaskSortingKeyOf(m_BackSortingLayer, m_BackSortingOrder);
        front = MaskSortingKeyOf(m_FrontSortingLayer, m_FrontSortingOrder);
    }
    // Only the low half is replaced; the group ID and group order in the high half are set
    // separately and must survive a change of range.
    m_SortEntries[0] = (m_SortEntries[0] & 0xFFFFFFFF00000000ull) | back;
    m_SortEntries[1] = (m_SortEntries[1] & 0xFFFFFFFF00000000ull) | front;
}

void SpriteMask::SetCustomRangeActive(bool active)
{
    m_IsCustomRangeActive = active;
    SortingDataChanged();
}

// Takes a unique ID but stores the layer's sorting value, since that is what the keys compare. A
// refused ID leaves the bound and the sort entries untouched.
void SpriteMask::SetRangeLayerID(bool front, int32_t uniqueID)
{
    const TagManager* tags = GetTagManager();
    const bool valid = tags != nullptr ? tags->IsSortingLayerUniqueIDValid(uint32_t(uniqueID)) : uniqueID == 0;
    if (!valid)
    {
        char text[256];
        std::snprintf(text, sizeof(text), kInvalidMaskLayerIDMessage, uniqueID, front ? 1 : 0);
        LogMessage(text, 0, "", __LINE__, kLogError, GetInstanceID());
        return;
    }
    const int16_t value = int16_t(tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(uint32_t(uniqueID)) : 0);
    (front ? m_FrontSortingLayer : m_BackSortingLayer) = value;
    ClampBackBound();
    SortingDataChanged();
}

// Lowering the front order can drag the back order down with it, and raising it again does not
// bring the back up: with both at 4, a front of 1 makes the back 1, and a later front of 6 leaves
// it at 1.
void SpriteMask::SetRangeOrder(bool front, int16_t order)
{
    int16_t& stored = front ? m_FrontSortingOrder : m_BackSortingOrder;
    if (stored == order)
        return;
    stored = order;
    ClampBackBound();
    SortingDataChanged();
}

// The high half of an entry holds a 20-bit group ID above a 12-bit order within the group. ID 5
// with order 3 is the word 0x5003. Masking the index with 1 keeps it inside the two-element array.
uint32_t SpriteMask::GetSortEntryGroupID(int32_t entry) const
{
    return uint32_t(m_SortEntries[entry & 1] >> 32) >> 12;
}

void SpriteMask::SetSortEntryGroupID(int32_t entry, uint32_t id)
{
    // The order bits are kept, and ID bits beyond the lowest 20 are shifted out.
    const uint32_t word = (uint32_t(m_SortEntries[entry & 1] >> 32) & 0xFFFu) | (id << 12);
    m_SortEntries[entry & 1] = (m_SortEntries[entry & 1] & 0xFFFFFFFFull) | (uint64_t(word) << 32);
}

uint32_t SpriteMask::GetSortEntryGroupOrder(int32_t entry) const
{
    return uint32_t(m_SortEntries[entry & 1] >> 32) & 0xFFFu;
}

void SpriteMask::SetSortEntryGroupOrder(int32_t entry, uint32_t order)
{
    // The order is cut to 12 bits so that it cannot spill into the group ID: 0x1001 is stored as
    // 1.
    const uint32_t word = (uint32_t(m_SortEntries[entry & 1] >> 32) & ~0xFFFu) | (order & 0xFFFu);
    m_SortEntries[entry & 1] = (m_SortEntries[entry & 1] & 0xFFFFFFFFull) | (uint64_t(word) << 32);
}

uint64_t SpriteMask::GetSortEntry(int32_t entry) const
{
    return m_SortEntries[entry & 1];
}

void SpriteMask::SetSortEntry(int32_t entry, uint64_t value)
{
    m_SortEntries[entry & 1] = value;
}

void SpriteMask::OnSpriteChanged()
{
    UpdateMaskProperties();
    UpdateCachedSprite(true);
}

// Moves the mask from the old sprite's user list to the new one's. The cached pointer is what node
// preparation draws from, so it has to change together with the list link.
void SpriteMask::UpdateCachedSprite(bool updateBounds)
{
    Sprite* sprite = ResolveReferenceAs<Sprite>(m_Sprite.GetInstanceID(), false);
    // An unchanged sprite counts as done only while the link still stands; if the node has dropped
    // out of the list, the mask takes the bounds and links itself again. On this early return the
    // bounds are not read.
    if (sprite == m_CachedSprite && (sprite == nullptr || m_Node.IsInList()))
        return;
    m_CachedSprite = sprite;
    m_Node.RemoveFromList();
    if (updateBounds)
    {
        m_TransformInfo.localBounds = GetSpriteBounds();
        // World bounds are derived from the local box in the transform update, so a new box has to
        // mark the transform data stale.
        MarkTransformDataStale();
    }
    if (sprite != nullptr)
        sprite->AddUserFirst(*this);
}

AABB SpriteMask::GetSpriteBounds() const
{
    const Sprite* sprite = ResolveReferenceAs<Sprite>(m_Sprite.GetInstanceID(), false);
    if (sprite == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return sprite->GetBounds(Vector2f(0.0f, 0.0f), false, false);
}

void SpriteMask::ReleasePropertySheet()
{
    Super::ReleasePropertySheet();
    UpdateMaskProperties();
}

// Writes the values the mask shader reads. SetAlphaCutoff only stores its number, so a new cutoff
// reaches the sheet when this runs again. With no sprite the sheet is left as it was.
void SpriteMask::UpdateMaskProperties()
{
    const Sprite* sprite = ResolveReferenceAs<Sprite>(m_Sprite.GetInstanceID(), false);
    if (sprite == nullptr)
        return;
    // Interned once, under the thread-safe static initialisation.
    static const FastPropertyName mainTex = [] {
        FastPropertyName name;
        name.Init("_MainTex");
        return name;
    }();
    static const FastPropertyName cutoff = [] {
        FastPropertyName name;
        name.Init("_Cutoff");
        return name;
    }();
    ShaderPropertySheet& sheet = GetUniquePropertySheet();
    sheet.Reserve(2);
    const Texture2D* texture = sprite->GetRenderData().GetTexture();
    sheet.SetTextureFromID(mainTex.index, texture != nullptr ? texture->GetTextureID() : TextureID(), kTexDim2D, 0);
    sheet.SetFloat(cutoff.index, m_MaskAlphaCutoff);
    // Comes last, so the hash takes in both values just written.
    sheet.ComputeHash();
}

int32_t SpriteMask::AddAsRenderNode(RenderNode* nodes, const RenderNodeQueueEntry& entry)
{
    if (m_CachedSprite == nullptr || entry.scratch == nullptr)
        return -1;
    m_CachedSprite->PrepareRenderData(true);
    SpriteRenderData& renderData = m_CachedSprite->GetRenderData();
    // From here the mesh reference is held by this method: it is released if the base class yields
    // no node, and otherwise passes to the node's record.
    SharedMeshData* mesh = AcquireDrawableMaskMesh(renderData);
    if (mesh == nullptr)
        return -1;
    const int32_t index = BaseRenderer::AddAsRenderNode(nodes, entry);
    if (index < 0)
    {
        mesh->Release();
        return index;
    }
    FillMaskRenderNode(nodes[index], *entry.scratch, *this, renderData, mesh, false);
    return index;
}

int32_t SpriteMask::GetMaskMaterial()
{
    return gSpriteMaskMaterial;
}

// Falls back to the error shader when the mask shader is not found. With no shader at all, or no
// material made, the stored ID becomes 0.
void SpriteMask::CreateMaskMaterial()
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kSpriteMaskShaderName) : nullptr;
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kSpriteMaskMaterialHideFlags) : nullptr;
    gSpriteMaskMaterial = material != nullptr ? material->GetInstanceID() : 0;
}

namespace
{
// Increment, then decrement.
const DeviceStencilState* gMaskStencilStates[2] = {nullptr, nullptr};
} // namespace

void SpriteMask::InitializeGraphics()
{
    CreateStencilStates();
    CreateMaskMaterial();
}

// May run from class initialisation, graphics start-up and the device's own list in any order:
// without a device it does nothing, and a state already held is kept.
void SpriteMask::CreateStencilStates()
{
    if (!IsGfxDevice())
        return;
    for (int i = 0; i < 2; ++i)
    {
        if (gMaskStencilStates[i] != nullptr)
            continue;
        GfxStencilState state;
        state.stencilEnable = true;
        state.readMask = 0xFF;
        state.writeMask = 0xFF;
        // Always passes; increments (3) or decrements (4), saturating; keeps otherwise.
        state.front = GfxStencilFace{8, uint8_t(i == 0 ? 3 : 4), 0, 0};
        // Back faces count exactly like front faces, so the winding of a triangle does not change
        // the result.
        state.back = state.front;
        gMaskStencilStates[i] = GetGfxDevice().CreateStencilState(state);
    }
}

void SpriteMask::ReleaseStencilStates()
{
    // Clearing the pointers is what lets CreateStencilStates make new ones for the next device, as
    // it skips entries that are not null.
    gMaskStencilStates[0] = nullptr;
    gMaskStencilStates[1] = nullptr;
}

const DeviceStencilState* SpriteMask::GetStencilState(bool increment) { return gMaskStencilStates[increment ? 0 : 1]; }

// The sort entries are not transferred; they are derived from the bounds and the range flag by
// SortingDataChanged.
template<class TransferFunction>
void SpriteMask::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_MaskAlphaCutoff, "m_MaskAlphaCutoff");
    transfer.Transfer(m_FrontSortingLayer, "m_FrontSortingLayer", 1);
    transfer.Transfer(m_BackSortingLayer, "m_BackSortingLayer", 1);
    transfer.Transfer(m_FrontSortingOrder, "m_FrontSortingOrder", 1);
    transfer.Transfer(m_BackSortingOrder, "m_BackSortingOrder", 1);
    transfer.Transfer(m_IsCustomRangeActive, "m_IsCustomRangeActive", 0x800000);
    transfer.Align();
}

TOLVA_INSTANTIATE_OBJECT_TRANSFER(SpriteMask)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(SpriteMask)

// ---- Nodes

void PrepareSpriteMaskRenderNodes(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run)
{
    PageBuffer& scratch = queue.GetMainThreadScratch();
    for (int32_t i = 0; i < run.count; ++i)
    {
        const SceneNode& sceneNode = *run.records[i].sceneNode;
        // The type test also makes the downcast below valid. A record without a renderer or of
        // another type ends the loop, while a mask awaiting removal is merely skipped.
        if (sceneNode.renderer == nullptr || sceneNode.renderer->GetRendererType() != kSpriteMaskType)
            break;
        if (sceneNode.IsRemovalPending())
            continue;
        SpriteMask& mask = *static_cast<SpriteMask*>(static_cast<Renderer*>(sceneNode.renderer));
        Sprite* sprite = mask.GetCachedSprite();
        if (sprite == nullptr)
            continue;
        sprite->PrepareRenderData(true);
        SpriteRenderData& renderData = sprite->GetRenderData();
        // Both draws get a node of their own, each with its own mesh and buffer references,
        // because each node is cleaned up separately.
        for (bool increment : {true, false})
        {
            // A mesh that cannot be drawn makes no node (for either draw).
            SharedMeshData* mesh = AcquireDrawableMaskMesh(renderData);
            if (mesh == nullptr)
                break;
            const int32_t index = queue.ReserveNextNode();
            RenderNode& node = queue.GetNode(index);
            RenderNodeQueueEntry entry;
            entry.renderer = &mask;
            BaseRenderer::FillRenderNode(mask, entry, node, 0.0f);
            // The general fields and materials are filled first; FillMaskRenderNode then replaces
            // the sorting keys and callbacks with those of the mask, and the commit follows once
            // the node is complete.
            BaseRenderer::FillRenderNodeMaterials(mask, scratch, node);
            FillMaskRenderNode(node, scratch, mask, renderData, mesh, increment);
            queue.CommitNextNode();
        }
    }
}

void PrepareSpriteMaskRenderNodesJob(RenderNodeJobContext& job, const SceneNode* sourceNodes, const int32_t* visible,
                                     int32_t count, void*)
{
    // Masks upload their sprite's buffers: they are prepared on the main thread.
    for (int32_t i = 0; i < count; ++i)
    {
        // The visible list holds indices into the source nodes, not the nodes themselves.
        const SceneNode& sceneNode = sourceNodes[visible[i]];
        if (sceneNode.renderer == nullptr || sceneNode.IsRemovalPending())
            continue;
        const SpriteMask& mask = *static_cast<const SpriteMask*>(static_cast<const Renderer*>(sceneNode.renderer));
        if (mask.GetCachedSprite() != nullptr)
            job.RecordForMainThread(kSpriteMaskType, sceneNode);
    }
}

// Returns before touching the device state when the record lacks its mesh or buffers, or when no
// draw buffers can be filled for the given channels.
void DrawSpriteMaskRenderNode(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t)
{
    const RenderNode& node = nodes[nodeIndex];
    const SpriteMaskNodeData* record = MaskRecordOf(node);
    if (record == nullptr || record->mesh == nullptr || record->buffers == nullptr || !IsGfxDevice())
        return;
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    if (!FillSpriteDrawBuffers(*record->mesh, *record->buffers, uint32_t(channels), buffers, range, 1))
        return;
    GfxDevice& device = GetGfxDevice();
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesCopied(*node.customProperties);
    // The reference value of 0 has no effect, since the test passes regardless and counting up or
    // down does not write the reference.
    device.SetStencilState(SpriteMask::GetStencilState(record->increment), 0);
    device.DrawBuffers(buffers.indexBuffer, kGfxIndexFormat16, buffers.streams, buffers.streamCount, &range, 1,
                       buffers.vertexDeclaration);
}

void CleanupSpriteMaskRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(int32_t(nodeIndex));
    SpriteMaskNodeData* record = static_cast<SpriteMaskNodeData*>(node.customData);
    if (record == nullptr)
        return;
    if (record->mesh != nullptr)
        record->mesh->Release();
    if (record->buffers != nullptr)
        record->buffers->Release();
    // Nulling both pointers makes a second cleanup of the same node release nothing. The record
    // itself stays in the scratch memory.
    record->mesh = nullptr;
    record->buffers = nullptr;
}

void UpdateSpriteMaskTransforms(RendererUpdateJobData* data, uint32_t, const TransformAccess* transforms, uint64_t,
                                uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->transforms[transforms[i].index];
        GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        SpriteMask* mask = go != nullptr ? go->QueryComponent<SpriteMask>() : nullptr;
        if (mask == nullptr)
            continue;
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
        RendererTransformInfo& info = mask->GetWritableTransformInfo();
        info.transformType = transform->GetTransformType();
        // The previous matrix moves on once per frame. If a mask moves twice in one frame, the
        // first update saves the last frame's matrix and the second leaves it alone. A stamp of -1
        // means no update yet, so previous and current start equal and show no motion.
        if (mask->GetTransformFrameStamp() != data->frameIndex)
        {
            info.previousWorldMatrix = mask->GetTransformFrameStamp() == -1 ? matrix : info.worldMatrix;
            mask->SetTransformFrameStamp(data->frameIndex);
        }
        info.worldMatrix = matrix;
        AABB bounds;
        TransformAABB(info.localBounds, matrix, bounds);
        info.worldBounds = bounds;
        // The world box is stored twice, in the renderer's own info and in the update job's
        // bounds, looked up by scene handle; the two must agree.
        data->BoundsOf(mask->GetSceneHandle()) = bounds;
    }
}
