/*
 * Creates arrays of several dimensions and answers rank and length queries for them and for
 * one-dimensional arrays. A null m_Bounds marks the one-dimensional case, so creation must set
 * that pointer before the array is handed out.
 */
#include "cilnat/System/MultiArray.h"

#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"

namespace cilnat
{
Ref<System::Array> NewMultiArray(ClassInfo* elementClass, const int32_t* lengths, int32_t rank)
{
    int64_t total = 1;
    for (int32_t d = 0; d < rank; ++d)
    {
        if (lengths[d] < 0)
            RaiseNew<System::OverflowException>("Arithmetic operation resulted in an overflow.");
        // Both factors are at most INT32_MAX, so the product fits in int64_t before the limit is
        // tested.
        total *= lengths[d];
        if (total > INT32_MAX)
            RaiseNew<System::OutOfMemoryException>("Array dimensions exceeded supported range.");
    }
    ClassInfo* arrayClass = GetArrayClass(elementClass, uint32_t(rank));
    System::Array* array = AllocateArray(arrayClass, total, rank * 2 * int32_t(sizeof(int32_t)));
    const size_t elementSize = size_t(ElementSizeForTypeCode(elementClass->byvalType.typeCode, elementClass));
    // Lengths {2, 3} of 4-byte elements give total 6, so the bounds start at byte 24 of the data
    // and hold 2, 0, 3, 0.
    int32_t* bounds = reinterpret_cast<int32_t*>(array->Data() + size_t(total) * elementSize);
    for (int32_t d = 0; d < rank; ++d)
    {
        bounds[2 * d] = lengths[d];
        bounds[2 * d + 1] = 0;
    }
    array->m_Bounds = bounds;
    return Ref<System::Array>::FromObject(array);
}

int32_t ArrayRank(const System::Array* array) { return array->m_Bounds == nullptr ? 1 : array->GetClass()->rank; }

int32_t ArrayLength(const System::Array* array, int32_t dimension)
{
    if (dimension < 0 || dimension >= ArrayRank(array))
        RaiseNew<System::IndexOutOfRangeException>("Index was outside the bounds of the array.");
    if (array->m_Bounds == nullptr)
        return array->m_Length;
    return static_cast<const int32_t*>(array->m_Bounds)[2 * dimension];
}
} // namespace cilnat
