#pragma once
// The three recursive locks of loading, taken in a fixed order: the loading lock, then the
// integration lock, then the object-creation lock of the object model. A thread may take
// a lock again that it already holds; taking a lock while holding one of a later rank is a
// lock-order violation: it is reported as an assertion and counted.
#include <atomic>
#include <cstdint>

#include "core/threads/Mutex.h"

enum LoadingLockRank : int
{
    kLoadingLockRank = 0,
    kIntegrationLockRank = 1,
    kObjectCreationLockRank = 2,
    kLoadingLockRankCount = 3,
};

// Bookkeeping of the calling thread; returns false (and reports) on an order violation.
bool NoteLockAcquire(LoadingLockRank rank);
void NoteLockRelease(LoadingLockRank rank);
bool IsLockHeldByThisThread(LoadingLockRank rank);
uint32_t GetLockOrderViolationCount();

// Re-entry by the thread that holds the lock is counted here and reaches neither the system
// mutex nor the thread's lock bookkeeping (a re-entry cannot break the order: the lock is
// already held): a load re-enters the loading lock for every object and reference it reads.
class RankedMutex
{
public:
    explicit RankedMutex(LoadingLockRank rank) : m_Rank(rank) {}
    void Lock()
    {
        if (HeldByThisThread())
        {
            ++m_Depth;
            return;
        }
        NoteLockAcquire(m_Rank);
        m_Mutex.Lock();
        TakeOwnership();
    }
    bool TryLock()
    {
        if (HeldByThisThread())
        {
            ++m_Depth;
            return true;
        }
        if (!m_Mutex.TryLock())
            return false;
        TakeOwnership();
        NoteLockAcquire(m_Rank);
        return true;
    }
    void Unlock()
    {
        if (HeldByThisThread())
        {
            if (--m_Depth > 0)
                return;
            m_Owner.store(nullptr, std::memory_order_relaxed);
        }
        // A thread that does not hold the lock gets the system mutex's refusal, as before.
        NoteLockRelease(m_Rank);
        m_Mutex.Unlock();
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

    Mutex m_Mutex;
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
