/*
 * Moves positions, rotations and scales between flat float curves, value arrays and skeleton
 * poses. ProjectRootValues turns sampled curves into typed values and marks them in a mask, while
 * GetRootDeltaTransforms reads the clip's stored start, stop and reference numbers through the
 * same curve map. The chain functions walk from a node up its parents and copy between values and
 * pose, and PoseToValues does the same for a flat run of nodes. No state is kept between calls,
 * and the caller must size the arrays, since most indices are used unchecked.
 */
#include "animation/runtime/TransformValueKernels.h"

#include <cmath>

#include "core/math/Quaternionf.h"

namespace kinetor
{
namespace animation
{
namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// Equal to the default of the TransformBinding members, so a part that was never bound reads as
// having no value.
constexpr uint32_t kNoValue = 0xFFFFFFFFu;

// The caller picks the fourth component because curves hold only three: 0 for positions, for
// example.
math::float4 Float4(const float* v, float w) { return math::float4{v[0], v[1], v[2], w}; }
// The fourth component travels along in both directions, so a pose to values to pose round trip
// keeps it.
math::float3 Float3(const math::float4& v) { return math::float3{v.x, v.y, v.z, v.w}; }
math::float4 Float4(const math::float3& v) { return math::float4{v.x, v.y, v.z, v.w}; }

// The index is tested before the mask is read, and a null mask counts as nothing animated. The
// curve map has no count of its own, so its arrays must cover at least as many entries as the
// mask.
bool Animated(int32_t index, const bool* mask, uint32_t count)
{
    return index >= 0 && uint32_t(index) < count && mask != nullptr && mask[index];
}

// The start, stop and reference of three or four consecutive curves.
void DeltaValues(const ClipMuscleConstant& constant, int32_t curve, int count, float* start, float* stop, float* reference)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    const float* pose = constant.m_ValueArrayReferencePose.Get();
    const bool hasReference = pose != nullptr && constant.m_ValueArrayReferencePoseCount != 0;
    for (int i = 0; i < count; ++i)
    {
        // Bounds are tested per curve, so a run may be partly covered. With curve 4, count 3 and 6
        // deltas, curves 4 and 5 are read and curve 6 gets start and stop 0.
        const uint32_t c = uint32_t(curve + i);
        const bool inDeltas = deltas != nullptr && c < constant.m_ValueArrayDeltaCount;
        start[i] = inDeltas ? deltas[c].m_Start : 0.0f;
        stop[i] = inDeltas ? deltas[c].m_Stop : 0.0f;
        // Without a reference pose entry the start value stands in, which makes the clip's own
        // start the reference.
        reference[i] = hasReference && c < constant.m_ValueArrayReferencePoseCount ? pose[c] : start[i];
    }
}
} // namespace

math::float4 EulerDegreesToQuaternion(float x, float y, float z, int32_t order)
{
    if (order < 0 || order >= ::kRotationOrderCount)
        order = 0;
    const Vector3f radians(x * kDegreesToRadians, y * kDegreesToRadians, z * kDegreesToRadians);
    const Quaternionf q = ::EulerToQuaternion(radians, order);
    return math::float4{q.x, q.y, q.z, q.w};
}

// The three parts are independent. A part with curves is written and its mask byte set to true;
// otherwise the default is copied, and defaultWritten decides whether that copy counts as written.
// An index that is not negative must be valid in the map, defaults, values and mask alike, as no
// counts are checked here.
void ProjectRootValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& defaults,
                       const float* curves, const TransformCurveMap& map, ValueArray& values, ValueArrayMask& mask,
                       bool defaultWritten)
{
    if (positionIndex >= 0)
    {
        const int32_t c = map.m_Position[positionIndex];
        if (c != -1)
        {
            values.m_PositionValues.Get()[positionIndex] = Float3(Float4(curves + c, 0));
            mask.m_PositionValues.Get()[positionIndex] = true;
        }
        else
        {
            values.m_PositionValues.Get()[positionIndex] = defaults.m_PositionValues.Get()[positionIndex];
            mask.m_PositionValues.Get()[positionIndex] = defaultWritten;
        }
    }
    if (rotationIndex >= 0)
    {
        // Quaternion curves win when both kinds are mapped; Euler curves are read only if there
        // are none.
        const int32_t qc = map.m_Quaternion[rotationIndex];
        const int32_t ec = map.m_Euler[rotationIndex];
        if (qc == -1 && ec == -1)
        {
            values.m_QuaternionValues.Get()[rotationIndex] = defaults.m_QuaternionValues.Get()[rotationIndex];
            mask.m_QuaternionValues.Get()[rotationIndex] = defaultWritten;
        }
        else
        {
            math::float4 q;
            if (qc != -1)
            {
                const float* v = curves + qc;
                // Sampled components need not form a unit quaternion, so they are rescaled: (0, 0,
                // 0, 2) has squared length 4, is multiplied by 0.5 and becomes (0, 0, 0, 1).
                const float lengthSquared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
                // A near-zero length would make the division blow up, so it yields the identity. A
                // NaN length also fails this comparison and ends there.
                if (lengthSquared > 1e-30f)
                {
                    const float inverse = 1.0f / std::sqrt(lengthSquared);
                    q = math::float4{v[0] * inverse, v[1] * inverse, v[2] * inverse, v[3] * inverse};
                }
                else
                    q = math::float4{0, 0, 0, 1};
            }
            else
            {
                const float* e = curves + ec;
                q = EulerDegreesToQuaternion(e[0], e[1], e[2], map.m_RotationOrder[rotationIndex]);
            }
            values.m_QuaternionValues.Get()[rotationIndex] = q;
            mask.m_QuaternionValues.Get()[rotationIndex] = true;
        }
    }
    if (scaleIndex >= 0)
    {
        const int32_t c = map.m_Scale[scaleIndex];
        if (c != -1)
        {
            values.m_ScaleValues.Get()[scaleIndex] = Float3(Float4(curves + c, 0));
            mask.m_ScaleValues.Get()[scaleIndex] = true;
        }
        else
        {
            values.m_ScaleValues.Get()[scaleIndex] = defaults.m_ScaleValues.Get()[scaleIndex];
            mask.m_ScaleValues.Get()[scaleIndex] = defaultWritten;
        }
    }
}

void GetRootDeltaTransforms(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ClipMuscleConstant& constant,
                            const TransformCurveMap& map, const ValueArrayMask& animated, math::xform& start, math::xform& stop,
                            math::xform& reference)
{
    // Set first, so that each part skipped below keeps its neutral value.
    start = stop = reference = math::xform();
    float s[4], e[4], r[4];
    // The mask test must come first: it rejects a negative index before the map is read with it.
    if (Animated(positionIndex, animated.m_PositionValues.Get(), animated.m_PositionCount) && map.m_Position[positionIndex] != -1)
    {
        DeltaValues(constant, map.m_Position[positionIndex], 3, s, e, r);
        start.t = Float4(s, 0);
        stop.t = Float4(e, 0);
        reference.t = Float4(r, 0);
    }
    if (Animated(rotationIndex, animated.m_QuaternionValues.Get(), animated.m_QuaternionCount))
    {
        if (map.m_Quaternion[rotationIndex] != -1)
        {
            DeltaValues(constant, map.m_Quaternion[rotationIndex], 4, s, e, r);
            // Taken as stored, without the rescaling that ProjectRootValues applies.
            start.q = Float4(s, s[3]);
            stop.q = Float4(e, e[3]);
            reference.q = Float4(r, r[3]);
        }
        else if (map.m_Euler[rotationIndex] != -1)
        {
            const int32_t order = map.m_RotationOrder[rotationIndex];
            DeltaValues(constant, map.m_Euler[rotationIndex], 3, s, e, r);
            // All three triples use the one rotation order of the binding, so the resulting
            // rotations can be compared.
            start.q = EulerDegreesToQuaternion(s[0], s[1], s[2], order);
            stop.q = EulerDegreesToQuaternion(e[0], e[1], e[2], order);
            reference.q = EulerDegreesToQuaternion(r[0], r[1], r[2], order);
        }
    }
    if (Animated(scaleIndex, animated.m_ScaleValues.Get(), animated.m_ScaleCount) && map.m_Scale[scaleIndex] != -1)
    {
        DeltaValues(constant, map.m_Scale[scaleIndex], 3, s, e, r);
        start.s = Float4(s, 1);
        stop.s = Float4(e, 1);
        reference.s = Float4(r, 1);
    }
}

void ValuesToPoseChain(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                       const TransformBinding* bindings, const int32_t* nodeToBinding, skeleton::SkeletonPose& pose,
                       int32_t a, int32_t b)
{
    // A negative index ends the walk above a root, and reaching b ends it before b is written. If
    // b is not an ancestor of a, the walk runs on through the root.
    if (a < 0 || a == b || uint32_t(a) >= skeleton.m_NodeCount)
        return;
    // Parents come before their children; anything else would not end.
    const int32_t parent = skeleton.m_Node.Get()[a].m_ParentId;
    if (parent < a)
        ValuesToPoseChain(skeleton, defaultPose, values, bindings, nodeToBinding, pose, parent, b);
    // Written after the recursion, so ancestors are done first: with parents 4 to 1 to 0, a = 4
    // and b = 0, node 1 is written, then node 4.
    const int32_t k = nodeToBinding[a];
    // An unbound node keeps the pose it had; its ancestors were still handled.
    if (k < 0)
        return;
    const TransformBinding& binding = bindings[k];
    math::xform& x = pose.m_X.Get()[a];
    // The default pose is read at the binding record k, while the output pose is indexed by node
    // a.
    const math::xform& fallback = defaultPose.m_X.Get()[k];
    x.t = binding.m_Position != kNoValue ? Float4(values.m_PositionValues.Get()[binding.m_Position]) : fallback.t;
    x.q = binding.m_Rotation != kNoValue ? values.m_QuaternionValues.Get()[binding.m_Rotation] : fallback.q;
    x.s = binding.m_Scale != kNoValue ? Float4(values.m_ScaleValues.Get()[binding.m_Scale]) : fallback.s;
}

// The reverse of ValuesToPoseChain, with the same walk and end conditions. Parts without a value
// index are skipped, so nothing is stored for them, and no mask is updated.
void PoseToValuesChain(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose, const TransformBinding* bindings,
                       const int32_t* nodeToBinding, ValueArray& values, int32_t a, int32_t b)
{
    if (a < 0 || a == b || uint32_t(a) >= skeleton.m_NodeCount)
        return;
    const int32_t parent = skeleton.m_Node.Get()[a].m_ParentId;
    if (parent < a)
        PoseToValuesChain(skeleton, pose, bindings, nodeToBinding, values, parent, b);
    const int32_t k = nodeToBinding[a];
    if (k < 0)
        return;
    const TransformBinding& binding = bindings[k];
    const math::xform& x = pose.m_X.Get()[a];
    if (binding.m_Position != kNoValue)
        values.m_PositionValues.Get()[binding.m_Position] = Float3(x.t);
    if (binding.m_Rotation != kNoValue)
        values.m_QuaternionValues.Get()[binding.m_Rotation] = x.q;
    if (binding.m_Scale != kNoValue)
        values.m_ScaleValues.Get()[binding.m_Scale] = Float3(x.s);
}

void PoseToValues(uint32_t nodeCount, const skeleton::SkeletonPose& pose, const TransformBinding* bindings, ValueArray& values)
{
    // No parent walk and no nodeToBinding lookup: bindings needs nodeCount records in node order.
    // If two records share a value index, the later node's value stays.
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const TransformBinding& binding = bindings[i];
        const math::xform& x = pose.m_X.Get()[i];
        if (binding.m_Position != kNoValue)
            values.m_PositionValues.Get()[binding.m_Position] = Float3(x.t);
        if (binding.m_Rotation != kNoValue)
            values.m_QuaternionValues.Get()[binding.m_Rotation] = x.q;
        if (binding.m_Scale != kNoValue)
            values.m_ScaleValues.Get()[binding.m_Scale] = Float3(x.s);
    }
}
} // namespace animation
} // namespace kinetor
