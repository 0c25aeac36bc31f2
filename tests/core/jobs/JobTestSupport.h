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
