/*
 * Wraps the POSIX semaphore and builds a capped counter on top of it. The capped form keeps its
 * own count, which drops below zero as threads wait, and goes to the system semaphore only to put
 * a thread to sleep or to wake one. Signal and Wait both settle the count by compare-and-swap
 * first, then post or sleep according to the value they replaced.
 */
#include "core/threads/Semaphore.h"

#include <cerrno>
#include <climits>

void PlatformSemaphore::Create(PlatformSemaphore& handle)
{
    // The created flag makes a repeated Create harmless: initialising again would discard the
    // count and any sleepers.
    if (handle.created)
        return;
    sem_init(&handle.semaphore, 0, 0);
    handle.created = true;
}

void PlatformSemaphore::Destroy(PlatformSemaphore& handle)
{
    if (!handle.created)
        return;
    sem_destroy(&handle.semaphore);
    handle.created = false;
}

void PlatformSemaphore::Wait(PlatformSemaphore& handle)
{
    // A signal handler may interrupt the wait; that is not a signal of ours.
    while (sem_wait(&handle.semaphore) != 0 && errno == EINTR)
    {
    }
}

void PlatformSemaphore::Signal(PlatformSemaphore& handle)
{
    sem_post(&handle.semaphore);
}

void PlatformSemaphore::Reset(PlatformSemaphore& handle)
{
    // Takes signals until none is left, without blocking; one posted meanwhile may be drained too.
    while (sem_trywait(&handle.semaphore) == 0)
    {
    }
}

Semaphore::Semaphore() { PlatformSemaphore::Create(m_Semaphore); }
Semaphore::~Semaphore() { PlatformSemaphore::Destroy(m_Semaphore); }
void Semaphore::Wait() { PlatformSemaphore::Wait(m_Semaphore); }

void Semaphore::Signal(int count)
{
    for (int i = 0; i < count; ++i)
        PlatformSemaphore::Signal(m_Semaphore);
}

void Semaphore::Reset() { PlatformSemaphore::Reset(m_Semaphore); }
bool Semaphore::TryWait() { return sem_trywait(&m_Semaphore.semaphore) == 0; }

namespace
{
// The count never goes below this, however many threads wait at once.
const int32_t kCappedSemaphoreFloor = int32_t(0x80000001u);
}

CappedSemaphore::CappedSemaphore(int32_t maximum) : m_Maximum(maximum)
{
    PlatformSemaphore::Create(m_Semaphore);
}

CappedSemaphore::~CappedSemaphore() { PlatformSemaphore::Destroy(m_Semaphore); }

void CappedSemaphore::Signal(int32_t n)
{
    if (n <= 0)
        return;
    int32_t current = __atomic_load_n(&m_Count, __ATOMIC_ACQUIRE);
    int32_t raised;
    for (;;)
    {
        // Added in 64 bits so that a large n can't overflow before the cap is applied.
        int64_t wanted = int64_t(current) + n;
        raised = wanted > m_Maximum ? m_Maximum : int32_t(wanted);
        if (raised <= current)
            return; // already at the maximum: nothing to add, nobody to wake
        if (__atomic_compare_exchange_n(&m_Count, &current, raised, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            break;
    }
    // Waiters released: the part of the raise that covers the negative count.
    int32_t waiters = current < 0 ? -current : 0;
    // With a count of -3 and a maximum of 1, a signal of 5 raises the count by 4 to 1 but posts
    // only 3 times, as there are three waiters. A signal of 2 raises it to -1 and posts twice.
    int32_t released = raised - current < waiters ? raised - current : waiters;
    for (int32_t i = 0; i < released; ++i)
        PlatformSemaphore::Signal(m_Semaphore);
}

void CappedSemaphore::Wait()
{
    int32_t current = __atomic_load_n(&m_Count, __ATOMIC_ACQUIRE);
    for (;;)
    {
        // The floor is -2147483647, which Signal can still negate in 32 bits; one lower could not
        // be negated.
        int32_t lowered = current > kCappedSemaphoreFloor ? current - 1 : current;
        if (__atomic_compare_exchange_n(&m_Count, &current, lowered, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            break;
    }
    // current is the count before this call lowered it: from 1 the caller takes the unit and
    // returns, from 0 it leaves -1 and sleeps. A post that arrives before the sleep isn't lost,
    // since the system semaphore keeps it.
    if (current <= 0)
        PlatformSemaphore::Wait(m_Semaphore);
}
