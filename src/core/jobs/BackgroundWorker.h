#pragma once
// Slow, low-priority work away from the main job queue, and the way results come back: a
// job queues a callback that the main thread runs during its next frame.
#include "core/jobs/JobQueue.h"
#include "core/memory/MemLabel.h"

class AtomicQueue;
class AtomicStack;

class BackgroundWorker
{
public:
    explicit BackgroundWorker(MemLabelId label);
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Queued through the worker queue's group FIFO; wait on the handle like any other.
    JobWaitHandle ScheduleJob(JobFunc function, void* userData, JobWaitHandle dependency = JobWaitHandle());
    // Any thread: function(userData) runs on the main thread at the next RunMainThreadCallbacks.
    void QueueMainThreadCallback(JobFunc function, void* userData);
    // Main thread, once per frame: runs every queued callback in queue order, including
    // those queued while it runs.
    void RunMainThreadCallbacks();
    // Lets the workers finish every ready or queued job, then stops them.
    void Shutdown();

    JobQueue* GetQueue() const { return m_Queue; }

private:
    JobQueue* m_Queue;
    AtomicQueue* m_Callbacks;
    AtomicStack* m_FreeNodes;
    MemLabelId m_Label;
};

// The process-wide worker (created by InitializeJobSystem, destroyed by CleanupJobSystem).
BackgroundWorker* GetBackgroundWorker();
void CreateBackgroundWorker();
void DestroyBackgroundWorker();
