/*
 * Holds the slow paths behind the inline lock code: the report of a broken order, the wait for a
 * taken lock, and the ranked wrapper of the object-creation lock.
 */
#include "files/persistent/LoadingLocks.h"

#include <atomic>

#include "core/logging/Log.h"
#include "objects/base/Object.h"

namespace
{
std::atomic<uint32_t> gViolations{0};
const char* const kLockNames[kLoadingLockRankCount] = {"loading", "integration", "object creation"};
}

bool LoadingLockDetail::ReportOrderViolation(LoadingLockRank rank)
{
    // One report per take is enough, so the first later lock found held ends the search.
    for (int later = rank + 1; later < kLoadingLockRankCount; ++later)
    {
        if (tHeld[later] != 0)
        {
            gViolations.fetch_add(1, std::memory_order_relaxed);
            AssertStringMsg("Lock order violated: the %s lock is taken while the %s lock is held.", kLockNames[rank],
                            kLockNames[later]);
            return false;
        }
    }
    return true;
}

void RankedMutex::LockContended()
{
    // A holder usually lets go within a short read: spin on the word for a while first.
    for (int spin = 0; spin < 64; ++spin)
    {
        int free = kFree;
        if (m_State.load(std::memory_order_relaxed) == kFree &&
            m_State.compare_exchange_weak(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    // Marked as waited for, so that the unlock wakes a sleeper.
    int previous = m_State.exchange(kHeldWithWaiters, std::memory_order_acquire);
    // Getting kFree back means this thread now has the lock. The word stays marked as waited for,
    // since others may still sleep; at worst the next unlock wakes nobody.
    while (previous != kFree)
    {
        m_State.wait(kHeldWithWaiters, std::memory_order_relaxed);
        previous = m_State.exchange(kHeldWithWaiters, std::memory_order_acquire);
    }
}

void RankedMutex::WakeOneWaiter()
{
    m_State.notify_one();
}

uint32_t GetLockOrderViolationCount()
{
    return gViolations.load(std::memory_order_relaxed);
}

ObjectCreationAutoLock::ObjectCreationAutoLock()
{
    // Noted before the lock is taken, so a wrong order is reported even if the take then blocks.
    NoteLockAcquire(kObjectCreationLockRank);
    LockObjectCreation();
}

ObjectCreationAutoLock::~ObjectCreationAutoLock()
{
    NoteLockRelease(kObjectCreationLockRank);
    UnlockObjectCreation();
}
