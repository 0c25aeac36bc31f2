/*
 * Turns a clip's map from values to curves into runs, allocates and frees the per-clip binding
 * tables, and writes a value array back into a skeleton pose. The create functions return null on
 * failure with nothing left allocated, and what they return must go to the matching destroy
 * function with the same allocator. The pose kernel allocates nothing and falls back to the
 * default pose wherever a binding names no value.
 */
#include "animation/runtime/ClipBindingRecord.h"

#include <new>

namespace kinetor
{
namespace animation
{
TransformCurveMap GetTransformCurveMap(const ClipBindingEntry& entry)
{
    return TransformCurveMap{entry.m_PositionCurves, entry.m_RotationCurves, entry.m_EulerCurves, entry.m_EulerOrders, entry.m_ScaleCurves};
}

FloatCurveRuns* CreateFloatCurveRuns(const int16_t* curves, uint32_t count, memory::Allocator& allocator)
{
    if (curves == nullptr || count == 0)
        return nullptr;
    // The run starting at value i ends where the next index does not follow on.
    auto runEnd = [curves, count](uint32_t i) {
        // Indices are widened to 32 bits before the addition, so a run near the top of the 16-bit
        // range cannot wrap. The -1 case stands apart because otherwise -1, 0, 1 would count as
        // one ascending run.
        const int32_t first = curves[i];
        uint32_t j = i + 1;
        while (j < count && (first == -1 ? curves[j] == -1 : int32_t(curves[j]) == first + int32_t(j - i)))
            ++j;
        return j;
    };
    // The first pass only counts and validates, so nothing has been allocated when the map is
    // rejected.
    uint32_t runCount = 0;
    for (uint32_t i = 0; i < count; i = runEnd(i))
    {
        // Checking the first index of a run is enough: the rest of it is either all -1 or ascends
        // from a first index that is not negative.
        if (curves[i] < -1)
            return nullptr;
        ++runCount;
    }
    // Indices 4, 5, 6, 7, -1, -1, -1, -1 make 2 runs for 8 values and pass, as 2 * 4 is not above
    // 8. One more break in the sequence gives 3 runs and null. The product is 64-bit so that a
    // large run count cannot wrap.
    if (uint64_t(runCount) * 4 > count)
        return nullptr;
    // Header and runs share one block, with the runs directly behind the header.
    // DestroyFloatCurveRuns therefore makes a single deallocation, and m_Runs must never be freed
    // by itself.
    void* block = allocator.Allocate(sizeof(FloatCurveRuns) + sizeof(FloatCurveRun) * runCount, alignof(FloatCurveRuns));
    if (block == nullptr)
        return nullptr;
    FloatCurveRuns* runs = new (block) FloatCurveRuns();
    runs->m_ValueCount = count;
    runs->m_RunCount = runCount;
    runs->m_Runs = reinterpret_cast<FloatCurveRun*>(runs + 1);
    uint32_t k = 0;
    for (uint32_t i = 0, end = 0; i < count; i = end)
    {
        end = runEnd(i);
        runs->m_Runs[k++] = FloatCurveRun{i, curves[i], end - i};
    }
    return runs;
}

void DestroyFloatCurveRuns(FloatCurveRuns* runs, memory::Allocator& allocator)
{
    if (runs != nullptr)
        allocator.Deallocate(runs);
}

ClipBindingRecord* CreateClipBindingRecord(uint32_t clipCount, memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ClipBindingRecord), 8);
    if (memory == nullptr)
        return nullptr;
    ClipBindingRecord* record = new (memory) ClipBindingRecord();
    if (clipCount > 0)
    {
        void* entries = allocator.Allocate(sizeof(ClipBindingEntry) * size_t(clipCount), 8);
        if (entries == nullptr)
        {
            // The record is released here because the caller only gets null and could not free it.
            allocator.Deallocate(record);
            return nullptr;
        }
        record->m_Entries = static_cast<ClipBindingEntry*>(entries);
        for (uint32_t i = 0; i < clipCount; ++i)
            new (&record->m_Entries[i]) ClipBindingEntry();
        // The count is set once the entries are constructed; with 0 clips it stays 0 and m_Entries
        // stays null.
        record->m_ClipCount = clipCount;
    }
    return record;
}

namespace
{
template<class T>
void FreeArray(T* array, memory::Allocator& allocator)
{
    if (array != nullptr)
        allocator.Deallocate(array);
}
} // namespace

void DestroyClipBindingRecord(ClipBindingRecord* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    // The entries hold the only pointers used here to reach the curve arrays, so these go before
    // the entry array. m_Clip and m_ObjectReferenceTable are left alone because the record does
    // not own them.
    for (uint32_t i = 0; i < record->m_ClipCount && record->m_Entries != nullptr; ++i)
    {
        ClipBindingEntry& entry = record->m_Entries[i];
        FreeArray(entry.m_FloatCurves, allocator);
        FreeArray(entry.m_IntCurves, allocator);
        FreeArray(entry.m_PositionCurves, allocator);
        FreeArray(entry.m_RotationCurves, allocator);
        FreeArray(entry.m_ScaleCurves, allocator);
        FreeArray(entry.m_EulerCurves, allocator);
        FreeArray(entry.m_EulerOrders, allocator);
        FreeArray(entry.m_ObjectReferenceFlags, allocator);
    }
    FreeArray(record->m_Entries, allocator);
    DestroyValueArrayConstant(record->m_ValueConstant, allocator);
    allocator.Deallocate(record);
}

void SkeletonPoseFromValues(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                            const TransformBinding* bindings, skeleton::SkeletonPose& pose, const int32_t* skip, int32_t firstNode)
{
    const math::xform* defaults = defaultPose.m_X.Get();
    math::xform* out = pose.m_X.Get();
    const math::float3* positions = values.m_PositionValues.Get();
    const math::float4* rotations = values.m_QuaternionValues.Get();
    const math::float3* scales = values.m_ScaleValues.Get();
    // Only nodes all three poses hold.
    uint32_t count = skeleton.m_NodeCount;
    count = count < defaultPose.m_Count ? count : defaultPose.m_Count;
    count = count < pose.m_Count ? count : pose.m_Count;
    // bindings, and skip when given, are indexed by node and need an element for each node
    // visited. A negative firstNode starts at node 0.
    for (int64_t i = firstNode < 0 ? 0 : firstNode; i < int64_t(count); ++i)
    {
        if (skip != nullptr && skip[i] != -1)
            continue;
        const TransformBinding& b = bindings[i];
        const math::xform& d = defaults[i];
        math::xform& x = out[i];
        // Position, rotation and scale are chosen independently, so a node may take its rotation
        // from the values and the rest from the default pose. An index at or past the count
        // selects the default.
        if (b.m_Position < values.m_PositionCount)
        {
            const math::float3& p = positions[b.m_Position];
            x.t = math::float4{p.x, p.y, p.z, p.w};
        }
        else
        {
            x.t = d.t;
        }
        x.q = b.m_Rotation < values.m_QuaternionCount ? rotations[b.m_Rotation] : d.q;
        if (b.m_Scale < values.m_ScaleCount)
        {
            const math::float3& s = scales[b.m_Scale];
            x.s = math::float4{s.x, s.y, s.z, s.w};
        }
        else
        {
            x.s = d.s;
        }
    }
}
} // namespace animation
} // namespace kinetor
