#pragma once
// The kit's parallel steps: the update manager's worker hands one task per thread to a thread
// group and blocks until every thread has run its task. A thread runs a task by calling
// ProcessNextTask until it reports that no work remains (or the stop check asks it to stop).
#include <cstdint>

namespace Enlighten
{
class TaskWorker
{
public:
    virtual ~TaskWorker() = default;
    // Runs one piece of the step on the thread; false once no work remains.
    virtual bool ProcessNextTask(int32_t threadIndex) = 0;
};

class IStopCheck
{
public:
    virtual ~IStopCheck() = default;
    virtual bool ShouldStop() const = 0;
};

struct ThreadGroupTask
{
    TaskWorker* worker = nullptr;
    const IStopCheck* stopCheck = nullptr;
    int32_t threadIndex = 0;
};

// Runs a task on the calling thread: the worker's steps until none remain or the stop check
// says stop.
void RunThreadGroupTask(const ThreadGroupTask& task);

class IThreadGroup
{
public:
    virtual void Release() = 0;
    virtual ~IThreadGroup() = default;
    // Called on the update manager's worker thread when it starts and when it quits.
    virtual void Launch() = 0;
    virtual void Shutdown() = 0;
    virtual int32_t GetNumThreads() const = 0;
    // Tasks: GetNumThreads() of them, consecutive. Returns once every one has run.
    virtual void Execute(ThreadGroupTask* tasks, const char* stepName) = 0;
};
} // namespace Enlighten
