#include "online/cloud/CloudJobScheduler.h"

#include "core/jobs/JobQueue.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Semaphore.h"

namespace TolvaEngine::CloudWebService
{
namespace
{
const size_t kWorkerStackBytes = 32768;
const int kWorkerPriority = 1;

void SignalSemaphore(void* semaphore) { static_cast<Semaphore*>(semaphore)->Signal(); }
} // namespace

bool CloudJobScheduler::Start()
{
    if (IsStarted())
        return false;
    JobQueue* queue = TOLVA_NEW(JobQueue, kMemCloudService)("CloudJobScheduler", "Worker Thread", 1, kWorkerStackBytes, kWorkerPriority);
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Queue = queue;
    }
    m_Started.store(true, std::memory_order_release);
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!IsStarted())
        return false;
    m_Started.store(false, std::memory_order_release);
    JobQueue* queue;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        queue = m_Queue;
        m_Queue = nullptr;
    }
    // Jobs already queued still run; those they try to schedule now are dropped.
    queue->Shutdown(2);
    TOLVA_DELETE(queue, kMemCloudService);
    return true;
}

bool CloudJobScheduler::ScheduleJob(JobFunc function, void* userData)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    if (m_Queue == nullptr)
        return false;
    m_Queue->ScheduleJob(function, userData, nullptr, 0, 0);
    return true;
}

void CloudJobScheduler::WaitForQueuedJobs()
{
    Semaphore done;
    if (ScheduleJob(&SignalSemaphore, &done))
        done.Wait();
}

const char* CloudJobScheduler::GetWorkerThreadName() const
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_Queue != nullptr && m_Queue->GetThreadCount() > 0 ? m_Queue->GetThread(0).GetName() : nullptr;
}
} // namespace TolvaEngine::CloudWebService
