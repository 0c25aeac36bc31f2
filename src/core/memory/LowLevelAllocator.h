#pragma once
// The system heap as the heap allocators see it. Tests substitute their own type with
// the same three functions to inject failures or unusual addresses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

struct LowLevelAllocator
{
    static void* Malloc(size_t size) { return ::malloc(size); }
    static void* Realloc(void* p, size_t size) { return ::realloc(p, size); }
    static void Free(void* p) { ::free(p); }
};

// The header the default and pool heaps put below a directly allocated block: the 8
// bytes under the user pointer hold (requested size << 1) | padded; when padded, the
// int32 under that holds the padding length and the padding bytes read 0xAA.
namespace heapblock
{
inline void* Place(void* raw, size_t size, size_t align)
{
    uintptr_t r = reinterpret_cast<uintptr_t>(raw);
    uintptr_t user = (r + 8 + align - 1) & ~uintptr_t(align - 1);
    size_t padding = user - r - 8;
    uint64_t header = (uint64_t(size) << 1) | (padding ? 1u : 0u);
    if (padding == 8)
    {
        // The usual case (a 16-byte aligned block from the system, alignment 16): four
        // fill bytes, then the padding length.
        const uint32_t fill = 0xAAAAAAAAu;
        memcpy(raw, &fill, sizeof(fill));
        const int32_t pad32 = 8;
        memcpy(reinterpret_cast<void*>(user - 12), &pad32, sizeof(pad32));
    }
    else if (padding)
    {
        memset(raw, 0xAA, padding);
        int32_t pad32 = int32_t(padding);
        memcpy(reinterpret_cast<void*>(user - 12), &pad32, sizeof(pad32));
    }
    memcpy(reinterpret_cast<void*>(user - 8), &header, sizeof(header));
    return reinterpret_cast<void*>(user);
}

// Address arithmetic goes through integers: the bytes below a block are ours, whatever
// the compiler can see of the object the pointer came from.
inline const void* Below(const void* user, size_t bytes) { return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(user) - bytes); }

inline uint64_t Header(const void* user)
{
    uint64_t header;
    memcpy(&header, Below(user, 8), sizeof(header));
    return header;
}

inline size_t Size(const void* user) { return size_t(Header(user) >> 1); }

inline size_t Padding(const void* user)
{
    if ((Header(user) & 1) == 0)
        return 0;
    int32_t pad32;
    memcpy(&pad32, Below(user, 12), sizeof(pad32));
    return size_t(pad32);
}

inline void* Raw(void* user) { return const_cast<void*>(Below(user, 8 + Padding(user))); }
} // namespace heapblock
