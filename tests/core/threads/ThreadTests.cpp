/*
 * Runs Thread against the real system and against RecordingThreadPlatform to check how a thread is
 * configured, started, stopped and joined. Settings made before Run turn into platform calls,
 * which the recorder exposes as lists of arguments. Other tests watch the quit flag, the captured
 * log and the name that the system itself reports. Where a recorder is used, it is declared before
 * the Thread, so that it is still installed when the Thread is destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "core/threads/Thread.h"
#include "core/threads/ThreadPlatform.h"
#include "support/LogCapture.h"
#include "core/threads/RecordingThreadPlatform.h"

namespace
{
void* ReturnArgument(void* argument) { return argument; }

// Runs until quit is signalled, so the argument must be the Thread that executes it and must
// outlive the run.
void* WaitForQuit(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    while (!thread->IsQuitSignaled())
        Thread::Sleep(0.0001);
    return nullptr;
}
}

TEST(Thread, StartsIdleWithDefaults)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_EQ(thread.GetPriority(), 2);
    EXPECT_EQ(thread.GetTempAllocatorSize(), 65536u);
    EXPECT_EQ(thread.GetName(), nullptr);
    EXPECT_FALSE(thread.GetPlatformThread().HasHandle());
}

struct PriorityCase
{
    int priority;
    int qosClass;
    int appliedPriority; // -1: pthread_setschedparam is not called
};

TEST(Thread, PriorityGivesQualityOfServiceClassAndSchedulingPriority)
{
    // Minimum 1, maximum 31, a new thread reports 10.
    const PriorityCase cases[] = {
        {0, 9, 1}, {1, 17, 1 + (10 - 1) / 2}, {2, 21, -1}, {3, 21, 1}, {4, 25, 31}, {5, 33, 31}, {7, 21, 1},
    };
    // Priority 1 lies halfway between the minimum and the reported default: 1 + (10 - 1) / 2 = 5
    // in integer division. The unlisted value 7 gets the same result as 3.
    for (const PriorityCase& c : cases)
    {
        // A fresh recorder for each case, so the sizes checked below count the calls of one run.
        RecordingThreadPlatform platform;
        Thread thread;
        thread.SetPriority(c.priority);
        ASSERT_TRUE(thread.Run(&ReturnArgument, nullptr));
        thread.WaitForExit();
        ASSERT_EQ(platform.qosClasses.size(), 1u) << c.priority;
        EXPECT_EQ(platform.qosClasses[0], c.qosClass) << c.priority;
        EXPECT_EQ(platform.relativePriorities[0], 0);
        // Run was given no stack size. The quality of service class is set on this path, and the
        // next test shows the opposite case.
        EXPECT_TRUE(platform.stackSizes.empty());
        if (c.appliedPriority < 0)
            EXPECT_TRUE(platform.appliedPriorities.empty()) << c.priority;
        else
        {
            ASSERT_EQ(platform.appliedPriorities.size(), 1u) << c.priority;
            EXPECT_EQ(platform.appliedPriorities[0], c.appliedPriority) << c.priority;
        }
        // The default is the priority the platform reported for the new thread, not the one
        // applied afterwards.
        EXPECT_EQ(thread.GetPlatformThread().GetDefaultPriority(), 10);
    }
}

TEST(Thread, ExplicitStackSizeSetsNoQualityOfServiceClass)
{
    RecordingThreadPlatform platform;
    Thread thread;
    thread.SetPriority(0);
    // The last two arguments are the stack size in bytes and the processor mask. Priority 0 still
    // gives scheduling priority 1, although no class is set.
    ASSERT_TRUE(thread.Run(&ReturnArgument, nullptr, 256 * 1024, 3));
    thread.WaitForExit();
    EXPECT_TRUE(platform.qosClasses.empty());
    ASSERT_EQ(platform.stackSizes.size(), 1u);
    EXPECT_EQ(platform.stackSizes[0], 256u * 1024u);
    ASSERT_EQ(platform.appliedPriorities.size(), 1u);
    EXPECT_EQ(platform.appliedPriorities[0], 1);
    EXPECT_EQ(thread.GetPlatformThread().GetProcessorMask(), 3);
}

TEST(Thread, SetPriorityAppliesOnlyChangesToARunningThread)
{
    RecordingThreadPlatform platform;
    Thread thread;
    ASSERT_TRUE(thread.Run(&WaitForQuit, &thread));
    EXPECT_TRUE(platform.appliedPriorities.empty());
    // Priority 2 is the default that the thread already has, so nothing is applied.
    thread.SetPriority(2);
    EXPECT_TRUE(platform.appliedPriorities.empty());
    thread.SetPriority(4);
    thread.SetPriority(5); // same scheduling priority as 4: no call
    thread.SetPriority(0);
    // Without an argument WaitForExit signals quit as well; otherwise WaitForQuit would keep
    // looping and the join would not return.
    thread.WaitForExit();
    // The change to 4 applies 31 and the change to 0 applies 1. The 5 in between maps to 31 again
    // and is dropped.
    EXPECT_EQ(platform.appliedPriorities, (std::vector<int>{31, 1}));
}

TEST(Thread, FailedCreationIsReportedAndLeavesTheThreadNotRunning)
{
    RecordingThreadPlatform platform;
    // Refuses the first Run only, which lets the second one at the end succeed with the same
    // object.
    platform.failCreates = 1;
    LogCapture capture;
    Thread thread;
    thread.SetName("Loader");
    EXPECT_FALSE(thread.Run(&ReturnArgument, nullptr));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.GetPlatformThread().HasHandle());
    // Error 11 is the value of EAGAIN on Linux, which the recorder returns for a refused creation.
    EXPECT_TRUE(capture.Contains("Failed to create thread 'Loader': error 11")) << capture.Text();
    thread.WaitForExit(); // nothing to join, nothing reported
    EXPECT_EQ(capture.Count("Error joining threads"), 0u);
    // The same object runs once the system allows it.
    EXPECT_TRUE(thread.Run(&ReturnArgument, nullptr));
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, RunsAgainAfterWaitForExitAndPassesUserData)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(&WaitForQuit, &thread));
    EXPECT_TRUE(thread.IsRunning());
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitSignaled());
    ASSERT_TRUE(thread.Run(&WaitForQuit, &thread));
    // Run has to clear the flag left by the first round, or the thread function would return at
    // once.
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.SignalQuit();
    // Passing false leaves the quit flag alone, so the explicit SignalQuit must come first.
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
}

namespace
{
// Shared by the test and the thread that joins itself: the test sets go, and the thread leaves its
// system handle in self.
struct SelfJoin
{
    Thread thread;
    std::atomic<bool> go{false};
    pthread_t self{};
};

void* JoinSelf(void* argument)
{
    SelfJoin* self = static_cast<SelfJoin*>(argument);
    while (!self->go.load())
        Thread::Sleep(0.0001);
    // Stored before the join attempt, because the test uses it as soon as the failed join shows up
    // in the log.
    self->self = pthread_self();
    self->thread.WaitForExit(false);
    return nullptr;
}
}

TEST(Thread, JoiningItselfIsReportedThenTheFailedJoin)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's join interceptor does not survive a thread joining itself";
#endif
    LogCapture capture;
    SelfJoin self;
    self.thread.SetName("Self");
    ASSERT_TRUE(self.thread.Run(&JoinSelf, &self));
    // The thread may look at its own handle only once Run has stored it.
    self.go.store(true);
    // Waiting for the second message makes sure both lines are present before they are read.
    while (capture.Count("Error joining threads") == 0)
        Thread::Sleep(0.0001);
    std::vector<std::string> lines = capture.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("***Thread 'Self' tried to join itself!***"), std::string::npos) << lines[0];
    // EDEADLK is what pthread_join returns when a thread names itself.
    EXPECT_NE(lines[1].find("Error joining threads: " + std::to_string(EDEADLK)), std::string::npos) << lines[1];
    // The failed join cleared the engine's handle; the system thread is joined here.
    pthread_join(self.self, nullptr);
    EXPECT_FALSE(self.thread.GetPlatformThread().HasHandle());
}

TEST(Thread, SleepIntervals)
{
    struct Case
    {
        double seconds;
        long wholeSeconds;
        long nanoseconds;
    };
    // The nanoseconds must stay from 0 to 999999999, so -0.5 becomes -1 second plus 500000000. The
    // first case shows that intervals are cut to whole microseconds: 1500 ns gives 1000.
    const Case cases[] = {
        {0.0000015, 0, 1000}, {-0.5, -1, 500000000}, {0.0, 0, 0}, {1.25, 1, 250000000}, {2.0, 2, 0},
    };
    for (const Case& c : cases)
    {
        timespec interval = Thread::SleepInterval(c.seconds);
        EXPECT_EQ(long(interval.tv_sec), c.wholeSeconds) << c.seconds;
        EXPECT_EQ(interval.tv_nsec, c.nanoseconds) << c.seconds;
    }
    Thread::Sleep(-0.5); // a negative interval returns at once
}

namespace
{
void* ReadOwnName(void* argument)
{
    char* out = static_cast<char*>(argument);
    // The caller's buffer must hold at least these 32 bytes; Linux needs 16 for a name with its
    // terminator.
    pthread_getname_np(pthread_self(), out, 32);
    return nullptr;
}
}

TEST(Thread, SystemNameIsTheFirst15BytesAndTheEngineKeepsTheWholeName)
{
    char systemName[32] = {};
    Thread thread;
    // This name has 16 characters, one more than the system accepts beside the terminator.
    thread.SetName("BackgroundWorker");
    ASSERT_TRUE(thread.Run(&ReadOwnName, systemName));
    thread.WaitForExit();
    EXPECT_STREQ(systemName, "BackgroundWorke");
    EXPECT_STREQ(thread.GetName(), "BackgroundWorker");

    // Exactly 15 characters and the terminating zero.
    char cut[16];
    TruncateThreadNameForSystem("Worker Thread", cut);
    EXPECT_STREQ(cut, "Worker Thread");
    TruncateThreadNameForSystem("0123456789abcdefXYZ", cut);
    EXPECT_STREQ(cut, "0123456789abcde");
}

TEST(Thread, ProcessorCountComesFromThePlatformAndIsCached)
{
    {
        RecordingThreadPlatform platform;
        platform.processorCount = 3;
        // Any count cached before this platform was installed must be gone by now, or the earlier
        // number would come back.
        EXPECT_EQ(GetProcessorCount(), 3);
        platform.processorCount = 5; // cached
        EXPECT_EQ(GetProcessorCount(), 3);
    }
    // The recorder is destroyed here and the previous platform is back, so only a plausible count
    // can be expected.
    EXPECT_GE(GetProcessorCount(), 1);
}
