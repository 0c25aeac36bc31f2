/*
 * Checks with real threads how the two semaphores count, block and wake, and how Mutex treats its
 * owner and other threads. The capped semaphore shows its blocked waiters as a negative count,
 * which the tests use to know when waiters have arrived. Fixed sleeps only give a wrongly released
 * thread time to show itself; a slow machine cannot make those checks fail.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"

TEST(Semaphore, CountsSignalsAndResetDropsThem)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.TryWait());
    // TryWait takes one of these three signals and Wait the second, which leaves one for Reset to
    // drop.
    semaphore.Signal(3);
    EXPECT_TRUE(semaphore.TryWait());
    semaphore.Wait();
    semaphore.Reset();
    EXPECT_FALSE(semaphore.TryWait());
}

TEST(Semaphore, WakesAThreadBlockedInWait)
{
    Semaphore semaphore;
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        semaphore.Wait();
        woke.store(true);
    });
    Thread::Sleep(0.01);
    EXPECT_FALSE(woke.load());
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(woke.load());
}

TEST(CappedSemaphore, SignalsNeverRaiseTheCountAboveTheMaximum)
{
    CappedSemaphore semaphore(2);
    semaphore.Signal(5);
    EXPECT_EQ(semaphore.GetCount(), 2);
    // Both waits must return at once, since no other thread would signal.
    semaphore.Wait();
    semaphore.Wait();
    EXPECT_EQ(semaphore.GetCount(), 0);
    semaphore.Signal(0);
    // Adding -3 to the count would look like three waiters that do not exist.
    semaphore.Signal(-3);
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(CappedSemaphore, ReleasesExactlyTheWaitersTheRaiseCovers)
{
    CappedSemaphore semaphore(8);
    std::atomic<int> woke{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            semaphore.Wait();
            woke.fetch_add(1);
        });
    // Each waiter lowers the count by one, so -3 means that all three have entered Wait.
    while (semaphore.GetCount() != -3)
        Thread::Sleep(0.0005);
    semaphore.Signal(2);
    EXPECT_EQ(semaphore.GetCount(), -1);
    while (woke.load() < 2)
        Thread::Sleep(0.0005);
    Thread::Sleep(0.01);
    EXPECT_EQ(woke.load(), 2);
    semaphore.Signal(10); // -1 + 10 = 9, capped at 8; one waiter released
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woke.load(), 3);
    EXPECT_EQ(semaphore.GetCount(), 8);
}

TEST(Mutex, IsRecursiveAndTryLockFailsWhileAnotherThreadHoldsIt)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    // Starts as true so that the check below proves the other thread wrote false.
    bool otherGotIt = true;
    std::thread other([&] { otherGotIt = mutex.TryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    mutex.Unlock();
    mutex.Unlock();
    mutex.Unlock();
    std::thread again([&] {
        otherGotIt = mutex.TryLock();
        // The thread that got the lock has to release it itself before it ends.
        if (otherGotIt)
            mutex.Unlock();
    });
    again.join();
    EXPECT_TRUE(otherGotIt);
    {
        Mutex::AutoLock lock(mutex);
        mutex.WaitUntilFree(); // the owner itself passes at once
    }
}
