#pragma once
// A scoped spin lock over one 64-bit lock word, for critical sections of a few queue
// operations. It never sleeps: a taker that finds the word held yields the processor and
// tries again.
#include <atomic>
#include <cstdint>
#include <sched.h>

typedef std::atomic<uint64_t> SpinLockWord;

class SpinLockGuard
{
public:
    static constexpr uint64_t kFree = 0;
    static constexpr uint64_t kHeld = 0xFFFFFFF1u;

    explicit SpinLockGuard(SpinLockWord& word) : m_Word(word)
    {
        uint64_t expected = kFree;
        while (!m_Word.compare_exchange_weak(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
        {
            expected = kFree;
            sched_yield();
        }
    }
    ~SpinLockGuard() { m_Word.store(kFree, std::memory_order_release); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;

private:
    SpinLockWord& m_Word;
};
