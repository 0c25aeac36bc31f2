#pragma once
// The stored form of a compressed clip's rotation curves: per curve the key times in
// hundredths of a second, the key values as 32-bit quaternions and the slopes as 6-bit
// quantised floats, each packed into a bit stream (items one after another, least
// significant bit first). In memory such a clip holds ordinary quaternion curves.
#include <cstdint>

#include "animation/clips/CurveRecords.h"
#include "core/containers/dynamic_array.h"

// Unsigned integers of a common bit size.
struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data;

    PackedIntVector() : m_Data(kMemAnimation) {}
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        TransferAlignedArray(transfer, m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
    void Pack(const uint32_t* items, uint32_t count);
    // False when the data holds fewer bytes than the items need (nothing is written then).
    bool Unpack(uint32_t* items) const;
};

// Unit quaternions in 32 bits each: the largest component is dropped.
struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;

    PackedQuatVector() : m_Data(kMemAnimation) {}
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        TransferAlignedArray(transfer, m_Data, "m_Data");
        transfer.Align();
    }
    void Pack(const Quaternionf* items, uint32_t count);
    bool Unpack(Quaternionf* items) const;
};

// Floats quantised between the smallest and the largest item.
struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data;

    PackedFloatVector() : m_Data(kMemAnimation) {}
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        TransferAlignedArray(transfer, m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
    void Pack(const float* items, uint32_t count, int bitSize);
    bool Unpack(float* items) const;
};

struct CompressedAnimationCurve
{
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
    core::string m_Path;

    CompressedAnimationCurve() : m_Path(kMemAnimation) {}
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};

void CompressQuaternionCurve(const QuaternionCurve& curve, CompressedAnimationCurve& compressed);
// A record whose counts disagree (values not one per time, slopes not 4 or 8 per key, data
// shorter than its items need) logs an error and gives a curve without keys.
void DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& curve);
