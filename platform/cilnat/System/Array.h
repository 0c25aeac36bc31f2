#pragma once
// System.Array (one-dimensional): bounds word at 16, int32 count at 24, elements from 32.
// Managed code uses the typed facade cilnat::Array<T>: a field declared
// Ref<Array<Ref<GameObject>>> registers as GameObject[] (type code 0x1d, element class
// GameObject), the form the engine's array transfer reads.
#include <cstdint>
#include <cstring>
#include <new>

#include "cilnat/Class.h"

namespace cilnat
{
ClassInfo* GetArrayClass(ClassInfo* elementClass, uint32_t rank);
}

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
    void CheckIndex(int32_t index) const
    {
        if (uint32_t(index) >= uint32_t(m_Length))
            RaiseIndexOutOfRange();
    }
    [[noreturn]] static void RaiseIndexOutOfRange();

    // The runtime lays arrays out itself; these are not managed fields.
    void* m_Bounds;
    int32_t m_Length;
    int32_t m_Padding;
};
} // namespace System

namespace cilnat
{
// T[]: a one-dimensional managed array of T (a number, an enum, a value type or Ref<U>).
// It adds nothing to System.Array but its type: the array class of an element class
// registered from C++ writes this type's vtable into its objects (ArrayVTable below, kept by
// the registration), so whoever makes such an array, it is an Array<T> and code that reaches
// it through Ref<Array<T>> reaches an object of that type.
template<class T>
class Array : public System::Array
{
public:
    explicit Array(PrototypeTag t) : System::Array(t) {}

    static ClassInfo* CilClosedClass() { return GetArrayClass(ClassOf<T>(), 1); }
    static Ref<Array> New(int32_t length)
    {
        return Ref<Array>::FromObject(System::Array::New(ClassOf<T>(), length).Object());
    }

    T& operator[](int32_t index)
    {
        CheckIndex(index);
        return Items()[index];
    }
    T* begin() { return Items(); }
    T* end() { return Items() + m_Length; }

private:
    T* Items() { return reinterpret_cast<T*>(Data()); }
};

// The vtable of Array<T>, read from an object made once with the prototype constructor.
template<class T>
const void* ArrayVTable()
{
    static const void* const vtable = [] {
        alignas(Array<T>) unsigned char storage[sizeof(Array<T>)];
        ::new (static_cast<void*>(storage)) Array<T>(PrototypeTag{});
        const void* word;
        std::memcpy(&word, storage, sizeof(word));
        return word;
    }();
    return vtable;
}
} // namespace cilnat

CIL_ASSERT_OFFSET(System::Array, m_Bounds, 16)
CIL_ASSERT_OFFSET(System::Array, m_Length, 24)
static_assert(sizeof(System::Array) == 32, "array elements start at byte 32");
