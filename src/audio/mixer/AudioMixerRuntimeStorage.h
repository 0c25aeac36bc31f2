#pragma once
// Arrays of the mixer runtime, taken from the mixer's blob allocator: constructed in place,
// destroyed and handed back by the runtime's Destroy.
#include <cstdint>
#include <new>

#include "animation/controller/KinetorMemory.h"

namespace audiomixer
{
// count default-constructed elements; null for 0 elements, and ok becomes false when the
// allocator refuses.
template<typename T>
T* NewRuntimeArray(kinetor::memory::Allocator& allocator, uint32_t count, bool& ok)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(T) * count, alignof(T));
    if (memory == nullptr)
    {
        ok = false;
        return nullptr;
    }
    T* elements = static_cast<T*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

template<typename T>
void DeleteRuntimeArray(kinetor::memory::Allocator& allocator, T* elements, uint32_t count)
{
    if (elements == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        elements[i].~T();
    allocator.Deallocate(elements);
}
} // namespace audiomixer
