/*
 * Works out which visible renderers have listeners, and later tells them. Jobs that start after
 * scene culling filter each visible list in ranges, each into its own slot, and one completion
 * step merges the slots into the results in a fixed order. Callback registrations are sampled
 * before the jobs start, so the jobs do not touch the callback lists. Messages are sent by
 * instance ID, because a receiver may destroy renderers that come later in the list. Light culling
 * is scheduled here too, and skipped when there is neither a light nor an extension.
 */
#include "camera/culling/CullingCallbacks.h"

#include "camera/camera/Camera.h"
#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "graphics/scene/BaseRenderer.h"
#include "graphics/scene/RendererScene.h"
#include "objects/gameobject/Component.h"

namespace
{
// The mask yields 0 to 63, so a type has to be checked against the culled count before it indexes
// an array.
constexpr int32_t kRendererTypeMask = 0x3f;

// One job slot per possible range of each group; a slot past its group's range count does
// nothing. The ranges follow from the visible counts, which are final once the scene
// culling fence has passed, so every slot computes the same split.
struct CallbackJobData
{
    // Not owned: the results must stay in place until the callback fence has passed.
    CullResults* results;
    bool typeWanted[kRendererTypeCulledCount];
    // A slot appends to its own list alone, so ranges run side by side without a lock.
    dynamic_array<int32_t> kept[kCullSourceListCount * kMaxParallelJobs];
};

// The node's own flag is enough; otherwise its renderer type must have had a registered callback
// when the jobs were scheduled.
bool NodeWanted(const CallbackJobData& data, const SceneNode& node)
{
    if ((node.lodGroupAndFlags & kSceneNodeNeedsWillRenderCallback) != 0)
        return true;
    const int32_t type = node.renderer != nullptr ? int32_t(node.renderer->GetPackedSettings()) & kRendererTypeMask : -1;
    return type >= 0 && type < kRendererTypeCulledCount && data.typeWanted[type];
}

void RunCallbackRange(void* userData, unsigned slot)
{
    CallbackJobData& data = *static_cast<CallbackJobData*>(userData);
    // Slots are numbered group by group. If kMaxParallelJobs were 16, slot 35 would be job 3 of
    // group 2.
    const int32_t group = int32_t(slot) / kMaxParallelJobs;
    const int32_t job = int32_t(slot) % kMaxParallelJobs;
    const VisibleIndices& visible = data.results->visible[group];
    ParallelJobRange ranges[kMaxParallelJobs];
    if (job >= SplitCullingCallbackRanges(ranges, visible.size))
        return;
    const SceneNode* nodes = data.results->sceneCullingParameters.sources[group].nodes;
    dynamic_array<int32_t>& out = data.kept[slot];
    const size_t end = ranges[job].begin + ranges[job].count;
    for (size_t k = ranges[job].begin; k < end; ++k)
    {
        const int32_t index = visible.indices[k];
        if (NodeWanted(data, nodes[index]))
            out.push_back(index);
    }
}

// After every range: the kept renderers in group, range and index order.
void CompleteCallbackJobs(void* userData)
{
    CallbackJobData* data = static_cast<CallbackJobData*>(userData);
    CullResults& results = *data->results;
    // This runs once, after all slots, so it can push into the shared lists unguarded. Walking
    // slots in order makes the result independent of which job finished first.
    for (int32_t slot = 0; slot < kCullSourceListCount * kMaxParallelJobs; ++slot)
    {
        const SceneNode* nodes = results.sceneCullingParameters.sources[slot / kMaxParallelJobs].nodes;
        for (int32_t index : data->kept[slot])
        {
            const SceneNode& node = nodes[index];
            if ((node.lodGroupAndFlags & kSceneNodeNeedsWillRenderCallback) != 0)
                results.willRenderObject.push_back(&node);
            const int32_t type = int32_t(node.renderer->GetPackedSettings()) & kRendererTypeMask;
            // The type is tested again because a node may have been kept for its message flag
            // alone. A node that meets both conditions goes into both lists.
            if (type < kRendererTypeCulledCount && data->typeWanted[type])
                results.rendererTypeCulled[type].push_back(&node);
        }
    }
    // The job data is freed here on the threaded and the inline path alike, so the scheduler must
    // not touch it afterwards.
    TOLVA_DELETE(data, kMemTempJobAlloc);
}
} // namespace

int SplitCullingCallbackRanges(ParallelJobRange* ranges, int32_t visibleCount)
{
    if (visibleCount <= 0)
        return 0;
    // Every range holds at least the minimum: fewer jobs rather than short ranges.
    const size_t count = size_t(visibleCount);
    int jobs = ComputeParallelJobCount(count, kCullingCallbackMinimumPerJob);
    // For 1200 renderers and 4 proposed jobs, shares of 300 and then 400 are too short, so 2 jobs
    // of 600 remain.
    while (jobs > 1 && count / size_t(jobs) < size_t(kCullingCallbackMinimumPerJob))
        --jobs;
    // A list below the minimum still gets one range, the only case where a range is shorter than
    // 500.
    jobs = jobs < 1 ? 1 : jobs;
    const size_t base = count / size_t(jobs);
    const size_t extra = count % size_t(jobs);
    size_t begin = 0;
    for (int j = 0; j < jobs; ++j)
    {
        // The first ranges take the remainder one each: 1601 over 3 jobs gives 534, 534 and 533,
        // starting at 0, 534 and 1068.
        const size_t length = base + (size_t(j) < extra ? 1 : 0);
        ranges[j] = ParallelJobRange{begin, length, size_t(jobs)};
        begin += length;
    }
    return jobs;
}

// Call it after the renderer culling jobs are scheduled, since it chains onto the scene culling
// fence they set.
void ScheduleCullingCallbackJobs(CullResults& results)
{
    CallbackJobData* data = TOLVA_NEW(CallbackJobData, kMemTempJobAlloc)();
    data->results = &results;
    for (dynamic_array<int32_t>& kept : data->kept)
        kept.set_memory_label(kMemTempJobAlloc);
    // The callback lists belong to the main thread: they are read here, not in the jobs.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    for (int32_t type = 0; type < kRendererTypeCulledCount; ++type)
        data->typeWanted[type] = callbacks.rendererTypeCulled[type].GetNumRegistered() != 0;
    const int32_t slots = kCullSourceListCount * kMaxParallelJobs;
    if (GetJobQueue() == nullptr)
    {
        // The inline path reads the visible sizes at once, so scene culling has to be finished
        // first.
        WaitForJobCompletion(results.sceneCullingFence);
        for (int32_t slot = 0; slot < slots; ++slot)
            RunCallbackRange(data, unsigned(slot));
        CompleteCallbackJobs(data);
        return;
    }
    SubmitParallelJobsAfter(results.callbackFence, &RunCallbackRange, data, slots, results.sceneCullingFence,
                            &CompleteCallbackJobs);
}

void ScheduleLightCulling(const SceneCullingParameters& parameters, CullResults& results)
{
    LightingServices& lighting = GetLightingServices();
    // Extensions may add lights, so the light job runs for them even without a light.
    if (lighting.GetLightCount() == 0 && GlobalCallbacks::Get().lightCullingExtension.GetNumRegistered() == 0)
    {
        results.hasLights = false;
        results.hasShadowCastingMainLight = false;
        return;
    }
    lighting.ScheduleLightCulling(parameters, results);
}

void InvokeCullingFinishedCallbacks(CullResults& results)
{
    GlobalCallbacks::Get().cullingFinished.Invoke(results, results.sceneCullingParameters);
}

// The node of a destroyed renderer stays readable until the camera pass ends, but its renderer
// must not be used; check this before following the pointer.
bool IsLiveSceneNode(const SceneNode& node)
{
    return node.renderer != nullptr && !node.IsRemovalPending();
}

void SendOnWillRenderObject(const SceneNode* const* nodes, int32_t count)
{
    if (count <= 0)
        return;
    // All IDs are gathered before the first message goes out. If the first receiver destroys the
    // third renderer, its ID no longer resolves and it is skipped, while the second still gets its
    // message.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        if (IsLiveSceneNode(*nodes[i]))
            ids.push_back(nodes[i]->renderer->GetRendererInstanceID());
    RendererScene& scene = GetRendererScene();
    scene.SetCallbackDepth(true);
    for (int32_t id : ids)
    {
        if (Tolva::Component* component = dynamic_instanceID_cast<Tolva::Component>(id))
        {
            MessageData data;
            component->SendMessageAny(kOnWillRenderObject, data);
        }
    }
    // Ends the deferral begun before the loop; leaving early without it would keep scene changes
    // held back.
    scene.SetCallbackDepth(false);
}
