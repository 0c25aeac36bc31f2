#include "physics/setup/KitAdapters.h"

#include <cstdio>

#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    return TOLVA_MALLOC_ALIGNED(kMemPhysics, size, 16);
}

void NovodexAllocator::deallocate(void* pointer)
{
    TOLVA_FREE(kMemPhysics, pointer);
}

void ErrorStream::reportError(physics3d::ErrorCode code, const char* message, const char* file, int line)
{
    if (code == physics3d::kErrorDebugWarning || code == physics3d::kErrorPerfWarning)
        return;
    char text[10240];
    std::snprintf(text, sizeof(text), "[Physics.PhysX] %s", message != nullptr ? message : "");
    // Debug information is a plain entry; everything else is an error at the kit's source line.
    if (code == physics3d::kErrorDebugInfo)
        LogMessage(text, 0, "", 0, kLogMessage);
    else
        LogMessage(text, 0, file != nullptr ? file : "", line, kLogError);
}

namespace
{
void RunKitTask(void* userData)
{
    auto* task = static_cast<physics3d::Task*>(userData);
    task->run();
    task->release();
}
} // namespace

void PhysxJobDispatcher::submitTask(physics3d::Task& task)
{
    // Without a job queue (a tool, a test) the task runs at once.
    if (GetJobQueue() == nullptr)
    {
        RunKitTask(&task);
        return;
    }
    JobWaitHandle handle;
    SubmitJob(handle, &RunKitTask, &task);
    handle.Clear();
}

int PhysxJobDispatcher::getWorkerCount() const
{
    return GetJobWorkerThreadCount() + 1;
}
