/*
 * Allocates and frees the value, mask and weight stores for a list of typed value constants. A
 * first pass counts the constants of each kind, and those counts size the storage and decide where
 * each kind's array starts. A value store is one block holding record and elements, while masks
 * and weights use a record plus a second block cut into consecutive slices. The destroy functions
 * rely on that layout to find what to free, so a change of slice order in a create function must
 * be repeated in its destroy function.
 */
#include "animation/runtime/ValueArray.h"

#include <cstring>

namespace kinetor
{
namespace
{
// Elements per storage kind, which is not the same as per value type, since two types share the
// bool array.
struct KindCounts
{
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, ints = 0, bools = 0;
};

// A null constant or a null value list gives zero for each kind, so the create functions still
// return a record, just one without elements.
KindCounts CountKinds(const ValueArrayConstant* constant)
{
    KindCounts counts;
    if (constant == nullptr || constant->m_ValueArray.IsNull())
        return counts;
    const ValueConstant* values = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        switch (values[i].m_Type)
        {
            case kPositionType: ++counts.positions; break;
            case kQuaternionType: ++counts.rotations; break;
            case kScaleType: ++counts.scales; break;
            case kFloatType: ++counts.floats; break;
            case kInt32Type: ++counts.ints; break;
            // Triggers are stored as bools, so two bools and one trigger give bools = 3.
            case kBoolType:
            case kTriggerType: ++counts.bools; break;
            default: break;
        }
    }
    return counts;
}

// Returns null for an empty kind without touching the allocator, which lets SetArray record the
// kind as absent.
template<typename T>
T* Place(memory::InPlaceAllocator& place, uint32_t count, size_t align)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(place.Allocate(sizeof(T) * count, align));
}

// Keeps count and pointer in step: null storage forces the count to 0, whatever count was passed.
// Loops that trust the count therefore never walk a null array set here.
template<typename T>
void SetArray(OffsetPtr<T>& pointer, uint32_t& countField, T* storage, uint32_t count)
{
    countField = storage != nullptr ? count : 0;
    pointer.Set(storage);
}

// Rounds up to a multiple of align, which must be a power of two for the bit mask to work: 100
// with 16 gives 115 & ~15 = 112.
inline size_t AlignUp(size_t value, size_t align)
{
    return (value + align - 1) & ~(align - 1);
}
} // namespace

ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const KindCounts counts = CountKinds(constant);
    // Counts 16 bytes for a vector or quaternion, 4 for a float or int and 1 for a bool. One
    // position, one rotation, two floats and three bools take 96 + 32 + 8 + 3 = 139 bytes. Placing
    // the kinds in falling order of alignment means no padding between them, which this sum
    // depends on.
    const size_t size = AlignUp(sizeof(ValueArray), 16) + 16 * size_t(counts.positions + counts.rotations + counts.scales) +
                        4 * size_t(counts.floats + counts.ints) + counts.bools;
    void* block = allocator.Allocate(size, 64);
    if (block == nullptr)
        return nullptr;
    memory::InPlaceAllocator place(block, size);
    ValueArray* values = new (place.Allocate(sizeof(ValueArray), 8)) ValueArray();
    math::float3* positions = Place<math::float3>(place, counts.positions, 16);
    math::float4* rotations = Place<math::float4>(place, counts.rotations, 16);
    math::float3* scales = Place<math::float3>(place, counts.scales, 16);
    float* floats = Place<float>(place, counts.floats, 4);
    int32_t* ints = Place<int32_t>(place, counts.ints, 4);
    bool* bools = Place<bool>(place, counts.bools, 1);
    // The block comes uninitialised, so each element gets its start value here. The fourth
    // component of positions and scales is set to 0 as well, because the kernels calculate with
    // all four.
    for (uint32_t i = 0; i < counts.positions; ++i)
        positions[i] = math::float3{0, 0, 0, 0};
    for (uint32_t i = 0; i < counts.rotations; ++i)
        rotations[i] = math::float4{0, 0, 0, 1};
    for (uint32_t i = 0; i < counts.scales; ++i)
        scales[i] = math::float3{1, 1, 1, 0};
    for (uint32_t i = 0; i < counts.floats; ++i)
        floats[i] = 0;
    for (uint32_t i = 0; i < counts.ints; ++i)
        ints[i] = 0;
    for (uint32_t i = 0; i < counts.bools; ++i)
        bools[i] = false;
    SetArray(values->m_PositionValues, values->m_PositionCount, positions, counts.positions);
    SetArray(values->m_QuaternionValues, values->m_QuaternionCount, rotations, counts.rotations);
    SetArray(values->m_ScaleValues, values->m_ScaleCount, scales, counts.scales);
    SetArray(values->m_FloatValues, values->m_FloatCount, floats, counts.floats);
    SetArray(values->m_IntValues, values->m_IntCount, ints, counts.ints);
    SetArray(values->m_BoolValues, values->m_BoolCount, bools, counts.bools);
    return values;
}

// Counts the whole constant but keeps only the floats; the other counts stay at their default of
// 0. Three floats need 96 + 12 = 108 bytes.
ValueArray* CreateFloatValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const uint32_t floats = CountKinds(constant).floats;
    const size_t size = sizeof(ValueArray) + 4 * size_t(floats);
    void* block = allocator.Allocate(size, 64);
    if (block == nullptr)
        return nullptr;
    ValueArray* values = new (block) ValueArray();
    if (floats != 0)
    {
        float* storage = reinterpret_cast<float*>(static_cast<uint8_t*>(block) + sizeof(ValueArray));
        std::memset(storage, 0, 4 * size_t(floats));
        SetArray(values->m_FloatValues, values->m_FloatCount, storage, floats);
    }
    return values;
}

// One deallocation is enough for the results of both create functions, because the elements lie in
// the record's own block.
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values != nullptr)
        allocator.Deallocate(values);
}

// Makes two allocations, the record and one block of flags, all false at first. If the flag block
// can't be had, the record is still returned with no arrays set, so a non-null result does not
// mean that flags exist.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const KindCounts counts = CountKinds(constant);
    ValueArrayMask* mask = NewBlobRecord<ValueArrayMask>(&allocator);
    if (mask == nullptr)
        return nullptr;
    const size_t total = size_t(counts.positions) + counts.rotations + counts.scales + counts.floats + counts.ints;
    if (total == 0)
        return mask;
    bool* flags = static_cast<bool*>(allocator.Allocate(total, 1));
    if (flags == nullptr)
        return mask;
    std::memset(flags, 0, total);
    bool* next = flags;
    // Hands out the next slice of the block, or null for an empty kind. With 2 positions and 3
    // floats the positions start at flag 0 and the floats at flag 2.
    auto take = [&next](uint32_t count) {
        bool* start = count != 0 ? next : nullptr;
        next += count;
        return start;
    };
    SetArray(mask->m_PositionValues, mask->m_PositionCount, take(counts.positions), counts.positions);
    SetArray(mask->m_QuaternionValues, mask->m_QuaternionCount, take(counts.rotations), counts.rotations);
    SetArray(mask->m_ScaleValues, mask->m_ScaleCount, take(counts.scales), counts.scales);
    SetArray(mask->m_FloatValues, mask->m_FloatCount, take(counts.floats), counts.floats);
    SetArray(mask->m_IntValues, mask->m_IntCount, take(counts.ints), counts.ints);
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    // The flag block starts with the first array that has flags.
    bool* const starts[] = {mask->m_PositionValues.Get(), mask->m_QuaternionValues.Get(), mask->m_ScaleValues.Get(),
                            mask->m_FloatValues.Get(), mask->m_IntValues.Get()};
    // Stops at the first non-null array, whose address is that of the block. Later arrays point
    // inside the same block and must not be freed themselves.
    for (bool* start : starts)
        if (start != nullptr)
        {
            allocator.Deallocate(start);
            break;
        }
    allocator.Deallocate(mask);
}

// Built like the mask, with a float in place of each flag. The slices are taken in storage order,
// floats before ints, although the record declares the ints first.
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const KindCounts counts = CountKinds(constant);
    ValueArrayWeight* weights = NewBlobRecord<ValueArrayWeight>(&allocator);
    if (weights == nullptr)
        return nullptr;
    const size_t total = size_t(counts.positions) + counts.rotations + counts.scales + counts.floats + counts.ints;
    if (total == 0)
        return weights;
    float* block = static_cast<float*>(allocator.Allocate(total * sizeof(float), 4));
    if (block == nullptr)
        return weights;
    std::memset(block, 0, total * sizeof(float));
    float* next = block;
    auto take = [&next](uint32_t count) {
        float* start = count != 0 ? next : nullptr;
        next += count;
        return start;
    };
    SetArray(weights->m_PositionValues, weights->m_PositionCount, take(counts.positions), counts.positions);
    SetArray(weights->m_QuaternionValues, weights->m_QuaternionCount, take(counts.rotations), counts.rotations);
    SetArray(weights->m_ScaleValues, weights->m_ScaleCount, take(counts.scales), counts.scales);
    SetArray(weights->m_FloatValues, weights->m_FloatCount, take(counts.floats), counts.floats);
    SetArray(weights->m_IntValues, weights->m_IntCount, take(counts.ints), counts.ints);
    return weights;
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator)
{
    if (weights == nullptr)
        return;
    // Listed in the order the slices were taken, not in the record's field order. With ints ahead
    // of floats, a store holding both would pass an address from the middle of the block to
    // Deallocate.
    float* const starts[] = {weights->m_PositionValues.Get(), weights->m_QuaternionValues.Get(), weights->m_ScaleValues.Get(),
                             weights->m_FloatValues.Get(), weights->m_IntValues.Get()};
    for (float* start : starts)
        if (start != nullptr)
        {
            allocator.Deallocate(start);
            break;
        }
    allocator.Deallocate(weights);
}
} // namespace kinetor
