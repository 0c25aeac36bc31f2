#pragma once
// Small system blocks that the default heaps have given back, kept per thread for the next
// request of their size class, so that a thread freeing and allocating small blocks in
// bursts does not reach the system heap's slower bins each time. A block is in a cache only
// after its heap has forgotten it: no heap owns it, and no statistics count it.
//
// A size class holds every request whose system block the system heap rounds to the same
// chunk (16-byte steps, 8 bytes of its own); a block taken from the system for a class is
// asked for at the class's largest request, so any block of a class serves any request of it.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace threadblockcache
{
// Under the address sanitizer every block goes back to the system at once, so that a use
// after free is reported and every free the program makes reaches the sanitizer's heap (the
// fuzzer counts the allocations and frees of each input there). g++ announces the
// sanitizer with __SANITIZE_ADDRESS__, clang (before 17) only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TOLVA_BLOCK_CACHE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVA_BLOCK_CACHE_UNDER_ASAN 1
#endif
#endif
#if defined(TOLVA_BLOCK_CACHE_UNDER_ASAN)
inline constexpr bool kEnabled = false;
#else
inline constexpr bool kEnabled = true;
#endif

inline constexpr size_t kMaxRequest = 504;
inline constexpr int kClassCount = 33;
inline constexpr int kDepth = 16;

inline size_t ClassOf(size_t request) { return (request + 23) >> 4; }
inline size_t ClassRequest(size_t sizeClass) { return sizeClass * 16 - 8; }

struct Cache
{
    void* heads[kClassCount];
    uint8_t counts[kClassCount];
    // 0 until the thread's first kept block registers the clean-up at thread exit; 1 then;
    // 2 once the clean-up has run (later frees of the exiting thread go to the system).
    uint8_t state;
};

inline thread_local Cache tCache __attribute__((tls_model("initial-exec"))) = {};

// Registers the calling thread's cache for its clean-up; false when the thread is exiting.
bool Register();

// A block of the class, or null.
inline void* Take(size_t sizeClass)
{
    Cache& cache = tCache;
    void* block = cache.heads[sizeClass];
    if (block != nullptr)
    {
        void* next;
        memcpy(&next, block, sizeof(next));
        cache.heads[sizeClass] = next;
        --cache.counts[sizeClass];
    }
    return block;
}

// Keeps a block asked for at least at ClassRequest(sizeClass) bytes; false when the class
// is full (the caller gives the block back to the system).
inline bool Keep(void* block, size_t sizeClass)
{
    Cache& cache = tCache;
    if (__builtin_expect(cache.state != 1, 0) && !Register())
        return false;
    if (cache.counts[sizeClass] >= kDepth)
        return false;
    memcpy(block, &cache.heads[sizeClass], sizeof(void*));
    cache.heads[sizeClass] = block;
    ++cache.counts[sizeClass];
    return true;
}

// The number of blocks the calling thread keeps, in all or in one class (tests).
int CountOnThisThread();
int CountOnThisThread(size_t sizeClass);
} // namespace threadblockcache
