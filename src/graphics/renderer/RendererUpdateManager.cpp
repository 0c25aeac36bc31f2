/*
 * Refreshes renderers whose transforms changed, through a table of entries indexed by renderer
 * type. Registering a type gives its entry a transform change system, its own or one shared with a
 * type that has the same functions. AddRenderer and RemoveRenderer switch that system's interest
 * in a renderer's transform slot on and off, and UpdateAll then runs one pass per owned system.
 * The type has to be registered before its renderers are added, because AddRenderer leaves a
 * renderer alone while its type has no system. The frame index ties the passes together: it stamps
 * the job data and decides when previous matrices are settled.
 */
#include "graphics/renderer/RendererUpdateManager.h"

#include "core/memory/MemoryManager.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/RendererScene.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "player/loop/PlayerLoopSlots.h"

namespace
{
RendererUpdateManager* gRendererUpdateManager = nullptr;

// The renderer update systems take every transform change kind and the renderer mark.
constexpr uint32_t kRendererSystemInterests =
    (1u << kInterestPosition) | (1u << kInterestRotation) | (1u << kInterestScale) | (1u << kInterestRendererMark);

// Carries one pass's arguments through the dispatch's untyped user pointer. It lives on
// UpdateAll's stack, which holds because the main thread waits for the pass to end.
struct PassData
{
    RendererUpdateFunction update;
    RendererUpdateJobData* data;
    uint64_t systemMask;
};

// Adapts the dispatch's batch callback to a kind's update function. The first index is 0 because
// each batch's entries are counted from the start of its own array. Batches of a pass share the
// same job data.
void RunUpdateBatch(void* userData, uint32_t, const TransformAccess* entries, const uint64_t*, uint32_t count)
{
    PassData& pass = *static_cast<PassData*>(userData);
    pass.update(pass.data, 0, entries, pass.systemMask, count);
}

// Gives null for a missing game object, a missing transform and a transform outside any hierarchy
// alike, so callers can use GetHierarchy() after a single null test.
Transform* TransformOf(Renderer& renderer)
{
    GameObject* go = renderer.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
    return transform != nullptr && transform->GetHierarchy() != nullptr ? transform : nullptr;
}
} // namespace

// The bounds array is borrowed from the scene and is not freed with the job data. The frame index
// of -1 is a placeholder that the manager overwrites before an update function sees it.
RendererUpdateJobData* CreateRendererBatchJobData(RendererScene& scene, MemLabelId label)
{
    RendererUpdateJobData* data = TOLVA_NEW(RendererUpdateJobData, label)();
    data->bounds = scene.GetBoundingBoxes();
    data->frameIndex = -1;
    return data;
}

// The renderer itself is not needed here: UpdateRenderer takes the bounds away afterwards when the
// renderer has no scene node.
RendererUpdateJobData* CreateRendererSingleJobData(RendererScene& scene, Renderer&, MemLabelId label)
{
    return CreateRendererBatchJobData(scene, label);
}

// The label must be the one the data was created with; the manager passes kMemTempAlloc to both.
void ReleaseRendererJobData(RendererUpdateJobData* data, MemLabelId label) { TOLVA_DELETE(data, label); }

// ---------------------------------------------------------------------------------------
RendererUpdateManager::~RendererUpdateManager()
{
    for (int32_t type = 0; type < kRendererUpdateTypeCount; ++type)
        UnregisterRendererType(type);
}

// Collects the systems that listen for the renderer mark, one bit per system ID. AddRenderer reads
// this mask, so it is recomputed whenever an entry gains or loses its system.
void RendererUpdateManager::RefreshInterestMask()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    m_InterestMask = dispatch != nullptr ? dispatch->GetSystemMaskForInterests(1u << kInterestRendererMark) : 0;
}

void RendererUpdateManager::RegisterRendererType(int32_t type, RendererUpdateFunction update,
                                                 RendererCreateBatchDataFunction createBatchData,
                                                 RendererCreateSingleDataFunction createSingleData,
                                                 RendererReleaseDataFunction releaseData)
{
    if (type < 0 || type >= kRendererUpdateTypeCount)
        return;
    // Registering a type again first gives back the system its old entry owned; overwriting the
    // entry would lose that ID.
    UnregisterRendererType(type);
    Entry& entry = m_Entries[type];
    entry.update = update;
    entry.createBatchData = createBatchData;
    entry.createSingleData = createSingleData;
    entry.releaseData = releaseData;
    entry.systemID = -1;
    entry.owner = false;
    // Looks for a type with the same functions whose system can be shared. If types 0 and 1
    // register alike and type 0 got system 7, type 1 also gets 7 with owner false, and one pass
    // serves both. createSingleData is not compared, since a batch pass never calls it.
    for (int32_t other = 0; other < kRendererUpdateTypeCount; ++other)
    {
        const Entry& e = m_Entries[other];
        if (other != type && e.systemID != -1 && e.update == update && e.createBatchData == createBatchData &&
            e.releaseData == releaseData)
        {
            entry.systemID = e.systemID;
            break;
        }
    }
    if (entry.systemID == -1)
    {
        CreateTransformChangeDispatch();
        entry.systemID = GetTransformChangeDispatch().RegisterSystem(kRendererSystemInterests);
        // An ID of -1 leaves the entry without a system and without ownership, so AddRenderer and
        // UpdateAll both pass it by.
        entry.owner = entry.systemID != -1;
    }
    RefreshInterestMask();
}

void RendererUpdateManager::UnregisterRendererType(int32_t type)
{
    if (type < 0 || type >= kRendererUpdateTypeCount)
        return;
    Entry& entry = m_Entries[type];
    // An entry that merely shares a system leaves it registered, as the ID belongs to another
    // entry.
    if (entry.owner)
    {
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
            dispatch->UnregisterSystem(entry.systemID);
    }
    // Brings systemID back to -1, which turns AddRenderer and RemoveRenderer into no-ops for this
    // type.
    entry = Entry();
    RefreshInterestMask();
}

void RendererUpdateManager::AddRenderer(Renderer& renderer)
{
    const int32_t type = renderer.GetRendererType();
    if (type >= kRendererUpdateTypeCount || m_Entries[type].systemID == -1)
        return;
    Transform* transform = TransformOf(renderer);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (transform == nullptr || dispatch == nullptr)
        return;
    TransformHierarchy* h = transform->GetHierarchy();
    const uint32_t slot = transform->GetHierarchyIndex();
    // Interest has to be set before the masks below are read; otherwise the slot's interest mask
    // would lack the new system and its first refresh would not be flagged.
    dispatch->SetSystemInterested(h, slot, m_Entries[type].systemID, true);
    // Flagged once, so the first pass after entering refreshes it even if it never moves.
    const uint64_t changed = m_InterestMask & h->interestMasks[slot];
    // The bits go into both the slot's mask and the hierarchy's combined mask, and the hierarchy
    // is then queued, so that the change is recorded at each level the dispatch keeps.
    h->changeMasks[slot] |= changed;
    h->combinedChanges |= changed;
    dispatch->QueueHierarchy(h);
}

// Works from the renderer's present type and transform, so it has to run while the renderer still
// has both. Without a transform it returns and no interest is cleared.
void RendererUpdateManager::RemoveRenderer(Renderer& renderer)
{
    const int32_t type = renderer.GetRendererType();
    if (type >= kRendererUpdateTypeCount || m_Entries[type].systemID == -1)
        return;
    Transform* transform = TransformOf(renderer);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (transform == nullptr || dispatch == nullptr)
        return;
    dispatch->SetSystemInterested(transform->GetHierarchy(), transform->GetHierarchyIndex(), m_Entries[type].systemID, false);
}

void RendererUpdateManager::UpdateRenderer(Renderer& renderer, RendererScene& scene)
{
    const int32_t type = renderer.GetRendererType();
    if (type >= kRendererUpdateTypeCount)
        return;
    const Entry& entry = m_Entries[type];
    Transform* transform = TransformOf(renderer);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (transform == nullptr || entry.update == nullptr)
        return;
    TransformHierarchy* h = transform->GetHierarchy();
    const uint32_t slot = transform->GetHierarchyIndex();
    // The change bit says something only for an interested slot. With system 5, a slot mask of 32
    // gives (32 >> 5) & 1 = 1 and the refresh goes on, while 0 ends it here. A renderer whose slot
    // is not interested is refreshed on every call.
    if (entry.systemID != -1 && dispatch != nullptr && dispatch->IsSystemInterested(h, slot, entry.systemID) &&
        ((h->changeMasks[slot] >> entry.systemID) & 1u) == 0)
        return;
    if (entry.createSingleData == nullptr)
        return;
    RendererUpdateJobData* data = entry.createSingleData(scene, renderer, kMemTempAlloc);
    if (data == nullptr)
        return;
    data->frameIndex = m_FrameIndex;
    // Without a node there is no bounds element to write, and null bounds make BoundsOf return the
    // scratch box.
    if (renderer.GetSceneHandle() == -1)
        data->bounds = nullptr;
    const TransformAccess access = transform->GetTransformAccess();
    // Without a system the mask is 0, as shifting by -1 would be undefined.
    const uint64_t mask = entry.systemID != -1 ? uint64_t(1) << entry.systemID : 0;
    entry.update(data, 0, &access, mask, 1);
    if (entry.releaseData != nullptr)
        entry.releaseData(data, kMemTempAlloc);
}

// Works in steps that must keep their order: create the job data, run the passes, release the
// data, then settle the previous matrices of renderers that the passes did not stamp.
void RendererUpdateManager::UpdateAll(RendererScene& scene)
{
    RendererUpdateJobData* data[kRendererUpdateTypeCount] = {};
    for (int32_t type = 0; type < kRendererUpdateTypeCount; ++type)
    {
        const Entry& entry = m_Entries[type];
        // Sharing entries get no data and so no pass; the owner's pass already covers the system
        // they share.
        if (entry.owner && entry.createBatchData != nullptr)
        {
            data[type] = entry.createBatchData(scene, kMemTempAlloc);
            if (data[type] != nullptr)
                data[type]->frameIndex = m_FrameIndex;
        }
    }
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        for (int32_t type = 0; type < kRendererUpdateTypeCount; ++type)
        {
            const Entry& entry = m_Entries[type];
            if (!entry.owner || data[type] == nullptr || entry.update == nullptr)
                continue;
            // The shift is valid because an owner has a system ID other than -1.
            const uint64_t mask = uint64_t(1) << entry.systemID;
            PassData pass{entry.update, data[type], mask};
            dispatch->IterateChangedTransforms(mask, &RunUpdateBatch, &pass, nullptr);
        }
    }
    // Released only after the last pass, since the batches read the data until then.
    for (int32_t type = 0; type < kRendererUpdateTypeCount; ++type)
        if (data[type] != nullptr && m_Entries[type].releaseData != nullptr)
            m_Entries[type].releaseData(data[type], kMemTempAlloc);

    // Runs once per frame index, after the passes have stamped what moved. With last frame 4 and
    // current frame 5, a renderer that moved now carries 5 and is skipped, while one still at 4
    // gets previous = current. Without this, a renderer that stopped would go on showing its last
    // motion. A second pass at index 5 skips the sweep.
    if (m_LastProcessedFrame < m_FrameIndex)
    {
        // Renderers refreshed in the last processed frame and not since keep no motion.
        SceneNode* nodes = scene.GetSceneNodes();
        for (int32_t i = 0, n = scene.GetNodeCount(); i < n; ++i)
        {
            BaseRenderer* renderer = nodes[i].renderer;
            if (renderer != nullptr && renderer->GetTransformFrameStamp() == m_LastProcessedFrame)
                renderer->UpdatePreviousMatrix();
        }
        m_LastProcessedFrame = m_FrameIndex;
    }
}

void RendererUpdateManager::CallFrameBeginHooks(RendererScene& scene)
{
    for (const Entry& entry : m_Entries)
        if (entry.frameBeginHook != nullptr)
            entry.frameBeginHook(scene, m_FrameIndex);
}

// ---------------------------------------------------------------------------------------
RendererUpdateManager& GetRendererUpdateManager()
{
    // Creation on this path also installs the frame-index step in the player loop.
    if (gRendererUpdateManager == nullptr)
        CreateRendererUpdateManager();
    return *gRendererUpdateManager;
}

RendererUpdateManager* GetRendererUpdateManagerIfCreated() { return gRendererUpdateManager; }

namespace
{
// One frame more in each frame in which a camera asks for the renderers' frame history.
void RendererFrameIndexStep()
{
    // In frames where no enabled camera asks, the index stands still, and so does the sweep at the
    // end of UpdateAll.
    if (gRendererUpdateManager != nullptr && GetCameraServices().AnyEnabledCameraHasFlags(kCameraNeedsRendererFrameIndex))
        gRendererUpdateManager->AdvanceFrameIndex();
}
}

void CreateRendererUpdateManager()
{
    if (gRendererUpdateManager != nullptr)
        return;
    gRendererUpdateManager = TOLVA_NEW(RendererUpdateManager, kMemRenderer)();
    GetPlayerLoopSlots().steps[kPlayerLoopSlotRendererFrameIndex] = &RendererFrameIndexStep;
}

void DestroyRendererUpdateManager()
{
    // The slot is cleared only while it still holds this step, so a step installed by other code
    // stays.
    if (GetPlayerLoopSlots().steps[kPlayerLoopSlotRendererFrameIndex] == &RendererFrameIndexStep)
        GetPlayerLoopSlots().steps[kPlayerLoopSlotRendererFrameIndex] = nullptr;
    TOLVA_DELETE(gRendererUpdateManager, kMemRenderer);
}

// Does not create the manager, so a call after clean-up leaves none behind.
void UpdateChangedRenderers()
{
    if (RendererUpdateManager* manager = GetRendererUpdateManagerIfCreated())
        manager->UpdateAll(GetRendererScene());
}
