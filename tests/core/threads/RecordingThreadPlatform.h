/*
 * Stands between Thread and the operating system during a test. Constructing one installs it as
 * the current platform and keeps the one it displaced, which the destructor puts back, so nested
 * instances must be destroyed in reverse order. Some overrides answer from public fields that a
 * test sets beforehand, others record their arguments and forward to ThreadPlatform. Recording
 * takes one mutex because calls can arrive from several threads, but reading a public vector
 * directly takes no lock.
 */
#pragma once
// A thread platform that records what the engine asks of the system and can refuse thread
// creation. Threads it lets through are real.
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/threads/ThreadPlatform.h"

class RecordingThreadPlatform : public ThreadPlatform
{
public:
    RecordingThreadPlatform() { m_Previous = SetThreadPlatform(this); }
    ~RecordingThreadPlatform() override { SetThreadPlatform(m_Previous); }

    int CreateThread(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*), void* argument) override
    {
        {
            // The lock covers just the countdown and is gone before the real creation, so a new
            // thread can record its name here without waiting for its creator.
            std::lock_guard<std::mutex> lock(mutex);
            // With failCreates = 1 the first call returns EAGAIN and the second creates a real
            // thread.
            if (failCreates > 0)
            {
                --failCreates;
                return EAGAIN;
            }
        }
        return ThreadPlatform::CreateThread(thread, attributes, entry, argument);
    }
    int SetQualityOfServiceClass(pthread_attr_t*, int qosClass, int relativePriority) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        qosClasses.push_back(qosClass);
        relativePriorities.push_back(relativePriority);
        return 0;
    }
    int SetStackSize(pthread_attr_t* attributes, size_t stackSize) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        stackSizes.push_back(stackSize);
        return ThreadPlatform::SetStackSize(attributes, stackSize);
    }
    int GetSchedulingParameters(pthread_t thread, int* policy, sched_param* parameters) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        *policy = SCHED_OTHER;
        // Reads back what was last set for this thread: after 31 is applied, 31 is reported. An
        // unknown thread reports currentPriority.
        auto found = priorities.find(thread);
        parameters->sched_priority = found != priorities.end() ? found->second : currentPriority;
        return 0;
    }
    int SetSchedulingParameters(pthread_t thread, int, const sched_param* parameters) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        appliedPriorities.push_back(parameters->sched_priority);
        priorities[thread] = parameters->sched_priority;
        return 0;
    }
    int GetPriorityMinimum(int) override { return 1; }
    int GetPriorityMaximum(int) override { return 31; }
    void SetCurrentThreadName(const char* name) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Builds a std::string, so the name must not be null.
            names.push_back(name);
        }
        ThreadPlatform::SetCurrentThreadName(name);
    }
    int QueryProcessorCount() override { return processorCount; }

    std::vector<std::string> Names()
    {
        // The copy is made under the lock, so a caller can walk it while threads still add names.
        std::lock_guard<std::mutex> lock(mutex);
        return names;
    }

    std::mutex mutex;
    int failCreates = 0;
    int processorCount = 8;
    int currentPriority = 10; // what a new thread reports right after creation
    std::vector<int> qosClasses;
    std::vector<int> relativePriorities;
    std::vector<size_t> stackSizes;
    std::vector<int> appliedPriorities;
    std::vector<std::string> names;
    std::map<pthread_t, int> priorities;

private:
    ThreadPlatform* m_Previous;
};
