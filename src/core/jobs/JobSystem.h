#pragma once
// The engine's main job queue and the submit and wait operations on it. Every submit first
// waits for (and clears) the work the caller's handle still refers to, then stores the new
// handle in it.
#include "core/jobs/JobQueue.h"

struct JobFunctionAndData
{
    JobFunc function;
    void* userData;
};

// Main queue "Tolva Job System" with workers "Worker Thread", then the background worker.
void InitializeJobSystem();
// workerCount -1 = processors - 1; clamped to 0..128, then at least 1.
void CreateMainJobQueue(const char* groupName, const char* threadName, int workerCount);
// Engine shutdown: stops the main queue at once (mode 1), then drains the background worker.
void ShutdownJobSystem();
// Player clean-up: destroys the background worker and the main queue, then the free stacks.
void CleanupJobSystem();

// The worker count CreateMainJobQueue chooses for a request and a processor count.
int ComputeMainJobQueueWorkerCount(int requested, int processorCount);

JobQueue* GetJobQueue();
int GetJobWorkerThreadCount();
// Runs one ready job or starts one queued group on the calling thread.
bool ExecuteOneJob();

void SubmitJob(JobWaitHandle& handle, JobFunc function, void* userData, int flags = 0);
void SubmitJobAfter(JobWaitHandle& handle, JobFunc function, void* userData, JobWaitHandle dependency, int flags = 0);
void SubmitJobs(JobWaitHandle& handle, const JobFunctionAndData* jobs, int count, JobWaitHandle dependency, int flags = 0);
void SubmitParallelJobs(JobWaitHandle& handle, JobForEachFunc function, void* userData, int count, JobFunc completion, int flags = 0);
void SubmitParallelJobsAfter(JobWaitHandle& handle, JobForEachFunc function, void* userData, int count,
                             JobWaitHandle dependency, JobFunc completion, int flags = 0);

void WaitForJobCompletion(JobWaitHandle& handle);
void WaitForJobGroup(const JobWaitHandle& handle);
bool IsJobGroupDone(const JobWaitHandle& handle);
