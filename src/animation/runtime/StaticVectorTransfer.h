#pragma once
// Fixed-capacity arrays of the animation records: the "staticvector" form of
// serialize/transfer/StaticVectorTransfer.h, and in the blob layout the elements inline,
// without a count.
#include <cstddef>

#include "animation/controller/BlobArray.h"
#include "serialize/transfer/StaticVectorTransfer.h"

// One fixed-capacity array field; returns how many elements the read filled (the capacity
// for the other back ends and for an absent field).
template<class TransferFunction, typename T, size_t N>
size_t TransferStaticVector(TransferFunction& transfer, T (&data)[N], const char* name)
{
    if constexpr (kIsBlobLayoutTransfer<TransferFunction>)
    {
        for (T& element : data)
            transfer.Transfer(element, "data");
        return N;
    }
    else
    {
        StaticVectorTransfer<T, N> array(data);
        transfer.Transfer(array, name);
        return array.size();
    }
}
