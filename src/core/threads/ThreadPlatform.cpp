/*
 * Forwards thread calls to pthread, sched and sysconf through a virtual object that can be swapped
 * at run time. GetThreadPlatform reads the installed object from an atomic pointer, which starts
 * at the real one and is never null. Two functions that not every system has are looked up by name
 * in the process instead of being called directly.
 */
#include "core/threads/ThreadPlatform.h"

#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
// The lookups cast a bare symbol to these types, so the types must match the signatures of the
// system's functions.
typedef int (*QosFunction)(pthread_attr_t*, int, int);
typedef int (*SetNameFunction)(pthread_t, const char*);

int NoQualityOfService(pthread_attr_t*, int, int) { return 0; }

// Looked up once by name in the running process; absent on most systems other than the
// one that defines quality-of-service classes, where a no-op takes its place.
QosFunction LookUpQosFunction()
{
    static QosFunction function = []() -> QosFunction {
        void* symbol = dlsym(RTLD_DEFAULT, "pthread_attr_set_qos_class_np");
        return symbol != nullptr ? reinterpret_cast<QosFunction>(symbol) : &NoQualityOfService;
    }();
    return function;
}

SetNameFunction LookUpSetNameFunction()
{
    // Null where the symbol is absent; SetCurrentThreadName then leaves the name alone.
    static SetNameFunction function = reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
    return function;
}

ThreadPlatform gRealPlatform;
std::atomic<ThreadPlatform*> gPlatform{&gRealPlatform};
std::atomic<int> gProcessorCount{0};
}

// Like the other pthread calls here, this returns the error number itself, 0 on success.
int ThreadPlatform::CreateThread(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*), void* argument)
{
    return pthread_create(thread, attributes, entry, argument);
}

int ThreadPlatform::SetQualityOfServiceClass(pthread_attr_t* attributes, int qosClass, int relativePriority)
{
    return LookUpQosFunction()(attributes, qosClass, relativePriority);
}

int ThreadPlatform::SetStackSize(pthread_attr_t* attributes, size_t stackSize)
{
    return pthread_attr_setstacksize(attributes, stackSize);
}

int ThreadPlatform::GetSchedulingParameters(pthread_t thread, int* policy, sched_param* parameters)
{
    return pthread_getschedparam(thread, policy, parameters);
}

int ThreadPlatform::SetSchedulingParameters(pthread_t thread, int policy, const sched_param* parameters)
{
    return pthread_setschedparam(thread, policy, parameters);
}

int ThreadPlatform::GetPriorityMinimum(int policy) { return sched_get_priority_min(policy); }
int ThreadPlatform::GetPriorityMaximum(int policy) { return sched_get_priority_max(policy); }

void ThreadPlatform::SetCurrentThreadName(const char* name)
{
    SetNameFunction function = LookUpSetNameFunction();
    if (function != nullptr)
        function(pthread_self(), name);
}

int ThreadPlatform::QueryProcessorCount()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}

ThreadPlatform* SetThreadPlatform(ThreadPlatform* platform)
{
    gProcessorCount.store(0, std::memory_order_relaxed);
    // The platform is not owned: the caller keeps it alive for as long as it is installed.
    return gPlatform.exchange(platform != nullptr ? platform : &gRealPlatform);
}

ThreadPlatform& GetThreadPlatform()
{
    return *gPlatform.load(std::memory_order_acquire);
}

int GetProcessorCount()
{
    // 0 means not asked yet. Two threads may both find 0 and both query; no other data depends on
    // the value, so relaxed order is enough.
    int count = gProcessorCount.load(std::memory_order_relaxed);
    if (count == 0)
    {
        count = GetThreadPlatform().QueryProcessorCount();
        // An overriding platform may report less than 1, and a stored 0 would read as not asked.
        if (count < 1)
            count = 1;
        gProcessorCount.store(count, std::memory_order_relaxed);
    }
    return count;
}
