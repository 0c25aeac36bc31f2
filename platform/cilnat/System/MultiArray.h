#pragma once
// Arrays of rank 2 and 3 (T[,], T[,,]): the System.Array layout with the elements in
// row-major order (the last index fastest) and, after them inside the same memory, each
// dimension's length and lower bound (0), which the bounds word points at.
#include "cilnat/System/Array.h"

namespace cilnat
{
// The same as AllocateArray with tailBytes more after the elements.
System::Array* AllocateArray(ClassInfo* arrayClass, int64_t length, int32_t tailBytes);

// A new zeroed array of the element class and rank (2 to 4) lengths: a negative length
// raises OverflowException, a total beyond the array limit OutOfMemoryException.
Ref<System::Array> NewMultiArray(ClassInfo* elementClass, const int32_t* lengths, int32_t rank);
// 1 for a one-dimensional array.
int32_t ArrayRank(const System::Array* array);
// IndexOutOfRangeException for a dimension outside the rank.
int32_t ArrayLength(const System::Array* array, int32_t dimension);

template<class T, int R>
class MultiArray : public System::Array
{
    static_assert(R >= 2 && R <= 3, "ranks 2 and 3");

public:
    static ClassInfo* CilClosedClass() { return GetArrayClass(ClassOf<T>(), R); }
    static Ref<MultiArray> New(const int32_t (&lengths)[R])
    {
        return Ref<MultiArray>::FromObject(NewMultiArray(ClassOf<T>(), lengths, R).Object());
    }
    int32_t GetLength(int32_t dimension) const { return ArrayLength(this, dimension); }
    T& operator()(int32_t i, int32_t j)
        requires(R == 2)
    {
        return Items()[int64_t(Checked(0, i)) * GetLength(1) + Checked(1, j)];
    }
    T& operator()(int32_t i, int32_t j, int32_t k)
        requires(R == 3)
    {
        return Items()[(int64_t(Checked(0, i)) * GetLength(1) + Checked(1, j)) * GetLength(2) + Checked(2, k)];
    }
    T* begin() { return Items(); }
    T* end() { return Items() + m_Length; }

private:
    int32_t Checked(int32_t dimension, int32_t index) const
    {
        if (uint32_t(index) >= uint32_t(GetLength(dimension)))
            RaiseIndexOutOfRange();
        return index;
    }
    T* Items() { return reinterpret_cast<T*>(Data()); }
};
} // namespace cilnat
