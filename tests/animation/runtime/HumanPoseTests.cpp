/*
 * Tests the path from muscle values to bone transforms, and the stored form of HumanPose. The
 * lower level turns three muscles of one joint into a rotation and back, on the two-node skeleton
 * that Joint builds. The upper level runs HumanPoseToSkeleton through Retarget, which leaves the
 * processed pose in work and the bone transforms in local and global, so muscles, goals and bones
 * can be checked after one Run. The record tests write a pose to bytes, edit counts at computed
 * offsets and read it back, partly through a type tree whose version decides on an upgrade.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "animation/HumanAvatarBuilder.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanPose.h"
#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/HumanSkeleton.h"
#include "animation/runtime/MuscleSpace.h"
#include "serialize/transfer/TransferConformance.h"

using namespace kinetor;
using namespace kinetor::math;
using namespace kinetor::human;
using avatar_test::HumanAvatarBuilder;
using avatar_test::HumanAvatarOptions;

namespace human_pose_test
{
namespace
{
// Rejects NaN, since its comparisons are false, and treats q and -q as different. Rotations whose
// sign is not fixed are compared with SameRotation instead.
bool Near(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
           std::fabs(a.w - b.w) <= tolerance;
}
// The same rotation (either sign).
bool SameRotation(const float4& a, const float4& b, float tolerance = 1e-5f) { return Near(a, b, tolerance) || Near(a, -b, tolerance); }
bool Finite(const xform& x)
{
    // Looks at all twelve components, the fourth ones of translation and scale included.
    for (const float4* v : {&x.t, &x.q, &x.s})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z) || !std::isfinite(v->w))
            return false;
    return true;
}

// One joint under a root, with its axes.
struct Joint
{
    Joint() : allocator(1 << 12, kMemAnimation)
    {
        // The first list holds parent indices: node 0 has no parent and node 1 hangs under it.
        // Node 1 is the joint under test.
        skeleton = avatar_test::BuildSkeleton(allocator, {-1, 0}, {1, 2});
        skeleton->m_AxesCount = 1;
        axes = static_cast<skeleton::SkeletonAxes*>(allocator.Allocate(sizeof(skeleton::SkeletonAxes), 16));
        // Allocate returns raw memory, so the constructor has to run here before single fields are
        // set.
        new (axes) skeleton::SkeletonAxes();
        skeleton->m_AxesArray.Set(axes);
        // Links node 1 to the first entry of the axes array; a test that wants a joint without
        // axes sets this back to -1.
        skeleton->m_Node.Get()[1].m_AxesId = 0;
        pose = skeleton::CreatePose(*skeleton, allocator);
        // Limits in radians, different on each axis and on each side of zero, so a mixed-up axis
        // or side changes the result.
        axes->m_LimitMin = float4{-0.7f, -0.9f, -0.5f, 0};
        axes->m_LimitMax = float4{0.8f, 0.6f, 1.1f, 0};
    }
    float4 Rotate(float m0, float m1, float m2)
    {
        const float m[3] = {m0, m1, m2};
        // The rotation is also left in pose at node 1. Tests call Rotate and then
        // JointMusclesFromRotation on the same pose to go back.
        JointRotationFromMuscles(*skeleton, *pose, m, 1);
        return pose->m_X.Get()[1].q;
    }
    // The axes and the pose are allocated from here, so the pointers below are for use only while
    // the Joint exists.
    memory::ChainedAllocator allocator;
    skeleton::Skeleton* skeleton;
    skeleton::SkeletonAxes* axes;
    skeleton::SkeletonPose* pose;
};

// Both rotations are unit length and turn about skewed axes, so a wrong factor order or a missing
// conjugate shows.
const float4 kPre = QuatNormalize(float4{0.2f, -0.1f, 0.3f, 0.9f});
const float4 kPost = QuatNormalize(float4{-0.3f, 0.2f, 0.1f, 0.8f});

std::unique_ptr<HumanPose> NewPose()
{
    std::unique_ptr<HumanPose> pose(new HumanPose);
    InitHumanPose(*pose);
    return pose;
}

struct Retarget
{
    explicit Retarget(const HumanAvatarOptions& options = HumanAvatarOptions()) : builder(options)
    {
        local = builder.NewPose();
        global = builder.NewPose();
        // work already exists here, because its member initialiser runs before the constructor
        // body.
        InitHumanPose(*work);
    }
    void Run(const HumanPose& a, const HumanPose* b = nullptr, const xform& x = xform{})
    {
        // work, local and global are outputs, overwritten by the next Run. With b null the muscles
        // of a drive the bones; x is the avatar transform, the identity by default.
        HumanPoseToSkeleton(*builder.human, a, b, x, *work, *local, *global);
    }
    // Translates a human bone number to its skeleton node. The reference points into local, so it
    // shows the latest Run.
    const xform& Local(int32_t bone) const { return local->m_X.Get()[builder.Node(bone)]; }
    HumanAvatarBuilder builder;
    skeleton::SkeletonPose* local;
    skeleton::SkeletonPose* global;
    std::unique_ptr<HumanPose> work{new HumanPose};
};
} // namespace

TEST(MuscleSpace, ZeroMusclesGiveTheReferenceRotationForEveryType)
{
    Joint joint;
    joint.axes->m_PreQ = kPre;
    joint.axes->m_PostQ = kPost;
    for (int32_t type = 0; type < 4; ++type)
    {
        joint.axes->m_Type = type;
        // With the muscles at zero the joint's own turn is the identity, which leaves pre *
        // conj(post) whatever the type.
        EXPECT_TRUE(SameRotation(joint.Rotate(0, 0, 0), QuatNormalize(QuatMul(kPre, QuatConj(kPost))))) << type;
    }
    // Without axes the three values are a rotation's vector part.
    joint.skeleton->m_Node.Get()[1].m_AxesId = -1;
    // The vector part is completed with w = 1 and normalised, so 0.5 becomes (0.447, 0, 0, 0.894).
    // Going back divides by w: 0.447 / 0.894 = 0.5.
    EXPECT_TRUE(Near(joint.Rotate(0.5f, 0, 0), QuatNormalize(float4{0.5f, 0, 0, 1})));
    float back[3];
    JointMusclesFromRotation(*joint.skeleton, *joint.pose, 1, back);
    EXPECT_NEAR(0.5f, back[0], 1e-5f);
}

TEST(MuscleSpace, UnitMusclesReachTheLimitsAndNegativeSignsSwapThem)
{
    Joint joint;
    // The same limits as in the Joint constructor; the two places have to change together.
    const float maxs[3] = {0.8f, 0.6f, 1.1f};
    const float mins[3] = {-0.7f, -0.9f, -0.5f};
    for (int axis = 0; axis < 3; ++axis)
    {
        const float ax = axis == 0 ? 1.0f : 0.0f, ay = axis == 1 ? 1.0f : 0.0f, az = axis == 2 ? 1.0f : 0.0f;
        float m[3] = {0, 0, 0};
        for (float sign : {1.0f, -1.0f})
        {
            joint.axes->m_Sgn = float4{sign, sign, sign, 1};
            m[axis] = 1;
            EXPECT_TRUE(Near(joint.Rotate(m[0], m[1], m[2]), QuatAxisAngle(ax, ay, az, sign * maxs[axis]))) << axis << " " << sign;
            // The sign multiplies the angle after the limit is chosen by the muscle's side. With
            // sign -1 on x, muscle 1 gives -0.8 and muscle -1 gives -(-0.7) = 0.7.
            m[axis] = -1;
            EXPECT_TRUE(Near(joint.Rotate(m[0], m[1], m[2]), QuatAxisAngle(ax, ay, az, sign * mins[axis]))) << axis << " " << sign;
            m[axis] = 0;
        }
    }
}

TEST(MuscleSpace, MusclesFromRotationInvertTypesZeroToTwo)
{
    Joint joint;
    joint.axes->m_PreQ = kPre;
    joint.axes->m_PostQ = kPost;
    // One negative sign is mixed in, so the inverse has to undo signs as well as limits and the
    // pre and post rotations.
    joint.axes->m_Sgn = float4{1, -1, 1, 1};
    // Holds both ends, zero and values between, on both sides. With three axes that makes 343
    // combinations for each type.
    const float grid[] = {-1.0f, -0.6f, -0.1f, 0.0f, 0.35f, 0.8f, 1.0f};
    for (int32_t type = 0; type < 3; ++type)
    {
        joint.axes->m_Type = type;
        for (float a : grid)
            for (float b : grid)
                for (float c : grid)
                {
                    joint.Rotate(a, b, c);
                    float m[3];
                    JointMusclesFromRotation(*joint.skeleton, *joint.pose, 1, m);
                    ASSERT_NEAR(a, m[0], 1e-5f) << type;
                    ASSERT_NEAR(b, m[1], 1e-5f) << type;
                    ASSERT_NEAR(c, m[2], 1e-5f) << type;
                }
    }
    // Type 3 takes radians and answers angles over the limits.
    joint.axes->m_Type = 3;
    joint.Rotate(0.4f, -0.6f, 0.3f);
    float m[3];
    JointMusclesFromRotation(*joint.skeleton, *joint.pose, 1, m);
    // Each angle is divided by the limit on its own side: 0.4 / 0.8 = 0.5, -0.6 / 0.9 = -0.6667
    // and 0.3 / 1.1 = 0.2727.
    EXPECT_NEAR(0.5f, m[0], 1e-4f);
    EXPECT_NEAR(-0.6667f, m[1], 1e-4f);
    EXPECT_NEAR(0.2727f, m[2], 1e-4f);

    // At a quarter turn about y the x and z turns share an axis: z answers 0 and x the rest
    // (x - z above, x + z below), each over its limit.
    Joint locked;
    locked.axes->m_Type = 3;
    const struct
    {
        // x is the combined turn expected from the 0.7 about x and 0.3 about z used below: 0.7 -
        // 0.3 = 0.4 for the positive quarter turn, 0.7 + 0.3 = 1.0 for the negative one.
        float y, x;
    } rows[] = {{1.5707964f, 0.4f}, {-1.5707964f, 1.0f}};
    for (const auto& row : rows)
    {
        // Written straight into the pose, since the test is about reading a given rotation, not
        // about making one from muscles.
        locked.pose->m_X.Get()[1].q =
            QuatMul(QuatAxisAngle(0, 0, 1, 0.3f), QuatMul(QuatAxisAngle(0, 1, 0, row.y), QuatAxisAngle(1, 0, 0, 0.7f)));
        JointMusclesFromRotation(*locked.skeleton, *locked.pose, 1, m);
        // The answer is not clamped to 1: in the second row it is 1.0 / 0.8 = 1.25, and the y
        // values below are beyond 1 as well.
        EXPECT_NEAR(row.x / 0.8f, m[0], 1e-3f) << row.y;
        // asin near 1 keeps about three digits in single precision.
        EXPECT_NEAR(row.y > 0 ? row.y / 0.6f : row.y / 0.9f, m[1], 3e-3f) << row.y;
        EXPECT_EQ(0.0f, m[2]) << row.y;
    }
}

TEST(MuscleSpace, LimitsOfTheWrongSignKeepTheValueAndZeroLimitsGiveZero)
{
    const struct
    {
        float min, max, muscle, angle;
    } rows[] = {
        {0.2f, 0.8f, -0.5f, -0.5f}, // a positive minimum: the value is the angle
        {-0.7f, -0.3f, 0.5f, 0.5f}, // a negative maximum likewise
        {0.0f, 0.8f, -0.5f, 0.0f},  // a zero limit gives no turn
        {-0.7f, 0.0f, 0.5f, 0.0f},
    };
    for (const auto& row : rows)
    {
        Joint joint;
        // Only z is changed; x and y keep their limits and get muscle 0, so they add no turn.
        joint.axes->m_LimitMin.z = row.min;
        joint.axes->m_LimitMax.z = row.max;
        EXPECT_TRUE(Near(joint.Rotate(0, 0, row.muscle), QuatAxisAngle(0, 0, 1, row.angle))) << row.min << " " << row.max;
        float m[3];
        JointMusclesFromRotation(*joint.skeleton, *joint.pose, 1, m);
        // Rows with a limit of the wrong sign return the muscle unchanged. With a zero limit the
        // turn is lost, and the way back answers 0 instead of dividing by zero.
        EXPECT_NEAR(row.angle == 0 ? 0.0f : row.muscle, m[2], 1e-5f) << row.min << " " << row.max;
    }
}

TEST(HumanPoseToSkeleton, MissingOptionalBonesFoldTheirMuscles)
{
    HumanAvatarOptions options;
    // Each optional bone switched off here has its muscles passed on to a neighbour that exists.
    options.chest = false;
    options.upperChest = false;
    options.leftShoulder = false;
    Retarget r(options);
    std::unique_ptr<HumanPose> a = NewPose();
    for (int32_t k = 0; k < 9; ++k)
        a->m_DoFArray[k] = 0.05f * float(k + 1);
    a->m_DoFArray[37] = 1.0f;  // Left Shoulder Down-Up
    a->m_DoFArray[39] = 0.25f; // Left Arm Down-Up
    a->m_DoFArray[38] = 0.5f;
    r.Run(*a);
    // The spine takes its own muscle, the chest's in full and the upper chest's by half. For k = 0
    // that is 0.05 + 0.2 + 0.5 * 0.35 = 0.425.
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_NEAR(a->m_DoFArray[k] + a->m_DoFArray[3 + k] + 0.5f * a->m_DoFArray[6 + k], r.work->m_DoFArray[k], 1e-6f) << k;
    // Folded muscles are set to 0, so they cannot act a second time.
    for (int32_t k = 3; k < 9; ++k)
        EXPECT_EQ(0.0f, r.work->m_DoFArray[k]);
    // The arm's own 0.25 grows by 0.15 for the shoulder's full muscle of 1. The shoulder's other
    // muscle, 0.5, reaches muscle 40 with the factor 0.28125.
    EXPECT_NEAR(0.4f, r.work->m_DoFArray[39], 1e-6f);
    EXPECT_NEAR(0.28125f * 0.5f, r.work->m_DoFArray[40], 1e-6f);
    EXPECT_EQ(0.0f, r.work->m_DoFArray[37]);
    // The spine's rotation is that of its folded muscles.
    Joint unused;
    // The joint takes its muscles in x, y, z order, which is the reverse of their order in the
    // pose: muscle 2 is x and muscle 0 is z.
    const float spine[3] = {r.work->m_DoFArray[2], r.work->m_DoFArray[1], r.work->m_DoFArray[0]};
    // A separate pose, so that the rotation computed by r.Run is not overwritten before the
    // comparison.
    skeleton::SkeletonPose* check = r.builder.NewPose();
    JointRotationFromMuscles(*r.builder.skeleton, *check, spine, r.builder.Node(kSpine));
    EXPECT_TRUE(SameRotation(check->m_X.Get()[r.builder.Node(kSpine)].q, r.Local(kSpine).q));
}

TEST(HumanPoseToSkeleton, SecondPoseGivesRotationsWhileTheHipsFollowTheFirst)
{
    std::unique_ptr<HumanPose> a = NewPose(), b = NewPose();
    for (int32_t k = 0; k < kMuscleCount; ++k)
    {
        // Sine and cosine at different rates keep the two poses apart, so a bone can be told to
        // follow one or the other.
        a->m_DoFArray[k] = 0.6f * std::sin(float(k));
        b->m_DoFArray[k] = 0.5f * std::cos(float(k) * 1.3f);
    }
    a->m_RootX.t = float4{0.5f, 1, 0, 0};
    // One Retarget per run, because each keeps only its latest result.
    Retarget both, onlyA, onlyB;
    both.Run(*a, b.get());
    onlyA.Run(*a);
    onlyB.Run(*b);
    // The hips must match a run with a alone and differ from a run with b alone, although b
    // supplies the rotations of the bones below.
    EXPECT_TRUE(Near(both.Local(kHips).t, onlyA.Local(kHips).t));
    EXPECT_TRUE(SameRotation(both.Local(kHips).q, onlyA.Local(kHips).q));
    EXPECT_FALSE(Near(both.Local(kHips).t, onlyB.Local(kHips).t));
    for (int32_t bone : {kLeftUpperArm, kRightLowerLeg, kSpine, kHead})
    {
        EXPECT_TRUE(SameRotation(both.Local(bone).q, onlyB.Local(bone).q)) << bone;
        // The wider tolerance makes this check stricter: rotations that differ by less than 1e-3
        // would count as the same and fail it.
        EXPECT_FALSE(SameRotation(both.Local(bone).q, onlyA.Local(bone).q, 1e-3f)) << bone;
    }
    // The root node carries the body transform.
    EXPECT_TRUE(Near(both.local->m_X.Get()[0].t, float4{0.5f, 1, 0, 0}));
}

TEST(HumanPoseToSkeleton, FootGoalsMoveBackAlongTheFoot)
{
    Retarget r;
    std::unique_ptr<HumanPose> a = NewPose();
    a->m_GoalArray[kRightFootGoal].m_X.t = float4{1, 0, 0, 0};
    a->m_GoalArray[kRightFootGoal].m_X.q = QuatAxisAngle(0, 1, 0, 1.5707964f);
    a->m_GoalArray[kLeftHandGoal].m_X.t = float4{0, 2, 0, 0};
    r.Run(*a);
    // The left foot goal was left at the origin with the identity rotation, so the move back shows
    // as -0.15 along x.
    EXPECT_TRUE(Near(r.work->m_GoalArray[kLeftFootGoal].m_X.t, float4{-0.15f, 0, 0, 0}));
    // Rotated a quarter turn about y, the foot's x axis points along -z.
    EXPECT_TRUE(Near(r.work->m_GoalArray[kRightFootGoal].m_X.t, float4{1, 0, 0.15f, 0}));
    // Hand goals are not moved along any axis.
    EXPECT_TRUE(Near(r.work->m_GoalArray[kLeftHandGoal].m_X.t, float4{0, 2, 0, 0}));

    // The avatar transform and the body scale apply to root and goals.
    r.builder.human->m_Scale = 2;
    xform x;
    x.t = float4{0, 0, 5, 0};
    a->m_RootX.t = float4{0, 1, 0, 0};
    r.Run(*a, nullptr, x);
    // The scale acts before the avatar transform: y becomes 2 * 1 = 2, while the 5 along z is not
    // doubled. The hand goal below goes from y = 2 to 4 in the same way.
    EXPECT_TRUE(Near(r.work->m_RootX.t, float4{0, 2, 5, 0}));
    EXPECT_TRUE(Near(r.work->m_GoalArray[kLeftHandGoal].m_X.t, float4{0, 4, 5, 0}));
}

TEST(HumanPoseToSkeleton, BodyTransformAndAZeroMassHuman)
{
    Retarget r;
    // BodyTransform reads the global pose, so that has to be computed from the local one first.
    skeleton::LocalPoseToGlobal(*r.builder.skeleton, *r.builder.referencePose, *r.global);
    const xform body = BodyTransform(*r.builder.human, *r.global);
    EXPECT_TRUE(SameRotation(body.q, float4{0, 0, 0, 1}));
    EXPECT_TRUE(std::isfinite(body.t.y));
    // Wide bounds: the body centre only has to lie at a plausible height for this avatar.
    EXPECT_GT(body.t.y, 0.5f);
    EXPECT_LT(body.t.y, 1.5f);

    HumanAvatarOptions options;
    options.boneMass = 0;
    Retarget zero(options);
    skeleton::LocalPoseToGlobal(*zero.builder.skeleton, *zero.builder.referencePose, *zero.global);
    const xform centre = BodyTransform(*zero.builder.human, *zero.global);
    // With no mass there is no weighted mean to take, as that would divide by zero; the body
    // centre is then the position of the hips.
    EXPECT_TRUE(Near(centre.t, zero.global->m_X.Get()[zero.builder.Node(kHips)].t));
    std::unique_ptr<HumanPose> a = NewPose();
    a->m_DoFArray[21] = 0.5f;
    zero.Run(*a);
    // A NaN in one node would spread to its children, so both local and global transforms are
    // checked for every node.
    for (uint32_t i = 0; i < zero.builder.skeleton->m_NodeCount; ++i)
    {
        EXPECT_TRUE(Finite(zero.local->m_X.Get()[i])) << i;
        EXPECT_TRUE(Finite(zero.global->m_X.Get()[i])) << i;
    }
}

TEST(HumanPoseToSkeleton, TranslationDoFsMoveBonesInTheirParentsFrame)
{
    HumanAvatarOptions options;
    options.translationDoFs = true;
    // plain is built without translation DoFs and runs the same poses. Subtracting its bones
    // leaves just the movement the DoFs cause.
    Retarget r(options), plain;
    std::unique_ptr<HumanPose> a = NewPose();
    a->m_TDoFArray[16] = float3{0.1f, 0.2f, 0, 0}; // LeftHand, relative to the left lower arm
    r.Run(*a);
    plain.Run(*a);
    const float4 moved = r.Local(kLeftHand).t - plain.Local(kLeftHand).t;
    EXPECT_TRUE(Near(moved, float4{0.1f, 0.2f, 0, 0})); // identity frames in the reference pose
    EXPECT_TRUE(Near(r.Local(kRightHand).t, plain.Local(kRightHand).t));

    // With a second pose the bones move by its DoFs alone, also when it is the first pose.
    std::unique_ptr<HumanPose> b = NewPose();
    b->m_TDoFArray[16] = float3{0, 0, 0.3f, 0};
    const struct
    {
        // In the first row the second pose is a itself: the hand moves by (0.1, 0.2, 0) once, not
        // by twice that. In the second row b's 0.3 along z replaces a's movement and is not added
        // to it.
        const HumanPose* second;
        float4 moved;
    } rows[] = {{a.get(), float4{0.1f, 0.2f, 0, 0}}, {b.get(), float4{0, 0, 0.3f, 0}}};
    for (const auto& row : rows)
    {
        Retarget twice(options);
        twice.Run(*a, row.second);
        plain.Run(*a, row.second);
        EXPECT_TRUE(Near(twice.Local(kLeftHand).t - plain.Local(kLeftHand).t, row.moved)) << (row.second == b.get());
    }
}

TEST(HumanPoseRecord, InitAndStoredForm)
{
    std::unique_ptr<HumanPose> pose(new HumanPose);
    // Nonzero values go in first, so that InitHumanPose has something to clear.
    pose->m_DoFArray[3] = 5;
    pose->m_GoalArray[1].m_WeightT = 2;
    pose->m_LeftHandPose.m_Grab = 3;
    pose->m_RootX.q = float4{1, 0, 0, 0};
    InitHumanPose(*pose);
    EXPECT_EQ(0.0f, pose->m_DoFArray[3]);
    EXPECT_EQ(0.0f, pose->m_GoalArray[1].m_WeightT);
    EXPECT_EQ(0.0f, pose->m_LeftHandPose.m_Grab);
    EXPECT_TRUE(Near(pose->m_RootX.q, float4{0, 0, 0, 1}, 0));
    // The record must start on a 16-byte boundary even when it comes from a plain new.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pose.get()) % 16);

    for (int32_t k = 0; k < kMuscleCount; ++k)
        pose->m_DoFArray[k] = float(k) * 0.01f;
    for (int32_t k = 0; k < kTDoFCount; ++k)
        pose->m_TDoFArray[k] = float3{float(k), 1, 2, 0};
    pose->m_GoalArray[2].m_X.t = float4{1, 2, 3, 0};
    pose->m_GoalArray[3].m_HintT = float3{4, 5, 6, 0};
    pose->m_RightHandPose.m_DoFArray[19] = 0.75f;
    pose->m_LookAtWeight = float4{0.1f, 0.2f, 0.3f, 0.4f};
    ExpectTransferConformance(*pose);

    TypeTree tree;
    GenerateTypeTree(*pose, tree, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(*pose, bytes, 0));
    // Three floats for each float3 and "t"/"s": 40-byte transforms.
    const size_t goal = 40 + 4 + 4 + 12 + 4;
    // The 20 hand muscles come with a 4-byte count in front, as do the other arrays: 40 + 4 + 80 +
    // 16 = 140 bytes.
    const size_t hand = 40 + 4 + 20 * 4 + 16;
    // In the order of the stream: 72 bytes up to and including the goal count, 256 for the goals,
    // 280 for the hands, 224 for the muscles and 256 for the translation DoFs, 1088 in all.
    EXPECT_EQ(40 + 12 + 16 + 4 + 4 * goal + 2 * hand + 4 + 55 * 4 + 4 + 21 * 12, bytes.size());
    EXPECT_STREQ("HumanPose", RootOf(tree).GetType());
    EXPECT_STREQ("staticvector", RootOf(tree).FindChildByPath("m_GoalArray").GetType());
    int32_t count;
    memcpy(&count, bytes.data() + 40 + 12 + 16, 4);
    EXPECT_EQ(4, count);
}

TEST(HumanPoseRecord, StoredCountsAboveTheCapacityAreSkipped)
{
    // A stream whose "m_DoFArray" of the left hand claims 22 floats: the first 20 are kept,
    // the two beyond are skipped and the fields after them still read.
    std::unique_ptr<HumanPose> pose = NewPose();
    // Both markers are stored after the array that gets enlarged, so they read back right only if
    // the reader steps over exactly the 8 extra bytes.
    pose->m_LeftHandPose.m_Override = 7;
    pose->m_DoFArray[0] = 9;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(*pose, bytes, 0));
    // Offset of the left hand's muscle count: 72 bytes before the goals, 256 of goals and the 40
    // of the grab transform, 368 in all. It must follow any change of the stored layout.
    const size_t handAt = 40 + 12 + 16 + 4 + 4 * (40 + 4 + 4 + 12 + 4) + 40;
    int32_t count;
    memcpy(&count, bytes.data() + handAt, 4);
    ASSERT_EQ(20, count);
    count = 22;
    memcpy(bytes.data() + handAt, &count, 4);
    const float extra[2] = {-1, -2};
    // The two floats go directly behind the 20 real ones, so the new count and the data agree.
    bytes.insert(bytes.begin() + std::ptrdiff_t(handAt + 4 + 80), reinterpret_cast<const uint8_t*>(extra),
                 reinterpret_cast<const uint8_t*>(extra) + 8);
    std::unique_ptr<HumanPose> read = NewPose();
    ASSERT_TRUE(ReadFromBytes(*read, bytes, 0, kMemDefault));
    EXPECT_EQ(7.0f, read->m_LeftHandPose.m_Override);
    EXPECT_EQ(9.0f, read->m_DoFArray[0]);

    // A version-1 pose stored with 17 translation DoFs (the last field): the converting
    // reader zero-fills the rest, then moves them to their places.
    std::unique_ptr<HumanPose> stored = NewPose();
    // Entry k holds k + 1, so a value read later tells which index it came from.
    for (int32_t k = 0; k < kTDoFCount; ++k)
        stored->m_TDoFArray[k] = float3{float(k + 1), 0, 0, 0};
    std::vector<uint8_t> v1;
    ASSERT_TRUE(WriteToBytes(*stored, v1, 0));
    // Relies on the array being the last field: its count and 21 entries of 12 bytes end the
    // stream. Computed before the resize below, which changes the size.
    const size_t tdofAt = v1.size() - 4 - 21 * 12;
    count = 17;
    memcpy(v1.data() + tdofAt, &count, 4);
    // Drops the last four entries, which leaves the 17 the new count announces.
    v1.resize(v1.size() - 4 * 12);
    TypeTree tree;
    GenerateTypeTree(*stored, tree);
    // The bytes stay the same; the version in the tree alone makes the reader treat them as an old
    // record.
    tree.m_Nodes[0].m_Version = 1;
    std::unique_ptr<HumanPose> upgraded = NewPose();
    // Filled with -1 so that an entry set to 0 differs from one left alone.
    for (int32_t k = 0; k < kTDoFCount; ++k)
        upgraded->m_TDoFArray[k] = float3{-1, 0, 0, 0};
    ASSERT_TRUE(ReadFromBytesConverting(*upgraded, tree, v1, 0, kMemDefault));
    // The value 8 was stored at index 7, so old entry 7 moved to 17; likewise 6 moved to 13 and 4
    // to 5. Entry 16 stays in place, and 20 has no source and is 0.
    EXPECT_EQ(8.0f, upgraded->m_TDoFArray[17].x);
    EXPECT_EQ(7.0f, upgraded->m_TDoFArray[13].x);
    EXPECT_EQ(5.0f, upgraded->m_TDoFArray[5].x);
    EXPECT_EQ(0.0f, upgraded->m_TDoFArray[20].x);
    EXPECT_EQ(17.0f, upgraded->m_TDoFArray[16].x);
    // The same bytes as the current version leave the missing entries as they were.
    tree.m_Nodes[0].m_Version = 2;
    std::unique_ptr<HumanPose> current = NewPose();
    current->m_TDoFArray[20] = float3{-1, 0, 0, 0};
    ASSERT_TRUE(ReadFromBytesConverting(*current, tree, v1, 0, kMemDefault));
    EXPECT_EQ(-1.0f, current->m_TDoFArray[20].x);
    // Without the upgrade entry 7 keeps its own value.
    EXPECT_EQ(8.0f, current->m_TDoFArray[7].x);

    // A version-1 pose with 17 translation DoFs: zero-filled, then moved.
    std::unique_ptr<HumanPose> old = NewPose();
    for (int32_t k = 0; k < kTDoFCount; ++k)
        old->m_TDoFArray[k] = float3{float(k + 1), 0, 0, 0};
    // The entries from 17 on hold 18 to 21 here and must be cleared before the move. In the other
    // order the 8 just moved to entry 17 would be wiped out.
    UpgradeTDoFArray(*old, 17);
    EXPECT_EQ(8.0f, old->m_TDoFArray[17].x);
    EXPECT_EQ(7.0f, old->m_TDoFArray[13].x);
    EXPECT_EQ(6.0f, old->m_TDoFArray[9].x);
    EXPECT_EQ(5.0f, old->m_TDoFArray[5].x);
    EXPECT_EQ(0.0f, old->m_TDoFArray[18].x);
    EXPECT_EQ(17.0f, old->m_TDoFArray[16].x);
}
} // namespace human_pose_test
