// Layer mixer, state machine mixer and pose playables, and a two-clip tree evaluated end to
// end through the test driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "animation/AnimationTestDriver.h"
#include "animation/BalanceAllocator.h"
#include "animation/HumanAvatarBuilder.h"
#include "animation/controller/ControllerTestSupport.h"
#include "animation/playables/AnimationClipPlayable.h"
#include "animation/playables/AnimationLayerMixerPlayable.h"
#include "animation/playables/AnimationMixerPlayable.h"
#include "animation/playables/AnimationPosePlayable.h"
#include "animation/playables/AnimationStateMachineMixerPlayable.h"
#include "animation/playables/PlayablesTestSupport.h"
#include "animation/runtime/ValueArrayKernels.h"

using namespace kinetor;
using namespace kinetor::animation;

namespace
{
// Writes a fixed motion (x) and float 0 in the root pass.
class MotionSource : public AnimationPlayable
{
public:
    void ProcessRootMotion(const EvaluationContext&, const EvaluationParams&, EvaluationOutput& output) override
    {
        ResetMotionOutput(*output.m_Buffers->m_Motion);
        output.m_Buffers->m_Motion->m_MotionX.t.x = x;
        output.m_Buffers->m_HasMotion = true;
    }
    void ProcessAnimation(const EvaluationContext&, const EvaluationParams&, EvaluationOutput& output) override
    {
        ClearValueArrayMask(*output.m_Buffers->m_ValueMask);
        output.m_Buffers->m_Values->m_FloatValues.Get()[0] = x;
        output.m_Buffers->m_ValueMask->m_FloatValues.Get()[0] = true;
    }
    float x = 0;
};

class MixerTest : public PlayablesTest
{
protected:
    void SetUp() override
    {
        PlayablesTest::SetUp();
        graph = manager->CreatePlayableGraph();
        moving.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 2, 0}, {0, 1, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}}), 3);
        rising.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 1, 3}}), 1);
    }
    template<class T>
    T* New()
    {
        return NewInGraph<T>(graph);
    }
    AnimationClipPlayable* ClipPlayable(AnimationClip* clip, double time)
    {
        AnimationClipPlayable* p = New<AnimationClipPlayable>();
        p->SetClip(clip);
        p->SetTime(time);
        return p;
    }
    MotionSource* Source(float x)
    {
        MotionSource* s = New<MotionSource>();
        s->x = x;
        return s;
    }
    PlayableGraph* graph = nullptr;
    ClipConstantBuilder moving;
    ClipConstantBuilder rising;
    AnimationTestDriver driver;
};
} // namespace

TEST_F(MixerTest, TwoClipTreeUnderALayerMixer)
{
    AnimationTestDriver::Curves position;
    position.position = 0;
    AnimationTestDriver::Curves floats;
    floats.floats[0] = 0;
    AnimationClip* a = driver.AddClip(moving, position);
    AnimationClip* b = driver.AddClip(rising, floats);
    AnimationClip* c = driver.AddClip(rising, floats);

    // layers [mixer(a 0.25, b 0.75), c overriding at 0.3]
    AnimationLayerMixerPlayable* layers = New<AnimationLayerMixerPlayable>();
    layers->SetInputCount(2);
    AnimationMixerPlayable* mixer = New<AnimationMixerPlayable>();
    mixer->SetInputCount(2);
    ASSERT_TRUE(ConnectAnimationPlayables(ClipPlayable(a, 0.5), mixer, 0, 0));
    ASSERT_TRUE(ConnectAnimationPlayables(ClipPlayable(b, 0.5), mixer, 0, 1));
    mixer->SetInputWeight(0, 0.25f);
    mixer->SetInputWeight(1, 0.75f);
    ASSERT_TRUE(ConnectAnimationPlayables(mixer, layers, 0, 0));
    ASSERT_TRUE(ConnectAnimationPlayables(ClipPlayable(c, 0.9), layers, 0, 1));
    layers->SetInputWeight(0, 1.0f);
    layers->SetInputWeight(1, 0.3f);
    EXPECT_EQ(layers->GetLayerCount(), 2u);
    EXPECT_FLOAT_EQ(layers->GetLayerWeight(1), 0.3f);

    driver.Bind(*layers);
    driver.Evaluate(*layers);
    // Position: a's x = 1.0 at 0.5 s, at weight 0.25, the rest from the default -1.
    EXPECT_NEAR(driver.Position().x, 0.25f * 1.0f + 0.75f * -1.0f, 1e-5f);
    EXPECT_NEAR(driver.Position().y, 0.75f * -1.0f, 1e-5f);
    // Float 0: b's 3.5 at 0.75 with a quarter of the default 10, then c's 3.9 over it at 0.3.
    const float mixed = 0.75f * 3.5f + 0.25f * 10.0f;
    EXPECT_NEAR(driver.Float(0), 0.3f * 3.9f + 0.7f * mixed, 1e-5f);
    EXPECT_FALSE(driver.FloatWritten(1)) << "no clip animates float 1";
    EXPECT_FALSE(driver.buffers->m_ValueMask->m_QuaternionValues.Get()[0]);

    // A second frame moves both layers on.
    for (Playable* clip : {mixer->GetInput(0).peer, mixer->GetInput(1).peer})
        clip->SetTime(0.75);
    driver.Evaluate(*layers);
    EXPECT_NEAR(driver.Position().x, 0.25f * 1.5f + 0.75f * -1.0f, 1e-5f);
    const float later = 0.75f * 3.75f + 0.25f * 10.0f;
    EXPECT_NEAR(driver.Float(0), 0.3f * 3.9f + 0.7f * later, 1e-5f);
}

TEST_F(MixerTest, LayerMixerCases)
{
    AnimationTestDriver::Curves floats;
    floats.floats[0] = 0;
    AnimationClip* clip = driver.AddClip(rising, floats);
    // One layer: a pass-through, unless it is additive.
    for (bool additive : {false, true})
    {
        SCOPED_TRACE(additive ? "additive" : "override");
        AnimationLayerMixerPlayable* layers = New<AnimationLayerMixerPlayable>();
        layers->SetInputCount(1);
        ASSERT_TRUE(ConnectAnimationPlayables(ClipPlayable(clip, 0.5), layers, 0, 0));
        layers->SetInputWeight(0, 1);
        layers->SetLayerAdditive(0, additive);
        driver.Bind(*layers);
        driver.Evaluate(*layers);
        EXPECT_NEAR(driver.Float(0), additive ? 3.5f + 10.0f : 3.5f, 1e-5f);
        EXPECT_NEAR(layers->GetLayerBuffers(0)->m_Values->m_FloatValues.Get()[0], 3.5f, 1e-5f);
    }

    // Skeleton masks: an empty one counts as unmasked and may give root motion; one without
    // the root transform's ID masks it out.
    memory::ChainedAllocator blob(1024, kMemTest);
    SkeletonMask empty;
    SkeletonMask other;
    controller_test::Fill(blob, other.m_Data, other.m_Count, {SkeletonMaskElement{99, 1.0f}});
    AnimationLayerMixerPlayable* layers = New<AnimationLayerMixerPlayable>();
    layers->SetInputCount(3);
    layers->SetLayerMask(1, human::FullHumanPoseMask(), &empty);
    layers->SetLayerMask(2, human::FullHumanPoseMask(), &other);
    EXPECT_TRUE(layers->LayoutChanged());
    driver.Bind(*layers);
    EXPECT_TRUE(layers->GetLayerRootFlag(0));
    EXPECT_TRUE(layers->GetLayerRootFlag(1));
    EXPECT_FALSE(layers->GetLayerRootFlag(2));
    EXPECT_TRUE(layers->GetLayerValueMask(1)->m_PositionValues.Get()[0]);
    EXPECT_FALSE(layers->GetLayerValueMask(2)->m_PositionValues.Get()[0]) << "the position's ID 1 is not in the mask";
    EXPECT_TRUE(layers->GetLayerValueMask(2)->m_FloatValues.Get()[0]) << "floats are never masked out";
    layers->SetLayerMask(2, human::FullHumanPoseMask(), nullptr);
    driver.Evaluate(*layers);
    EXPECT_TRUE(layers->GetLayerRootFlag(2)) << "rebound without the mask";
}

// A layer's skeleton mask leaves the transform values it does not name unwritten, alone (the
// pass-through) or stacked; an empty mask, or none, leaves every value the clip writes.
TEST_F(MixerTest, SkeletonMasksLeaveTheTransformsTheyDoNotNameUnwritten)
{
    AnimationTestDriver::Curves position;
    position.position = 0;
    AnimationClip* clip = driver.AddClip(moving, position);
    memory::ChainedAllocator blob(1024, kMemTest);
    SkeletonMask empty;
    SkeletonMask other;
    controller_test::Fill(blob, other.m_Data, other.m_Count, {SkeletonMaskElement{99, 1.0f}});
    struct Case
    {
        const char* what;
        int32_t layerCount;
        const SkeletonMask* mask;
        bool written;
    };
    const Case cases[] = {
        {"one layer, no mask", 1, nullptr, true},       {"one layer, empty mask", 1, &empty, true},
        {"one layer, masked out", 1, &other, false},    {"two layers, no mask", 2, nullptr, true},
        {"two layers, both masked out", 2, &other, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationLayerMixerPlayable* layers = New<AnimationLayerMixerPlayable>();
        layers->SetInputCount(c.layerCount);
        for (int32_t i = 0; i < c.layerCount; ++i)
        {
            ASSERT_TRUE(ConnectAnimationPlayables(ClipPlayable(clip, 0.5), layers, 0, i));
            layers->SetInputWeight(i, 1);
            layers->SetLayerMask(i, human::FullHumanPoseMask(), c.mask);
        }
        driver.Bind(*layers);
        for (int frame = 0; frame < 2; ++frame)
        {
            driver.Evaluate(*layers);
            EXPECT_EQ(driver.buffers->m_ValueMask->m_PositionValues.Get()[0], c.written);
            if (c.written)
            {
                EXPECT_NEAR(driver.Position().x, 1.0f, 1e-5f);
            }
        }
    }
}

TEST_F(MixerTest, AdditiveLayersNeverChangeTheMotion)
{
    EvaluationBuffers* buffers = CreateEvaluationBuffers(&driver.constant, true, false, true, driver.allocator);
    driver.context.m_HasRootMotion = true;
    for (bool additive : {false, true})
    {
        SCOPED_TRACE(additive ? "additive" : "override");
        AnimationLayerMixerPlayable* layers = New<AnimationLayerMixerPlayable>();
        layers->SetInputCount(2);
        ASSERT_TRUE(ConnectAnimationPlayables(Source(1), layers, 0, 0));
        ASSERT_TRUE(ConnectAnimationPlayables(Source(5), layers, 0, 1));
        layers->SetInputWeight(0, 1);
        layers->SetInputWeight(1, 1);
        layers->SetLayerAdditive(1, additive);
        driver.Bind(*layers);
        EvaluationOutput output{buffers, false};
        layers->ProcessRootMotion(driver.context, driver.rootParams, output);
        EXPECT_EQ(buffers->m_Motion->m_MotionX.t.x, additive ? 1.0f : 5.0f);
        EXPECT_TRUE(buffers->m_HasMotion);
    }
    FreeEvaluationBuffers(buffers, driver.allocator);
}

TEST_F(MixerTest, InterruptionRearrangesThePorts)
{
    AnimationStateMachineMixerPlayable* machine = New<AnimationStateMachineMixerPlayable>();
    machine->SetInputCount(3);
    AnimationMixerPlayable* a = New<AnimationMixerPlayable>();
    AnimationMixerPlayable* b = New<AnimationMixerPlayable>();
    AnimationPosePlayable* p = New<AnimationPosePlayable>();
    a->SetInputCount(2);
    AnimationTestDriver::Curves floats;
    floats.floats[0] = 0;
    AnimationClipPlayable* clip = ClipPlayable(driver.AddClip(rising, floats), 0);
    ASSERT_TRUE(ConnectAnimationPlayables(clip, a, 0, 0));
    a->SetInputWeight(0, 1);
    ASSERT_TRUE(ConnectAnimationPlayables(a, machine, 0, 0));
    ASSERT_TRUE(ConnectAnimationPlayables(b, machine, 0, 1));
    ASSERT_TRUE(ConnectAnimationPlayables(p, machine, 0, 2));
    machine->SetInterruptionIndex(AnimationStateMachineMixerPlayable::kNormalLayout);
    machine->SetInputWeight(0, 1);
    EXPECT_EQ(machine->GetOtherStateInput(0), b);
    EXPECT_EQ(machine->GetInterruptionInput(), p);

    machine->BeginInterruption(true, true);
    EXPECT_EQ(machine->GetInput(0).peer, p);
    EXPECT_EQ(machine->GetInput(1).peer, b);
    EXPECT_EQ(machine->GetInput(2).peer, a);
    EXPECT_EQ(machine->GetInterruptionIndex(), 0);
    EXPECT_TRUE(p->GetCapturedFootIK());
    EXPECT_TRUE(machine->GetInterruptionFlag());
    EXPECT_FALSE(machine->HasConnectionChanges()) << "the builder's own edits";

    machine->EndTransition();
    EXPECT_EQ(machine->GetInput(0).peer, b);
    EXPECT_EQ(machine->GetInput(1).peer, a);
    EXPECT_EQ(machine->GetInput(2).peer, p);
    EXPECT_EQ(machine->GetInterruptionIndex(), 2);
    EXPECT_FALSE(p->GetCapturedFootIK());
    EXPECT_EQ(machine->GetInput(1).weight, 0);
    EXPECT_EQ(machine->GetInput(2).weight, 0);

    // In the normal layout the transition's end swaps the mixers and empties the old one.
    machine->SetInterrupted(false, false);
    EXPECT_EQ(machine->GetInput(0).peer, b) << "nothing to end";
    machine->EndTransition();
    EXPECT_EQ(machine->GetInput(0).peer, a);
    EXPECT_EQ(machine->GetInput(1).peer, b);
    EXPECT_EQ(b->GetInputCount(), 0);
    machine->EndTransition();
    EXPECT_EQ(machine->GetInput(1).peer, a);
    EXPECT_EQ(clip->GetClip(), nullptr) << "the old current state's clips are dropped";
    EXPECT_EQ(a->GetInput(0).weight, 0);
}

TEST_F(MixerTest, PosePlayableCapturesAndPlaysBack)
{
    AnimationPosePlayable* pose = New<AnimationPosePlayable>();
    driver.Bind(*pose);
    ASSERT_NE(pose->GetOwnBuffers(), nullptr);
    SetValueArrayMask(*driver.buffers->m_ValueMask, true);
    driver.buffers->m_Values->m_FloatValues.Get()[0] = 42;
    driver.buffers->m_Values->m_PositionValues.Get()[0] = math::float3{5, 0, 0, 0};
    pose->RequestCapture();
    EvaluationOutput output{driver.buffers, false};
    pose->CapturePoses(driver.context, &output);
    EXPECT_FALSE(pose->IsCaptureRequested());

    driver.buffers->m_Values->m_FloatValues.Get()[0] = 0;
    ClearValueArrayMask(*driver.buffers->m_ValueMask);
    driver.Evaluate(*pose);
    EXPECT_EQ(driver.Float(0), 42);
    EXPECT_TRUE(driver.FloatWritten(0));
    EXPECT_EQ(driver.Position().x, 5);
    EXPECT_FALSE(driver.buffers->m_ValueMask->m_PositionValues.Get()[0]) << "the animation pass leaves the root to the root pass";
}

TEST_F(MixerTest, HumanClipsThroughAMixerAndAnAdditiveLayer)
{
    // Two human clips moving body muscle 0 (generic 42) to 0.5 and 0.1.
    ClipConstantBuilder high, low;
    high.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 0, 0.5f}}), 1).Index(42, 0).Deltas({{0.2f, 0.2f}});
    low.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 0, 0.1f}}), 1).Index(42, 0);
    AnimationTestDriver::Curves none;
    AnimationClip* highClip = driver.AddClip(high, none);
    AnimationClip* lowClip = driver.AddClip(low, none);

    avatar_test::HumanAvatarBuilder body;
    BalanceAllocator allocator;
    AvatarConstant* avatar = CreateAvatarConstant(body.skeleton, body.referencePose, body.referencePose, body.human, nullptr, -1,
                                                  math::xform{}, allocator);
    ASSERT_NE(avatar, nullptr);
    driver.context.m_Avatar = avatar;
    driver.context.m_IsHuman = true;
    EvaluationBuffers* buffers = CreateEvaluationBuffers(&driver.constant, false, true, false, allocator);

    struct Case
    {
        const char* what;
        bool additive;
        float muscle;
    };
    // Layer 0: the mixer at 0.5 / 0.5; layer 1: the high clip, weight 1, over it.
    const Case cases[] = {
        {"override layer", false, 0.5f},
        {"additive layer: the clip minus its start value, added", true, 0.3f + (0.5f - 0.2f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationLayerMixerPlayable* layers = New<AnimationLayerMixerPlayable>();
        layers->SetInputCount(2);
        AnimationMixerPlayable* mixer = New<AnimationMixerPlayable>();
        mixer->SetInputCount(2);
        AnimationClipPlayable* first = ClipPlayable(highClip, 0.5);
        ASSERT_TRUE(ConnectAnimationPlayables(first, mixer, 0, 0));
        ASSERT_TRUE(ConnectAnimationPlayables(ClipPlayable(lowClip, 0.5), mixer, 0, 1));
        mixer->SetInputWeight(0, 0.5f);
        mixer->SetInputWeight(1, 0.5f);
        ASSERT_TRUE(ConnectAnimationPlayables(mixer, layers, 0, 0));
        ASSERT_TRUE(ConnectAnimationPlayables(ClipPlayable(highClip, 0.5), layers, 0, 1));
        layers->SetInputWeight(0, 1);
        layers->SetInputWeight(1, 1);
        layers->SetLayerAdditive(1, c.additive);
        driver.Bind(*layers);
        EXPECT_TRUE(first->IsHumanClip());

        // Alone, the mixer gives the average.
        EvaluationOutput output{buffers, false};
        mixer->ProcessRootMotion(driver.context, driver.rootParams, output);
        mixer->ProcessAnimation(driver.context, driver.animationParams, output);
        EXPECT_NEAR(buffers->m_HumanPose->m_DoFArray[0], 0.3f, 1e-5f);
        EXPECT_TRUE(buffers->m_HumanValid);
        EXPECT_TRUE(output.m_FootIK) << "clips ask for foot IK by default";
        EXPECT_NEAR(buffers->m_SecondHumanPose->m_DoFArray[0], 0.3f, 1e-5f);

        EvaluationOutput top{buffers, false};
        layers->ProcessRootMotion(driver.context, driver.rootParams, top);
        layers->ProcessAnimation(driver.context, driver.animationParams, top);
        EXPECT_NEAR(buffers->m_HumanPose->m_DoFArray[0], c.muscle, 1e-5f);
        EXPECT_TRUE(buffers->m_HumanValid);
    }
    FreeEvaluationBuffers(buffers, allocator);
    driver.context.m_Avatar = nullptr;
    DestroyAvatarConstant(avatar, allocator);
}

// More ports than the mixer keeps in place: every active input (positive weight, no delay
// left) still counts, in port order, and the rest of the weight comes from the defaults.
TEST_F(MixerTest, ManyInputsAllTakePart)
{
    // The sources write motion in the root pass: the mixer's scratch buffers carry it.
    driver.context.m_HasRootMotion = true;
    for (int32_t ports : {3, 8, 9, 16})
    {
        SCOPED_TRACE(::testing::Message() << ports << " ports");
        AnimationMixerPlayable* mixer = New<AnimationMixerPlayable>();
        mixer->SetInputCount(ports);
        float expected = 0, sum = 0;
        bool started = false;
        for (int32_t i = 0; i < ports; ++i)
        {
            MotionSource* source = Source(float(i + 1));
            ASSERT_TRUE(ConnectAnimationPlayables(source, mixer, 0, i));
            const float w = i % 4 == 1 ? 0.0f : 0.05f + 0.01f * float(i);
            mixer->SetInputWeight(i, w);
            const bool delayed = i % 5 == 3;
            if (delayed)
                source->SetDelay(1.0);
            if (w > 0 && !delayed)
            {
                // The kernels' order: the first written value starts from 0.
                expected = (started ? expected : 0.0f) + w * float(i + 1);
                sum = (started ? sum : 0.0f) + w;
                started = true;
            }
        }
        if (sum < 1.0f)
            expected += (1.0f - sum) * driver.defaults->m_FloatValues.Get()[0];
        driver.Bind(*mixer);
        driver.Evaluate(*mixer);
        EXPECT_TRUE(driver.FloatWritten(0));
        EXPECT_EQ(driver.Float(0), expected);
    }
}

// The input a mixer hands on unchanged (one active input at weight one) against the general
// road, step by step: each change of the ports (the input dropping its output port, which
// empties the mixer's port from the input's side; a reconnection; a weight below one; an
// input reached through a node of another kind) and a delay left on the input give what the
// general road gives.
TEST_F(MixerTest, AForwardedInputFollowsEveryChangeOfItsMixer)
{
    AnimationTestDriver::Curves floats;
    floats.floats[0] = 0;
    AnimationClip* clip = driver.AddClip(rising, floats);
    struct Side
    {
        AnimationMixerPlayable* mixer;
        AnimationClipPlayable* first;
        AnimationClipPlayable* second;
        Playable* passThrough;
    };
    Side sides[2];
    for (int side = 0; side < 2; ++side)
    {
        Side& s = sides[side];
        s.mixer = New<AnimationMixerPlayable>();
        s.mixer->SetUsesClipPlan(side == 0);
        s.mixer->SetInputCount(2);
        s.first = ClipPlayable(clip, 0.5);
        s.second = ClipPlayable(clip, 0.9);
        s.passThrough = NewInGraph<Playable>(graph, nullptr, kAnyOutputPlayableType);
        ASSERT_TRUE(ConnectAnimationPlayables(s.first, s.mixer, 0, 0));
        s.mixer->SetInputWeight(0, 1.0f);
        s.mixer->SetInputWeight(1, 0.0f);
        driver.Bind(*s.mixer);
        AllocateAnimationBindings(*s.second, driver.context);
    }
    using Step = void (*)(Side&);
    const std::pair<const char*, Step> steps[] = {
        {"forwarded", [](Side&) {}},
        {"again", [](Side&) {}},
        {"delay left", [](Side& s) { s.first->SetDelay(0.5); }},
        {"delay over", [](Side& s) { s.first->SetDelay(0.0); }},
        {"the input drops its output", [](Side& s) { s.first->SetOutputCount(0); }},
        {"another input connected", [](Side& s) { ASSERT_TRUE(ConnectAnimationPlayables(s.second, s.mixer, 0, 0)); }},
        {"weight below one", [](Side& s) { s.mixer->SetInputWeight(0, 0.5f); }},
        {"weight one again", [](Side& s) { s.mixer->SetInputWeight(0, 1.0f); }},
        {"a second port weighted, empty", [](Side& s) { s.mixer->SetInputWeight(1, 0.5f); }},
        {"the empty port connected, delayed", [](Side& s) {
             s.first->SetOutputCount(1);
             s.first->SetDelay(1.0);
             ASSERT_TRUE(ConnectAnimationPlayables(s.first, s.mixer, 0, 1));
         }},
        {"its delay over", [](Side& s) { s.first->SetDelay(0.0); }},
        {"through a node of another kind", [](Side& s) {
             DisconnectAnimationInput(s.mixer, 1);
             s.mixer->SetInputWeight(1, 0.0f);
             DisconnectAnimationInput(s.mixer, 0);
             s.passThrough->SetInputCount(1);
             ASSERT_TRUE(ConnectPlayables(s.second, s.passThrough, 0, 0));
             ASSERT_TRUE(ConnectPlayables(s.passThrough, s.mixer, 0, 0));
         }},
        {"the node's input changed", [](Side& s) {
             s.passThrough->Disconnect(0);
             ASSERT_TRUE(ConnectPlayables(s.first, s.passThrough, 0, 0));
         }},
    };
    int writtenFrames = 0;
    for (const auto& [what, step] : steps)
    {
        SCOPED_TRACE(what);
        float results[2][2];
        for (int side = 0; side < 2; ++side)
        {
            step(sides[side]);
            ClearValueArrayMask(*driver.buffers->m_ValueMask);
            driver.buffers->m_Values->m_FloatValues.Get()[0] = -7.0f;
            driver.Evaluate(*sides[side].mixer);
            results[side][0] = driver.Float(0);
            results[side][1] = driver.FloatWritten(0) ? 1.0f : 0.0f;
        }
        EXPECT_EQ(std::memcmp(results[0], results[1], sizeof(results[0])), 0)
            << results[0][0] << " " << results[0][1] << " against " << results[1][0] << " " << results[1][1];
        writtenFrames += results[0][1] != 0.0f ? 1 : 0;
    }
    EXPECT_EQ(writtenFrames, 11) << "only a delay left and an emptied port leave nothing written";
}

// What a mixer answers for its ports through its forwarded input (the controller's event walk
// takes it instead of reading them) against a walk over the ports, over random edits with and
// without a pass between them: weights (none, full, partial, undefined), ports connected to
// clips, to a node of another kind or emptied, an input dropping its output, the port count,
// delays. The answer, when there is one, holds the port count, the input's port at weight one,
// every other port of weight 0 or reaching no input; the clips the event walk reaches (every
// port but the last, weight not 0) are the same.
TEST_F(MixerTest, AForwardedInputAnswersForThePortsOfItsMixer)
{
    AnimationTestDriver::Curves floats;
    floats.floats[0] = 0;
    AnimationClip* clip = driver.AddClip(rising, floats);
    constexpr int kPool = 4;
    AnimationMixerPlayable* mixer = New<AnimationMixerPlayable>();
    mixer->SetInputCount(3);
    AnimationClipPlayable* pool[kPool + 1];
    for (AnimationClipPlayable*& p : pool)
        p = ClipPlayable(clip, 0.25);
    // The last clip sits behind a node of another kind.
    Playable* passThrough = NewInGraph<Playable>(graph, nullptr, kAnyOutputPlayableType);
    passThrough->SetInputCount(1);
    ASSERT_TRUE(ConnectPlayables(pool[kPool], passThrough, 0, 0));
    ASSERT_TRUE(ConnectAnimationPlayables(pool[0], mixer, 0, 0));
    mixer->SetInputWeight(0, 1.0f);
    driver.Bind(*mixer);
    for (AnimationClipPlayable* p : pool)
        AllocateAnimationBindings(*p, driver.context);

    struct Reached
    {
        const AnimationPlayable* input;
        float weight;
        bool operator==(const Reached& o) const { return input == o.input && std::memcmp(&weight, &o.weight, sizeof(float)) == 0; }
    };
    std::mt19937 random(2031);
    const float weights[] = {0.0f, 1.0f, 1.0f, 0.5f, 0.25f};
    int answered = 0;
    int reachedOne = 0;
    for (int step = 0; step < 4000; ++step)
    {
        SCOPED_TRACE(::testing::Message() << "step " << step);
        // Every 40th step an undefined weight (it turns the controller's shortcut off for good).
        const int edit = step % 40 == 39 ? 7 : int(random() % 7);
        const int32_t port = int32_t(random() % uint32_t(std::max(mixer->GetInputCount(), 1)));
        const int q = int(random() % (kPool + 2)); // kPool: the other node; kPool + 1: none
        switch (edit)
        {
            case 0:
            case 1:
            case 2:
                mixer->SetInputWeight(port, weights[random() % 5]);
                break;
            case 3:
            {
                Playable* input = q < kPool ? static_cast<Playable*>(pool[q]) : q == kPool ? passThrough : nullptr;
                for (int32_t p = 0; p < mixer->GetInputCount(); ++p)
                    if (p == port || (input != nullptr && mixer->GetInput(p).peer == input))
                        DisconnectAnimationInput(mixer, p);
                if (input != nullptr && port < mixer->GetInputCount())
                {
                    if (input->GetOutputCount() == 0)
                        input->SetOutputCount(1);
                    ASSERT_TRUE(ConnectAnimationPlayables(input, mixer, 0, port));
                }
                break;
            }
            case 4:
                if (q < kPool)
                    pool[q]->SetOutputCount(pool[q]->GetOutputCount() == 0 ? 1 : 0);
                break;
            case 5:
                mixer->SetInputCount(1 + int32_t(random() % 4));
                break;
            case 6:
                if (q < kPool)
                    pool[q]->SetDelay(pool[q]->GetDelay() > 0 ? 0.0 : 0.5);
                break;
            default:
                mixer->SetInputWeight(port, std::numeric_limits<float>::quiet_NaN());
                break;
        }
        if (random() % 4 != 0)
            driver.Evaluate(*mixer);

        const int32_t count = mixer->GetInputCount();
        std::vector<Reached> walked;
        for (int32_t k = 0; count != 1 && k + 1 < count; ++k)
        {
            AnimationPlayable* input = GetAnimationInput(mixer, k);
            if (mixer->GetInputWeight(k) != 0.0f && input != nullptr)
                walked.push_back(Reached{input, mixer->GetInputWeight(k)});
        }
        int32_t forwardPort = -1;
        int32_t forwardCount = -1;
        AnimationPlayable* forward = mixer->ForwardedInput(forwardPort, forwardCount);
        if (forward == nullptr)
            continue;
        ++answered;
        ASSERT_EQ(forwardCount, count);
        ASSERT_TRUE(forwardPort >= 0 && forwardPort < count);
        EXPECT_EQ(mixer->GetInputWeight(forwardPort), 1.0f);
        EXPECT_EQ(GetAnimationInput(mixer, forwardPort), forward);
        for (int32_t i = 0; i < count; ++i)
        {
            if (i != forwardPort)
            {
                EXPECT_TRUE(mixer->GetInputWeight(i) == 0.0f || GetAnimationInput(mixer, i) == nullptr) << "port " << i;
            }
        }
        std::vector<Reached> answer;
        if (count != 1 && forwardPort + 1 < count)
            answer.push_back(Reached{forward, 1.0f});
        EXPECT_TRUE(answer == walked) << walked.size() << " inputs walked, " << answer.size() << " answered";
        reachedOne += answer.size() == 1 ? 1 : 0;
    }
    EXPECT_GT(answered, 300) << "the forwarded input answered too seldom to compare";
    EXPECT_GT(reachedOne, 150) << "the forwarded input reached a clip too seldom to compare";
    EXPECT_TRUE(AnyNonFiniteInputWeight());
}

// A mixer's plan for its clip inputs (and the input it hands on unchanged) against the
// general road, bit for bit, over random edits
// between frames: weights (none, full, partial, negative), ports reconnected to other clip
// playables, to a node of another kind or left empty, delays, clips swapped, bindings remade
// as runs (some unbound, or every value bound) or scattered, write defaults, loop blending,
// additive passes. Each frame compares the result, the scratch the inputs evaluate into (a
// layer mixer input would read it), and each clip's sample and cycle time. Base values of -0
// and NaN and an infinite default show the planned sum keeping the weighted-add rule's
// 0 + w * x and completing only below a weight sum of one.
TEST_F(MixerTest, ClipPlanMatchesTheGeneralRoad)
{
    std::mt19937 random(127);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    constexpr uint32_t kCurves = 24;
    constexpr uint32_t kFloats = 19;
    constexpr int kClips = 3;
    constexpr int kPool = 5; // clip playables per side; one more: an empty mixer
    constexpr int32_t kPorts = 3;
    ClipConstantBuilder builders[kClips];
    AnimationClip* clips[kClips];
    ClipMuscleConstant* muscles[kClips];
    for (int c = 0; c < kClips; ++c)
    {
        std::vector<std::vector<float>> frames(9, std::vector<float>(kCurves));
        for (auto& frame : frames)
            for (float& v : frame)
                v = value(random);
        builders[c].Dense(frames, 30, 0);
        clips[c] = ProduceAnimationObject<AnimationClip>();
        ClipMuscleConstant* muscle = muscles[c] = clips[c]->CreateMuscleClip(64);
        muscle->m_Clip.Set(&builders[c].GetClip());
        muscle->m_StopTime = 0.25f + 0.05f * float(c);
        muscle->m_LoopTime = c != 2;
    }
    memory::ChainedAllocator blob(8192, kMemAnimation);
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, kFloats, blob);
    ValueArray* defaults = CreateValueArray(constant, blob);
    ValueArray* base = CreateValueArray(constant, blob);
    for (uint32_t i = 0; i < kFloats; ++i)
    {
        defaults->m_FloatValues.Get()[i] = value(random);
        base->m_FloatValues.Get()[i] = value(random);
    }
    for (uint32_t i = 1; i < kFloats; i += 3)
        base->m_FloatValues.Get()[i] = -0.0f;
    for (uint32_t i = 0; i < kFloats; i += 6)
        defaults->m_FloatValues.Get()[i] = -0.0f;
    base->m_FloatValues.Get()[kFloats - 1] = std::numeric_limits<float>::quiet_NaN();
    defaults->m_FloatValues.Get()[kFloats - 2] = std::numeric_limits<float>::infinity();
    // Three binding tables: runs of curves, some unbound (bound as runs); a scattered map (per
    // value); runs binding every value.
    constexpr int kScattered = 1;
    constexpr int kEveryValue = 2;
    std::vector<int16_t> maps[3][kClips];
    ClipBindingEntry entries[3][kClips];
    EvaluationContext contexts[3];
    for (int t = 0; t < 3; ++t)
    {
        for (int c = 0; c < kClips; ++c)
        {
            std::vector<int16_t>& map = maps[t][c];
            while (map.size() < kFloats)
            {
                // The runs start with an unbound one of five: one value past the lanes.
                const bool lead = t == 0 && map.empty();
                const uint32_t length = lead ? 5 : 4 + uint32_t(random() % 6);
                const bool bound = !lead && (random() % 4 != 0 || t == kEveryValue);
                const int16_t start = int16_t(random() % (kCurves - 10));
                for (uint32_t k = 0; k < length && map.size() < kFloats; ++k)
                    map.push_back(t == kScattered ? int16_t(random() % kCurves) : bound ? int16_t(start + k) : int16_t(-1));
            }
            entries[t][c].m_Clip = clips[c];
            entries[t][c].m_FloatCurves = map.data();
        }
        contexts[t].m_ValueConstant = constant;
        contexts[t].m_DefaultValues = defaults;
        contexts[t].m_ClipBindings = entries[t];
        contexts[t].m_ClipBindingCount = kClips;
    }

    memory::KinetorAllocator allocator(kMemAnimation);
    ValueArrayMask* all = CreateValueArrayMask(constant, blob);
    SetValueArrayMask(*all, true);
    struct Side
    {
        AnimationMixerPlayable* mixer;
        AnimationClipPlayable* pool[kPool];
        AnimationMixerPlayable* other;
        EvaluationBuffers* buffers;
    };
    Side sides[2];
    int at[kPorts];        // per port: pool index, kPool for the other node, -1 for none
    int tableOf[kPool];    // the binding table each pool clip was bound with
    int clipOf[kPool];     // the clip each pool clip plays
    bool writes[kPool];    // each pool clip's write defaults
    bool delayed[kPool];   // whether a delay is left
    float weights[kPorts]; // the port weights
    for (int side = 0; side < 2; ++side)
    {
        Side& s = sides[side];
        s.mixer = New<AnimationMixerPlayable>();
        s.mixer->SetUsesClipPlan(side == 0);
        s.mixer->SetInputCount(kPorts);
        for (int q = 0; q < kPool; ++q)
        {
            s.pool[q] = New<AnimationClipPlayable>();
            s.pool[q]->SetClip(clips[q % kClips]);
        }
        s.other = New<AnimationMixerPlayable>();
        s.buffers = CreateEvaluationBuffers(constant, false, false, true, allocator);
        ASSERT_NE(s.buffers, nullptr);
        for (int32_t p = 0; p < kPorts; ++p)
        {
            ASSERT_TRUE(ConnectAnimationPlayables(s.pool[p], s.mixer, 0, p));
            s.mixer->SetInputWeight(p, 0.3f + 0.1f * float(p));
        }
        for (int q = 0; q < kPool; ++q)
            AllocateAnimationBindings(*s.pool[q], contexts[0]);
        AllocateAnimationBindings(*s.mixer, contexts[0]);
        s.other->AllocateBindings(contexts[0]);
    }
    for (int32_t p = 0; p < kPorts; ++p)
        at[p] = p;
    for (int q = 0; q < kPool; ++q)
    {
        tableOf[q] = 0;
        clipOf[q] = q % kClips;
        writes[q] = true;
        delayed[q] = false;
    }
    for (int32_t p = 0; p < kPorts; ++p)
        weights[p] = 0.3f + 0.1f * float(p);
    // Whether a pool clip writes every value: runs binding every value, or write defaults off.
    auto writesEveryValue = [&](int q) {
        if (tableOf[q] == kScattered)
            return false;
        const std::vector<int16_t>& map = maps[tableOf[q]][clipOf[q]];
        return !writes[q] || std::find(map.begin(), map.end(), int16_t(-1)) == map.end();
    };

    const float weightChoices[] = {0.0f, 1.0f, 0.25f, 0.5f, 0.75f, -0.5f, 0.4f, 0.6f};
    int planned = 0;
    int everyValue = 0;
    for (int frame = 0; frame < 6000; ++frame)
    {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        // The same edits on both sides.
        const int edit = int(random() % 10);
        const int32_t port = int32_t(random() % kPorts);
        const int q = int(random() % kPool);
        const float weight = weightChoices[random() % 8];
        const double delay = random() % 2 == 0 ? 0.0 : 0.5;
        const int clipIndex = int(random() % kClips);
        const int draw = int(random() % 4);
        const int table = draw == 0 ? kScattered : draw == 1 ? kEveryValue : 0;
        const bool flag = random() % 2 == 0;
        const int link = int(random() % 8); // below 6: a pool clip; 6: the other node; 7: none
        const int choice = link < 6 ? q : link == 6 ? kPool : -1;
        for (int side = 0; side < 2; ++side)
        {
            Side& s = sides[side];
            switch (edit)
            {
                case 0:
                case 1:
                    s.mixer->SetInputWeight(port, weight);
                    break;
                case 2:
                {
                    // Port `port` takes pool clip q (or the other node, or nothing).
                    for (int32_t p = 0; p < kPorts; ++p)
                        if (p == port || (choice >= 0 && at[p] == choice))
                            DisconnectAnimationInput(s.mixer, p);
                    if (choice >= 0)
                    {
                        ASSERT_TRUE(ConnectAnimationPlayables(choice == kPool ? static_cast<Playable*>(s.other) : s.pool[choice], s.mixer, 0, port));
                    }
                    break;
                }
                case 3:
                    s.pool[q]->SetDelay(delay);
                    break;
                case 4:
                    s.pool[q]->SetClip(clips[clipIndex]);
                    s.pool[q]->DeallocateBindings();
                    s.pool[q]->AllocateBindings(contexts[tableOf[q]]);
                    break;
                case 5:
                    s.pool[q]->DeallocateBindings();
                    s.pool[q]->AllocateBindings(contexts[table]);
                    break;
                case 6:
                    s.pool[q]->SetWriteDefaults(flag);
                    break;
                default:
                    break;
            }
        }
        if (edit == 2)
        {
            for (int32_t p = 0; p < kPorts; ++p)
                if (p == port || (choice >= 0 && at[p] == choice))
                    at[p] = -1;
            at[port] = choice;
        }
        if (edit < 2)
            weights[port] = weight;
        if (edit == 3)
            delayed[q] = delay > 0;
        if (edit == 4)
            clipOf[q] = clipIndex;
        if (edit == 5)
            tableOf[q] = table;
        if (edit == 6)
            writes[q] = flag;
        if (edit == 7)
            muscles[clipIndex]->m_LoopBlend = flag;

        EvaluationParams rootParams;
        rootParams.m_ValueMask = all;
        EvaluationParams params;
        params.m_EvaluateValues = true;
        params.m_ValueMask = all;
        params.m_Additive = frame % 23 == 11;
        params.m_BaseValues = frame % 3 == 0 ? base : nullptr;
        const double time = 0.013 * double(frame % 37);
        for (int side = 0; side < 2; ++side)
        {
            Side& s = sides[side];
            for (int k = 0; k < kPool; ++k)
                s.pool[k]->SetTime(time + 0.01 * double(k));
            EvaluationOutput output{s.buffers, false};
            s.mixer->ProcessRootMotion(contexts[0], rootParams, output);
            s.mixer->ProcessAnimation(contexts[0], params, output);
        }

        auto same = [](const auto* a, const auto* b, uint32_t n) { return std::memcmp(a, b, sizeof(*a) * n) == 0; };
        const EvaluationBuffers* results[2] = {sides[0].buffers, sides[1].buffers};
        const EvaluationBuffers* scratch[2] = {sides[0].mixer->GetInputBuffers(), sides[1].mixer->GetInputBuffers()};
        ASSERT_TRUE(scratch[0] != nullptr && scratch[1] != nullptr);
        for (const EvaluationBuffers* const* pair : {results, scratch})
        {
            EXPECT_TRUE(same(pair[0]->m_Values->m_FloatValues.Get(), pair[1]->m_Values->m_FloatValues.Get(), kFloats));
            EXPECT_TRUE(same(pair[0]->m_ValueMask->m_FloatValues.Get(), pair[1]->m_ValueMask->m_FloatValues.Get(), kFloats));
            EXPECT_EQ(pair[0]->m_HasMotion, pair[1]->m_HasMotion);
        }
        for (int k = 0; k < kPool; ++k)
        {
            const AnimationClipPlayable& a = *sides[0].pool[k];
            const AnimationClipPlayable& b = *sides[1].pool[k];
            EXPECT_EQ(a.GetCycleTime(), b.GetCycleTime()) << "pool clip " << k;
            ASSERT_EQ(a.GetMemory().m_Buffer != nullptr, b.GetMemory().m_Buffer != nullptr);
            if (a.GetMemory().m_Buffer != nullptr)
            {
                EXPECT_TRUE(same(a.GetMemory().m_Buffer->m_Values, b.GetMemory().m_Buffer->m_Values, kCurves)) << "pool clip " << k;
            }
        }
        if (::testing::Test::HasFailure())
            break;
        // How often the plan held: every port with a positive weight holds a clip bound with
        // runs and no delay left (or nothing), not one alone at full weight; and how often each
        // of those clips wrote every value, without loop blending.
        int taking = 0;
        bool fits = !params.m_Additive;
        bool whole = true;
        float alone = 0;
        for (int32_t p = 0; p < kPorts; ++p)
        {
            if (!(weights[p] > 0) || at[p] < 0)
                continue;
            const int k = at[p];
            fits = fits && k < kPool && !delayed[k] && tableOf[k] != kScattered;
            if (k == kPool)
                continue;
            ++taking;
            alone = weights[p];
            const ClipMuscleConstant& muscle = *muscles[clipOf[k]];
            whole = whole && writesEveryValue(k) && !(muscle.m_LoopTime && muscle.m_LoopBlend);
        }
        fits = fits && taking > 0 && !(taking == 1 && alone == 1.0f);
        planned += fits ? 1 : 0;
        everyValue += fits && whole ? 1 : 0;
    }
    EXPECT_GT(planned, 600) << "the random edits leave the plan too few frames to be compared";
    EXPECT_GT(everyValue, 250) << "too few frames where every planned clip writes every value";
    for (Side& s : sides)
        FreeEvaluationBuffers(s.buffers, allocator);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}
