#pragma once
// The three recursive locks of loading, taken in a fixed order: the loading lock, then the
// integration lock, then the object-creation lock of the object model. A thread may take
// a lock again that it already holds; taking a lock while holding one of a later rank is a
// lock-order violation: it is reported as an assertion and counted.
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

class RankedMutex
{
public:
    explicit RankedMutex(LoadingLockRank rank) : m_Rank(rank) {}
    void Lock()
    {
        NoteLockAcquire(m_Rank);
        m_Mutex.Lock();
    }
    bool TryLock()
    {
        if (!m_Mutex.TryLock())
            return false;
        NoteLockAcquire(m_Rank);
        return true;
    }
    void Unlock()
    {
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
    Mutex m_Mutex;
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
