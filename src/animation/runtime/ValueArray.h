#pragma once
// The typed value stores of an evaluation: ValueArray (the values), ValueArrayMask (which
// values were written) and ValueArrayWeight (accumulated weights), all shaped by one
// ValueArrayConstant. Each is a blob record: counts followed by offsets to the elements.
#include <cstddef>
#include <cstdint>

#include "animation/controller/BlobArray.h"
#include "animation/controller/ValueArrayConstant.h"
#include "animation/runtime/KinetorMath.h"

namespace kinetor
{
struct ValueArray
{
    static constexpr bool kAllowTypeMismatch = true;
    static constexpr size_t kBlobAlignment = 8;

    uint32_t m_PositionCount = 0;
    OffsetPtr<math::float3> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<math::float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<math::float3> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_PositionValues, m_PositionCount, "m_PositionValues");
        TransferBlobArray(transfer, m_QuaternionValues, m_QuaternionCount, "m_QuaternionValues");
        TransferBlobArray(transfer, m_ScaleValues, m_ScaleCount, "m_ScaleValues");
        TransferBlobArray(transfer, m_FloatValues, m_FloatCount, "m_FloatValues");
        TransferBlobArray(transfer, m_IntValues, m_IntCount, "m_IntValues");
        TransferBlobArray(transfer, m_BoolValues, m_BoolCount, "m_BoolValues", true);
        transfer.Align();
    }
};
static_assert(sizeof(ValueArray) == 96, "six counts and offsets");

// One flag per value; bools and triggers have none.
struct ValueArrayMask
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
};

// One accumulated weight per value; the int weights come before the float weights here,
// while in the storage block the floats lie before the ints.
struct ValueArrayWeight
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
};

// One block (alignment 64): the record, then positions, rotations and scales (16-aligned),
// floats, ints and bools. Rotations start as identity, scales as one, the rest as zero.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
// Only the float values of the constant, right after the record.
ValueArray* CreateFloatValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator);
} // namespace kinetor
