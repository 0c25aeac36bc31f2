#pragma once
// The three recursive locks of loading, taken in a fixed order: the loading lock, then the
// integration lock, then the object-creation lock of the object model. A thread may take
// a lock again that it already holds; taking a lock while holding one of a later rank is a
// lock-order violation: it is reported as an assertion and counted.
#include <atomic>
#include <cstdint>


enum LoadingLockRank : int
{
    kLoadingLockRank = 0,
    kIntegrationLockRank = 1,
    kObjectCreationLockRank = 2,
    kLoadingLockRankCount = 3,
};

namespace LoadingLockDetail
{
// Per thread: how often each lock is held (inline, so that the check of an outermost take
// costs a few instructions and no call).
inline thread_local int32_t tHeld[kLoadingLockRankCount] = {0, 0, 0};
// Counts and reports a violation: the lock of `rank` taken while a later one is held.
bool ReportOrderViolation(LoadingLockRank rank);
} // namespace LoadingLockDetail

// Bookkeeping of the calling thread; returns false (and reports) on an order violation.
inline bool NoteLockAcquire(LoadingLockRank rank)
{
    using LoadingLockDetail::tHeld;
    bool ok = true;
    if (tHeld[rank] == 0)
        for (int later = rank + 1; later < kLoadingLockRankCount; ++later)
            if (tHeld[later] != 0)
            {
                ok = LoadingLockDetail::ReportOrderViolation(rank);
                break;
            }
    ++tHeld[rank];
    return ok;
}
inline void NoteLockRelease(LoadingLockRank rank)
{
    if (LoadingLockDetail::tHeld[rank] > 0)
        --LoadingLockDetail::tHeld[rank];
}
inline bool IsLockHeldByThisThread(LoadingLockRank rank) { return LoadingLockDetail::tHeld[rank] != 0; }
uint32_t GetLockOrderViolationCount();

// A recursive lock. Re-entry by the thread that holds the lock is counted here and reaches
// neither the lock word nor the thread's lock bookkeeping (a re-entry cannot break the
// order: the lock is already held): a load re-enters the loading lock for every object and
// reference it reads. The lock word is taken with one atomic exchange when it is free; a
// thread that finds it taken spins briefly, then sleeps until the holder lets go.
class RankedMutex
{
public:
    explicit RankedMutex(LoadingLockRank rank) : m_Rank(rank) {}
    RankedMutex(const RankedMutex&) = delete;
    RankedMutex& operator=(const RankedMutex&) = delete;

    void Lock()
    {
        if (HeldByThisThread())
        {
            ++m_Depth;
            return;
        }
        NoteLockAcquire(m_Rank);
        int free = kFree;
        if (!m_State.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            LockContended();
        TakeOwnership();
    }
    bool TryLock()
    {
        if (HeldByThisThread())
        {
            ++m_Depth;
            return true;
        }
        int free = kFree;
        if (!m_State.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        TakeOwnership();
        NoteLockAcquire(m_Rank);
        return true;
    }
    void Unlock()
    {
        if (!HeldByThisThread())
        {
            // A thread that does not hold the lock cannot release it for its holder.
            NoteLockRelease(m_Rank);
            return;
        }
        if (--m_Depth > 0)
            return;
        m_Owner.store(nullptr, std::memory_order_relaxed);
        NoteLockRelease(m_Rank);
        if (m_State.exchange(kFree, std::memory_order_release) == kHeldWithWaiters)
            WakeOneWaiter();
    }

    class AutoLock
    {
    public:
        explicit AutoLock(RankedMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        RankedMutex& m_Mutex;
    };

private:
    enum : int
    {
        kFree = 0,
        kHeld = 1,
        kHeldWithWaiters = 2,
    };
    void LockContended();
    void WakeOneWaiter();

    // The address of a thread-local byte names the calling thread. Only the owner ever
    // stores its own name, so reading it back proves ownership without ordering.
    static const void* ThisThread()
    {
        static thread_local char name;
        return &name;
    }
    bool HeldByThisThread() const { return m_Owner.load(std::memory_order_relaxed) == ThisThread(); }
    void TakeOwnership()
    {
        m_Owner.store(ThisThread(), std::memory_order_relaxed);
        m_Depth = 1;
    }

    std::atomic<int> m_State{kFree};
    std::atomic<const void*> m_Owner{nullptr};
    int32_t m_Depth = 0; // touched by the owner only
    LoadingLockRank m_Rank;
};

// The object model's object-creation lock, with its rank.
class ObjectCreationAutoLock
{
public:
    ObjectCreationAutoLock();
    ~ObjectCreationAutoLock();
    ObjectCreationAutoLock(const ObjectCreationAutoLock&) = delete;
    ObjectCreationAutoLock& operator=(const ObjectCreationAutoLock&) = delete;
};
