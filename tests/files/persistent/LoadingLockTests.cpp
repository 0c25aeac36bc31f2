#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "files/persistent/LoadingLocks.h"

namespace
{
// Whether another thread can take the lock at this moment (it lets go again at once).
bool FreeForAnotherThread(RankedMutex& mutex)
{
    bool taken = false;
    std::thread other([&] {
        taken = mutex.TryLock();
        if (taken)
            mutex.Unlock();
    });
    other.join();
    return taken;
}
} // namespace

// Re-entry is counted by the lock itself: the lock stays held against other threads until
// the outermost unlock, and the holder's rank bookkeeping follows the outermost pair only.
TEST(RankedMutex, ReEntryKeepsTheLockUntilTheOutermostUnlock)
{
    RankedMutex mutex(kIntegrationLockRank);
    EXPECT_TRUE(FreeForAnotherThread(mutex));
    mutex.Lock();
    EXPECT_TRUE(IsLockHeldByThisThread(kIntegrationLockRank));
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_FALSE(FreeForAnotherThread(mutex)) << "one level is still held";
    EXPECT_TRUE(IsLockHeldByThisThread(kIntegrationLockRank));
    mutex.Unlock();
    EXPECT_FALSE(IsLockHeldByThisThread(kIntegrationLockRank));
    EXPECT_TRUE(FreeForAnotherThread(mutex));
}

// A thread that does not hold the lock cannot release it for its holder.
TEST(RankedMutex, UnlockByAThreadThatDoesNotHoldItLeavesTheHolderAlone)
{
#if defined(__SANITIZE_THREAD__)
    // The stray unlock is the point of the test; the thread sanitizer reports it as an error.
    GTEST_SKIP() << "unlocks a mutex from a thread that does not hold it on purpose";
#endif
    RankedMutex mutex(kIntegrationLockRank);
    mutex.Lock();
    std::thread stranger([&] {
        mutex.Unlock();
        EXPECT_FALSE(IsLockHeldByThisThread(kIntegrationLockRank));
    });
    stranger.join();
    EXPECT_FALSE(FreeForAnotherThread(mutex));
    EXPECT_TRUE(IsLockHeldByThisThread(kIntegrationLockRank));
    mutex.Unlock();
    EXPECT_TRUE(FreeForAnotherThread(mutex));
}

// Two threads that each take the lock with re-entry many times never hold it together.
TEST(RankedMutex, ExcludesOtherThreadsAcrossReEntry)
{
    RankedMutex mutex(kLoadingLockRank);
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    int counter = 0;
    const auto work = [&] {
        for (int i = 0; i < 20000; ++i)
        {
            RankedMutex::AutoLock outer(mutex);
            if (inside.fetch_add(1) != 0)
                overlap = true;
            {
                RankedMutex::AutoLock inner(mutex);
                ++counter;
            }
            inside.fetch_sub(1);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(40000, counter);
    EXPECT_FALSE(IsLockHeldByThisThread(kLoadingLockRank));
}

// Threads that find the lock held wait (past their spinning, asleep) until the holder lets
// go, and then each gets it in turn; none gets in while it is held.
TEST(RankedMutex, WaitersSleepUntilTheHolderLetsGo)
{
    RankedMutex mutex(kIntegrationLockRank);
    std::atomic<int> entered{0};
    std::atomic<bool> held{true};
    std::atomic<bool> enteredWhileHeld{false};
    mutex.Lock();
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            RankedMutex::AutoLock lock(mutex);
            if (held.load())
                enteredWhileHeld = true;
            entered.fetch_add(1);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, entered.load());
    held = false;
    mutex.Unlock();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(3, entered.load());
    EXPECT_FALSE(enteredWhileHeld.load());
    EXPECT_TRUE(FreeForAnotherThread(mutex));
}
