#pragma once
// The shape of a set of typed values: one ValueConstant per value, naming its kind and its
// slot in the ValueArray array of that kind. The controller's parameters are one.
#include <cstddef>
#include <cstdint>

#include "animation/controller/BlobArray.h"

namespace kinetor
{
// Value kinds (m_Type). Any other code (10 is the default) belongs to no array.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10,
};

struct ValueConstant
{
    static constexpr bool kAllowTypeMismatch = true;
    static constexpr bool kBulkCopyable = true;
    static constexpr uint64_t kMinStreamSize = 12;
    static constexpr size_t kBlobAlignment = 4;

    uint32_t m_ID = 0;
    uint32_t m_Type = kLastType;
    uint32_t m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};
static_assert(sizeof(ValueConstant) == 12, "stream form");

struct ValueArrayConstant
{
    static constexpr bool kAllowTypeMismatch = true;
    static constexpr size_t kBlobAlignment = 8;

    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ValueArray, m_Count, "m_ValueArray");
    }
};

// How many entries of the constant have the kind (bools count the triggers too).
uint32_t CountValuesOfType(const ValueArrayConstant* constant, uint32_t type);

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);
// The index of the first entry whose m_ID is id; -1 for a null or empty constant or no match.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);
} // namespace kinetor
