/*
 * Hands the work to the job queue when there is one, otherwise finishes it on the calling thread
 * before returning.
 */
#include "lighting/jobs/LightingJobs.h"

#include "core/jobs/JobSystem.h"

void ScheduleLightingJobs(JobWaitHandle& handle, JobForEachFunc function, void* userData, int count, JobFunc completion,
                          JobWaitHandle dependency)
{
    if (GetJobQueue() != nullptr)
    {
        SubmitParallelJobsAfter(handle, function, userData, count, dependency, completion);
        return;
    }
    WaitForJobCompletion(dependency);
    for (int i = 0; i < count; ++i)
        function(userData, unsigned(i));
    if (completion != nullptr)
        completion(userData);
    // Everything has already run, so the handle names no job.
    handle.Clear();
}
