/*
 * Drives an animation controller frame by frame and checks its state machine: which transitions
 * start, which may interrupt a running one, how far they have progressed and when triggers are
 * consumed. A test describes states, transitions and layers in a ControllerDesc, builds a
 * ControllerRig from it, sets parameters on the playable and calls Step. It then compares the
 * machine's memory, the output events and the mixer inputs, which have to agree with each other.
 * Parameters are set before the Step that should react to them. The last test needs no frames and
 * only looks states up by hash.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "animation/playables/AnimationClipPlayable.h"
#include "animation/playables/AnimationStateMachineMixerPlayable.h"
#include "animation/playables/ControllerPlayableTestSupport.h"
#include "animation/runtime/StateMachine.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_playable_test;

namespace
{
constexpr float kFrame = 1.0f / 30.0f;
// None of these parameter IDs is 0, which lets a script below use 0 for a frame that sets nothing.
constexpr uint32_t kTrigger = 0x7001, kGoB = 0x7002, kGoC = 0x7003, kGoD = 0x7004;

// The trigger is declared first, so ValueOfBool(0) reads it. State 0 plays clip 0 and the default
// second state clip 1, so the rig's clip list needs an entry for each index in use.
ControllerDesc TwoStates(TransitionDesc transition, StateDesc b = StateDesc{0xB, {{1}}})
{
    ControllerDesc d;
    d.parameters = {{kTrigger, kTriggerType}, {kGoB, kBoolType}, {kGoC, kBoolType}, {kGoD, kBoolType}};
    MachineDesc m;
    m.states = {StateDesc{0xA, {{0}}}, b};
    m.transitions = {transition};
    d.machines = {m};
    d.layers = {LayerDesc{}};
    return d;
}

TransitionDesc OnTrigger(uint32_t to, float duration = 0)
{
    TransitionDesc t;
    t.from = 0;
    t.to = to;
    t.duration = duration;
    t.conditions = {{1, kTrigger}};
    return t;
}

struct MachineCase
{
    const char* name;
    std::function<void()> run;
};

class StateMachineTest : public ControllerPlayableTest
{
};

// Each case drives a controller frame by frame at 1/30 s and checks the memory, the output
// and the mixers after the frames that matter.
TEST_F(StateMachineTest, FrameByFrameCases)
{
    const std::vector<MachineCase> cases = {
        {"no states sets every auto weight to 0",
         [] {
             ControllerDesc d;
             MachineDesc m;
             m.motionSets = 2;
             d.machines = {m};
             d.layers = {LayerDesc{0, 0}, LayerDesc{0, 1, 0.5f}};
             ControllerRig rig(d, {});
             // Both weights start at 1, so the zeros checked below must have been written by Step.
             rig.Machine().m_MotionSetAutoWeightArray.Get()[0] = 1;
             rig.Machine().m_MotionSetAutoWeightArray.Get()[1] = 1;
             rig.Step(kFrame);
             EXPECT_EQ(rig.Machine().m_MotionSetAutoWeightArray.Get()[0], 0.0f);
             EXPECT_EQ(rig.Machine().m_MotionSetAutoWeightArray.Get()[1], 0.0f);
             EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 0u);
         }},
        {"duration 0 completes in the frame it starts and reports the old state exited",
         [] {
             ControllerRig rig(TwoStates(OnTrigger(1, 0)), {1, 1});
             // One frame without the trigger comes first, so the old state is seen as updated
             // before it is left.
             rig.Step(kFrame);
             EXPECT_EQ(rig.Output().m_CurrentStateEvent, kStateEventUpdated);
             rig.Playable().SetTrigger(kTrigger);
             rig.Step(kFrame);
             // Memory and output describe this frame differently. Memory already has state 1 as
             // current, while the output's current event belongs to the state that was left and
             // its next event to the one entered.
             EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
             EXPECT_EQ(rig.Machine().m_ExitStateIndex, 0u);
             EXPECT_FALSE(rig.Machine().m_InTransition);
             EXPECT_TRUE(rig.Output().m_TransitionCompleted);
             EXPECT_EQ(rig.Output().m_CurrentStateEvent, kStateEventExited);
             EXPECT_EQ(rig.Output().m_NextStateEvent, kStateEventEntered);
             EXPECT_EQ(rig.ValueOfBool(0), 0.0f) << "the trigger is consumed";
         }},
        {"speed 0 gives an endless duration; a fixed transition out of it scales by 1",
         [] {
             ControllerDesc d = TwoStates(OnTrigger(1, 0.5f));
             d.machines[0].states[0].speed = 0;
             // A fixed duration counts in seconds. The source state's own duration is infinite
             // here, so it cannot serve as a scale; progress after one more frame is (1/30) / 0.5,
             // about 0.067.
             d.machines[0].transitions[0].fixedDuration = true;
             ControllerRig rig(d, {1, 1});
             rig.Step(kFrame);
             EXPECT_TRUE(std::isinf(rig.Machine().m_CurrentStateDuration));
             EXPECT_EQ(rig.Machine().m_CurrentStatePreviousTime, 0.0f) << "it does not advance";
             rig.Playable().SetTrigger(kTrigger);
             rig.Step(kFrame);
             ASSERT_TRUE(rig.Machine().m_InTransition);
             // The frame that starts a transition by condition adds no progress; time begins to
             // count in the next Step. A NaN would fail this check too, since it equals nothing.
             EXPECT_EQ(rig.Machine().m_TransitionTime, 0.0f) << "not infinity times zero";
             rig.Step(kFrame);
             EXPECT_NEAR(rig.Machine().m_TransitionTime, kFrame / 0.5f, 1e-6f);
         }},
        {"ordered interruption: only transitions of the running list ordered before it interrupt",
         [] {
             ControllerDesc d = TwoStates(TransitionDesc{});
             MachineDesc& m = d.machines[0];
             m.states.push_back(StateDesc{0xC, {{2}}});
             m.states.push_back(StateDesc{0xD, {{2}}});
             TransitionDesc toC = Transition(0, 2, 0.5f);
             toC.conditions = {{1, kGoC}};
             TransitionDesc toB = Transition(0, 1, 1.0f);
             toB.fixedDuration = true;
             toB.interruptionSource = 1;
             toB.conditions = {{1, kGoB}};
             TransitionDesc toD = Transition(0, 3, 0.5f);
             toD.conditions = {{1, kGoD}};
             // The position in this list is the rank: toC is 0, toB is 1, toD is 2. toB lasts a
             // full second, so it is still running during the few frames below.
             m.transitions = {toC, toB, toD};
             ControllerRig rig(d, {1, 1, 1});
             rig.Step(kFrame);
             rig.Playable().SetBool(kGoB, true);
             rig.Step(kFrame);
             ASSERT_TRUE(rig.Machine().m_InTransition);
             EXPECT_EQ(rig.Machine().m_NextStateIndex, 1u);
             EXPECT_EQ(rig.Machine().m_TransitionIndex, 1);
             rig.Playable().SetBool(kGoD, true);
             rig.Step(kFrame);
             EXPECT_EQ(rig.Machine().m_NextStateIndex, 1u) << "ordered after the running one";
             EXPECT_FALSE(rig.Output().m_Interrupted);
             rig.Playable().SetBool(kGoC, true);
             // kGoB and kGoD are still set. toC wins because index 0 stands before the running
             // index 1, and state 1, which was being entered, becomes the interrupted state.
             rig.Step(kFrame);
             EXPECT_EQ(rig.Machine().m_NextStateIndex, 2u);
             EXPECT_TRUE(rig.Output().m_Interrupted);
             EXPECT_EQ(rig.Output().m_InterruptedStateEvent, kStateEventExited);
             EXPECT_EQ(rig.Machine().m_InterruptedStateIndex, 1u);
             EXPECT_TRUE(rig.Machine().m_InInterruptedTransition);
             EXPECT_EQ(rig.MachineMixer()->GetInterruptionIndex(), AnimationStateMachineMixerPlayable::kInterruptedLayout);
         }},
        {"interruption source 0 is never interrupted, not even from any state",
         [] {
             ControllerDesc d = TwoStates(TransitionDesc{});
             MachineDesc& m = d.machines[0];
             m.states.push_back(StateDesc{0xC, {{2}}});
             TransitionDesc toB = Transition(0, 1, 1.0f);
             toB.fixedDuration = true;
             toB.conditions = {{1, kGoB}};
             // A source of -1 stands for any state. Its condition becomes true while toB is
             // running, yet toB must go on to state 1.
             TransitionDesc any = Transition(-1, 2, 0.1f);
             any.conditions = {{1, kTrigger}};
             m.transitions = {toB, any};
             ControllerRig rig(d, {1, 1, 1});
             rig.Playable().SetBool(kGoB, true);
             rig.Step(kFrame);
             ASSERT_EQ(rig.Machine().m_NextStateIndex, 1u);
             rig.Playable().SetTrigger(kTrigger);
             rig.Step(kFrame);
             EXPECT_EQ(rig.Machine().m_NextStateIndex, 1u);
             EXPECT_FALSE(rig.Output().m_Interrupted);
             EXPECT_EQ(rig.ValueOfBool(0), 1.0f) << "an unused trigger stays set";
         }},
        {"a trigger firing transitions on two layers is consumed once, after both",
         [] {
             ControllerDesc d = TwoStates(OnTrigger(1, 0.25f));
             // The second machine is a copy that waits for the same trigger. Were the trigger
             // cleared as soon as the first layer used it, the second layer would find it unset
             // and stay where it is.
             d.machines.push_back(d.machines[0]);
             d.layers = {LayerDesc{0, 0}, LayerDesc{1, 0}};
             ControllerRig rig(d, {1, 1});
             rig.Playable().SetTrigger(kTrigger);
             rig.Step(kFrame);
             EXPECT_TRUE(rig.Machine(0).m_InTransition);
             EXPECT_TRUE(rig.Machine(1).m_InTransition);
             EXPECT_EQ(rig.ValueOfBool(0), 0.0f);
         }},
    };
    for (const MachineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

// A transition to a state without motion: with write-defaults the motion set fades out over
// the transition, without it the held pose keeps the motion set at full weight.
TEST_F(StateMachineTest, AutoWeightFollowsWriteDefaults)
{
    struct Case
    {
        bool writeDefaults;
        std::vector<float> weights; // after each frame of 1/8 s
    };
    // With 0.125 s frames and a duration of 0.25 s, the first frame starts at progress 0, then
    // come 0.5 and 1. With write defaults the weight is therefore 1, 0.5, 0, 0. These fractions
    // are exact in binary, which allows an exact comparison of the vectors.
    for (const Case& c : {Case{true, {1.0f, 0.5f, 0.0f, 0.0f}}, Case{false, {1.0f, 1.0f, 1.0f, 1.0f}}})
    {
        SCOPED_TRACE(c.writeDefaults ? "write defaults" : "no write defaults");
        StateDesc empty{0xB, {{}}};
        empty.writeDefaults = c.writeDefaults;
        TransitionDesc t = OnTrigger(1, 0.25f);
        t.fixedDuration = true;
        ControllerRig rig(TwoStates(t, empty), {1});
        // Read before the first Step: building the rig already leaves the weight at 1.
        EXPECT_EQ(rig.Machine().m_MotionSetAutoWeightArray.Get()[0], 1.0f) << "the clip state plays";
        rig.Playable().SetTrigger(kTrigger);
        std::vector<float> weights;
        for (int frame = 0; frame < 4; ++frame)
        {
            rig.Step(0.125f);
            weights.push_back(rig.Machine().m_MotionSetAutoWeightArray.Get()[0]);
        }
        EXPECT_EQ(weights, c.weights);
        EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
    }
}

// A 1 s clip state with exit time 0.9 into a second state over a transition of 0.1: the
// transition starts on the frame that crosses 0.9 with the overshoot carried into the
// destination, the next mixer's weight is the transition's progress every frame, and it
// completes on the frame that crosses 1.0.
TEST_F(StateMachineTest, ExitTimeTransitionCarriesTheOvershoot)
{
    TransitionDesc exit;
    exit.from = 0;
    exit.to = 1;
    exit.hasExitTime = true;
    exit.exitTime = 0.9f;
    exit.duration = 0.1f;
    ControllerRig rig(TwoStates(exit), {1, 1});
    // Frame times 1/60 + k/30 keep clear of the exact boundaries.
    double x = 0;
    bool started = false, completed = false;
    for (int frame = 0; frame < 40 && !completed; ++frame)
    {
        const float dt = frame == 0 ? kFrame / 2 : kFrame;
        const double previous = x;
        x += dt;
        rig.Step(dt);
        const StateMachineMemory& m = rig.Machine();
        if (!started)
        {
            // True on frame 27 only. Its overshoot is about 0.017, so progress is already 0.167
            // there, unlike a transition started by a condition, which begins at 0.
            const bool crosses = previous < 0.9 && x >= 0.9;
            ASSERT_EQ(m.m_InTransition, crosses) << "frame " << frame;
            if (!crosses)
                continue;
            started = true;
            EXPECT_NEAR(m.m_NextStatePreviousTime, x - 0.9, 1e-5) << "the overshoot goes on in the destination";
        }
        // The starting frame reaches this block as well, so its progress and weights are checked
        // too. Progress runs through 0.167, 0.5 and 0.833.
        if (x < 1.0)
        {
            ASSERT_TRUE(m.m_InTransition) << "frame " << frame;
            EXPECT_NEAR(m.m_TransitionTime, (x - 0.9) / 0.1, 1e-4);
            EXPECT_EQ(rig.MachineMixer()->GetInputWeight(1), m.m_TransitionTime);
            EXPECT_EQ(rig.MachineMixer()->GetInputWeight(0), 1.0f - m.m_TransitionTime);
            EXPECT_NEAR(m.m_NextStatePreviousTime, x - 0.9, 1e-5);
            continue;
        }
        ASSERT_TRUE(previous < 1.0) << "completes on the frame that crosses 1.0";
        EXPECT_FALSE(m.m_InTransition);
        EXPECT_EQ(m.m_CurrentStateIndex, 1u);
        EXPECT_TRUE(rig.Output().m_TransitionCompleted);
        // The destination's time carries on when it becomes the current state: about 0.117 on
        // frame 30, not a restart from 0.
        EXPECT_NEAR(m.m_CurrentStatePreviousTime, x - 0.9, 1e-5);
        completed = true;
    }
    // The loop also ends after 40 frames, so these two make sure that both events really happened.
    EXPECT_TRUE(started);
    EXPECT_TRUE(completed);
}

// The evaluation looks the state mixers up once and must follow the machine mixer's ports
// when a transition (plain or interrupted) completes and they are rearranged: between
// transitions the mixer at port 0 plays the current state's clip at its time, at full weight,
// and the mixer at port 1 is silent.
TEST_F(StateMachineTest, CurrentStatePlaysThroughPortZeroAfterEachTransition)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> boolsByFrame; // parameter set before each frame (0 for none)
    };
    ControllerDesc d = TwoStates(TransitionDesc{});
    MachineDesc& m = d.machines[0];
    m.states.push_back(StateDesc{0xC, {{2}}});
    TransitionDesc toB = Transition(0, 1, 0.2f);
    toB.interruptionSource = 1;
    toB.conditions = {{1, kGoB}};
    TransitionDesc toC = Transition(0, 2, 0.2f);
    toC.conditions = {{1, kGoC}};
    TransitionDesc back = Transition(-1, 0, 0.1f);
    back.conditions = {{1, kTrigger}};
    // toC stands before toB, so kGoC can interrupt it. The way back starts from any state and
    // serves both scripts.
    m.transitions = {toC, toB, back};
    const uint32_t none = 0;
    // The second script sets kGoC two frames after kGoB. toB needs six frames for its 0.2, so the
    // interruption falls inside it.
    for (const Case& c : {Case{"a plain transition and one from any state", {none, kGoB, none, none, none, none, none, none, kTrigger}},
                          Case{"an interrupted transition", {none, kGoB, none, kGoC, none, none, none, none, none, none, kTrigger}}})
    {
        SCOPED_TRACE(c.name);
        ControllerRig rig(d, {1, 1, 1});
        int settled = 0;
        // Twelve more frames let the way back finish and leave settled frames in state 0. The
        // longer script runs 23 frames, about 0.77 s, so no 1 s clip wraps and clip time can be
        // compared directly with the state's time.
        for (size_t frame = 0; frame < c.boolsByFrame.size() + 12; ++frame)
        {
            const uint32_t id = frame < c.boolsByFrame.size() ? c.boolsByFrame[frame] : none;
            // The bools are cleared along with the trigger. Left on, they would send the machine
            // out of state 0 again soon after its return.
            if (id == kTrigger)
            {
                rig.Playable().SetBool(kGoB, false);
                rig.Playable().SetBool(kGoC, false);
                rig.Playable().SetTrigger(kTrigger);
            }
            else if (id != none)
                rig.Playable().SetBool(id, true);
            rig.Step(kFrame);
            const StateMachineMemory& memory = rig.Machine();
            // During a transition and its cleanup both ports may be in use, so the rules checked
            // below hold only once neither flag is set.
            if (memory.m_InTransition || memory.m_CleanAfterTransition)
                continue;
            ++settled;
            SCOPED_TRACE("frame " + std::to_string(frame));
            auto* current = GetAnimationInput(rig.MachineMixer(), 0);
            auto* next = GetAnimationInput(rig.MachineMixer(), 1);
            ASSERT_NE(current, nullptr);
            ASSERT_NE(next, nullptr);
            // The clip sits two levels down: the machine mixer's input is a state mixer, and that
            // mixer's input 0 is the clip.
            auto* clip = dynamic_cast<AnimationClipPlayable*>(GetAnimationInput(current, 0));
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->GetClip(), rig.clips[memory.m_CurrentStateIndex]);
            EXPECT_EQ(current->GetInputWeight(0), 1.0f);
            EXPECT_NEAR(clip->GetTime(), memory.m_CurrentStatePreviousTime, 1e-5);
            for (int32_t k = 0; k < next->GetInputCount(); ++k)
                EXPECT_EQ(next->GetInputWeight(k), 0.0f) << "port " << k;
        }
        // Guards against a run in which nearly every frame was skipped and the checks above hardly
        // ran.
        EXPECT_GT(settled, 8);
        EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 0u) << "back at the first state";
        // Frame 3 tells the scripts apart: the interrupted one goes back from state 2, the plain
        // one from state 1.
        EXPECT_EQ(rig.Machine().m_ExitStateIndex, c.boolsByFrame[3] == kGoC ? 2u : 1u);
    }
}

TEST_F(StateMachineTest, FindStateByHashComparesFullPathThenPathThenName)
{
    ControllerDesc d = TwoStates(TransitionDesc{});
    // State 0 gets three different hashes, 0x10, 0x20 and 0x30, and is found by each. 0x20 is also
    // the first hash of state 1, so that lookup has two candidates and shows which one ranks
    // higher.
    d.machines[0].states[0] = StateDesc{0x10, {{0}}, 1, true, 0, 0, 0x20, 0x30};
    d.machines[0].states[1] = StateDesc{0x20, {{1}}};
    ControllerRig rig(d, {1, 1});
    const StateMachineConstant& machine = *rig.controller->constant->m_StateMachineArray.Get()[0];
    EXPECT_EQ(FindStateByHash(machine, 0x30), 0);
    EXPECT_EQ(FindStateByHash(machine, 0x20), 0) << "the first state whose path matches wins over a later name";
    EXPECT_EQ(FindStateByHash(machine, 0x10), 0);
    EXPECT_EQ(FindStateByHash(machine, 0x99), -1);
}
} // namespace
