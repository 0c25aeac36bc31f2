/*
 * Creates, copies, searches and frees descriptions of typed values in memory from the caller's
 * allocator. The record and its value array are released separately, so a constant has to go back
 * to the allocator it came from. When the array can't be allocated, creating and copying still
 * return the record, with its count and array pointer left unset, so a non-null result doesn't
 * prove that the values are there.
 */
#include "animation/controller/ValueArrayConstant.h"

namespace kinetor
{
uint32_t CountValuesOfType(const ValueArrayConstant* constant, uint32_t type)
{
    if (constant == nullptr || constant->m_ValueArray.IsNull())
        return 0;
    uint32_t count = 0;
    const ValueConstant* values = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        const uint32_t t = values[i].m_Type;
        // The match works one way only: for the types 4, 9 and 1, asking for kBoolType gives 2,
        // while asking for kTriggerType gives 1.
        if (t == type || (type == kBoolType && t == kTriggerType))
            ++count;
    }
    return count;
}

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(&allocator);
    if (constant == nullptr || count == 0)
        return constant;
    void* memory = allocator.Allocate(sizeof(ValueConstant) * count, alignof(ValueConstant));
    if (memory == nullptr)
        return constant;
    ValueConstant* values = static_cast<ValueConstant*>(memory);
    // All entries share one kind, so an entry's position is also its slot in that kind's array:
    // three entries get the slots 0, 1 and 2, each with ID 0.
    for (uint32_t i = 0; i < count; ++i)
        new (values + i) ValueConstant{0, type, i};
    constant->m_Count = count;
    constant->m_ValueArray.Set(values);
    return constant;
}

ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(&allocator);
    if (constant == nullptr || source.m_Count == 0 || source.m_ValueArray.IsNull())
        return constant;
    void* memory = allocator.Allocate(sizeof(ValueConstant) * source.m_Count, alignof(ValueConstant));
    if (memory == nullptr)
        return constant;
    ValueConstant* values = static_cast<ValueConstant*>(memory);
    for (uint32_t i = 0; i < source.m_Count; ++i)
        new (values + i) ValueConstant(source.m_ValueArray.Get()[i]);
    constant->m_Count = source.m_Count;
    constant->m_ValueArray.Set(values);
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The array goes first because its pointer is stored in the record.
    if (!constant->m_ValueArray.IsNull())
        allocator.Deallocate(constant->m_ValueArray.Get());
    allocator.Deallocate(constant);
}

int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr || constant->m_ValueArray.IsNull())
        return -1;
    const ValueConstant* values = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (values[i].m_ID == id)
            return int32_t(i);
    return -1;
}
} // namespace kinetor
