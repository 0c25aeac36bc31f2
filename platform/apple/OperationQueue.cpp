/*
 * Runs queued operations on detached threads that are started on demand and never exit. One mutex
 * guards the pending list and the worker counts, and it is released while an operation runs.
 * Adding either starts a worker or wakes an idle one.
 */
#include "apple/OperationQueue.h"

#include <pthread.h>
#include <thread>

OperationQueue* OperationQueue::Create(std::string name, int32_t maxConcurrentOperations)
{
    return new OperationQueue(std::move(name), maxConcurrentOperations);
}

OperationQueue::OperationQueue(std::string name, int32_t maxConcurrentOperations)
    : m_Name(std::move(name)), m_Maximum(maxConcurrentOperations > 0 ? maxConcurrentOperations : 1)
{
}

int32_t OperationQueue::GetWorkerCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Workers;
}

void OperationQueue::AddOperation(Operation operation)
{
    bool startWorker = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Pending.push_back(std::move(operation));
        // Only start a worker when every running one is busy.
        if (m_Idle < int32_t(m_Pending.size()) && m_Workers < m_Maximum)
        {
            ++m_Workers;
            startWorker = true;
        }
    }
    if (startWorker)
        std::thread([this] { WorkerLoop(); }).detach();
    else
        m_Wake.notify_one();
}

void OperationQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // An operation must not wait on its own queue, since m_Running counts it and would never reach
    // zero.
    m_Finished.wait(lock, [this] { return m_Pending.empty() && m_Running == 0; });
}

void OperationQueue::WorkerLoop()
{
    // The system keeps 15 bytes of a thread name.
    pthread_setname_np(pthread_self(), m_Name.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        ++m_Idle;
        m_Wake.wait(lock, [this] { return !m_Pending.empty(); });
        --m_Idle;
        Operation operation = std::move(m_Pending.front());
        m_Pending.pop_front();
        ++m_Running;
        lock.unlock();
        operation();
        // Destroys the captures outside the lock and before the operation counts as finished.
        operation = nullptr;
        lock.lock();
        if (--m_Running == 0 && m_Pending.empty())
            m_Finished.notify_all();
    }
}
