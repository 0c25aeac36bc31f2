/*
 * Merges the bindings of several clips into one AnimationSet and gives each clip tables that lead
 * from a merged slot to that clip's own curve. BuildClipSetBindings gathers a ClipInput per clip,
 * inserts the bindings into a MergedBindingSet, sorts the records and lets Classify number them.
 * The binding lists, clip tables and value list all rely on that one order and numbering, so they
 * have to change together. A build either completes or is torn down and returns null; a finished
 * set goes back through DestroyClipSetBindings with the same allocator.
 */
#include "animation/bindings/ClipSetBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/bindings/MergedBindingSet.h"
#include "animation/clips/AnimationClip.h"
#include "animation/clips/ClipMuscleConstant.h"
#include "animation/runtime/BindingNameTable.h"
#include "core/logging/Log.h"

namespace kinetor
{
namespace animation
{
namespace
{
// An absolute difference per float, not a relative one: 1.0 and 1.0000005 agree, while above 16
// neighbouring floats are already further apart than this, so only equal values pass.
constexpr float kConstantTolerance = 0.000001f;

// Step 1 hands the clip's mapping array to the entry as plain int32_t values through a cast, which
// holds only while the sizes match.
static_assert(sizeof(ObjectReference) == sizeof(int32_t), "a curve mapping entry is one instance ID");

// What one clip brings to the build; clips without a muscle constant take no part.
struct ClipInput
{
    AnimationClip* clip = nullptr;
    const ClipMuscleConstant* constant = nullptr;
    const AnimationClipBindingConstant* bindings = nullptr;
    uint64_t firstConstantCurve = 0; // streamed and dense curves come first
    uint64_t constantCount = 0;
    // Stays null, with a count of 0, when the clip has no curve data; MergeCurveState then treats
    // its Transform curves as varying.
    const float* constants = nullptr;
    size_t firstOrdinal = 0; // of its bindings in the build's ordinal list
    bool TakesPart() const { return constant != nullptr; }
};

// Discrete bindings are object-reference curves or enum script fields; an object-reference
// curve counts as an object wherever the two flags meet.
bool IsObjectBinding(const MergedBinding& m) { return !m.isTransform && m.key.isPPtrCurve != 0; }
bool IsEnumBinding(const MergedBinding& m) { return !m.isTransform && m.key.isPPtrCurve == 0 && m.key.isIntCurve != 0; }
// A binding with a discrete flag is taken as an object or enum before this is asked. What is left
// and matches here gets no slot, no list and no row in the value list.
bool IsHumanoidValue(const MergedBinding& m) { return IsAnimatorValueBinding(m.key); }
bool IsFloatBinding(const MergedBinding& m)
{
    return !m.isTransform && m.key.isPPtrCurve == 0 && m.key.isIntCurve == 0 && !IsHumanoidValue(m);
}

template<class T>
T* AllocateArray(memory::Allocator& allocator, size_t count, size_t align)
{
    // Null means either an empty array or a failed allocation, so callers have to look at the
    // count to tell them apart. The memory is not initialised.
    return count == 0 ? nullptr : static_cast<T*>(allocator.Allocate(sizeof(T) * count, align));
}

void FreeBlock(memory::Allocator& allocator, void* pointer)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
}

// A 16-bit table of count entries all set to fill; null for 0.
bool AllocateTable(memory::Allocator& allocator, uint32_t count, int16_t fill, int16_t*& out)
{
    out = AllocateArray<int16_t>(allocator, count, 2);
    if (count != 0 && out == nullptr)
        return false;
    std::fill_n(out, count, fill);
    return true;
}

// Step 2 for one binding: constant Transform curves keep their values while every clip agrees.
void MergeCurveState(MergedBinding& merged, const ClipInput& input, uint64_t curve, uint32_t valueCount)
{
    // The curve is the number of the binding's first curve within its clip. With 5 streamed and
    // dense curves, a binding at curve 7 with 3 values reads constants 2 to 4. Only clips that
    // have the binding get here, so a clip without it does not disturb a constant state.
    if (curve < input.firstConstantCurve || !merged.isTransform)
    {
        merged.state = kMergedStateVarying;
        return;
    }
    const uint64_t first = curve - input.firstConstantCurve;
    // Values the clip does not hold cannot be compared: the binding is evaluated instead.
    const bool held = input.constants != nullptr && first + valueCount <= input.constantCount && valueCount <= 4;
    // A varying record matches neither branch below, so once a binding varies no later clip can
    // make it constant again.
    if (merged.state == kMergedStateNew)
    {
        if (!held)
        {
            merged.state = kMergedStateVarying;
            return;
        }
        merged.state = kMergedStateConstant;
        merged.valueCount = valueCount;
        std::memcpy(merged.values, input.constants + first, sizeof(float) * valueCount);
    }
    else if (merged.state == kMergedStateConstant)
    {
        // A quaternion and an Euler rotation on one path hold values of different meaning.
        if (!held || valueCount != merged.valueCount)
        {
            merged.state = kMergedStateVarying;
            return;
        }
        // Each clip is compared with the values of the first one, which are never replaced, so
        // small differences cannot add up from clip to clip.
        for (uint32_t i = 0; i < valueCount; ++i)
        {
            if (std::fabs(input.constants[first + i] - merged.values[i]) > kConstantTolerance)
            {
                merged.state = kMergedStateVarying;
                return;
            }
        }
    }
}

struct GroupCounts
{
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, enums = 0, objects = 0, transforms = 0;
};

// Step 4. Enums take the first discrete slots and objects the ones after them, as in the
// value list.
GroupCounts Classify(const dynamic_array<MergedBinding*>& sorted)
{
    GroupCounts counts;
    // Enums are counted ahead because the sorted order may put an object before an enum, and an
    // object's slot depends on the final number of enums. With 2 enums and 3 objects, the enums
    // get slots 0 and 1 and the objects 2 to 4.
    uint32_t enumTotal = 0;
    for (const MergedBinding* m : sorted)
        enumTotal += IsEnumBinding(*m) ? 1 : 0;
    for (MergedBinding* m : sorted)
    {
        if (m->isTransform)
        {
            // Counts every Transform binding, also one whose attribute is no position, rotation or
            // scale. Such a binding keeps its place in the Transform list and the value list, but
            // its index of -1 keeps it out of the clip tables.
            ++counts.transforms;
            if (m->key.attribute == kBindTransformPosition)
                m->kind = kMergedPosition, m->index = int32_t(counts.positions++);
            else if (IsRotationAttribute(m->key.attribute))
                m->kind = kMergedRotation, m->index = int32_t(counts.rotations++);
            else if (m->key.attribute == kBindTransformScale)
                m->kind = kMergedScale, m->index = int32_t(counts.scales++);
            else
                m->kind = kMergedUnbound, m->index = -1;
        }
        else if (IsObjectBinding(*m))
            m->kind = kMergedDiscrete, m->index = int32_t(enumTotal + counts.objects++);
        else if (IsEnumBinding(*m))
            m->kind = kMergedDiscrete, m->index = int32_t(counts.enums++);
        else if (IsHumanoidValue(*m))
            m->kind = kMergedUnbound, m->index = -1;
        else
            m->kind = kMergedFloat, m->index = int32_t(counts.floats++);
    }
    return counts;
}

void FreeEntryTables(ClipBindingEntry& entry, memory::Allocator& allocator)
{
    // The pointers are cleared because, after a failed allocation, the record that holds this
    // entry still goes through DestroyClipBindingRecord.
    int16_t** tables[] = {&entry.m_PositionCurves, &entry.m_RotationCurves, &entry.m_EulerCurves, &entry.m_EulerOrders,
                          &entry.m_ScaleCurves,    &entry.m_FloatCurves,    &entry.m_IntCurves};
    for (int16_t** table : tables)
    {
        FreeBlock(allocator, *table);
        *table = nullptr;
    }
    FreeBlock(allocator, entry.m_ObjectReferenceFlags);
    entry.m_ObjectReferenceFlags = nullptr;
}

bool AllocateEntryTables(ClipBindingEntry& entry, const GroupCounts& counts, memory::Allocator& allocator)
{
    const uint32_t discretes = counts.enums + counts.objects;
    int16_t* flags = nullptr;
    // The sizes come from the merged counts, not from the clip, so one slot number is valid in the
    // tables of every clip that takes part. A curve entry of -1 means the clip has no curve for
    // that slot. Quaternion and Euler curves have a table each over the same rotation slots.
    const bool ok = AllocateTable(allocator, counts.positions, -1, entry.m_PositionCurves) &&
                    AllocateTable(allocator, counts.rotations, -1, entry.m_RotationCurves) &&
                    AllocateTable(allocator, counts.rotations, -1, entry.m_EulerCurves) &&
                    AllocateTable(allocator, counts.rotations, 0, entry.m_EulerOrders) &&
                    AllocateTable(allocator, counts.scales, -1, entry.m_ScaleCurves) &&
                    AllocateTable(allocator, counts.floats, -1, entry.m_FloatCurves) &&
                    AllocateTable(allocator, discretes, -1, entry.m_IntCurves) && AllocateTable(allocator, discretes, 0, flags);
    entry.m_ObjectReferenceFlags = reinterpret_cast<uint16_t*>(flags);
    if (!ok)
        FreeEntryTables(entry, allocator);
    return ok;
}

// Step 6 and 7 for one clip; each binding's merged record comes by the ordinal the merge
// noted for it. Returns false when a curve index did not fit a table entry.
bool FillEntry(ClipBindingEntry& entry, const ClipInput& input, const uint32_t* ordinals, MergedBinding* const* byOrdinal)
{
    bool allFit = true;
    // Curves are numbered by adding up the bindings' curve counts in clip order, exactly as in the
    // merge. With counts of 3, 4 and 1 the bindings start at curves 0, 3 and 7. A binding that is
    // skipped still has to advance the number, or all the later ones would point at wrong curves.
    uint64_t curve = 0;
    uint64_t varyingEnd = 0;
    const dynamic_array<GenericBinding>& bindings = input.bindings->genericBindings;
    for (size_t k = 0; k < bindings.size(); ++k)
    {
        const GenericBinding& binding = bindings[k];
        const uint32_t valueCount = GetBindingCurveCount(binding);
        const MergedBinding* merged = byOrdinal[ordinals[input.firstOrdinal + k]];
        if (merged != nullptr && merged->index >= 0)
        {
            // The entry keeps its -1 and the loop goes on, since the curve count at the end still
            // needs the remaining bindings. If two bindings of a clip share a slot, the later one
            // wins.
            if (curve > kMaxClipSetCurveIndex)
                allFit = false;
            else
            {
                const int16_t c = int16_t(curve);
                const size_t i = size_t(merged->index);
                switch (merged->kind)
                {
                    case kMergedFloat: entry.m_FloatCurves[i] = c; break;
                    case kMergedDiscrete:
                        entry.m_IntCurves[i] = c;
                        if (binding.isPPtrCurve != 0)
                            entry.m_ObjectReferenceFlags[i] = 1;
                        break;
                    case kMergedPosition: entry.m_PositionCurves[i] = c; break;
                    case kMergedRotation:
                        if (binding.attribute == kBindTransformEuler)
                        {
                            // The rotation order travels in the binding's custom type and is
                            // stored only here; the quaternion entry of this slot stays as it was.
                            entry.m_EulerCurves[i] = c;
                            entry.m_EulerOrders[i] = int16_t(binding.customType);
                        }
                        else
                            entry.m_RotationCurves[i] = c;
                        break;
                    case kMergedScale: entry.m_ScaleCurves[i] = c; break;
                    default: break;
                }
            }
        }
        curve += valueCount;
        // Taken after the advance, so it is one past the binding's last curve. Constant bindings
        // behind the last varying one need no evaluation, as their values are in the set: counts
        // of 3, 4 and 1 with only the last one constant give 7.
        if (merged != nullptr && merged->state == kMergedStateVarying)
            varyingEnd = curve;
    }
    // The index array comes from the file: its largest entry counts only up to the curves the
    // clip has, so the evaluator never copies constants past the clip's data.
    int64_t indexEnd = 0;
    // The addition is done in 64 bits so the largest int32_t cannot overflow. An entry of -1
    // contributes 0, and as the maximum starts at 0 the later cast to unsigned is sound.
    for (int32_t value : input.constant->m_IndexArray)
        indexEnd = std::max<int64_t>(indexEnd, int64_t(value) + 1);
    const uint64_t count = std::max<uint64_t>(varyingEnd, uint64_t(indexEnd));
    entry.m_CurveCount = uint32_t(std::min<uint64_t>(count, GetClipCurveCount(*input.constant)));
    return allFit;
}

void FreeLists(AnimationSet& set, memory::Allocator& allocator)
{
    FreeBlock(allocator, set.m_FloatBindings);
    FreeBlock(allocator, set.m_ObjectReferenceBindings);
    FreeBlock(allocator, set.m_IntegerBindings);
    FreeBlock(allocator, set.m_TransformBindings);
    FreeBlock(allocator, set.m_ConstantValues);
}
} // namespace

AnimationSet* BuildClipSetBindings(const dynamic_array<AnimationClip*>& clips, memory::Allocator& allocator)
{
    const uint32_t clipCount = uint32_t(clips.size());
    ClipBindingRecord* record = CreateClipBindingRecord(clipCount, allocator);
    if (record == nullptr)
        return nullptr;
    record->m_ReferenceStride = kClipSetReferenceStride;

    // Step 1: the entries and what each clip brings.
    dynamic_array<ClipInput> inputs(kMemTempAlloc);
    // Inputs, record entries and the caller's clips share one index. A null clip, or one without a
    // muscle constant, keeps its place with a default input that the later steps skip.
    inputs.resize_initialized(clipCount);
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        AnimationClip* clip = clips[i];
        ClipBindingEntry& entry = record->m_Entries[i];
        entry.m_Clip = clip;
        const ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
        if (constant == nullptr)
            continue;
        if (HasMotionCurves(*constant) || HasRootCurves(*constant))
            record->m_HasRootMotion = true;
        const AnimationClipBindingConstant& bindings = clip->GetBindingConstant();
        if (!bindings.pptrCurveMapping.empty())
        {
            // The entry points into the clip's own array and copies nothing, so the clip and its
            // mapping must outlive the set.
            entry.m_ObjectReferenceTable = reinterpret_cast<const int32_t*>(bindings.pptrCurveMapping.data());
            entry.m_ObjectReferenceCount = uint32_t(bindings.pptrCurveMapping.size());
        }
        ClipInput& input = inputs[i];
        input.clip = clip;
        input.constant = constant;
        input.bindings = &bindings;
        if (const Clip* data = constant->m_Clip.Get())
        {
            // Added in 64 bits so that two large counts cannot wrap; 3 streamed and 2 dense curves
            // make curve 5 the first constant one.
            input.firstConstantCurve = uint64_t(data->m_StreamedClip.curveCount) + data->m_DenseClip.m_CurveCount;
            input.constantCount = data->m_ConstantClip.dataSize;
            input.constants = data->m_ConstantClip.data.Get();
        }
    }

    // Step 2: the merge. The record of each clip binding is noted by ordinal, so the tables of
    // step 6 need no second lookup.
    size_t bindingTotal = 0;
    for (ClipInput& input : inputs)
    {
        // A running sum: clips with 4, 0 and 2 bindings start at 0, 4 and 4, and the list holds 6
        // ordinals.
        input.firstOrdinal = bindingTotal;
        bindingTotal += input.TakesPart() ? input.bindings->genericBindings.size() : 0;
    }
    dynamic_array<uint32_t> ordinals(kMemTempAlloc);
    // May stay uninitialised because the merge writes each element; if it stops early, ok is false
    // and step 6 never reads the list.
    ordinals.resize_uninitialized(bindingTotal);
    MergedBindingSet set;
    bool ok = true;
    for (const ClipInput& input : inputs)
    {
        if (!input.TakesPart() || !ok)
            continue;
        uint64_t curve = 0;
        uint32_t* noted = ordinals.data() + input.firstOrdinal;
        for (const GenericBinding& binding : input.bindings->genericBindings)
        {
            const uint32_t valueCount = GetBindingCurveCount(binding);
            MergedBinding* merged = set.Insert(binding);
            if (merged == nullptr)
            {
                // The sorting below still runs over the partial set, but nothing more is taken
                // from the allocator and the build ends in the failure branch.
                ok = false;
                break;
            }
            *noted++ = merged->ordinal;
            MergeCurveState(*merged, input, curve, valueCount);
            curve += valueCount;
        }
    }

    // Steps 3 to 5: order, classify, collect.
    dynamic_array<MergedBinding*> sorted(kMemDynamicArray);
    sorted.reserve(set.size());
    set.ForEach([&](MergedBinding& m) { sorted.push_back(&m); });
    // Numbering, lists and constant values all follow this order, so the result does not lean on
    // the order in which the set hands out its records.
    std::sort(sorted.begin(), sorted.end(), [](const MergedBinding* a, const MergedBinding* b) { return MergedBindingLess(*a, *b); });
    const GroupCounts counts = Classify(sorted);
    dynamic_array<MergedBinding*> byOrdinal(kMemTempAlloc);
    // An ordinal that no record carries stays null, which FillEntry checks for.
    byOrdinal.resize_initialized(set.GetOrdinalCount(), nullptr);
    for (MergedBinding* m : sorted)
        byOrdinal[m->ordinal] = m;

    AnimationSet* result = ok ? static_cast<AnimationSet*>(allocator.Allocate(sizeof(AnimationSet), 8)) : nullptr;
    ok = ok && result != nullptr;
    if (ok)
    {
        new (result) AnimationSet();
        // Sized with the same condition as the copy loop below; the two must stay alike or the
        // copy would overrun the array.
        uint32_t constantValues = 0;
        for (const MergedBinding* m : sorted)
            if (m->isTransform && m->state != kMergedStateVarying)
                constantValues += m->valueCount;
        // All five lists are requested before any is tested, so on failure FreeLists finds a block
        // or null in each.
        result->m_FloatBindings = AllocateArray<GenericBinding>(allocator, counts.floats, 4);
        result->m_IntegerBindings = AllocateArray<GenericBinding>(allocator, counts.enums, 4);
        result->m_ObjectReferenceBindings = AllocateArray<GenericBinding>(allocator, counts.objects, 4);
        result->m_TransformBindings = AllocateArray<AnimationSetTransformBinding>(allocator, counts.transforms, 4);
        result->m_ConstantValues = AllocateArray<float>(allocator, constantValues, 4);
        ok = (counts.floats == 0 || result->m_FloatBindings != nullptr) && (counts.enums == 0 || result->m_IntegerBindings != nullptr) &&
             (counts.objects == 0 || result->m_ObjectReferenceBindings != nullptr) &&
             (counts.transforms == 0 || result->m_TransformBindings != nullptr) &&
             (constantValues == 0 || result->m_ConstantValues != nullptr);
        if (ok)
        {
            // The counts double as write positions, and the kinds are tested in the same order as
            // in Classify. That makes the k-th float binding the one with index k, which the value
            // list depends on.
            for (const MergedBinding* m : sorted)
            {
                if (m->isTransform)
                {
                    const uint32_t t = result->m_TransformBindingCount++;
                    result->m_TransformBindings[t] = AnimationSetTransformBinding{m->key.path, int32_t(m->key.attribute)};
                    if (m->state != kMergedStateVarying)
                    {
                        // Values are packed without gaps in Transform order: constants of 3 and 4
                        // values start at 0 and 3.
                        std::copy_n(m->values, m->valueCount, result->m_ConstantValues + result->m_ConstantValueCount);
                        result->m_ConstantValueCount += m->valueCount;
                    }
                    else
                        result->m_FirstConstantTransformIndex = result->m_TransformBindingCount;
                }
                else if (IsObjectBinding(*m))
                    result->m_ObjectReferenceBindings[result->m_ObjectReferenceBindingCount++] = m->key;
                else if (IsEnumBinding(*m))
                    result->m_IntegerBindings[result->m_IntegerBindingCount++] = m->key;
                else if (IsFloatBinding(*m))
                    result->m_FloatBindings[result->m_FloatBindingCount++] = m->key;
            }
        }
    }

    // Steps 6 and 7: the clip tables.
    bool overflowLogged = false;
    for (uint32_t i = 0; ok && i < clipCount; ++i)
    {
        const ClipInput& input = inputs[i];
        if (!input.TakesPart())
            continue;
        ClipBindingEntry& entry = record->m_Entries[i];
        ok = AllocateEntryTables(entry, counts, allocator);
        // FillEntry has to stand before the logged flag: the other way round, clips after the
        // first overflow would keep empty tables. Only the first such clip is named in the log.
        if (ok && !FillEntry(entry, input, ordinals.data(), byOrdinal.data()) && !overflowLogged)
        {
            // A 16-bit entry would wrap and name the wrong curve: those bindings stay unbound.
            WarningStringMsg(kClipSetCurveIndexOverflow, input.clip->GetName());
            overflowLogged = true;
        }
    }

    // Step 9: the value list.
    if (ok)
    {
        const uint32_t valueCount = counts.floats + counts.enums + counts.objects + counts.transforms;
        ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, valueCount, allocator);
        ok = values != nullptr && (valueCount == 0 || values->m_Count == valueCount);
        // Attached even when its count is wrong, because the failure branch has no separate
        // release for it.
        if (values != nullptr)
            record->m_ValueConstant = values;
        if (ok && valueCount != 0)
        {
            ValueConstant* v = values->m_ValueArray.Get();
            // One row number runs through all four groups. With 2 floats, 1 enum, 1 object and 2
            // Transforms, the object is row 3 while its index is 1, its slot among the discretes.
            uint32_t at = 0;
            for (uint32_t k = 0; k < result->m_FloatBindingCount; ++k, ++at)
                v[at] = ValueConstant{result->m_FloatBindings[k].attribute, kFloatType, k};
            for (uint32_t k = 0; k < result->m_IntegerBindingCount; ++k, ++at)
                v[at] = ValueConstant{result->m_IntegerBindings[k].attribute, kInt32Type, k};
            for (uint32_t k = 0; k < result->m_ObjectReferenceBindingCount; ++k, ++at)
                v[at] = ValueConstant{result->m_ObjectReferenceBindings[k].attribute, kInt32Type, counts.enums + k};
            for (const MergedBinding* m : sorted)
            {
                if (!m->isTransform)
                    continue;
                // Transform rows are identified by path, the others by attribute. An unbound one
                // gets only its ID and keeps the type and index the list was created with.
                v[at].m_ID = m->key.path;
                if (m->kind != kMergedUnbound)
                {
                    v[at].m_Type = uint32_t(m->kind);
                    v[at].m_Index = uint32_t(m->index);
                }
                ++at;
            }
            const int32_t gravity = FindValueIndex(values, GetBindingNameID(kGravityWeightBindingName));
            // The record wants the slot within the value's group, not the row that was found.
            if (gravity >= 0)
                record->m_GravityFloatIndex = int32_t(v[gravity].m_Index);
        }
    }

    // The record is not yet attached to the set here, so the two are released separately.
    if (!ok)
    {
        if (result != nullptr)
        {
            FreeLists(*result, allocator);
            allocator.Deallocate(result);
        }
        DestroyClipBindingRecord(record, allocator);
        return nullptr;
    }
    result->m_ClipBindings = record;
    return result;
}

AnimationSet* BuildClipSetBindingsFromClipReferences(const AnimationClipVector& references, memory::Allocator& allocator)
{
    dynamic_array<AnimationClip*> clips(kMemDynamicArray);
    clips.reserve(references.size());
    for (const AnimationClipReference& reference : references)
    {
        Object* object = PPtrToObject(reference.GetInstanceID());
        // A reference that does not resolve, or resolves to another type, becomes a null clip
        // instead of being dropped, so entry i still belongs to reference i.
        clips.push_back(object != nullptr && object->Is<AnimationClip>() ? static_cast<AnimationClip*>(object) : nullptr);
    }
    return BuildClipSetBindings(clips, allocator);
}

void DestroyClipSetBindings(AnimationSet* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    FreeLists(*bindings, allocator);
    // The record is reached through the set, so it has to go before the set's own block.
    DestroyClipBindingRecord(bindings->m_ClipBindings, allocator);
    allocator.Deallocate(bindings);
}
} // namespace animation
} // namespace kinetor
