/*
 * Exercises the small locks: SimpleLock, SpinLockGuard, PlatformSemaphore and ReadWriteLock. The
 * tests follow two patterns. One drives threads step by step, polling the lock's own count or word
 * until the expected threads have queued, then releasing them with atomic flags. The other lets
 * four threads hammer a plain counter and compares the total, since a lost update shows that two
 * threads were inside together. Both end by checking that the lock's state has returned to zero
 * where it can be read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/threads/ReadWriteLock.h"
#include "core/threads/Semaphore.h"
#include "core/threads/SimpleLock.h"
#include "core/threads/SpinLockGuard.h"
#include "core/threads/Thread.h"

namespace
{
// Polls every half millisecond with no time limit, so a condition that does not come true hangs
// the test instead of failing it.
template<class Condition>
void WaitFor(Condition condition)
{
    while (!condition())
        Thread::Sleep(0.0005);
}

// Four threads each add 20000 to one counter, every addition under a fresh guard.
template<class Guard, class Lock>
int64_t CountUnderContention(Lock& lock)
{
    // Deliberately not atomic: if the guard let two threads in at once, additions could be lost
    // and the result would fall below 4 * 20000 = 80000.
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                Guard guard(lock);
                ++counter;
            }
        });
    for (std::thread& t : threads)
        t.join();
    return counter;
}
} // namespace

TEST(SimpleLock, LaterTakersSleepAndAreWokenOneByOneByTheReleases)
{
    SimpleLock lock;
    std::atomic<int> entered{0};
    std::atomic<int> allowedToLeave{0};
    lock.Lock();
    EXPECT_EQ(lock.GetCount(), 1);

    std::vector<std::thread> takers;
    for (int i = 0; i < 2; ++i)
        takers.emplace_back([&] {
            SimpleLockGuard guard(lock);
            // The order is taken while holding the lock. The first taker gets 1 and stays inside
            // until allowedToLeave reaches 1, the second gets 2.
            const int order = ++entered;
            WaitFor([&] { return allowedToLeave.load() >= order; });
        });
    // Both takers have counted themselves in and sleep on the semaphore.
    WaitFor([&] { return lock.GetCount() == 3; });
    Thread::Sleep(0.01);
    EXPECT_EQ(entered.load(), 0);

    // The count covers the holder and the sleepers: it was 1 + 2 = 3, and this release brings it
    // to 2 while it wakes one taker.
    lock.Unlock();
    WaitFor([&] { return entered.load() == 1; });
    // Leaves time for a second taker to slip in, which the next check would catch.
    Thread::Sleep(0.01);
    EXPECT_EQ(entered.load(), 1) << "one release lets exactly one taker in";
    EXPECT_EQ(lock.GetCount(), 2);

    // The first taker's guard now releases the lock, so the count drops from 2 to 1 and the second
    // taker wakes.
    allowedToLeave = 1;
    WaitFor([&] { return entered.load() == 2; });
    EXPECT_EQ(lock.GetCount(), 1);
    allowedToLeave = 2;
    for (std::thread& t : takers)
        t.join();
    EXPECT_EQ(lock.GetCount(), 0);
}

TEST(SimpleLock, KeepsACounterConsistentUnderContention)
{
    SimpleLock lock;
    EXPECT_EQ(CountUnderContention<SimpleLockGuard>(lock), 80000);
    EXPECT_EQ(lock.GetCount(), 0);
}

TEST(SpinLockGuard, HoldsTheWordAndFreesItAtTheEnd)
{
    SpinLockWord word{0};
    {
        SpinLockGuard guard(word);
        // This is the exact value of a held word; a free word is 0.
        EXPECT_EQ(word.load(), 0xFFFFFFF1u);
    }
    EXPECT_EQ(word.load(), 0u);
    EXPECT_EQ(CountUnderContention<SpinLockGuard>(word), 80000);
}

TEST(PlatformSemaphore, ResetLeavesNoSignalEvenAfterExtraSignals)
{
    PlatformSemaphore semaphore;
    PlatformSemaphore::Create(semaphore);
    for (int i = 0; i < 5; ++i)
        PlatformSemaphore::Signal(semaphore);
    PlatformSemaphore::Reset(semaphore);
    // Starts at -1, a value that cannot pass for an empty semaphore if sem_getvalue writes
    // nothing.
    int value = -1;
    sem_getvalue(&semaphore.semaphore, &value);
    EXPECT_EQ(value, 0);
    // It still works: one signal lets one wait through.
    PlatformSemaphore::Signal(semaphore);
    // Must come after the signal, because on an empty semaphore this single thread would block for
    // good.
    PlatformSemaphore::Wait(semaphore);
    sem_getvalue(&semaphore.semaphore, &value);
    EXPECT_EQ(value, 0);
    PlatformSemaphore::Destroy(semaphore);
}

namespace
{
// The three counters packed in the lock's 64-bit word, unpacked so that a test can compare them
// together.
struct LockWordFields
{
    uint32_t active;
    uint32_t waiting;
    uint32_t writers;
    bool operator==(const LockWordFields& o) const
    {
        return active == o.active && waiting == o.waiting && writers == o.writers;
    }
};

LockWordFields FieldsOf(const ReadWriteLock& lock)
{
    // The word is read once, so the three fields describe the same moment even while other threads
    // change the lock.
    const uint64_t word = lock.GetWord();
    return {ReadWriteLock::ActiveReaders(word), ReadWriteLock::WaitingReaders(word), ReadWriteLock::Writers(word)};
}
} // namespace

TEST(ReadWriteLock, UncontendedStepsCountInTheirFields)
{
    ReadWriteLock lock;
    // Pairs a lock method with the fields expected right after it. The steps share one lock, so
    // each expectation builds on the one before.
    struct Step
    {
        void (ReadWriteLock::*operation)();
        LockWordFields after;
    };
    const Step steps[] = {
        {&ReadWriteLock::ReadLock, {1, 0, 0}},  {&ReadWriteLock::ReadLock, {2, 0, 0}},
        {&ReadWriteLock::ReadUnlock, {1, 0, 0}}, {&ReadWriteLock::ReadUnlock, {0, 0, 0}},
        {&ReadWriteLock::WriteLock, {0, 0, 1}},  {&ReadWriteLock::WriteUnlock, {0, 0, 0}},
    };
    int index = 0;
    for (const Step& step : steps)
    {
        (lock.*step.operation)();
        EXPECT_TRUE(FieldsOf(lock) == step.after) << "step " << index;
        ++index;
    }
}

TEST(ReadWriteLock, AWaitingWriterHoldsBackNewReadersAndItsUnlockLetsThemAllIn)
{
    ReadWriteLock lock;
    std::atomic<int> writerIn{0};
    std::atomic<int> readersIn{0};
    std::atomic<bool> writerMayLeave{false};
    lock.ReadLock();

    // The writer waits for the active reader.
    std::thread writer([&] {
        ReadWriteLock::WriteScope scope(lock);
        writerIn = 1;
        WaitFor([&] { return writerMayLeave.load(); });
    });
    // A writer counts itself in before it gets the lock, so writers == 1 here means that it has
    // queued, not that it is inside.
    WaitFor([&] { return FieldsOf(lock).writers == 1; });

    // Readers that come while the writer waits queue behind it.
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i)
        readers.emplace_back([&] {
            ReadWriteLock::ReadScope scope(lock);
            ++readersIn;
        });
    WaitFor([&] { return FieldsOf(lock).waiting == 2; });
    Thread::Sleep(0.01);
    EXPECT_EQ(writerIn.load(), 0);
    EXPECT_EQ(readersIn.load(), 0);
    // One active reader, two readers queued and one writer, all in the same word.
    EXPECT_TRUE(FieldsOf(lock) == (LockWordFields{1, 2, 1}));

    // The last reader out lets the writer in; the queued readers still wait.
    lock.ReadUnlock();
    // The writer stays inside until writerMayLeave is set, which gives the next check a stable
    // state to look at.
    WaitFor([&] { return writerIn.load() == 1; });
    Thread::Sleep(0.01);
    EXPECT_EQ(readersIn.load(), 0);

    // The writer's unlock makes both waiting readers active at once.
    writerMayLeave = true;
    // Joining the writer first ensures that its scope has ended and the lock has been handed to
    // the readers.
    writer.join();
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(readersIn.load(), 2);
    EXPECT_TRUE(FieldsOf(lock) == (LockWordFields{0, 0, 0}));
}

TEST(ReadWriteLock, WritersAreAloneAndReadersShareUnderContention)
{
    ReadWriteLock lock;
    std::atomic<int> readersInside{0};
    std::atomic<int> writersInside{0};
    std::atomic<bool> overlap{false};
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5000; ++i)
            {
                // Each thread writes on every fourth turn, 1250 times out of 5000, so the four
                // together make 5000 writes. Adding t staggers the turns, which mixes readers and
                // writers.
                if ((i + t) % 4 == 0)
                {
                    ReadWriteLock::WriteScope scope(lock);
                    // The increment comes first, so a second writer sees 2. A reader caught inside
                    // is an overlap too.
                    if (++writersInside != 1 || readersInside.load() != 0)
                        overlap = true;
                    ++counter;
                    --writersInside;
                }
                else
                {
                    ReadWriteLock::ReadScope scope(lock);
                    ++readersInside;
                    // Other readers are allowed here, so only writers are checked.
                    if (writersInside.load() != 0)
                        overlap = true;
                    --readersInside;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(counter, 5000);
    EXPECT_TRUE(FieldsOf(lock) == (LockWordFields{0, 0, 0}));
}
