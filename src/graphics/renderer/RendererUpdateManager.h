#pragma once
// The renderer update manager: refreshes a renderer's transform data (world matrix and
// bounds, filled by the renderer kind) only when its Transform has changed. Each renderer kind
// registers its update function under its renderer type; the manager gives each kind a
// transform change system, makes every renderer in the scene interested in its kind's system,
// and each pass hands only the flagged transforms to the kinds' update functions.
//
// Contract of an update function: for each transform handed to it, it finds the renderer of
// the transform's game object and computes the new world matrix. When the renderer's transform
// frame stamp differs from the job's frame index it first sets the previous-frame matrix to
// the current one (to the new one when the stamp is -1) and stamps the renderer with the job's
// frame index; then it stores the new matrix and writes the world bounds into the renderer and
// into job.BoundsOf(the renderer's scene handle). Main thread, except that update functions
// run on the transform dispatch's job threads while the main thread waits.
#include <cstdint>

#include "core/math/AABB.h"
#include "core/memory/MemLabel.h"
#include "objects/transform/TransformHierarchy.h"

class Renderer;
class RendererScene;

// The player-loop slot of the frame-index step (a late-update slot of its own).
inline constexpr int kPlayerLoopSlotRendererFrameIndex = 83;
inline constexpr int kRendererUpdateTypeCount = 12;
// The camera flag value that asks for the renderers' frame history.
inline constexpr uint32_t kCameraNeedsRendererFrameIndex = 4;

// The job data of the three renderer kinds: the scene's per-node bounds and the frame index.
struct RendererUpdateJobData
{
    AABB* bounds = nullptr;
    int32_t frameIndex = -1;
    // Where a renderer without a node writes its bounds: nowhere culling reads.
    AABB scratch;

    AABB& BoundsOf(int32_t sceneHandle) { return bounds != nullptr && sceneHandle >= 0 ? bounds[sceneHandle] : scratch; }
};

typedef void (*RendererFrameBeginHook)(RendererScene& scene, int32_t frameIndex);
typedef RendererUpdateJobData* (*RendererCreateBatchDataFunction)(RendererScene& scene, MemLabelId label);
typedef RendererUpdateJobData* (*RendererCreateSingleDataFunction)(RendererScene& scene, Renderer& renderer, MemLabelId label);
typedef void (*RendererReleaseDataFunction)(RendererUpdateJobData* data, MemLabelId label);
typedef void (*RendererUpdateFunction)(RendererUpdateJobData* data, uint32_t firstIndex, const TransformAccess* transforms,
                                       uint64_t systemMask, uint32_t count);

// The shared create and release functions of the renderer kinds.
RendererUpdateJobData* CreateRendererBatchJobData(RendererScene& scene, MemLabelId label);
RendererUpdateJobData* CreateRendererSingleJobData(RendererScene& scene, Renderer& renderer, MemLabelId label);
void ReleaseRendererJobData(RendererUpdateJobData* data, MemLabelId label);

class RendererUpdateManager
{
public:
    struct Entry
    {
        RendererFrameBeginHook frameBeginHook = nullptr;
        int32_t systemID = -1;
        RendererCreateBatchDataFunction createBatchData = nullptr;
        RendererCreateSingleDataFunction createSingleData = nullptr;
        RendererReleaseDataFunction releaseData = nullptr;
        RendererUpdateFunction update = nullptr;
        // This entry registered its system (an entry with the same functions shares it).
        bool owner = false;
    };

    RendererUpdateManager() = default;
    ~RendererUpdateManager();
    RendererUpdateManager(const RendererUpdateManager&) = delete;
    RendererUpdateManager& operator=(const RendererUpdateManager&) = delete;

    void RegisterRendererType(int32_t type, RendererUpdateFunction update, RendererCreateBatchDataFunction createBatchData,
                              RendererCreateSingleDataFunction createSingleData, RendererReleaseDataFunction releaseData);
    // The type's entry back to empty; its system is unregistered when the entry owned it.
    void UnregisterRendererType(int32_t type);

    void AddRenderer(Renderer& renderer);
    void RemoveRenderer(Renderer& renderer);
    // Refreshes one renderer unless its transform is unchanged for its kind's system.
    void UpdateRenderer(Renderer& renderer, RendererScene& scene);
    // Refreshes every renderer whose transform changed, then gives previous = current to the
    // nodes not refreshed since the last processed frame.
    void UpdateAll(RendererScene& scene);
    void CallFrameBeginHooks(RendererScene& scene);

    // The per-frame step: one frame more when a camera asks for the renderers' history.
    void AdvanceFrameIndex() { ++m_FrameIndex; }
    int32_t GetFrameIndex() const { return m_FrameIndex; }
    int32_t GetLastProcessedFrame() const { return m_LastProcessedFrame; }
    uint64_t GetInterestMask() const { return m_InterestMask; }
    const Entry& GetEntry(int32_t type) const { return m_Entries[type]; }

private:
    void RefreshInterestMask();

    Entry m_Entries[kRendererUpdateTypeCount];
    uint64_t m_InterestMask = 0;
    int32_t m_LastProcessedFrame = 0;
    int32_t m_FrameIndex = 0;
};

// The instance; made on first use when start-up has not made it.
RendererUpdateManager& GetRendererUpdateManager();
// The instance, or null when none is made (class clean-up after the engine let it go).
RendererUpdateManager* GetRendererUpdateManagerIfCreated();
void CreateRendererUpdateManager();
void DestroyRendererUpdateManager();
// The manager's pass over the engine's renderer scene, when a manager is made: every renderer
// whose transform changed since the last pass gets its matrices and bounds now (culling, and
// the shadow casters' listeners, read them).
void UpdateChangedRenderers();
