/*
 * Plays one animation clip as a node of a playable graph: it samples the clip's curves at the
 * node's time and projects the samples onto value arrays. AllocateBindings finds the clip's
 * binding entry and creates the sampling cache and buffers. In a frame, ProcessRootMotion takes
 * the sample and handles motion, root values and floats, and ProcessAnimation then projects all
 * values from that same sample. m_RootMotionDone links the two passes, and m_ClipSampled tells
 * whether the sample may be used. The planned methods are shorter forms for mixers that only need
 * floats, projecting and adding them in one walk.
 */
#include "animation/playables/AnimationClipPlayable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "animation/clips/AnimationClip.h"
#include "animation/runtime/ClipEvaluationSteps.h"
#include "animation/runtime/ClipHumanPose.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/TransformValueKernels.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "animation/runtime/ValueLanes.h"
#include "core/math/FloatToInt32.h"
#include "core/memory/MemLabel.h"

using namespace kinetor;
using namespace kinetor::animation;

namespace
{
// Without a selection every value is selected; with one, an index past its end counts as not
// selected.
bool Selected(const bool* selection, uint32_t count, uint32_t i) { return selection == nullptr || (i < count && selection[i]); }

// Fetches the flags and count of one kind of value through member pointers, so that positions,
// rotations, scales and floats share the code. A null selection gives null flags, and so does a
// mask whose own array is null; Selected takes both as everything selected.
template<typename T>
const bool* SelectionOf(const ValueArrayMask* selection, OffsetPtr<bool> ValueArrayMask::* field, uint32_t& count,
                        uint32_t ValueArrayMask::* countField)
{
    if (selection == nullptr)
    {
        count = 0;
        return nullptr;
    }
    count = selection->*countField;
    return (selection->*field).Get();
}

// Where a mixer accumulates the projected floats (its sum, flags and weights) with weight w.
struct FloatAccumulation
{
    float* values;
    // Set once a value has received its first contribution. Until then the weighted-add rule
    // starts from 0 and ignores what the array holds.
    bool* flags;
    float* weights;
    float w;
};

// Each run a block copy from the curves (or the defaults) and a block of flags; with an
// accumulation each written value is also added at once by the weighted-add rule, as the
// mixer would add the projected values.
void ProjectFloatRuns(const FloatCurveRuns& runs, const float* curves, const float* fallback, float* __restrict out, bool* __restrict written,
                      bool unboundMask, const FloatAccumulation* accumulation = nullptr)
{
    const lanes::Floats wide = lanes::Splat(accumulation != nullptr ? accumulation->w : 0.0f);
    const FloatCurveRun* end = runs.m_Runs + runs.m_RunCount;
    for (const FloatCurveRun* run = runs.m_Runs; run != end; ++run)
    {
        const uint32_t first = run->m_FirstValue;
        const uint32_t length = run->m_Length;
        const bool animated = run->m_FirstCurve != -1;
        const bool on = animated || unboundMask;
        // A run is animated as a whole or not at all. An animated one reads neighbouring curves:
        // with m_FirstValue 4, m_FirstCurve 10 and length 3, values 4 to 6 come from curves 10 to
        // 12. One without curves reads the defaults at the values' own indices.
        const float* from = animated ? curves + run->m_FirstCurve : fallback + first;
        float* __restrict to = out + first;
        bool* __restrict flags = written + first;
        const lanes::Flags flag = lanes::SplatFlag(on);
        uint32_t i = 0;
        // A run that does not count as written (no curves and unboundMask false) still copies its
        // defaults and clears its flags, but it must add nothing to the sum: its weights stay as
        // they are, so the missing share can be completed later.
        if (accumulation == nullptr || !on)
        {
            // Whole lanes first, then the remainder one value at a time. If a lane held 4 floats,
            // a run of 10 would take two wide steps and two single ones. No step crosses the end
            // of the run, since the next values may come from other curves.
            for (; i + lanes::kWidth <= length; i += lanes::kWidth)
            {
                lanes::Store(to + i, lanes::Load(from + i));
                lanes::StoreFlags(flags + i, flag);
            }
            for (; i < length; ++i)
            {
                to[i] = from[i];
                flags[i] = on;
            }
            continue;
        }
        float* __restrict into = accumulation->values + first;
        bool* __restrict started = accumulation->flags + first;
        float* __restrict weights = accumulation->weights + first;
        for (; i + lanes::kWidth <= length; i += lanes::kWidth)
        {
            const lanes::Floats x = lanes::Load(from + i);
            lanes::Store(to + i, x);
            lanes::StoreFlags(flags + i, flag);
            // The sum is updated while the loaded values are still at hand, which saves a second
            // walk over the scratch. The tail loop below must apply the same rule, or results
            // would depend on where a run happens to end.
            lanes::WeightedAddAll(into + i, started + i, weights + i, x, wide);
        }
        for (; i < length; ++i)
        {
            to[i] = from[i];
            flags[i] = on;
            lanes::WeightedAddOne(into[i], started[i], weights[i], from[i], accumulation->w);
        }
    }
}

// Where the last clip of a sum every clip writes wholly leaves its projection: the scratch's
// values, and both flag arrays (every one of them set).
struct KeptProjection
{
    float* values;
    bool* flags;
    bool* sumFlags;
};

// A sum every clip writes wholly (see PlannedSumOfEveryValue): each run added at weight w, the
// first clip starting every value from 0 as the weighted-add rule does for a value not yet
// started; the last one (kept given) also leaves its projection and the flags, in the same walk.
inline void AddFloatRuns(const FloatCurveRuns& runs, const float* curves, const float* fallback, float* __restrict into, float w, bool first,
                         const KeptProjection* kept)
{
    const lanes::Floats wide = lanes::Splat(w);
    const lanes::Floats zero = lanes::Splat(0.0f);
    const lanes::Flags on = lanes::SplatFlag(true);
    const FloatCurveRun* end = runs.m_Runs + runs.m_RunCount;
    for (const FloatCurveRun* run = runs.m_Runs; run != end; ++run)
    {
        const uint32_t length = run->m_Length;
        const uint32_t at = run->m_FirstValue;
        const float* from = run->m_FirstCurve != -1 ? curves + run->m_FirstCurve : fallback + at;
        float* __restrict to = into + at;
        uint32_t i = 0;
        // With a single clip in the sum, the last clip is also the first, so this branch has to
        // handle both settings of first inside its loops. The two branches below have no
        // projection to leave and can fix that choice beforehand.
        if (kept != nullptr)
        {
            float* __restrict values = kept->values + at;
            bool* __restrict flags = kept->flags + at;
            bool* __restrict sumFlags = kept->sumFlags + at;
            for (; i + lanes::kWidth <= length; i += lanes::kWidth)
            {
                const lanes::Floats x = lanes::Load(from + i);
                // For the first clip the old contents of the sum are not read, so the array needs
                // no clearing beforehand.
                lanes::Store(to + i, (first ? zero : lanes::Load(to + i)) + wide * x);
                lanes::Store(values + i, x);
                lanes::StoreFlags(flags + i, on);
                // It is enough that one clip sets these flags, because each clip of such a sum
                // covers every value.
                lanes::StoreFlags(sumFlags + i, on);
            }
            for (; i < length; ++i)
            {
                const float x = from[i];
                to[i] = (first ? 0.0f : to[i]) + w * x;
                values[i] = x;
                flags[i] = true;
                sumFlags[i] = true;
            }
        }
        else if (first)
        {
            for (; i + lanes::kWidth <= length; i += lanes::kWidth)
                lanes::Store(to + i, zero + wide * lanes::Load(from + i));
            for (; i < length; ++i)
                to[i] = 0.0f + w * from[i];
        }
        else
        {
            for (; i + lanes::kWidth <= length; i += lanes::kWidth)
                lanes::Store(to + i, lanes::Load(to + i) + wide * lanes::Load(from + i));
            for (; i < length; ++i)
                to[i] = to[i] + w * from[i];
        }
    }
}

// The completion rule for values that all hold the weight sum total (below one).
void CompleteFloatsFrom(const float* __restrict defaults, float* __restrict values, uint32_t count, float total)
{
    // The weight still missing goes to the defaults. With a total of 0.75, an accumulated 6 and a
    // default of 4, the value becomes 6 + 0.25 * 4 = 7.
    const lanes::Floats rest = lanes::Splat(1.0f) - lanes::Splat(total);
    uint32_t i = 0;
    for (; i + lanes::kWidth <= count; i += lanes::kWidth)
        lanes::Store(values + i, lanes::Load(values + i) + rest * lanes::Load(defaults + i));
    for (; i < count; ++i)
        values[i] += (1.0f - total) * defaults[i];
}

// A cleared mask whose floats are about to be set: the other kinds' flags cleared.
void ClearAllButFloats(ValueArrayMask& mask)
{
    // A mask that holds only floats skips the clearing, since its flags are all set right
    // afterwards. With other kinds present the whole mask is cleared, so this must run before the
    // float flags are written.
    if (mask.m_PositionCount != 0 || mask.m_QuaternionCount != 0 || mask.m_ScaleCount != 0 || mask.m_IntCount != 0)
        ClearValueArrayMask(mask);
}

// Writes value and flag of each selected float: from its curve with the flag set, or from the
// defaults with unboundMask as the flag. Floats that are not selected keep both their value and
// their flag, so a caller that wants them off must clear the mask first. The branches follow this
// one rule and differ in the tests they make per value.
void ProjectFloats(const ValueArray& defaults, const float* curves, const ClipBindingEntry& bindings, ValueArray& values, ValueArrayMask& mask,
                   bool unboundMask, const ValueArrayMask* selection, const FloatCurveRuns* runs = nullptr)
{
    uint32_t selectedCount = 0;
    const bool* selected = SelectionOf<float>(selection, &ValueArrayMask::m_FloatValues, selectedCount, &ValueArrayMask::m_FloatCount);
    float* out = values.m_FloatValues.Get();
    bool* written = mask.m_FloatValues.Get();
    const float* fallback = defaults.m_FloatValues.Get();
    const int16_t* curve = bindings.m_FloatCurves;
    const uint32_t count = values.m_FloatCount;
    // Without a curve table the clip drives no float, so each selected value takes its default.
    if (curve == nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (Selected(selected, selectedCount, i))
            {
                out[i] = fallback[i];
                written[i] = unboundMask;
            }
        }
        return;
    }
    // Runs are copied in blocks and cannot honour a selection. They must also cover exactly as
    // many values as the array holds: with fewer some values would be left stale, with more the
    // copy would pass the end.
    if (selected == nullptr && runs != nullptr && runs->m_ValueCount == count)
    {
        ProjectFloatRuns(*runs, curves, fallback, out, written, unboundMask);
        return;
    }
    if (selected == nullptr)
    {
        // Every value: no selection test, and a pointer select rather than a branch per value.
        for (uint32_t i = 0; i < count; ++i)
        {
            const int32_t c = curve[i];
            const bool animated = c != -1;
            const float* from = animated ? curves + c : fallback + i;
            out[i] = *from;
            written[i] = animated || unboundMask;
        }
        return;
    }
    if (selectedCount >= count)
    {
        // A selection covering every value: no per-value bound test.
        for (uint32_t i = 0; i < count; ++i)
        {
            if (selected != nullptr && !selected[i])
                continue;
            const int32_t c = curve[i];
            const bool animated = c != -1;
            out[i] = animated ? curves[c] : fallback[i];
            written[i] = animated || unboundMask;
        }
        return;
    }
    // The selection is shorter than the array. The bound test in Selected leaves the values past
    // its end untouched.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!Selected(selected, selectedCount, i))
            continue;
        const int32_t c = curve[i];
        out[i] = c != -1 ? curves[c] : fallback[i];
        written[i] = c != -1 ? true : unboundMask;
    }
}

// A null constant or a null table counts as no floats. The float runs are built for this number,
// and ProjectFloats and FitsMixerPlan later compare it with the float count of the arrays they are
// given.
uint32_t CountFloatValues(const ValueArrayConstant* constant)
{
    uint32_t floats = 0;
    const ValueConstant* values = constant != nullptr ? constant->m_ValueArray.Get() : nullptr;
    for (uint32_t i = 0; values != nullptr && i < constant->m_Count; ++i)
        floats += values[i].m_Type == kFloatType ? 1 : 0;
    return floats;
}

// Start, stop and reference of every clip curve, from the clip's value deltas.
struct DeltaCurves
{
    float* start = nullptr;
    float* stop = nullptr;
    float* reference = nullptr;
};
} // namespace

// Passes no runs, so the floats go value by value through the curve table. That path accepts a
// selection, which ProcessRootMotion hands over from the evaluation parameters.
void ProjectFloatValues(const ValueArray& defaults, const float* curves, const ClipBindingEntry& bindings, ValueArray& values,
                        ValueArrayMask& mask, bool unboundMask, const ValueArrayMask* selection)
{
    ProjectFloats(defaults, curves, bindings, values, mask, unboundMask, selection);
}

namespace
{
// Uses the root projection for every transform value, one index of one kind per call with -1 for
// the other two kinds. A kind that has no table in the curve map is skipped as a whole, so its
// values and flags stay as they were.
void ProjectTransformValues(const ValueArray& defaults, const float* curves, const ClipBindingEntry& bindings, ValueArray& values,
                            ValueArrayMask& mask, bool unboundMask, const ValueArrayMask* selection)
{
    const TransformCurveMap map = GetTransformCurveMap(bindings);
    uint32_t count = 0;
    const bool* selected = SelectionOf<float>(selection, &ValueArrayMask::m_PositionValues, count, &ValueArrayMask::m_PositionCount);
    if (map.m_Position != nullptr)
        for (uint32_t i = 0; i < values.m_PositionCount; ++i)
            if (Selected(selected, count, i))
                ProjectRootValues(int32_t(i), -1, -1, defaults, curves, map, values, mask, unboundMask);
    // Each kind has its own flags and its own count, so both are fetched again before each loop;
    // the position count would be a wrong bound here.
    selected = SelectionOf<float>(selection, &ValueArrayMask::m_QuaternionValues, count, &ValueArrayMask::m_QuaternionCount);
    // The quaternion table and the Euler table are both required. With either one missing no
    // rotation is projected.
    if (map.m_Quaternion != nullptr && map.m_Euler != nullptr)
        for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
            if (Selected(selected, count, i))
                ProjectRootValues(-1, int32_t(i), -1, defaults, curves, map, values, mask, unboundMask);
    selected = SelectionOf<float>(selection, &ValueArrayMask::m_ScaleValues, count, &ValueArrayMask::m_ScaleCount);
    if (map.m_Scale != nullptr)
        for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
            if (Selected(selected, count, i))
                ProjectRootValues(-1, -1, int32_t(i), defaults, curves, map, values, mask, unboundMask);
}

// Takes no selection: every int is written, from its curve or from the defaults. A null curve
// table makes each of them take its default.
void ProjectIntValues(const ValueArray& defaults, const float* curves, const ClipBindingEntry& bindings, int32_t referenceStride,
                      ValueArray& values, ValueArrayMask& mask, bool unboundMask)
{
    int32_t* ints = values.m_IntValues.Get();
    bool* written = mask.m_IntValues.Get();
    const int32_t* fallback = defaults.m_IntValues.Get();
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
    {
        const int32_t c = bindings.m_IntCurves != nullptr ? bindings.m_IntCurves[i] : -1;
        if (c == -1)
        {
            ints[i] = fallback[i];
            written[i] = unboundMask;
            continue;
        }
        const float value = curves[c];
        if (bindings.m_ObjectReferenceFlags != nullptr && bindings.m_ObjectReferenceFlags[i] != 0)
        {
            // The curve holds a byte offset (in strides) into the clip's table of objects.
            const uint64_t slot = value >= 0 && value < 4294967296.0f ? uint64_t(value) * uint64_t(referenceStride) / 4 : UINT64_MAX;
            // With a stride of 4 a curve value of 3 gives slot 3 * 4 / 4 = 3, and with a stride of
            // 8 it gives slot 6. Negative values, NaN and values of 2^32 or more become UINT64_MAX
            // before any conversion, because converting an out-of-range float to an integer is
            // undefined. That slot, like any other past the table's end, yields 0.
            ints[i] = bindings.m_ObjectReferenceTable != nullptr && slot < bindings.m_ObjectReferenceCount ? bindings.m_ObjectReferenceTable[slot] : 0;
        }
        else
        {
            ints[i] = FloatToInt32(value);
        }
        // Set also when the object lookup gave 0: the curve drove this value, and 0 is its result.
        written[i] = true;
    }
}

} // namespace

// Projects one sample through the bindings onto all kinds of values. The selection limits
// transforms and floats but not ints, and the runs are used only when there is no selection.
// CorrectValues also calls this with start, stop and reference values in place of a sample, so
// curves may be any array indexed like the clip's curves.
void ProjectClipValues(const ValueArray& defaults, const float* curves, const ClipBindingEntry& bindings, int32_t referenceStride,
                       ValueArray& values, ValueArrayMask& mask, bool unboundMask, const ValueArrayMask* selection,
                       const FloatCurveRuns* floatRuns)
{
    if (values.m_PositionCount != 0 || values.m_QuaternionCount != 0 || values.m_ScaleCount != 0)
        ProjectTransformValues(defaults, curves, bindings, values, mask, unboundMask, selection);
    ProjectFloats(defaults, curves, bindings, values, mask, unboundMask, selection, floatRuns);
    if (values.m_IntCount != 0)
        ProjectIntValues(defaults, curves, bindings, referenceStride, values, mask, unboundMask);
}

// The qualified call names this class's own version. A virtual call from a destructor would not
// reach a derived override in any case.
AnimationClipPlayable::~AnimationClipPlayable() { AnimationClipPlayable::DeallocateBindings(); }

// Setting the same clip again changes nothing, so bindings and plans stay in use. A different clip
// gets a new stamp, so a plan that recorded the old one no longer matches, and the node is marked
// for rebinding because its cache and buffers still belong to the former clip.
void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    m_PlanStamp = NewPlanStamp();
    MarkNeedsRebinding(*this);
}

Object* AnimationClipPlayable::GetAsset() const { return m_Clip; }

void AnimationClipPlayable::SetTime(double time)
{
    // Taken before the base class replaces the current time. Root motion and event collection both
    // measure the step from this value to the new time.
    m_PreviousTime = float(GetTime());
    AnimationPlayable::SetTime(time);
}

void AnimationClipPlayable::AdvanceLocalTime(double delta)
{
    // A time set explicitly for this frame has already recorded its previous time in SetTime;
    // overwriting it here would lose the step.
    if (!HasFlag(kPlayableTimeSet))
    {
        m_PreviousTime = float(GetTime());
        m_EventFlags = kEventPlainFrame;
        // State 0 lasts until the first step that moves. That step asks for events lying exactly
        // on its start and enters state 1, and the step after it enters state 2. With deltas 0,
        // 0.1 and 0.1 the states are 0, 1 and 2, and only the second step carries
        // kEventIncludeStart.
        if (m_EventState == 1)
            m_EventState = 2;
        else if (m_EventState == 0 && delta != 0)
        {
            m_EventFlags = kEventIncludeStart;
            m_EventState = 1;
        }
    }
    AnimationPlayable::AdvanceLocalTime(delta);
}

void AnimationClipPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectAnimationClips(clips);
}

void AnimationClipPlayable::CollectClipPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    // The node is added even when it has no clip, unlike in CollectAnimationClips.
    playables.push_back(this);
    AnimationPlayable::CollectClipPlayables(playables);
}

// Looks up the clip's entry in the context and builds what sampling needs. If a required
// allocation fails, everything is released again and m_Constant is null, so the passes take their
// no-clip branches instead of meeting half-built bindings. Only the float runs may be missing:
// ProjectFloats then uses the curve table and FitsMixerPlan refuses.
void AnimationClipPlayable::AllocateBindings(const EvaluationContext& context)
{
    m_RootMotionDone = false;
    // Renewed on every call, also when nothing is allocated below, so no plan made before the call
    // still matches.
    m_PlanStamp = NewPlanStamp();
    if (!m_BindingsAllocated && m_Clip != nullptr && context.m_ClipBindings != nullptr)
    {
        for (uint32_t i = 0; i < context.m_ClipBindingCount; ++i)
        {
            const ClipBindingEntry& entry = context.m_ClipBindings[i];
            if (entry.m_Clip != m_Clip || m_Clip->GetMuscleClip() == nullptr)
                continue;
            const ClipMuscleConstant* constant = m_Clip->GetMuscleClip();
            const Clip* curves = constant->m_Clip.Get();
            if (curves == nullptr)
                break;
            m_Memory.m_Constant = constant;
            m_HasMotionCurves = m_HasMotionCurves || kinetor::animation::HasMotionCurves(*constant) || HasRootCurves(*constant);
            m_HumanClip = m_HumanClip || HasHumanCurves(*constant);
            // Only the address is kept, so the context's table of entries must stay in place for
            // as long as these bindings are used.
            m_Memory.m_Bindings = &entry;
            const uint32_t curveCount = context.m_CountsFromEntries ? entry.m_CurveCount : GetClipCurveCount(*constant);
            m_Memory.m_Cache = CreateClipSamplingCache(*curves, curveCount, GetAllocator(), m_Clip->GetName());
            m_Memory.m_Buffer = CreateClipSampleBuffer(*curves, GetAllocator());
            m_FloatRuns = CreateFloatCurveRuns(entry.m_FloatCurves, CountFloatValues(context.m_ValueConstant), GetAllocator());
            // True also for an empty list of runs. PlannedSumOfEveryValue relies on it: a clip
            // with a curve for each float sets each flag, whatever the rule for values without
            // curves is.
            m_RunsAnimateEveryFloat = m_FloatRuns != nullptr && std::all_of(m_FloatRuns->m_Runs, m_FloatRuns->m_Runs + m_FloatRuns->m_RunCount,
                                                                              [](const FloatCurveRun& run) { return run.m_FirstCurve != -1; });
            if (context.HasMotionOrHuman())
            {
                // A second buffer holds the sample of the previous time, so that motion can be
                // measured between two samples in one frame.
                m_PreviousSamples = CreateClipSampleBuffer(*curves, GetAllocator());
                void* memory = GetAllocator().Allocate(sizeof(MotionOutput), 16);
                if (memory != nullptr)
                {
                    // Constructed in raw allocator memory, so DeallocateBindings has to call the
                    // destructor itself before it frees the block.
                    m_Memory.m_Motion = new (memory) MotionOutput();
                    ResetMotionOutput(*m_Memory.m_Motion);
                }
            }
            // Tested once after all attempts. The motion output and the second sample buffer are
            // required only when the context has motion or a human avatar.
            if (m_Memory.m_Cache == nullptr || m_Memory.m_Buffer == nullptr ||
                (context.HasMotionOrHuman() && (m_Memory.m_Motion == nullptr || m_PreviousSamples == nullptr)))
                AnimationClipPlayable::DeallocateBindings();
            break;
        }
    }
    AnimationPlayable::AllocateBindings(context);
}

// Runs from the destructor, on rebinding failures and by request, so it may meet bindings that are
// only partly built. Each pointer is nulled after its release, so that a later call does not free
// it twice and the passes see that there is no clip.
void AnimationClipPlayable::DeallocateBindings()
{
    m_PlanStamp = NewPlanStamp();
    DestroyClipSamplingCache(m_Memory.m_Cache, GetAllocator());
    DestroyClipSampleBuffer(m_Memory.m_Buffer, GetAllocator());
    DestroyClipSampleBuffer(m_PreviousSamples, GetAllocator());
    m_PreviousSamples = nullptr;
    DestroyFloatCurveRuns(m_FloatRuns, GetAllocator());
    m_FloatRuns = nullptr;
    m_RunsAnimateEveryFloat = false;
    if (m_Memory.m_Motion != nullptr)
    {
        m_Memory.m_Motion->~MotionOutput();
        GetAllocator().Deallocate(m_Memory.m_Motion);
    }
    m_Memory.m_Cache = nullptr;
    m_Memory.m_Buffer = nullptr;
    m_Memory.m_Motion = nullptr;
    m_Memory.m_Constant = nullptr;
    m_Memory.m_Bindings = nullptr;
    AnimationPlayable::DeallocateBindings();
}

// Zero means either that there are no bindings or that the clip starts and stops at the same time.
// Callers that divide by the length have to test for it.
inline float AnimationClipPlayable::ClipLength() const
{
    const ClipMuscleConstant* constant = m_Memory.m_Constant;
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

// Time measured in clip lengths and not wrapped: 3 seconds into a clip of 2 seconds gives 1.5. A
// length of zero gives 0 instead of a division by zero.
inline float AnimationClipPlayable::NormalizedTime() const
{
    const float length = ClipLength();
    return length == 0 ? 0.0f : float(GetTime()) / length;
}

// One counter serves all playables, so a stamp is not handed out twice until 32 bits wrap around.
// Relaxed order is enough, because only the number itself has to be unique and no other data is
// published with it.
uint32_t AnimationClipPlayable::NewPlanStamp()
{
    static std::atomic<uint32_t> s_Next{1};
    return s_Next.fetch_add(1, std::memory_order_relaxed);
}

// Shared by the root pass, the match target and the human pose, so that all of them evaluate the
// clip with the same speed, mirroring and offset. EvaluateMatchTarget replaces the two times
// afterwards.
void AnimationClipPlayable::FillClipInput(const EvaluationContext& context, ClipMuscleInput& input) const
{
    const float length = ClipLength();
    input.m_Time = NormalizedTime();
    // Divided by the same length as the current time and not wrapped either, so a step over the
    // loop point stays visible as, for example, 0.9 to 1.1.
    input.m_PreviousTime = length == 0 ? 0.0f : m_PreviousTime / length;
    input.m_Speed = m_ClipSpeed;
    input.m_Mirror = m_Mirror;
    input.m_CycleOffset = m_CycleOffset;
    input.m_AccumulateLoops = context.m_OutputsReady;
    input.m_StartRelative = m_StartRelative;
}

// Stands in for the root pass when there is no clip or no sample of it. With m_WriteDefaults the
// root ends up not flagged and nothing is copied. Without it the root is flagged and takes the
// base values, if there are any.
void AnimationClipPlayable::NoClipRootPass(const EvaluationContext& context, const EvaluationParams& params, EvaluationBuffers& buffers) const
{
    ClearEvaluationMotion(buffers);
    if (!context.m_HasRootValues && !params.m_EvaluateValues)
        return;
    const TransformIndices root = context.RootIndices();
    ClearValueArrayMask(*buffers.m_ValueMask);
    SetTransformMask(root, *buffers.m_ValueMask, !m_WriteDefaults);
    if (m_WriteDefaults || params.m_BaseValues == nullptr)
        return;
    CopyTransformValues(root, *params.m_BaseValues, *buffers.m_Values);
    // Floats follow only when this pass evaluates values and a mask is given. Flags and values are
    // copied under the same mask, so each float flagged here also has its base value.
    if (params.m_EvaluateValues && params.m_ValueMask != nullptr)
    {
        CopyFloatMask(*params.m_ValueMask, *buffers.m_ValueMask);
        CopyFloatValuesMasked(*params.m_BaseValues, *buffers.m_Values, *params.m_ValueMask);
    }
}

void AnimationClipPlayable::NoClipAnimationPass(const EvaluationContext& context, const EvaluationParams& params,
                                                EvaluationBuffers& buffers) const
{
    // With defaults being written, a node without a clip contributes nothing: an empty mask and
    // untouched values.
    if (m_WriteDefaults)
    {
        ClearValueArrayMask(*buffers.m_ValueMask);
        return;
    }
    // The order matters: everything is flagged first, then the root transform is taken out, and
    // last the float flags are replaced by those of the given mask. In another order the general
    // setting would undo the special ones.
    SetValueArrayMask(*buffers.m_ValueMask, true);
    ClearTransformMask(context.RootIndices(), *buffers.m_ValueMask);
    if (params.m_ValueMask != nullptr)
        CopyFloatMask(*params.m_ValueMask, *buffers.m_ValueMask);
    // Copies under the finished mask, so the root values that NoClipRootPass wrote are not
    // overwritten.
    if (params.m_BaseValues != nullptr)
        CopyValueArrayMasked(*params.m_BaseValues, *buffers.m_Values, *buffers.m_ValueMask);
}

namespace
{
// How much one call of CorrectValues covers. The root has a short path of its own that needs no
// temporary arrays; the other two both project all curves and differ in the kernels applied at the
// end.
enum class Correction
{
    kRoot,
    kFloats,
    kAll,
};

// Generic root motion: the root motion node's start and stop values re-expressed relative to
// the motion at the clip's start and stop, so the loop correction does not undo the motion.
void ExpressRootNodeUnderMotion(const EvaluationContext& context, const MotionOutput& motion, ValueArray& start, ValueArray& stop,
                                memory::Allocator& scratch)
{
    const AvatarConstant* avatar = context.m_Avatar;
    // Without a motion node or the skeleton's value indices, start and stop stay as they were
    // projected.
    if (avatar == nullptr || avatar->m_MotionNodeIndex == -1 || context.m_SkeletonValueIndices == nullptr)
        return;
    const skeleton::Skeleton* motionSkeleton = avatar->m_MotionSkeleton.Get();
    if (motionSkeleton == nullptr)
        return;
    // Working space for the computation. Both poses go back to the allocator below, also when only
    // one of them could be created and nothing was computed.
    skeleton::SkeletonPose* local = skeleton::CreatePose(*motionSkeleton, scratch);
    skeleton::SkeletonPose* global = skeleton::CreatePose(*motionSkeleton, scratch);
    if (local != nullptr && global != nullptr)
    {
        // Each end of the clip is paired with the motion at that same end. Using one motion
        // transform for both would leave the travelled distance in the difference that the loop
        // correction spreads over the cycle.
        ComputeRootNodeTransforms(*avatar, context.m_SkeletonValueIndices, motion.m_MotionStartX, start, *local, *global);
        ComputeRootNodeTransforms(*avatar, context.m_SkeletonValueIndices, motion.m_MotionStopX, stop, *local, *global);
    }
    skeleton::DestroyPose(local, scratch);
    skeleton::DestroyPose(global, scratch);
}

// Additive layers measure the clip against its reference values; looping clips with loop
// blending are pulled towards a seamless loop by the start-to-stop difference over the cycle.
void CorrectValues(Correction which, const ClipMuscleConstant& constant, const ClipBindingEntry& bindings, const EvaluationContext& context,
                   EvaluationBuffers& buffers, float cycleTime, bool additive)
{
    const bool loopPose = constant.m_LoopTime && constant.m_LoopBlend;
    // A clip that is neither additive nor blends its loop needs no correction and leaves before
    // anything is allocated.
    if (!additive && !loopPose)
        return;
    ValueArray& values = *buffers.m_Values;
    const ValueArrayMask& mask = *buffers.m_ValueMask;
    // The root needs just three transforms, which are read straight from the clip's deltas.
    if (which == Correction::kRoot)
    {
        const TransformIndices root = context.RootIndices();
        math::xform start, stop, reference;
        GetRootDeltaTransforms(root.position, root.rotation, root.scale, constant, GetTransformCurveMap(bindings), mask, start, stop, reference);
        if (additive)
            TransformSubtract(root, reference, values);
        if (loopPose)
            TransformAddDelta(root, start, stop, values, cycleTime);
        return;
    }

    // The start, stop and reference of every curve projected through the bindings.
    const uint32_t curves = GetClipCurveCount(constant);
    memory::KinetorAllocator scratch(kMemTempJobAlloc);
    // One block holds three arrays back to back: with 5 curves the starts are at 0 to 4, the stops
    // at 5 to 9 and the references at 10 to 14. The 4 extra bytes keep the size above zero for a
    // clip without curves.
    float* perCurve = static_cast<float*>(scratch.Allocate(sizeof(float) * 3 * size_t(curves) + 4, 4));
    ValueArray* projected[3] = {CreateValueArray(context.m_ValueConstant, scratch), CreateValueArray(context.m_ValueConstant, scratch),
                                CreateValueArray(context.m_ValueConstant, scratch)};
    ValueArrayMask* animated = CreateValueArrayMask(context.m_ValueConstant, scratch);
    // If any allocation failed, the values stay uncorrected, and the clean-up at the end still
    // releases those that succeeded.
    if (perCurve != nullptr && projected[0] != nullptr && projected[1] != nullptr && projected[2] != nullptr && animated != nullptr)
    {
        const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
        const float* pose = constant.m_ValueArrayReferencePose.Get();
        const bool hasReference = pose != nullptr && constant.m_ValueArrayReferencePoseCount != 0;
        for (uint32_t c = 0; c < curves; ++c)
        {
            const bool inDeltas = deltas != nullptr && c < constant.m_ValueArrayDeltaCount;
            perCurve[c] = inDeltas ? deltas[c].m_Start : 0.0f;
            perCurve[curves + c] = inDeltas ? deltas[c].m_Stop : 0.0f;
            // A curve without an entry in the reference pose is measured against its own start
            // value, which is why the start has to be stored first.
            perCurve[2 * curves + c] = hasReference && c < constant.m_ValueArrayReferencePoseCount ? pose[c] : perCurve[c];
        }
        for (int k = 0; k < 3; ++k)
        {
            // Cleared for each round and projected with unboundMask false, so only values driven
            // by a curve are flagged. The current values serve as the defaults merely to fill the
            // other entries, which the mask then keeps out of the arithmetic.
            ClearValueArrayMask(*animated);
            ProjectClipValues(values, perCurve + size_t(k) * curves, bindings, context.m_ReferenceStride, *projected[k], *animated, false,
                              nullptr);
        }
        // Leaves only values that were written this frame and also have a curve. Defaults and base
        // values must not be shifted by a clip that does not animate them.
        AndValueArrayMask(mask, *animated);
        // A clip that is not additive got this far only because its loop is blended, so start and
        // stop are about to be used and can be adjusted here.
        if (which == Correction::kAll && !additive && context.m_HasRootMotion && buffers.m_Motion != nullptr)
            ExpressRootNodeUnderMotion(context, *buffers.m_Motion, *projected[0], *projected[1], scratch);
        // The reference is subtracted before the loop difference is added, in both branches. A
        // clip can need both steps, since additive use and loop blending are independent.
        if (which == Correction::kFloats)
        {
            if (additive)
                FloatValuesSubtract(*projected[2], *animated, values);
            if (loopPose)
                FloatValuesAddDelta(*projected[0], *projected[1], *animated, values, cycleTime);
        }
        else
        {
            if (additive)
                ValueArraySubtract(*projected[2], *animated, values);
            if (loopPose)
                ValueArrayAddDelta(*projected[0], *projected[1], *animated, values, cycleTime);
        }
    }
    for (ValueArray* array : projected)
        DestroyValueArray(array, scratch);
    DestroyValueArrayMask(animated, scratch);
    if (perCurve != nullptr)
        scratch.Deallocate(perCurve);
}

// The three passes that correct values: the root values, the floats, and every value.
void CorrectRootValues(const ClipMuscleConstant& constant, const ClipBindingEntry& bindings, const EvaluationContext& context,
                       EvaluationBuffers& buffers, float cycleTime, bool additive)
{
    CorrectValues(Correction::kRoot, constant, bindings, context, buffers, cycleTime, additive);
}

void CorrectFloatValues(const ClipMuscleConstant& constant, const ClipBindingEntry& bindings, const EvaluationContext& context,
                        EvaluationBuffers& buffers, float cycleTime, bool additive)
{
    CorrectValues(Correction::kFloats, constant, bindings, context, buffers, cycleTime, additive);
}

void CorrectAllValues(const ClipMuscleConstant& constant, const ClipBindingEntry& bindings, const EvaluationContext& context,
                      EvaluationBuffers& buffers, float cycleTime, bool additive)
{
    CorrectValues(Correction::kAll, constant, bindings, context, buffers, cycleTime, additive);
}
} // namespace

// First pass of a frame. It samples the clip and leaves the sample, m_CycleTime and m_ClipSampled
// for ProcessAnimation, besides writing motion, root values and, when asked, the floats.
// m_RootMotionDone is set only on the last line, so after one of the no-clip returns
// ProcessAnimation runs this pass again.
void AnimationClipPlayable::ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    EvaluationBuffers* buffers = output.m_Buffers;
    if (buffers == nullptr)
        return;
    const bool motionOrHuman = context.HasMotionOrHuman() && buffers->m_Motion != nullptr;
    // Only raised here, so what the buffers already reported is kept.
    buffers->m_HasMotion = buffers->m_HasMotion || m_HasMotionCurves;
    const ClipMuscleConstant* constant = m_Memory.m_Constant;
    if (constant == nullptr)
    {
        NoClipRootPass(context, params, *buffers);
        return;
    }

    ClipMuscleInput input;
    FillClipInput(context, input);
    ClipSampleBuffer* previous = motionOrHuman ? m_PreviousSamples : nullptr;
    bool previousSampled = true;
    // The previous time is sampled first and its cycle time is dropped. Corrections use the cycle
    // time of the current sample alone.
    if (previous != nullptr)
        EvaluateClipAt(*constant, input, *m_Memory.m_Cache, *previous, input.m_PreviousTime, previousSampled);
    m_CycleTime = EvaluateClipAt(*constant, input, *m_Memory.m_Cache, *m_Memory.m_Buffer, input.m_Time, m_ClipSampled);
    // Motion needs both ends of the step, so a failure at either time makes the whole frame count
    // as not sampled.
    m_ClipSampled = m_ClipSampled && previousSampled;
    if (!m_ClipSampled)
    {
        // The buffers hold no sample of this frame: the no-clip pass, rather than projecting
        // stale or zero values.
        NoClipRootPass(context, params, *buffers);
        return;
    }

    const bool values = context.m_HasRootValues || params.m_EvaluateValues;
    if (values)
    {
        // The source for values without a curve, with the later choice winning: the context's
        // defaults, then the override, then the base values for a clip that is not additive and
        // does not write defaults.
        const ValueArray* defaults = params.m_DefaultValuesOverride != nullptr ? params.m_DefaultValuesOverride : context.m_DefaultValues;
        if (!params.m_Additive && !m_WriteDefaults && params.m_BaseValues != nullptr)
            defaults = params.m_BaseValues;
        // Needed because the projection leaves the flags of unselected floats alone; old ones
        // would otherwise pass for values of this frame.
        ClearValueArrayMask(*buffers->m_ValueMask);
        if (defaults != nullptr)
        {
            // With m_WriteDefaults off, a root value without a curve is flagged as well, so that
            // the base value chosen above counts as written.
            ProjectRootValues(context.m_RootPositionIndex, context.m_RootRotationIndex, context.m_RootScaleIndex, *defaults,
                              m_Memory.m_Buffer->m_Values, GetTransformCurveMap(*m_Memory.m_Bindings), *buffers->m_Values,
                              *buffers->m_ValueMask, !m_WriteDefaults);
            if (params.m_EvaluateValues)
                ProjectFloatValues(*defaults, m_Memory.m_Buffer->m_Values, *m_Memory.m_Bindings, *buffers->m_Values, *buffers->m_ValueMask,
                                   !m_WriteDefaults, params.m_ValueMask);
        }
    }

    if (motionOrHuman)
    {
        MotionOutput& motion = *buffers->m_Motion;
        // Without a buffer for the previous time, the current sample stands for both ends of the
        // step.
        EvaluateClipMotion(*constant, input, previous != nullptr ? *previous : *m_Memory.m_Buffer, *m_Memory.m_Buffer, motion, context.m_IsHuman);
        if (params.m_AvatarInput == nullptr || !params.m_AvatarInput->m_LinearVelocityBlending)
        {
            // Without linear velocity blending the velocities are turned into the movement of the
            // step: a velocity of 2 over a delta time of 0.5 becomes 1.
            motion.m_Velocity = motion.m_Velocity * motion.m_DeltaTime;
            motion.m_AngularVelocity = motion.m_AngularVelocity * motion.m_DeltaTime;
        }
        const int32_t gravity = context.m_GravityFloatIndex;
        const ValueArrayMask& mask = *buffers->m_ValueMask;
        // A gravity float counts only if it was written this frame, and it is read before the
        // corrections below change the floats. Otherwise a human avatar or one with a motion node
        // gets 1 or 0 from m_LoopBlendPositionY, and any other gets 1.
        if (gravity >= 0 && params.m_EvaluateValues && uint32_t(gravity) < mask.m_FloatCount && mask.m_FloatValues.Get()[gravity])
            motion.m_GravityWeight = buffers->m_Values->m_FloatValues.Get()[gravity];
        else if (context.m_IsHuman || (context.m_Avatar != nullptr && context.m_Avatar->m_MotionNodeIndex != -1))
            motion.m_GravityWeight = constant->m_LoopBlendPositionY ? 1.0f : 0.0f;
        else
            motion.m_GravityWeight = 1.0f;
        if (params.m_Additive)
            ResetMotionOutputKeepRoot(motion);
    }

    if (values)
    {
        CorrectRootValues(*constant, *m_Memory.m_Bindings, context, *buffers, m_CycleTime, params.m_Additive);
        if (params.m_EvaluateValues)
            CorrectFloatValues(*constant, *m_Memory.m_Bindings, context, *buffers, m_CycleTime, params.m_Additive);
    }
    // Kept in the node's own memory, from where ProcessAnimation copies it into the buffers it is
    // given.
    if (motionOrHuman && m_Memory.m_Motion != nullptr)
        CopyMotionOutput(*m_Memory.m_Motion, *buffers->m_Motion, context.m_HasRootMotion, context.m_IsHuman, human::FullHumanPoseMask());
    if (params.m_AvatarInput != nullptr && params.m_AvatarInput->m_TargetIndex != -1)
        EvaluateMatchTarget(context, params, *buffers);
    m_RootMotionDone = true;
}

// Finds the transform the clip reaches at the target time and stores it relative to this frame's
// motion transform. It samples with a cloned cache and a buffer of its own, because
// ProcessAnimation still needs the node's sample of the current time.
void AnimationClipPlayable::EvaluateMatchTarget(const EvaluationContext& context, const EvaluationParams& params, EvaluationBuffers& buffers)
{
    const ClipMuscleConstant* constant = m_Memory.m_Constant;
    AvatarInput* avatarInput = params.m_AvatarInput;
    if (constant == nullptr || !context.HasMotionOrHuman() || buffers.m_Motion == nullptr || avatarInput == nullptr ||
        avatarInput->m_TargetIndex == -1)
        return;
    memory::KinetorAllocator scratch(kMemTempJobAlloc);
    ClipSamplingCache* cache = CloneClipSamplingCache(*m_Memory.m_Cache, scratch);
    ClipSampleBuffer* sample = CreateClipSampleBuffer(*constant->m_Clip.Get(), scratch);
    ClipMuscleInput input;
    bool sampled = false;
    if (cache != nullptr && sample != nullptr)
    {
        FillClipInput(context, input);
        input.m_Time = avatarInput->m_TargetTime;
        // Both times are the same: one pose is wanted and no movement, so a single sample can
        // serve as both ends below.
        input.m_PreviousTime = avatarInput->m_TargetTime;
        input.m_AccumulateLoops = true;
        EvaluateClipAt(*constant, input, *cache, *sample, input.m_Time, sampled);
    }
    // Without a sample of the target time the extra transform keeps what it was.
    if (sampled)
    {
        MotionOutput target;
        EvaluateClipMotion(*constant, input, *sample, *sample, target, context.m_IsHuman);
        math::xform extra = target.m_MotionX;
        const int32_t selector = avatarInput->m_TargetIndex;
        // For a human, selectors 1 to 5 refine the target: 1 takes the root of the pose, and 2 to
        // 5 take goals 0 to 3, so selector 4 reads m_GoalArray[2]. Any other selector uses the
        // motion transform alone.
        if (context.m_IsHuman && selector >= 1 && selector <= 5)
        {
            human::HumanPose pose;
            human::InitHumanPose(pose);
            EvaluateClipHumanPose(*constant, input, *sample, target, pose);
            extra = math::XformMul(extra, selector == 1 ? pose.m_RootX : pose.m_GoalArray[selector - 2].m_X);
        }
        // Multiplying by the inverse of the current motion transform makes the result a relative
        // one, so combining it with m_MotionX gives the target transform again.
        buffers.m_Motion->m_ExtraX = math::XformInvMul(buffers.m_Motion->m_MotionX, extra);
    }
    DestroyClipSamplingCache(cache, scratch);
    DestroyClipSampleBuffer(sample, scratch);
}

// Second pass of a frame. It projects every value from the sample taken by the root pass, and runs
// that pass itself if it has not been completed. Clearing m_RootMotionDone at the end makes the
// next frame sample anew.
void AnimationClipPlayable::ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    EvaluationBuffers* buffers = output.m_Buffers;
    if (buffers == nullptr)
        return;
    if (!m_RootMotionDone)
        ProcessRootMotion(context, params, output);
    // A clip that could not be sampled this frame plays as no clip.
    const ClipMuscleConstant* constant = m_ClipSampled ? m_Memory.m_Constant : nullptr;
    ClipMuscleInput input;
    if (constant == nullptr)
    {
        NoClipAnimationPass(context, params, *buffers);
    }
    else
    {
        // Brings back the motion saved by the root pass. The two flags choose the part: root
        // motion here, the human part in the later call.
        if (context.m_HasRootMotion && m_Memory.m_Motion != nullptr && buffers->m_Motion != nullptr)
            CopyMotionOutput(*buffers->m_Motion, *m_Memory.m_Motion, true, false, human::FullHumanPoseMask());
        const ValueArray* defaults = context.m_DefaultValues;
        if (!params.m_Additive && !m_WriteDefaults && params.m_BaseValues != nullptr)
            defaults = params.m_BaseValues;
        // The floats are projected afresh over what the root pass left, so CorrectAllValues starts
        // from plain samples and does not correct them a second time.
        if (defaults != nullptr)
            ProjectClipValues(*defaults, m_Memory.m_Buffer->m_Values, *m_Memory.m_Bindings, context.m_ReferenceStride, *buffers->m_Values,
                              *buffers->m_ValueMask, !m_WriteDefaults, nullptr, m_FloatRuns);
        CorrectAllValues(*constant, *m_Memory.m_Bindings, context, *buffers, m_CycleTime, params.m_Additive);
    }
    if (context.m_IsHuman)
    {
        output.m_FootIK = output.m_FootIK || m_FootIK;
        buffers->m_HumanValid = buffers->m_HumanValid || m_HumanClip;
        if (constant == nullptr)
        {
            ClearEvaluationMotion(*buffers);
            ClearEvaluationHuman(*buffers);
        }
        else if (m_Memory.m_Motion != nullptr && buffers->m_Motion != nullptr)
        {
            // The human part has to be in place before the pose is evaluated into the same
            // buffers.
            CopyMotionOutput(*buffers->m_Motion, *m_Memory.m_Motion, false, true, human::FullHumanPoseMask());
            FillClipInput(context, input);
            EvaluateClipHumanPoseIntoBuffers(*constant, input, *m_Memory.m_Buffer, *buffers, params.m_Additive);
        }
    }
    m_RootMotionDone = false;
}

// Checks what the planned methods later take for granted: they use the constant, cache, buffer and
// runs without testing them. The counts must agree because the runs carry no bound of their own;
// their indices go straight into the values, flags and weights.
bool AnimationClipPlayable::FitsMixerPlan(const EvaluationBuffers& scratch, const ValueArrayWeight& weights) const
{
    const uint32_t count = scratch.m_Values->m_FloatCount;
    return m_Memory.m_Constant != nullptr && m_Memory.m_Cache != nullptr && m_Memory.m_Buffer != nullptr && m_FloatRuns != nullptr &&
           m_FloatRuns->m_ValueCount == count && weights.m_FloatCount == count;
}

// Both buffers are tested against the scratch's float count, since one walk indexes the two of
// them together.
bool AnimationClipPlayable::FitsPlannedSum(const EvaluationBuffers& scratch, const EvaluationBuffers& sum)
{
    const uint32_t count = scratch.m_Values->m_FloatCount;
    return HoldsPlannedFloats(scratch, count) && HoldsPlannedFloats(sum, count);
}

void AnimationClipPlayable::PlannedRootPass(EvaluationBuffers& scratch)
{
    // What ProcessRootMotion does with no values, motion or match target to make.
    scratch.m_HasMotion = scratch.m_HasMotion || m_HasMotionCurves;
    ClipMuscleInput input;
    // Only time, speed and cycle offset are filled in. No motion or human pose is derived from
    // this input, so the previous time and the mirroring are left out.
    input.m_Time = NormalizedTime();
    input.m_Speed = m_ClipSpeed;
    input.m_CycleOffset = m_CycleOffset;
    m_CycleTime = EvaluateClipAt(*m_Memory.m_Constant, input, *m_Memory.m_Cache, *m_Memory.m_Buffer, input.m_Time, m_ClipSampled);
    // Unsampled, the planned accumulation refuses and the animation pass runs the root pass
    // itself.
    m_RootMotionDone = m_ClipSampled;
}

// Null tells the caller not to use the planned form in this frame. Besides the missing root pass
// or defaults, a blended loop is refused, because it would need the correction step that the
// planned form does not have.
inline const ValueArray* AnimationClipPlayable::PlannedDefaults(const EvaluationContext& context, const EvaluationParams& params,
                                                                const float* sum) const
{
    // The plan saw the bindings, the buffers and the pass; what may change from frame to frame
    // is checked here. The defaults apart from the accumulation: the plain form reads them all
    // before it adds any.
    const ClipMuscleConstant* constant = m_Memory.m_Constant;
    const ValueArray* defaults =
        !params.m_Additive && !m_WriteDefaults && params.m_BaseValues != nullptr ? params.m_BaseValues : context.m_DefaultValues;
    if (!m_RootMotionDone || defaults == nullptr || (constant->m_LoopTime && constant->m_LoopBlend) || defaults->m_FloatValues.Get() == sum)
        return nullptr;
    return defaults;
}

bool AnimationClipPlayable::PlannedAccumulation(const EvaluationContext& context, const EvaluationParams& params, EvaluationBuffers& scratch,
                                                EvaluationBuffers& sum, ValueArrayWeight& weights, float w)
{
    float* into = sum.m_Values->m_FloatValues.Get();
    const ValueArray* defaults = PlannedDefaults(context, params, into);
    // Refused before anything is written, so the caller can still run the ordinary passes on
    // untouched buffers.
    if (defaults == nullptr)
        return false;
    const FloatAccumulation accumulation{into, sum.m_ValueMask->m_FloatValues.Get(), weights.m_FloatValues.Get(), w};
    ProjectFloatRuns(*m_FloatRuns, m_Memory.m_Buffer->m_Values, defaults->m_FloatValues.Get(), scratch.m_Values->m_FloatValues.Get(),
                     scratch.m_ValueMask->m_FloatValues.Get(), !m_WriteDefaults, &accumulation);
    // The same closing step as in ProcessAnimation: the sample is used up and the next frame must
    // take a new one.
    m_RootMotionDone = false;
    return true;
}

// Works in two loops. The first tests every input and writes nothing, so a refusal leaves the sum,
// the scratch and the clips' states as they were; the second adds the clips and can no longer
// fail.
bool AnimationClipPlayable::PlannedSumOfEveryValue(const PlannedInput* inputs, int32_t count, const EvaluationContext& context,
                                                   const EvaluationParams& params, EvaluationBuffers& scratch, EvaluationBuffers& sum,
                                                   const ValueArray* completionDefaults)
{
    float* into = sum.m_Values->m_FloatValues.Get();
    const float* projected = scratch.m_Values->m_FloatValues.Get();
    if (count == 0)
        return false;
    const float* fallbacks[kMostPlannedInputs];
    // Has to come before the first loop, which fills one entry of the fixed-size array for each
    // input.
    if (count > kMostPlannedInputs)
        return false;
    for (int32_t j = 0; j < count; ++j)
    {
        const AnimationClipPlayable& clip = *inputs[j].clip;
        // Each clip must write every float, either because it has curves for all of them or
        // because values without curves also count when m_WriteDefaults is off. Otherwise the
        // weight sum would differ from value to value and one total could not stand for all.
        if (!(clip.m_RunsAnimateEveryFloat || !clip.m_WriteDefaults))
            return false;
        // Only the last clip's projection is kept in the scratch, so none may read it.
        const ValueArray* defaults = clip.PlannedDefaults(context, params, into);
        fallbacks[j] = defaults != nullptr ? defaults->m_FloatValues.Get() : nullptr;
        if (defaults == nullptr || fallbacks[j] == projected)
            return false;
    }
    // The weighted-add rule with every value started by the first clip: 0 + w * x, then
    // value + w * x; the weight sum is the same for every value. Each clip's projection
    // writes every flag of the scratch and of the sum; the last one's values stay in the
    // scratch.
    ClearAllButFloats(*sum.m_ValueMask);
    const KeptProjection kept{scratch.m_Values->m_FloatValues.Get(), scratch.m_ValueMask->m_FloatValues.Get(), sum.m_ValueMask->m_FloatValues.Get()};
    float total = 0;
    // With weights 0.25 and 0.5 and samples 8 and 4, a value goes from 0 + 0.25 * 8 = 2 to 2 + 0.5
    // * 4 = 4 and the total is 0.75. A completion default of 4 then makes it 4 + 0.25 * 4 = 5.
    for (int32_t j = 0; j < count; ++j)
    {
        AnimationClipPlayable& clip = *inputs[j].clip;
        const float w = inputs[j].weight;
        AddFloatRuns(*clip.m_FloatRuns, clip.m_Memory.m_Buffer->m_Values, fallbacks[j], into, w, j == 0, j + 1 == count ? &kept : nullptr);
        total = (j == 0 ? 0.0f : total) + w;
        clip.m_RootMotionDone = false;
    }
    const uint32_t values = sum.m_Values->m_FloatCount;
    const float* completion = completionDefaults != nullptr ? completionDefaults->m_FloatValues.Get() : nullptr;
    // A total of 1 or more leaves no share for the defaults, and without completion values the sum
    // stays as accumulated.
    if (completion != nullptr && total < 1.0f)
        CompleteFloatsFrom(completion, into, values, total);
    return true;
}

void AnimationClipPlayable::AccumulateAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& scratch,
                                                EvaluationBuffers& sum, ValueArrayWeight& weights, float w)
{
    // The one-walk form stands for what ProcessAnimation does when that is only the float
    // projection: the root pass done, a clip, no motion, human pose or correction to make.
    EvaluationBuffers* buffers = scratch.m_Buffers;
    // The order of the tests matters: PlannedAccumulation uses pointers and counts that the two
    // checks before it establish. If any test fails nothing has been written, and the base class
    // does the work.
    if (buffers != nullptr && !context.HasMotionOrHuman() && !params.m_Additive && FitsMixerPlan(*buffers, weights) &&
        FitsPlannedSum(*buffers, sum) && PlannedAccumulation(context, params, *buffers, sum, weights, w))
        return;
    AnimationPlayable::AccumulateAnimation(context, params, scratch, sum, weights, w);
}

// Reports the stretch of clip time covered in this frame as a previous and a current time,
// together with the weight, speed and state that belong to it. Nothing is reported for a clip
// without events.
void AnimationClipPlayable::CollectClipEventInfos(dynamic_array<ClipEventInfo>& infos, float weight)
{
    const ClipMuscleConstant* constant = m_Clip != nullptr ? m_Clip->GetMuscleClip() : nullptr;
    // In state 0 the clip has not moved yet, so there is nothing to report. A weight of zero is
    // accepted only for a step that includes its start or is clamped to a transition.
    if (constant != nullptr && !m_Clip->GetEvents().empty() && m_EventState != 0 &&
        (weight > 0 || (m_EventFlags & (kEventIncludeStart | kEventClampToTransition)) != 0))
    {
        const float length = constant->m_StopTime - constant->m_StartTime;
        // A clip of zero length divides by 1, so its times stay finite.
        const float divisor = length == 0 ? 1.0f : length;
        float time, previous;
        // A negative previous parameter means that the playable's own time is used. The parameter
        // pair is taken as already measured in clip lengths and is not divided.
        if (m_TimeParameterPrevious >= 0)
        {
            previous = m_TimeParameterPrevious;
            time = m_TimeParameterCurrent;
        }
        else
        {
            time = float(GetTime()) / divisor;
            previous = m_PreviousTime / divisor;
        }
        float normalized;
        int32_t loops = 0, previousLoops = 0;
        // Decided from the current time and used for both conversions, so that both ends of the
        // step are wrapped by the same rule.
        const bool addOne = constant->m_LoopTime && time < 0;
        const float cycleOffset = constant->m_CycleOffset + m_CycleOffset;
        time = ComputeClipTime(constant->m_LoopTime, normalized, loops, addOne, time, constant->m_StartTime, constant->m_StopTime, cycleOffset,
                               m_ClipSpeed);
        previous = ComputeClipTime(constant->m_LoopTime, normalized, previousLoops, addOne, previous, constant->m_StartTime,
                                   constant->m_StopTime, cycleOffset, m_ClipSpeed);
        // Undoes the wrapping between the two ends so that the range runs in the direction of
        // play. In a clip from 0 to 2, a step from 1.8 to 0.3 with one more loop becomes 1.8 to
        // 0.3 + 2 * 1 = 2.3. The loop counts are subtracted in 64 bits, so the difference cannot
        // overflow.
        if (loops > previousLoops && m_ClipSpeed > 0)
            time += divisor * float(int64_t(loops) - previousLoops);
        else if (loops < previousLoops && m_ClipSpeed < 0)
            time -= divisor * float(int64_t(previousLoops) - loops);

        ClipEventInfo info;
        info.m_Clip = m_Clip;
        info.m_StateInfo = m_StateInfo;
        info.m_ClipInstanceID = m_Clip->GetInstanceID();
        info.m_Weight = weight;
        info.m_Speed = m_ClipSpeed * (m_StateMemory != nullptr ? m_StateInfo.m_SpeedMultiplier : 1.0f);
        info.m_EndInclusive = true;
        // Moves the previous time slightly against the direction of play, so an event exactly at
        // the start falls inside the range.
        if (m_EventFlags & kEventIncludeStart)
            previous += m_ClipSpeed >= 0 ? -1e-6f : 1e-6f;
        else if ((m_EventFlags & kEventClampToTransition) != 0 && constant->m_LoopTime && m_StateMemory != nullptr)
        {
            // A state left this frame fires nothing past the end of the transition that left it.
            int32_t startLoops = 0;
            const float start = m_StateMemory->m_TransitionStartTime;
            float end = ComputeClipTime(constant->m_LoopTime, normalized, startLoops, addOne, start, constant->m_StartTime, constant->m_StopTime,
                                        cycleOffset, m_ClipSpeed);
            // A transition starting on a whole loop wraps to 0, the beginning of the clip. In a
            // clip from 0 to 2 without an offset, a start of 1 is therefore counted as 0 + 2 = 2,
            // the end of the loop just played. A start of 0 is really the beginning and stays.
            if (normalized == 0 && start != 0)
                end += divisor;
            const float duration = m_StateMemory->m_TransitionDuration;
            // A fixed transition gives its duration in the clip's time unit, any other in clip
            // lengths: 0.25 in a clip of length 2 adds 0.5.
            end += m_StateMemory->m_FixedTransition ? duration : duration * divisor;
            // Removes rounding error next to the stop time, because the test for a whole number of
            // lengths below compares with exactly 0.
            if (std::fabs(end - constant->m_StopTime) <= 1e-6f)
                end = constant->m_StopTime;
            if (time >= end)
            {
                time = end;
                float whole = 0;
                // An end on a whole multiple of the length is also the start of the next loop, so
                // the range is marked as not including it.
                if (std::modf(end / divisor, &whole) == 0)
                    info.m_EndInclusive = false;
                // The clamped end may lie before the previous time. The range then shrinks to
                // nothing instead of running backwards.
                previous = std::min(previous, time);
            }
        }
        info.m_Time = time;
        info.m_PreviousTime = previous;
        infos.push_back(info);
    }
    AnimationPlayable::CollectClipEventInfos(infos, weight);
}
