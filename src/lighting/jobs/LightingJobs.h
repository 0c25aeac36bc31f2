#pragma once
// How the lighting code runs its parallel work: on the main job queue after the dependency,
// or, without a job system (tools, some tests), right here in index order followed by the
// completion.
#include "core/jobs/JobQueue.h"

void ScheduleLightingJobs(JobWaitHandle& handle, JobForEachFunc function, void* userData, int count, JobFunc completion,
                          JobWaitHandle dependency = JobWaitHandle());
