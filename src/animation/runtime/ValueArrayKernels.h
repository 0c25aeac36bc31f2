/*
 * Declares free functions that work on value arrays owned by the caller: inputs come in by const
 * reference or pointer, and results are written through non-const references. A weighted blend
 * spans several calls: the weighted-add functions take the output, its mask and the weight record
 * as mutable state, and the matching complete-with-defaults function then reads that mask and
 * record to finish the output. Layer blending takes no weight record, so its running state is just
 * the output and its mask. Every function returns void, so a caller gets no status back and must
 * pass arguments that belong together.
 */
#pragma once
// The kernels every node of the animation graph combines its results with: mask
// operations, copies, weighted accumulation completed from defaults, layer blending,
// subtraction of a reference pose and an additive delta. Each arithmetic kernel has a
// float-only member and a member for the one root transform named by three indices (-1
// skips a component). None allocates.
#include <cstdint>

#include "animation/runtime/KinetorMath.h"
#include "animation/runtime/ValueArray.h"

namespace kinetor
{
// Position, rotation and scale indices of one transform; -1 means absent.
struct TransformIndices
{
    // Zero is a usable index, which is why absence is -1. With position 2, rotation 0 and scale
    // -1, a kernel handles position entry 2 and rotation entry 0 and skips scale; a
    // default-constructed value skips all three.
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};

void SetValueArrayMask(ValueArrayMask& mask, bool value);
void ClearValueArrayMask(ValueArrayMask& mask);
void CopyValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);
void OrValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);
void AndValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);
void InvertValueArrayMask(ValueArrayMask& mask);
void SetFloatMask(ValueArrayMask& mask, bool value);
void ClearFloatMask(ValueArrayMask& mask);
void CopyFloatMask(const ValueArrayMask& source, ValueArrayMask& destination);
void OrFloatMask(const ValueArrayMask& source, ValueArrayMask& destination);

void CopyValueArray(const ValueArray& source, ValueArray& destination);
void CopyFloatValues(const ValueArray& source, ValueArray& destination);
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void CopyFloatValuesMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// map: one int32 per entry of the driving constant (the destination's, or the source's),
// the partner entry in the other constant or -1.
void CopyMappedValuesByDestination(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                   const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
// Here the map is indexed by source entry. For the map {1, -1}, source entry 0 goes to destination
// entry 1 and source entry 1 has no partner; read by destination instead, the same map makes
// destination entry 0 take source entry 1. Swapping the two functions therefore misroutes values.
// No length is passed, so the map must cover every entry of the driving constant.
void CopyMappedValuesBySource(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                              const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
void CopyTransformValues(const TransformIndices& indices, const ValueArray& source, ValueArray& destination);
void SetTransformMask(const TransformIndices& indices, ValueArrayMask& mask, bool value);
void ClearTransformMask(const TransformIndices& indices, ValueArrayMask& mask);
void CopyTransformMask(const TransformIndices& indices, const ValueArrayMask& source, ValueArrayMask& destination);

// Call once per input with the same output, outputMask and weights, since the partial result lives
// in those three between calls.
void ValueArrayWeightedAdd(const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& output, ValueArrayMask& outputMask,
                           ValueArrayWeight& weights, float w);
void FloatValuesWeightedAdd(const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& output, ValueArrayMask& outputMask,
                            ValueArrayWeight& weights, float w);
void TransformWeightedAdd(const TransformIndices& indices, const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& output,
                          ValueArrayMask& outputMask, ValueArrayWeight& weights, float w);

// Belongs after the last weighted add. The mask and weights are const here, so only the output
// changes, and defaults is a pointer where the layer blend takes a reference.
void ValueArrayCompleteWithDefaults(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights,
                                    ValueArray& output);
void FloatValuesCompleteWithDefaults(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights,
                                     ValueArray& output);
void TransformCompleteWithDefaults(const TransformIndices& indices, const ValueArray* defaults, const ValueArrayMask& mask,
                                   const ValueArrayWeight& weights, ValueArray& output);

// Layers apply one after another onto what output already holds, so call order matters. The
// additive flag is chosen per call, letting one stack mix both kinds of layer.
void ValueArrayLayerBlend(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive,
                          ValueArray& output, ValueArrayMask& outputMask, float w);
void FloatValuesLayerBlend(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive,
                           ValueArray& output, ValueArrayMask& outputMask, float w);
void TransformLayerBlend(const TransformIndices& indices, const ValueArray& defaults, const ValueArray& layer,
                         const ValueArrayMask& layerMask, bool additive, ValueArray& output, ValueArrayMask& outputMask, float w);

void ValueArraySubtract(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& output);
void FloatValuesSubtract(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& output);
// Takes the reference as a ready transform and has no mask parameter, unlike the two members
// above, so the caller decides whether the root takes part at all.
void TransformSubtract(const TransformIndices& indices, const math::xform& reference, ValueArray& output);

void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& output, float w);
void FloatValuesAddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& output, float w);
// As with the subtraction, a and b arrive as whole transforms and no mask is consulted; the
// indices alone select which components of output are written.
void TransformAddDelta(const TransformIndices& indices, const math::xform& a, const math::xform& b, ValueArray& output, float w);
} // namespace kinetor
