#pragma once
// Conveniences over the job system: batches of groups handed to the workers in one step,
// lists of handles combined into one, and the sizing of parallel work.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/jobs/JobSystem.h"

// Parallel sizing. With W workers: min(2W + 2, ceil(N / M)), at most 16; 1 without
// workers; 0 for no items. A minimum below 1 counts as 1.
int ComputeParallelJobCount(size_t itemCount, size_t minimumItemsPerJob);
int ComputeParallelJobCountForWorkers(size_t itemCount, size_t minimumItemsPerJob, int workerCount);

const int kMaxParallelJobs = 16;

struct ParallelJobRange
{
    size_t begin;
    size_t count;
    size_t totalJobs;
};

// Fills up to kMaxParallelJobs ranges and returns how many.
int SplitParallelJobRanges(ParallelJobRange* ranges, size_t itemCount, size_t minimumItemsPerJob);
int SplitParallelJobRangesForWorkers(ParallelJobRange* ranges, size_t itemCount, size_t minimumItemsPerJob, int workerCount);
// Exactly jobCount ranges (clamped to 1 .. kMaxParallelJobs) of itemCount / jobCount items,
// the last taking the remainder; returns the range count (0 for no items).
int SplitIntoJobRanges(ParallelJobRange* ranges, size_t itemCount, int jobCount);

class JobBatch
{
public:
    // flags bit 1: no default dependency (otherwise the main queue's root group);
    // maximumJobs -1 = no limit, -2 = the main queue's worker count (at least 1).
    explicit JobBatch(int flags = 0, int maximumJobs = -1);
    ~JobBatch();
    JobBatch(const JobBatch&) = delete;
    JobBatch& operator=(const JobBatch&) = delete;

    void AddJob(JobWaitHandle& handle, JobFunc function, void* userData, JobWaitHandle dependency = JobWaitHandle());
    void AddParallelJobs(JobWaitHandle& handle, JobForEachFunc function, void* userData, int count, JobFunc completion,
                         JobWaitHandle dependency = JobWaitHandle());
    void Kick();

    int GetJobCount() const { return m_JobCount; }
    int GetMaximumJobs() const { return m_MaximumJobs; }
    bool IsEmpty() const { return m_FirstGroup == nullptr; }

private:
    void Append(JobGroup* group, int jobs);

    JobGroup* m_FirstGroup = nullptr;
    JobGroup* m_LastGroup = nullptr;
    JobGroup* m_DefaultDependency = nullptr;
    int32_t m_DefaultDependencyVersion = 0;
    int32_t m_MaximumJobs;
    int32_t m_JobCount = 0;
};

// A JobWaitHandle-sized slot that gathers handles between Init and Combine.
namespace JobWaitHandleList
{
void Init(JobWaitHandle& slot, int capacity);
// Submits into a fresh handle and appends it. Refused (false, reported) when the slot holds
// no open list or the list is full.
bool AddParallelJobsAfter(JobWaitHandle& slot, JobForEachFunc function, void* userData, int count,
                          JobWaitHandle dependency, JobFunc completion, int flags = 0);
// Replaces the list by the handle of one job that waits for every listed handle (and
// depends on the first, or on nothing for an empty list). Nothing without a list.
void Combine(JobWaitHandle& slot, int flags = 0);
bool HoldsList(const JobWaitHandle& slot);
int GetCount(const JobWaitHandle& slot);
}

// Spreading the items of many sources of different sizes evenly over a fixed number of jobs.
struct BalancedBlock
{
    int64_t firstRange;
    int64_t rangeCount;
    int64_t spare;
};

struct BalancedRange
{
    int64_t begin;
    int64_t count;
};

struct BalancedBlockRangesState
{
    int64_t currentBlock = -1;
    int64_t blockFill = -1;
    int64_t sourcesAdded = 0;
    BalancedBlock* blocks = nullptr;
    int64_t blockCapacity = 0;
    int64_t itemsPerBlock = 1;
};

namespace BalancedBlockRanges
{
struct SourceRanges
{
    int64_t firstRange;
    int64_t rangeCount;
};
// Blocks are zeroed by the caller; once the last block is reached, further pieces stay in it.
SourceRanges AddSource(BalancedBlockRangesState& state, int64_t itemCount, std::vector<BalancedRange>& ranges,
                       std::vector<int32_t>& sourceIndices);
int64_t LastBlockEnd(const BalancedBlock* blocks, int64_t blockCount);
int64_t TakeLastRange(BalancedBlock* blocks, int64_t blockCount, int64_t lowerBlockIndex);
}
