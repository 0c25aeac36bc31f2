#pragma once
// The orders the render loops draw in: forward pass entries (opaque: grouped by state, then
// front to back; transparent: back to front) and the deferred paths' render objects. All sorts
// share one introspective quicksort that works in place without allocating.
#include <cstdint>
#include <utility>

#include "camera/renderloops/RenderLoopContext.h"
#include "core/jobs/JobQueue.h"

class ShaderPass;

// One pass of one render object in a forward loop's list.
struct ForwardPassEntry
{
    ShaderPass* pass = nullptr;
    int32_t objectIndex = 0;
    // Bits 0-7 pass index, 8-15 light mode, 24 first usable pass, 25 more than one usable
    // pass, 26 grab pass needing a target copy, 27 lightmapped or probe lit.
    uint32_t flags = 0;
};

enum ForwardPassEntryFlags : uint32_t
{
    kForwardPassIndexMask = 0xFFu,
    kForwardPassLightModeShift = 8,
    kForwardPassFirst = 1u << 24,
    kForwardPassSeveral = 1u << 25,
    kForwardPassGrabCopy = 1u << 26,
    kForwardPassLightmappedOrProbes = 1u << 27,
};

// What the comparators read: the loop's render objects and the node array.
struct RenderObjectSortData
{
    const RenderObjectData* objects = nullptr;
    const RenderNode* nodes = nullptr;
    // Compare the coarse depth bucket (the top byte of the sort distance) before state.
    bool coarseDistanceFirst = false;
};

bool ForwardOpaquePassLess(const RenderObjectSortData& data, const ForwardPassEntry& a, const ForwardPassEntry& b);
bool ForwardTransparentPassLess(const RenderObjectSortData& data, const ForwardPassEntry& a, const ForwardPassEntry& b);
bool RenderObjectLess(const RenderObjectSortData& data, const RenderObjectData& a, const RenderObjectData& b);

// Whether opaque objects sort by coarse distance first: opaque sort mode 1, or 0 on a device
// without hidden-surface removal; mode 2 never.
// The sign and seven exponent bits of a sort distance: a coarse depth bucket.
uint32_t CoarseSortDistance(float distance);
bool UseCoarseDistanceFirst(int32_t opaqueSortMode, bool hasHiddenSurfaceRemoval);

void SortForwardOpaquePasses(const RenderObjectSortData& data, ForwardPassEntry* begin, ForwardPassEntry* end);
void SortForwardTransparentPasses(const RenderObjectSortData& data, ForwardPassEntry* begin, ForwardPassEntry* end);
// Equal objects keep their list order: a list holds one object per node and material slot,
// made node by node, so (node index, material index) is that order.
void SortRenderObjects(const RenderObjectSortData& data, RenderObjectData* begin, RenderObjectData* end);

// A sort handed to a worker: the list, its length and what the comparator reads. Made by the
// schedule operations with the temporary job label; the job frees it.
template<class Entry>
struct SortJobData
{
    Entry* begin = nullptr;
    Entry* end = nullptr;
    size_t count = 0;
    RenderObjectSortData data;
};

// A forward pass list's sort.
using SortForwardPassesJobData = SortJobData<ForwardPassEntry>;

void SortForwardOpaquePassesJob(SortForwardPassesJobData* job);
void SortForwardTransparentPassesJob(SortForwardPassesJobData* job);

// Submit the sort of a forward pass list after `fence` and leave the sort's own fence in it:
// the list must not be read until that fence has been waited on. Without a job queue the
// sort runs at once.
void ScheduleSortForwardOpaquePasses(JobWaitHandle& fence, const RenderObjectSortData& data, ForwardPassEntry* begin,
                                     ForwardPassEntry* end);
void ScheduleSortForwardTransparentPasses(JobWaitHandle& fence, const RenderObjectSortData& data, ForwardPassEntry* begin,
                                          ForwardPassEntry* end);

// A deferred list's sort.
using SortRenderObjectsJobData = SortJobData<RenderObjectData>;

void SortRenderObjectsJob(SortRenderObjectsJobData* job);

// Submit the sort of a deferred list in place after `fence`, as the forward sorts do.
void ScheduleSortRenderObjects(JobWaitHandle& fence, const RenderObjectSortData& data, RenderObjectData* begin,
                               RenderObjectData* end);

// The one road of every sort job: `run` gets `job` on a worker once `fence` is done, and
// `fence` then holds the sort's own fence. Without a job queue it runs at once.
void ScheduleSortJob(JobWaitHandle& fence, JobFunc run, void* job);

namespace renderloop_sort_detail
{
inline constexpr std::ptrdiff_t kInsertionThreshold = 31;

template<class T, class Less>
void InsertionSort(T* begin, T* end, Less& less)
{
    for (T* i = begin + 1; i < end; ++i)
    {
        T value = std::move(*i);
        T* j = i;
        for (; j > begin && less(value, *(j - 1)); --j)
            *j = std::move(*(j - 1));
        *j = std::move(value);
    }
}

template<class T, class Less>
void SiftDown(T* first, std::ptrdiff_t start, std::ptrdiff_t count, Less& less)
{
    std::ptrdiff_t root = start;
    for (;;)
    {
        std::ptrdiff_t child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && less(first[child], first[child + 1]))
            ++child;
        if (!less(first[root], first[child]))
            return;
        std::swap(first[root], first[child]);
        root = child;
    }
}

template<class T, class Less>
void HeapSort(T* begin, T* end, Less& less)
{
    const std::ptrdiff_t count = end - begin;
    for (std::ptrdiff_t start = count / 2 - 1; start >= 0; --start)
        SiftDown(begin, start, count, less);
    for (std::ptrdiff_t last = count - 1; last > 0; --last)
    {
        std::swap(begin[0], begin[last]);
        SiftDown(begin, 0, last, less);
    }
}

// Orders *a, *b, *c and leaves the median in *b.
template<class T, class Less>
void Median3(T* a, T* b, T* c, Less& less)
{
    if (less(*b, *a))
        std::swap(*a, *b);
    if (less(*c, *b))
    {
        std::swap(*b, *c);
        if (less(*b, *a))
            std::swap(*a, *b);
    }
}

// Moves the pivot to the last element.
template<class T, class Less>
void ChoosePivot(T* begin, T* end, Less& less)
{
    const std::ptrdiff_t count = end - begin;
    T* last = end - 1;
    T* middle = begin + count / 2;
    if (count > 64)
    {
        const std::ptrdiff_t step = count / 8;
        Median3(begin, begin + step, begin + 2 * step, less);
        Median3(middle - step, middle, middle + step, less);
        Median3(last - 2 * step, last - step, last, less);
        Median3(begin + step, middle, last - step, less);
    }
    else
    {
        Median3(begin, middle, last, less);
    }
    std::swap(*middle, *last);
}

// Partitions around the pivot kept at end - 1; returns the pivot's final place.
template<class T, class Less>
T* Partition(T* begin, T* end, Less& less)
{
    T* pivot = end - 1;
    T* store = begin;
    for (T* i = begin; i < pivot; ++i)
    {
        if (less(*i, *pivot))
        {
            std::swap(*i, *store);
            ++store;
        }
    }
    std::swap(*store, *pivot);
    return store;
}
} // namespace renderloop_sort_detail

namespace renderloop_sort_detail
{
template<class T, class Less>
void IntroSortLoop(T* begin, T* end, std::ptrdiff_t budget, Less& less)
{
    while (end - begin > kInsertionThreshold)
    {
        // The budget shrinks to 0 and stays there (b / 2 + b / 4), never below: a spent budget
        // is 0, so that the heap sort bounds the worst case.
        if (budget <= 0)
        {
            HeapSort(begin, end, less);
            return;
        }
        ChoosePivot(begin, end, less);
        T* middle = Partition(begin, end, less);
        budget = budget / 2 + budget / 4;
        // Recurse into the smaller part, loop on the larger.
        if (middle - begin < end - (middle + 1))
        {
            IntroSortLoop(begin, middle, budget, less);
            begin = middle + 1;
        }
        else
        {
            IntroSortLoop(middle + 1, end, budget, less);
            end = middle;
        }
    }
    if (end - begin > 1)
        InsertionSort(begin, end, less);
}
} // namespace renderloop_sort_detail

// Introspective quicksort: median-of-three (of medians above 64 elements) pivots while the
// budget lasts, heap sort for a range left over when it is spent, insertion sort below 32.
template<class T, class Less>
void IntroSort(T* begin, T* end, Less less)
{
    renderloop_sort_detail::IntroSortLoop(begin, end, end - begin, less);
}
