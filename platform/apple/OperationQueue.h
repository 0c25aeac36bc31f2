#pragma once
// A named queue that runs its operations on a pool of worker threads, at most a fixed
// number at once. Workers are started as operations need them and then wait for more work;
// a queue is made once and lives to the end of the process (it is never destroyed, so its
// workers never outlive it).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

class OperationQueue
{
public:
    typedef std::function<void()> Operation;

    // Allocates a queue that is never freed.
    static OperationQueue* Create(std::string name, int32_t maxConcurrentOperations);

    void AddOperation(Operation operation);
    // Blocks until every operation added so far has finished.
    void WaitUntilAllOperationsAreFinished();
    const std::string& GetName() const { return m_Name; }
    int32_t GetMaxConcurrentOperationCount() const { return m_Maximum; }
    // Worker threads started so far.
    int32_t GetWorkerCount() const;

private:
    OperationQueue(std::string name, int32_t maxConcurrentOperations);
    ~OperationQueue() = delete;
    void WorkerLoop();

    std::string m_Name;
    int32_t m_Maximum;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Finished;
    std::deque<Operation> m_Pending;
    int32_t m_Workers = 0;
    int32_t m_Idle = 0;
    int32_t m_Running = 0;
};
