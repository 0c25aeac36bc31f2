#include "files/persistent/LoadingLocks.h"

#include <atomic>

#include "core/logging/Log.h"
#include "objects/base/Object.h"

namespace
{
thread_local int32_t tHeld[kLoadingLockRankCount] = {0, 0, 0};
std::atomic<uint32_t> gViolations{0};
const char* const kLockNames[kLoadingLockRankCount] = {"loading", "integration", "object creation"};
}

bool NoteLockAcquire(LoadingLockRank rank)
{
    bool ok = true;
    if (tHeld[rank] == 0)
    {
        for (int later = rank + 1; later < kLoadingLockRankCount; ++later)
        {
            if (tHeld[later] != 0)
            {
                gViolations.fetch_add(1, std::memory_order_relaxed);
                AssertStringMsg("Lock order violated: the %s lock is taken while the %s lock is held.", kLockNames[rank],
                                kLockNames[later]);
                ok = false;
                break;
            }
        }
    }
    ++tHeld[rank];
    return ok;
}

void NoteLockRelease(LoadingLockRank rank)
{
    if (tHeld[rank] > 0)
        --tHeld[rank];
}

bool IsLockHeldByThisThread(LoadingLockRank rank)
{
    return tHeld[rank] != 0;
}

uint32_t GetLockOrderViolationCount()
{
    return gViolations.load(std::memory_order_relaxed);
}

ObjectCreationAutoLock::ObjectCreationAutoLock()
{
    NoteLockAcquire(kObjectCreationLockRank);
    LockObjectCreation();
}

ObjectCreationAutoLock::~ObjectCreationAutoLock()
{
    NoteLockRelease(kObjectCreationLockRank);
    UnlockObjectCreation();
}
