#pragma once
// Every allocation of the kit goes through the memory callbacks installed with
// Memory_Initialize (plain malloc until then), tagged with its memory type.
#include <cstddef>
#include <new>
#include <utility>

#include "sound/SoundTypes.h"

namespace sound
{
// Installs the callbacks. poolMemory/poolLength are not supported (a pool answers 80); a null
// alloc/free pair restores the default. Call before System_Create.
Result Memory_Initialize(void* poolMemory, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, uint32_t memoryTypeFlags);

void* KitAlloc(size_t size, MemoryType type);
void* KitRealloc(void* pointer, size_t size, MemoryType type);
void KitFree(void* pointer, MemoryType type);

template<typename T, typename... Args>
T* KitNew(Args&&... args)
{
    void* memory = KitAlloc(sizeof(T), kMemoryNormal);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}

template<typename T>
void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object, kMemoryNormal);
}

// A standard-library allocator over the kit's memory, for the kit's private containers.
template<typename T, MemoryType Type = kMemoryNormal>
struct KitAllocator
{
    typedef T value_type;
    template<typename U>
    struct rebind
    {
        typedef KitAllocator<U, Type> other;
    };
    KitAllocator() = default;
    template<typename U>
    KitAllocator(const KitAllocator<U, Type>&)
    {
    }
    T* allocate(size_t count)
    {
        void* memory = KitAlloc(count * sizeof(T), Type);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) { KitFree(pointer, Type); }
    template<typename U>
    bool operator==(const KitAllocator<U, Type>&) const
    {
        return true;
    }
    template<typename U>
    bool operator!=(const KitAllocator<U, Type>&) const
    {
        return false;
    }
};
} // namespace sound
