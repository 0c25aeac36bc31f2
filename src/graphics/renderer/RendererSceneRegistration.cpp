// The renderer side of the renderer scene: when a renderer has a node, the steps that create
// and drop it, the node fields the renderer keeps current (layer, cull-scene mask, shadow and
// occlusion bits, LOD data, the "OnWillRenderObject" bit), the count of renderers with a node
// per game object (which keeps the hierarchy-change interest on once per game object), and
// the renderer class hooks.
#include "core/callbacks/GlobalCallbacks.h"
#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/memory/MemoryManager.h"
#include "files/scenes/RuntimeScene.h"
#include "graphics/renderer/IntHashSet.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/RendererAnimationBinding.h"
#include "graphics/renderer/RendererSceneRegistration.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/renderer/SortingGroupRegistry.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/RendererScene.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"

void ReleaseInternalIdentityTransform();

namespace
{
// Keyed by game object instance ID, with 0 standing for renderers that have no game object. An
// entry is erased when its count falls to zero.
IntHashSet* gRenderersPerGameObject = nullptr;
// The ID from the hierarchy dispatch, -1 while unregistered. SetHierarchyInterest passes it on, so
// RendererClassInitialize has to run before renderers enter the scene.
int32_t gRendererHierarchySystem = -1;

constexpr uint64_t kNoSceneCullingMask = ~uint64_t(0);

// Null for handle -1 and for handles past the end of the node array, so the node updates below can
// be called on a renderer that is not in the scene.
SceneNode* NodeOf(const BaseRenderer& renderer)
{
    const int32_t handle = renderer.GetSceneHandle();
    RendererScene& scene = GetRendererScene();
    if (handle < 0 || handle >= scene.GetNodeCount())
        return nullptr;
    return &scene.GetSceneNodes()[handle];
}

// The culling mask of the runtime scene that holds the object's root transform; all bits
// when the root belongs to no scene.
uint64_t SceneCullingMaskOf(GameObject& go)
{
    Transform* transform = go.QueryTransform();
    if (transform == nullptr)
        return kNoSceneCullingMask;
    RuntimeScene* scene = transform->GetRoot().GetSceneField();
    return scene != nullptr ? scene->GetSceneCullingMask() : kNoSceneCullingMask;
}

template<class Visit>
void ForEachRenderer(GameObject& go, Visit&& visit)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Tolva::Component& component = go.GetComponentAtIndex(i);
        if (component.Is<Renderer>())
            visit(static_cast<Renderer&>(component));
    }
}

// Interest is kept per slot of the transform hierarchy; an object without a transform or hierarchy
// has no slot to mark.
void SetHierarchyInterest(GameObject& go, bool interested)
{
    Transform* transform = go.QueryTransform();
    if (transform == nullptr || transform->GetHierarchy() == nullptr)
        return;
    TransformHierarchyChangeDispatch::SetSystemInterested(transform->GetHierarchy(), transform->GetHierarchyIndex(),
                                                          gRendererHierarchySystem, interested);
}

// ---- Message handlers and callbacks
void RendererLayersChanged(Object* receiver, int, MessageData&) { static_cast<Renderer*>(receiver)->UpdateNodeLayer(); }
// The cast relies on the handler being registered for the Renderer type.
void RendererCullSceneChanged(Object* receiver, int, MessageData&) { static_cast<Renderer*>(receiver)->UpdateNodeCullSceneMask(); }

// The mask is handed down instead of looked up per object, because everything below a root shares
// the root's scene. Renderers without a node are skipped; AddToScene gives them their mask when
// they enter.
void TakeSceneMaskRecursive(GameObject& go, uint64_t mask)
{
    ForEachRenderer(go, [mask](Renderer& renderer) {
        if (SceneNode* node = NodeOf(renderer))
            node->sceneMask = mask;
    });
    Transform* transform = go.QueryTransform();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            TakeSceneMaskRecursive(*child, mask);
}

void RootAddedToScene(GameObject* root)
{
    if (root == nullptr)
        return;
    Transform* transform = root->QueryTransform();
    RuntimeScene* scene = transform != nullptr ? transform->GetSceneField() : nullptr;
    if (scene == nullptr)
        return;
    // Nodes made while the root belonged to no scene hold the all-bits mask, so the whole tree
    // takes the scene's mask now.
    TakeSceneMaskRecursive(*root, scene->GetSceneCullingMask());
}

void RendererHierarchyChanged(const TransformAccess* entries, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // An entry names a hierarchy and a slot in it. Slots without a transform or game object
        // are passed over.
        Transform* transform = entries[i].hierarchy->transforms[entries[i].index];
        GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (go != nullptr)
            ForEachRenderer(*go, [](Renderer& renderer) { ClearRendererSortingGroups(renderer); });
    }
}
} // namespace

// ---------------------------------------------------------------------------------------
IntHashSet& GetRenderersPerGameObject()
{
    // Made on first use, so a renderer can be counted even if CreateRenderersPerGameObject was not
    // called beforehand.
    if (gRenderersPerGameObject == nullptr)
        CreateRenderersPerGameObject();
    return *gRenderersPerGameObject;
}

void CreateRenderersPerGameObject()
{
    if (gRenderersPerGameObject == nullptr)
        gRenderersPerGameObject = TOLVA_NEW_ALIGNED(IntHashSet, kMemRenderer, 16)(kMemHashMap);
}

void DestroyRenderersPerGameObject() { TOLVA_DELETE(gRenderersPerGameObject, kMemRenderer); }

int32_t GetRendererHierarchySystem() { return gRendererHierarchySystem; }

// ---------------------------------------------------------------------------------------
// Membership.
void Renderer::UpdateSceneMembership()
{
    // A node is due only when all four conditions hold. The handle records the present state, so
    // calling this again without a change does nothing.
    const bool should = m_Enabled != 0 && m_RenderingAllowed != 0 && m_GameObject != nullptr && m_GameObject->IsActive();
    if (should && m_SceneHandle == -1)
        AddToScene();
    else if (!should && m_SceneHandle != -1)
        RemoveFromScene();
}

void Renderer::AddToRendererScene()
{
    // A deferred addition of a renderer that was switched off meanwhile stays undone.
    if (m_Enabled != 0 && m_RenderingAllowed != 0 && m_GameObject != nullptr && m_GameObject->IsActive() && m_SceneHandle == -1)
        AddToScene();
}

void Renderer::AddToScene()
{
    RendererScene& scene = GetRendererScene();
    // With -1 there is no node yet, and the steps below are skipped: the renderer is neither
    // counted nor given to the update manager. A deferred addition comes back through
    // AddToRendererScene.
    m_SceneHandle = scene.AddRenderer(this);
    if (m_SceneHandle == -1)
        return;
    SceneNode& node = scene.GetSceneNodes()[m_SceneHandle];
    node.layer = GetLayer();
    // Finds the node through m_SceneHandle, so the handle must be stored first.
    SetSceneNodeFlags();
    node.lodFadeWord = 0;
    int32_t lodGroup = -1;
    uint8_t lodMask = 0;
    GetLODGroupInfo(lodGroup, lodMask);
    // Replaces only the group bits and keeps the flags just set. A renderer outside any LOD group
    // gets group bits of 0 and a LOD mask of 0.
    node.lodGroupAndFlags = (node.lodGroupAndFlags & ~kSceneNodeLODGroupMask) | (lodGroup >= 0 ? uint32_t(lodGroup) & kSceneNodeLODGroupMask : 0);
    node.lodMask = lodMask;
    m_TransformFrameStamp = -1;
    GetRendererUpdateManager().AddRenderer(*this);

    const int32_t goID = m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0;
    IntHashSet& counts = GetRenderersPerGameObject();
    // With two renderers on one game object, the first inserts 1 and turns the hierarchy interest
    // on, and the second only raises the count to 2. On removal the count drops to 1 with the
    // interest kept, then to 0, which turns it off and erases the entry.
    const IntHashSet::InsertResult added = counts.Insert(goID, 1);
    if (!added.inserted)
        ++added.entry->value;
    else if (m_GameObject != nullptr)
        SetHierarchyInterest(*m_GameObject, true);

    // The ID is read before the hook because OnEnteredScene may destroy the renderer, after which
    // its members must not be touched. The hook may also take it out of the scene, leaving no node
    // to give a mask.
    const int32_t id = GetInstanceID();
    OnEnteredScene();
    if (!IsObjectAlive(id, this) || m_SceneHandle == -1)
        return;
    UpdateNodeCullSceneMask();
}

void Renderer::RemoveFromScene()
{
    GetRendererUpdateManager().RemoveRenderer(*this);
    // The handle and the visible bit are saved now because the check after the removal needs their
    // earlier values, and m_SceneHandle is about to be reset.
    const int32_t handle = m_SceneHandle;
    const bool wasVisible = (m_PackedSettings & kRendererVisible) != 0;
    GetRendererScene().RemoveRenderer(handle);
    m_SceneHandle = -1;

    // The count goes down before the visibility message, which may destroy the renderer.
    const int32_t goID = m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0;
    IntHashSet& counts = GetRenderersPerGameObject();
    IntHashSet::Entry* entry = counts.Find(goID);
    if (entry != counts.End() && --entry->value <= 0)
    {
        if (m_GameObject != nullptr)
            SetHierarchyInterest(*m_GameObject, false);
        counts.Erase(entry);
    }

    if (wasVisible && handle != -1)
    {
        // If the message destroyed the renderer, the function must return without touching a
        // member, and OnLeftScene is not called.
        const int32_t id = GetInstanceID();
        BecameInvisible();
        if (!IsObjectAlive(id, this))
            return;
    }
    OnLeftScene();
}

void Renderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // A renderer without a node may still be waiting to be added; its pending entry is dropped so
    // that it does not enter the scene after deactivation.
    if (m_SceneHandle != -1)
        RemoveFromScene();
    else
        GetRendererScene().RemovePendingAddition(this);
}

void Renderer::RefreshSceneState()
{
    // Leaving or entering the scene runs hooks that may destroy the renderer, so the ID is kept
    // for the check before anything else is used.
    const int32_t id = GetInstanceID();
    UpdateSceneMembership();
    if (!IsObjectAlive(id, this))
        return;
    SortingDataChanged();
    // AddToScene sets the flags only on entry; a renderer that was already in the scene needs them
    // rebuilt here.
    if (m_SceneHandle != -1)
        SetSceneNodeFlags();
}

// Bit 28 (the game object receives "OnWillRenderObject"), bits 30-31 (cast shadows) and the
// dynamic-occludee flag.
void Renderer::SetSceneNodeFlags()
{
    SceneNode* node = NodeOf(*this);
    if (node == nullptr)
        return;
    // All the flags are cleared before being set again, so one whose cause has gone does not
    // linger. The LOD group bits stay.
    uint32_t flags = node->lodGroupAndFlags & ~(kSceneNodeNeedsWillRenderCallback | kSceneNodeRendererFlagsMask);
    const int32_t message = kOnWillRenderObject.messageID;
    if ((kOnWillRenderObject.options & MessageIdentifier::kSupportedMessage) != 0 && message >= 0 && m_GameObject != nullptr &&
        ((m_GameObject->GetSupportedMessages() >> (uint32_t(message) % 32u)) & 1u) != 0)
        flags |= kSceneNodeNeedsWillRenderCallback;
    // The mask keeps a shadow mode that does not fit its two bits from spilling into others. Mode
    // 1 sets bit 30 and mode 2 sets bit 31.
    flags |= (GetShadowCastingMode() << kSceneNodeRendererFlagsShift) & kSceneNodeRendererFlagsMask;
    node->lodGroupAndFlags = flags;
    node->dynamicOccludee = (m_PackedSettings & kRendererDefaultBit18) != 0 ? 1 : 0;
}

void Renderer::SupportedMessagesDidChange(uint32_t newMask)
{
    // newMask goes only to the base class; SetSceneNodeFlags reads the supported messages from the
    // game object again.
    Super::SupportedMessagesDidChange(newMask);
    if (m_SceneHandle != -1)
        SetSceneNodeFlags();
}

void Renderer::UpdateNodeLayer()
{
    if (SceneNode* node = NodeOf(*this))
        node->layer = GetLayer();
}

void Renderer::UpdateNodeCullSceneMask()
{
    SceneNode* node = NodeOf(*this);
    // Without a game object there is no root to ask, so the node keeps the mask it has.
    if (node != nullptr && m_GameObject != nullptr)
        node->sceneMask = SceneCullingMaskOf(*m_GameObject);
}

void Renderer::UpdateNodeWillRenderFlag() { SetSceneNodeFlags(); }

void Renderer::GetLODGroupInfo(int32_t& groupIndex, uint8_t& lodMask) const
{
    const RendererLODInfo info = GetCameraServices().GetRendererLODInfo(*this);
    // An empty LOD mask means that the renderer is in no group, whatever group index came with it;
    // AddToScene relies on the -1 to write group bits of 0.
    if (info.lodMask == 0)
    {
        groupIndex = -1;
        lodMask = 0;
        return;
    }
    groupIndex = int32_t(info.groupIndex);
    lodMask = info.lodMask;
}

// ---------------------------------------------------------------------------------------
// Transform data.
void Renderer::MarkTransformDataStale()
{
    if (m_SceneHandle == -1 || m_GameObject == nullptr)
        return;
    Transform* transform = m_GameObject->QueryTransform();
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (transform == nullptr || transform->GetHierarchy() == nullptr || dispatch == nullptr)
        return;
    TransformHierarchy* h = transform->GetHierarchy();
    const uint32_t slot = transform->GetHierarchyIndex();
    // Only changes that both the update manager and this slot are interested in are marked:
    // interest 0110 and slot 0011 give 0010. The bits go into the slot's mask and the hierarchy's
    // combined mask, and then the hierarchy is queued.
    const uint64_t changed = GetRendererUpdateManager().GetInterestMask() & h->interestMasks[slot];
    h->changeMasks[slot] |= changed;
    h->combinedChanges |= changed;
    dispatch->QueueHierarchy(h);
}

// Updates this one renderer at once instead of waiting for the queued changes to be handled.
void Renderer::UpdateTransformDataNow() { GetRendererUpdateManager().UpdateRenderer(*this, GetRendererScene()); }

// The reference points into the renderer's own transform data, so a later update changes what it
// shows, and it must not outlive the renderer. The bounds variant below copies instead.
const Matrix4x4f& Renderer::UpdateTransformDataNowAndGetMatrix()
{
    UpdateTransformDataNow();
    return m_TransformInfo.worldMatrix;
}

void Renderer::UpdateTransformDataNowAndGetBounds(AABB& bounds)
{
    UpdateTransformDataNow();
    bounds = m_TransformInfo.worldBounds;
}

// ---------------------------------------------------------------------------------------
// Class hooks.
void RendererClassInitialize()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Renderer>(), kLayersChanged, &RendererLayersChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Renderer>(), kCullSceneChanged, &RendererCullSceneChanged, nullptr);
    auto& rootAdded = GlobalCallbacks::Get().rootGameObjectAddedToScene;
    // Checked first so that running the initialisation again does not register the callback twice.
    if (!rootAdded.IsRegistered(&RootAddedToScene))
        rootAdded.Register(&RootAddedToScene);
    // The dispatch must exist before the renderer system can register with it. The -1 test keeps a
    // repeated call from registering a second system.
    CreateTransformHierarchyChangeDispatch();
    if (gRendererHierarchySystem == -1)
        gRendererHierarchySystem = GetTransformHierarchyChangeDispatch().RegisterSystem(kHierarchyReparented, &RendererHierarchyChanged);
    InitializeRendererAnimationBindings();
}

void RendererClassCleanup()
{
    ReleaseInternalIdentityTransform();
    CleanupRendererAnimationBindings();
    // Asked for by pointer because the dispatch may not exist at this point.
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
        dispatch->UnregisterSystem(gRendererHierarchySystem);
    // Back to -1, so that a later initialisation registers the system anew.
    gRendererHierarchySystem = -1;
    GlobalCallbacks::Get().rootGameObjectAddedToScene.Unregister(&RootAddedToScene);
}
