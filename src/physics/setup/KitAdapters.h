#pragma once
// The three objects through which the physics kit uses the engine: its memory (label
// Physics, 16-byte alignment), its messages (the engine log) and its step tasks (jobs of the
// main job queue).
#include "physics3d/Foundation.h"
#include "physics3d/Scene.h"

class NovodexAllocator : public physics3d::AllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* file, int line) override;
    void deallocate(void* pointer) override;
};

// Debug warnings (2) and performance warnings (128) never reach it: the foundation's error
// level leaves them out. Debug information (1) is a plain log entry; everything else an error.
class ErrorStream : public physics3d::ErrorCallback
{
public:
    void reportError(physics3d::ErrorCode code, const char* message, const char* file, int line) override;
};

// Submitting only queues a job; nothing here waits for one.
class PhysxJobDispatcher : public physics3d::CpuDispatcher
{
public:
    void submitTask(physics3d::Task& task) override;
    // The queue's workers, and the main thread, which runs jobs while it waits for a step.
    int getWorkerCount() const override;
};
