/*
 * Defines the draw order of render objects and of forward pass entries, and sorts them at once or
 * as jobs. Each comparison goes through its rules from the most to the least important, and the
 * first difference decides. The opaque order favours few state changes, the transparent one puts
 * distance before state. The schedule functions allocate a job that holds the range and the sort
 * data, chain it behind the caller's fence, and the job frees itself after sorting.
 */
#include "camera/renderloops/RenderObjectSorting.h"

#include <cstring>

#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "gfx/instancing/RenderNode.h"
#include "shaders/runtime/ShaderRuntimeServices.h"

namespace
{
// -1 when a comes first, 1 when b does, 0 when the rules that follow decide.
template<class T>
int Ascending(T a, T b)
{
    // Uses only operator<. Callers swap the arguments to get a descending order.
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool IsStaticallyBatched(const RenderNode& node)
{
    return node.staticBatchSubMeshCount != 0;
}

// The shared tail of both forward orders: static batching, coarse distance, lightmaps, shader,
// batch key and pass index. 2 when the rules do not decide.
int CompareStateRules(const RenderObjectSortData& data, const RenderObjectData& a, const RenderObjectData& b,
                      const RenderNode& na, const RenderNode& nb, uint32_t passA, uint32_t passB)
{
    // Two statically batched objects are settled here for good: 0 means a tie, not "undecided",
    // and callers test for 2, so no later rule is tried for them.
    const bool batchedA = IsStaticallyBatched(na);
    const bool batchedB = IsStaticallyBatched(nb);
    if (batchedA && batchedB)
    {
        int c = Ascending(a.batchKeyWord, b.batchKeyWord);
        if (c == 0)
            c = Ascending(na.staticBatchIndex, nb.staticBatchIndex);
        if (c == 0)
            c = Ascending(na.staticBatchFirstSubMesh, nb.staticBatchFirstSubMesh);
        return c;
    }
    if (batchedA != batchedB)
        return batchedA ? -1 : 1;
    // Comes before the state rules, so it trades state changes for a rough order by distance.
    // Objects in the same distance step still group by state.
    if (data.coarseDistanceFirst)
        if (int c = Ascending(CoarseSortDistance(a.sortDistance), CoarseSortDistance(b.sortDistance)))
            return c;
    if (int c = Ascending(na.GetLightmapWord(), nb.GetLightmapWord()))
        return c;
    // Instance IDs rather than pointers, so the order does not depend on where shaders lie in
    // memory.
    if (a.shader != b.shader)
        return Ascending(GetShaderObjectInstanceID(a.shader), GetShaderObjectInstanceID(b.shader));
    // The material key fills the high bits, so materials group first and renderers within them:
    // material 2 with key 5 (0x00200005) comes before material 3 with key 0 (0x00300000).
    if (int c = Ascending(a.batchKeyWord, b.batchKeyWord))
        return c;
    if (int c = Ascending(passA, passB))
        return c;
    return 2;
}
} // namespace

// Keeps the sign and the top seven exponent bits of the float, so one step spans a factor of four:
// -3 and -7 both give 0xC0, -1 gives 0xBF and -100 gives 0xC2. For negative distances, ascending
// steps therefore run from near to far.
uint32_t CoarseSortDistance(float distance)
{
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

// Mode 1 always sorts by coarse distance and mode 2 never does. The default leaves it out on GPUs
// that remove hidden surfaces themselves, where drawing front to back gains little.
bool UseCoarseDistanceFirst(int32_t opaqueSortMode, bool hasHiddenSurfaceRemoval)
{
    return opaqueSortMode == 1 || (opaqueSortMode == 0 && !hasHiddenSurfaceRemoval);
}

bool ForwardOpaquePassLess(const RenderObjectSortData& data, const ForwardPassEntry& ea, const ForwardPassEntry& eb)
{
    const RenderObjectData& a = data.objects[ea.objectIndex];
    const RenderObjectData& b = data.objects[eb.objectIndex];
    if (int c = Ascending(a.sortingKey, b.sortingKey))
        return c < 0;
    if (int c = Ascending(a.renderQueue, b.renderQueue))
        return c < 0;
    // Within one sorting key and queue, the first passes of all objects come before any other
    // pass.
    const bool firstA = (ea.flags & kForwardPassFirst) != 0;
    const bool firstB = (eb.flags & kForwardPassFirst) != 0;
    if (firstA != firstB)
        return firstA;
    const RenderNode& na = data.nodes[a.nodeIndex];
    const RenderNode& nb = data.nodes[b.nodeIndex];
    const int state = CompareStateRules(data, a, b, na, nb, ea.flags & kForwardPassIndexMask, eb.flags & kForwardPassIndexMask);
    if (state != 2)
        return state < 0;
    // Descending from here: the batch-and-sub-mesh word, then nearer first, then priority.
    if (int c = Ascending(b.batchAndSubMesh, a.batchAndSubMesh))
        return c < 0;
    if (int c = Ascending(b.sortDistance, a.sortDistance))
        return c < 0;
    if (int c = Ascending(nb.sortPriority, na.sortPriority))
        return c < 0;
    // The sort is not stable, so the index gives entries that tie on everything else a fixed
    // order.
    return ea.objectIndex < eb.objectIndex;
}

// Blending depends on draw order, so the full distance is compared before any state: an object at
// -100 is drawn before one at -4. State rules are left to settle equal distances.
bool ForwardTransparentPassLess(const RenderObjectSortData& data, const ForwardPassEntry& ea, const ForwardPassEntry& eb)
{
    const RenderObjectData& a = data.objects[ea.objectIndex];
    const RenderObjectData& b = data.objects[eb.objectIndex];
    if (int c = Ascending(a.sortingKey, b.sortingKey))
        return c < 0;
    if (int c = Ascending(a.renderQueue, b.renderQueue))
        return c < 0;
    // Farther first: the distance grows toward the camera.
    if (int c = Ascending(a.sortDistance, b.sortDistance))
        return c < 0;
    // Keys from 0xFFFFF000 up mean no group and count as equal.
    const bool noGroupA = a.sortingGroupWord >= 0xFFFFF000u;
    // The low 12 bits do not count when neither object has a group: 0xFFFFF000 and 0xFFFFF001 are
    // equal. If only one has a group, it comes first, its word being the smaller.
    const bool noGroupB = b.sortingGroupWord >= 0xFFFFF000u;
    if (!(noGroupA && noGroupB))
        if (int c = Ascending(a.sortingGroupWord, b.sortingGroupWord))
            return c < 0;
    const RenderNode& na = data.nodes[a.nodeIndex];
    const RenderNode& nb = data.nodes[b.nodeIndex];
    // Ascending, the reverse of the opaque order.
    if (int c = Ascending(na.sortPriority, nb.sortPriority))
        return c < 0;
    // Materials of one node lie at the same distance; their index keeps them in the node's
    // material order.
    if (a.nodeIndex == b.nodeIndex && a.batchKeyWord != b.batchKeyWord)
        if (int c = Ascending(a.materialIndex, b.materialIndex))
            return c < 0;
    const bool firstA = (ea.flags & kForwardPassFirst) != 0;
    const bool firstB = (eb.flags & kForwardPassFirst) != 0;
    if (firstA != firstB)
        return firstA;
    const int state = CompareStateRules(data, a, b, na, nb, ea.flags & kForwardPassIndexMask, eb.flags & kForwardPassIndexMask);
    if (state != 2)
        return state < 0;
    return ea.objectIndex < eb.objectIndex;
}

// The order for whole objects, without passes. It can leave ties, which SortRenderObjects breaks.
bool RenderObjectLess(const RenderObjectSortData& data, const RenderObjectData& a, const RenderObjectData& b)
{
    if (int c = Ascending(a.sortingKey, b.sortingKey))
        return c < 0;
    if (int c = Ascending(a.renderQueue, b.renderQueue))
        return c < 0;
    const RenderNode& na = data.nodes[a.nodeIndex];
    const RenderNode& nb = data.nodes[b.nodeIndex];
    const bool batchedA = IsStaticallyBatched(na);
    const bool batchedB = IsStaticallyBatched(nb);
    if (batchedA && batchedB)
    {
        if (a.batchKeyWord != b.batchKeyWord)
            return a.batchKeyWord < b.batchKeyWord;
        if (int c = Ascending(na.staticBatchIndex, nb.staticBatchIndex))
            return c < 0;
        return na.staticBatchFirstSubMesh < nb.staticBatchFirstSubMesh;
    }
    if (batchedA != batchedB)
        return batchedA;
    if (data.coarseDistanceFirst)
        if (int c = Ascending(CoarseSortDistance(a.sortDistance), CoarseSortDistance(b.sortDistance)))
            return c < 0;
    if (int c = Ascending(na.GetLightmapWord(), nb.GetLightmapWord()))
        return c < 0;
    // With equal batch keys, the larger batch-and-sub-mesh word comes first, then the nearer
    // object.
    if (a.batchKeyWord == b.batchKeyWord)
    {
        if (int c = Ascending(b.batchAndSubMesh, a.batchAndSubMesh))
            return c < 0;
        return b.sortDistance < a.sortDistance;
    }
    return a.batchKeyWord < b.batchKeyWord;
}

// Reorders only the entries; they refer to objects by index, so the object array must not change
// during the sort.
void SortForwardOpaquePasses(const RenderObjectSortData& data, ForwardPassEntry* begin, ForwardPassEntry* end)
{
    IntroSort(begin, end, [&data](const ForwardPassEntry& a, const ForwardPassEntry& b) { return ForwardOpaquePassLess(data, a, b); });
}

void SortForwardTransparentPasses(const RenderObjectSortData& data, ForwardPassEntry* begin, ForwardPassEntry* end)
{
    IntroSort(begin, end,
              [&data](const ForwardPassEntry& a, const ForwardPassEntry& b) { return ForwardTransparentPassLess(data, a, b); });
}

void SortRenderObjects(const RenderObjectSortData& data, RenderObjectData* begin, RenderObjectData* end)
{
    // Asking in both directions tells a tie from "b first". Ties then go by node and material
    // index, which differ between objects because a list has one object per node and material.
    IntroSort(begin, end, [&data](const RenderObjectData& a, const RenderObjectData& b) {
        if (RenderObjectLess(data, a, b))
            return true;
        if (RenderObjectLess(data, b, a))
            return false;
        if (a.nodeIndex != b.nodeIndex)
            return a.nodeIndex < b.nodeIndex;
        return a.materialIndex < b.materialIndex;
    });
}

namespace
{
// These adapt the typed jobs to the untyped job signature; each cast must match the type that was
// allocated for it.
void RunOpaqueSortJob(void* job) { SortForwardOpaquePassesJob(static_cast<SortForwardPassesJobData*>(job)); }
void RunTransparentSortJob(void* job) { SortForwardTransparentPassesJob(static_cast<SortForwardPassesJobData*>(job)); }
void RunRenderObjectsSortJob(void* job) { SortRenderObjectsJob(static_cast<SortRenderObjectsJobData*>(job)); }

template<class Entry>
void ScheduleListSort(JobWaitHandle& fence, const RenderObjectSortData& data, Entry* begin, Entry* end, JobFunc run)
{
    // The sort data is copied into the job, but begin and end point into the caller's list, which
    // must stay in place until the fence completes.
    SortJobData<Entry>* job = TOLVA_NEW(SortJobData<Entry>, kMemTempJobAlloc)();
    job->begin = begin;
    job->end = end;
    job->count = size_t(end - begin);
    job->data = data;
    ScheduleSortJob(fence, run, job);
}
} // namespace

void ScheduleSortJob(JobWaitHandle& fence, JobFunc run, void* job)
{
    // Without a job queue the sort runs right here, after waiting for the work it depends on.
    if (GetJobQueue() == nullptr)
    {
        WaitForJobCompletion(fence);
        run(job);
        return;
    }
    // The old fence becomes the dependency and the caller's fence the new job's. It has to be
    // copied before the reset, or the dependency would be lost.
    const JobWaitHandle after = fence;
    fence = JobWaitHandle();
    SubmitJobAfter(fence, run, job, after);
}

// Takes ownership of the job and frees it, so a job must come from kMemTempJobAlloc, run once and
// not be touched afterwards.
void SortRenderObjectsJob(SortRenderObjectsJobData* job)
{
    SortRenderObjects(job->data, job->begin, job->end);
    TOLVA_DELETE(job, kMemTempJobAlloc);
}

// Sorts scheduled on the same fence run one after another, as each waits for the one before.
void ScheduleSortRenderObjects(JobWaitHandle& fence, const RenderObjectSortData& data, RenderObjectData* begin,
                               RenderObjectData* end)
{
    ScheduleListSort(fence, data, begin, end, &RunRenderObjectsSortJob);
}

void SortForwardOpaquePassesJob(SortForwardPassesJobData* job)
{
    SortForwardOpaquePasses(job->data, job->begin, job->end);
    TOLVA_DELETE(job, kMemTempJobAlloc);
}

void SortForwardTransparentPassesJob(SortForwardPassesJobData* job)
{
    SortForwardTransparentPasses(job->data, job->begin, job->end);
    TOLVA_DELETE(job, kMemTempJobAlloc);
}

void ScheduleSortForwardOpaquePasses(JobWaitHandle& fence, const RenderObjectSortData& data, ForwardPassEntry* begin,
                                     ForwardPassEntry* end)
{
    ScheduleListSort(fence, data, begin, end, &RunOpaqueSortJob);
}

// On return the list may still be unsorted; wait for the fence before reading it.
void ScheduleSortForwardTransparentPasses(JobWaitHandle& fence, const RenderObjectSortData& data, ForwardPassEntry* begin,
                                          ForwardPassEntry* end)
{
    ScheduleListSort(fence, data, begin, end, &RunTransparentSortJob);
}
