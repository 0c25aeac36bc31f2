// The avatar-level evaluation steps over records made here: the root prediction and commit,
// the human skeleton, IK and store steps, and the first-evaluation flag, for an avatar with
// and without a human.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "animation/HumanAvatarBuilder.h"
#include "animation/runtime/AvatarEvaluation.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/RuntimeRecords.h"
#include "core/memory/MemoryManager.h"

namespace avatar_evaluation_test
{
using namespace kinetor;
using namespace kinetor::animation;
using math::float4;

float Distance(const float4& a, const float4& b) { return math::Length3(a - b); }
// isfinite rejects both NaN and the infinities, so one bad component in translation, rotation or
// scale is enough to fail.
bool Finite(const math::xform& x)
{
    for (const float4* v : {&x.t, &x.q, &x.s})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z) || !std::isfinite(v->w))
            return false;
    return true;
}

// The records of one animator over the builder's human skeleton, used as the avatar skeleton
// too; without a human the same skeleton carries no human.
class Avatar
{
public:
    explicit Avatar(bool withHuman, float bodyScale = 1.0f)
    {
        // The body scale and the feet spacing are set on the human before the constant is created
        // from it, so the records below are built over the final values.
        builder.human->m_Scale = bodyScale;
        builder.human->m_FeetSpacing = 0.1f;
        // The legs' joint frames point x along the bone (down), as the twist steps expect.
        for (int32_t bone : {human::kLeftUpperLeg, human::kRightUpperLeg, human::kLeftLowerLeg, human::kRightLowerLeg})
        {
            // Minus a quarter turn about z takes the x axis (1, 0, 0) to (0, -1, 0).
            builder.Axes(bone).m_PreQ = math::QuatAxisAngle(0, 0, 1, -1.5707964f);
            builder.Axes(bone).m_PostQ = builder.Axes(bone).m_PreQ;
        }
        constant = CreateAvatarConstant(builder.skeleton, builder.referencePose, builder.referencePose, withHuman ? builder.human : nullptr,
                                        nullptr, -1, math::xform(), allocator);
        // The constant comes first because the input, scratch and result are created from it.
        input = CreateAvatarInput(constant, allocator);
        scratch = CreateAvatarScratch(*constant, allocator);
        result = CreateAvatarResult(*constant, true, allocator);
        // Velocity 1 along x over 0.5 s gives an unscaled root step of 0.5, the number the root
        // tests start from.
        motion.m_DeltaTime = 0.5f;
        motion.m_Velocity = math::float3{1, 0, 0, 0};
        result->m_Motion = &motion;
    }
    ~Avatar()
    {
        // The motion record is a member of this object and not a block of the allocator, so the
        // result has to let go of it before it is destroyed.
        result->m_Motion = nullptr;
        DestroyAvatarResult(result, allocator);
        DestroyAvatarScratch(scratch, allocator);
        DestroyAvatarInput(input, allocator);
        DestroyAvatarConstant(constant, allocator);
    }
    int32_t Node(int32_t bone) const { return builder.Node(bone); }
    // Both knees bent by their stretch muscle, so the legs have a bend plane.
    void BendKnees(human::HumanPose& pose)
    {
        // BoneMuscle turns a bone and axis into the muscle's index in the DoF array; axis 2 is the
        // stretch axis. Both lower legs get the same value, so the pose stays symmetric.
        for (int32_t bone : {human::kLeftLowerLeg, human::kRightLowerLeg})
            pose.m_DoFArray[human::BoneMuscle(bone, 2)] = 0.4f;
    }

    // Pose B: knees bent, the foot goals where the pose puts the feet (in the avatar's space).
    void PoseWithGoalsAtTheFeet()
    {
        // Works in two rounds: the first builds a skeleton pose just to learn where the feet end
        // up, the second sets pose B afresh and puts the goals there.
        human::HumanPose& b = *result->m_HumanPoseB;
        human::InitHumanPose(b);
        BendKnees(b);
        // With the avatar's placement replaced by the identity during the build, the foot
        // positions come out relative to the avatar. The real placement is put back straight
        // after.
        const math::xform placed = memory.m_AvatarX;
        memory.m_AvatarX = math::xform();
        BuildHumanSkeletonPose(*constant, *input, *result, memory, *scratch, true);
        memory.m_AvatarX = placed;
        // This is a scratch slot that holds model-space transforms for the loop below, so the
        // goals are taken from it before another evaluation step runs.
        skeleton::SkeletonPose& global = *scratch->m_Poses[1];
        skeleton::LocalPoseToGlobal(*builder.skeleton, *scratch->m_Poses[0], global);
        // Building the skeleton also writes to pose B's goals and weights, so the pose is reset
        // and the knees are bent a second time.
        human::InitHumanPose(b);
        BendKnees(b);
        for (int32_t goal : {human::kLeftFootGoal, human::kRightFootGoal})
        {
            // A foot goal stands a foot's length ahead of the ankle, along the foot.
            const math::xform& foot = global.m_X.Get()[Node(human::GoalBone(goal))];
            const float length = builder.Axes(human::GoalBone(goal)).m_Length;
            b.m_GoalArray[goal].m_X = math::xform{foot.t + math::QuatRotate(foot.q, float4{length, 0, 0, 0}), foot.q, float4{1, 1, 1, 1}};
        }
    }

    // Declared ahead of the allocator and the motion record, and used by the records created from
    // its skeleton and human. The destructor body returns those records while the builder still
    // exists, since members are destroyed after the body has run.
    avatar_test::HumanAvatarBuilder builder;
    memory::KinetorAllocator allocator{kMemTest};
    AvatarConstant* constant = nullptr;
    AvatarInput* input = nullptr;
    AvatarScratch* scratch = nullptr;
    AvatarResult* result = nullptr;
    AvatarMemory memory;
    MotionOutput motion;
};

TEST(AvatarEvaluationTest, WithoutAHumanOnlyTheRootCommitActs)
{
    Avatar avatar(false);
    ASSERT_FALSE(HasHuman(*avatar.constant));
    // A pivot other than zero, so that a human step that cleared or recomputed it would show in
    // the comparison below.
    avatar.memory.m_Pivot = math::float3{1, 2, 3, 0};
    const AvatarMemory before = avatar.memory;
    const MotionOutput motionBefore = avatar.motion;
    ComputeNextAvatarRoot(*avatar.constant, *avatar.input, avatar.memory, *avatar.scratch, *avatar.result);
    BuildHumanSkeletonPose(*avatar.constant, *avatar.input, *avatar.result, avatar.memory, *avatar.scratch, true);
    RunHumanIKPass(*avatar.constant, *avatar.input, *avatar.result, avatar.memory, *avatar.scratch, true);
    StoreHumanSkeletonInAvatarPose(*avatar.constant, *avatar.input, *avatar.result, avatar.memory, *avatar.scratch);
    // Comparing the bytes of the whole record covers its fields without listing them, so an added
    // field is checked as well.
    EXPECT_EQ(std::memcmp(&before, &avatar.memory, sizeof(AvatarMemory)), 0);
    EXPECT_EQ(std::memcmp(&motionBefore, &avatar.motion, sizeof(MotionOutput)), 0);
    // The commit is the one step that acts without a human: 1 per second over 0.5 s moves the root
    // by 0.5.
    AdvanceAvatarRoot(*avatar.constant, *avatar.input, *avatar.result, avatar.memory, *avatar.scratch);
    EXPECT_NEAR(avatar.memory.m_AvatarX.t.x, 0.5f, 1e-6f) << "velocity times delta time, unscaled";
}

TEST(AvatarEvaluationTest, PivotBetweenTheFeet)
{
    struct Case
    {
        const char* name;
        bool firstEval;
    };
    for (const Case& c : {Case{"first evaluation", true}, Case{"later evaluation", false}})
    {
        SCOPED_TRACE(c.name);
        Avatar avatar(true, 2.0f);
        avatar.memory.m_FirstEval = c.firstEval;
        // The old pivot's height of 5 is far from the feet's height of 0, so a correction that let
        // the vertical part through could not be missed.
        avatar.memory.m_Pivot = math::float3{0.3f, 5.0f, -0.2f, 0};
        // A weight of 0.5 puts the pivot midway: between (-0.1, 0, 0) and (0.1, 0, 0.4) that is
        // (0, 0, 0.2). The foot deltas are left at their defaults, so nothing shifts the weight.
        avatar.memory.m_PivotWeight = 0.5f;
        avatar.motion.m_MotionXZWeight = 1.0f;
        avatar.motion.m_LeftFootX.t = float4{-0.1f, 0, 0, 0};
        avatar.motion.m_RightFootX.t = float4{0.1f, 0, 0.4f, 0};
        ComputeNextAvatarRoot(*avatar.constant, *avatar.input, avatar.memory, *avatar.scratch, *avatar.result);
        EXPECT_EQ(avatar.memory.m_PivotWeight, 0.5f) << "no foot moved";
        EXPECT_LT(Distance(math::SlotCast<float4>(avatar.memory.m_Pivot), float4{0, 0, 0.2f, 0}), 1e-6f) << "midway";
        const float4 velocity = math::SlotCast<float4>(avatar.motion.m_Velocity);
        if (c.firstEval)
        {
            // On a first evaluation the stored pivot belongs to no earlier frame, so it must not
            // pull the root. The velocity keeps its (1, 0, 0).
            EXPECT_LT(Distance(velocity, float4{1, 0, 0, 0}), 1e-6f) << "the delta stays uncorrected";
            EXPECT_NEAR(avatar.scratch->m_NextRootX.t.x, 1.0f, 1e-6f) << "delta 0.5 times body scale 2";
        }
        else
        {
            // The feet's midpoint carried by the delta (0.5, 0, 0) is (0.5, 0, 0.2); against the
            // old pivot (0.3, 5, -0.2) the correction is (-0.2, 0, -0.4): delta (0.3, 0, -0.4)
            // over 0.5 s.
            EXPECT_NEAR(velocity.x, 0.6f, 1e-5f);
            EXPECT_EQ(velocity.y, 0.0f) << "no vertical correction";
            EXPECT_NEAR(velocity.z, -0.8f, 1e-5f);
        }
    }
    {
        SCOPED_TRACE("the faster foot draws the pivot");
        Avatar avatar(true);
        avatar.motion.m_MotionXZWeight = 1.0f;
        avatar.motion.m_LeftFootDeltaX.t = float4{0.3f, 0, 0, 0};
        avatar.motion.m_RightFootDeltaX.t = float4{0.1f, 0, 0, 0};
        ComputeNextAvatarRoot(*avatar.constant, *avatar.input, avatar.memory, *avatar.scratch, *avatar.result);
        // The weight is the left foot's share of the movement: 0.3 / (0.3 + 0.1) = 0.75.
        EXPECT_NEAR(avatar.memory.m_PivotWeight, 0.75f, 1e-6f);
    }
}

TEST(AvatarEvaluationTest, FeetIKPlacesTheFootGoalsApart)
{
    struct Placed
    {
        math::xform left, right;
        float weights;
    };
    // A new avatar for each call means the two runs differ in the feet IK flag alone. The goals
    // are returned as copies because the avatar is destroyed when the lambda ends.
    auto place = [](bool feetIK) {
        Avatar avatar(true, 1.5f);
        avatar.memory.m_AvatarX.s = float4{2, 2, 2, 1};
        avatar.input->m_FeetIK = feetIK;
        human::InitHumanPose(*avatar.result->m_HumanPoseB);
        BuildHumanSkeletonPose(*avatar.constant, *avatar.input, *avatar.result, avatar.memory, *avatar.scratch, true);
        const human::HumanPose& b = *avatar.result->m_HumanPoseB;
        const human::HumanGoal& l = b.m_GoalArray[human::kLeftFootGoal];
        const human::HumanGoal& r = b.m_GoalArray[human::kRightFootGoal];
        return Placed{l.m_X, r.m_X, l.m_WeightT + l.m_WeightR + r.m_WeightT + r.m_WeightR};
    };
    const Placed off = place(false);
    const Placed on = place(true);
    EXPECT_EQ(off.weights, 0.0f) << "the conversion clears the animation's weights";
    // Translation and rotation weights of two feet, each raised to 1, add up to 4.
    EXPECT_EQ(on.weights, 4.0f);
    // Identity goal rotations: along z, by body scale 1.5 × separation 0.1 × avatar scale 2.
    const float4 left = math::QuatRotate(off.left.q, float4{0, 0, -0.3f, 0});
    // The goal's own rotation carries the offset from its z axis into the space of the goals. Left
    // moves to minus z and right to plus z, which spreads the feet.
    const float4 right = math::QuatRotate(off.right.q, float4{0, 0, 0.3f, 0});
    // The vertical part of the rotated offset is left out, so the expected difference has y = 0
    // and the feet keep their height.
    EXPECT_LT(Distance(on.left.t - off.left.t, float4{left.x, 0, left.z, 0}), 1e-5f);
    EXPECT_LT(Distance(on.right.t - off.right.t, float4{right.x, 0, right.z, 0}), 1e-5f);
}

TEST(AvatarEvaluationTest, TheIKPassPlacesTheFeetAndTheStoreKeepsThemInTheAvatarPose)
{
    Avatar avatar(true);
    avatar.PoseWithGoalsAtTheFeet();
    // The goals were recorded relative to the avatar, so moving it to (3, 0, 1) now must carry
    // them along when the skeleton is built again.
    avatar.memory.m_AvatarX.t = float4{3, 0, 1, 0};
    avatar.input->m_FeetIK = true;
    BuildHumanSkeletonPose(*avatar.constant, *avatar.input, *avatar.result, avatar.memory, *avatar.scratch, true);
    RunHumanIKPass(*avatar.constant, *avatar.input, *avatar.result, avatar.memory, *avatar.scratch, true);
    const human::HumanPose& b = *avatar.result->m_HumanPoseB;
    EXPECT_EQ(b.m_GoalArray[human::kLeftFootGoal].m_WeightT, 0.0f) << "the pass clears the weights";
    StoreHumanSkeletonInAvatarPose(*avatar.constant, *avatar.input, *avatar.result, avatar.memory, *avatar.scratch);
    skeleton::SkeletonPose* global = avatar.builder.NewPose();
    // The stored pose is local to each parent, and positions can be compared once the chain from
    // the root is multiplied out. As node 0 carries the avatar's placement, the result lies in the
    // same space as the feet kept in memory.
    skeleton::LocalPoseToGlobal(*avatar.builder.skeleton, *avatar.result->m_AvatarSkeletonPose, *global);
    const math::xform* g = global->m_X.Get();
    EXPECT_LT(Distance(g[avatar.Node(human::kLeftFoot)].t, avatar.memory.m_LeftFootX.t), 1e-3f);
    EXPECT_LT(Distance(g[avatar.Node(human::kRightFoot)].t, avatar.memory.m_RightFootX.t), 1e-3f);
    // Both comparisons above would also hold if pose and memory had collapsed to one point, so the
    // feet must lie apart as well.
    EXPECT_GT(Distance(avatar.memory.m_LeftFootX.t, avatar.memory.m_RightFootX.t), 0.1f);
    for (uint32_t node = 0; node < global->m_Count; ++node)
        EXPECT_TRUE(Finite(g[node])) << node;
    EXPECT_LT(Distance(avatar.result->m_AvatarSkeletonPose->m_X.Get()[0].t, avatar.memory.m_AvatarX.t), 1e-6f) << "node 0 is the avatar's root";
}

TEST(AvatarEvaluationTest, FirstEvaluationFlag)
{
    struct Case
    {
        bool before;
        float delta;
        bool after;
    };
    // The flag outlives an evaluation whose delta is 0, because no time has passed yet, and is
    // cleared by the first one that advances. Once false it stays false for either delta.
    for (const Case& c : {Case{true, 0.0f, true}, Case{true, 0.1f, false}, Case{false, 0.0f, false}, Case{false, 0.1f, false}})
    {
        AvatarMemory memory;
        memory.m_FirstEval = c.before;
        UpdateFirstEvaluationFlag(memory, c.delta);
        EXPECT_EQ(memory.m_FirstEval, c.after) << c.before << " " << c.delta;
    }
}
} // namespace avatar_evaluation_test
