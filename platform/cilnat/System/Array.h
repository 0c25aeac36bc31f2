#pragma once
// System.Array (one-dimensional): bounds word at 16, int32 count at 24, elements from 32.
#include <cstdint>

#include "cilnat/Class.h"

namespace System
{
class Array : public Object
{
    CIL_CLASS(Array, Object)
public:
    // Raises OverflowException for a negative length, OutOfMemoryException when too large.
    static cilnat::Ref<Array> New(cilnat::ClassInfo* elementClass, int32_t length);
    template<class E>
    static cilnat::Ref<Array> NewOf(int32_t length)
    {
        return New(cilnat::ClassOf<E>(), length);
    }

    int32_t Length() const { return m_Length; }
    cilnat::ClassInfo* ElementClass() const { return GetClass()->elementClass; }
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + 32; }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this) + 32; }

    // Element access with the bounds check of managed code (IndexOutOfRangeException).
    template<class E>
    E& At(int32_t index)
    {
        CheckIndex(index);
        return reinterpret_cast<E*>(Data())[index];
    }
    void CheckIndex(int32_t index) const;

    void* m_Bounds;
    int32_t m_Length;
    int32_t m_Padding;
};
} // namespace System

CIL_ASSERT_OFFSET(System::Array, m_Bounds, 16)
CIL_ASSERT_OFFSET(System::Array, m_Length, 24)
static_assert(sizeof(System::Array) == 32, "array elements start at byte 32");
