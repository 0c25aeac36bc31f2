#pragma once
// A lock that costs one atomic operation when nobody else wants it: the count says how many
// takers hold or wait for the lock, and only a second taker sleeps on the semaphore, to be
// woken by the release that lets it in. Not recursive.
#include <atomic>
#include <cstdint>

#include "core/threads/Semaphore.h"

class SimpleLock
{
public:
    SimpleLock() = default;
    SimpleLock(const SimpleLock&) = delete;
    SimpleLock& operator=(const SimpleLock&) = delete;

    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_acquire) >= 1)
            m_Semaphore.Wait();
    }

    void Unlock()
    {
        if (m_Count.fetch_sub(1, std::memory_order_release) >= 2)
            m_Semaphore.Signal();
    }

    // Takers holding or waiting for the lock (tests and diagnostics).
    int32_t GetCount() const { return m_Count.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> m_Count{0};
    Semaphore m_Semaphore;
};

class SimpleLockGuard
{
public:
    explicit SimpleLockGuard(SimpleLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~SimpleLockGuard() { m_Lock.Unlock(); }
    SimpleLockGuard(const SimpleLockGuard&) = delete;
    SimpleLockGuard& operator=(const SimpleLockGuard&) = delete;

private:
    SimpleLock& m_Lock;
};
