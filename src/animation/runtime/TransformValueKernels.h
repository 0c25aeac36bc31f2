#pragma once
// Moving transform values (a position, a rotation and a scale per bound transform) between a
// clip's sampled curves, its start/stop/reference values and a value array, and between a
// value array and a skeleton pose. Pure over caller-owned records.
#include <cstdint>

#include "animation/clips/ClipMuscleConstant.h"
#include "animation/runtime/KinetorMath.h"
#include "animation/runtime/SkeletonPose.h"
#include "animation/runtime/ValueArray.h"

namespace kinetor
{
namespace animation
{
// Per value index, the first sampled curve of each transform part, -1 when not animated:
// 3 curves for a position, 4 for a quaternion, 3 Euler angles in degrees, 3 for a scale.
// The rotation order (0 to 5) says how the Euler angles compose.
struct TransformCurveMap
{
    const int16_t* m_Position = nullptr;
    const int16_t* m_Quaternion = nullptr;
    const int16_t* m_Euler = nullptr;
    const int16_t* m_RotationOrder = nullptr;
    const int16_t* m_Scale = nullptr;
};

// The value indices of one skeleton node's parts; 0xFFFFFFFF for none.
struct TransformBinding
{
    uint32_t m_Position = 0xFFFFFFFFu;
    uint32_t m_Rotation = 0xFFFFFFFFu;
    uint32_t m_Scale = 0xFFFFFFFFu;
};

// Euler angles in degrees composed in a rotation order (orders outside 0 to 5 use 0).
math::float4 EulerDegreesToQuaternion(float x, float y, float z, int32_t order);

// One transform's values from the sampled curves; parts without curves copy the default and
// set their mask byte to defaultWritten. An index of -1 skips that part.
void ProjectRootValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& defaults,
                       const float* curves, const TransformCurveMap& map, ValueArray& values, ValueArrayMask& mask,
                       bool defaultWritten);

// The start, stop and reference transforms of one binding from the clip's delta values; a part
// not animated (index -1, mask byte clear or no curve) gets zero translations, identity
// rotations and unit scales.
void GetRootDeltaTransforms(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ClipMuscleConstant& constant,
                            const TransformCurveMap& map, const ValueArrayMask& animated, math::xform& start, math::xform& stop,
                            math::xform& reference);

// Node a and its ancestors up to (not including) node b, from the values, or from the default
// pose where a part has no value.
void ValuesToPoseChain(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                       const TransformBinding* bindings, const int32_t* nodeToBinding, skeleton::SkeletonPose& pose,
                       int32_t a, int32_t b);
void PoseToValuesChain(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose, const TransformBinding* bindings,
                       const int32_t* nodeToBinding, ValueArray& values, int32_t a, int32_t b);
// Node i's parts into the values of binding record i, for every node.
void PoseToValues(uint32_t nodeCount, const skeleton::SkeletonPose& pose, const TransformBinding* bindings, ValueArray& values);
} // namespace animation
} // namespace kinetor
