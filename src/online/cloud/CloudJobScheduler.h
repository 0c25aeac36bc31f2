#pragma once
// The private job queue of a cloud service: one worker thread, so the service's file loads,
// event appends and dispatching never overlap.
#include <atomic>
#include <cstdint>
#include <mutex>

typedef void (*JobFunc)(void* userData);
class JobQueue;

namespace TolvaEngine::CloudWebService
{
class ICloudJobScheduler
{
public:
    virtual ~ICloudJobScheduler() = default;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool ScheduleJob(JobFunc function, void* userData) = 0;
};

class CloudJobScheduler : public ICloudJobScheduler
{
public:
    ~CloudJobScheduler() override { Stop(); }
    // False when already started.
    bool Start() override;
    // Lets the worker finish every queued job, then joins it; false when not started.
    bool Stop() override;
    bool ScheduleJob(JobFunc function, void* userData) override;
    bool IsStarted() const { return m_Started.load(std::memory_order_acquire); }
    // Blocks until every job scheduled before the call has run.
    void WaitForQueuedJobs();
    // The worker's engine thread name (null when not started).
    const char* GetWorkerThreadName() const;

private:
    std::atomic<bool> m_Started{false};
    // Jobs may be scheduled from any thread (web request completions among them) while the
    // service shuts down: the queue is taken out under the lock before it is joined.
    mutable std::mutex m_QueueMutex;
    JobQueue* m_Queue = nullptr;
};
} // namespace TolvaEngine::CloudWebService
