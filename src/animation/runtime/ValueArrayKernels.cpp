/*
 * Does the element-wise arithmetic on value stores: weighted accumulation, completion with
 * defaults, layer blending, differences against a reference, and mask and copy operations. The
 * public functions unpack the records into pointer and count runs and pass them to one kernel per
 * kind, for the whole store, the floats alone or the elements of one transform. Accumulation
 * starts from a cleared output mask, adds the inputs one by one and ends with one completion,
 * which is also where rotations become unit length. In the arithmetic kernels the output's count
 * drives the loop, so the other operands must have at least as many elements.
 */
#include "animation/runtime/ValueArrayKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/runtime/Float4Math.h"
#include "animation/runtime/ValueLanes.h"

namespace kinetor
{
using math::float3;
using math::float4;

namespace
{
// A negative index means that the transform has no element of that kind.
inline bool Has(int32_t index) { return index >= 0; }

// One kind's arrays, or the one element a transform index names.
template<typename T>
struct Run
{
    // Borrowed from a store, which must outlive the run.
    T* values;
    uint32_t count;
};

template<typename T>
Run<T> All(const OffsetPtr<T>& values, uint32_t count)
{
    // A null array gives an empty run whatever its count field says, so a loop over the run's
    // count needs no null test.
    return Run<T>{values.Get(), values.IsNull() ? 0 : count};
}

template<typename T>
Run<T> One(const OffsetPtr<T>& values, uint32_t count, int32_t index)
{
    // A missing, negative or out of range index gives an empty run instead of an error, which
    // turns the operation on that element into a no-op.
    if (!Has(index) || values.IsNull() || uint32_t(index) >= count)
        return Run<T>{nullptr, 0};
    return Run<T>{values.Get() + index, 1};
}

// --- weighted add -------------------------------------------------------------------------
// The operands of one call are distinct arrays: the loops say so, so that the compiler
// keeps values in registers across the stores.
template<typename S>
void WeightedAddSlots(Run<S> in, Run<bool> inMask, Run<S> out, Run<bool> outMask, Run<float> weight, float w)
{
    // Adds one input, scaled by w, to the running sums and adds w to each element's total weight.
    const S* __restrict source = in.values;
    const bool* __restrict sourceMask = inMask.values;
    S* __restrict target = out.values;
    bool* __restrict targetMask = outMask.values;
    float* __restrict sum = weight.values;
    const uint32_t count = out.count;
    for (uint32_t i = 0; i < count; ++i)
    {
        // An input that did not write the element adds neither value nor weight. The total then
        // stays short of the full weight, and completion fills the gap from the defaults.
        if (!sourceMask[i])
            continue;
        S value = target[i];
        float total = sum[i];
        // The first write of an accumulation discards whatever the slot and its weight held, so
        // callers need to clear only the output mask, not values or weights. Inputs 2 at 0.25 and
        // 4 at 0.5 give 0.5, then 2.5, with a total weight of 0.75.
        if (!targetMask[i])
        {
            value = S{0, 0, 0, 0};
            total = 0;
            targetMask[i] = true;
        }
        sum[i] = total + w;
        target[i] = value + source[i] * w;
    }
}

// Sums quaternions component by component and leaves the result unnormalised; it is not a usable
// rotation until CompleteRotations has run.
void WeightedAddRotations(Run<float4> in, Run<bool> inMask, Run<float4> out, Run<bool> outMask, Run<float> weight, float w)
{
    const float4* __restrict source = in.values;
    const bool* __restrict sourceMask = inMask.values;
    float4* __restrict target = out.values;
    bool* __restrict targetMask = outMask.values;
    float* __restrict sum = weight.values;
    const uint32_t count = out.count;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!sourceMask[i])
            continue;
        float4 value = target[i];
        float total = sum[i];
        // Starting from zero makes the first dot product 0, so the first input keeps its own sign
        // and sets the side that later inputs are aligned to.
        if (!targetMask[i])
        {
            value = float4{0, 0, 0, 0};
            total = 0;
            targetMask[i] = true;
        }
        sum[i] = total + w;
        // q and -q are the same rotation, but summed as they are they would cancel. Identity at
        // 0.5 gives w = 0.5; adding (0, 0, 0, -1) at 0.5 has a negative dot product, so it is
        // added with -0.5 and w becomes 1.
        const float4 q = source[i];
        // Sign alignment as a multiplier: one dot product, no branch.
        const float sign = math::Dot4(q, value) < 0 ? -w : w;
        target[i] = value + q * sign;
    }
}

void WeightedAddFloats(Run<float> in, Run<bool> inMask, Run<float> out, Run<bool> outMask, Run<float> weight, float w)
{
    const float* __restrict source = in.values;
    const bool* __restrict sourceMask = inMask.values;
    float* __restrict target = out.values;
    bool* __restrict targetMask = outMask.values;
    float* __restrict sum = weight.values;
    const uint32_t count = out.count;
    uint32_t i = 0;
    const lanes::Floats wide = lanes::Splat(w);
    // Takes whole groups of kWidth while a full group still fits, so no load or store passes the
    // end of the arrays. With a width of 4 and 10 floats, the groups start at 0 and 4, and
    // elements 8 and 9 go through the loop below.
    for (; i + lanes::kWidth <= count; i += lanes::kWidth)
        lanes::WeightedAdd(target + i, targetMask + i, sum + i, lanes::Load(source + i), lanes::LoadFlags(sourceMask + i), wide);
    // The remainder, one element at a time. The source flag is tested here because WeightedAddOne
    // is not given it, while the wide form receives the flags as an argument.
    for (; i < count; ++i)
        if (sourceMask[i])
            lanes::WeightedAddOne(target[i], targetMask[i], sum[i], source[i], w);
}

// The input of the strictly largest weight wins; on a tie the earlier one stays.
void WeightedAddInts(Run<int32_t> in, Run<bool> inMask, Run<int32_t> out, Run<bool> outMask, Run<float> weight, float w)
{
    // Ints can't be mixed, so one input is picked. The weight array holds the largest weight seen
    // so far here, not a sum.
    for (uint32_t i = 0; i < out.count; ++i)
    {
        if (!inMask.values[i])
            continue;
        // Starting at -1 lets an input of weight 0 win the first comparison; starting at 0 would
        // leave the value at 0 in that case.
        if (!outMask.values[i])
        {
            out.values[i] = 0;
            weight.values[i] = -1;
            outMask.values[i] = true;
        }
        // Inputs 7 at 0.5, 9 at 0.5 and 3 at 0.75 give 7, still 7, then 3. The order of the calls
        // therefore decides ties.
        if (w > weight.values[i])
        {
            weight.values[i] = w;
            out.values[i] = in.values[i];
        }
    }
}

// --- completion ---------------------------------------------------------------------------
template<typename S>
void CompleteSlots(const S* __restrict defaults, Run<bool> mask, Run<float> weight, Run<S> out)
{
    // Without defaults the partial sums stay as accumulated; they are not scaled up to full
    // weight.
    if (defaults == nullptr)
        return;
    const bool* __restrict written = mask.values;
    const float* __restrict sum = weight.values;
    S* __restrict target = out.values;
    const uint32_t count = out.count;
    // Adds the default for the missing share of the weight: a sum of 2.5 at total weight 0.75 with
    // default 8 becomes 2.5 + 8 * 0.25 = 4.5. Elements nobody wrote are left alone, and so are
    // totals of 1 or more, which are not divided back down.
    for (uint32_t i = 0; i < count; ++i)
        if (written[i] && sum[i] < 1.0f)
            target[i] = target[i] + defaults[i] * (1.0f - sum[i]);
}

// The same rule as CompleteSlots, in groups of kWidth and then singly.
void CompleteFloats(const float* __restrict defaults, Run<bool> mask, Run<float> weight, Run<float> out)
{
    if (defaults == nullptr)
        return;
    const bool* __restrict written = mask.values;
    const float* __restrict sum = weight.values;
    float* __restrict target = out.values;
    const uint32_t count = out.count;
    uint32_t i = 0;
    const lanes::Floats one = lanes::Splat(1.0f);
    for (; i + lanes::kWidth <= count; i += lanes::kWidth)
    {
        const lanes::Floats total = lanes::Load(sum + i);
        // Marks the lanes that were written and fall short of full weight, the same test as in the
        // scalar loop below.
        const lanes::Flags shortfall = lanes::LoadFlags(written + i) & (total < one);
        const lanes::Floats value = lanes::Load(target + i);
        // The store writes the whole group, so Select has to put the old value back in the lanes
        // that need no completion.
        lanes::Store(target + i, lanes::Select(shortfall, value + (one - total) * lanes::Load(defaults + i), value));
    }
    for (; i < count; ++i)
        if (written[i] && sum[i] < 1.0f)
            target[i] += (1.0f - sum[i]) * defaults[i];
}

// Has no early exit for null defaults, unlike the other kinds, because written rotations still
// have to be normalised.
void CompleteRotations(const float4* __restrict defaults, Run<bool> mask, Run<float> weight, Run<float4> out)
{
    const bool* __restrict written = mask.values;
    const float* __restrict sum = weight.values;
    float4* __restrict target = out.values;
    const uint32_t count = out.count;
    for (uint32_t i = 0; i < count; ++i)
    {
        // An unwritten slot may hold anything, so it is neither completed nor normalised.
        if (!written[i])
            continue;
        float4 value = target[i];
        if (defaults != nullptr && sum[i] < 1.0f)
        {
            const float rest = 1.0f - sum[i];
            // The default is aligned in sign to the sum, as in the accumulation; otherwise a
            // default stored as -q would pull the result away from the rotation it stands for.
            value = value + defaults[i] * (math::Dot4(defaults[i], value) < 0 ? -rest : rest);
        }
        // Also divides out a total weight other than 1, since only the direction of the four
        // components matters for a rotation.
        target[i] = math::QuatNormalize(value);
    }
}

// --- layer blend --------------------------------------------------------------------------
template<typename S>
void BlendSlots(const S* defaults, Run<S> layer, Run<bool> layerMask, bool additive, Run<S> out, Run<bool> outMask, float w)
{
    // Puts one layer over the result so far. Elements the layer did not write keep both their
    // value and their mask flag.
    for (uint32_t i = 0; i < out.count; ++i)
    {
        if (!layerMask.values[i])
            continue;
        // The base is the result of the layers below, or the default if none of them wrote the
        // element. The stale content of an unwritten output slot is never read.
        const S base = outMask.values[i] ? out.values[i] : defaults[i];
        const S& in = layer.values[i];
        // With base 2, layer value 6 and w = 0.5, additive gives 2 + 3 = 5 and override gives 2 +
        // 4 * 0.5 = 4. At w of 1 or more, override takes the layer's value exactly, with no
        // rounding and no overshoot past it; additive has no such limit.
        if (additive)
            out.values[i] = base + in * w;
        else
            out.values[i] = w >= 1.0f ? in : base + (in - base) * w;
        // Set after the base was chosen, as that choice reads the flag. From now on the next layer
        // builds on this value instead of the default.
        outMask.values[i] = true;
    }
}

// The rotation form of BlendSlots, with the same choice of base and the same mask handling.
void BlendRotations(const float4* defaults, Run<float4> layer, Run<bool> layerMask, bool additive, Run<float4> out, Run<bool> outMask,
                    float w)
{
    for (uint32_t i = 0; i < out.count; ++i)
    {
        if (!layerMask.values[i])
            continue;
        const float4 base = outMask.values[i] ? out.values[i] : defaults[i];
        const float4& in = layer.values[i];
        // Additive multiplies the weighted layer rotation on the right of the base, which matches
        // the differences SubtractRotations makes. Override interpolates the components linearly
        // towards the aligned input and normalises, as a linear mix of unit quaternions is shorter
        // than unit length. At full weight the input is copied with the sign it has.
        if (additive)
            out.values[i] = math::QuatMul(base, math::QuatWeight(in, w));
        else
            out.values[i] = w >= 1.0f ? in : math::QuatNormalize(base + (math::QuatAlign(in, base) - base) * w);
        outMask.values[i] = true;
    }
}

// The defaults array is read without a null test for each element the layer wrote and the output
// had not, so it must cover the output's count.
void BlendFloats(const float* defaults, Run<float> layer, Run<bool> layerMask, bool additive, Run<float> out, Run<bool> outMask, float w)
{
    for (uint32_t i = 0; i < out.count; ++i)
    {
        if (!layerMask.values[i])
            continue;
        const float base = outMask.values[i] ? out.values[i] : defaults[i];
        const float in = layer.values[i];
        // Base 10, layer value 20 and w = 0.25 give 5 + 10 = 15 when additive and 5 + 7.5 = 12.5
        // when overriding.
        if (additive)
            out.values[i] = w * in + base;
        else
            out.values[i] = w >= 1.0f ? in : w * in + (1.0f - w) * base;
        outMask.values[i] = true;
    }
}

// An int takes the layer's value above half weight; otherwise it keeps its base and counts
// as not written by this blend.
void BlendInts(const int32_t* defaults, Run<int32_t> layer, Run<bool> layerMask, Run<int32_t> out, Run<bool> outMask, float w)
{
    for (uint32_t i = 0; i < out.count; ++i)
    {
        if (!layerMask.values[i])
            continue;
        // The comparison is strict, so a layer at exactly 0.5 does not replace the int.
        if (w > 0.5f)
        {
            out.values[i] = layer.values[i];
            outMask.values[i] = true;
        }
        else
        {
            // Reads the flag before the next line clears it; in the other order the value from the
            // layers below would be lost to the default.
            out.values[i] = outMask.values[i] ? out.values[i] : defaults[i];
            outMask.values[i] = false;
        }
    }
}

// --- subtract and delta -------------------------------------------------------------------
template<typename S>
void SubtractSlots(const S* reference, Run<bool> mask, Run<S> out)
{
    // Turns values into differences from the reference, in place. Scales are treated as plain
    // differences too, not as ratios: 1.5 against a reference of 1 becomes 0.5.
    for (uint32_t i = 0; i < out.count; ++i)
        if (mask.values[i])
            out.values[i] = out.values[i] - reference[i];
}

void SubtractFloats(const float* reference, Run<bool> mask, Run<float> out)
{
    for (uint32_t i = 0; i < out.count; ++i)
        if (mask.values[i])
            out.values[i] -= reference[i];
}

// The conjugate of the reference multiplied on the left gives the rotation from the reference to
// the value, so reference * result leads back to the value. The order of the factors matters:
// BlendRotations applies additive rotations on the right for the same reason.
void SubtractRotations(const float4* reference, Run<bool> mask, Run<float4> out)
{
    for (uint32_t i = 0; i < out.count; ++i)
        if (mask.values[i])
            out.values[i] = math::QuatNormalize(math::QuatMul(math::QuatConj(reference[i]), out.values[i]));
}

template<typename S>
void AddDeltaSlots(const S* a, const S* b, Run<bool> mask, Run<S> out, float w)
{
    // Moves the output by a share of the way from b to a: with a = 5, b = 3, w = 0.5 and an output
    // of 10 the result is 11. Equal a and b change nothing.
    for (uint32_t i = 0; i < out.count; ++i)
        if (mask.values[i])
            out.values[i] = out.values[i] + (a[i] - b[i]) * w;
}

// The output must already hold a meaningful value, as the delta is added to it and no default is
// consulted.
void AddDeltaFloats(const float* a, const float* b, Run<bool> mask, Run<float> out, float w)
{
    for (uint32_t i = 0; i < out.count; ++i)
        if (mask.values[i])
            out.values[i] += w * (a[i] - b[i]);
}

// Here a - b becomes the rotation that leads from b to a, conj(b) * a, which is weighted and
// applied on the right of the output.
void AddDeltaRotations(const float4* a, const float4* b, Run<bool> mask, Run<float4> out, float w)
{
    for (uint32_t i = 0; i < out.count; ++i)
        if (mask.values[i])
        {
            // Normalised before weighting so that drift in the length of a or b does not reach
            // QuatWeight.
            const float4 delta = math::QuatNormalize(math::QuatMul(math::QuatConj(b[i]), a[i]));
            out.values[i] = math::QuatNormalize(math::QuatMul(out.values[i], math::QuatWeight(delta, w)));
        }
}

// --- masks ------------------------------------------------------------------------------
template<typename Op>
void EachMaskArray(ValueArrayMask& destination, const ValueArrayMask* source, bool floatsOnly, Op op)
{
    // Kinds the mask holds none of are skipped (most masks hold floats alone).
    auto visit = [&](OffsetPtr<bool>& values, uint32_t count, OffsetPtr<bool> ValueArrayMask::*field) {
        // The member pointer picks the same kind from the source as from the destination. The
        // operation gets a null source pointer when there is no source mask or when it lacks that
        // kind, and an empty run when the destination's array is null, so operations must cope
        // with both. The source's count is not passed on: it must be at least the destination's.
        if (count != 0)
            op(All(values, count), source != nullptr ? (source->*field).Get() : nullptr);
    };
    if (!floatsOnly)
    {
        visit(destination.m_PositionValues, destination.m_PositionCount, &ValueArrayMask::m_PositionValues);
        visit(destination.m_QuaternionValues, destination.m_QuaternionCount, &ValueArrayMask::m_QuaternionValues);
        visit(destination.m_ScaleValues, destination.m_ScaleCount, &ValueArrayMask::m_ScaleValues);
    }
    visit(destination.m_FloatValues, destination.m_FloatCount, &ValueArrayMask::m_FloatValues);
    if (!floatsOnly)
        visit(destination.m_IntValues, destination.m_IntCount, &ValueArrayMask::m_IntValues);
}

template<typename T>
void CopyRun(const OffsetPtr<T>& source, uint32_t sourceCount, OffsetPtr<T>& destination, uint32_t destinationCount)
{
    // Copies the shorter of the two lengths: 5 elements into room for 3 copies 3, and 3 into room
    // for 5 leaves the last two as they were. A null array counts as length 0.
    const uint32_t count = std::min(source.IsNull() ? 0u : sourceCount, destination.IsNull() ? 0u : destinationCount);
    if (count != 0)
        std::memcpy(static_cast<void*>(destination.Get()), source.Get(), sizeof(T) * count);
}

template<typename T>
void CopyMaskedRun(const OffsetPtr<T>& source, OffsetPtr<T>& destination, uint32_t count, const OffsetPtr<bool>& flags)
{
    // Does nothing if values or flags are absent. The count passed in is the destination's, so
    // source and flags must reach that far.
    if (destination.IsNull() || source.IsNull() || flags.IsNull())
        return;
    const bool* mask = flags.Get();
    for (uint32_t i = 0; i < count; ++i)
        if (mask[i])
            destination.Get()[i] = source.Get()[i];
}

// Copies one element of the kind between two slots.
void CopyMappedElement(uint32_t type, const ValueArray& source, uint32_t sourceIndex, ValueArray& destination, uint32_t destinationIndex)
{
    // Tests both indices against their own array before the copy, so a bad index skips the
    // element.
    auto copy = [&](auto& from, uint32_t fromCount, auto& to, uint32_t toCount) {
        if (sourceIndex < fromCount && destinationIndex < toCount && !from.IsNull() && !to.IsNull())
            to.Get()[destinationIndex] = from.Get()[sourceIndex];
    };
    // The indices count within one kind, not within the whole value list, which is why the type
    // has to select the array first. Unknown types copy nothing.
    switch (type)
    {
        case kFloatType: copy(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount); break;
        case kInt32Type: copy(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount); break;
        case kBoolType:
        case kTriggerType: copy(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues, destination.m_BoolCount); break;
        case kPositionType:
            copy(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues, destination.m_PositionCount);
            break;
        case kQuaternionType:
            copy(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues, destination.m_QuaternionCount);
            break;
        case kScaleType: copy(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount); break;
        default: break;
    }
}
} // namespace


// ---- masks ---------------------------------------------------------------------------------
namespace
{
// The whole-mask and float-only kernels differ only in which runs they walk.
void SetMask(ValueArrayMask& mask, bool value, bool floatsOnly)
{
    // Flags are single bytes, so filling count bytes sets count flags.
    EachMaskArray(mask, nullptr, floatsOnly, [value](Run<bool> d, const bool*) {
        if (d.count != 0)
            std::memset(d.values, value ? 1 : 0, d.count);
    });
}
void CopyMask(const ValueArrayMask& source, ValueArrayMask& destination, bool floatsOnly)
{
    // A kind the source lacks leaves the destination's flags as they are instead of clearing them.
    EachMaskArray(destination, &source, floatsOnly, [](Run<bool> d, const bool* s) {
        if (d.count != 0 && s != nullptr)
            std::memcpy(d.values, s, d.count);
    });
}
void OrMask(const ValueArrayMask& source, ValueArrayMask& destination, bool floatsOnly)
{
    // Adds the source's flags to the destination's; a flag already set stays set.
    EachMaskArray(destination, &source, floatsOnly, [](Run<bool> d, const bool* s) {
        for (uint32_t i = 0; s != nullptr && i < d.count; ++i)
            d.values[i] = d.values[i] || s[i];
    });
}
} // namespace

void SetValueArrayMask(ValueArrayMask& mask, bool value) { SetMask(mask, value, false); }
void ClearValueArrayMask(ValueArrayMask& mask) { SetMask(mask, false, false); }
void CopyValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination) { CopyMask(source, destination, false); }
void OrValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination) { OrMask(source, destination, false); }
// Keeps a flag only if both masks have it. A kind without a source array is left unchanged, not
// cleared.
void AndValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    EachMaskArray(destination, &source, false, [](Run<bool> d, const bool* s) {
        for (uint32_t i = 0; s != nullptr && i < d.count; ++i)
            d.values[i] = d.values[i] && s[i];
    });
}
// Works in place, so calling it twice restores the mask.
void InvertValueArrayMask(ValueArrayMask& mask)
{
    EachMaskArray(mask, nullptr, false, [](Run<bool> d, const bool*) {
        for (uint32_t i = 0; i < d.count; ++i)
            d.values[i] = !d.values[i];
    });
}
// The float forms leave the flags of the other kinds untouched, whatever they hold.
void SetFloatMask(ValueArrayMask& mask, bool value) { SetMask(mask, value, true); }
void ClearFloatMask(ValueArrayMask& mask) { SetMask(mask, false, true); }
void CopyFloatMask(const ValueArrayMask& source, ValueArrayMask& destination) { CopyMask(source, destination, true); }
void OrFloatMask(const ValueArrayMask& source, ValueArrayMask& destination) { OrMask(source, destination, true); }

// ---- copies --------------------------------------------------------------------------------
void CopyValueArray(const ValueArray& s, ValueArray& d)
{
    // Copies each kind on its own, bools included, so stores of different shapes exchange what
    // both have room for.
    CopyRun(s.m_PositionValues, s.m_PositionCount, d.m_PositionValues, d.m_PositionCount);
    CopyRun(s.m_QuaternionValues, s.m_QuaternionCount, d.m_QuaternionValues, d.m_QuaternionCount);
    CopyRun(s.m_ScaleValues, s.m_ScaleCount, d.m_ScaleValues, d.m_ScaleCount);
    CopyRun(s.m_FloatValues, s.m_FloatCount, d.m_FloatValues, d.m_FloatCount);
    CopyRun(s.m_IntValues, s.m_IntCount, d.m_IntValues, d.m_IntCount);
    CopyRun(s.m_BoolValues, s.m_BoolCount, d.m_BoolValues, d.m_BoolCount);
}

void CopyFloatValues(const ValueArray& s, ValueArray& d)
{
    CopyRun(s.m_FloatValues, s.m_FloatCount, d.m_FloatValues, d.m_FloatCount);
}

// Bools and triggers are not copied, because a mask has no flags for them. Elements with a false
// flag keep the destination's value.
void CopyValueArrayMasked(const ValueArray& s, ValueArray& d, const ValueArrayMask& m)
{
    CopyMaskedRun(s.m_PositionValues, d.m_PositionValues, d.m_PositionCount, m.m_PositionValues);
    CopyMaskedRun(s.m_QuaternionValues, d.m_QuaternionValues, d.m_QuaternionCount, m.m_QuaternionValues);
    CopyMaskedRun(s.m_ScaleValues, d.m_ScaleValues, d.m_ScaleCount, m.m_ScaleValues);
    CopyMaskedRun(s.m_FloatValues, d.m_FloatValues, d.m_FloatCount, m.m_FloatValues);
    CopyMaskedRun(s.m_IntValues, d.m_IntValues, d.m_IntCount, m.m_IntValues);
}

void CopyFloatValuesMasked(const ValueArray& s, ValueArray& d, const ValueArrayMask& m)
{
    CopyMaskedRun(s.m_FloatValues, d.m_FloatValues, d.m_FloatCount, m.m_FloatValues);
}

// The map has one entry per destination value and names the source value to read. With the map {2,
// -1}, destination value 0 takes source value 2 and destination value 1 keeps what it has. One
// source value may feed several destinations.
void CopyMappedValuesByDestination(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                   const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant.m_ValueArray.Get();
    const ValueConstant* to = destinationConstant.m_ValueArray.Get();
    if (map == nullptr || from == nullptr || to == nullptr)
        return;
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        // The range tests come first, as from[j] is read only once j is known to be valid. The
        // types must be equal, so a bool does not map to a trigger although both live in the bool
        // array.
        if (j < 0 || uint32_t(j) >= sourceConstant.m_Count || from[j].m_Type != to[i].m_Type)
            continue;
        // Translates from positions in the value lists to positions within the kind's array.
        CopyMappedElement(to[i].m_Type, source, from[j].m_Index, destination, to[i].m_Index);
    }
}

// The reverse mapping: one entry per source value, naming the destination value to write. If two
// source values name the same destination, the later one wins.
void CopyMappedValuesBySource(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                              const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant.m_ValueArray.Get();
    const ValueConstant* to = destinationConstant.m_ValueArray.Get();
    if (map == nullptr || from == nullptr || to == nullptr)
        return;
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        // Checks j against the destination's count here, since the map now points that way.
        if (j < 0 || uint32_t(j) >= destinationConstant.m_Count || from[i].m_Type != to[j].m_Type)
            continue;
        CopyMappedElement(from[i].m_Type, source, from[i].m_Index, destination, to[j].m_Index);
    }
}

// Both stores are addressed with the same indices, so they must be laid out by the same constant.
// Each of the three kinds is copied only if both stores hold its element.
void CopyTransformValues(const TransformIndices& x, const ValueArray& s, ValueArray& d)
{
    auto copy = [](const auto& from, uint32_t fromCount, auto& to, uint32_t toCount, int32_t index) {
        auto a = One(from, fromCount, index);
        auto b = One(to, toCount, index);
        if (a.count != 0 && b.count != 0)
            *b.values = *a.values;
    };
    copy(s.m_PositionValues, s.m_PositionCount, d.m_PositionValues, d.m_PositionCount, x.position);
    copy(s.m_QuaternionValues, s.m_QuaternionCount, d.m_QuaternionValues, d.m_QuaternionCount, x.rotation);
    copy(s.m_ScaleValues, s.m_ScaleCount, d.m_ScaleValues, d.m_ScaleCount, x.scale);
}

void SetTransformMask(const TransformIndices& x, ValueArrayMask& m, bool value)
{
    // The runs in the list are copies, but their pointers lead into the mask, so the assignment
    // reaches the mask itself. Absent elements are skipped.
    for (Run<bool> r : {One(m.m_PositionValues, m.m_PositionCount, x.position), One(m.m_QuaternionValues, m.m_QuaternionCount, x.rotation),
                        One(m.m_ScaleValues, m.m_ScaleCount, x.scale)})
        if (r.count != 0)
            *r.values = value;
}

void ClearTransformMask(const TransformIndices& x, ValueArrayMask& m) { SetTransformMask(x, m, false); }

void CopyTransformMask(const TransformIndices& x, const ValueArrayMask& s, ValueArrayMask& d)
{
    // Overwrites the destination flag with the source's, false as well as true; a flag missing on
    // either side leaves the destination alone.
    auto copy = [](const OffsetPtr<bool>& from, uint32_t fromCount, OffsetPtr<bool>& to, uint32_t toCount, int32_t index) {
        Run<bool> a = One(from, fromCount, index);
        Run<bool> b = One(to, toCount, index);
        if (a.count != 0 && b.count != 0)
            *b.values = *a.values;
    };
    copy(s.m_PositionValues, s.m_PositionCount, d.m_PositionValues, d.m_PositionCount, x.position);
    copy(s.m_QuaternionValues, s.m_QuaternionCount, d.m_QuaternionValues, d.m_QuaternionCount, x.rotation);
    copy(s.m_ScaleValues, s.m_ScaleCount, d.m_ScaleValues, d.m_ScaleCount, x.scale);
}

// ---- weighted add --------------------------------------------------------------------------
namespace
{
// The float members of the whole-array kernels, in line there (the public float kernels are
// not, being exported).
void AddFloatValues(const ValueArray& in, const ValueArrayMask& im, ValueArray& out, ValueArrayMask& om, ValueArrayWeight& wt, float w)
{
    WeightedAddFloats(All(in.m_FloatValues, in.m_FloatCount), All(im.m_FloatValues, im.m_FloatCount),
                      All(out.m_FloatValues, out.m_FloatCount), All(om.m_FloatValues, om.m_FloatCount),
                      All(wt.m_FloatValues, wt.m_FloatCount), w);
}

// Null defaults are passed on as a null array, which CompleteFloats treats as nothing to do.
void CompleteFloatValues(const ValueArray* defaults, const ValueArrayMask& m, const ValueArrayWeight& wt, ValueArray& out)
{
    CompleteFloats(defaults != nullptr ? defaults->m_FloatValues.Get() : nullptr, All(m.m_FloatValues, m.m_FloatCount),
                   All(wt.m_FloatValues, wt.m_FloatCount), All(out.m_FloatValues, out.m_FloatCount));
}
} // namespace

void FloatValuesWeightedAdd(const ValueArray& in, const ValueArrayMask& im, ValueArray& out, ValueArrayMask& om, ValueArrayWeight& wt,
                            float w)
{
    AddFloatValues(in, im, out, om, wt, w);
}

// Runs the same kernels as the whole-store form on runs of length one.
void TransformWeightedAdd(const TransformIndices& x, const ValueArray& in, const ValueArrayMask& im, ValueArray& out, ValueArrayMask& om,
                          ValueArrayWeight& wt, float w)
{
    // Only the output's run is tested. Its count drives the kernel, so input, masks and weights
    // must hold an element at the same index whenever the output does.
    const Run<float3> outPositions = One(out.m_PositionValues, out.m_PositionCount, x.position);
    if (outPositions.count != 0)
        WeightedAddSlots(One(in.m_PositionValues, in.m_PositionCount, x.position), One(im.m_PositionValues, im.m_PositionCount, x.position),
                         outPositions, One(om.m_PositionValues, om.m_PositionCount, x.position),
                         One(wt.m_PositionValues, wt.m_PositionCount, x.position), w);
    const Run<float4> outRotations = One(out.m_QuaternionValues, out.m_QuaternionCount, x.rotation);
    if (outRotations.count != 0)
        WeightedAddRotations(One(in.m_QuaternionValues, in.m_QuaternionCount, x.rotation),
                             One(im.m_QuaternionValues, im.m_QuaternionCount, x.rotation), outRotations,
                             One(om.m_QuaternionValues, om.m_QuaternionCount, x.rotation),
                             One(wt.m_QuaternionValues, wt.m_QuaternionCount, x.rotation), w);
    const Run<float3> outScales = One(out.m_ScaleValues, out.m_ScaleCount, x.scale);
    if (outScales.count != 0)
        WeightedAddSlots(One(in.m_ScaleValues, in.m_ScaleCount, x.scale), One(im.m_ScaleValues, im.m_ScaleCount, x.scale), outScales,
                         One(om.m_ScaleValues, om.m_ScaleCount, x.scale), One(wt.m_ScaleValues, wt.m_ScaleCount, x.scale), w);
}

void ValueArrayWeightedAdd(const ValueArray& in, const ValueArrayMask& im, ValueArray& out, ValueArrayMask& om, ValueArrayWeight& wt,
                           float w)
{
    // Each kind only when the output holds some (most arrays hold floats alone).
    if (out.m_PositionCount != 0)
        WeightedAddSlots(All(in.m_PositionValues, in.m_PositionCount), All(im.m_PositionValues, im.m_PositionCount),
                         All(out.m_PositionValues, out.m_PositionCount), All(om.m_PositionValues, om.m_PositionCount),
                         All(wt.m_PositionValues, wt.m_PositionCount), w);
    if (out.m_QuaternionCount != 0)
        WeightedAddRotations(All(in.m_QuaternionValues, in.m_QuaternionCount), All(im.m_QuaternionValues, im.m_QuaternionCount),
                             All(out.m_QuaternionValues, out.m_QuaternionCount), All(om.m_QuaternionValues, om.m_QuaternionCount),
                             All(wt.m_QuaternionValues, wt.m_QuaternionCount), w);
    if (out.m_ScaleCount != 0)
        WeightedAddSlots(All(in.m_ScaleValues, in.m_ScaleCount), All(im.m_ScaleValues, im.m_ScaleCount),
                         All(out.m_ScaleValues, out.m_ScaleCount), All(om.m_ScaleValues, om.m_ScaleCount),
                         All(wt.m_ScaleValues, wt.m_ScaleCount), w);
    if (out.m_FloatCount != 0)
        AddFloatValues(in, im, out, om, wt, w);
    // Ints use the weight array differently from the other kinds, as a maximum instead of a sum.
    if (out.m_IntCount != 0)
        WeightedAddInts(All(in.m_IntValues, in.m_IntCount), All(im.m_IntValues, im.m_IntCount), All(out.m_IntValues, out.m_IntCount),
                        All(om.m_IntValues, om.m_IntCount), All(wt.m_IntValues, wt.m_IntCount), w);
}

// ---- completion ----------------------------------------------------------------------------
void FloatValuesCompleteWithDefaults(const ValueArray* defaults, const ValueArrayMask& m, const ValueArrayWeight& wt, ValueArray& out)
{
    CompleteFloatValues(defaults, m, wt, out);
}

// The defaults pointer is moved to the transform's element so that index 0 means the same element
// in all operands. That arithmetic happens only after One has accepted the index, so a missing
// index of -1 is never added to the pointer.
void TransformCompleteWithDefaults(const TransformIndices& x, const ValueArray* defaults, const ValueArrayMask& m,
                                   const ValueArrayWeight& wt, ValueArray& out)
{
    const Run<float3> positions = One(out.m_PositionValues, out.m_PositionCount, x.position);
    if (positions.count != 0)
        CompleteSlots(defaults != nullptr ? defaults->m_PositionValues.Get() + x.position : nullptr,
                      One(m.m_PositionValues, m.m_PositionCount, x.position), One(wt.m_PositionValues, wt.m_PositionCount, x.position),
                      positions);
    const Run<float4> rotations = One(out.m_QuaternionValues, out.m_QuaternionCount, x.rotation);
    // Called with null defaults too, because the rotation still needs its normalisation.
    if (rotations.count != 0)
        CompleteRotations(defaults != nullptr ? defaults->m_QuaternionValues.Get() + x.rotation : nullptr,
                          One(m.m_QuaternionValues, m.m_QuaternionCount, x.rotation),
                          One(wt.m_QuaternionValues, wt.m_QuaternionCount, x.rotation), rotations);
    const Run<float3> scales = One(out.m_ScaleValues, out.m_ScaleCount, x.scale);
    if (scales.count != 0)
        CompleteSlots(defaults != nullptr ? defaults->m_ScaleValues.Get() + x.scale : nullptr, One(m.m_ScaleValues, m.m_ScaleCount, x.scale),
                      One(wt.m_ScaleValues, wt.m_ScaleCount, x.scale), scales);
}

// To be called once, after the last weighted add: the weights are not updated, so a second call
// would add the defaults' share again. Ints are left out because the chosen one is already a full
// value.
void ValueArrayCompleteWithDefaults(const ValueArray* defaults, const ValueArrayMask& m, const ValueArrayWeight& wt, ValueArray& out)
{
    if (out.m_PositionCount != 0)
        CompleteSlots(defaults != nullptr ? defaults->m_PositionValues.Get() : nullptr, All(m.m_PositionValues, m.m_PositionCount),
                      All(wt.m_PositionValues, wt.m_PositionCount), All(out.m_PositionValues, out.m_PositionCount));
    if (out.m_QuaternionCount != 0)
        CompleteRotations(defaults != nullptr ? defaults->m_QuaternionValues.Get() : nullptr, All(m.m_QuaternionValues, m.m_QuaternionCount),
                          All(wt.m_QuaternionValues, wt.m_QuaternionCount), All(out.m_QuaternionValues, out.m_QuaternionCount));
    if (out.m_ScaleCount != 0)
        CompleteSlots(defaults != nullptr ? defaults->m_ScaleValues.Get() : nullptr, All(m.m_ScaleValues, m.m_ScaleCount),
                      All(wt.m_ScaleValues, wt.m_ScaleCount), All(out.m_ScaleValues, out.m_ScaleCount));
    if (out.m_FloatCount != 0)
        CompleteFloatValues(defaults, m, wt, out);
}

// ---- layer blend ---------------------------------------------------------------------------
void FloatValuesLayerBlend(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& lm, bool additive, ValueArray& out,
                           ValueArrayMask& om, float w)
{
    BlendFloats(defaults.m_FloatValues.Get(), All(layer.m_FloatValues, layer.m_FloatCount), All(lm.m_FloatValues, lm.m_FloatCount), additive,
                All(out.m_FloatValues, out.m_FloatCount), All(om.m_FloatValues, om.m_FloatCount), w);
}

void TransformLayerBlend(const TransformIndices& x, const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& lm,
                         bool additive, ValueArray& out, ValueArrayMask& om, float w)
{
    // The index is proved valid for the output here, and the defaults, layer and masks are then
    // used at that same index, so they must share the output's layout.
    const Run<float3> positions = One(out.m_PositionValues, out.m_PositionCount, x.position);
    if (positions.count != 0)
        BlendSlots(defaults.m_PositionValues.Get() + x.position, One(layer.m_PositionValues, layer.m_PositionCount, x.position),
                   One(lm.m_PositionValues, lm.m_PositionCount, x.position), additive, positions,
                   One(om.m_PositionValues, om.m_PositionCount, x.position), w);
    const Run<float4> rotations = One(out.m_QuaternionValues, out.m_QuaternionCount, x.rotation);
    if (rotations.count != 0)
        BlendRotations(defaults.m_QuaternionValues.Get() + x.rotation, One(layer.m_QuaternionValues, layer.m_QuaternionCount, x.rotation),
                       One(lm.m_QuaternionValues, lm.m_QuaternionCount, x.rotation), additive, rotations,
                       One(om.m_QuaternionValues, om.m_QuaternionCount, x.rotation), w);
    const Run<float3> scales = One(out.m_ScaleValues, out.m_ScaleCount, x.scale);
    if (scales.count != 0)
        BlendSlots(defaults.m_ScaleValues.Get() + x.scale, One(layer.m_ScaleValues, layer.m_ScaleCount, x.scale),
                   One(lm.m_ScaleValues, lm.m_ScaleCount, x.scale), additive, scales, One(om.m_ScaleValues, om.m_ScaleCount, x.scale), w);
}

void ValueArrayLayerBlend(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& lm, bool additive, ValueArray& out,
                          ValueArrayMask& om, float w)
{
    // No count tests are needed, since an empty output run makes a kernel loop zero times.
    BlendSlots(defaults.m_PositionValues.Get(), All(layer.m_PositionValues, layer.m_PositionCount), All(lm.m_PositionValues, lm.m_PositionCount),
               additive, All(out.m_PositionValues, out.m_PositionCount), All(om.m_PositionValues, om.m_PositionCount), w);
    BlendRotations(defaults.m_QuaternionValues.Get(), All(layer.m_QuaternionValues, layer.m_QuaternionCount),
                   All(lm.m_QuaternionValues, lm.m_QuaternionCount), additive, All(out.m_QuaternionValues, out.m_QuaternionCount),
                   All(om.m_QuaternionValues, om.m_QuaternionCount), w);
    BlendSlots(defaults.m_ScaleValues.Get(), All(layer.m_ScaleValues, layer.m_ScaleCount), All(lm.m_ScaleValues, lm.m_ScaleCount), additive,
               All(out.m_ScaleValues, out.m_ScaleCount), All(om.m_ScaleValues, om.m_ScaleCount), w);
    FloatValuesLayerBlend(defaults, layer, lm, additive, out, om, w);
    // The additive flag is not passed for ints: in an additive layer too they are replaced above
    // half weight, never added.
    BlendInts(defaults.m_IntValues.Get(), All(layer.m_IntValues, layer.m_IntCount), All(lm.m_IntValues, lm.m_IntCount),
              All(out.m_IntValues, out.m_IntCount), All(om.m_IntValues, om.m_IntCount), w);
}

// ---- subtract ------------------------------------------------------------------------------
void FloatValuesSubtract(const ValueArray& reference, const ValueArrayMask& m, ValueArray& out)
{
    SubtractFloats(reference.m_FloatValues.Get(), All(m.m_FloatValues, m.m_FloatCount), All(out.m_FloatValues, out.m_FloatCount));
}

void TransformSubtract(const TransformIndices& x, const math::xform& reference, ValueArray& out)
{
    bool written = true; // the by-index forms use no mask
    // A single flag is enough, because One yields at most one element and the kernels then read
    // only index 0.
    const Run<bool> noMask{&written, 1};
    // Copied component by component because the transform's vectors are of another type than the
    // store's; the quaternion can be used directly.
    const float3 t{reference.t.x, reference.t.y, reference.t.z, reference.t.w};
    const float3 s{reference.s.x, reference.s.y, reference.s.z, reference.s.w};
    SubtractSlots(&t, noMask, One(out.m_PositionValues, out.m_PositionCount, x.position));
    SubtractRotations(&reference.q, noMask, One(out.m_QuaternionValues, out.m_QuaternionCount, x.rotation));
    SubtractSlots(&s, noMask, One(out.m_ScaleValues, out.m_ScaleCount, x.scale));
}

// Rewrites the output in place as differences from the reference. Ints and bools keep their
// values, and BlendInts later takes ints as they are.
void ValueArraySubtract(const ValueArray& reference, const ValueArrayMask& m, ValueArray& out)
{
    SubtractSlots(reference.m_PositionValues.Get(), All(m.m_PositionValues, m.m_PositionCount), All(out.m_PositionValues, out.m_PositionCount));
    SubtractRotations(reference.m_QuaternionValues.Get(), All(m.m_QuaternionValues, m.m_QuaternionCount),
                      All(out.m_QuaternionValues, out.m_QuaternionCount));
    SubtractSlots(reference.m_ScaleValues.Get(), All(m.m_ScaleValues, m.m_ScaleCount), All(out.m_ScaleValues, out.m_ScaleCount));
    FloatValuesSubtract(reference, m, out);
}

// ---- add delta -----------------------------------------------------------------------------
void FloatValuesAddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& m, ValueArray& out, float w)
{
    AddDeltaFloats(a.m_FloatValues.Get(), b.m_FloatValues.Get(), All(m.m_FloatValues, m.m_FloatCount), All(out.m_FloatValues, out.m_FloatCount),
                   w);
}

// The transforms a and b are given directly, while the output is found by index; kinds the output
// lacks are skipped.
void TransformAddDelta(const TransformIndices& x, const math::xform& a, const math::xform& b, ValueArray& out, float w)
{
    bool written = true; // the by-index forms use no mask
    const Run<bool> noMask{&written, 1};
    // Local copies that live until the kernels below return, which is as long as their addresses
    // are used.
    const float3 at{a.t.x, a.t.y, a.t.z, a.t.w}, bt{b.t.x, b.t.y, b.t.z, b.t.w};
    const float3 as{a.s.x, a.s.y, a.s.z, a.s.w}, bs{b.s.x, b.s.y, b.s.z, b.s.w};
    AddDeltaSlots(&at, &bt, noMask, One(out.m_PositionValues, out.m_PositionCount, x.position), w);
    AddDeltaRotations(&a.q, &b.q, noMask, One(out.m_QuaternionValues, out.m_QuaternionCount, x.rotation), w);
    AddDeltaSlots(&as, &bs, noMask, One(out.m_ScaleValues, out.m_ScaleCount, x.scale), w);
}

// Changes masked elements only and does not touch the mask, so the output's elements must have
// been filled before. Ints and bools have no delta and stay as they are.
void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& m, ValueArray& out, float w)
{
    AddDeltaSlots(a.m_PositionValues.Get(), b.m_PositionValues.Get(), All(m.m_PositionValues, m.m_PositionCount),
                  All(out.m_PositionValues, out.m_PositionCount), w);
    AddDeltaRotations(a.m_QuaternionValues.Get(), b.m_QuaternionValues.Get(), All(m.m_QuaternionValues, m.m_QuaternionCount),
                      All(out.m_QuaternionValues, out.m_QuaternionCount), w);
    AddDeltaSlots(a.m_ScaleValues.Get(), b.m_ScaleValues.Get(), All(m.m_ScaleValues, m.m_ScaleCount), All(out.m_ScaleValues, out.m_ScaleCount),
                  w);
    FloatValuesAddDelta(a, b, m, out, w);
}
} // namespace kinetor
