#pragma once
// The engine's thread group for the GI kit's parallel steps: "EnlightenWorker" threads one
// step below the default priority, each woken by its start semaphore to run the one task the
// kit's worker hands it, and reporting through its done semaphore.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "gi/ThreadGroup.h"

class Semaphore;
class Thread;

struct GIWorkerContext
{
    Thread* thread = nullptr;
    // Written before the start semaphore is signalled, cleared before done is signalled.
    Enlighten::ThreadGroupTask* task = nullptr;
    Semaphore* start = nullptr;
    Semaphore* done = nullptr;
};

class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    // Allocated with the "GI" label; the kit frees it through Release.
    static HLRTThreadGroup* Create(int32_t threadCount);

    explicit HLRTThreadGroup(int32_t threadCount);
    ~HLRTThreadGroup() override;
    HLRTThreadGroup(const HLRTThreadGroup&) = delete;
    HLRTThreadGroup& operator=(const HLRTThreadGroup&) = delete;

    void Release() override;
    // Stops the threads of an earlier launch, then starts a fresh set.
    void Launch() override;
    // Quits and joins every thread; nothing when never launched.
    void Shutdown() override;
    int32_t GetNumThreads() const override { return m_ThreadCount; }
    // One task per thread, consecutive; returns once every thread has signalled done.
    void Execute(Enlighten::ThreadGroupTask* tasks, const char* stepName) override;

private:
    int32_t m_ThreadCount;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<GIWorkerContext*> m_Contexts;
};

// The name every worker thread of the group carries (its OS name in full).
extern const char* const kGIWorkerThreadName;
