#pragma once
// A small lock for the allocators' short critical sections (a few table updates): cheaper
// than a system mutex when uncontended, and it yields instead of spinning for long.
#include <atomic>
#include <sched.h>

class SpinLock
{
public:
    void lock()
    {
        if (__builtin_expect(!m_Locked.exchange(true, std::memory_order_acquire), 1))
            return;
        LockContended();
    }
    void unlock() { m_Locked.store(false, std::memory_order_release); }

private:
    // Kept out of the callers, whose common case is the one exchange above.
    __attribute__((noinline, cold)) void LockContended()
    {
        for (int spins = 0;; ++spins)
        {
            while (m_Locked.load(std::memory_order_relaxed))
            {
                if (++spins > 64)
                    sched_yield();
                else
                    __builtin_ia32_pause();
            }
            if (!m_Locked.exchange(true, std::memory_order_acquire))
                return;
        }
    }

    std::atomic<bool> m_Locked{false};
};
