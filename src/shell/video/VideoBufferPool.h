#pragma once
// The process-wide pool of large read blocks for clips served in byte ranges: eight size
// classes of 2^17 to 2^24 bytes, each a queue of free blocks with their age in timer ticks.
// The newest free block is handed out first; a one-second timer, running only while free
// blocks exist, frees the oldest ones.
#include <cstddef>
#include <cstdint>

class VideoBufferPool
{
public:
    static constexpr int kClassCount = 8;
    static constexpr size_t kSmallestBlock = size_t(1) << 17;
    static constexpr size_t kLargestBlock = size_t(1) << 24;

    // The class of a byte count: 0 for 1 to 131072, up to 7 for 16777216. Counts of 0 or
    // above 16777216 are refused with a logged error and answer -1.
    static int SizeClass(uint64_t bytes);
    static size_t ClassBlockSize(int sizeClass) { return kSmallestBlock << sizeClass; }

    // A block of at least the bytes (its class's size); null for a refused size.
    static void* Allocate(uint64_t bytes);
    // Returns a block; the byte count chooses the class it is filed under.
    static void Release(void* block, uint64_t bytes);
    // The timer's work: ages the free blocks and frees the old ones.
    static void Trim();
    // Starts the timer while free blocks exist and stops it when none are left.
    static void UpdateTimer();

    static int32_t GetFreeCount();
    static int32_t GetFreeCountInClass(int sizeClass);
    static bool IsTimerRunning();
    // Frees every free block and stops the timer (the runtime clean-up; tests).
    static void FreeAll();
};
