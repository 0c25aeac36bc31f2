/*
 * Checks the two paths through the BackgroundWorker: jobs that go to the job system, and callbacks
 * that are queued from jobs or the main thread and run only when the main thread calls
 * RunMainThreadCallbacks. Callbacks append a number to a shared CallbackLog, and the tests compare
 * that order. Data is passed as bare pointers to objects on the test's stack, so these must live
 * until the callback has run or the job system is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobSystem.h"
#include "core/jobs/JobTestSupport.h"
#include "core/threads/ThreadId.h"
#include "support/LogCapture.h"

namespace
{
// The mutex guards order; offMainThread is atomic because it is raised outside the lock. A
// callback on the wrong thread thus shows up as a count and not as a data race.
struct CallbackLog
{
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> offMainThread{0};
};

struct CallbackItem
{
    CallbackLog* log;
    int value;
};

void RecordCallback(void* data)
{
    CallbackItem* item = static_cast<CallbackItem*>(data);
    if (!CurrentThreadIsMainThread())
        item->log->offMainThread.fetch_add(1);
    std::lock_guard<std::mutex> lock(item->log->mutex);
    item->log->order.push_back(item->value);
}

struct QueueFromJob
{
    std::vector<CallbackItem>* items;
    std::atomic<bool> done{false};
};

void QueueCallbacksJob(void* data)
{
    QueueFromJob* job = static_cast<QueueFromJob*>(data);
    // Queues the addresses of the vector's elements, so the vector must not grow or shrink from
    // here until the callbacks have run.
    for (CallbackItem& item : *job->items)
        GetBackgroundWorker()->QueueMainThreadCallback(&RecordCallback, &item);
    job->done.store(true);
}

class BackgroundWorkerTest : public JobSystemTest
{
protected:
    void SetUp() override { InitializeJobSystem(); }
};
}

TEST_F(BackgroundWorkerTest, CallbacksQueuedFromJobsRunOnlyOnTheMainThreadInOrder)
{
    CallbackLog log;
    std::vector<CallbackItem> items;
    for (int i = 0; i < 100; ++i)
        items.push_back(CallbackItem{&log, i});
    QueueFromJob job{&items};
    JobWaitHandle handle = GetBackgroundWorker()->ScheduleJob(&QueueCallbacksJob, &job);
    // Waiting on the flag first leaves the job to a worker. A wait on the handle may run the job
    // on the waiting thread, and the callbacks would then be queued from the main thread.
    ASSERT_TRUE(WaitUntil([&] { return job.done.load(); }));
    WaitForJobCompletion(handle);
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        EXPECT_TRUE(log.order.empty()); // nothing runs before the main thread asks
    }
    GetBackgroundWorker()->RunMainThreadCallbacks();
    EXPECT_EQ(log.offMainThread.load(), 0);
    std::vector<int> expected;
    for (int i = 0; i < 100; ++i)
        expected.push_back(i);
    EXPECT_EQ(log.order, expected);
    // Run again: nothing left, nothing repeated.
    GetBackgroundWorker()->RunMainThreadCallbacks();
    EXPECT_EQ(log.order.size(), 100u);
}

namespace
{
struct Chained
{
    CallbackLog* log;
    CallbackItem second;
};

// The lock is released before the next callback is queued, because RecordCallback takes the same
// non-recursive mutex.
void QueueAnother(void* data)
{
    Chained* chained = static_cast<Chained*>(data);
    {
        std::lock_guard<std::mutex> lock(chained->log->mutex);
        chained->log->order.push_back(1);
    }
    GetBackgroundWorker()->QueueMainThreadCallback(&RecordCallback, &chained->second);
}
}

TEST_F(BackgroundWorkerTest, ACallbackQueuedWhileRunningRunsInTheSameCall)
{
    CallbackLog log;
    Chained chained{&log, CallbackItem{&log, 2}};
    CallbackItem third{&log, 3};
    // The queue starts as [QueueAnother, third]. The first callback adds second behind third,
    // which gives 1, 3, 2 and not 1, 2, 3.
    GetBackgroundWorker()->QueueMainThreadCallback(&QueueAnother, &chained);
    GetBackgroundWorker()->QueueMainThreadCallback(&RecordCallback, &third);
    GetBackgroundWorker()->RunMainThreadCallbacks();
    EXPECT_EQ(log.order, (std::vector<int>{1, 3, 2}));
}

TEST_F(BackgroundWorkerTest, RunningCallbacksOffTheMainThreadIsRefused)
{
    CallbackLog log;
    CallbackItem item{&log, 5};
    GetBackgroundWorker()->QueueMainThreadCallback(&RecordCallback, &item);
    LogCapture capture;
    std::thread other([] { GetBackgroundWorker()->RunMainThreadCallbacks(); });
    other.join();
    EXPECT_TRUE(capture.Contains("BackgroundWorker::RunMainThreadCallbacks must be called from the main thread"));
    EXPECT_TRUE(log.order.empty());
    // The refused call must leave the item in the queue, so the main thread can still deliver it,
    // exactly once.
    GetBackgroundWorker()->RunMainThreadCallbacks();
    EXPECT_EQ(log.order, (std::vector<int>{5}));
}

namespace
{
void SlowIncrement(void* data)
{
    Thread::Sleep(0.002);
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}
}

TEST_F(BackgroundWorkerTest, JobsScheduledBeforeShutdownRunDuringTheDrain)
{
    std::atomic<int> counter{0};
    std::vector<JobWaitHandle> handles;
    for (int i = 0; i < 64; ++i)
        handles.push_back(GetBackgroundWorker()->ScheduleJob(&SlowIncrement, &counter));
    // The sleep in each of the 64 jobs makes it likely that many are still waiting here. The
    // counter is read without any further wait, so shutdown has to return only after all of them
    // have run.
    ShutdownJobSystem();
    EXPECT_EQ(counter.load(), 64);
    for (JobWaitHandle& handle : handles)
        EXPECT_TRUE(IsJobGroupDone(handle));
}

TEST_F(BackgroundWorkerTest, ADependentJobRunsAfterItsDependency)
{
    std::atomic<int> counter{0};
    // Three outcomes stay distinct: -1 means the dependent job has not run, 0 that it ran too
    // early, 1 that it ran after its dependency. The sleep in SlowIncrement widens the window in
    // which a wrong order would show.
    std::atomic<int> seenByDependent{-1};
    struct After
    {
        std::atomic<int>* counter;
        std::atomic<int>* seen;
    } after{&counter, &seenByDependent};
    JobWaitHandle first = GetBackgroundWorker()->ScheduleJob(&SlowIncrement, &counter);
    JobWaitHandle second = GetBackgroundWorker()->ScheduleJob(
        [](void* data) {
            After* a = static_cast<After*>(data);
            a->seen->store(a->counter->load());
        },
        &after, first);
    ASSERT_TRUE(WaitUntil([&] { return seenByDependent.load() != -1; }));
    EXPECT_EQ(seenByDependent.load(), 1);
    WaitForJobCompletion(second);
    WaitForJobCompletion(first);
}

TEST(BackgroundWorkerShutdown, CallbacksLeftAtDestructionAreDroppedSilently)
{
    // The body starts, shuts down and cleans up the job system itself, so it does not use the
    // fixture.
    InitializeJobSystem();
    CallbackLog log;
    CallbackItem items[3] = {{&log, 1}, {&log, 2}, {&log, 3}};
    GetBackgroundWorker()->QueueMainThreadCallback(&RecordCallback, &items[0]);
    GetBackgroundWorker()->RunMainThreadCallbacks();
    // One callback has already run, which proves that the log works. These three are left waiting;
    // if destruction ran them, the log would read 1, 1, 2, 3.
    for (CallbackItem& item : items)
        GetBackgroundWorker()->QueueMainThreadCallback(&RecordCallback, &item);
    LogCapture capture;
    ShutdownJobSystem();
    CleanupJobSystem();
    EXPECT_TRUE(capture.Lines().empty()) << capture.Text();
    EXPECT_EQ(log.order, (std::vector<int>{1}));
}
