#pragma once
// Sets up a main job queue with a chosen worker count for one test and tears the whole job
// system down afterwards.
#include <gtest/gtest.h>

#include <atomic>

#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobSystem.h"
#include "core/threads/Thread.h"

class JobSystemTest : public testing::Test
{
protected:
    void StartJobSystem(int workers)
    {
        CreateMainJobQueue("Tolva Job System", "Worker Thread", workers);
    }
    void TearDown() override
    {
        ShutdownJobSystem();
        CleanupJobSystem();
    }
};

// Spins (giving up the time slice) until the condition holds; false after about 10 s so a
// fault fails the test instead of hanging it.
template<typename Condition>
bool WaitUntil(Condition condition)
{
    for (int i = 0; i < 100000; ++i)
    {
        if (condition())
            return true;
        Thread::Sleep(0.0001);
    }
    return condition();
}

// A job that counts its runs in a std::atomic<int>.
inline void Increment(void* data) { static_cast<std::atomic<int>*>(data)->fetch_add(1); }

// Holds the worker that runs WaitAtGate until the test opens the gate.
struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
    std::atomic<int> passed{0};
};

inline void WaitAtGate(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    gate->entered.fetch_add(1);
    while (!gate->open.load())
        Thread::Sleep(0.0001);
    gate->passed.fetch_add(1);
}

// Keeps count workers at the gate (one job each, started at once); false when they did not
// all get there. ReleaseWorkers opens the gate and waits for those jobs.
inline bool HoldWorkers(Gate& gate, JobWaitHandle* blockers, int count)
{
    for (int i = 0; i < count; ++i)
        SubmitJob(blockers[i], &WaitAtGate, &gate, kJobScheduleStartNow);
    return WaitUntil([&] { return gate.entered.load() == count; });
}

inline void ReleaseWorkers(Gate& gate, JobWaitHandle* blockers, int count)
{
    gate.open.store(true);
    for (int i = 0; i < count; ++i)
        WaitForJobCompletion(blockers[i]);
}

// The same as one index of a parallel group.
inline void WaitAtGateIndexed(void* data, unsigned) { WaitAtGate(data); }
