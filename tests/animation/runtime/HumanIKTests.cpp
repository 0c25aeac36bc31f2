// The human IK and twist passes: the limb kernels on a small leg (root, hip one unit up, knee
// and foot half a unit below each other), then the whole pass on a 25-bone human.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/HumanAvatarBuilder.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanIK.h"
#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/MuscleSpace.h"
#include "animation/runtime/SkeletonPose.h"
#include "core/memory/MemoryManager.h"

namespace human_ik_test
{
using namespace kinetor;
using math::float4;

// A four-node chain with a local and a global pose. The skeleton points into nodes and ids, so
// those vectors must not be resized while it is in use. A write through L does not reach the
// global pose by itself: call Refresh before a kernel or a check relies on G.
class Leg
{
public:
    // kneeBend: the knee's rotation about x in radians.
    explicit Leg(float kneeBend)
    {
        skeleton.m_NodeCount = 4;
        skeleton.m_Node.Set(nodes.data());
        skeleton.m_ID.Set(ids.data());
        local = skeleton::CreatePose(skeleton, allocator);
        global = skeleton::CreatePose(skeleton, allocator);
        // With no bend the hip is at height 1, the knee at 0.5 and the foot at 0, so the limb from
        // hip to foot is 1 long. The knee's rotation moves just the foot.
        math::xform* l = local->m_X.Get();
        l[1].t = float4{0, 1, 0, 0};
        l[2].t = float4{0, -0.5f, 0, 0};
        l[2].q = math::QuatAxisAngle(1, 0, 0, kneeBend);
        l[3].t = float4{0, -0.5f, 0, 0};
        Refresh();
    }
    ~Leg()
    {
        skeleton::DestroyPose(local, allocator);
        skeleton::DestroyPose(global, allocator);
    }
    void Refresh() { skeleton::LocalPoseToGlobal(skeleton, *local, *global); }
    math::xform& L(int node) { return local->m_X.Get()[node]; }
    math::xform& G(int node) { return global->m_X.Get()[node]; }
    void Solve(float weight, const float4& target) { human::TwoBoneIK(weight, skeleton, 1, 2, 3, target, *local, *global); }

    memory::KinetorAllocator allocator{kMemTest};
    // The first number is the parent node: -1 for the root, then each node hangs from the one
    // before it.
    std::vector<skeleton::SkeletonNode> nodes{{-1, -1}, {0, -1}, {1, -1}, {2, -1}};
    std::vector<uint32_t> ids{0, 1, 2, 3};
    skeleton::Skeleton skeleton;
    skeleton::SkeletonPose* local = nullptr;
    skeleton::SkeletonPose* global = nullptr;
};

float Distance(const float4& a, const float4& b) { return math::Length3(a - b); }
bool Finite(const float4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w); }

TEST(HumanIKTest, TwoBoneSolveReachesBlendsAndKeepsAStraightLimb)
{
    // This is sqrt(0.49 + 0.04), about 0.73, from the hip. That is less than the limb's length of
    // 1, so the foot can get there.
    const float4 goal{0, 0.3f, 0.2f, 0};
    {
        SCOPED_TRACE("weight 1 in reach");
        Leg leg(0.3f);
        leg.Solve(1, goal);
        leg.Refresh();
        EXPECT_LT(Distance(leg.G(3).t, goal), 1e-4f);
    }
    {
        SCOPED_TRACE("weight 0.5: the middle joint halfway");
        Leg full(0.3f);
        const float4 start = full.L(2).q;
        full.Solve(1, goal);
        Leg half(0.3f);
        half.Solve(0.5f, goal);
        const float4 expected = human::QuatNlerp(start, full.L(2).q, 0.5f);
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared, and a result near 1 means equal. The other rotation checks work the same way.
        EXPECT_NEAR(std::fabs(math::Dot4(half.L(2).q, expected)), 1.0f, 1e-6f);
        EXPECT_GT(Distance(half.G(3).t, Leg(0.3f).G(3).t), 0.01f) << "the foot moved";
        // The top bone: its full turn toward the goal from the half-bent limb, blended back by
        // (1 - 0.5)^4, so it moves 0.9375 of the way.
        Leg turned(0.3f);
        const float4 startTop = turned.L(1).q;
        // The knee is bent before the hip turns, so the expected hip turn has to start from the
        // half-bent knee, not from the starting pose.
        turned.L(2).q = half.L(2).q;
        turned.Refresh();
        // The arc is taken in global space, while the result is compared with a local rotation.
        // That works because the root above the hip is not rotated, so the hip's local and global
        // rotations are equal.
        const float4 fullTurn = math::QuatMul(human::ArcRotation(turned.G(3).t - turned.G(1).t, goal - turned.G(1).t), turned.G(1).q);
        const float4 blended = human::QuatNlerp(math::QuatNormalize(fullTurn), startTop, 0.0625f);
        EXPECT_NEAR(std::fabs(math::Dot4(half.L(1).q, blended)), 1.0f, 1e-6f);
    }
    {
        SCOPED_TRACE("the middle joint first drops its sideways turn and eases its bend by a tenth");
        // A knee without axes reads its rotation's vector part as its three values. Toward the
        // foot of the eased knee the solve has nothing left to bend or turn.
        const float4 knee = math::QuatNormalize(float4{0.15f, 0.1f, 0.05f, 1});
        // The x value stays 0.15, the sideways 0.1 becomes 0 and 0.05 becomes 0.045. Dividing by w
        // first undoes the scaling by the normalization.
        const float4 eased = math::QuatNormalize(float4{knee.x / knee.w, 0, 0.9f * knee.z / knee.w, 1});
        Leg target(0.0f);
        target.L(2).q = eased;
        target.Refresh();
        Leg leg(0.0f);
        leg.L(2).q = knee;
        leg.Refresh();
        leg.Solve(1, target.G(3).t);
        EXPECT_NEAR(std::fabs(math::Dot4(leg.L(2).q, eased)), 1.0f, 1e-5f);
        // The target leg's hip was never turned, so this also shows that the solve added no turn
        // there.
        EXPECT_NEAR(std::fabs(math::Dot4(leg.L(1).q, target.L(1).q)), 1.0f, 1e-5f);
    }
    {
        SCOPED_TRACE("a straight limb stays finite and unchanged");
        // Two parallel bones have no cross product to bend about, and normalizing a zero vector
        // would give values that are not finite. The goal is about 0.58 from the hip, which would
        // take a bend, yet the knee keeps its rotation.
        Leg leg(0.0f);
        const float4 middle = leg.L(2).q;
        leg.Solve(1, float4{0, 0.5f, 0.3f, 0});
        EXPECT_TRUE(Finite(leg.L(1).q));
        EXPECT_TRUE(Finite(leg.L(2).q));
        EXPECT_NEAR(std::fabs(math::Dot4(leg.L(2).q, middle)), 1.0f, 1e-6f);
    }
}

TEST(HumanIKTest, StretchBeyondReach)
{
    struct Case
    {
        float reach; // target distance in limb lengths
        float factor;
        float expected;
    };
    // The limb is 1 long, so reach is also the distance. Far beyond it the full factor applies, 1
    // + 0.1, and well inside it none does. At exactly full reach a quarter applies, 1 + 0.025, so
    // stretching already sets in somewhere between 0.85 and 1.
    const Case cases[] = {{1.393f, 0.1f, 1.1f}, {0.85f, 0.1f, 1.0f}, {1.0f, 0.1f, 1.0f + 0.1f * 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reach);
        Leg leg(0.0f);
        human::LimbStretch(leg.skeleton, 1, 2, 3, float4{0, 1 - c.reach, 0, 0}, c.factor, *leg.local, *leg.global);
        // The offsets of knee and foot are the lengths of the two limb bones. Both grow by the
        // same factor, in the first case from 0.5 to 0.55, which keeps their proportion.
        EXPECT_NEAR(leg.L(2).t.y, -0.5f * c.expected, 1e-5f);
        EXPECT_NEAR(leg.L(3).t.y, -0.5f * c.expected, 1e-5f);
        EXPECT_NEAR(leg.L(1).t.y, 1.0f, 1e-6f) << "the top bone keeps its length";
    }
}

TEST(HumanIKTest, AKneeNearTheAxisIgnoresItsHint)
{
    const float4 hint{1.0f, 0.5f, 0, 0}; // to the side of the knee's bend plane
    struct Case
    {
        // Near the axis the knee's sideways direction is too short to be reliable, so the hint
        // must not swing it. A negative bend puts the knee on the other side, and it must follow
        // the hint just as well.
        float bend;
        bool moves;
    };
    // A bend of 0.05 rad puts the knee about 1 % of the leg's length off the hip-to-ankle axis;
    // 0.6 rad about 15 %.
    for (const Case& c : {Case{0.05f, false}, Case{0.6f, true}, Case{-0.6f, true}})
    {
        SCOPED_TRACE(c.bend);
        Leg leg(c.bend);
        const float4 before = leg.L(1).q;
        human::PullTowardHint(leg.skeleton, 1, 2, 3, hint, *leg.local, *leg.global, 1.0f, 0.05f);
        const bool moved = std::fabs(math::Dot4(before, leg.L(1).q)) < 1 - 1e-6f;
        EXPECT_EQ(moved, c.moves);
        if (c.moves)
        {
            const float4 foot = leg.G(3).t;
            leg.Refresh();
            const float4 u = math::Normalize3(leg.G(3).t - leg.G(1).t);
            // Strips the part along the hip-to-ankle axis and returns the unit direction sideways.
            // Equal directions for knee and hint mean the same side of the axis, not just the same
            // plane.
            auto offAxis = [&](const float4& p) {
                const float4 d = p - leg.G(1).t;
                return math::Normalize3(d - u * math::Dot3(d, u));
            };
            EXPECT_NEAR(math::Dot3(offAxis(leg.G(2).t), offAxis(hint)), 1.0f, 1e-4f) << "the knee swung into the hint's plane";
            EXPECT_LT(Distance(leg.G(3).t, foot), 1e-5f) << "about the hip-to-ankle axis: the foot stays";
        }
    }
}

// The builder's human with its poses: local starts at the reference pose, knees and elbows
// bent a little so every limb has a bend plane.
class HumanRig
{
public:
    // The builder has to be ready first, since the poses come from it. The reference pose is
    // copied before knees and elbows are bent, because the copy would overwrite the bends, and
    // Refresh follows them. Goals and look-at start from InitHumanPose, and a test then sets what
    // it needs.
    explicit HumanRig(int32_t axesType = 0) : builder(Options(axesType))
    {
        local = builder.NewPose();
        global = builder.NewPose();
        scratch = builder.NewPose();
        skeleton::CopyPose(*builder.referencePose, *local);
        for (int32_t bone : {human::kLeftLowerLeg, human::kRightLowerLeg})
            L(bone).q = math::QuatAxisAngle(1, 0, 0, 0.3f);
        for (int32_t bone : {human::kLeftLowerArm, human::kRightLowerArm})
            L(bone).q = math::QuatAxisAngle(0, 1, 0, 0.3f);
        Refresh();
        human::InitHumanPose(work);
    }
    // Static, as it runs while builder is being initialized, before the members declared after it
    // exist.
    static avatar_test::HumanAvatarOptions Options(int32_t axesType)
    {
        avatar_test::HumanAvatarOptions options;
        options.axesType = axesType;
        return options;
    }
    const human::Human& Human() const { return *builder.human; }
    const skeleton::Skeleton& Skeleton() const { return *builder.skeleton; }
    int32_t Node(int32_t bone) const { return builder.Node(bone); }
    // Takes a bone number and looks up its node. A bone the human lacks has a negative node, so
    // check Node first where a bone may be missing.
    math::xform& L(int32_t bone) { return local->m_X.Get()[Node(bone)]; }
    math::xform& G(int32_t bone) { return global->m_X.Get()[Node(bone)]; }
    void Refresh() { skeleton::LocalPoseToGlobal(Skeleton(), *local, *global); }
    // The first Refresh brings edits of the local pose into the globals the solver starts from.
    // The second makes G show what the solved local pose gives.
    void Solve()
    {
        Refresh();
        human::SolveHumanIK(Human(), work, *local, *global, *scratch);
        Refresh();
    }
    // The first of the three muscles is the twist. It is read from the local pose, so it needs no
    // Refresh.
    float TwistMuscle(int32_t bone) const
    {
        float muscles[3];
        human::JointMusclesFromRotation(Skeleton(), *local, Node(bone), muscles);
        return muscles[0];
    }
    // Writes a local rotation, so a Refresh must follow before G is read.
    void SetMuscles(int32_t bone, float x, float y, float z)
    {
        const float muscles[3] = {x, y, z};
        human::JointRotationFromMuscles(Skeleton(), *local, muscles, Node(bone));
    }

    avatar_test::HumanAvatarBuilder builder;
    skeleton::SkeletonPose* local = nullptr;
    skeleton::SkeletonPose* global = nullptr;
    skeleton::SkeletonPose* scratch = nullptr;
    human::HumanPose work;
};

float AngleBetween(const float4& a, const float4& b)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, so
    // it is clamped first. The factor turns radians into degrees.
    return std::acos(std::clamp(math::Dot3(math::Normalize3(a), math::Normalize3(b)), -1.0f, 1.0f)) * 57.29578f;
}

TEST(HumanIKTest, GoalsOfTheWholePass)
{
    struct Case
    {
        const char* name;
        float weightT;
        bool reaches;
    };
    const Case cases[] = {{"weight 1", 1.0f, true}, {"weight above 1 counts as 1", 3.0f, true}, {"weight 0 skips", 0.0f, false},
                          {"negative weight skips", -1.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row needs a new rig, since a solve changes the local pose that the next row would
        // start from.
        HumanRig rig;
        const float4 start = rig.G(human::kLeftFoot).t;
        const float4 goal = start + float4{0.05f, 0.2f, 0.15f, 0};
        rig.work.m_GoalArray[human::kLeftFootGoal].m_X.t = goal;
        rig.work.m_GoalArray[human::kLeftFootGoal].m_WeightT = c.weightT;
        rig.Solve();
        if (c.reaches)
        {
            EXPECT_LT(Distance(rig.G(human::kLeftFoot).t, goal), 1e-4f);
        }
        else
        {
            EXPECT_LT(Distance(rig.G(human::kLeftFoot).t, start), 1e-6f);
        }
        for (int32_t bone = 0; bone < human::kBoneCount; ++bone)
        {
            if (rig.Node(bone) >= 0)
            {
                EXPECT_TRUE(Finite(rig.G(bone).q) && Finite(rig.G(bone).t)) << human::HumanBoneName(bone);
            }
        }
    }
    {
        SCOPED_TRACE("rotation goal of a hand");
        HumanRig rig;
        const float4 goal = math::QuatAxisAngle(0, 0, 1, 0.4f);
        // The goal rotation is global, so the check below compares it with G and not with the
        // hand's local rotation.
        rig.work.m_GoalArray[human::kRightHandGoal].m_X.q = goal;
        rig.work.m_GoalArray[human::kRightHandGoal].m_WeightR = 1.0f;
        const float4 elbow = rig.G(human::kRightLowerArm).t;
        rig.Solve();
        EXPECT_NEAR(std::fabs(math::Dot4(rig.G(human::kRightHand).q, goal)), 1.0f, 1e-5f);
        EXPECT_LT(Distance(rig.G(human::kRightLowerArm).t, elbow), 1e-6f) << "only rotations change";
    }
}

TEST(HumanIKTest, HintPoints)
{
    HumanRig rig;
    for (int32_t goal : {human::kLeftHandGoal, human::kRightHandGoal})
    {
        const int32_t elbow = goal == human::kLeftHandGoal ? human::kLeftLowerArm : human::kRightLowerArm;
        const float4 hint = human::GoalHintPosition(rig.Human(), *rig.global, goal);
        EXPECT_EQ(Distance(hint, rig.G(elbow).t), 0.0f);
    }
    // Feet: a quarter of the body scale from the knee against the foot's y axis (identity
    // frames: straight down, so the point lies above the knee).
    const float4 knee = rig.G(human::kLeftLowerLeg).t;
    // The foot hangs from a knee bent by 0.3 rad, so its y axis is read from the pose rather than
    // taken as (0, 1, 0).
    const float4 footY = math::QuatRotate(rig.G(human::kLeftFoot).q, float4{0, 1, 0, 0});
    const float4 hint = human::GoalHintPosition(rig.Human(), *rig.global, human::kLeftFootGoal);
    EXPECT_LT(Distance(hint, knee - footY * 0.25f), 1e-6f);
}

TEST(HumanIKTest, LookAtClampReachesTargetsNearTheGaze)
{
    // The head looks along the negative y axis of its joint frame (identity frames: down).
    struct Case
    {
        float clamp;
        float offGazeDegrees;
        bool reaches;
    };
    // At 170 degrees the target is nearly overhead: a clamp of 0.01 still lets the head turn
    // there, while 0.9 stops it more than 5 degrees short. A target 5 degrees off is reached with
    // each of the four clamps.
    const Case cases[] = {{0.01f, 170.0f, true}, {0.9f, 170.0f, false}, {0.01f, 5.0f, true}, {0.3f, 5.0f, true},
                          {0.6f, 5.0f, true}, {0.9f, 5.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.clamp << " " << c.offGazeDegrees);
        HumanRig rig;
        const float radians = c.offGazeDegrees / 57.29578f;
        const float4 head = rig.G(human::kHead).t;
        // At 50 units away, the direction to the target hardly changes if the solve moves the head
        // a little.
        const float4 target = head + float4{std::sin(radians), -std::cos(radians), 0, 0} * 50.0f;
        rig.work.m_LookAtPosition = math::SlotCast<math::float3>(target);
        // The four slots are clamp, body, head and eyes, so here the head alone is asked to turn.
        rig.work.m_LookAtWeight = float4{c.clamp, 0, 1, 0};
        rig.Solve();
        const float4 gaze = -math::QuatRotate(rig.G(human::kHead).q, float4{0, 1, 0, 0});
        const float off = AngleBetween(gaze, target - rig.G(human::kHead).t);
        if (c.reaches)
        {
            EXPECT_LT(off, 0.5f);
        }
        else
        {
            EXPECT_GT(off, 5.0f);
        }
        EXPECT_TRUE(Finite(rig.G(human::kHead).q));
    }
}

TEST(HumanIKTest, LookAtBodyAndEyes)
{
    const float radians = 40.0f / 57.29578f;
    struct Case
    {
        const char* name;
        float body, head, eyes;
    };
    for (const Case& c : {Case{"body alone turns the gaze part of the way", 1, 0, 0}, Case{"eyes alone", 0, 0, 1}})
    {
        SCOPED_TRACE(c.name);
        HumanRig rig;
        const float4 target = rig.G(human::kHead).t + float4{std::sin(radians), -std::cos(radians), 0, 0} * 50.0f;
        const float4 spine = rig.L(human::kSpine).q;
        rig.work.m_LookAtPosition = math::SlotCast<math::float3>(target);
        rig.work.m_LookAtWeight = float4{0.01f, c.body, c.head, c.eyes};
        rig.Solve();
        const float4 headGaze = -math::QuatRotate(rig.G(human::kHead).q, float4{0, 1, 0, 0});
        const float headOff = AngleBetween(headGaze, target - rig.G(human::kHead).t);
        if (c.body > 0)
        {
            // The gaze starts 40 degrees off, so less than 39 means that the bones below carried
            // the head along, although its own weight is 0.
            EXPECT_LT(headOff, 39.0f) << "spine, chest and upper chest share the turn";
            EXPECT_LT(std::fabs(math::Dot4(rig.L(human::kSpine).q, spine)), 1 - 1e-5f) << "the spine took a share";
        }
        if (c.eyes > 0)
        {
            EXPECT_NEAR(headOff, 40.0f, 0.01f) << "the head stays";
            for (int32_t eye : {human::kLeftEye, human::kRightEye})
            {
                // The two eyes sit at different points, so the direction to the target is measured
                // from each eye and not from the head.
                const float4 gaze = -math::QuatRotate(rig.G(eye).q, float4{0, 1, 0, 0});
                EXPECT_LT(AngleBetween(gaze, target - rig.G(eye).t), 0.1f) << human::HumanBoneName(eye);
            }
        }
    }
}

TEST(HumanIKTest, TwistShares)
{
    struct Case
    {
        float share;
        float expectedTwist; // of the forearm's twist muscle 0.4
    };
    for (const Case& c : {Case{1.0f, 0.4f}, Case{0.0f, 0.0f}, Case{0.5f, 0.2f}})
    {
        SCOPED_TRACE(c.share);
        HumanRig rig(1);
        rig.SetMuscles(human::kLeftLowerArm, 0.4f, 0.0f, 0.3f);
        rig.SetMuscles(human::kLeftHand, 0.1f, 0.2f, 0.0f);
        rig.Refresh();
        const float4 forearm = rig.L(human::kLeftLowerArm).q;
        const float4 hand = rig.G(human::kLeftHand).q;
        // The share is what the forearm keeps: 0.5 leaves 0.4 * 0.5 = 0.2. The rest has to go into
        // the hand's local rotation, or the hand would turn along with the forearm.
        human::ScaleJointTwist(rig.Human(), *rig.local, *rig.scratch, human::kLeftLowerArm, human::kLeftHand, c.share);
        rig.Refresh();
        EXPECT_NEAR(rig.TwistMuscle(human::kLeftLowerArm), c.expectedTwist, 1e-4f);
        EXPECT_NEAR(std::fabs(math::Dot4(rig.G(human::kLeftHand).q, hand)), 1.0f, 1e-6f) << "the hand keeps its orientation";
        if (c.share == 1.0f)
        {
            // A share of 1 must leave the whole rotation as it was, bend included, not just the
            // twist.
            EXPECT_NEAR(std::fabs(math::Dot4(rig.L(human::kLeftLowerArm).q, forearm)), 1.0f, 1e-6f);
        }
    }
}

TEST(HumanIKTest, HandOverTwistMovesTheHandTwistIntoTheForearm)
{
    struct Case
    {
        // A twist of 0.5 moves over whole, while one of 0.0005 is too small to be moved and stays
        // in the hand.
        float handTwist;
        float forearmAfter;
        float handAfter;
    };
    for (const Case& c : {Case{0.5f, 0.5f, 0.0f}, Case{0.0005f, 0.0f, 0.0005f}})
    {
        SCOPED_TRACE(c.handTwist);
        HumanRig rig;
        for (int32_t bone : {human::kLeftLowerArm, human::kLeftHand})
        {
            // With the same twist limits on both joints, 0.5 taken from the hand reads as 0.5 on
            // the forearm.
            rig.builder.Axes(bone).m_LimitMin.x = -1.0f;
            rig.builder.Axes(bone).m_LimitMax.x = 1.0f;
        }
        // Clears the elbow bend the rig starts with, so that the hand's twist is the only turn in
        // play.
        rig.SetMuscles(human::kLeftLowerArm, 0.0f, 0.0f, 0.0f);
        rig.SetMuscles(human::kLeftHand, c.handTwist, 0.0f, 0.0f);
        rig.Refresh();
        const float4 hand = rig.G(human::kLeftHand).q;
        human::HandOverTwist(rig.Human(), *rig.local, *rig.scratch, human::kLeftLowerArm, human::kLeftHand, 1, 0.05f);
        rig.Refresh();
        EXPECT_NEAR(rig.TwistMuscle(human::kLeftLowerArm), c.forearmAfter, 1e-4f);
        EXPECT_NEAR(rig.TwistMuscle(human::kLeftHand), c.handAfter, 1e-5f);
        // The forearm now carries the twist that the hand gave up, so the hand's global
        // orientation is unchanged.
        EXPECT_NEAR(std::fabs(math::Dot4(rig.G(human::kLeftHand).q, hand)), 1.0f, 1e-6f);
    }
}
} // namespace human_ik_test
