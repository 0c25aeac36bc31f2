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
        for (int spins = 0;; ++spins)
        {
            if (!m_Locked.exchange(true, std::memory_order_acquire))
                return;
            while (m_Locked.load(std::memory_order_relaxed))
            {
                if (++spins > 64)
                    sched_yield();
                else
                    __builtin_ia32_pause();
            }
        }
    }
    void unlock() { m_Locked.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_Locked{false};
};
