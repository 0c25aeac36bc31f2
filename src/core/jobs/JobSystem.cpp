/*
 * Wraps one process-wide JobQueue in free functions that turn a caller's handle, job and flags
 * into a scheduled group. A submit waits out the old handle, checks that the queue exists,
 * resolves the dependency and stores the new handle; waits and polls then use the group and
 * version in it. The order of life is create, shut down, clean up: shutdown only stops the
 * threads, and clean-up frees the queue before the free stacks that its nodes come from. Without a
 * queue, submits log an error and waits return at once.
 */
#include "core/jobs/JobSystem.h"

#include <new>

#include "core/jobs/BackgroundWorker.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadPlatform.h"

namespace
{
JobQueue* gMainQueue = nullptr;
// 256 KiB for each worker, so the maximum of 128 workers reserves 32 MiB.
const size_t kWorkerTempAllocatorSize = 262144;
const int kMaxWorkerThreads = 128;

// The dependency a submit records: the handle's group, or (for none) the root group unless
// the flags ask for no dependency at all.
void ResolveDependency(const JobWaitHandle& dependency, int flags, JobGroup*& group, int32_t& version)
{
    // A real handle wins over the no-dependency flag, which only matters when the handle is empty.
    if (dependency.group != nullptr)
    {
        group = dependency.group;
        version = dependency.version;
    }
    else if (flags & kJobScheduleNoDependency)
    {
        group = nullptr;
        version = 0;
    }
    else
    {
        group = gMainQueue->GetRootGroup();
        version = gMainQueue->GetRootVersion();
    }
}

// Strips the dependency bit so that the queue sees only the mode: flags 3 give mode 1, flags 2
// give mode 0.
int ModeOf(int flags) { return flags & ~kJobScheduleNoDependency; }

bool CheckMainQueue()
{
    if (gMainQueue != nullptr)
        return true;
    ErrorStringMsg("Job submitted before the job system was initialized");
    return false;
}
}

int ComputeMainJobQueueWorkerCount(int requested, int processorCount)
{
    // On 8 processors a request of -1 gives 7 workers. On a single processor it gives 0, which the
    // last step raises to 1; a request of 500 ends at 128.
    int count = requested == -1 ? processorCount - 1 : requested;
    if (count < 0)
        count = 0;
    if (count > kMaxWorkerThreads)
        count = kMaxWorkerThreads;
    if (count < 1)
        count = 1;
    return count;
}

void CreateMainJobQueue(const char* groupName, const char* threadName, int workerCount)
{
    if (gMainQueue != nullptr)
        return;
    CreateJobFreeStacks();
    // The processor count is only looked up for -1; for other requests the 0 passed here is never
    // read.
    int count = ComputeMainJobQueueWorkerCount(workerCount, workerCount == -1 ? GetProcessorCount() : 0);
    gMainQueue = TOLVA_NEW(JobQueue, kMemJobScheduler)(groupName, threadName, count, kWorkerTempAllocatorSize, kNormalPriority);
}

void InitializeJobSystem()
{
    CreateMainJobQueue("Tolva Job System", "Worker Thread", -1);
    CreateBackgroundWorker();
}

void ShutdownJobSystem()
{
    // Mode 1 lets the calling thread run what no worker took. The queue object stays, so existing
    // handles can still be waited on until clean-up.
    if (gMainQueue != nullptr)
        gMainQueue->Shutdown(1);
    if (BackgroundWorker* worker = GetBackgroundWorker())
        worker->Shutdown();
}

void CleanupJobSystem()
{
    DestroyBackgroundWorker();
    if (gMainQueue != nullptr)
    {
        TOLVA_DELETE(gMainQueue, kMemJobScheduler);
    }
    DestroyJobFreeStacks();
}

JobQueue* GetJobQueue() { return gMainQueue; }
int GetJobWorkerThreadCount() { return gMainQueue != nullptr ? gMainQueue->GetThreadCount() : 0; }

bool ExecuteOneJob()
{
    return gMainQueue != nullptr && gMainQueue->ExecuteOneJob();
}

void SubmitJob(JobWaitHandle& handle, JobFunc function, void* userData, int flags)
{
    SubmitJobAfter(handle, function, userData, JobWaitHandle(), flags);
}

void SubmitJobAfter(JobWaitHandle& handle, JobFunc function, void* userData, JobWaitHandle dependency, int flags)
{
    // The dependency was passed by value, so a caller may give the same handle as both target and
    // dependency: clearing the target leaves the copy intact.
    WaitForJobCompletion(handle);
    if (!CheckMainQueue())
        return;
    JobGroup* group;
    int32_t version;
    ResolveDependency(dependency, flags, group, version);
    handle = gMainQueue->ScheduleJob(function, userData, group, version, ModeOf(flags));
}

void SubmitJobs(JobWaitHandle& handle, const JobFunctionAndData* jobs, int count, JobWaitHandle dependency, int flags)
{
    WaitForJobCompletion(handle);
    // With nothing to submit the handle stays cleared, which counts as done.
    if (count <= 0 || !CheckMainQueue())
        return;
    JobGroup* group;
    int32_t version;
    ResolveDependency(dependency, flags, group, version);
    JobGroup* jobGroup = gMainQueue->CreateGroup(count, group, version);
    int i = 0;
    // CreateGroup has already linked the job nodes into the head's list; this fills them in list
    // order from the array. It must finish before ScheduleGroup, after which workers may run the
    // nodes. The array itself is not needed once this returns.
    for (JobNode* job = AtomicWord128Pointer<JobNode>(AtomicLoad128(&jobGroup->head)); job != nullptr; job = job->NextJob(), ++i)
    {
        job->function = reinterpret_cast<void*>(jobs[i].function);
        job->userData = jobs[i].userData;
        job->index = count > 1 ? kJobMultiGroupBit : 0u;
    }
    handle = gMainQueue->ScheduleGroup(jobGroup, ModeOf(flags));
}

void SubmitParallelJobs(JobWaitHandle& handle, JobForEachFunc function, void* userData, int count, JobFunc completion, int flags)
{
    SubmitParallelJobsAfter(handle, function, userData, count, JobWaitHandle(), completion, flags);
}

void SubmitParallelJobsAfter(JobWaitHandle& handle, JobForEachFunc function, void* userData, int count,
                             JobWaitHandle dependency, JobFunc completion, int flags)
{
    WaitForJobCompletion(handle);
    if (!CheckMainQueue())
        return;
    JobGroup* group;
    int32_t version;
    ResolveDependency(dependency, flags, group, version);
    handle = gMainQueue->ScheduleParallelJobs(function, userData, count, completion, group, version, ModeOf(flags));
}

void WaitForJobCompletion(JobWaitHandle& handle)
{
    WaitForJobGroup(handle);
    handle.Clear();
}

void WaitForJobGroup(const JobWaitHandle& handle)
{
    if (handle.group == nullptr || gMainQueue == nullptr)
        return;
    gMainQueue->WaitForGroup(handle.group, handle.version);
}

bool IsJobGroupDone(const JobWaitHandle& handle)
{
    if (handle.group == nullptr)
        return true;
    // With a handle of version 6, a head at 4 means not started and 5 means running; 6 or any
    // later value means done.
    int32_t current = handle.group->Version();
    if (current == handle.version - 2 || current == handle.version - 1)
        return false;
    // The caller may read the jobs' results next.
    handle.group->AcquireFinish();
    return true;
}
