#pragma once
// The one 128-bit compare-and-swap of the engine. The lock-free containers keep a pointer and
// a tag (or a version) side by side and change both at once, so a node that was popped and
// pushed back between a read and the swap cannot make the swap succeed. Built on the
// __sync builtin (lock cmpxchg16b with -mcx16): a full barrier on every call, which also keeps
// the thread sanitizer's view of the ordering exact.
#include <cstdint>

__extension__ typedef unsigned __int128 AtomicWord128;

inline AtomicWord128 MakeAtomicWord128(const void* low, uint64_t high)
{
    return (AtomicWord128(high) << 64) | AtomicWord128(reinterpret_cast<uintptr_t>(low));
}

inline AtomicWord128 MakeAtomicWord128(uint64_t low, uint64_t high)
{
    return (AtomicWord128(high) << 64) | AtomicWord128(low);
}

template<typename T>
inline T* AtomicWord128Pointer(AtomicWord128 word)
{
    return reinterpret_cast<T*>(uintptr_t(uint64_t(word)));
}

inline uint64_t AtomicWord128Low(AtomicWord128 word) { return uint64_t(word); }
inline uint64_t AtomicWord128High(AtomicWord128 word) { return uint64_t(word >> 64); }

// Replaces *target with desired when it equals expected. On failure expected receives the
// current value. Sequentially consistent either way.
inline bool AtomicCompareExchange128(AtomicWord128* target, AtomicWord128& expected, AtomicWord128 desired)
{
    AtomicWord128 previous = __sync_val_compare_and_swap(target, expected, desired);
    if (previous == expected)
        return true;
    expected = previous;
    return false;
}

// A whole-word read: a compare-and-swap of 0 with 0 never changes the value but returns it
// atomically (the target must be writable memory).
inline AtomicWord128 AtomicLoad128(AtomicWord128* target)
{
    return __sync_val_compare_and_swap(target, AtomicWord128(0), AtomicWord128(0));
}

// Replaces the whole word and returns the previous value.
inline AtomicWord128 AtomicExchange128(AtomicWord128* target, AtomicWord128 desired)
{
    AtomicWord128 current = AtomicLoad128(target);
    while (!AtomicCompareExchange128(target, current, desired))
    {
    }
    return current;
}

// Reads the high half (tag or version) alone: an aligned 8-byte load is atomic, and the
// value is only a hint until a later whole-word swap confirms it.
inline uint64_t AtomicLoad128High(AtomicWord128* target)
{
    return __atomic_load_n(reinterpret_cast<uint64_t*>(target) + 1, __ATOMIC_ACQUIRE);
}
