/*
 * Admits readers and writers by changing counts in one atomic word, and uses the semaphores only
 * to sleep and wake. The thread that releases the lock updates the word on behalf of those it
 * wakes, so a woken thread already holds the lock and doesn't check the word again.
 */
#include "core/threads/ReadWriteLock.h"

void ReadWriteLock::ReadLock()
{
    uint64_t old = m_Word.load(std::memory_order_relaxed);
    uint64_t desired;
    do
    {
        // With a writer present (active or waiting) the reader queues behind it.
        desired = Writers(old) == 0 ? old + kOneReader : old + kOneWaitingReader;
    } while (!m_Word.compare_exchange_weak(old, desired, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (Writers(old) != 0)
        m_ReaderSemaphore.Wait(); // the writer's unlock has made this reader active
}

void ReadWriteLock::ReadUnlock()
{
    const uint64_t old = m_Word.fetch_sub(kOneReader, std::memory_order_acq_rel);
    // old is the word before the subtraction, so 1 means that the last active reader is leaving.
    if (ActiveReaders(old) == 1 && Writers(old) != 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    const uint64_t old = m_Word.fetch_add(kOneWriter, std::memory_order_acq_rel);
    if (ActiveReaders(old) != 0 || Writers(old) != 0)
        m_WriterSemaphore.Wait();
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t old = m_Word.load(std::memory_order_relaxed);
    uint64_t desired;
    uint32_t waitingReaders;
    do
    {
        desired = old - kOneWriter;
        waitingReaders = WaitingReaders(old);
        if (waitingReaders != 0)
        {
            // Every waiting reader becomes an active one.
            desired &= ~(kFieldMask << kWaitingReadersShift);
            // With one writer and three waiting readers, the word goes to no writers and three
            // active readers, and the semaphore is signalled three times.
            desired += uint64_t(waitingReaders) * kOneReader;
        }
    } while (!m_Word.compare_exchange_weak(old, desired, std::memory_order_acq_rel, std::memory_order_relaxed));
    // Waiting readers go ahead of a waiting writer; the last of them to leave wakes that writer in
    // ReadUnlock.
    if (waitingReaders != 0)
        m_ReaderSemaphore.Signal(int(waitingReaders));
    else if (Writers(desired) != 0)
        m_WriterSemaphore.Signal();
}
