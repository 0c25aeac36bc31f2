/*
 * Holds what one camera's culling found and turns it into the render nodes the pass draws from.
 * Jobs fill the visible lists, light records and shadow casters behind the fences kept in the
 * record, so each reader waits on the matching fence first. The node queue is built on first
 * request: it waits for scene culling, drops dead renderers from the visible lists, then adds
 * projector nodes and per-object light lists. The queue is reference counted, so it can outlive
 * the record that made it. A separate function copies the camera's snapshot into the shadow
 * culling record.
 */
#include "camera/culling/CullResults.h"

#include <algorithm>
#include <cmath>

#include "camera/lighting/LightingServices.h"
#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "graphics/scene/CameraRenderingParams.h"

CullResults::CullResults()
{
    // Array elements cannot take the label from a member initializer as the single lists do, so it
    // is set here before anything is pushed.
    for (dynamic_array<const SceneNode*>& list : rendererTypeCulled)
        list.set_memory_label(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    // Nothing is freed while a job may still write into it.
    SyncJobs();
    // SyncJobs does not cover this fence, and the callback jobs both read the visible lists and
    // push into this record.
    WaitForJobCompletion(callbackFence);
    if (shadowCullData != nullptr)
        TOLVA_DELETE(shadowCullData, kMemTempJobAlloc);
    GetLightingServices().ReleaseLightRecords(*this);
    // Drops only this record's own reference; the data stays while the count is above zero.
    ReleaseRenderNodeQueueData(renderNodeQueueData);
    renderNodeQueueData = nullptr;
}

// The callback fence is left out: whoever reads willRenderObject or rendererTypeCulled has to wait
// on it separately.
void CullResults::SyncJobs()
{
    WaitForJobCompletion(sceneCullingFence);
    WaitForJobCompletion(occlusionFence);
    WaitForJobCompletion(shadowCasterFence);
    WaitForJobCompletion(lightCullingFence);
    WaitForJobCompletion(lightCodeFence);
}

// The range jobs write survivors at their own offsets, so the storage must span the whole source
// list before they start. Its contents are uninitialized and size stays 0 until the ranges are
// combined; a negative count acts as 0.
void CullResults::AllocateVisible(int32_t list, int32_t count)
{
    VisibleIndices& entry = visible[list];
    entry.indices.clear_dealloc();
    entry.indices.resize_uninitialized(size_t(std::max(count, 0)), true);
    entry.size = 0;
    entry.capacity = std::max(count, 0);
}

RenderNodeQueueData& CullResults::GetOrCreateRenderNodeQueueData()
{
    if (renderNodeQueueData != nullptr)
        return *renderNodeQueueData;
    // The visible sizes read below are written by the last step of the scene culling jobs.
    WaitForJobCompletion(sceneCullingFence);
    renderNodeQueueData = TOLVA_NEW(RenderNodeQueueData, kMemTempJobAlloc)(kMemTempJobAlloc);
    RenderNodeSourceLists lists;
    for (int32_t i = 0; i < kCullSourceListCount; ++i)
    {
        // A renderer destroyed by a culling receiver keeps its (marked) slot until the camera
        // pass ends, but is gone: it makes no node.
        const SceneNode* nodes = sceneCullingParameters.sources[i].nodes;
        VisibleIndices& list = visible[i];
        // Survivors are packed in place, which works because kept never passes k: indices 4, 7, 9
        // with node 7 removed become 4, 9 and size 2. The callback jobs read the same lists, so
        // they must have ended by now.
        int32_t kept = 0;
        for (int32_t k = 0; k < list.size; ++k)
        {
            const SceneNode& node = nodes[list.indices[size_t(k)]];
            if (node.renderer != nullptr && !node.IsRemovalPending())
                list.indices[size_t(kept++)] = list.indices[size_t(k)];
        }
        list.size = kept;
        lists.nodes[i] = sceneCullingParameters.sources[i].nodes;
        lists.visible[i] = visible[i].indices.data();
        lists.visibleCount[i] = visible[i].size;
    }
    if (const SortingGroupRegistry* groups = GetSortingGroupRegistry())
        groups->CopyRecords(renderNodeQueueData->sortingGroups);
    RenderNodeQueue& queue = renderNodeQueueData->queue;
    queue.FinishPrepare(queue.PrepareCullResults(lists, lodData.empty() ? nullptr : lodData.data(), 3));
    GetLightingServices().AddProjectorNodes(queue, *this);
    // The active lights are read once their culling is done.
    WaitForJobCompletion(lightCullingFence);
    GetLightingServices().PrepareObjectLightLists(queue, *this);
    return *renderNodeQueueData;
}

// Null is accepted. The count is a plain integer, so references must not be dropped from two
// threads at once.
void ReleaseRenderNodeQueueData(RenderNodeQueueData* data)
{
    if (data == nullptr || --data->refCount > 0)
        return;
    data->queue.Clear();
    data->commandBufferQueue.Clear();
    TOLVA_DELETE(data, kMemTempJobAlloc);
}

void SetupShadowCullData(const CameraRenderingParams& params, Shader* replacementShader, int32_t replacementTag,
                         bool stableFit, float shadowDistance, ShadowCullData& data)
{
    data.cameraPosition = params.culling.position;
    data.viewDirection = params.viewDirection;
    data.cullingMask = params.cullingMask;
    data.orthographic = params.culling.lodParameters.isOrthographic;
    data.shadowDistance = shadowDistance;
    data.farClip = params.farClip;
    data.fieldOfView = params.culling.lodParameters.fieldOfView;
    for (int i = 0; i < 6; ++i)
        data.cullingPlanes[i] = params.culling.cullingPlanes[i];
    data.replacementShader = replacementShader;
    data.replacementTag = replacementTag;
    data.worldToCamera = params.worldToCamera;
    data.viewProjection = params.worldToClip;
    data.cameraToWorld = params.cameraToWorld;
    // World-to-clip times camera-to-world cancels the view part and leaves the projection alone.
    MultiplyMatrices4x4(params.worldToClip, params.cameraToWorld, data.projection);
    data.nearClip = params.nearClip;
    data.viewportWidth = params.pixelRect.width;
    data.viewportHeight = params.pixelRect.height;
    for (int i = 0; i < 6; ++i)
        data.receiverPlanes[i] = params.shadowCullingPlanes[i];
    if (stableFit)
    {
        // The sphere's centre moves forward by q of the distance and its radius shrinks by the
        // same share, so with a unit view direction it still ends at the shadow distance. A
        // 90-degree view at distance 100 gives q = 0.5 * 0.4 = 0.2, a centre 20 ahead and a radius
        // of 80. Wider views pull the centre back towards the camera.
        const float q = data.orthographic ? 0.4f : std::clamp(1.0f - data.fieldOfView / 180.0f, 0.0f, 1.0f) * 0.4f;
        data.fadeCenter = data.cameraPosition + data.viewDirection * (q * shadowDistance);
        data.fadeRadius = (1.0f - q) * shadowDistance;
        data.useFadeSphere = true;
    }
    else
    {
        data.fadeCenter = data.cameraPosition;
        data.fadeRadius = 1e15f;
        data.useFadeSphere = false;
    }
    // Even the 1e15 radius squares to 1e30, which a float still holds, so distance comparisons
    // keep working.
    data.fadeRadiusSquared = data.fadeRadius * data.fadeRadius;
}
