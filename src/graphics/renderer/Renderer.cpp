/*
 * Implements the state of a drawable component and keeps it in step with the renderer scene.
 * Setters store a value first and then refresh what depends on it: scene membership, node flags,
 * the sorting key or the transform data. Loading writes the fields directly, so waking afterwards
 * refreshes the scene state as a whole. For drawing, the material slots, held as instance IDs, are
 * resolved into render node entries, on the main thread or in a job that hands unfinished work
 * back. Class post-initialisation also makes one shared identity transform, the fallback for
 * statically batched renderers whose root is gone.
 */
#include "graphics/renderer/Renderer.h"

#include "core/threads/ThreadId.h"

#include <cmath>

#include "core/logging/Log.h"
#include "core/memory/PageAllocator.h"
#include "core/threads/ThreadId.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/renderer/RendererAnimationBinding.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/scene/RendererScene.h"
#include "objects/gameobject/GameObject.h"
#include "objects/gameobject/GameObjectTransfer.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/TagManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "shaders/material/SharedMaterialData.h"

MessageIdentifier kOnBecameVisible("OnBecameVisible", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", MessageIdentifier::kSendToScripts);
// A supported-mask message: game objects track whether a component receives it, which the
// renderer's scene node mirrors so culling calls it only where someone listens.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject",
                                      MessageIdentifier::kSendToScripts | MessageIdentifier::kSendToEnabledScriptsOnly |
                                          MessageIdentifier::kSupportedMessage);

namespace
{
// The sorting-layer rules of the tag manager; without one only the default layer (ID 0,
// value 0) exists.
bool IsSortingLayerIDValid(int32_t id)
{
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->IsSortingLayerUniqueIDValid(uint32_t(id)) : id == 0;
}
// The unique ID names a layer, while the value is what goes into the sorting key. The renderer
// sorts by the value, so the helpers here convert in both directions.
int32_t SortingLayerValueFromID(int32_t id)
{
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(uint32_t(id)) : 0;
}
int32_t SortingLayerIDFromName(const std::string& name)
{
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? int32_t(tags->GetSortingLayerUniqueIDFromName(name)) : 0;
}
int32_t SortingLayerIDFromValue(int32_t value)
{
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? int32_t(tags->GetSortingLayerUniqueIDFromValue(value)) : 0;
}

// The six packed settings as one byte each in serialized data.
struct PackedField
{
    // Position of the field's lowest bit in the packed settings, and below it the number of bits
    // it takes.
    uint32_t shift;
    uint32_t width;
};
constexpr PackedField kCastShadowsField{kRendererShadowCastingShift, 2};
constexpr PackedField kReceiveShadowsField{8, 1};
constexpr PackedField kDynamicOccludeeField{18, 1};
constexpr PackedField kMotionVectorsField{kRendererMotionVectorShift, 2};
constexpr PackedField kLightProbeUsageField{kRendererLightProbeUsageShift, 2};
constexpr PackedField kReflectionProbeUsageField{kRendererReflectionProbeUsageShift, 2};

// Moves one packed setting through a byte of its own. The byte starts with the current bits, so a
// transfer that leaves it untouched keeps the setting. With a width of 2 the mask is 3: a stored 5
// is read as 1, and the neighbouring settings in the word stay as they were.
template<class TransferFunction>
void TransferPackedByte(TransferFunction& transfer, uint32_t& packed, const PackedField& field, const char* name, uint32_t meta)
{
    const uint32_t mask = (1u << field.width) - 1u;
    uint8_t value = uint8_t((packed >> field.shift) & mask);
    transfer.Transfer(value, name, meta);
    // Readers keep only the field's width of the stored byte.
    if constexpr (TransferFunction::kIsReading)
        packed = (packed & ~(mask << field.shift)) | ((uint32_t(value) & mask) << field.shift);
}

// The transform is held by pointer for quick access; its game object is held by instance ID, so
// clean-up can look up whether it still exists.
Transform* gInternalIdentityTransform = nullptr;
int32_t gInternalIdentityGameObject = 0;
} // namespace

// ---------------------------------------------------------------------------------------
// Construction and the object slots.
void Renderer::RegisterClass()
{
    RegisterObjectClass<Renderer>(ObjectClassDescription{"Renderer", "", kRendererClassID, true, false, &RendererClassInitialize,
                                                         &RendererClassPostInitialize, &RendererClassCleanup});
}

Renderer::Renderer(int32_t rendererType, MemLabelId label, ObjectCreationMode mode)
    : Tolva::Component(label, mode), BaseRenderer(rendererType), m_Materials(label)
{
    // Motion vectors, reflection probes and light probes: mode 1 each.
    m_PackedSettings &= ~(kRendererMotionVectorMask | kRendererReflectionProbeUsageMask | kRendererLightProbeUsageMask);
    // The fields were cleared above because OR alone would mix modes: a 2 already there combined
    // with 1 would give 3.
    m_PackedSettings |= (1u << kRendererMotionVectorShift) | (1u << kRendererReflectionProbeUsageShift) |
                        (1u << kRendererLightProbeUsageShift);
}

Renderer::~Renderer()
{
    // Normally left in MainThreadCleanup; a renderer deleted without it leaves no pointer in
    // the scene.
    if (m_SceneHandle != -1)
    {
        // The derived parts are already destroyed here and a virtual call would reach only this
        // class's own version, so the scene is told directly instead of through RemoveFromScene.
        // The lookup does not create a scene just to leave it.
        if (RendererScene* scene = GetRendererSceneIfCreated())
            scene->RemoveRenderer(m_SceneHandle);
        m_SceneHandle = -1;
    }
}

void Renderer::MainThreadCleanup()
{
    // A renderer destroyed while in the scene (or queued for it) leaves it first.
    if (m_SceneHandle != -1)
        RemoveFromScene();
    else if (RendererScene* scene = GetRendererSceneIfCreated())
        scene->RemovePendingAddition(this);
    // Comes after leaving the scene, so that RemoveFromScene still works on a component that has
    // not been cleaned up.
    Super::MainThreadCleanup();
}

void Renderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Transfer writes the enabled switch, the shadow mode and the sorting values straight into the
    // fields, bypassing the setters. This brings the node and the sorting key into line with them,
    // once the base class has finished waking.
    RefreshSceneState();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // The material slots and the batch range are read independently of each other, so loaded data
    // can name more batched submeshes than there are slots.
    const uint16_t count = uint16_t(m_Materials.size());
    if (m_StaticBatchSubMeshCount > count)
        m_StaticBatchSubMeshCount = count;
}

void Renderer::ResetWithDefaults()
{
    Super::ResetWithDefaults();
    SetMaterialCount(1);
}

void Renderer::SetEnabled(bool enabled)
{
    // Stored before the update, which decides from the switches whether the renderer should have a
    // node. The same order holds in SetRenderingAllowed.
    m_Enabled = enabled ? 1 : 0;
    UpdateSceneMembership();
}

void Renderer::SetRenderingAllowed(bool allowed)
{
    m_RenderingAllowed = allowed ? 1 : 0;
    UpdateSceneMembership();
}

int32_t Renderer::GetLayer() const { return m_GameObject != nullptr ? int32_t(m_GameObject->GetLayer()) : 0; }

// Must run before a new world matrix is stored; afterwards both matrices would be equal and the
// movement between them lost.
void Renderer::UpdatePreviousMatrix() { m_TransformInfo.previousWorldMatrix = m_TransformInfo.worldMatrix; }

// ---------------------------------------------------------------------------------------
// Visibility.
void Renderer::BecameVisible()
{
    // Set before anyone is told, so handlers that ask already see the renderer as visible.
    m_PackedSettings |= kRendererVisible;
    // Taken before the event, since a handler may destroy the renderer; after that no member may
    // be read, and the saved ID with the address is what the check needs.
    const int32_t id = GetInstanceID();
    InvokeEvent(kBecameVisibleEvent);
    if (!IsObjectAlive(id, this))
        return;
    MessageData data;
    SendMessageAny(kOnBecameVisible, data);
}

void Renderer::BecameInvisible()
{
    // The bit is cleared first for the same reason as in BecameVisible, but here the message goes
    // out before the event, so the event is raised only for a renderer that survived its
    // receivers.
    m_PackedSettings &= ~kRendererVisible;
    const int32_t id = GetInstanceID();
    MessageData data;
    SendMessageAny(kOnBecameInvisible, data);
    // A receiver may have destroyed the renderer.
    if (!IsObjectAlive(id, this))
        return;
    InvokeEvent(kBecameInvisibleEvent);
}

// ---------------------------------------------------------------------------------------
// Materials.
int32_t Renderer::GetMaterial(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_Materials.size())
        return 0;
    return m_Materials[size_t(index)].GetInstanceID();
}

// Growing from 1 slot to 3 leaves slot 0 alone and empties slots 1 and 2. Shrinking to 2 with a
// batch count of 4 lowers that count to 2. A negative count is taken as 0, and an unchanged count
// returns before anything is marked stale.
void Renderer::SetMaterialCount(int32_t count)
{
    if (count < 0)
        count = 0;
    if (size_t(count) == m_Materials.size())
        return;
    const size_t old = m_Materials.size();
    m_Materials.resize_uninitialized(size_t(count));
    // The resize leaves new slots with undefined contents, so each must be set to 0 before it can
    // be read as an ID.
    for (size_t i = old; i < size_t(count); ++i)
        m_Materials[i].SetInstanceID(0);
    if (m_StaticBatchSubMeshCount > uint16_t(count))
        m_StaticBatchSubMeshCount = uint16_t(count);
    if (m_SceneHandle != -1)
        MarkTransformDataStale();
}

void Renderer::SetMaterialAt(int32_t index, int32_t materialInstanceID)
{
    if (index < 0 || size_t(index) >= m_Materials.size())
    {
        LogMessageFormat(kLogError, __LINE__, "Material index %d is out of range: the renderer has %d material slots.",
                         index, int32_t(m_Materials.size()));
        return;
    }
    // Only the ID is stored, without looking at the object behind it. An ID that does not lead to
    // a material shows up later, when FillRenderNodeMaterials returns false.
    m_Materials[size_t(index)].SetInstanceID(materialInstanceID);
}

// With a first submesh of 10 and a batch count of 3, index 1 gives 11, while index 5 is held at
// the last batched submesh, 12. A batch count of 0 means no upper limit: the index is simply added
// to the first submesh.
int32_t Renderer::GetSubsetIndex(int32_t index) const
{
    if (m_StaticBatchSubMeshCount != 0 && index >= int32_t(m_StaticBatchSubMeshCount))
        return int32_t(m_StaticBatchFirstSubMesh) + int32_t(m_StaticBatchSubMeshCount) - 1;
    return int32_t(m_StaticBatchFirstSubMesh) + index;
}

Material* Renderer::GetInstantiatedMaterial(int32_t index, uint32_t flags)
{
    if (index < 0)
    {
        LogMessageFormat(kLogError, __LINE__, "Material index %d is out of range: the renderer has %d material slots.",
                         index, int32_t(m_Materials.size()));
        return nullptr;
    }
    const bool inRange = size_t(index) < m_Materials.size();
    // An index past the last slot is allowed and has no source, as has a slot whose ID does not
    // resolve to a material.
    Material* source = inRange ? dynamic_instanceID_cast<Material>(m_Materials[size_t(index)].GetInstanceID()) : nullptr;
    // Saved because the renderer may no longer exist when the call below returns; the slots are
    // then left untouched and the material is still returned.
    const int32_t id = GetInstanceID();
    Material* result = Material::GetInstantiatedMaterial(source, *this, flags);
    if (result == nullptr || !IsObjectAlive(id, this))
        return result;
    // The slot already holds this very material, so there is nothing to store.
    if (inRange && result == source)
        return result;
    // Growing waits until a material exists, so a failed request does not change the slots. Index
    // 2 on a renderer with one slot makes three, with slot 1 empty.
    if (size_t(index) >= m_Materials.size())
        SetMaterialCount(index + 1);
    m_Materials[size_t(index)].SetInstanceID(result->GetInstanceID());
    return result;
}

void Renderer::SetSharedMaterialForScript(int32_t materialInstanceID)
{
    if (m_Materials.empty())
        SetMaterialCount(1);
    SetMaterialAt(0, materialInstanceID);
}

// Copy on write: a sheet is written in place only while this renderer holds the sole reference.
// Ask for it again before each round of writes instead of keeping the result, because a render
// node may have taken a reference in between and would see the change.
ShaderPropertySheet& Renderer::GetUniquePropertySheet()
{
    if (m_PropertyBlock == nullptr)
    {
        m_PropertyBlock = ShaderPropertySheet::Create(kMemShader);
    }
    else if (m_PropertyBlock->GetRefCount() != 1)
    {
        // Shared with render nodes in flight: they keep the old sheet, the renderer writes a
        // copy with the same values.
        ShaderPropertySheet* copy = ShaderPropertySheet::Create(kMemShader);
        copy->CopyFrom(*m_PropertyBlock);
        // Gives up only this renderer's reference; the other holders keep the old sheet alive.
        m_PropertyBlock->Release();
        m_PropertyBlock = copy;
    }
    return *m_PropertyBlock;
}

void Renderer::ReleasePropertySheet() { SetPropertyBlock(nullptr); }

bool Renderer::FillRenderNodeMaterials(const Renderer& renderer, PageBuffer& scratch, RenderNode& node)
{
    return FillRenderNodeMaterials(renderer, scratch, node, kRendererMaterialFillMainThread);
}

// Resolves each slot's instance ID to shared material data and lists it in the node. False means
// the node is not ready to draw, whether from a failed allocation, a material that is not loaded
// or, in a job, data still to be built. A renderer without slots succeeds with an empty list.
bool Renderer::FillRenderNodeMaterials(const Renderer& renderer, PageBuffer& scratch, RenderNode& node, RendererMaterialFill fill)
{
    // The only difference between the two modes for a loaded material: a job takes shared data
    // that is already built, the main thread may build it.
    const auto acquire = [fill](Material& material) {
        return fill == kRendererMaterialFillJob ? material.AcquireSharedMaterialDataIfReady() : material.AcquireSharedMaterialData();
    };
    const int32_t count = renderer.GetMaterialCount();
    node.materialCount = 0;
    node.materials = nullptr;
    if (count <= 0)
        return true;
    // The array lives in the page buffer, so it is not freed here and must not be used beyond that
    // buffer's life.
    RenderNodeMaterial* entries = static_cast<RenderNodeMaterial*>(scratch.Allocate(sizeof(RenderNodeMaterial) * size_t(count)));
    if (entries == nullptr)
        return false;
    // Every entry gets a defined value before the node points at the array. If a later slot fails,
    // the node still lists the full count: the entries filled so far keep their acquired data and
    // the rest are null.
    for (int32_t i = 0; i < count; ++i)
        entries[i] = RenderNodeMaterial{nullptr, -1};
    node.materialCount = count;
    node.materials = entries;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t id = renderer.GetMaterial(i);
        if (id == 0)
        {
            // The default material may be made on first use: the main thread's.
            if (fill == kRendererMaterialFillJob)
                return false;
            Material* fallback = Material::GetDefaultMaterial();
            // A missing default material does not fail the fill: the entry stays null and the loop
            // goes on, so code reading the entries must expect null shared data.
            entries[i].sharedData = fallback != nullptr ? fallback->AcquireSharedMaterialData() : nullptr;
            entries[i].renderQueue = -1;
            continue;
        }
        // Jobs only read what is loaded and hand the renderer back; the main thread loads a
        // material that is not (one of the built-in resources, loaded on first use).
        Object* object = CurrentThreadIsMainThread() ? PPtrToObject(id) : InstanceIDToLoadedObject(id);
        Material* material = object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
        SharedMaterialData* shared = material != nullptr ? acquire(*material) : nullptr;
        // Stops at the first slot that cannot be resolved, since a partly filled node would draw
        // with materials missing.
        if (shared == nullptr)
            return false;
        entries[i].sharedData = shared;
        entries[i].renderQueue = material->GetCustomRenderQueue();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Sorting.
void Renderer::SortingDataChanged()
{
    // Packs both values so that one unsigned comparison orders by layer first and by order second.
    // Flipping the layer's top bit and adding 0x8000 to the order move the signed ranges to
    // unsigned ones, with negatives first. Layer 0 with order 0 gives 0x80008000, layer 0 with
    // order -1 gives 0x80007FFF, and layer -1 with order 0 gives 0x7FFF8000.
    m_SortingKey = (uint32_t(uint16_t(m_SortingLayer)) ^ 0x8000u) << 16 | ((uint32_t(int32_t(m_SortingOrder) + 0x8000)) & 0xFFFFu);
}

void Renderer::SetSortingLayerID(int32_t uniqueID)
{
    // The ID is checked before the conversion, so a refused one leaves both the layer and the
    // sorting key as they were.
    if (!IsSortingLayerIDValid(uniqueID))
    {
        LogMessage(kInvalidSortingLayerIDMessage, 0, "", __LINE__, kLogError, GetInstanceID());
        return;
    }
    m_SortingLayer = int16_t(SortingLayerValueFromID(uniqueID));
    SortingDataChanged();
}

// Without a tag manager every name resolves to ID 0, the default layer, which is accepted.
void Renderer::SetSortingLayerName(const std::string& name) { SetSortingLayerID(SortingLayerIDFromName(name)); }

// Looked up from the layer value on each call, as the value is what the setter stores.
int32_t Renderer::GetSortingLayerID() const { return SortingLayerIDFromValue(m_SortingLayer); }

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    // The key is derived state: a change of the order without this call would leave the renderer
    // sorted at its old place.
    SortingDataChanged();
}

// ---------------------------------------------------------------------------------------
// Settings and static batching.
void Renderer::SetCastShadows(uint32_t mode)
{
    // Only the low two bits of the mode are kept, so 5 is stored as 1 and cannot spill into
    // neighbouring settings.
    m_PackedSettings = (m_PackedSettings & ~kRendererShadowCastingMask) | ((mode & 3u) << kRendererShadowCastingShift);
    // The scene node carries its own copy of the shadow flags; without a node there is nothing to
    // refresh, and RefreshSceneState sets them later.
    if (m_SceneHandle != -1)
        SetSceneNodeFlags();
}

void Renderer::SetReceiveShadows(bool receive)
{
    if (receive)
        m_PackedSettings |= kRendererReceiveShadows;
    else
        m_PackedSettings &= ~kRendererReceiveShadows;
}

void Renderer::ClearStaticBatchInfo()
{
    BaseRenderer::SetStaticBatchInfo(0, 0);
    // With the batch count at 0, GetStaticBatchTransform switches from the batch root to the
    // renderer's own transform, so the transform data computed before no longer applies.
    MarkTransformDataStale();
}

// The batch count decides, not the root: with a count of 0 a stored root is ignored. Callers must
// be ready for null, which comes back without a game object or, for a batched renderer with no
// root, while the identity transform does not exist.
Transform* Renderer::GetStaticBatchTransform() const
{
    if (m_StaticBatchSubMeshCount == 0)
        return m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    if (Transform* root = dynamic_instanceID_cast<Transform>(m_StaticBatchRoot.GetInstanceID()))
        return root;
    return gInternalIdentityTransform;
}

bool IsFiniteAABB(const AABB& bounds)
{
    return std::isfinite(bounds.center.x) && std::isfinite(bounds.center.y) && std::isfinite(bounds.center.z) &&
           std::isfinite(bounds.extent.x) && std::isfinite(bounds.extent.y) && std::isfinite(bounds.extent.z);
}

// ---------------------------------------------------------------------------------------
// Serialized form.
template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kRendererSerializeVersion);

    // The switch is kept as a byte but serialized as a bool, so on reading it is stored as exactly
    // 0 or 1.
    bool enabled = m_Enabled != 0;
    transfer.Transfer(enabled, "m_Enabled", kMetaHideInEditor);
    if constexpr (TransferFunction::kIsReading)
        m_Enabled = enabled ? 1 : 0;
    TransferPackedByte(transfer, m_PackedSettings, kCastShadowsField, "m_CastShadows", 0);
    TransferPackedByte(transfer, m_PackedSettings, kReceiveShadowsField, "m_ReceiveShadows", 0x100);
    TransferPackedByte(transfer, m_PackedSettings, kDynamicOccludeeField, "m_DynamicOccludee", 0x100);
    TransferPackedByte(transfer, m_PackedSettings, kMotionVectorsField, "m_MotionVectors", 0);
    TransferPackedByte(transfer, m_PackedSettings, kLightProbeUsageField, "m_LightProbeUsage", 0);
    TransferPackedByte(transfer, m_PackedSettings, kReflectionProbeUsageField, "m_ReflectionProbeUsage", 0);
    // Seven one-byte values precede this point. Readers and writers must align at the same places,
    // or the fields that follow would be read from shifted positions.
    transfer.Align();

    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kReferenceFieldMetaFlags);
    transfer.Transfer(m_RealtimeLightmapIndex, "m_LightmapIndexDynamic", kReferenceFieldMetaFlags);
    transfer.Transfer(m_LightmapScaleOffset, "m_LightmapTilingOffset", kReferenceFieldMetaFlags);
    transfer.Transfer(m_RealtimeLightmapScaleOffset, "m_LightmapTilingOffsetDynamic", kReferenceFieldMetaFlags);
    TransferAlignedArray(transfer, m_Materials, "m_Materials");

    // The range is kept as two plain members but stored as one nested structure, hence the local,
    // which is taken apart again only on reading.
    StaticBatchInfo batch{m_StaticBatchFirstSubMesh, m_StaticBatchSubMeshCount};
    transfer.Transfer(batch, "m_StaticBatchInfo", kMetaHideInEditor);
    if constexpr (TransferFunction::kIsReading)
    {
        m_StaticBatchFirstSubMesh = batch.firstSubMesh;
        m_StaticBatchSubMeshCount = batch.subMeshCount;
    }
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kMetaHideInEditor);
    // The anchor is held as a bare instance ID; the local field gives it the serialized form of an
    // object reference instead of a plain number.
    ObjectReferenceField<Transform> probeAnchor;
    probeAnchor.SetInstanceID(m_ProbeAnchor);
    transfer.Transfer(probeAnchor, "m_ProbeAnchor");
    m_ProbeAnchor = probeAnchor.GetInstanceID();
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();

    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kReferenceFieldMetaFlags);
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", kMetaHideInEditor);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kMetaHideInEditor);
    transfer.Align();
}

TOLVA_INSTANTIATE_OBJECT_TRANSFER(Renderer)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Renderer)

// ---------------------------------------------------------------------------------------
// The internal identity transform.
Transform* GetInternalIdentityTransform() { return gInternalIdentityTransform; }

// The animation bindings are set up on each call, the identity transform only when there is none
// yet, so a repeated call does not make a second hidden object.
void RendererClassPostInitialize()
{
    // The player initialises classes before its modules: the animation module exists by now.
    InitializeRendererAnimationBindings();
    if (gInternalIdentityTransform != nullptr)
        return;
    GameObject* go = static_cast<GameObject*>(
        Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    Transform* transform =
        static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The transform is of use only on its game object, so if either is missing neither is kept and
    // the global stays null.
    if (go == nullptr || transform == nullptr)
    {
        DestroySingleObject(go);
        DestroySingleObject(transform);
        return;
    }
    go->Reset();
    go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    go->SetName(kInternalIdentityTransformName);
    transform->Reset();
    transform->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Both objects have been reset and woken by now; the transform is attached only as a finished
    // component.
    go->AddComponentNoNotify(*transform);
    go->SetHideFlags(kInternalIdentityTransformHideFlags);
    // Published last, so GetInternalIdentityTransform cannot return a transform that is still
    // being set up.
    gInternalIdentityTransform = transform;
    gInternalIdentityGameObject = go->GetInstanceID();
}

void ReleaseInternalIdentityTransform()
{
    // Cleared before the object is destroyed, so that nothing asking during the destruction gets a
    // dying transform.
    gInternalIdentityTransform = nullptr;
    // Destroyed with the other objects at shut-down; a clean-up without that (tests) frees it.
    if (Object* go = InstanceIDToLoadedObject(gInternalIdentityGameObject))
        DestroyObjectChecked(go, true);
    // With the ID and the pointer both reset, a later post-initialisation makes a fresh object.
    gInternalIdentityGameObject = 0;
}
