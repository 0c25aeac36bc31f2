// A waiter that sees a group as done must also see everything the group's jobs wrote, on
// every path a wait can take: sleeping, helping with jobs, spinning off the main thread,
// polling the handle, and running behind a dependency. The jobs write plain (non-atomic)
// memory, so a missing ordering edge shows up as a data race under the thread sanitizer and,
// on weaker hardware, as stale values.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "core/jobs/JobSystem.h"
#include "core/jobs/JobTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"

namespace
{
const int kSlots = 24;
const int kRounds = 200;

struct RoundData
{
    uint32_t round;
    uint32_t* slots; // heap block written by the jobs, freed by the waiter
    uint64_t sum;    // written by a dependent job
};

uint32_t Expected(uint32_t round, unsigned index) { return round * 2654435761u + index * 40503u + 1u; }

// A little work first so the jobs finish at different times on different threads.
void WriteSlot(void* userData, unsigned index)
{
    RoundData* data = static_cast<RoundData*>(userData);
    uint32_t value = Expected(data->round, index);
    volatile uint32_t spin = 0;
    for (unsigned i = 0; i < (index % 5) * 64; ++i)
        spin = spin + i;
    data->slots[index] = value;
}

void SumSlots(void* userData)
{
    RoundData* data = static_cast<RoundData*>(userData);
    uint64_t sum = 0;
    for (int i = 0; i < kSlots; ++i)
        sum += data->slots[i];
    data->sum = sum;
}

uint64_t ExpectedSum(uint32_t round)
{
    uint64_t sum = 0;
    for (int i = 0; i < kSlots; ++i)
        sum += Expected(round, unsigned(i));
    return sum;
}

void BeginRound(RoundData& data, uint32_t round)
{
    data.round = round;
    data.sum = 0;
    data.slots = static_cast<uint32_t*>(TOLVA_MALLOC(kMemDefault, sizeof(uint32_t) * kSlots));
}

// Reads every slot and frees the block; counts the slots that do not hold this round's value.
int EndRound(RoundData& data)
{
    int wrong = 0;
    for (int i = 0; i < kSlots; ++i)
        wrong += data.slots[i] != Expected(data.round, unsigned(i)) ? 1 : 0;
    TOLVA_FREE(kMemDefault, data.slots);
    data.slots = nullptr;
    return wrong;
}

class JobCompletionVisibilityTest : public JobSystemTest
{
protected:
    void SetUp() override
    {
        StartJobSystem(3);
        ASSERT_EQ(GetJobWorkerThreadCount(), 3);
    }
};
}

TEST_F(JobCompletionVisibilityTest, WaitForJobCompletionSeesParallelWrites)
{
    RoundData data = {};
    int wrong = 0;
    for (uint32_t round = 0; round < kRounds; ++round)
    {
        BeginRound(data, round);
        JobWaitHandle handle;
        SubmitParallelJobs(handle, &WriteSlot, &data, kSlots, nullptr);
        WaitForJobCompletion(handle);
        wrong += EndRound(data);
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(JobCompletionVisibilityTest, PollingTheHandleSeesParallelWrites)
{
    RoundData data = {};
    int wrong = 0;
    for (uint32_t round = 0; round < kRounds; ++round)
    {
        BeginRound(data, round);
        JobWaitHandle handle;
        SubmitParallelJobs(handle, &WriteSlot, &data, kSlots, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return IsJobGroupDone(handle); }));
        wrong += EndRound(data);
        handle.Clear();
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(JobCompletionVisibilityTest, WaiterOffTheMainThreadSeesParallelWrites)
{
    // Threads other than the main one spin instead of sleeping on a semaphore.
    int wrong = 0;
    std::thread waiter([&] {
        RoundData data = {};
        for (uint32_t round = 0; round < kRounds; ++round)
        {
            BeginRound(data, round);
            JobWaitHandle handle;
            SubmitParallelJobs(handle, &WriteSlot, &data, kSlots, nullptr);
            WaitForJobCompletion(handle);
            wrong += EndRound(data);
        }
    });
    waiter.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(JobCompletionVisibilityTest, DependentJobSeesItsDependencysWrites)
{
    RoundData data = {};
    int wrongSums = 0;
    int wrong = 0;
    for (uint32_t round = 0; round < kRounds; ++round)
    {
        BeginRound(data, round);
        JobWaitHandle writers;
        SubmitParallelJobs(writers, &WriteSlot, &data, kSlots, nullptr);
        JobWaitHandle summer;
        SubmitJobAfter(summer, &SumSlots, &data, writers);
        WaitForJobCompletion(summer);
        wrongSums += data.sum != ExpectedSum(round) ? 1 : 0;
        // The writers finished before the sum started, so their handle reads as done.
        EXPECT_TRUE(IsJobGroupDone(writers));
        writers.Clear();
        wrong += EndRound(data);
    }
    EXPECT_EQ(wrongSums, 0);
    EXPECT_EQ(wrong, 0);
}
