/*
 * Decides which renderers of the five source lists a camera sees. Each list is split into ranges
 * that run as parallel jobs; a range tests its nodes by filters, planes and layer distance and
 * writes the surviving indices into its own stretch of the visible list. A combine step then
 * closes the gaps and sets the final size, so a list comes out in ascending source order however
 * the jobs were timed. The same three tests also exist as separate serial functions that work on
 * an index list. The scene culling fence covers all of it.
 */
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
    // Range r writes only entry r, and the combine step reads them once all ranges are done.
    int32_t kept[kMaxParallelJobs];
};

bool IsShadowsOnly(const SceneNode& node)
{
    // The whole field above the shift is compared, so a node with another bit set there does not
    // count as shadows-only.
    return (node.lodGroupAndFlags >> kSceneNodeRendererFlagsShift) == kShadowsOnlyMode;
}

bool PassesLayerDistance(const SceneCullingParameters& parameters, const SceneNode& node, const AABB& box)
{
    const float distance = parameters.layerCullDistances[uint32_t(node.layer) & 31u];
    // A distance of 0 means no limit. Only the centre is measured: with a limit of 10, a box
    // centred 12 away is dropped even if its near side is 7 away.
    if (parameters.layerCullMode == kLayerCullSpherical)
        return distance == 0.0f || SqrMagnitude(box.center - parameters.lodParameters.cameraPosition) <= distance * distance;
    if (parameters.layerCullMode != kLayerCullPlanar)
        return true;
    const Vector3f& normal = parameters.layerCullNormal;
    // The box's half-size along the normal. For normal (0.6, 0, 0.8) and extent (5, 1, 10) it is 3
    // + 0 + 8 = 11, so a box is kept as long as its furthest corner passes.
    const float reach =
        std::fabs(normal.x) * box.extent.x + std::fabs(normal.y) * box.extent.y + std::fabs(normal.z) * box.extent.z;
    return Dot(normal, box.center) + distance + reach >= 0.0f;
}

// The three tests of a range in one pass over its nodes: the same survivors, in the same
// order, as running them one after another.
void RunRange(void* userData, unsigned index)
{
    ListCullingJob& job = *static_cast<ListCullingJob*>(userData);
    const SceneCullingParameters& parameters = job.results->sceneCullingParameters;
    const CullingSource& source = parameters.sources[job.list];
    const ParallelJobRange& range = job.ranges[index];
    // A range writes its survivors at its own start: there are never more than its nodes.
    int32_t* out = job.results->visible[job.list].indices.data() + range.begin;
    // Planes are packed four to a block, so the count is rounded up: 10 planes would need 3
    // blocks.
    PlaneBlock blocks[(CullingParameters::kMaxPlanes + 3) / 4];
    const int32_t padded = PrepareOptimizedPlanes(parameters.cullingPlanes, parameters.cullingPlaneCount, blocks);
    const int32_t first = int32_t(range.begin);
    const int32_t end = first + int32_t(range.count);
    int32_t count = 0;
    for (int32_t i = first; i < end; ++i)
    {
        const SceneNode& node = source.nodes[i];
        // The filters need only the node, so the bounds of a refused node are never read.
        if (IsShadowsOnly(node) || !RendererNodePassesFilters(node, parameters))
            continue;
        const AABB& box = source.bounds[i];
        // A padded count of 0 means there are no planes, and then nothing is rejected here.
        if (padded != 0 && !IntersectAABBOptimizedPlanes(box, blocks, padded))
            continue;
        // The stored index counts from the start of the source list, not of the range, so it stays
        // valid when the ranges are moved together.
        if (PassesLayerDistance(parameters, node, box))
            out[count++] = i;
    }
    job.kept[index] = count;
}

// Ranges 1.. move up behind range 0; every destination lies at or before its source.
void CombineRanges(void* userData)
{
    ListCullingJob* job = static_cast<ListCullingJob*>(userData);
    VisibleIndices& visible = job->results->visible[job->list];
    int32_t* indices = visible.indices.data();
    int32_t size = 0;
    // Ranges must be taken in ascending order, so a move overwrites only entries already moved or
    // dropped. With starts 0 and 500 and 300 and 400 kept, the second block moves to 300 and the
    // size becomes 700. Its old and new places overlap, hence memmove.
    for (int32_t r = 0; r < job->rangeCount; ++r)
    {
        const int32_t begin = int32_t(job->ranges[r].begin);
        if (begin != size && job->kept[r] > 0)
            std::memmove(indices + size, indices + begin, size_t(job->kept[r]) * sizeof(int32_t));
        size += job->kept[r];
    }
    // Until this line the size does not reflect the survivors, so readers wait on the scene
    // culling fence.
    visible.size = size;
    TOLVA_DELETE(job, kMemTempJobAlloc);
}
} // namespace

bool RendererNodePassesFilters(const SceneNode& node, const SceneCullingParameters& parameters)
{
    // Masking the layer to 0..31 keeps the shift within the 32 bits of the mask.
    if ((parameters.cullingMask & (1u << (uint32_t(node.layer) & 31u))) == 0)
        return false;
    if ((node.sceneMask & parameters.sceneMask) == 0 || node.renderer == nullptr || node.IsRemovalPending())
        return false;
    const uint32_t group = node.GetLODGroupIndex();
    // Group 0 means the node belongs to no LOD group. Missing LOD data lets a node through rather
    // than hiding it.
    if (group == 0 || parameters.lodData == nullptr || node.lodGroupManagerIndex >= parameters.lodDataCount)
        return true;
    const LODSelectionResult& selection = parameters.lodData[node.lodGroupManagerIndex];
    // A group the manager does not know yet has no selection to refuse it with.
    if (group >= selection.count || selection.masks == nullptr)
        return true;
    // One shared bit is enough: a selected mask of binary 010 keeps a node with 011 and drops one
    // with 100.
    return (selection.masks[group] & node.lodMask) != 0;
}

// The first of the serial steps; its output is the list the next two shrink. The out array needs
// room for end - first indices.
int32_t CullRendererNodes(const SceneCullingParameters& parameters, const SceneNode* nodes, int32_t first, int32_t end,
                          int32_t* out)
{
    int32_t count = 0;
    for (int32_t i = first; i < end; ++i)
    {
        if (!IsShadowsOnly(nodes[i]) && RendererNodePassesFilters(nodes[i], parameters))
            out[count++] = i;
    }
    return count;
}

// Packs the list in place and keeps its order; entries past the returned count are leftovers.
// Without planes the list is returned as it came.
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

// Also packs in place, so it can follow the plane test on the same list with the count that
// returned.
int32_t CullNodesByLayerDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                                 int32_t* list, int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = list[i];
        if (PassesLayerDistance(parameters, nodes[index], bounds[index]))
            list[kept++] = index;
    }
    return kept;
}

// The sources must be filled and each visible list allocated at its source's count beforehand,
// because the jobs write straight into that storage. The results must not move until the fence has
// passed.
void ScheduleRendererCullingJobs(CullResults& results, JobWaitHandle dependency)
{
    const bool threaded = GetJobQueue() != nullptr;
    if (threaded)
        JobWaitHandleList::Init(results.sceneCullingFence, kCullSourceListCount);
    for (int32_t list = 0; list < kCullSourceListCount; ++list)
    {
        const CullingSource& source = results.sceneCullingParameters.sources[list];
        // An empty source gets no job, so its visible size stays as AllocateVisible left it, at 0.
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
            // Frees the job, as it does on the threaded path, so the job is not used after this.
            CombineRanges(job);
            continue;
        }
        JobWaitHandleList::AddParallelJobsAfter(results.sceneCullingFence, &RunRange, job, job->rangeCount, dependency,
                                                &CombineRanges);
    }
    // Comes after the last list is added, so that waiting on this one fence waits for every list.
    if (threaded)
        JobWaitHandleList::Combine(results.sceneCullingFence);
}
