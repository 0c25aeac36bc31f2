#pragma once
// The table of everything a set of clips animates, made for a controller from its clip list
// or for an animator from the clips of its outputs: the generic bindings per value kind,
// the transform bindings with the constant values of curves that never change, and the
// clip binding record that maps each clip's curves onto the value array.
#include <cstdint>

#include "animation/clips/AnimationClipBindingConstant.h"
#include "animation/runtime/ClipBindingRecord.h"

namespace kinetor
{
namespace animation
{
struct AnimationSetTransformBinding
{
    uint32_t m_PathHash = 0;
    int32_t m_Type = 0; // 1 position, 2 rotation, 3 scale, 4 Euler rotation
};

struct AnimationSet
{
    uint32_t m_FloatBindingCount = 0;
    GenericBinding* m_FloatBindings = nullptr;
    uint32_t m_IntegerBindingCount = 0;
    GenericBinding* m_IntegerBindings = nullptr;
    uint32_t m_ObjectReferenceBindingCount = 0;
    GenericBinding* m_ObjectReferenceBindings = nullptr;
    // Transform bindings from this one on have curves that are constant in every clip.
    uint32_t m_FirstConstantTransformIndex = 0;
    uint32_t m_TransformBindingCount = 0;
    AnimationSetTransformBinding* m_TransformBindings = nullptr;
    uint32_t m_ConstantValueCount = 0;
    float* m_ConstantValues = nullptr;
    ClipBindingRecord* m_ClipBindings = nullptr;
};
} // namespace animation
} // namespace kinetor
