/*
 * Checks how work is divided and handed to the job system: the arithmetic that picks a job count
 * and cuts items into ranges, batches that hold jobs back until a kick, handle lists that combine
 * into one handle, and sources cut into blocks of equal size. The batch tests run on two workers
 * and count finished jobs in atomics. Where a test needs work that is surely unfinished, it uses a
 * Gate job that blocks until the test opens the gate. Handles are waited for before the counters
 * and gates their jobs point to go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/jobs/JobBatch.h"
#include "core/jobs/JobTestSupport.h"
#include "support/LogCapture.h"

TEST(ParallelJobSizing, JobCountExamples)
{
    struct Case
    {
        size_t items;
        size_t minimum;
        int workers;
        int jobs;
    };
    // The expected counts fit the smaller of two limits: items / minimum rounded up, and 2 *
    // (workers + 1) capped at 16. So 1000 items with 3 workers give 8, with 7 workers 16, and 10
    // items of at least 4 give 3. A minimum of 0 acts like 1, no workers means a single job, and
    // no items means none.
    const Case cases[] = {
        {1000, 10, 3, 8}, {1000, 10, 7, 16}, {5, 10, 3, 1}, {0, 10, 3, 0}, {1000, 10, 0, 1}, {1000000, 1, 128, 16},
        {10, 4, 3, 3},    {7, 0, 3, 7},      {0, 10, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeParallelJobCountForWorkers(c.items, c.minimum, c.workers), c.jobs)
            << c.items << " " << c.minimum << " " << c.workers;
}

TEST(ParallelJobSizing, SplitRangesExample)
{
    ParallelJobRange ranges[kMaxParallelJobs];
    ASSERT_EQ(ComputeParallelJobCountForWorkers(10, 4, 3), 3);
    ASSERT_EQ(SplitParallelJobRangesForWorkers(ranges, 10, 4, 3), 3);
    // Three jobs share 10 items, and 10 / 3 rounded up is 4, so the ranges hold 4, 4 and the
    // remaining 2.
    const size_t expected[3][2] = {{0, 4}, {4, 4}, {8, 2}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ranges[i].begin, expected[i][0]);
        EXPECT_EQ(ranges[i].count, expected[i][1]);
        EXPECT_EQ(ranges[i].totalJobs, 3u);
    }
    // Fewer ranges than jobs when the per-job share rounds up: 17 items over 16 jobs.
    int count = SplitParallelJobRangesForWorkers(ranges, 17, 1, 7);
    // The share is 17 / 16 rounded up, which is 2: eight ranges of 2 and a last one of 1 use up
    // the items, and the other seven jobs get no range.
    EXPECT_EQ(count, 9);
    size_t covered = 0;
    // Each range must begin exactly where the ones before it end, which rules out both gaps and
    // overlaps.
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(ranges[i].begin, covered);
        covered += ranges[i].count;
    }
    EXPECT_EQ(covered, 17u);
    EXPECT_EQ(SplitParallelJobRangesForWorkers(ranges, 0, 4, 3), 0);
}

TEST(ParallelJobSizing, SplitIntoJobRangesGivesExactlyTheAskedCountWithTheRemainderLast)
{
    // The first and last counts show where the remainder goes. 10 over 3 gives 3, 3, 4. 100 over
    // 40 is clamped to 16 ranges of 6, and as 15 * 6 is 90 the last one takes 10. 5 over 0 is
    // clamped to one range of 5.
    struct Case
    {
        size_t items;
        int jobs;
        int expectedRanges;
        size_t firstCount;
        size_t lastCount;
    };
    // 17 over 16 is 16 ranges (where the per-job sizing would give 9); counts outside 1 .. 16
    // are clamped; no items, no ranges.
    const Case cases[] = {{17, 16, 16, 1, 2}, {10, 3, 3, 3, 4}, {5, 0, 1, 5, 5}, {100, 40, 16, 6, 10}, {0, 4, 0, 0, 0}};
    for (const Case& c : cases)
    {
        ParallelJobRange ranges[kMaxParallelJobs];
        const int count = SplitIntoJobRanges(ranges, c.items, c.jobs);
        ASSERT_EQ(count, c.expectedRanges) << c.items << " over " << c.jobs;
        // With no ranges, the index count - 1 below would be -1.
        if (count == 0)
            continue;
        EXPECT_EQ(ranges[0].count, c.firstCount);
        EXPECT_EQ(ranges[count - 1].count, c.lastCount);
        size_t covered = 0;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(ranges[i].begin, covered);
            EXPECT_EQ(ranges[i].totalJobs, size_t(count));
            covered += ranges[i].count;
        }
        EXPECT_EQ(covered, c.items);
    }
}

TEST(ParallelJobSizing, UsesTheMainQueuesWorkerCount)
{
    EXPECT_EQ(ComputeParallelJobCount(1000, 10), 1); // no job system: no workers
    // The same 1000 items give 1 before this line and 8 after it, so the worker count must be
    // looked up anew and not kept from the first call.
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 3);
    EXPECT_EQ(ComputeParallelJobCount(1000, 10), 8);
    ParallelJobRange ranges[kMaxParallelJobs];
    EXPECT_EQ(SplitParallelJobRanges(ranges, 10, 4), 3);
    // This test does not use the fixture, so it has to take down the queue it created, or later
    // tests would start with one in place.
    ShutdownJobSystem();
    CleanupJobSystem();
}

namespace
{
// Leaves the index unused: the counter shows how many calls were made, not which indices they were
// for. The test with 500 indices keeps one count per index for that reason.
void IncrementIndexed(void* data, unsigned) { static_cast<std::atomic<int>*>(data)->fetch_add(1); }
}

class JobBatchTest : public JobSystemTest
{
protected:
    void SetUp() override { StartJobSystem(2); }
};

TEST_F(JobBatchTest, MaximumTwoKicksAfterTheSecondJobAndTheDestructorKicksTheRest)
{
    std::atomic<int> counter{0};
    JobWaitHandle handles[3];
    // Read before any job is added, so that the comparison after the waits shows whether the batch
    // left anything in the pending count.
    int32_t pendingBefore = GetJobQueue()->GetPendingCount();
    {
        JobBatch batch(0, 2);
        batch.AddJob(handles[0], &Increment, &counter);
        EXPECT_FALSE(batch.IsEmpty());
        EXPECT_EQ(batch.GetJobCount(), 1);
        batch.AddJob(handles[1], &Increment, &counter);
        EXPECT_TRUE(batch.IsEmpty()); // kicked
        EXPECT_TRUE(WaitUntil([&] { return counter.load() == 2; })); // workers took both
        batch.AddJob(handles[2], &Increment, &counter);
        EXPECT_FALSE(batch.IsEmpty());
        // That something does not happen cannot be waited for with a condition. The pause gives
        // the workers time to run a job that was handed over too early.
        Thread::Sleep(0.01);
        EXPECT_EQ(counter.load(), 2); // the odd one waits for the batch
    }
    EXPECT_TRUE(WaitUntil([&] { return counter.load() == 3; }));
    for (JobWaitHandle& handle : handles)
        WaitForJobCompletion(handle);
    EXPECT_EQ(GetJobQueue()->GetPendingCount(), pendingBefore);
}

TEST_F(JobBatchTest, UnlimitedBatchKicksOnlyWhenToldOrAtItsEnd)
{
    std::atomic<int> counter{0};
    JobWaitHandle handles[4];
    JobBatch batch(0, -1);
    EXPECT_EQ(batch.GetMaximumJobs(), -1);
    for (int i = 0; i < 3; ++i)
        batch.AddJob(handles[i], &Increment, &counter);
    // A parallel group counts with all its indices, so 3 + 5 makes 8 jobs. Its dependency,
    // handles[0], sits in the same batch and has not been kicked either, so one Kick has to
    // release both.
    batch.AddParallelJobs(handles[3], &IncrementIndexed, &counter, 5, nullptr, handles[0]);
    EXPECT_EQ(batch.GetJobCount(), 8);
    Thread::Sleep(0.01);
    EXPECT_EQ(counter.load(), 0);
    batch.Kick();
    EXPECT_TRUE(batch.IsEmpty());
    EXPECT_TRUE(WaitUntil([&] { return counter.load() == 8; }));
    for (JobWaitHandle& handle : handles)
        WaitForJobCompletion(handle);

    // A maximum of -1 meant no limit and is reported unchanged, while -2 is turned into a real
    // number: 2, the worker count the fixture starts with.
    JobBatch byWorkers(0, -2);
    EXPECT_EQ(byWorkers.GetMaximumJobs(), 2);
}

// A batched parallel group of many indices waits for its dependency, then shares its
// indices out; each runs once.
TEST_F(JobBatchTest, ABatchedParallelGroupRunsEveryIndexOnceAfterItsDependency)
{
    Gate gate;
    JobWaitHandle dependency;
    SubmitJob(dependency, &WaitAtGate, &gate, kJobScheduleStartNow);
    // Once entered is 1, one of the two workers is held inside the gate job. The other is free, so
    // it could start the group too early if the dependency were ignored.
    ASSERT_TRUE(WaitUntil([&] { return gate.entered.load() == 1; }));
    const int kCount = 500;
    // Sized once at construction, because atomics can be neither copied nor moved and the vector
    // could not grow later.
    std::vector<std::atomic<int>> runs(kCount);
    std::atomic<int> early{0};
    struct Data
    {
        std::vector<std::atomic<int>>* runs;
        std::atomic<int>* early;
        Gate* gate;
    } data{&runs, &early, &gate};
    JobWaitHandle handle;
    {
        JobBatch batch;
        batch.AddParallelJobs(handle, [](void* p, unsigned i) {
            Data* d = static_cast<Data*>(p);
            // While passed is 0 the gate job has not got through, so an index that sees 0 ran
            // before its dependency was done.
            if (d->gate->passed.load() == 0)
                d->early->fetch_add(1);
            (*d->runs)[i].fetch_add(1);
        }, &data, kCount, nullptr, dependency);
        EXPECT_EQ(batch.GetJobCount(), kCount);
    }
    Thread::Sleep(0.01);
    EXPECT_FALSE(IsJobGroupDone(handle));
    // Must come before the waits: the group depends on the gate job, which does not finish until
    // the gate opens, so waiting first would block for ever.
    gate.open.store(true);
    WaitForJobCompletion(handle);
    WaitForJobCompletion(dependency);
    int once = 0;
    for (std::atomic<int>& r : runs)
        once += r.load() == 1 ? 1 : 0;
    EXPECT_EQ(once, kCount);
    EXPECT_EQ(early.load(), 0);
}

TEST_F(JobBatchTest, WaitingOnABatchedJobBeforeTheKickRunsIt)
{
    std::atomic<int> counter{0};
    JobWaitHandle handle;
    JobBatch batch;
    batch.AddJob(handle, &Increment, &counter);
    // The batch has not been kicked, so no worker has been given the job. The wait itself must get
    // it run, or this line would not return.
    WaitForJobCompletion(handle);
    EXPECT_EQ(counter.load(), 1);
    batch.Kick(); // the group is already done; handing it over must not run it again
    Thread::Sleep(0.01);
    EXPECT_EQ(counter.load(), 1);
}

TEST_F(JobBatchTest, CombinedHandleIsDoneOnlyWhenEveryListedHandleIsDone)
{
    std::atomic<int> counter{0};
    Gate gate;
    JobWaitHandle slot;
    // The slot has two states: after Init it holds an open list that accepts jobs, and after
    // Combine it is an ordinary handle that can be waited for.
    JobWaitHandleList::Init(slot, 3);
    EXPECT_TRUE(JobWaitHandleList::HoldsList(slot));
    EXPECT_TRUE(JobWaitHandleList::AddParallelJobsAfter(slot, &IncrementIndexed, &counter, 4, JobWaitHandle(), nullptr));
    EXPECT_TRUE(JobWaitHandleList::AddParallelJobsAfter(slot, &IncrementIndexed, &counter, 4, JobWaitHandle(), nullptr, 1));
    // The third entry is the one that keeps the combined handle open. The counter reaches 4 + 4 =
    // 8 without it, so two finished groups out of three must not be enough.
    EXPECT_TRUE(JobWaitHandleList::AddParallelJobsAfter(slot, &WaitAtGateIndexed, &gate, 1, JobWaitHandle(), nullptr, 1));
    EXPECT_EQ(JobWaitHandleList::GetCount(slot), 3);
    JobWaitHandleList::Combine(slot);
    EXPECT_FALSE(JobWaitHandleList::HoldsList(slot));
    ASSERT_TRUE(slot.IsValid());
    EXPECT_TRUE(WaitUntil([&] { return counter.load() == 8; }));
    Thread::Sleep(0.01);
    EXPECT_FALSE(IsJobGroupDone(slot));
    gate.open.store(true);
    WaitForJobCompletion(slot);
    EXPECT_EQ(gate.passed.load(), 1);
}

TEST_F(JobBatchTest, HandleListEdgeCases)
{
    LogCapture capture;
    std::atomic<int> counter{0};
    JobWaitHandle slot;
    // Combine on a slot without a list does nothing.
    JobWaitHandleList::Combine(slot);
    EXPECT_FALSE(slot.IsValid());

    // Appends past the capacity are refused.
    JobWaitHandleList::Init(slot, 1);
    EXPECT_TRUE(JobWaitHandleList::AddParallelJobsAfter(slot, &IncrementIndexed, &counter, 2, JobWaitHandle(), nullptr));
    // A refused append must not run its jobs: the counter is 2 after the wait below, and it would
    // reach 4 if they had been submitted anyway.
    EXPECT_FALSE(JobWaitHandleList::AddParallelJobsAfter(slot, &IncrementIndexed, &counter, 2, JobWaitHandle(), nullptr));
    EXPECT_TRUE(capture.Contains("JobWaitHandleList is full (capacity 1); the jobs were not submitted"));
    JobWaitHandleList::Combine(slot);
    WaitForJobCompletion(slot);
    EXPECT_EQ(counter.load(), 2);

    // An empty list combines into a job with no dependency.
    JobWaitHandleList::Init(slot, 4);
    JobWaitHandleList::Combine(slot);
    ASSERT_TRUE(slot.IsValid());
    WaitForJobCompletion(slot);

    // Appending without a list is refused; Init with 0 leaves no list.
    JobWaitHandleList::Init(slot, 0);
    EXPECT_FALSE(JobWaitHandleList::HoldsList(slot));
    EXPECT_FALSE(JobWaitHandleList::AddParallelJobsAfter(slot, &IncrementIndexed, &counter, 2, JobWaitHandle(), nullptr));
    EXPECT_TRUE(capture.Contains("JobWaitHandleList::AddParallelJobsAfter called without an open list"));

    // A list that is initialised again is waited for and released first.
    JobWaitHandleList::Init(slot, 2);
    EXPECT_TRUE(JobWaitHandleList::AddParallelJobsAfter(slot, &IncrementIndexed, &counter, 3, JobWaitHandle(), nullptr));
    // The three jobs just added use the counter on this stack, so Init may not simply forget their
    // handles. The check that follows has no wait of its own: 2 from before plus these 3 must
    // already make 5.
    JobWaitHandleList::Init(slot, 2);
    EXPECT_EQ(counter.load(), 5);
    JobWaitHandleList::Combine(slot);
    WaitForJobCompletion(slot);
}

TEST(BalancedBlockRanges, SourcesAreCutIntoBlocksOfEqualSize)
{
    BalancedBlock blocks[4] = {};
    BalancedBlockRangesState state;
    state.blocks = blocks;
    state.blockCapacity = 4;
    state.itemsPerBlock = 10;
    std::vector<BalancedRange> ranges;
    std::vector<int32_t> sources;
    // 25 items at 10 per block are cut into 10, 10 and 5, which leaves block 2 half full for the
    // next source.
    BalancedBlockRanges::SourceRanges first = BalancedBlockRanges::AddSource(state, 25, ranges, sources);
    EXPECT_EQ(first.firstRange, 0);
    EXPECT_EQ(first.rangeCount, 3);
    // The first 5 of these 7 items fill up block 2 and the other 2 open block 3. Ranges are
    // numbered on across sources, so this source starts at range 3, while begin counts from 0
    // again within each source.
    BalancedBlockRanges::SourceRanges second = BalancedBlockRanges::AddSource(state, 7, ranges, sources);
    EXPECT_EQ(second.firstRange, 3);
    EXPECT_EQ(second.rangeCount, 2);
    const int64_t expectedRanges[5][2] = {{0, 10}, {10, 10}, {20, 5}, {0, 5}, {5, 2}};
    ASSERT_EQ(ranges.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(ranges[size_t(i)].begin, expectedRanges[i][0]);
        EXPECT_EQ(ranges[size_t(i)].count, expectedRanges[i][1]);
    }
    // Runs parallel to ranges: entry i tells which source range i was cut from, which its begin
    // alone cannot tell.
    EXPECT_EQ(sources, (std::vector<int32_t>{0, 0, 0, 1, 1}));
    // Blocks 0, 1, 2 (two ranges: the first source's tail and the second's head) and 3.
    const int64_t expectedBlocks[4][2] = {{0, 1}, {1, 1}, {2, 2}, {4, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(blocks[i].firstRange, expectedBlocks[i][0]);
        EXPECT_EQ(blocks[i].rangeCount, expectedBlocks[i][1]);
    }
    EXPECT_EQ(state.sourcesAdded, 2);

    // The end is one past the last range of the last block that still has any: 4 + 1 = 5 from
    // block 3, then 2 + 2 = 4 from block 2 once block 3 is empty.
    EXPECT_EQ(BalancedBlockRanges::LastBlockEnd(blocks, 4), 5);
    EXPECT_EQ(BalancedBlockRanges::TakeLastRange(blocks, 4, 0), 4);
    EXPECT_EQ(blocks[3].rangeCount, 0);
    EXPECT_EQ(BalancedBlockRanges::LastBlockEnd(blocks, 4), 4);
    // Ranges come off the back: 3 and then 2, both from block 2. With 1 as the last argument the
    // next call gives -1, although blocks 0 and 1 still hold a range each.
    EXPECT_EQ(BalancedBlockRanges::TakeLastRange(blocks, 4, 1), 3);
    EXPECT_EQ(BalancedBlockRanges::TakeLastRange(blocks, 4, 1), 2);
    EXPECT_EQ(BalancedBlockRanges::TakeLastRange(blocks, 4, 1), -1);
    BalancedBlock empty[2] = {};
    EXPECT_EQ(BalancedBlockRanges::LastBlockEnd(empty, 2), 0);
}

TEST(BalancedBlockRanges, PiecesPastTheLastBlockStayInIt)
{
    BalancedBlock blocks[2] = {};
    BalancedBlockRangesState state;
    state.blocks = blocks;
    state.blockCapacity = 2;
    state.itemsPerBlock = 10;
    std::vector<BalancedRange> ranges;
    std::vector<int32_t> sources;
    // Two blocks of 10 cannot hold 35 items. Block 0 takes 10, block 1 takes 10, and the other 15
    // stay in block 1 as a single range from 20, so no item is lost and the block size is exceeded
    // only at the end.
    BalancedBlockRanges::AddSource(state, 35, ranges, sources);
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[2].begin, 20);
    EXPECT_EQ(ranges[2].count, 15);
    EXPECT_EQ(blocks[1].rangeCount, 2);

    LogCapture capture;
    // A state without blocks is refused with a message, and the output vectors from the call above
    // must stay as they were.
    BalancedBlockRangesState none;
    BalancedBlockRanges::AddSource(none, 3, ranges, sources);
    EXPECT_TRUE(capture.Contains("BalancedBlockRanges::AddSource called without blocks"));
    EXPECT_EQ(ranges.size(), 3u);
}
