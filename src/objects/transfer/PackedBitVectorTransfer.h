#pragma once
// The serialized forms of the bit-packed arrays, all under the type name "PackedBitVector":
// the float kind ("m_NumItems", "m_Range", "m_Start", "m_Data", "m_BitSize"), the integer
// kind ("m_NumItems", "m_Data", "m_BitSize") and the quaternion kind ("m_NumItems",
// "m_Data"), each aligned after its byte array and at its end; and the compressed rotation
// curve that holds three of them. Here, above the transfer protocol, so the core records stay
// free of it; included by the mesh and clip code.
#include "core/curves/CompressedAnimationCurve.h"
#include "core/curves/PackedBitVector.h"
#include "serialize/transfer/SerializeTraits.h"
#include "serialize/transfer/SerializedValueTypes.h"

template<>
struct SerializeTraits<PackedFloatVector> : SerializeTraitsRecord<PackedFloatVector>
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    static void Transfer(PackedFloatVector& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.m_NumItems, "m_NumItems");
        transfer.Transfer(v.m_Range, "m_Range");
        transfer.Transfer(v.m_Start, "m_Start");
        TransferAlignedArray(transfer, v.m_Data, "m_Data");
        transfer.Transfer(v.m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

template<>
struct SerializeTraits<PackedIntVector> : SerializeTraitsRecord<PackedIntVector>
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    static void Transfer(PackedIntVector& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.m_NumItems, "m_NumItems");
        TransferAlignedArray(transfer, v.m_Data, "m_Data");
        transfer.Transfer(v.m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

template<>
struct SerializeTraits<PackedQuatVector> : SerializeTraitsRecord<PackedQuatVector>
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    static void Transfer(PackedQuatVector& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.m_NumItems, "m_NumItems");
        TransferAlignedArray(transfer, v.m_Data, "m_Data");
        transfer.Align();
    }
};

template<>
struct SerializeTraits<CompressedAnimationCurve> : SerializeTraitsRecord<CompressedAnimationCurve>
{
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    static void Transfer(CompressedAnimationCurve& c, TransferFunction& transfer)
    {
        transfer.Transfer(c.m_Path, "m_Path");
        transfer.Transfer(c.m_Times, "m_Times");
        transfer.Transfer(c.m_Values, "m_Values");
        transfer.Transfer(c.m_Slopes, "m_Slopes");
        transfer.Transfer(c.m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(c.m_PostInfinity, "m_PostInfinity");
    }
};
