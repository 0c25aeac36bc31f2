#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobBatch.h"
#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/RecordingThreadPlatform.h"
#include "core/threads/ThreadId.h"
#include "core/jobs/JobTestSupport.h"
#include "support/LogCapture.h"

TEST(JobSystemSetup, WorkerCountFromProcessorCount)
{
    struct Case
    {
        int requested;
        int processors;
        int workers;
    };
    const Case cases[] = {
        {-1, 1, 1}, {-1, 2, 1}, {-1, 8, 7}, {-1, 200, 128}, {500, 4, 128}, {0, 4, 1}, {-7, 4, 1}, {3, 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeMainJobQueueWorkerCount(c.requested, c.processors), c.workers) << c.requested << " " << c.processors;
}

TEST(JobSystemSetup, InitializeCreatesNamedWorkersWithTheirTempSizes)
{
    RecordingThreadPlatform platform;
    platform.processorCount = 8;
    InitializeJobSystem();
    ASSERT_NE(GetJobQueue(), nullptr);
    ASSERT_NE(GetBackgroundWorker(), nullptr);
    EXPECT_EQ(GetJobWorkerThreadCount(), 7);
    JobQueue* queue = GetJobQueue();
    EXPECT_STREQ(queue->GetGroupName(), "Tolva Job System");
    for (int i = 0; i < queue->GetThreadCount(); ++i)
    {
        EXPECT_STREQ(queue->GetThread(i).GetName(), "Worker Thread");
        EXPECT_EQ(queue->GetThread(i).GetTempAllocatorSize(), 262144u);
        EXPECT_EQ(queue->GetThread(i).GetPriority(), 2);
    }
    JobQueue* background = GetBackgroundWorker()->GetQueue();
    EXPECT_EQ(background->GetThreadCount(), 16);
    EXPECT_STREQ(background->GetGroupName(), "BackgroundWorker");
    for (int i = 0; i < background->GetThreadCount(); ++i)
    {
        EXPECT_STREQ(background->GetThread(i).GetName(), "BackgroundWorker");
        EXPECT_EQ(background->GetThread(i).GetTempAllocatorSize(), 32768u);
        EXPECT_EQ(background->GetThread(i).GetPriority(), 0);
    }
    // The system names: the whole name for the main workers, the first 15 bytes for the
    // background ones.
    ASSERT_TRUE(WaitUntil([&] { return platform.Names().size() == 7u + 16u; }));
    std::vector<std::string> names = platform.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Worker Thread"), 7);
    EXPECT_EQ(std::count(names.begin(), names.end(), "BackgroundWorke"), 16);
    {
        std::lock_guard<std::mutex> lock(platform.mutex);
        // All 23 created at the default class; the 16 background workers then get the minimum.
        EXPECT_EQ(platform.qosClasses, std::vector<int>(23, 21));
        EXPECT_EQ(platform.appliedPriorities, std::vector<int>(16, 1));
    }
    ShutdownJobSystem();
    CleanupJobSystem();
    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(GetBackgroundWorker(), nullptr);
}

namespace
{
struct ParallelState
{
    std::atomic<int> indexSum{0};
    std::atomic<int> finished{0};
    std::atomic<int> completions{0};
    std::atomic<int> finishedAtCompletion{-1};
    std::vector<std::atomic<int>> perIndex;
    explicit ParallelState(int count) : perIndex(size_t(count)) {}
};

void ParallelBody(void* data, unsigned index)
{
    ParallelState* state = static_cast<ParallelState*>(data);
    state->perIndex[index].fetch_add(1);
    state->indexSum.fetch_add(int(index));
    state->finished.fetch_add(1);
}

void ParallelCompletion(void* data)
{
    ParallelState* state = static_cast<ParallelState*>(data);
    state->finishedAtCompletion.store(state->finished.load());
    state->completions.fetch_add(1);
}
}

TEST_F(JobSystemTest, ParallelCompletionRunsOnceAfterTheLastIndex)
{
    StartJobSystem(3);
    for (int mode : {0, 1})
    {
        for (int count : {1, 2, 257})
        {
            ParallelState state(count);
            JobWaitHandle handle;
            SubmitParallelJobs(handle, &ParallelBody, &state, count, &ParallelCompletion, mode);
            WaitForJobCompletion(handle);
            EXPECT_FALSE(handle.IsValid());
            EXPECT_EQ(state.completions.load(), 1) << count;
            EXPECT_EQ(state.finishedAtCompletion.load(), count) << count;
            EXPECT_EQ(state.indexSum.load(), count * (count - 1) / 2);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(state.perIndex[size_t(i)].load(), 1) << i;
        }
    }
}

// A parallel group is a few claimer jobs that share its indices: every index runs exactly
// once whatever the worker count, the completion runs once after the last of them, and
// the handle is done only then.
TEST(ParallelJobClaims, EveryIndexRunsOnceForAnyWorkerCount)
{
    for (int workers : {1, 3, 8})
    {
        CreateMainJobQueue("Tolva Job System", "Worker Thread", workers);
        for (int mode : {0, 1})
        {
            for (int count : {1, 2, 9, 10, 1000})
            {
                ParallelState state(count);
                JobWaitHandle handle;
                SubmitParallelJobs(handle, &ParallelBody, &state, count, &ParallelCompletion, mode);
                const JobWaitHandle kept = handle;
                WaitForJobCompletion(handle);
                EXPECT_TRUE(IsJobGroupDone(kept));
                EXPECT_EQ(state.completions.load(), 1) << workers << " " << count;
                EXPECT_EQ(state.finishedAtCompletion.load(), count) << workers << " " << count;
                int once = 0;
                for (int i = 0; i < count; ++i)
                    once += state.perIndex[size_t(i)].load() == 1 ? 1 : 0;
                EXPECT_EQ(once, count) << workers << " " << count;
            }
        }
        ShutdownJobSystem();
        CleanupJobSystem();
    }
}

// A group of N indices takes min(N, workers + 1) job records, not N: with both workers
// held, 1000 indices leave 3 jobs pending, and the waiting thread claims and runs them all.
TEST_F(JobSystemTest, AParallelGroupHasOneClaimerPerThreadAndTheWaiterRunsWhatIsLeft)
{
    StartJobSystem(2);
    Gate gate;
    JobWaitHandle blockers[2];
    ASSERT_TRUE(HoldWorkers(gate, blockers, 2));
    const int32_t pendingBefore = GetJobQueue()->GetPendingCount();

    struct Case
    {
        int count;
        int claimers;
    };
    for (const Case c : {Case{1000, 3}, Case{2, 2}, Case{1, 1}})
    {
        ParallelState state(c.count);
        JobWaitHandle handle;
        SubmitParallelJobs(handle, &ParallelBody, &state, c.count, &ParallelCompletion, kJobScheduleQueued);
        EXPECT_EQ(GetJobQueue()->GetPendingCount() - pendingBefore, c.claimers) << c.count;
        EXPECT_FALSE(IsJobGroupDone(handle));
        WaitForJobCompletion(handle);
        EXPECT_EQ(state.finished.load(), c.count);
        EXPECT_EQ(state.completions.load(), 1);
        EXPECT_EQ(GetJobQueue()->GetPendingCount(), pendingBefore) << "the leftover claimers ran empty";
    }
    ReleaseWorkers(gate, blockers, 2);
}

// More threads than a group has runs of indices: threads share runs, and still every index
// runs once.
TEST(ParallelJobClaims, EveryIndexRunsOnceWithMoreThreadsThanRuns)
{
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 20);
    for (int count : {15, 16, 17, 21, 1000})
    {
        ParallelState state(count);
        JobWaitHandle handle;
        SubmitParallelJobs(handle, &ParallelBody, &state, count, &ParallelCompletion, kJobScheduleQueued);
        WaitForJobCompletion(handle);
        EXPECT_EQ(state.completions.load(), 1) << count;
        EXPECT_EQ(state.finishedAtCompletion.load(), count) << count;
        int once = 0;
        for (int i = 0; i < count; ++i)
            once += state.perIndex[size_t(i)].load() == 1 ? 1 : 0;
        EXPECT_EQ(once, count) << count;
    }
    ShutdownJobSystem();
    CleanupJobSystem();
}

namespace
{
struct OrderState
{
    std::vector<unsigned> order;
};

void RecordOrder(void* data, unsigned index) { static_cast<OrderState*>(data)->order.push_back(index); }
}

// The indices are cut into one run per claimer; a thread claims its own run first (the
// waiting thread's is the one after the workers'), then the others' in turn, each in order.
TEST_F(JobSystemTest, AThreadClaimsItsOwnRunOfIndicesFirst)
{
    StartJobSystem(2);
    Gate gate;
    JobWaitHandle blockers[2];
    ASSERT_TRUE(HoldWorkers(gate, blockers, 2));
    for (int round = 0; round < 2; ++round)
    {
        OrderState state;
        JobWaitHandle handle;
        SubmitParallelJobs(handle, &RecordOrder, &state, 31, nullptr, kJobScheduleQueued);
        WaitForJobCompletion(handle);
        std::vector<unsigned> expected;
        for (unsigned i = 20; i < 31; ++i)
            expected.push_back(i);
        for (unsigned i = 0; i < 20; ++i)
            expected.push_back(i);
        EXPECT_EQ(state.order, expected) << "runs 0-9, 10-19 and 20-30; the waiter's is the third";
    }
    ReleaseWorkers(gate, blockers, 2);
}

namespace
{
// Jobs that each wait (up to about 10 s) until all of them have started: they finish only
// when every one of them has a thread at the same time.
struct Rendezvous
{
    int jobs = 0;
    std::atomic<int> entered{0};
    std::atomic<int> met{0};
};

void MeetEveryone(void* data)
{
    Rendezvous* r = static_cast<Rendezvous*>(data);
    r->entered.fetch_add(1);
    if (WaitUntil([&] { return r->entered.load() == r->jobs; }))
        r->met.fetch_add(1);
}
}

// A group that needs every worker at once gets them all from their sleep, without the
// submitting thread's help.
TEST_F(JobSystemTest, EverySleepingWorkerWakesForAGroupThatNeedsThemAll)
{
    constexpr int kWorkers = 8;
    StartJobSystem(kWorkers);
    for (int mode : {0, 1})
    {
        // Long enough for every worker to stop spinning and sleep.
        Thread::Sleep(0.05);
        Rendezvous r;
        r.jobs = kWorkers;
        std::vector<JobFunctionAndData> jobs(kWorkers, JobFunctionAndData{&MeetEveryone, &r});
        JobWaitHandle handle;
        SubmitJobs(handle, jobs.data(), kWorkers, JobWaitHandle(), mode);
        EXPECT_TRUE(WaitUntil([&] { return r.entered.load() == kWorkers; })) << r.entered.load() << " of " << kWorkers;
        WaitForJobCompletion(handle);
        EXPECT_EQ(r.met.load(), kWorkers) << mode;
    }
}

namespace
{
// Each index waits (up to about 10 s) until another thread has entered an index of the
// group too: the indices are shared out to several threads at once.
std::atomic<int> gMeetings{0};
struct MeetState
{
    const int meeting = ++gMeetings; // states may share an address; their numbers differ
    std::atomic<int> threadsSeen{0};
    std::atomic<int> ran{0};
    std::atomic<int> met{0};
};
thread_local int tMetIn = 0;

void MeetBody(void* data, unsigned)
{
    MeetState* state = static_cast<MeetState*>(data);
    if (tMetIn != state->meeting)
    {
        tMetIn = state->meeting;
        state->threadsSeen.fetch_add(1);
    }
    if (WaitUntil([&] { return state->threadsSeen.load() >= 2; }))
        state->met.fetch_add(1);
    state->ran.fetch_add(1);
}
}

TEST_F(JobSystemTest, TheIndicesOfOneGroupRunOnSeveralThreadsAtOnce)
{
    StartJobSystem(3);
    for (int mode : {0, 1})
    {
        MeetState state;
        JobWaitHandle handle;
        SubmitParallelJobs(handle, &MeetBody, &state, 64, nullptr, mode);
        WaitForJobCompletion(handle);
        EXPECT_EQ(state.ran.load(), 64);
        EXPECT_EQ(state.met.load(), 64);
        EXPECT_GE(state.threadsSeen.load(), 2);
    }
}

namespace
{
struct NestedParallelState
{
    std::vector<std::atomic<int>> outer;
    std::vector<std::atomic<int>> inner;
    std::atomic<int> innerCompletions{0};
    NestedParallelState(int outerCount, int innerCount) : outer(size_t(outerCount)), inner(size_t(outerCount * innerCount)) {}
};

struct InnerBatch
{
    NestedParallelState* state;
    unsigned outerIndex;
};

const int kNestedInner = 16;

void NestedInner(void* data, unsigned index)
{
    InnerBatch* batch = static_cast<InnerBatch*>(data);
    batch->state->inner[batch->outerIndex * kNestedInner + index].fetch_add(1);
}

void NestedInnerDone(void* data) { static_cast<InnerBatch*>(data)->state->innerCompletions.fetch_add(1); }

// An index that submits a parallel group of its own and waits for it.
void NestedOuter(void* data, unsigned index)
{
    NestedParallelState* state = static_cast<NestedParallelState*>(data);
    InnerBatch batch{state, index};
    JobWaitHandle inner;
    SubmitParallelJobs(inner, &NestedInner, &batch, kNestedInner, &NestedInnerDone, index % 2);
    WaitForJobCompletion(inner);
    state->outer[index].fetch_add(1);
}
}

TEST_F(JobSystemTest, AnIndexMaySubmitAParallelGroupAndWaitForIt)
{
    StartJobSystem(3);
    const int kOuter = 64;
    NestedParallelState state(kOuter, kNestedInner);
    JobWaitHandle handle;
    SubmitParallelJobs(handle, &NestedOuter, &state, kOuter, nullptr, kJobScheduleQueued);
    WaitForJobCompletion(handle);
    int outerOnce = 0, innerOnce = 0;
    for (std::atomic<int>& ran : state.outer)
        outerOnce += ran.load() == 1 ? 1 : 0;
    for (std::atomic<int>& ran : state.inner)
        innerOnce += ran.load() == 1 ? 1 : 0;
    EXPECT_EQ(outerOnce, kOuter);
    EXPECT_EQ(innerOnce, kOuter * kNestedInner);
    EXPECT_EQ(state.innerCompletions.load(), kOuter);
}

TEST_F(JobSystemTest, EmptyNegativeAndOversizedParallelGroupsRunNothing)
{
    StartJobSystem(2);
    LogCapture capture;
    struct Case
    {
        int count;
        bool reported;
    };
    for (const Case c : {Case{0, false}, Case{-5, false}, Case{int(kJobIndexMask) + 2, true}})
    {
        ParallelState state(1);
        JobWaitHandle handle;
        SubmitParallelJobs(handle, &ParallelBody, &state, c.count, &ParallelCompletion);
        EXPECT_FALSE(handle.IsValid()) << c.count;
        WaitForJobCompletion(handle);
        JobBatch batch;
        batch.AddParallelJobs(handle, &ParallelBody, &state, c.count, &ParallelCompletion);
        EXPECT_TRUE(batch.IsEmpty()) << c.count;
        EXPECT_FALSE(handle.IsValid()) << c.count;
        EXPECT_EQ(state.finished.load(), 0) << c.count;
        EXPECT_EQ(state.completions.load(), 0) << c.count;
        const std::string message = "Parallel job count " + std::to_string(c.count) + " is too large (at most 1073741824)";
        EXPECT_EQ(capture.Count(message), c.reported ? 2u : 0u) << c.count;
    }
    EXPECT_EQ(GetJobQueue()->GetPendingCount(), 0);
}

namespace
{
struct ChainState
{
    std::atomic<int> next{0};
    std::atomic<int> outOfOrder{0};
};

struct ChainLink
{
    ChainState* state;
    int index;
};

void ChainBody(void* data)
{
    ChainLink* link = static_cast<ChainLink*>(data);
    // Give other jobs a chance to overtake if the dependency did not hold.
    for (int spin = 0; spin < 200; ++spin)
        YieldProcessor();
    if (link->state->next.load() != link->index)
        link->state->outOfOrder.fetch_add(1);
    link->state->next.store(link->index + 1);
}

void BusyBody(void* data, unsigned)
{
    for (int spin = 0; spin < 2000; ++spin)
        YieldProcessor();
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}
}

TEST_F(JobSystemTest, DependencyChainsRunInOrderUnderLoad)
{
    StartJobSystem(4);
    const int kLinks = 300;
    for (int mode : {0, 1})
    {
        ChainState state;
        std::vector<ChainLink> links(kLinks);
        std::atomic<int> load{0};
        std::vector<JobWaitHandle> loadHandles(kLinks);
        JobWaitHandle previous;
        std::vector<JobWaitHandle> handles(kLinks);
        for (int i = 0; i < kLinks; ++i)
        {
            links[size_t(i)] = ChainLink{&state, i};
            SubmitJobAfter(handles[size_t(i)], &ChainBody, &links[size_t(i)], previous, mode);
            previous = handles[size_t(i)];
            SubmitParallelJobs(loadHandles[size_t(i)], &BusyBody, &load, 8, nullptr, i % 2);
        }
        WaitForJobCompletion(handles[kLinks - 1]);
        EXPECT_EQ(state.next.load(), kLinks);
        EXPECT_EQ(state.outOfOrder.load(), 0);
        for (JobWaitHandle& handle : handles)
            WaitForJobCompletion(handle);
        for (JobWaitHandle& handle : loadHandles)
            WaitForJobCompletion(handle);
        EXPECT_EQ(load.load(), kLinks * 8);
    }
}

namespace
{
void RecordThread(void* data) { *static_cast<pthread_t*>(data) = pthread_self(); }
}

TEST_F(JobSystemTest, WaitingOnARecycledHandleReturnsAtOnce)
{
    StartJobSystem(1);
    // Keep the only worker busy so this thread runs the first job itself and has its group
    // back on the free stack before the wait returns.
    Gate busy;
    JobWaitHandle blocker;
    SubmitJob(blocker, &WaitAtGate, &busy, kJobScheduleStartNow);
    ASSERT_TRUE(WaitUntil([&] { return busy.entered.load() == 1; }));

    std::atomic<int> counter{0};
    JobWaitHandle first;
    SubmitJob(first, &Increment, &counter, kJobScheduleStartNow);
    JobWaitHandle old = first;
    WaitForJobCompletion(first);
    ASSERT_EQ(counter.load(), 1);
    ASSERT_TRUE(IsJobGroupDone(old));

    // The freed group is the next one handed out (the free stack is LIFO); its new use is
    // started and stays unfinished while the worker is busy.
    Gate gate;
    JobWaitHandle reuse;
    SubmitJob(reuse, &WaitAtGate, &gate, kJobScheduleStartNow);
    ASSERT_EQ(reuse.group, old.group);
    ASSERT_NE(reuse.version, old.version);
    EXPECT_FALSE(IsJobGroupDone(reuse));
    EXPECT_TRUE(IsJobGroupDone(old));
    WaitForJobGroup(old); // must not wait for (or run) the new use
    EXPECT_EQ(gate.entered.load(), 0);
    EXPECT_FALSE(IsJobGroupDone(reuse));

    gate.open.store(true);
    busy.open.store(true);
    WaitForJobCompletion(reuse);
    WaitForJobCompletion(blocker);
    EXPECT_EQ(gate.entered.load(), 1);
}

TEST_F(JobSystemTest, AWaiterStartsANotYetStartedGroupAndRunsItsFirstJob)
{
    StartJobSystem(2);
    Gate gate;
    JobWaitHandle blockers[2];
    ASSERT_TRUE(HoldWorkers(gate, blockers, 2)); // every worker is busy

    pthread_t ranOn{};
    JobWaitHandle queued;
    SubmitJob(queued, &RecordThread, &ranOn, kJobScheduleQueued);
    EXPECT_FALSE(IsJobGroupDone(queued));
    WaitForJobCompletion(queued);
    EXPECT_TRUE(pthread_equal(ranOn, pthread_self()));

    ReleaseWorkers(gate, blockers, 2);
}

namespace
{
struct OrderRecord
{
    std::atomic<int> next{0};
    int position = -1;
};

struct OrderedStep
{
    OrderRecord* record;
    int position;
};

void RecordPosition(void* data)
{
    OrderedStep* step = static_cast<OrderedStep*>(data);
    step->position = step->record->next.fetch_add(1);
}
}

// A group started at once behind a dependency that is still waiting in the group FIFO
// starts that dependency itself (its jobs become ready) and waits behind it.
TEST_F(JobSystemTest, StartingBehindAQueuedDependencyStartsTheDependencyFirst)
{
    StartJobSystem(2);
    Gate gate;
    JobWaitHandle blockers[2];
    ASSERT_TRUE(HoldWorkers(gate, blockers, 2));

    OrderRecord record;
    OrderedStep first{&record, -1};
    OrderedStep second{&record, -1};
    JobWaitHandle queued;
    SubmitJob(queued, &RecordPosition, &first, kJobScheduleQueued);
    ASSERT_EQ(queued.group->Version(), queued.version - 2); // waiting in the FIFO
    JobWaitHandle after;
    SubmitJobAfter(after, &RecordPosition, &second, queued, kJobScheduleStartNow);
    EXPECT_EQ(queued.group->Version(), queued.version - 1); // started by the dependent
    EXPECT_FALSE(IsJobGroupDone(after));

    WaitForJobCompletion(after);
    EXPECT_TRUE(IsJobGroupDone(queued));
    EXPECT_EQ(first.position, 0);
    EXPECT_EQ(second.position, 1);
    ReleaseWorkers(gate, blockers, 2);
    WaitForJobCompletion(queued);
}

TEST_F(JobSystemTest, ASubmitOnAHandleWithUnfinishedWorkWaitsForItFirst)
{
    StartJobSystem(2);
    std::atomic<int> counter{0};
    ParallelState state(64);
    JobWaitHandle handle;
    SubmitParallelJobs(handle, &ParallelBody, &state, 64, &ParallelCompletion, 0);
    SubmitJob(handle, &Increment, &counter);
    // The first submission was finished before the second was made.
    EXPECT_EQ(state.completions.load(), 1);
    EXPECT_EQ(state.finished.load(), 64);
    WaitForJobCompletion(handle);
    EXPECT_EQ(counter.load(), 1);
}

TEST_F(JobSystemTest, JobArraysAndEmptySubmissions)
{
    StartJobSystem(2);
    std::atomic<int> a{0}, b{0};
    JobFunctionAndData jobs[3] = {{&Increment, &a}, {&Increment, &b}, {&Increment, &a}};
    JobWaitHandle handle;
    SubmitJobs(handle, jobs, 3, JobWaitHandle(), 0);
    WaitForJobCompletion(handle);
    EXPECT_EQ(a.load(), 2);
    EXPECT_EQ(b.load(), 1);
    SubmitJobs(handle, jobs, 0, JobWaitHandle(), 0);
    EXPECT_FALSE(handle.IsValid());
    SubmitParallelJobs(handle, &ParallelBody, nullptr, 0, nullptr);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_TRUE(IsJobGroupDone(handle));
    WaitForJobCompletion(handle); // a cleared handle counts as done
}

namespace
{
void ManyTinyJobs(int rounds)
{
    std::atomic<int> counter{0};
    for (int r = 0; r < rounds; ++r)
    {
        JobWaitHandle parallel;
        JobWaitHandle single;
        JobWaitHandle after;
        SubmitParallelJobs(parallel, &BusyBody, &counter, 16, nullptr, kJobScheduleStartNow);
        SubmitJob(single, &Increment, &counter, kJobScheduleStartNow);
        SubmitJobAfter(after, &Increment, &counter, parallel, kJobScheduleStartNow);
        WaitForJobCompletion(after);
        WaitForJobCompletion(single);
        WaitForJobCompletion(parallel);
    }
}
}

// Groups started at once are recycled as soon as their last job ends. (A queued group is
// held until a worker has taken its FIFO node, so how many of those are in flight depends
// on how fast the workers wake.)
TEST_F(JobSystemTest, NoAllocationOnceTheFreeStacksAreWarm)
{
    StartJobSystem(3);
    ManyTinyJobs(200);
    uint64_t warm = GetJobSystemAllocationCount();
    ManyTinyJobs(500); // 9000 jobs, 1500 groups
    // Nothing per job or per group. A worker that the system preempts right after it woke a
    // waiter and before it returned its nodes holds at most a job node, a group with its
    // node and a wake-up node, so the warm free stacks may still come up a few nodes short.
    EXPECT_LE(GetJobSystemAllocationCount() - warm, 3u * 4u * 2u);
}

// The main thread sleeps on its wait semaphore while a worker holds the group it waits for;
// the semaphore is made with the queue, so that first sleep allocates nothing.
TEST_F(JobSystemTest, TheMainThreadsFirstSleepingWaitAllocatesNothing)
{
    ASSERT_TRUE(CurrentThreadIsMainThread());
    StartJobSystem(1);
    MemoryManager& manager = GetMemoryManager();
    Gate gate;
    JobWaitHandle held;
    SubmitJob(held, &WaitAtGate, &gate, kJobScheduleStartNow);
    ASSERT_TRUE(WaitUntil([&] { return gate.entered.load() == 1; }));
    const uint64_t threadBefore = manager.GetLabelAllocationCount(kMemThread);
    const uint64_t recordsBefore = GetJobSystemAllocationCount();
    std::thread opener([&] {
        Thread::Sleep(0.05);
        gate.open.store(true);
    });
    WaitForJobCompletion(held);
    opener.join();
    EXPECT_EQ(gate.passed.load(), 1);
    // The waiter's wake-up record may be new to the free stacks: that is the job system's own.
    EXPECT_EQ(manager.GetLabelAllocationCount(kMemThread) - threadBefore, GetJobSystemAllocationCount() - recordsBefore);
}

namespace
{
struct NestedState
{
    std::atomic<int> leaves{0};
};

void Leaf(void* data, unsigned) { static_cast<NestedState*>(data)->leaves.fetch_add(1); }

void SubmitsAndWaits(void* data)
{
    JobWaitHandle inner;
    SubmitParallelJobs(inner, &Leaf, data, 8, nullptr, 0);
    WaitForJobCompletion(inner);
}
}

TEST_F(JobSystemTest, StressFromManyThreadsWithNestedWaits)
{
    StartJobSystem(4);
    NestedState state;
    const int kThreads = 4;
    const int kRounds = 150;
    std::vector<std::thread> submitters;
    for (int t = 0; t < kThreads; ++t)
    {
        submitters.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r)
            {
                JobWaitHandle outer;
                JobWaitHandle chained;
                SubmitJob(outer, &SubmitsAndWaits, &state, (r + t) % 2);
                SubmitJobAfter(chained, &SubmitsAndWaits, &state, outer, r % 2);
                WaitForJobCompletion(chained);
                EXPECT_TRUE(IsJobGroupDone(outer));
                WaitForJobCompletion(outer);
            }
        });
    }
    for (std::thread& submitter : submitters)
        submitter.join();
    EXPECT_EQ(state.leaves.load(), kThreads * kRounds * 2 * 8);
}

TEST(JobSystemFaults, WithoutAnyWorkerSubmissionsRunOnTheSubmittingThread)
{
    RecordingThreadPlatform platform;
    platform.failCreates = 1000;
    LogCapture capture;
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 4);
    EXPECT_EQ(capture.Count("Failed to create thread 'Worker Thread': error 11"), 4u);
    EXPECT_TRUE(capture.Contains("Tolva Job System: no worker thread could be started; jobs run on the submitting thread"));
    EXPECT_EQ(GetJobWorkerThreadCount(), 0);
    EXPECT_EQ(GetJobQueue()->GetRequestedThreadCount(), 4);

    pthread_t ranOn{};
    JobWaitHandle handle;
    SubmitJob(handle, &RecordThread, &ranOn, kJobScheduleQueued);
    EXPECT_TRUE(pthread_equal(ranOn, pthread_self())); // already ran, before any wait
    EXPECT_TRUE(IsJobGroupDone(handle));
    WaitForJobCompletion(handle);

    ParallelState state(40);
    SubmitParallelJobs(handle, &ParallelBody, &state, 40, &ParallelCompletion, 0);
    EXPECT_EQ(state.completions.load(), 1);
    EXPECT_EQ(state.finished.load(), 40);
    std::atomic<int> counter{0};
    JobWaitHandle after;
    SubmitJobAfter(after, &Increment, &counter, handle, 1);
    EXPECT_EQ(counter.load(), 1);
    WaitForJobCompletion(after);
    WaitForJobCompletion(handle);
    EXPECT_EQ(ComputeMainJobQueueWorkerCount(-1, 1), 1);

    ShutdownJobSystem();
    CleanupJobSystem();
}

TEST(JobSystemFaults, SomeWorkersMissingAreReportedAndTheRestServe)
{
    RecordingThreadPlatform platform;
    platform.failCreates = 2;
    LogCapture capture;
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 4);
    EXPECT_TRUE(capture.Contains("Tolva Job System: only 2 of 4 worker threads could be started"));
    EXPECT_EQ(GetJobWorkerThreadCount(), 2);
    std::atomic<int> counter{0};
    JobWaitHandle handle;
    SubmitJob(handle, &Increment, &counter, 0);
    ASSERT_TRUE(WaitUntil([&] { return counter.load() == 1; })); // a worker ran it
    WaitForJobCompletion(handle);
    ShutdownJobSystem();
    CleanupJobSystem();
}

TEST(JobSystemFaults, ShutdownNowRunsUntakenWorkOnTheStoppingThreadSoNothingItOwnsIsLost)
{
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 1);
    JobQueue* queue = GetJobQueue();
    Gate gate;
    JobWaitHandle blocker;
    SubmitJob(blocker, &WaitAtGate, &gate, kJobScheduleStartNow);
    ASSERT_TRUE(WaitUntil([&] { return gate.entered.load() == 1; })); // the only worker is busy

    std::atomic<int> ran{0};
    JobWaitHandle queued, ready, dependent, parallel;
    SubmitJob(queued, &Increment, &ran, kJobScheduleQueued);
    SubmitJob(ready, &Increment, &ran, kJobScheduleStartNow);
    SubmitJobAfter(dependent, &Increment, &ran, ready, kJobScheduleStartNow);
    ParallelState state(10);
    SubmitParallelJobsAfter(parallel, &ParallelBody, &state, 10, queued, &ParallelCompletion, kJobScheduleQueued);

    std::thread stopper([&] { queue->Shutdown(1); });
    // Release the worker only once the stop request has landed.
    ASSERT_TRUE(WaitUntil([&] { return queue->GetStopMode() == 1; }));
    gate.open.store(true);
    stopper.join();
    EXPECT_TRUE(queue->IsShutDown());
    EXPECT_EQ(GetJobWorkerThreadCount(), 0);

    EXPECT_TRUE(IsJobGroupDone(blocker));
    EXPECT_TRUE(IsJobGroupDone(queued));
    EXPECT_TRUE(IsJobGroupDone(ready));
    EXPECT_TRUE(IsJobGroupDone(dependent));
    EXPECT_TRUE(IsJobGroupDone(parallel));
    // Release jobs free what they were given when they run: the work the worker never took
    // ran on the stopping thread, dependencies first, completion included.
    WaitForJobCompletion(queued);
    WaitForJobCompletion(dependent);
    WaitForJobCompletion(parallel);
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(state.finished.load(), 10);
    EXPECT_EQ(state.completions.load(), 1);
    EXPECT_EQ(state.finishedAtCompletion.load(), 10);
    EXPECT_EQ(queue->GetPendingCount(), 0);

    // After the stop, submissions run on the submitting thread.
    SubmitJob(ready, &Increment, &ran, 0);
    EXPECT_EQ(ran.load(), 4);
    WaitForJobCompletion(ready);
    WaitForJobCompletion(blocker);
    ShutdownJobSystem();
    CleanupJobSystem();
}

TEST(JobSystemFaults, SubmittingWithoutAJobSystemIsReported)
{
    LogCapture capture;
    std::atomic<int> counter{0};
    JobWaitHandle handle;
    SubmitJob(handle, &Increment, &counter);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(counter.load(), 0);
    EXPECT_TRUE(capture.Contains("Job submitted before the job system was initialized"));
    EXPECT_FALSE(ExecuteOneJob());
}

TEST_F(JobSystemTest, ExecuteOneJobRunsQueuedWorkOnTheCaller)
{
    StartJobSystem(1);
    Gate gate;
    JobWaitHandle blocker;
    SubmitJob(blocker, &WaitAtGate, &gate, kJobScheduleStartNow);
    ASSERT_TRUE(WaitUntil([&] { return gate.entered.load() == 1; }));
    pthread_t ranOn{};
    JobWaitHandle queued;
    SubmitJob(queued, &RecordThread, &ranOn, kJobScheduleQueued);
    EXPECT_TRUE(ExecuteOneJob());
    EXPECT_TRUE(pthread_equal(ranOn, pthread_self()));
    EXPECT_TRUE(IsJobGroupDone(queued));
    EXPECT_FALSE(ExecuteOneJob());
    gate.open.store(true);
    WaitForJobCompletion(blocker);
}
