/*
 * Splits item counts into job ranges, hands job groups to the queue in batches, and keeps lists of
 * handles and block-balanced ranges. A JobBatch links each new group into a chain and passes it on
 * in Kick, which runs at the job limit, on request or at destruction. A handle list borrows a
 * JobWaitHandle slot: Init allocates it, AddParallelJobsAfter fills it and Combine turns it into
 * one ordinary handle. The balanced ranges work on state owned by the caller.
 */
#include "core/jobs/JobBatch.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

// Rounds the item count up to whole jobs, then limits it to twice the workers plus two and to
// kMaxParallelJobs. With at least 16 items per job and 4 workers, 100 items give min(7, 10) = 7
// jobs and 1000 items give min(63, 10) = 10. Without workers everything becomes one job.
int ComputeParallelJobCountForWorkers(size_t itemCount, size_t minimumItemsPerJob, int workerCount)
{
    if (itemCount == 0)
        return 0;
    if (workerCount <= 0)
        return 1;
    if (minimumItemsPerJob < 1)
        minimumItemsPerJob = 1;
    size_t byItems = (itemCount + minimumItemsPerJob - 1) / minimumItemsPerJob;
    size_t byWorkers = size_t(workerCount) * 2 + 2;
    size_t count = byItems < byWorkers ? byItems : byWorkers;
    return count > size_t(kMaxParallelJobs) ? kMaxParallelJobs : int(count);
}

int ComputeParallelJobCount(size_t itemCount, size_t minimumItemsPerJob)
{
    return ComputeParallelJobCountForWorkers(itemCount, minimumItemsPerJob, GetJobWorkerThreadCount());
}

int SplitParallelJobRangesForWorkers(ParallelJobRange* ranges, size_t itemCount, size_t minimumItemsPerJob, int workerCount)
{
    size_t jobs = size_t(ComputeParallelJobCountForWorkers(itemCount, minimumItemsPerJob, workerCount));
    if (jobs == 0)
        return 0;
    // Rounding up can need fewer ranges than jobs, so the count is worked out again. For 9 items
    // and 8 jobs, perJob is 2 and count is 5: four ranges of 2 and a last one of 1. Callers must
    // use the returned count.
    size_t perJob = (itemCount + jobs - 1) / jobs;
    size_t count = (itemCount + perJob - 1) / perJob;
    for (size_t i = 0; i < count; ++i)
    {
        ranges[i].begin = i * perJob;
        ranges[i].count = i + 1 == count ? itemCount - i * perJob : perJob;
        ranges[i].totalJobs = count;
    }
    return int(count);
}

int SplitIntoJobRanges(ParallelJobRange* ranges, size_t itemCount, int jobCount)
{
    if (itemCount == 0)
        return 0;
    const size_t jobs = size_t(std::clamp(jobCount, 1, kMaxParallelJobs));
    // Rounds down and leaves the remainder to the last range, so the clamped job count is kept
    // exactly. 10 items in 4 jobs give 2, 2, 2, 4; 3 items in 4 jobs give 0, 0, 0, 3.
    const size_t perJob = itemCount / jobs;
    for (size_t i = 0; i < jobs; ++i)
    {
        ranges[i].begin = i * perJob;
        ranges[i].count = i + 1 == jobs ? itemCount - i * perJob : perJob;
        ranges[i].totalJobs = jobs;
    }
    return int(jobs);
}

int SplitParallelJobRanges(ParallelJobRange* ranges, size_t itemCount, size_t minimumItemsPerJob)
{
    return SplitParallelJobRangesForWorkers(ranges, itemCount, minimumItemsPerJob, GetJobWorkerThreadCount());
}

JobBatch::JobBatch(int flags, int maximumJobs) : m_MaximumJobs(maximumJobs)
{
    JobQueue* queue = GetJobQueue();
    // Jobs added without a dependency of their own depend on the queue's root group as it stands
    // now, unless the flag turns this off.
    if (queue != nullptr && (flags & kJobScheduleNoDependency) == 0)
    {
        m_DefaultDependency = queue->GetRootGroup();
        m_DefaultDependencyVersion = queue->GetRootVersion();
    }
    // -2 stands for the worker count, at least 1. Zero or another negative limit turns off the
    // automatic kick in Append.
    if (m_MaximumJobs == -2)
    {
        int workers = GetJobWorkerThreadCount();
        m_MaximumJobs = workers < 1 ? 1 : workers;
    }
}

JobBatch::~JobBatch() { Kick(); }

void JobBatch::Append(JobGroup* group, int jobs)
{
    __atomic_or_fetch(&group->count, kJobGroupQueueReference, __ATOMIC_SEQ_CST);
    // The new group becomes the end of the chain, so its link is cleared before the previous tail
    // points to it.
    group->node->SetNext(nullptr);
    if (m_LastGroup != nullptr)
        m_LastGroup->node->SetNext(group->node);
    else
        m_FirstGroup = group;
    m_LastGroup = group;
    // Jobs are counted, not groups: one parallel set of 50 reaches a limit of 16 at once.
    m_JobCount += jobs;
    if (m_MaximumJobs > 0 && m_JobCount >= m_MaximumJobs)
        Kick();
}

void JobBatch::AddJob(JobWaitHandle& handle, JobFunc function, void* userData, JobWaitHandle dependency)
{
    // The handle is about to be overwritten, so its earlier job has to finish first.
    WaitForJobCompletion(handle);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        ErrorStringMsg("Job submitted before the job system was initialized");
        return;
    }
    // A given dependency replaces the batch's default; the two are not combined.
    JobGroup* dependencyGroup = dependency.group != nullptr ? dependency.group : m_DefaultDependency;
    int32_t dependencyVersion = dependency.group != nullptr ? dependency.version : m_DefaultDependencyVersion;
    JobGroup* group = queue->CreateGroup(1, dependencyGroup, dependencyVersion);
    JobNode* job = AtomicWord128Pointer<JobNode>(AtomicLoad128(&group->head));
    job->function = reinterpret_cast<void*>(function);
    job->userData = userData;
    job->index = 0;
    // Filled in before Append, which may kick the batch and let the group run before this function
    // returns.
    handle.group = group;
    handle.version = group->Version() + 2;
    Append(group, 1);
}

void JobBatch::AddParallelJobs(JobWaitHandle& handle, JobForEachFunc function, void* userData, int count, JobFunc completion,
                               JobWaitHandle dependency)
{
    WaitForJobCompletion(handle);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        ErrorStringMsg("Job submitted before the job system was initialized");
        return;
    }
    JobGroup* dependencyGroup = dependency.group != nullptr ? dependency.group : m_DefaultDependency;
    int32_t dependencyVersion = dependency.group != nullptr ? dependency.version : m_DefaultDependencyVersion;
    JobGroup* group = queue->CreateParallelGroup(function, userData, count, completion, dependencyGroup, dependencyVersion);
    if (group == nullptr)
        return;
    handle.group = group;
    handle.version = group->Version() + 2;
    Append(group, count);
}

void JobBatch::Kick()
{
    if (m_FirstGroup == nullptr)
        return;
    JobQueue* queue = GetJobQueue();
    JobGroup* first = m_FirstGroup;
    JobGroup* last = m_LastGroup;
    // Emptied before the hand-over, so the batch can collect again and a second Kick finds nothing
    // to schedule.
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_JobCount = 0;
    if (queue != nullptr)
        queue->ScheduleGroupChain(first, last);
}

namespace
{
// Marks a slot whose group field points at a list block rather than a job group.
const int32_t kHandleListMarker = int32_t(0x80000000u);

struct HandleListEntry
{
    JobGroup* group;
    int32_t version;
};

// Header and entries share one allocation; the array is declared with one element but runs on to
// capacity.
struct HandleListBlock
{
    int32_t capacity;
    int32_t count;
    int32_t closed;
    HandleListEntry entries[1];
};

// Tells a list from an ordinary handle: the group pointer is reinterpreted only when the slot
// carries the marker version.
HandleListBlock* BlockOf(const JobWaitHandle& slot)
{
    if (slot.group == nullptr || slot.version != kHandleListMarker)
        return nullptr;
    return reinterpret_cast<HandleListBlock*>(slot.group);
}

void WaitForListedHandles(HandleListBlock* block)
{
    for (int32_t i = 0; i < block->count; ++i)
    {
        JobWaitHandle handle;
        handle.group = block->entries[i].group;
        handle.version = block->entries[i].version;
        WaitForJobGroup(handle);
    }
}

// Takes over the block from Combine and frees it once the listed handles are done.
void CombineJob(void* userData)
{
    HandleListBlock* block = static_cast<HandleListBlock*>(userData);
    WaitForListedHandles(block);
    TOLVA_FREE(kMemTempJobAlloc, block);
}
}

namespace JobWaitHandleList
{
bool HoldsList(const JobWaitHandle& slot) { return BlockOf(slot) != nullptr; }

int GetCount(const JobWaitHandle& slot)
{
    HandleListBlock* block = BlockOf(slot);
    return block != nullptr ? block->count : 0;
}

void Init(JobWaitHandle& slot, int capacity)
{
    if (HandleListBlock* previous = BlockOf(slot))
    {
        // A list that was never combined: its handles are still waited for.
        WaitForListedHandles(previous);
        TOLVA_FREE(kMemTempJobAlloc, previous);
        slot.Clear();
    }
    WaitForJobCompletion(slot);
    if (capacity <= 0)
        return;
    // The struct already holds one entry, hence capacity - 1: a capacity of 4 adds three more.
    size_t size = sizeof(HandleListBlock) + sizeof(HandleListEntry) * size_t(capacity - 1);
    HandleListBlock* block = static_cast<HandleListBlock*>(TOLVA_MALLOC(kMemTempJobAlloc, size));
    block->capacity = capacity;
    block->count = 0;
    block->closed = 0;
    slot.group = reinterpret_cast<JobGroup*>(block);
    slot.version = kHandleListMarker;
}

bool AddParallelJobsAfter(JobWaitHandle& slot, JobForEachFunc function, void* userData, int count,
                          JobWaitHandle dependency, JobFunc completion, int flags)
{
    HandleListBlock* block = BlockOf(slot);
    if (block == nullptr || block->closed)
    {
        ErrorStringMsg("JobWaitHandleList::AddParallelJobsAfter called without an open list");
        return false;
    }
    // Checked before submitting, so false means that no job was started and no handle needs a
    // wait.
    if (block->count >= block->capacity)
    {
        ErrorStringMsg("JobWaitHandleList is full (capacity %d); the jobs were not submitted", block->capacity);
        return false;
    }
    JobWaitHandle handle;
    SubmitParallelJobsAfter(handle, function, userData, count, dependency, completion, flags);
    block->entries[block->count].group = handle.group;
    block->entries[block->count].version = handle.version;
    ++block->count;
    return true;
}

void Combine(JobWaitHandle& slot, int flags)
{
    HandleListBlock* block = BlockOf(slot);
    if (block == nullptr)
        return;
    block->closed = 1;
    // The slot must stop passing for a list before it receives an ordinary handle. From here only
    // the local pointer leads to the block, which goes to the job.
    slot.Clear();
    // The first handle becomes the job's dependency and CombineJob waits for the rest. An empty
    // list leaves this handle at its default.
    JobWaitHandle first;
    if (block->count > 0)
    {
        first.group = block->entries[0].group;
        first.version = block->entries[0].version;
    }
    SubmitJobAfter(slot, &CombineJob, block, first, flags);
}
}

namespace BalancedBlockRanges
{
// Cuts one source into pieces that fill the blocks in turn. With 10 items per block, 3 blocks and
// 7 items already in block 0, a source of 25 gives pieces of 3, 10 and 10, then the last 2 also go
// into block 2. Each begin is an offset within the source.
SourceRanges AddSource(BalancedBlockRangesState& state, int64_t itemCount, std::vector<BalancedRange>& ranges,
                       std::vector<int32_t>& sourceIndices)
{
    SourceRanges result{int64_t(ranges.size()), 0};
    int64_t perBlock = state.itemsPerBlock > 0 ? state.itemsPerBlock : 1;
    int64_t begin = 0;
    while (begin < itemCount)
    {
        // A negative fill means that no block is open yet. A new block starts at the current end
        // of ranges, so its ranges stay contiguous only while nothing else appends to that vector.
        if (state.blockFill < 0 || state.blockFill >= perBlock)
        {
            if (state.currentBlock + 1 < state.blockCapacity)
            {
                ++state.currentBlock;
                BalancedBlock& block = state.blocks[state.currentBlock];
                block.firstRange = int64_t(ranges.size());
                block.rangeCount = 0;
                state.blockFill = 0;
            }
            else if (state.currentBlock < 0)
            {
                ErrorStringMsg("BalancedBlockRanges::AddSource called without blocks");
                break;
            }
        }
        // Past the last block the pieces keep going into it, whatever its fill.
        int64_t room = state.blockFill < perBlock ? perBlock - state.blockFill : itemCount - begin;
        int64_t piece = room < itemCount - begin ? room : itemCount - begin;
        ranges.push_back(BalancedRange{begin, piece});
        sourceIndices.push_back(int32_t(state.sourcesAdded));
        BalancedBlock& block = state.blocks[state.currentBlock];
        ++block.rangeCount;
        state.blockFill += piece;
        ++result.rangeCount;
        begin += piece;
    }
    // Counted even for a source without items, so source indices follow the sequence of calls.
    ++state.sourcesAdded;
    return result;
}

// Returns the index one past the last range of the last block that has one, or 0 when every block
// is empty.
int64_t LastBlockEnd(const BalancedBlock* blocks, int64_t blockCount)
{
    for (int64_t i = blockCount - 1; i >= 0; --i)
        if (blocks[i].rangeCount != 0)
            return blocks[i].firstRange + blocks[i].rangeCount;
    return 0;
}

// Shrinks the last non-empty block above lowerBlockIndex by one range and returns that range's
// index, or -1 if there is none. A block with firstRange 4 and rangeCount 3 drops to 2 and yields
// 6; the range itself stays in the caller's vector.
int64_t TakeLastRange(BalancedBlock* blocks, int64_t blockCount, int64_t lowerBlockIndex)
{
    for (int64_t i = blockCount - 1; i > lowerBlockIndex; --i)
    {
        if (blocks[i].rangeCount != 0)
        {
            --blocks[i].rangeCount;
            return blocks[i].firstRange + blocks[i].rangeCount;
        }
    }
    return -1;
}
}
