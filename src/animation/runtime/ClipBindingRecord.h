#pragma once
// The last part of an animation set: per clip of the set, which of the clip's sampled curves
// feeds each value of the animator's value array. Clip playables find their clip here when
// they bind. Also the kernel that turns a value array back into a skeleton pose.
#include <cstdint>

#include "animation/controller/KinetorMemory.h"
#include "animation/controller/ValueArrayConstant.h"
#include "animation/runtime/SkeletonPose.h"
#include "animation/runtime/TransformValueKernels.h"
#include "animation/runtime/ValueArray.h"

class AnimationClip;

namespace kinetor
{
namespace animation
{
// One clip's curve indices per value of each type, -1 where the clip does not animate it.
// The arrays belong to the record; the object-reference table belongs to the clip.
struct ClipBindingEntry
{
    AnimationClip* m_Clip = nullptr;
    uint32_t m_CurveCount = 0; // used when the evaluation context says the counts come from here
    int16_t* m_PositionCurves = nullptr; // first of three
    int16_t* m_RotationCurves = nullptr; // first of four (quaternion)
    int16_t* m_EulerCurves = nullptr;    // first of three (degrees)
    int16_t* m_EulerOrders = nullptr;    // 0 to 5
    int16_t* m_ScaleCurves = nullptr;
    int16_t* m_FloatCurves = nullptr;
    int16_t* m_IntCurves = nullptr;
    uint16_t* m_ObjectReferenceFlags = nullptr; // per int value: taken from the table
    const int32_t* m_ObjectReferenceTable = nullptr;
    // Entries of the table: a curve value naming one past it reads 0.
    uint32_t m_ObjectReferenceCount = 0;
};

struct ClipBindingRecord
{
    uint32_t m_ClipCount = 0;
    ClipBindingEntry* m_Entries = nullptr;
    ValueArrayConstant* m_ValueConstant = nullptr; // the whole set's
    int32_t m_GravityFloatIndex = -1;
    int32_t m_ReferenceStride = -1;
    bool m_HasRootMotion = false; // some clip has motion or root curves
};

// The entry's transform curve indices as the transform kernels read them.
TransformCurveMap GetTransformCurveMap(const ClipBindingEntry& entry);

// A clip's float curve indices as runs: consecutive values fed by consecutive curves (or all
// not animated, curve -1). A clip's curves mostly follow the order of the values they feed,
// so a few runs stand for the whole map and the values are written run by run.
struct FloatCurveRun
{
    uint32_t m_FirstValue = 0;
    int32_t m_FirstCurve = -1;
    uint32_t m_Length = 0;
};
struct FloatCurveRuns
{
    uint32_t m_ValueCount = 0;
    uint32_t m_RunCount = 0;
    FloatCurveRun* m_Runs = nullptr;
};
// The runs of count float curve indices, or null when they would not pay (runs shorter than
// four values on average, an index below -1, no indices) or memory runs out.
FloatCurveRuns* CreateFloatCurveRuns(const int16_t* curves, uint32_t count, memory::Allocator& allocator);
void DestroyFloatCurveRuns(FloatCurveRuns* runs, memory::Allocator& allocator);

// Zeroed entries (none for 0 clips); null when memory runs out.
ClipBindingRecord* CreateClipBindingRecord(uint32_t clipCount, memory::Allocator& allocator);
// Frees every entry's arrays, the entries, the value constant and the record; null is fine.
void DestroyClipBindingRecord(ClipBindingRecord* record, memory::Allocator& allocator);

// For each node from firstNode on whose skip entry is -1 (every node without a skip array):
// each part from the values where the node's binding names a value, else from the default
// pose. Skipped nodes keep their output transform.
void SkeletonPoseFromValues(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                            const TransformBinding* bindings, skeleton::SkeletonPose& pose, const int32_t* skip, int32_t firstNode);
} // namespace animation
} // namespace kinetor
