#pragma once
// The thin layer between the engine's threads and the operating system: thread creation,
// quality-of-service classes, scheduling priorities, OS thread names and the processor
// count. Tests install a recording double with SetThreadPlatform; on Linux the normal
// scheduling policy hides priorities, so the double is the only way to see them.
#include <pthread.h>
#include <sched.h>

class ThreadPlatform
{
public:
    virtual ~ThreadPlatform() = default;
    virtual int CreateThread(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*), void* argument);
    // The quality-of-service class; a no-op where the system has none.
    virtual int SetQualityOfServiceClass(pthread_attr_t* attributes, int qosClass, int relativePriority);
    virtual int SetStackSize(pthread_attr_t* attributes, size_t stackSize);
    virtual int GetSchedulingParameters(pthread_t thread, int* policy, sched_param* parameters);
    virtual int SetSchedulingParameters(pthread_t thread, int policy, const sched_param* parameters);
    virtual int GetPriorityMinimum(int policy);
    virtual int GetPriorityMaximum(int policy);
    // Names the calling thread; the name is at most 15 bytes here.
    virtual void SetCurrentThreadName(const char* name);
    // Hardware processor count.
    virtual int QueryProcessorCount();
};

// The installed platform (the real one unless a test installed another). Returns the
// previous one; null restores the real one.
ThreadPlatform* SetThreadPlatform(ThreadPlatform* platform);
ThreadPlatform& GetThreadPlatform();

// The number of processors, cached after the first call (a test platform's installation
// clears the cache).
int GetProcessorCount();
