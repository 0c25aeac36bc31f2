#pragma once
// Renderer (class 25): the abstract component that makes a game object drawable, the base of
// the mesh renderer, the sprite renderer and the sprite mask. It is at once a component and a
// BaseRenderer, so the render loops treat component renderers and one-frame renderers alike.
// It keeps the material slots, the enabled and rendering-allowed switches, the shadow, probe
// and lightmap settings, the static-batch range, the sorting layer and order (folded into the
// sorting key), the per-renderer property sheet and the visibility messages, and it enters and
// leaves the renderer scene as its switches and its game object's activity change (see
// RendererSceneRegistration.cpp). Main thread only.
#include <cstdint>
#include <string>

#include "core/containers/dynamic_array.h"
#include "graphics/scene/BaseRenderer.h"
#include "objects/gameobject/Component.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "shaders/material/Material.h"

class PageBuffer;
class RenderNodeQueue;
class ShaderPropertySheet;
class Transform;
struct RenderNode;

inline constexpr int32_t kRendererClassID = 25;
inline constexpr int32_t kRendererSerializeVersion = 1;
// The renderer update table's entries of the renderer kinds.
inline constexpr int32_t kMeshRendererType = 1;

// Where node materials are filled: on the main thread (shared material data is built when
// needed) or in a node job (only what is already built).
enum RendererMaterialFill
{
    kRendererMaterialFillMainThread,
    kRendererMaterialFillJob,
};
inline constexpr int32_t kSpriteRendererType = 3;
inline constexpr int32_t kSpriteMaskType = 10;

inline constexpr char kInvalidSortingLayerIDMessage[] =
    "Invalid layer id. Please use the unique id of the layer (which is not the same as its index in the list).";

// The static-batch range as serialized ("StaticBatchInfo").
struct StaticBatchInfo
{
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};

class Renderer : public Tolva::Component, public BaseRenderer
{
    TOLVA_DECLARE_OBJECT_CLASS(Renderer, Tolva::Component)
public:
    Renderer(int32_t rendererType, MemLabelId label, ObjectCreationMode mode);
    // The registration's form; the class is abstract, so its factory never makes one.
    Renderer(MemLabelId label, ObjectCreationMode mode) : Renderer(0, label, mode) {}
    ~Renderer() override;

    // ---- Object and Component slots
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The default setup of a component added by script: one empty material slot.
    void ResetWithDefaults() override;
    void SupportedMessagesDidChange(uint32_t newMask) override;
    void Deactivate(int mode) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    // ---- Renderer slots
    // Visibility: the packed visible bit, the object event, then the message (the order of
    // the event and the message differs between the two, as the receivers expect).
    virtual void BecameVisible();
    virtual void BecameInvisible();
    // Called right after the renderer entered the scene and last when it has left it.
    virtual void OnEnteredScene() {}
    virtual void OnLeftScene() {}
    // The mesh subset drawn for the material of an index.
    virtual int32_t GetSubsetIndex(int32_t index) const;
    virtual void SetRenderingAllowed(bool allowed);
    // Recomputes the sorting key from the sorting layer value and order.
    virtual void SortingDataChanged();

    // ---- BaseRenderer slots
    void RendererBecameVisible() override { BecameVisible(); }
    void RendererBecameInvisible() override { BecameInvisible(); }
    int32_t GetLayer() const override;
    int32_t GetMaterialCount() const override { return int32_t(m_Materials.size()); }
    int32_t GetMaterialID(int32_t index) const override { return GetMaterial(index); }
    void UpdatePreviousMatrix() override;
    int32_t GetRendererInstanceID() const override { return GetInstanceID(); }
    // A deferred addition is applied: the renderer enters the scene now.
    void AddToRendererScene() override;

    // ---- Materials
    // The instance ID in the slot; 0 for an index outside the slots.
    int32_t GetMaterial(int32_t index) const;
    // Resizes the slots (new ones 0); the static-batch count is clamped to the new count.
    void SetMaterialCount(int32_t count);
    // Stores the instance ID in the slot; an index outside the slots is refused with an error.
    void SetMaterialAt(int32_t index, int32_t materialInstanceID);
    const dynamic_array<ObjectReferenceField<Material>>& GetMaterialSlots() const { return m_Materials; }
    // The renderer's own copy of the slot's material (growing the slots when needed); flags go
    // to Material::GetInstantiatedMaterial.
    Material* GetInstantiatedMaterial(int32_t index, uint32_t flags);
    // The script setter of the first material: at least one slot (never shrinking), then slot 0.
    void SetSharedMaterialForScript(int32_t materialInstanceID);
    // The custom property sheet, made private to this renderer (a sheet shared with render
    // nodes is copied first).
    ShaderPropertySheet& GetUniquePropertySheet();
    // Gives the custom property sheet back (render nodes in flight keep their reference):
    // values others wrote into it, such as an animator's, are gone. Renderer kinds that keep
    // their own values in the sheet write them into a new one.
    virtual void ReleasePropertySheet();

    // Node materials of a component renderer: only loaded materials; slot 0 without a material
    // takes the default material and queue -1; a slot whose material is not loaded (or has no
    // shared data) stops the filling with false.
    static bool FillRenderNodeMaterials(const Renderer& renderer, PageBuffer& scratch, RenderNode& node);
    // The same for a node job: materials whose shared data is not built yet (and a missing
    // default material) are not built there but answer false, so the renderer goes to the main
    // thread.
    static bool FillRenderNodeMaterials(const Renderer& renderer, PageBuffer& scratch, RenderNode& node,
                                        RendererMaterialFill fill);

    // ---- Sorting
    void SetSortingLayerID(int32_t uniqueID);
    void SetSortingLayerName(const std::string& name);
    int32_t GetSortingLayerID() const;
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    int32_t GetStoredSortingLayerID() const { return m_SortingLayerID; }

    // ---- Static batching
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount) { BaseRenderer::SetStaticBatchInfo(firstSubMesh, subMeshCount); }
    void ClearStaticBatchInfo();
    // The transform that places the renderer: its own, or for a statically batched renderer
    // the batch root (the internal identity transform when the root is gone).
    Transform* GetStaticBatchTransform() const;
    int32_t GetStaticBatchRoot() const { return m_StaticBatchRoot.GetInstanceID(); }
    void SetStaticBatchRoot(int32_t transformInstanceID) { m_StaticBatchRoot.SetInstanceID(transformInstanceID); }

    // ---- Settings
    uint32_t GetCastShadows() const { return GetShadowCastingMode(); }
    void SetCastShadows(uint32_t mode);
    bool GetReceiveShadows() const { return (m_PackedSettings & kRendererReceiveShadows) != 0; }
    void SetReceiveShadows(bool receive);
    int32_t GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride.GetInstanceID(); }
    void SetLightProbeVolumeOverride(int32_t gameObjectInstanceID) { m_LightProbeVolumeOverride.SetInstanceID(gameObjectInstanceID); }
    bool GetRenderingAllowed() const { return m_RenderingAllowed != 0; }
    // Visible to a camera and in the scene.
    bool IsVisibleInScene() const { return BaseRenderer::IsVisibleInScene() && m_SceneHandle != -1; }

    // ---- Scene membership (RendererSceneRegistration.cpp)
    // Gives the renderer a node or takes it away: a node exactly while enabled, rendering is
    // allowed and the game object is active.
    void UpdateSceneMembership();
    void AddToScene();
    void RemoveFromScene();
    // Membership, sorting key, then the node's shadow and occlusion flags.
    void RefreshSceneState();
    // Flags the transform as changed for the update manager's systems (with a node only).
    void MarkTransformDataStale();
    // Refreshes the transform data through the update manager at once.
    void UpdateTransformDataNow();
    const Matrix4x4f& UpdateTransformDataNowAndGetMatrix();
    void UpdateTransformDataNowAndGetBounds(AABB& bounds);
    // The LOD group index (-1 without a group) and LOD level mask (0 without one).
    void GetLODGroupInfo(int32_t& groupIndex, uint8_t& lodMask) const;
    // Node upkeep.
    void UpdateNodeLayer();
    void UpdateNodeCullSceneMask();
    void UpdateNodeWillRenderFlag();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    dynamic_array<ObjectReferenceField<Material>> m_Materials;
    ObjectReferenceField<Transform> m_StaticBatchRoot;
    ObjectReferenceField<GameObject> m_LightProbeVolumeOverride;
    uint8_t m_Enabled = 1;
    uint8_t m_RenderingAllowed = 1;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;

private:
    void SetSceneNodeFlags();
};

// The renderers' class hooks: message handlers, the hierarchy-change system, the root-added
// walk and the animation bindings at class initialisation; the internal identity transform
// after every class is initialised; all of it removed again at clean-up.
void RendererClassInitialize();
void RendererClassPostInitialize();
void RendererClassCleanup();

// The hidden game object's transform that statically batched renderers fall back to; null
// before post-initialisation and after clean-up.
Transform* GetInternalIdentityTransform();
inline constexpr char kInternalIdentityTransformName[] = "InternalIdentityTransform";
inline constexpr uint32_t kInternalIdentityTransformHideFlags = 125;

// The renderer messages.
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;

// True when all six floats of a centre-and-extent box are finite.
bool IsFiniteAABB(const AABB& bounds);
