#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/threads/Semaphore.h"
#include "core/threads/SimpleLock.h"
#include "core/threads/SpinLockGuard.h"
#include "core/threads/Thread.h"

namespace
{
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
            const int order = ++entered;
            WaitFor([&] { return allowedToLeave.load() >= order; });
        });
    // Both takers have counted themselves in and sleep on the semaphore.
    WaitFor([&] { return lock.GetCount() == 3; });
    Thread::Sleep(0.01);
    EXPECT_EQ(entered.load(), 0);

    lock.Unlock();
    WaitFor([&] { return entered.load() == 1; });
    Thread::Sleep(0.01);
    EXPECT_EQ(entered.load(), 1) << "one release lets exactly one taker in";
    EXPECT_EQ(lock.GetCount(), 2);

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
    int value = -1;
    sem_getvalue(&semaphore.semaphore, &value);
    EXPECT_EQ(value, 0);
    // It still works: one signal lets one wait through.
    PlatformSemaphore::Signal(semaphore);
    PlatformSemaphore::Wait(semaphore);
    sem_getvalue(&semaphore.semaphore, &value);
    EXPECT_EQ(value, 0);
    PlatformSemaphore::Destroy(semaphore);
}
