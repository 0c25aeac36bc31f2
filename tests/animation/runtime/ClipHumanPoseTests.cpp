// The human pose of a human clip: channel gathering, loop blending, mirroring, goals under the
// motion-relative root, and the additive reference pose.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/ClipConstantBuilder.h"
#include "animation/runtime/ClipHumanPose.h"
#include "animation/runtime/Float4Math.h"

using namespace kinetor::animation;
using kinetor::human::HumanPose;
using kinetor::math::float4;
using kinetor::math::xform;

namespace
{
// Every generic channel mapped to the value of the same index.
struct HumanClip
{
    // The constructor leaves each muscle and position at 0, so a test only sets the channels it
    // checks.
    HumanClip()
    {
        for (int32_t i = 0; i < kClipIndexArraySize; ++i)
            builder.Index(i, i);
        // Sets the w of the five quaternions in blocks 7, 14, 21, 28 and 35 (root, feet, hands) to
        // make them identities. The motion block at 0 keeps a zero rotation, because these tests
        // hand in the motion as a MotionOutput.
        for (int32_t base = 7; base < 42; base += 7)
            values[base + 6] = 1;
    }
    // The buffer points into the vector without copying it, so the vector must not be resized
    // while a buffer is in use.
    ClipSampleBuffer Buffer() { return ClipSampleBuffer{values.data(), uint32_t(values.size())}; }
    // The pose is reset before it is evaluated, because reading the channels leaves fields without
    // channels as they were.
    HumanPose Evaluate(const ClipMuscleInput& input, const MotionOutput& motion)
    {
        HumanPose pose;
        kinetor::human::InitHumanPose(pose);
        EvaluateClipHumanPose(builder.GetConstant(), input, Buffer(), motion, pose);
        return pose;
    }
    ClipConstantBuilder builder;
    std::vector<float> values = std::vector<float>(kClipIndexArraySize, 0.0f);
};

// Both times are the same, so a case describes one moment and not a step between two.
ClipMuscleInput At(float time)
{
    ClipMuscleInput input;
    input.m_Time = time;
    input.m_PreviousTime = time;
    return input;
}
} // namespace

// The checked indices are the ends of the channel blocks: 42 to 96 are 55 body muscles, 97 to 136
// are 20 finger muscles per hand, and 137 to 199 are 21 translation DoFs of three floats each. A
// shifted or shortened block fails at one of its ends.
TEST(ClipHumanPose, ChannelsLandInTheirPoseFields)
{
    HumanClip clip;
    clip.values[36] = 0.5f;  // right hand goal t.y
    clip.values[42] = 0.1f;  // first body muscle
    clip.values[96] = 0.2f;  // last body muscle
    clip.values[97] = 0.3f;  // first left finger muscle
    clip.values[136] = 0.4f; // last right finger muscle
    clip.values[137] = 0.6f; // first translation DoF x
    clip.values[199] = 0.7f; // last translation DoF z
    HumanPose pose;
    kinetor::human::InitHumanPose(pose);
    // The 9, 2 and 3 are marks set before the read. They show which fields the read overwrites
    // (the root scale) and which it keeps (the look-at weight and the goal scale).
    pose.m_LookAtWeight.x = 9;
    pose.m_RootX.s = float4{2, 2, 2, 2};
    pose.m_GoalArray[kinetor::human::kLeftHandGoal].m_X.s = float4{3, 3, 3, 3};
    GetHumanPoseFromValues(clip.builder.GetConstant(), clip.values.data(), uint32_t(clip.values.size()), pose);
    EXPECT_EQ(pose.m_GoalArray[kinetor::human::kRightHandGoal].m_X.t.y, 0.5f);
    EXPECT_EQ(pose.m_DoFArray[0], 0.1f);
    EXPECT_EQ(pose.m_DoFArray[54], 0.2f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[0], 0.3f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], 0.4f);
    EXPECT_EQ(pose.m_TDoFArray[0].x, 0.6f);
    // 137 + 20 * 3 + 2 = 199.
    EXPECT_EQ(pose.m_TDoFArray[20].z, 0.7f);
    EXPECT_EQ(pose.m_LookAtWeight.x, 9) << "fields without channels are left alone";
    EXPECT_EQ(pose.m_RootX.s.x, 1) << "the root has unit scale";
    EXPECT_EQ(pose.m_GoalArray[kinetor::human::kLeftHandGoal].m_X.s.y, 3) << "a goal keeps its scale";

    // A short array reads the missing channels as zero values and identity rotations.
    clip.values[17] = 3;
    // The constructor set this w to 1. Clearing it leaves the quaternion (3, 0, 0, 0), which
    // normalises to x = 1.
    clip.values[20] = 0;
    // The count 40 still covers the right hand goal's y at 36 but none of the muscles from 42 on.
    // The pose is reused and holds 0.1 and 0.7 from the first read, so the zeros below prove that
    // missing channels are written and not skipped.
    GetHumanPoseFromValues(clip.builder.GetConstant(), clip.values.data(), 40, pose);
    EXPECT_EQ(pose.m_DoFArray[0], 0);
    EXPECT_EQ(pose.m_TDoFArray[20].z, 0);
    EXPECT_EQ(pose.m_GoalArray[kinetor::human::kRightHandGoal].m_X.t.y, 0.5f);
    EXPECT_EQ(pose.m_GoalArray[kinetor::human::kLeftFootGoal].m_X.q.x, 1) << "the goal rotation is normalised";
}

TEST(ClipHumanPose, GoalsHangFromTheMotionRelativeRoot)
{
    HumanClip clip;
    clip.values[7] = 5; // the value root is replaced by the motion's
    clip.values[42] = 0.25f;
    MotionOutput motion;
    motion.m_RootX.t = float4{1, 2, 3, 0};
    motion.m_RootX.q = kinetor::math::QuatAxisAngle(0, 1, 0, 0.5f);
    const HumanPose pose = clip.Evaluate(At(0.3f), motion);
    EXPECT_EQ(pose.m_RootX.t.x, 1);
    // The goal channels are all identity, so each goal composed with the root must land on the
    // root itself.
    for (const kinetor::human::HumanGoal& goal : pose.m_GoalArray)
    {
        EXPECT_NEAR(goal.m_X.t.x, 1, 1e-6f);
        EXPECT_NEAR(goal.m_X.t.z, 3, 1e-6f);
        EXPECT_NEAR(goal.m_X.q.y, motion.m_RootX.q.y, 1e-6f);
    }
    EXPECT_EQ(pose.m_DoFArray[0], 0.25f);
}

// T is the normalized time, so at T = 0.75 muscle 1 is 0.1 + 0.4 * 0.75 = 0.4 and the left foot is
// at 0.3 + 0.2 * 0.75 = 0.45. Mirroring swaps the feet and negates x. The clip's flag and the
// input's flag cancel out when both are set.
TEST(ClipHumanPose, LoopBlendAndMirror)
{
    struct Case
    {
        const char* what;
        bool loopBlend, clipMirror, inputMirror;
        float time;
        float muscle1, leftFootX, rightFootX;
    };
    // Muscle 1 changes sign under the mirror; the delta pose adds 0.4·T to it and moves the
    // left foot goal by 0.2·T.
    const Case cases[] = {
        {"loop blend off ignores T", false, false, false, 0.25f, 0.1f, 0.3f, 0},
        {"loop blend off ignores T (later)", false, false, false, 0.75f, 0.1f, 0.3f, 0},
        {"loop blend at T = 0.25", true, false, false, 0.25f, 0.2f, 0.35f, 0},
        {"loop blend at T = 0.75", true, false, false, 0.75f, 0.4f, 0.45f, 0},
        {"negative time adds one cycle", true, false, false, -0.25f, 0.4f, 0.45f, 0},
        {"mirrored clip", false, true, false, 0.5f, -0.1f, 0, -0.3f},
        {"mirrored play", false, false, true, 0.5f, -0.1f, 0, -0.3f},
        {"mirrored clip played mirrored", false, true, true, 0.5f, 0.1f, 0.3f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HumanClip clip;
        ClipMuscleConstant& k = clip.builder.GetConstant();
        // Looping is on in every case, so m_LoopBlend alone decides whether the delta pose is
        // added.
        k.m_LoopTime = true;
        k.m_LoopBlend = c.loopBlend;
        k.m_Mirror = c.clipMirror;
        k.m_DeltaPose.m_DoFArray[1] = 0.4f;
        k.m_DeltaPose.m_GoalArray[kinetor::human::kLeftFootGoal].m_X.t.x = 0.2f;
        clip.values[43] = 0.1f;
        clip.values[14] = 0.3f;
        ClipMuscleInput input = At(c.time);
        input.m_Mirror = c.inputMirror;
        const HumanPose pose = clip.Evaluate(input, MotionOutput{});
        EXPECT_NEAR(pose.m_DoFArray[1], c.muscle1, 1e-6f);
        EXPECT_NEAR(pose.m_GoalArray[kinetor::human::kLeftFootGoal].m_X.t.x, c.leftFootX, 1e-6f);
        EXPECT_NEAR(pose.m_GoalArray[kinetor::human::kRightFootGoal].m_X.t.x, c.rightFootX, 1e-6f);
    }
}

TEST(ClipHumanPose, AdditiveReferencePose)
{
    HumanClip clip;
    std::vector<ValueDelta> deltas(kClipIndexArraySize);
    // Start and stop differ, so reading the stop value by mistake would give 0.9 and not 0.3.
    deltas[42] = ValueDelta{0.3f, 0.9f};
    deltas[8] = ValueDelta{1.5f, 2};
    clip.builder.Deltas(deltas);

    HumanPose pose;
    // A leftover value that no delta sets. It reads 0 afterwards only if the function resets the
    // pose itself.
    pose.m_DoFArray[5] = 7;
    GetClipReferenceHumanPose(clip.builder.GetConstant(), pose);
    EXPECT_EQ(pose.m_DoFArray[0], 0.3f) << "without reference values: the start values";
    EXPECT_EQ(pose.m_RootX.t.y, 1.5f);
    EXPECT_EQ(pose.m_DoFArray[5], 0) << "starts from the default pose";

    std::vector<float> reference(kClipIndexArraySize, 0.0f);
    reference[42] = 0.6f;
    // The deltas stay in place. The root height falls from 1.5 to 0, so the reference values
    // replace the start values as a whole and are not merged with them.
    clip.builder.ReferencePose(reference);
    GetClipReferenceHumanPose(clip.builder.GetConstant(), pose);
    EXPECT_EQ(pose.m_DoFArray[0], 0.6f) << "\"m_ValueArrayReferencePose\" wins when present";
    EXPECT_EQ(pose.m_RootX.t.y, 0);
    EXPECT_EQ(pose.m_RootX.q.w, 1) << "a rotation of zeros reads as the identity";
}
