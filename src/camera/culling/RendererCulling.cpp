#include "camera/culling/RendererCulling.h"

#include <cmath>
#include <cstring>

#include "camera/culling/CullResults.h"
#include "core/jobs/JobBatch.h"
#include "core/jobs/JobSystem.h"
#include "core/math/Intersection.h"
#include "core/memory/MemoryManager.h"

namespace
{
constexpr uint32_t kShadowsOnlyMode = 3;

// The ranges of one source list and what each range kept.
struct ListCullingJob
{
    CullResults* results;
    int32_t list;
    int32_t rangeCount;
    ParallelJobRange ranges[kMaxParallelJobs];
    int32_t kept[kMaxParallelJobs];
};

void RunRange(void* userData, unsigned index)
{
    ListCullingJob& job = *static_cast<ListCullingJob*>(userData);
    const SceneCullingParameters& parameters = job.results->sceneCullingParameters;
    const CullingSource& source = parameters.sources[job.list];
    const ParallelJobRange& range = job.ranges[index];
    // A range writes its survivors at its own start: there are never more than its nodes.
    int32_t* out = job.results->visible[job.list].indices.data() + range.begin;
    const int32_t first = int32_t(range.begin);
    int32_t count = CullRendererNodes(parameters, source.nodes, first, first + int32_t(range.count), out);
    count = CullBoundsByPlanes(parameters, source.bounds, out, count);
    count = CullNodesByLayerDistance(parameters, source.nodes, source.bounds, out, count);
    job.kept[index] = count;
}

// Ranges 1.. move up behind range 0; every destination lies at or before its source.
void CombineRanges(void* userData)
{
    ListCullingJob* job = static_cast<ListCullingJob*>(userData);
    VisibleIndices& visible = job->results->visible[job->list];
    int32_t* indices = visible.indices.data();
    int32_t size = 0;
    for (int32_t r = 0; r < job->rangeCount; ++r)
    {
        const int32_t begin = int32_t(job->ranges[r].begin);
        if (begin != size && job->kept[r] > 0)
            std::memmove(indices + size, indices + begin, size_t(job->kept[r]) * sizeof(int32_t));
        size += job->kept[r];
    }
    visible.size = size;
    TOLVA_DELETE(job, kMemTempJobAlloc);
}
} // namespace

bool RendererNodePassesFilters(const SceneNode& node, const SceneCullingParameters& parameters)
{
    if ((parameters.cullingMask & (1u << (uint32_t(node.layer) & 31u))) == 0)
        return false;
    if ((node.sceneMask & parameters.sceneMask) == 0 || node.renderer == nullptr || node.IsRemovalPending())
        return false;
    const uint32_t group = node.GetLODGroupIndex();
    if (group == 0 || parameters.lodData == nullptr || node.lodGroupManagerIndex >= parameters.lodDataCount)
        return true;
    const LODSelectionResult& selection = parameters.lodData[node.lodGroupManagerIndex];
    // A group the manager does not know yet has no selection to refuse it with.
    if (group >= selection.count || selection.masks == nullptr)
        return true;
    return (selection.masks[group] & node.lodMask) != 0;
}

int32_t CullRendererNodes(const SceneCullingParameters& parameters, const SceneNode* nodes, int32_t first, int32_t end,
                          int32_t* out)
{
    int32_t count = 0;
    for (int32_t i = first; i < end; ++i)
    {
        const SceneNode& node = nodes[i];
        if ((node.lodGroupAndFlags >> kSceneNodeRendererFlagsShift) == kShadowsOnlyMode)
            continue;
        if (RendererNodePassesFilters(node, parameters))
            out[count++] = i;
    }
    return count;
}

int32_t CullBoundsByPlanes(const SceneCullingParameters& parameters, const AABB* bounds, int32_t* list, int32_t count)
{
    PlaneBlock blocks[(CullingParameters::kMaxPlanes + 3) / 4];
    const int32_t padded = PrepareOptimizedPlanes(parameters.cullingPlanes, parameters.cullingPlaneCount, blocks);
    if (padded == 0)
        return count;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = list[i];
        if (IntersectAABBOptimizedPlanes(bounds[index], blocks, padded))
            list[kept++] = index;
    }
    return kept;
}

int32_t CullNodesByLayerDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                                 int32_t* list, int32_t count)
{
    const int32_t mode = parameters.layerCullMode;
    if (mode != kLayerCullPlanar && mode != kLayerCullSpherical)
        return count;
    const Vector3f& normal = parameters.layerCullNormal;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = list[i];
        const AABB& box = bounds[index];
        const float distance = parameters.layerCullDistances[uint32_t(nodes[index].layer) & 31u];
        bool pass;
        if (mode == kLayerCullSpherical)
            pass = distance == 0.0f || SqrMagnitude(box.center - parameters.lodParameters.cameraPosition) <= distance * distance;
        else
        {
            const float reach = std::fabs(normal.x) * box.extent.x + std::fabs(normal.y) * box.extent.y +
                                std::fabs(normal.z) * box.extent.z;
            pass = Dot(normal, box.center) + distance + reach >= 0.0f;
        }
        if (pass)
            list[kept++] = index;
    }
    return kept;
}

void ScheduleRendererCullingJobs(CullResults& results, JobWaitHandle dependency)
{
    const bool threaded = GetJobQueue() != nullptr;
    if (threaded)
        JobWaitHandleList::Init(results.sceneCullingFence, kCullSourceListCount);
    for (int32_t list = 0; list < kCullSourceListCount; ++list)
    {
        const CullingSource& source = results.sceneCullingParameters.sources[list];
        if (source.count <= 0)
            continue;
        ListCullingJob* job = TOLVA_NEW(ListCullingJob, kMemTempJobAlloc)();
        job->results = &results;
        job->list = list;
        // Occlusion would make the static list one range; no occlusion system exists here.
        job->rangeCount = SplitParallelJobRanges(job->ranges, size_t(source.count), kRendererCullingMinimumPerJob);
        if (!threaded)
        {
            for (int32_t r = 0; r < job->rangeCount; ++r)
                RunRange(job, unsigned(r));
            CombineRanges(job);
            continue;
        }
        JobWaitHandleList::AddParallelJobsAfter(results.sceneCullingFence, &RunRange, job, job->rangeCount, dependency,
                                                &CombineRanges);
    }
    if (threaded)
        JobWaitHandleList::Combine(results.sceneCullingFence);
}
