#pragma once
// Counting semaphores. PlatformSemaphore is the system's semaphore (count 0 at creation);
// Semaphore is a record holding one; CappedSemaphore counts wake-ups up to a maximum so a
// burst of signals never leaves more pending wake-ups than there are sleepers to use them.
#include <cstdint>
#include <semaphore.h>

struct PlatformSemaphore
{
    sem_t semaphore;
    bool created = false;

    static void Create(PlatformSemaphore& handle);
    static void Destroy(PlatformSemaphore& handle);
    // Blocks without time-out until a signal is available and consumes it.
    static void Wait(PlatformSemaphore& handle);
    static void Signal(PlatformSemaphore& handle);
    // Drops every pending signal.
    static void Reset(PlatformSemaphore& handle);
};

class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Wait();
    void Signal(int count = 1);
    void Reset();
    // Consumes a pending signal without blocking; false when there was none.
    bool TryWait();

private:
    PlatformSemaphore m_Semaphore;
};

class CappedSemaphore
{
public:
    explicit CappedSemaphore(int32_t maximum);
    ~CappedSemaphore();
    CappedSemaphore(const CappedSemaphore&) = delete;
    CappedSemaphore& operator=(const CappedSemaphore&) = delete;

    // Raises the count by n, never above the maximum, and wakes every waiter the raise
    // releases (a count below 0 is the number of waiters).
    void Signal(int32_t n = 1);
    // Takes one unit, sleeping when none is available.
    void Wait();
    int32_t GetCount() const { return __atomic_load_n(&m_Count, __ATOMIC_ACQUIRE); }
    int32_t GetMaximum() const { return m_Maximum; }
    void SetMaximum(int32_t maximum) { m_Maximum = maximum; }

private:
    int32_t m_Count = 0;
    int32_t m_Maximum;
    PlatformSemaphore m_Semaphore;
};
