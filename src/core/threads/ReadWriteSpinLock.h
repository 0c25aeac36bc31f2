#pragma once
// A reader-writer lock over one 64-bit word for tables that are read far more often than
// extended (interned names, keywords): 0 when free, the number of readers while read, the
// writer mark while written. It never sleeps; a waiter yields the processor and tries again.
#include <atomic>
#include <cstdint>
#include <sched.h>

class ReadWriteSpinLock
{
public:
    static constexpr uint64_t kWriterMark = 0xFFFFFFF1u;

    void ReadLock()
    {
        uint64_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
        {
            if (expected == kWriterMark)
            {
                sched_yield();
                expected = 0;
            }
        }
    }
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }

    void WriteLock()
    {
        uint64_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, kWriterMark, std::memory_order_acquire,
                                             std::memory_order_relaxed))
        {
            expected = 0;
            sched_yield();
        }
    }
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }

    class ReadScope
    {
    public:
        explicit ReadScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~ReadScope() { m_Lock.ReadUnlock(); }
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

    class WriteScope
    {
    public:
        explicit WriteScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~WriteScope() { m_Lock.WriteUnlock(); }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_Word{0};
};
