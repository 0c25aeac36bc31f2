// Transform values between sampled curves, clip delta values, value arrays and poses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/ClipConstantBuilder.h"
#include "animation/runtime/TransformValueKernels.h"

using namespace kinetor;
using namespace kinetor::animation;

namespace
{
// One position, rotation and scale value with their mask bytes, in place (the arrays are
// reached through self-relative pointers).
struct TransformValues
{
    TransformValues()
    {
        // One value of each kind, so 0 is the only usable value index; the tests pass -1 to leave
        // a part out.
        values.m_PositionCount = mask.m_PositionCount = 1;
        values.m_QuaternionCount = mask.m_QuaternionCount = 1;
        values.m_ScaleCount = mask.m_ScaleCount = 1;
        values.m_PositionValues.Set(&position);
        values.m_QuaternionValues.Set(&rotation);
        values.m_ScaleValues.Set(&scale);
        mask.m_PositionValues.Set(&written[0]);
        mask.m_QuaternionValues.Set(&written[1]);
        mask.m_ScaleValues.Set(&written[2]);
    }
    // The constructor ties the arrays to this object's own members, so copying is ruled out.
    TransformValues(const TransformValues&) = delete;
    // None of these values is an identity, so a default can be told from a reset part. The
    // rotation has unit length: 0.36 + 0.64 = 1.
    math::float3 position{7, 8, 9, 0};
    math::float4 rotation{0, 0.6f, 0, 0.8f};
    math::float3 scale{2, 2, 2, 0};
    // Mask bytes for position, rotation and scale, in this order.
    bool written[3] = {false, false, false};
    ValueArray values;
    ValueArrayMask mask;
};

// Curve map of one value index.
struct OneCurveMap
{
    // -1 means that no curve drives the part. order picks one of the six Euler sequences, 0 to 5.
    int16_t position = -1, quaternion = -1, euler = -1, order = 0, scale = -1;
    // The map points at these members, so it must not outlive this object.
    TransformCurveMap Map() const { return {&position, &quaternion, &euler, &order, &scale}; }
};

void ExpectQuaternion(const math::float4& q, float x, float y, float z, float w)
{
    // q and -q are one rotation.
    const float sign = q.x * x + q.y * y + q.z * z + q.w * w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.x * sign, x, 1e-4f);
    EXPECT_NEAR(q.y * sign, y, 1e-4f);
    EXPECT_NEAR(q.z * sign, z, 1e-4f);
    EXPECT_NEAR(q.w * sign, w, 1e-4f);
}
} // namespace

TEST(TransformValueKernels, ProjectRootValuesFromCurvesOrDefaults)
{
    TransformValues defaults;
    // Curves 0 to 2 hold a position, 3 to 6 a zero quaternion and 7 to 9 the Euler angles (90, 0,
    // 0).
    const float curves[] = {1, 2, 3, 0, 0, 0, 0, 90, 0, 0};
    for (bool flag : {false, true})
    {
        SCOPED_TRACE(flag);
        TransformValues out;
        // Cleared so that the 7 and the 0.6 checked below can only come from the defaults.
        out.position = {};
        out.rotation = {};
        OneCurveMap none;
        ProjectRootValues(0, 0, 0, defaults.values, curves, none.Map(), out.values, out.mask, flag);
        EXPECT_EQ(out.position.x, 7);
        EXPECT_EQ(out.rotation.y, 0.6f);
        EXPECT_EQ(out.scale.x, 2);
        // Without a curve the default is stored, and the last argument becomes the mask byte.
        for (bool byte : out.written)
            EXPECT_EQ(byte, flag);
    }

    // Position from curves 0 to 2, a zero quaternion from 3 to 6, scale skipped by index.
    TransformValues out;
    OneCurveMap map;
    map.position = 0;
    map.quaternion = 3;
    // A scale curve is mapped, but the value index of -1 takes precedence: scale keeps 2 instead
    // of taking 1 from curve 0, and its mask byte stays clear.
    map.scale = 0;
    ProjectRootValues(0, 0, -1, defaults.values, curves, map.Map(), out.values, out.mask, false);
    EXPECT_EQ(out.position.x, 1);
    EXPECT_EQ(out.position.z, 3);
    // A quaternion of length zero has no direction to normalise, so identity is stored. Its mask
    // byte is still set, even with the flag false, because a curve supplied the value.
    ExpectQuaternion(out.rotation, 0, 0, 0, 1);
    EXPECT_TRUE(out.written[0]);
    EXPECT_TRUE(out.written[1]);
    EXPECT_FALSE(out.written[2]);
    EXPECT_EQ(out.scale.x, 2);

    // Euler angles from curve 7.
    map.quaternion = -1;
    map.euler = 7;
    // With a single nonzero angle the sequence cannot matter, so all six orders must give 90
    // degrees about x: (sin 45, 0, 0, cos 45).
    for (int16_t order = 0; order < 6; ++order)
    {
        map.order = order;
        ProjectRootValues(-1, 0, -1, defaults.values, curves, map.Map(), out.values, out.mask, false);
        ExpectQuaternion(out.rotation, 0.70710677f, 0, 0, 0.70710677f);
    }
}

TEST(TransformValueKernels, EulerOrdersComposeDifferently)
{
    std::vector<math::float4> rotations;
    for (int32_t order = 0; order < 6; ++order)
    {
        const math::float4 q = EulerDegreesToQuaternion(30, 40, 50, order);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        for (const math::float4& other : rotations)
        {
            // The absolute value treats q and -q as one rotation. Each result is compared with all
            // earlier ones, 15 pairs in total.
            const float dot = std::fabs(q.x * other.x + q.y * other.y + q.z * other.z + q.w * other.w);
            EXPECT_LT(dot, 0.9999f) << order;
        }
        rotations.push_back(q);
    }
    // A lone angle gives its axis rotation.
    ExpectQuaternion(EulerDegreesToQuaternion(0, 0, 90, 0), 0, 0, 0.70710677f, 0.70710677f);
}

// Each rotation order composes the three axis rotations in its own sequence (the last
// factor applied first).
TEST(TransformValueKernels, EulerOrdersComposeTheirAxesInTheirSequence)
{
    // Quaternion product a * b, which applies b first and then a.
    auto mul = [](const math::float4& a, const math::float4& b) {
        return math::float4{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    };
    const float x = 30, y = 40, z = 50;
    auto axis = [](int which, float degrees) {
        // Half the angle in radians, 0.017453292 being pi / 180. For x = 30 degrees this gives
        // about (0.259, 0, 0, 0.966).
        const float h = degrees * 0.017453292f * 0.5f;
        math::float4 q{0, 0, 0, std::cos(h)};
        (which == 0 ? q.x : which == 1 ? q.y : q.z) = std::sin(h);
        return q;
    };
    const math::float4 qx = axis(0, x), qy = axis(1, y), qz = axis(2, z);
    // Fixes what each order number means. Read the products from the inside out: order 0 turns
    // about x, then y, then z, while order 5 turns about z, then y, then x.
    const struct
    {
        int32_t order;
        math::float4 expected;
    } rows[] = {
        {0, mul(qz, mul(qy, qx))}, {1, mul(qy, mul(qz, qx))}, {2, mul(qx, mul(qz, qy))},
        {3, mul(qz, mul(qx, qy))}, {4, mul(qy, mul(qx, qz))}, {5, mul(qx, mul(qy, qz))},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.order);
        const math::float4 q = EulerDegreesToQuaternion(x, y, z, row.order);
        ExpectQuaternion(q, row.expected.x, row.expected.y, row.expected.z, row.expected.w);
    }
}

TEST(TransformValueKernels, RootDeltaTransforms)
{
    ClipConstantBuilder builder;
    ClipMuscleConstant& constant = builder.GetConstant();
    // Curves 0 to 2 a position, 3 to 5 Euler angles.
    std::vector<ValueDelta> deltas = {{}, {}, {}, {}, {}, {}};
    // Each entry holds a curve's start and stop value: position x runs from 1 to 4, and the first
    // Euler angle from 0 to 90 degrees.
    deltas[0] = {1, 4};
    deltas[1] = {2, 5};
    deltas[2] = {3, 6};
    deltas[3] = {0, 90};
    // The constant points at the vector's storage, so the vector must stay alive and must not grow
    // from here on.
    constant.m_ValueArrayDelta.Set(deltas.data());
    constant.m_ValueArrayDeltaCount = uint32_t(deltas.size());
    OneCurveMap map;
    map.position = 0;
    map.euler = 3;
    TransformValues animated;
    math::xform start, stop, reference;

    // Mask bytes clear: identity parts.
    start.t.x = stop.t.x = reference.t.x = 9;
    GetRootDeltaTransforms(0, 0, 0, constant, map.Map(), animated.mask, start, stop, reference);
    for (const math::xform* x : {&start, &stop, &reference})
    {
        EXPECT_EQ(x->t.x, 0);
        ExpectQuaternion(x->q, 0, 0, 0, 1);
        EXPECT_EQ(x->s.x, 1);
    }

    // Without a reference pose the reference is the start.
    animated.written[0] = animated.written[1] = animated.written[2] = true;
    GetRootDeltaTransforms(0, 0, 0, constant, map.Map(), animated.mask, start, stop, reference);
    EXPECT_EQ(start.t.z, 3);
    EXPECT_EQ(stop.t.x, 4);
    EXPECT_EQ(reference.t.y, 2);
    ExpectQuaternion(start.q, 0, 0, 0, 1);
    ExpectQuaternion(stop.q, 0.70710677f, 0, 0, 0.70710677f);
    // No scale curve is mapped, so scale stays 1 even though its mask byte is set.
    EXPECT_EQ(stop.s.x, 1);

    // Laid out by the same curve indices: z comes from curve 2, and 180 at curve 3 is a half turn
    // about x, (1, 0, 0, 0).
    std::vector<float> referencePose = {-1, -2, -3, 180, 0, 0};
    constant.m_ValueArrayReferencePose.Set(referencePose.data());
    constant.m_ValueArrayReferencePoseCount = uint32_t(referencePose.size());
    GetRootDeltaTransforms(0, 0, -1, constant, map.Map(), animated.mask, start, stop, reference);
    EXPECT_EQ(reference.t.z, -3);
    ExpectQuaternion(reference.q, 1, 0, 0, 0);
}

TEST(TransformValueKernels, PoseChainsMoveAncestorsOnly)
{
    // Nodes 0 <- 1 <- 2; node i bound to value i, node 1 without a rotation value.
    skeleton::SkeletonNode nodes[3] = {{-1, -1}, {0, -1}, {1, -1}};
    skeleton::Skeleton skel;
    skel.m_NodeCount = 3;
    skel.m_Node.Set(nodes);
    math::xform defaults[3], posed[3];
    // A half turn about y, found nowhere in rotations, so node 1's fallback to the default pose
    // can be recognised.
    defaults[1].q = {0, 1, 0, 0};
    skeleton::SkeletonPose defaultPose, pose;
    defaultPose.m_Count = pose.m_Count = 3;
    defaultPose.m_X.Set(defaults);
    pose.m_X.Set(posed);
    // Value indices for position, rotation and scale; 0xFFFFFFFF marks a part without a value.
    TransformBinding bindings[3] = {{0, 0, 0}, {1, 0xFFFFFFFFu, 1}, {2, 2, 2}};
    const int32_t nodeToBinding[3] = {0, 1, 2};
    math::float3 positions[3] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
    math::float4 rotations[3] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}};
    math::float3 scales[3] = {{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}};
    ValueArray values;
    values.m_PositionCount = values.m_QuaternionCount = values.m_ScaleCount = 3;
    values.m_PositionValues.Set(positions);
    values.m_QuaternionValues.Set(rotations);
    values.m_ScaleValues.Set(scales);

    posed[0].t.x = posed[1].t.x = posed[2].t.x = -5;
    // The stop node itself is not written, so starting and stopping at node 2 changes nothing and
    // the -5 markers stay.
    ValuesToPoseChain(skel, defaultPose, values, bindings, nodeToBinding, pose, 2, 2);
    for (const math::xform& x : posed)
        EXPECT_EQ(x.t.x, -5);

    // Node 0 is the stop node: 1 and 2 written, 0 not.
    ValuesToPoseChain(skel, defaultPose, values, bindings, nodeToBinding, pose, 2, 0);
    EXPECT_EQ(posed[0].t.x, -5);
    EXPECT_EQ(posed[1].t.x, 2);
    EXPECT_EQ(posed[2].t.x, 3);
    EXPECT_EQ(posed[1].q.y, 1); // from the default pose
    EXPECT_EQ(posed[2].q.z, 1);

    // And back: the whole chain to the root, then every node.
    posed[0].t.x = 10;
    posed[1].q = {1, 0, 0, 0};
    // Going from node 1 to the root stores nodes 1 and 0. Node 2 is a child, not an ancestor, so
    // its value stays 3. The half turn just set on node 1 has no value slot and is dropped.
    PoseToValuesChain(skel, pose, bindings, nodeToBinding, values, 1, -1);
    EXPECT_EQ(positions[0].x, 10);
    EXPECT_EQ(positions[2].x, 3);
    EXPECT_EQ(rotations[1].x, 0); // node 1 has no rotation value
    posed[2].t.x = 30;
    // Goes through the bindings by count without following parents, so node 2 is stored this time.
    PoseToValues(3, pose, bindings, values);
    EXPECT_EQ(positions[2].x, 30);
}
