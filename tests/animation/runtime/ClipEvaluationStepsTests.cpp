// The clip playable's evaluation steps: sampling at a normalized time, the human pose into the
// buffers, and the root motion node re-expressed under a motion transform.
#include <gtest/gtest.h>

#include <vector>

#include "animation/BalanceAllocator.h"
#include "animation/ClipConstantBuilder.h"
#include "animation/HumanAvatarBuilder.h"
#include "animation/controller/ControllerTestSupport.h"
#include "animation/runtime/ClipEvaluationSteps.h"
#include "support/LogCapture.h"

using namespace kinetor;
using namespace kinetor::animation;

TEST(ClipEvaluationSteps, EvaluateClipAtWrapsAndSamples)
{
    // x = 2t over one second.
    ClipConstantBuilder builder;
    // One key at time 0 for curve 0, whose only non-zero coefficient is the linear one, 2.
    builder.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 2, 0}}), 1);
    ClipMuscleConstant& constant = builder.GetConstant();
    constant.m_LoopTime = true;
    memory::KinetorAllocator allocator(kMemTest);
    ClipSamplingCache* cache = CreateClipSamplingCache(builder.GetClip(), 1, allocator);
    ClipSampleBuffer* buffer = CreateClipSampleBuffer(builder.GetClip(), allocator);
    struct Case
    {
        const char* what;
        float inputTime, normalized, speed, cycleOffset;
        float cycle, x;
    };
    // The time 1.25 wraps to 0.25, where 2t is 0.5. The time -0.5 gains a whole cycle and becomes
    // 0.5. At speed -1 the position in the cycle is mirrored, 1 - 0.25 = 0.75, so x is 1.5.
    const Case cases[] = {
        {"second cycle", 1.25f, 1.25f, 1, 0, 0.25f, 0.5f},
        {"the given time, not the input's", 0.0f, 0.75f, 1, 0, 0.75f, 1.5f},
        {"negative input time adds a cycle", -0.5f, -0.5f, 1, 0, 0.5f, 1.0f},
        {"reverse", 0.25f, 0.25f, -1, 0, 0.75f, 1.5f},
        {"cycle offsets add", 0.25f, 0.25f, 1, 0.5f, 0.75f, 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipMuscleInput input;
        input.m_Time = c.inputTime;
        input.m_Speed = c.speed;
        // Half of the offset goes into the input and half into the clip, so the last row needs
        // both: 0.25 + 0.25 + 0.25 = 0.75, whereas one alone would give 0.5.
        input.m_CycleOffset = c.cycleOffset / 2;
        constant.m_CycleOffset = c.cycleOffset / 2;
        bool sampled = false;
        EXPECT_FLOAT_EQ(EvaluateClipAt(constant, input, *cache, *buffer, c.normalized, sampled), c.cycle);
        EXPECT_TRUE(sampled);
        EXPECT_NEAR(buffer->m_Values[0], c.x, 1e-6f);
    }
    // A cache made for a clip of other curves: the time is still computed, nothing sampled.
    ClipConstantBuilder other;
    // This clip has two constant curves against the single curve of the first clip, which is why
    // its cache does not fit.
    other.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}}), 2);
    ClipSamplingCache* foreign = CreateClipSamplingCache(other.GetClip(), 2, allocator);
    // A marker that sampling at 0.25 would replace with 0.5.
    buffer->m_Values[0] = -1;
    // The last row left 0.25 here, which would turn the expected cycle of 0.25 into 0.5.
    constant.m_CycleOffset = 0;
    ClipMuscleInput input;
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Starts true so that the call itself has to clear it; the fitting cache above starts from
        // false for the same reason.
        bool sampled = true;
        EXPECT_FLOAT_EQ(EvaluateClipAt(constant, input, *foreign, *buffer, 0.25f, sampled), 0.25f);
        EXPECT_FALSE(sampled);
        EXPECT_EQ(buffer->m_Values[0], -1);
    }
    EXPECT_EQ(log.Count("Clip sampling cache or buffer does not fit the clip"), 1u) << "once for the cache, not every frame";
    DestroyClipSamplingCache(foreign, allocator);
    DestroyClipSamplingCache(cache, allocator);
    DestroyClipSampleBuffer(buffer, allocator);
}

TEST(ClipEvaluationSteps, HumanPoseIntoBuffers)
{
    using namespace controller_test;
    memory::ChainedAllocator blob(4096, kMemTest);
    ValueArrayConstant values;
    Fill(blob, values.m_ValueArray, values.m_Count, {ValueConstant{1, kFloatType, 0}});
    struct Case
    {
        const char* what;
        bool additive, secondPose;
        float muscle;
    };
    const Case cases[] = {
        {"plain", false, true, 0.5f},
        {"additive from the delta start values", true, true, 0.3f},
        {"without a second pose nothing is copied", false, false, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipConstantBuilder builder;
        // Sampled value 0 ends up in m_DoFArray[0] and value 1 in the x of goal 0, which is where
        // the checks below read them.
        builder.Index(42, 0).Index(14, 1);
        // The first number of a pair is the start value. The additive case subtracts it, 0.5 - 0.2
        // = 0.3; taking the 0.9 instead would give -0.4 and fail.
        builder.Deltas({{0.2f, 0.9f}, {0, 0}});
        std::vector<float> sampled = {0.5f, 0.7f};
        ClipSampleBuffer buffer{sampled.data(), 2};
        BalanceAllocator allocator;
        EvaluationBuffers* buffers = CreateEvaluationBuffers(&values, false, true, !c.secondPose, allocator);
        ASSERT_NE(buffers, nullptr);
        buffers->m_Motion->m_RootX.t = math::float4{0, 1, 0, 0};
        // Root and motion are offset along different axes to keep their effects apart. In the
        // plain cases the goal becomes x = 0.7, y = 0 + 1, so it takes on the root but not the
        // motion; in the additive case the root gets x = 0 + 3.
        buffers->m_Motion->m_MotionX.t = math::float4{3, 0, 0, 0};
        EvaluateClipHumanPoseIntoBuffers(builder.GetConstant(), ClipMuscleInput{}, buffer, *buffers, c.additive);
        const human::HumanPose& pose = *buffers->m_HumanPose;
        EXPECT_NEAR(pose.m_DoFArray[0], c.muscle, 1e-6f);
        if (c.additive)
        {
            EXPECT_EQ(pose.m_GoalArray[0].m_X.t.x, 0) << "goals reset";
            EXPECT_NEAR(pose.m_RootX.t.x, 3, 1e-6f) << "the root under the motion, minus the identity reference";
        }
        else
        {
            EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.x, 0.7f, 1e-6f);
            EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.y, 1, 1e-6f) << "goals hang from the root";
        }
        if (c.secondPose)
        {
            // The second pose has to equal the finished first one. A copy taken too early in the
            // additive case would still hold 0.5 for the muscle and 0.7 for the goal.
            EXPECT_EQ(buffers->m_SecondHumanPose->m_DoFArray[0], pose.m_DoFArray[0]);
            EXPECT_EQ(buffers->m_SecondHumanPose->m_GoalArray[0].m_X.t.x, pose.m_GoalArray[0].m_X.t.x);
        }
        FreeEvaluationBuffers(buffers, allocator);
        EXPECT_TRUE(allocator.live.empty());
    }
}

TEST(ClipEvaluationSteps, RootNodeReexpressedUnderTheMotion)
{
    using namespace controller_test;
    memory::ChainedAllocator blob(4096, kMemTest);
    ValueArrayConstant constant;
    Fill(blob, constant.m_ValueArray, constant.m_Count, {ValueConstant{1, kPositionType, 0}});
    struct Case
    {
        const char* what;
        std::vector<int32_t> parents;
        int32_t motionNode;
        float x;
    };
    // The node's value is x = 1 under its parent; the motion is at 0.5. A middle node sits at
    // 0.25 in the avatar's pose and at 0.5 in its default pose: the node keeps its place
    // (1.25) under the motion and the default middle node (1.0).
    const Case cases[] = {
        {"two nodes: directly under the motion", {-1, 0}, 1, 0.5f},
        {"motion node 0 skips the chain step", {-1, 0}, 0, 1.0f},
        {"motion node -1 skips the chain step", {-1, 0}, -1, 1.0f},
        {"three nodes: the middle one in the default pose", {-1, 0, 1}, 2, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint32_t n = uint32_t(c.parents.size());
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < n; ++i)
            ids.push_back(10 + i);
        skeleton::Skeleton* avatarSkeleton = avatar_test::BuildSkeleton(blob, c.parents, ids);
        skeleton::Skeleton* motion = avatar_test::BuildSkeleton(blob, c.parents, ids);
        skeleton::SkeletonPose* avatarPose = skeleton::CreatePose(n, blob);
        skeleton::SkeletonPose* defaultPose = skeleton::CreatePose(n, blob);
        if (n == 3)
        {
            avatarPose->m_X.Get()[1].t = math::float4{0.25f, 0, 0, 0};
            defaultPose->m_X.Get()[1].t = math::float4{0.5f, 0, 0, 0};
        }
        BalanceAllocator allocator;
        AvatarConstant* avatar =
            CreateAvatarConstant(avatarSkeleton, avatarPose, defaultPose, nullptr, motion, c.motionNode, math::xform{}, allocator);
        ASSERT_NE(avatar, nullptr);
        std::vector<TransformBinding> bindings(n);
        // Only the last node is given a slot, the one position that exists, and the result is read
        // back from there.
        bindings[n - 1].m_Position = 0;
        // ComputeRootNodeTransforms rewrites the value in place, so each case needs a fresh array
        // that starts at 1 again.
        ValueArray* values = CreateValueArray(&constant, blob);
        values->m_PositionValues.Get()[0] = math::float3{1, 0, 0, 0};
        skeleton::SkeletonPose* local = skeleton::CreatePose(n, allocator);
        skeleton::SkeletonPose* global = skeleton::CreatePose(n, allocator);
        math::xform motionX;
        motionX.t = math::float4{0.5f, 0, 0, 0};
        ComputeRootNodeTransforms(*avatar, bindings.data(), motionX, *values, *local, *global);
        EXPECT_NEAR(values->m_PositionValues.Get()[0].x, c.x, 1e-6f);
        // The skeletons, the avatar's poses and the values came from blob and are not counted by
        // this allocator. The two working poses are, so they have to go before the balance is
        // checked.
        skeleton::DestroyPose(local, allocator);
        skeleton::DestroyPose(global, allocator);
        DestroyAvatarConstant(avatar, allocator);
        EXPECT_TRUE(allocator.live.empty());
    }
}
