#pragma once
// The engine's reader-writer lock: one 64-bit word and two semaphores. Readers share the
// lock; a writer has it alone. A writer that is waiting holds back new readers, so a stream
// of readers never starves it. A side that must wait sleeps on its semaphore; the side that
// releases the lock wakes exactly the threads it lets in. Not recursive: a thread that holds
// the lock must not take it again.
#include <atomic>
#include <cstdint>

#include "core/threads/Semaphore.h"

class ReadWriteLock
{
public:
    // The lock word: bits 0-20 count active readers, bits 21-41 waiting readers, bits 42-62
    // writers (the active one and those waiting).
    static constexpr int kFieldBits = 21;
    static constexpr uint64_t kFieldMask = (uint64_t(1) << kFieldBits) - 1;
    static constexpr int kWaitingReadersShift = kFieldBits;
    static constexpr int kWritersShift = 2 * kFieldBits;
    static constexpr uint64_t kOneReader = 1;
    static constexpr uint64_t kOneWaitingReader = uint64_t(1) << kWaitingReadersShift;
    static constexpr uint64_t kOneWriter = uint64_t(1) << kWritersShift;

    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // The fields of the lock word as they are now (for tests and diagnostics).
    static uint32_t ActiveReaders(uint64_t word) { return uint32_t(word & kFieldMask); }
    static uint32_t WaitingReaders(uint64_t word) { return uint32_t((word >> kWaitingReadersShift) & kFieldMask); }
    static uint32_t Writers(uint64_t word) { return uint32_t((word >> kWritersShift) & kFieldMask); }
    uint64_t GetWord() const { return m_Word.load(std::memory_order_acquire); }

    class ReadScope
    {
    public:
        explicit ReadScope(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~ReadScope() { m_Lock.ReadUnlock(); }
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

    class WriteScope
    {
    public:
        explicit WriteScope(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~WriteScope() { m_Lock.WriteUnlock(); }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_Word{0};
    Semaphore m_ReaderSemaphore;
    Semaphore m_WriterSemaphore;
};
