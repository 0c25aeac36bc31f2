/*
 * Builds small animator controllers and checks what a controller playable makes of them: the node
 * sub-graph, parameters, state changes, state info, behaviours, recorded memory, clip events and
 * threading. Most tests edit a ControllerDesc from OneLayer or WithSyncedLayer, hand it to a
 * ControllerRig with three clips, and then advance time with Step or with the graph's prepare
 * pass. Results are read from the playable, from its state machine memory or from the mixers below
 * it. A description has to be complete before its rig is made, because the rig builds the
 * controller and the nodes from it. Behaviour, Awake and message hooks are global, so a test that
 * installs one also has to remove it.
 */
#include <gtest/gtest.h>

#include <functional>

#include <limits>
#include <string>
#include <vector>

#include "animation/playables/AnimationClipPlayable.h"
#include "animation/playables/AnimationLayerMixerPlayable.h"
#include "animation/playables/AnimationPosePlayable.h"
#include "animation/playables/AnimationStateMachineMixerPlayable.h"
#include "animation/playables/ControllerPlayableTestSupport.h"
#include "animation/playables/PlayablesTestSupport.h"
#include "objects/clone/CloneObject.h"
#include "animation/clips/AnimationEvent.h"
#include "support/LogCapture.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_playable_test;

namespace
{
// One update. It is short against the 1 s clips and the transition durations used here, so a
// transition started by one step is still running after it.
constexpr float kFrame = 1.0f / 30.0f;
// Parameter ids. 0x999 is used below as the id of a missing parameter and must not be added here.
constexpr uint32_t kSpeed = 0x101, kCount = 0x102, kFlag = 0x103, kJump = 0x104;
// Passed to Play as the time when the caller asks for no particular one. A state that is already
// playing is then left alone, unless a transition is running.
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

// An instance ID of 0 gives a reference that resolves to no object, which the behaviour tests use
// on purpose.
StateMachineBehaviourReference Reference(int32_t instanceID)
{
    StateMachineBehaviourReference reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

// Stands for the clips below a controller: its root-motion pass writes a curve value into
// float value 0.
class CurvePlayable : public AnimationPlayable
{
public:
    void ProcessRootMotion(const EvaluationContext&, const EvaluationParams&, EvaluationOutput& output) override
    {
        // Writes without a check, so the caller has to supply a value array that holds at least
        // one float.
        output.m_Buffers->m_Values->m_FloatValues.Get()[0] = curveValue;
    }
    // Differs from the 0.5 default of kSpeed and from the 9 that a refused set tries to write, so
    // a test can tell which of the three values the parameter holds.
    float curveValue = 0.75f;
};

// Derives four distinct hashes from one small number: State(0xA, ...) has name 0xA, path 0x100A,
// full path 0x200A and tag 0x300A. Names must stay below 0x1000, or the name of one state could
// equal the path of another. The outer vector of motions is indexed by motion set, the inner one
// lists clip indices.
StateDesc State(uint32_t name, std::vector<std::vector<uint32_t>> motions)
{
    StateDesc s;
    s.name = name;
    s.path = name + 0x1000;
    s.fullPath = name + 0x2000;
    s.tag = name + 0x3000;
    s.motions = std::move(motions);
    return s;
}

// One layer over states A (a blend of clips 0 and 1 on kSpeed) and B (clip 2).
ControllerDesc OneLayer()
{
    ControllerDesc d;
    // kSpeed is the only float, so it is also float value 0, the slot that CurvePlayable writes.
    // The defaults 0.5 and 2 are compared literally in several tests.
    d.parameters = {{kSpeed, kFloatType, 0.5f}, {kCount, kInt32Type, 2}, {kFlag, kBoolType}, {kJump, kTriggerType}};
    MachineDesc m;
    StateDesc a = State(0xA, {{0, 1}});
    // At the default of 0.5 the blend gives clips 0 and 1 a weight of 0.5 each.
    a.blendParameter = kSpeed;
    a.speed = 2;
    a.loop = true;
    // kSpeed scales the playback as well as the blend. With the default, 2 * 0.5 = 1, so the state
    // runs through its 1 s blend in one second and one step adds kFrame to its normalized time.
    // Changing the default moves both the blend weights and the times expected below.
    a.speedParameter = kSpeed;
    m.states = {a, State(0xB, {{2}})};
    TransitionDesc t = Transition(0, 1, 0.25f);
    // The transition from A to B waits for kJump, so a rig stays in A until a test sets the
    // trigger.
    t.conditions = {{1, kJump}};
    m.transitions = {t};
    d.machines = {m};
    d.layers = {LayerDesc{}};
    return d;
}

// A base layer and a synchronized layer over the same state machine.
ControllerDesc WithSyncedLayer(bool affectsTiming)
{
    ControllerDesc d = OneLayer();
    // The reference stays valid to the end of the function because only d.layers grows below, not
    // d.machines.
    MachineDesc& m = d.machines[0];
    m.motionSets = 2;
    // Motion set 0 keeps the blend of clips 0 and 1, and set 1 plays clip 2 alone. The two layers
    // therefore play different clips while they share one current state.
    m.states[0].motions = {{0, 1}, {2}};
    m.states[1].motions = {{2}, {0}};
    // The new layer uses machine 0 with motion set 1 at a weight of 0.5. That weight is the source
    // of the 0.5 values expected for layer 1.
    d.layers.push_back(LayerDesc{0, 1, 0.5f, affectsTiming});
    return d;
}

// Adds nothing to its base. It gives the tests their suite name and serves as the base of
// BehaviourTest.
class AnimatorControllerPlayableTest : public ControllerPlayableTest
{
};

// Checks the nodes as they are right after the controller is set, with no step taken. From the
// top: the controller playable, one layer mixer, one state machine mixer per layer, and below that
// two clip mixers and a pose node.
TEST_F(AnimatorControllerPlayableTest, OneLayerBuildsTheFixedSubGraph)
{
    ControllerRig rig(OneLayer(), {1, 1, 1});
    AnimatorControllerPlayable& p = rig.Playable();
    ASSERT_TRUE(p.IsValid());
    ASSERT_EQ(p.GetInputCount(), 1);
    auto* root = dynamic_cast<AnimationLayerMixerPlayable*>(GetAnimationInput(&p, 0));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, p.GetRoot());
    ASSERT_EQ(root->GetInputCount(), 1);
    auto* machine = dynamic_cast<AnimationStateMachineMixerPlayable*>(GetAnimationInput(root, 0));
    ASSERT_NE(machine, nullptr);
    // Inputs 0 and 1 are the current and the next state's side, input 2 is the pose used by
    // interrupted transitions. Outside a transition just the current side has weight.
    ASSERT_EQ(machine->GetInputCount(), 3);
    EXPECT_EQ(machine->GetInterruptionIndex(), 2);
    EXPECT_EQ(machine->GetInputWeight(0), 1.0f);
    EXPECT_EQ(machine->GetInputWeight(1), 0.0f);
    EXPECT_EQ(machine->GetInputWeight(2), 0.0f);
    EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(GetAnimationInput(machine, 2)), nullptr);
    const int32_t slots = 3; // the 1D blend: a root and two leaves
    // Both sides have the same number of slots, although state B needs a single clip. A side is
    // sized for the largest blend here, so either state can play on it without new nodes.
    for (int32_t side = 0; side < 2; ++side)
    {
        AnimationPlayable* mixer = GetAnimationInput(machine, side);
        ASSERT_NE(mixer, nullptr);
        // The pose node comes after the clip slots, at index 3 here.
        ASSERT_EQ(mixer->GetInputCount(), slots + 1);
        for (int32_t k = 0; k < slots; ++k)
            EXPECT_NE(dynamic_cast<AnimationClipPlayable*>(GetAnimationInput(mixer, k)), nullptr);
        EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(GetAnimationInput(mixer, slots)), nullptr);
    }
    // The initial evaluation gave the current state's clips and blend weights.
    AnimationPlayable* current = GetAnimationInput(machine, 0);
    // The static casts in these lines rely on the dynamic_cast checks of the loop above.
    EXPECT_EQ(static_cast<AnimationClipPlayable*>(GetAnimationInput(current, 0))->GetClip(), rig.clips[0]);
    EXPECT_EQ(static_cast<AnimationClipPlayable*>(GetAnimationInput(current, 1))->GetClip(), rig.clips[1]);
    EXPECT_FLOAT_EQ(current->GetInputWeight(0), 0.5f);
    EXPECT_FLOAT_EQ(current->GetInputWeight(1), 0.5f);
    // Tags: the controller 3, every node it built 7, clips included; a clip made alone 1.
    EXPECT_EQ(p.GetTag(), kAnimatorControllerPlayableTag);
    for (Playable* node : {static_cast<Playable*>(root), static_cast<Playable*>(machine), static_cast<Playable*>(current),
                           static_cast<Playable*>(GetAnimationInput(current, 0)), static_cast<Playable*>(GetAnimationInput(machine, 2))})
        EXPECT_EQ(node->GetTag(), kControllerNodeTag);
    AnimationClipPlayable alone;
    EXPECT_EQ(alone.GetTag(), kAnimationClipPlayableTag);
}

// Both layers follow one state machine, but each has its own state machine mixer, found by its
// motion set index. A fresh rig is made for each timing setting, because the setting is part of
// the constant.
TEST_F(AnimatorControllerPlayableTest, SynchronizedLayersAndLayerWeights)
{
    for (bool affectsTiming : {false, true})
    {
        SCOPED_TRACE(affectsTiming ? "affects timing" : "does not affect timing");
        ControllerRig rig(WithSyncedLayer(affectsTiming), {1, 1, 1});
        AnimatorControllerPlayable& p = rig.Playable();
        ASSERT_EQ(p.GetRoot()->GetInputCount(), 2);
        AnimationStateMachineMixerPlayable* base = rig.MachineMixer(0, 0);
        AnimationStateMachineMixerPlayable* synced = rig.MachineMixer(0, 1);
        ASSERT_NE(synced, nullptr);
        EXPECT_NE(base, synced);
        EXPECT_EQ(GetAnimationInput(p.GetRoot(), 1), synced) << "registered at its motion set index";

        // Puts a wrong weight for layer 0 into the memory, to show that the update ignores it and
        // still writes 1 to the root.
        p.GetControllerMemory()->m_LayerWeights.Get()[0] = 0.25f;
        rig.Step(kFrame);
        // Read after the step, which fills the workspace. Set 1 counts with its layer weight of
        // 0.5 when it affects timing and with 0 when it does not.
        const float* timing = p.GetMemory().m_Workspace->m_MotionSetWeights;
        EXPECT_EQ(timing[0], 1.0f);
        EXPECT_EQ(timing[1], affectsTiming ? 0.5f : 0.0f);
        const float autoWeight = rig.Machine().m_MotionSetAutoWeightArray.Get()[1];
        EXPECT_EQ(autoWeight, 1.0f);
        EXPECT_EQ(p.GetRoot()->GetInputWeight(0), 1.0f) << "layer 0 plays at full weight whatever the memory holds";
        // The port weight is the layer weight times the auto weight, here 0.5 * 1. The layer
        // weight checked next leaves the auto weight out, so the two are kept apart on the root.
        EXPECT_EQ(p.GetRoot()->GetInputWeight(1), 0.5f * autoWeight);
        EXPECT_EQ(p.GetRoot()->GetLayerWeight(1), 0.5f);
    }
}

// The root's port weight, layer weight and blending are written only when one differs from
// what the controller would write: a change of any of them, in the layer weights or on the
// root itself, is picked up at the next update.
TEST_F(AnimatorControllerPlayableTest, LayerSettingsChangedBetweenUpdatesArePickedUp)
{
    ControllerDesc desc = WithSyncedLayer(false);
    // Makes layer 1 additive, so that the later switch to non-additive is a real change for the
    // update to undo.
    desc.layers[1].blending = 1;
    ControllerRig rig(desc, {1, 1, 1});
    AnimatorControllerPlayable& p = rig.Playable();
    AnimationLayerMixerPlayable& root = *p.GetRoot();
    // Points straight into the controller's memory. Nothing in this test may replace the
    // controller or its memory while the changes below still write through it.
    float* weights = p.GetControllerMemory()->m_LayerWeights.Get();
    struct Change
    {
        const char* name;
        std::function<void()> apply;
        float expectedLayerWeight;
    };
    // The entries run in order on one rig and build on each other. The second sets the memory
    // weight to 0.75, and that stays the expected value until the last entry puts 0.5 back. Values
    // written on the root itself, such as the 0.1 port weight, are overwritten from the memory by
    // the next step.
    const std::vector<Change> changes = {
        {"nothing changed", [] {}, 0.5f},
        {"the layer weight in the memory", [&] { weights[1] = 0.75f; }, 0.75f},
        {"the root's port weight", [&] { root.SetInputWeight(1, 0.1f); }, 0.75f},
        {"the root's layer weight", [&] { root.SetLayerWeight(1, 0.2f); }, 0.75f},
        {"the root's blending", [&] { root.SetLayerAdditive(1, false); }, 0.75f},
        {"the root's base layer", [&] {
             root.SetInputWeight(0, 0.3f);
             root.SetLayerAdditive(0, true);
         }, 0.75f},
        {"the layer weight back", [&] { weights[1] = 0.5f; }, 0.5f},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.name);
        c.apply();
        rig.Step(kFrame);
        const float autoWeight = rig.Machine().m_MotionSetAutoWeightArray.Get()[1];
        // Both layers are checked after every entry, so restoring one setting cannot go unnoticed
        // if it disturbs another.
        EXPECT_EQ(root.GetInputWeight(0), 1.0f);
        EXPECT_EQ(root.GetLayerWeight(0), 1.0f);
        EXPECT_FALSE(root.GetLayer(0)->m_Additive);
        EXPECT_EQ(root.GetInputWeight(1), c.expectedLayerWeight * autoWeight);
        EXPECT_EQ(root.GetLayerWeight(1), c.expectedLayerWeight);
        EXPECT_TRUE(root.GetLayer(1)->m_Additive);
    }
}

// The controller is produced by hand and is never given a constant, which a rig would supply. Each
// query then has to fail quietly with its own result, and setting the controller gives the one
// warning.
TEST_F(AnimatorControllerPlayableTest, ControllerWithoutConstantIsInvalidEverywhere)
{
    ControllerDesc desc = OneLayer();
    LogCapture log;
    TestRuntimeController* controller = ProduceAnimationObject<TestRuntimeController>();
    controller->SetName("Broken");
    PlayableGraph* graph = GetPlayableGraphManager()->CreatePlayableGraph();
    AnimatorControllerPlayable* p = NewInGraph<AnimatorControllerPlayable>(graph);
    p->SetController(controller);
    EXPECT_EQ(log.Count("The Animator Controller (Broken) you have used is not valid. Animations will not play"), 1u);
    EXPECT_FALSE(p->IsValid());
    EXPECT_EQ(p->GetLayerCount(), 0);
    EXPECT_EQ(p->GetRoot(), nullptr);
    // Starts at a value other than 0 to prove that a failed get writes its output.
    float f = 3;
    EXPECT_EQ(p->GetFloat(kSpeed, f), kParameterInvalidPlayable);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(p->SetTrigger(kJump), kParameterInvalidPlayable);
    AnimatorStateInfo info;
    EXPECT_FALSE(p->GetStateInfo(0, 0, info));
    EXPECT_FALSE(p->Play(-1, 0xA, 0));
    EXPECT_FALSE(p->UpdateStateMachines(kFrame));
    EXPECT_FALSE(p->CheckLayerIndex(0));
    EXPECT_FALSE(log.Contains("Invalid Layer Index")) << "an invalid playable checks without a warning";
    // The playable lets go of the controller before the object is destroyed.
    p->SetController(nullptr);
    DestroySingleObject(controller);
}

// Runs in three stages: the order of checks while a curve drives kSpeed, the curve's value coming
// back through the root-motion pass, and normal sets once the bindings are gone.
TEST_F(AnimatorControllerPlayableTest, ParameterResultsInCheckOrder)
{
    ControllerRig rig(OneLayer(), {1, 1, 1});
    AnimatorControllerPlayable& p = rig.Playable();
    // The first float binding animates kSpeed.
    GenericBinding binding;
    binding.typeID = 95;
    binding.attribute = kSpeed;
    EvaluationContext context;
    context.m_FloatBindings = &binding;
    context.m_FloatBindingCount = 1;
    p.AllocateBindings(context);
    // The entry for kSpeed holds binding index 0. From here until DeallocateBindings the curve
    // owns the parameter, and sets on it are refused.
    ASSERT_EQ(p.GetParameterCurveMap()[0], 0);

    struct Case
    {
        const char* name;
        std::function<int32_t()> call;
        int32_t result;
    };
    // Start values that none of the expected results share, so a get that writes nothing would
    // show.
    float f = -1;
    int32_t i = -1;
    bool b = true;
    // The order matters, because the cases share one playable and write into f, i and b.
    // SetInteger stores the 7 that GetInteger reads later, ResetTrigger undoes the SetBool on
    // kJump, and the get of the missing parameter comes last so that f ends at 0.
    const std::vector<Case> cases = {
        {"a missing parameter", [&] { return p.SetFloat(0x999, 1); }, kParameterMissing},
        {"a curve-driven float refuses a set", [&] { return p.SetFloat(kSpeed, 9); }, kParameterDrivenByCurve},
        {"the curve check comes before the type check", [&] { return p.SetInteger(kSpeed, 9); }, kParameterDrivenByCurve},
        {"SetInteger on a bool", [&] { return p.SetInteger(kFlag, 1); }, kParameterWrongType},
        {"SetFloat on an int", [&] { return p.SetFloat(kCount, 1); }, kParameterWrongType},
        {"SetBool on a bool", [&] { return p.SetBool(kFlag, true); }, kParameterDone},
        {"SetBool on a trigger", [&] { return p.SetBool(kJump, true); }, kParameterDone},
        {"SetTrigger on a bool", [&] { return p.SetTrigger(kFlag); }, kParameterDone},
        {"ResetTrigger on a trigger", [&] { return p.ResetTrigger(kJump); }, kParameterDone},
        {"SetInteger on an int", [&] { return p.SetInteger(kCount, 7); }, kParameterDone},
        {"GetFloat of the curve-driven float", [&] { return p.GetFloat(kSpeed, f); }, kParameterDone},
        {"GetInteger", [&] { return p.GetInteger(kCount, i); }, kParameterDone},
        {"GetBool of a float fails", [&] { return p.GetBool(kSpeed, b); }, kParameterWrongType},
        {"GetFloat of a missing one", [&] { return p.GetFloat(0x999, f); }, kParameterMissing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.result) << c.name;
    EXPECT_EQ(f, 0.0f) << "a failed get gives 0";
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(b) << "a failed get gives false";
    // Each starts as the opposite of what is expected: kFlag was set to true by the cases and
    // kJump was set and then reset.
    bool flag = false, jump = true;
    EXPECT_EQ(p.GetBool(kFlag, flag), kParameterDone);
    EXPECT_EQ(p.GetBool(kJump, jump), kParameterDone);
    EXPECT_TRUE(flag);
    EXPECT_FALSE(jump);

    // The root-motion pass reads the curve's value back into the parameter.
    const ValueArrayConstant* parameters = rig.controller->constant->m_Values.Get();
    // Laid out like the controller's parameters, so float value 0 is kSpeed. The array comes from
    // the playable's allocator and has to go back to the same one.
    ValueArray* out = CreateValueArray(parameters, p.GetAllocator());
    EvaluationBuffers buffers;
    buffers.m_Values = out;
    EvaluationOutput output{&buffers, false};
    CurvePlayable* curve = NewInGraph<CurvePlayable>(rig.graph);
    // Frees input 0 from the layer mixer so that the curve node can take its place.
    DisconnectAnimationInput(&p, 0);
    ASSERT_TRUE(ConnectAnimationPlayables(curve, &p, -1, 0));
    EvaluationParams params;
    // The input writes 0.75 into float value 0 of the output, and the controller then takes that
    // value over as kSpeed.
    p.ProcessRootMotion(context, params, output);
    float animated = 0;
    EXPECT_EQ(p.GetFloat(kSpeed, animated), kParameterDone);
    EXPECT_EQ(animated, 0.75f) << "the curve's value of the last evaluation";
    EXPECT_EQ(p.SetFloat(kSpeed, 9), kParameterDrivenByCurve);
    p.GetFloat(kSpeed, animated);
    EXPECT_EQ(animated, 0.75f) << "a refused set leaves the value alone";
    DestroyValueArray(out, p.GetAllocator());
    p.DeallocateBindings();
    EXPECT_EQ(p.GetParameterCurveMap(), nullptr);
    // The same kind of set that was refused above succeeds once there is no curve map.
    EXPECT_EQ(p.SetFloat(kSpeed, 2), kParameterDone);
}

// Layers 0 and 1 use machine 0 with motion sets 0 and 1, layer 2 uses machine 1, and layer 3 uses
// machine 2 with motion set 1. Layers 1 and 3 are therefore synchronized, and a goto can target
// just layers 0 and 2.
TEST_F(AnimatorControllerPlayableTest, PlayAndStateRequests)
{
    ControllerDesc desc = WithSyncedLayer(false);
    // The state needs an entry for each of the machine's two motion sets. The second one is empty,
    // so the synchronized layer has no clip for it.
    desc.machines[0].states.push_back(State(0xC, {{1}, {}}));
    desc.machines.push_back(MachineDesc{1, 0, {State(0xD0, {{2}}), State(0xD1, {{1}})}, {}});
    desc.layers.push_back(LayerDesc{1, 0});
    // A state only the synchronized layer's own machine would know: a machine used only by a
    // synchronized layer.
    desc.machines.push_back(MachineDesc{2, 0, {State(0xE0, {{0}})}, {}});
    desc.layers.push_back(LayerDesc{2, 1, 1.0f});
    ControllerRig rig(desc, {1, 1, 1});
    AnimatorControllerPlayable& p = rig.Playable();
    LogCapture log;

    // Keep playing the state that plays: nothing; during a transition: restart at 0.
    rig.Step(kFrame);
    EXPECT_TRUE(p.Play(0, 0xA, kMinusInfinity));
    EXPECT_FALSE(rig.Machine().m_ActiveGotoState);
    p.SetTrigger(kJump);
    rig.Step(kFrame);
    ASSERT_TRUE(rig.Machine().m_InTransition);
    // The same request as before the transition, but it is now stored as a goto, with the infinite
    // time replaced by 0.
    EXPECT_TRUE(p.Play(0, 0xA, kMinusInfinity));
    EXPECT_TRUE(rig.Machine().m_ActiveGotoState);
    EXPECT_EQ(p.GetGotoState(0)->m_StateID, 0xAu);
    EXPECT_EQ(p.GetGotoState(0)->m_NormalizedTime, 0.0f);

    // Hash 0 with layer -1 targets layer 0 without a search.
    EXPECT_TRUE(p.Play(-1, 0, 0.5f));
    // No step was taken since the previous request, so the pending one was simply overwritten.
    EXPECT_EQ(p.GetGotoState(0)->m_StateID, 0u);
    EXPECT_EQ(p.GetGotoState(0)->m_NormalizedTime, 0.5f);
    EXPECT_TRUE(log.Lines().empty());

    // A state only on a synchronized layer is not found.
    EXPECT_FALSE(p.Play(-1, 0xE0 + 0x2000, 0));
    EXPECT_EQ(log.Count("Animator.GotoState: State could not be found"), 1u);
    EXPECT_EQ(log.Count("Invalid Layer Index '-1'"), 1u);
    // The failed search leaves the layer at -1, which the layer check then reports as well. One
    // bad call therefore gives two lines, in this order.
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("State could not be found"), std::string::npos) << "the search's warning comes first";
    // Refused because layer 1 is synchronized, even though state A exists in the machine it shares
    // with layer 0.
    EXPECT_FALSE(p.Play(1, 0xA, 0));
    EXPECT_EQ(log.Count("Calling Animator.GotoState on Synchronize layer"), 1u);
    EXPECT_FALSE(p.Play(7, 0xA, 0));
    EXPECT_EQ(log.Count("Invalid Layer Index '7'"), 1u);
    // A layer that names a state machine the constant does not hold.
    {
        LayerConstant& synced = *const_cast<LayerConstant*>(GetLayer(*rig.controller->constant, 1));
        const uint32_t machine = synced.m_StateMachineIndex;
        // The count itself is the first index out of range.
        synced.m_StateMachineIndex = rig.controller->constant->m_StateMachineCount;
        EXPECT_FALSE(p.Play(1, 0xA, 0));
        EXPECT_EQ(log.Count("Animator.GotoState: Cannot find statemachine"), 1u);
        // The playable still uses this constant, so the index has to be put back.
        synced.m_StateMachineIndex = machine;
    }

    // A goto by full path, path and name each reaches its state at the next update.
    for (uint32_t hash : {0xD1u + 0x2000u, 0xD1u + 0x1000u, 0xD1u})
    {
        // A new rig for each hash, so that machine 1 starts from its first state again. The
        // argument of Machine and Output is a state machine index, not a layer: machine 1 belongs
        // to layer 2.
        ControllerRig fresh(desc, {1, 1, 1});
        fresh.Step(kFrame);
        ASSERT_TRUE(fresh.Playable().Play(-1, hash, 0.25f));
        EXPECT_EQ(fresh.Machine(1).m_CurrentStateIndex, 0u) << "nothing before the next update";
        fresh.Step(kFrame);
        EXPECT_EQ(fresh.Machine(1).m_CurrentStateIndex, 1u) << "a goto without duration completes at once";
        EXPECT_EQ(fresh.Machine(1).m_ExitStateIndex, 0u);
        EXPECT_TRUE(fresh.Output(1).m_TransitionCompleted);
        // The time is exactly the requested 0.25 and not 0.25 plus the step, so the update that
        // performs the goto does not also advance the new state.
        EXPECT_EQ(fresh.Machine(1).m_CurrentStatePreviousTime, 0.25f) << "it starts where the request said";
        EXPECT_FALSE(fresh.Machine(1).m_ActiveGotoState);
    }
    {
        ControllerRig fresh(desc, {1, 1, 1});
        // Requested before the first step, to show that a goto also works on a machine that has
        // not been updated yet. The hash is the path of state C, index 2 of machine 0.
        ASSERT_TRUE(fresh.Playable().Play(-1, 0xC + 0x1000, 0));
        fresh.Step(kFrame);
        EXPECT_EQ(fresh.Machine(0).m_CurrentStateIndex, 2u);
    }
}

TEST_F(AnimatorControllerPlayableTest, StateInfoFromMemoryAndConstant)
{
    ControllerRig rig(OneLayer(), {1, 1, 1});
    AnimatorControllerPlayable& p = rig.Playable();
    // The step fills in the duration and time that the state info is compared with.
    rig.Step(kFrame);
    AnimatorStateInfo info;
    EXPECT_FALSE(p.GetStateInfo(0, 1, info)) << "no next state outside a transition";
    EXPECT_FALSE(p.GetStateInfo(0, 4, info));
    ASSERT_TRUE(p.GetStateInfo(0, 0, info));
    const StateMachineMemory& m = rig.Machine();
    EXPECT_EQ(info.m_Name, 0xA);
    EXPECT_EQ(info.m_Path, 0xA + 0x1000);
    EXPECT_EQ(info.m_FullPath, 0xA + 0x2000);
    EXPECT_EQ(info.m_NormalizedTime, m.m_CurrentStatePreviousTime);
    EXPECT_EQ(info.m_Length, m.m_CurrentStateDuration);
    // Speed and multiplier are reported apart. Their product of 1 shows up in the length checked
    // below.
    EXPECT_EQ(info.m_Speed, 2.0f);
    EXPECT_EQ(info.m_SpeedMultiplier, 0.5f) << "the speed parameter";
    EXPECT_EQ(info.m_Tag, 0xA + 0x3000);
    EXPECT_EQ(info.m_Loop, 1);
    // Speed 2 x modifier 0.5 over a blend of two 1 s clips: one second per cycle.
    EXPECT_FLOAT_EQ(info.m_Length, 1.0f);
    EXPECT_FLOAT_EQ(info.m_NormalizedTime, kFrame);
    p.SetTrigger(kJump);
    rig.Step(kFrame);
    // Index 1 is the next state and can be read while the transition that the trigger started is
    // running.
    ASSERT_TRUE(p.GetStateInfo(0, 1, info));
    EXPECT_EQ(info.m_Name, 0xB);
    EXPECT_TRUE(p.IsInTransition(0));
}

// Behaviours: a behaviour whose class is shared goes in unchanged; the others are cloned with
// hide flags 61; destroying the list keeps the shared ones.
class FakeBehaviourScripts final : public IStateMachineBehaviourScripts
{
public:
    bool HasScriptClass(Object& behaviour) override { return dynamic_cast<TestBehaviour*>(&behaviour) != nullptr; }
    // The static cast requires a TestBehaviour, which is what NewBehaviour produces.
    bool IsSharedBetweenAnimators(Object& behaviour) override { return static_cast<TestBehaviour&>(behaviour).shared; }
    bool IsScriptBehaviour(Object& object) override { return dynamic_cast<TestBehaviour*>(&object) != nullptr; }
    // This name appears in the warning that the Awake test looks for.
    const char* GetScriptClassName(Object&) override { return "JumpBehaviour"; }
};

// Registers its scripts object globally for the duration of one test. The object is a member of
// the fixture, so TearDown has to remove it before the fixture goes away.
class BehaviourTest : public AnimatorControllerPlayableTest
{
protected:
    void SetUp() override
    {
        AnimatorControllerPlayableTest::SetUp();
        SetStateMachineBehaviourScripts(&scripts);
    }
    void TearDown() override
    {
        SetStateMachineBehaviourScripts(nullptr);
        // The Awake hook is static and may capture pointers to objects of one test, so it is
        // cleared here even if the test ended early.
        TestBehaviour::onAwake = nullptr;
        AnimatorControllerPlayableTest::TearDown();
    }
    // The caller has to destroy the behaviour with DestroySingleObject.
    TestBehaviour* NewBehaviour(bool shared)
    {
        TestBehaviour* b = ProduceAnimationObject<TestBehaviour>();
        b->shared = shared;
        return b;
    }
    FakeBehaviourScripts scripts;
};

TEST_F(BehaviourTest, SharedBehavioursStayOthersAreCloned)
{
    TestBehaviour* shared = NewBehaviour(true);
    TestBehaviour* own = NewBehaviour(false);
    ControllerRig rig(OneLayer(), {1, 1, 1});
    StateMachineBehaviourVector list(kMemTest);
    list.push_back(Reference(shared->GetInstanceID()));
    list.push_back(Reference(own->GetInstanceID()));
    list.push_back(Reference(0));
    // The rig set its controller while this list was still empty, so the behaviours are created by
    // the explicit call below.
    rig.controller->behaviours = list;
    AnimatorControllerPlayable& p = rig.Playable();
    EXPECT_TRUE(p.CreateStateMachineBehaviours());
    const dynamic_array<int32_t>& ids = p.GetStateMachineBehaviours();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], shared->GetInstanceID());
    EXPECT_NE(ids[1], own->GetInstanceID());
    EXPECT_EQ(ids[2], 0) << "a reference that does not resolve is listed as it is";
    Object* clone = PPtrToObject(ids[1]);
    ASSERT_NE(dynamic_cast<TestBehaviour*>(clone), nullptr);
    EXPECT_EQ(clone->GetHideFlags(), 61u);
    EXPECT_TRUE(p.HasStateMachineBehaviours());
    EXPECT_TRUE(p.CreateStateMachineBehaviours()) << "a second call changes nothing";
    EXPECT_EQ(p.GetStateMachineBehaviours().size(), 3u);

    // Copied before the destruction, because ids refers to the playable's own list, which is
    // emptied by the next call.
    const int32_t cloneID = ids[1];
    p.DestroyStateMachineBehaviours();
    EXPECT_TRUE(p.GetStateMachineBehaviours().empty());
    EXPECT_EQ(PPtrToObject(cloneID), nullptr) << "the clone is destroyed";
    EXPECT_EQ(PPtrToObject(shared->GetInstanceID()), shared) << "the shared one stays";
    EXPECT_EQ(PPtrToObject(own->GetInstanceID()), own);
    // The controller must not keep references to the objects destroyed next.
    rig.controller->behaviours.clear();
    DestroySingleObject(shared);
    DestroySingleObject(own);
}

TEST_F(BehaviourTest, ResetDuringACloneAwakeClearsTheList)
{
    TestBehaviour* own = NewBehaviour(false);
    ControllerRig rig(OneLayer(), {1, 1, 1});
    rig.controller->behaviours.push_back(Reference(own->GetInstanceID()));
    TestRuntimeController* controller = rig.controller;
    // Empties the controller's list from inside the clone's Awake, while
    // CreateStateMachineBehaviours is still at work. The call has to notice this, give up with
    // false and free what it has built.
    TestBehaviour::onAwake = [controller](TestBehaviour&) { controller->behaviours.clear(); };
    LogCapture log;
    AnimatorControllerPlayable& p = rig.Playable();
    EXPECT_FALSE(p.CreateStateMachineBehaviours());
    EXPECT_TRUE(p.GetStateMachineBehaviours().empty());
    EXPECT_FALSE(p.IsValid()) << "the controller memory is freed";
    EXPECT_EQ(log.Count("An animator Reset was caused during JumpBehaviour::Awake. This will lead to undefined behaviour"), 1u);
    TestBehaviour::onAwake = nullptr;
    DestroySingleObject(own);
}
} // namespace

namespace
{
// The graph's frame preparation runs the state machines: the first frame with a non-zero
// delta is the first evaluation, later frames are not.
TEST_F(AnimatorControllerPlayableTest, FramePreparationRunsTheStateMachines)
{
    ControllerRig rig(OneLayer(), {1, 1, 1});
    AnimatorControllerPlayable& p = rig.Playable();
    // Moves the frame counter on before the pass, so that every call is prepared as a frame of its
    // own.
    auto prepare = [&](double delta) {
        rig.graph->AdvanceFrameCounter();
        rig.graph->RunPass(kEvaluationPrepare, 0, 0, false, delta);
    };
    prepare(0.0);
    EXPECT_EQ(p.GetControllerMemory()->m_FirstEval, 0) << "no first evaluation without time";
    // At one second per cycle, a frame of 1/30 s moves the normalized time from 0 to about 0.033.
    prepare(kFrame);
    EXPECT_EQ(p.GetControllerMemory()->m_FirstEval, 1);
    EXPECT_EQ(rig.Output().m_CurrentStateEvent, kStateEventEntered) << "the first evaluation enters the state";
    EXPECT_NEAR(rig.Machine().m_CurrentStatePreviousTime, kFrame, 1e-6f);
    // Ends the first evaluation. The next frame then reports the same state as updated instead of
    // entered.
    p.MarkFirstUpdateDone();
    prepare(kFrame);
    EXPECT_EQ(rig.Output().m_CurrentStateEvent, kStateEventUpdated);
    EXPECT_NEAR(rig.Machine().m_CurrentStatePreviousTime, 2 * kFrame, 1e-6f);

    // A restored recording plays back without the state machines.
    memory::KinetorAllocator allocator(kMemAnimation);
    size_t size = 0;
    // Copies the memory into one block and gives its size, which RestoreMemory needs. The block
    // belongs to this test and goes back to the same allocator at the end.
    ControllerMemory* recorded = CopyMemoryBlob(*p.GetControllerMemory(), allocator, size);
    ASSERT_NE(recorded, nullptr);
    p.RestoreMemory(*recorded, size, allocator);
    EXPECT_TRUE(p.GetControllerMemory()->m_InPlayback);
    EXPECT_EQ(p.GetMemory().m_ContiguousSize, size);
    prepare(kFrame);
    // Without playback the third frame would have brought the time to 3 * kFrame.
    EXPECT_NEAR(rig.Machine().m_CurrentStatePreviousTime, 2 * kFrame, 1e-6f) << "the playback skips the state machines";
    allocator.Deallocate(recorded);
}

// Replacing the controller, back and forth, gives the new one's records afresh (its defaults,
// its layers, its state times from 0) and frees the old ones: each swap runs exactly as a
// playable that played only the new controller.
TEST_F(AnimatorControllerPlayableTest, ReplacedControllerStartsWithFreshRecords)
{
    ControllerRig rig(OneLayer(), {1, 1, 1});
    // Serves as the yardstick: its playable plays just the two-layer controller, with the same
    // steps as p after each swap.
    ControllerRig synced(WithSyncedLayer(true), {1, 1, 1});
    AnimatorControllerPlayable& p = rig.Playable();
    TestRuntimeController* other = ProduceAnimationObject<TestRuntimeController>();
    other->SetName("Other");
    // Shares the constant and the clip set with the other rig's controller, so that rig has to
    // outlive this object's use of them.
    other->constant = synced.controller->constant;
    other->set = synced.controller->set;
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        p.SetFloat(kSpeed, 0.9f);
        // The value runs from 7 to 14 and so never equals the default of 2, which makes a leftover
        // visible after the swap.
        p.SetInteger(kCount, 7 + round);
        rig.Step(kFrame);
        rig.Step(kFrame);
        p.SetController(other);
        ASSERT_TRUE(p.IsValid());
        EXPECT_EQ(p.GetLayerCount(), 2);
        int32_t count = 0;
        EXPECT_EQ(p.GetInteger(kCount, count), kParameterDone);
        EXPECT_EQ(count, 2) << "the new controller's default";
        EXPECT_EQ(rig.Machine().m_CurrentStatePreviousTime, 0.0f);
        // Both playables take the same three steps from time 0, so the results can be compared
        // exactly and not just within a tolerance.
        for (int frame = 0; frame < 3; ++frame)
        {
            rig.Step(kFrame);
            synced.Step(kFrame);
        }
        EXPECT_EQ(rig.Machine().m_CurrentStatePreviousTime, synced.Machine().m_CurrentStatePreviousTime);
        EXPECT_EQ(rig.Machine().m_CurrentStateDuration, synced.Machine().m_CurrentStateDuration);
        EXPECT_EQ(rig.Machine().m_MotionSetAutoWeightArray.Get()[1], synced.Machine().m_MotionSetAutoWeightArray.Get()[1]);
        // The playable of the other controller starts afresh for the next round.
        synced.Playable().SetController(nullptr);
        synced.Playable().SetController(synced.controller);
        p.SetController(rig.controller);
        ASSERT_TRUE(p.IsValid());
        EXPECT_EQ(p.GetLayerCount(), 1);
        // Expected to be the default of 0.5 and not the 0.9 written at the start of the round.
        float speed = 0;
        EXPECT_EQ(p.GetFloat(kSpeed, speed), kParameterDone);
        EXPECT_EQ(speed, 0.5f);
        EXPECT_EQ(p.GetInteger(kCount, count), kParameterDone);
        EXPECT_EQ(count, 2);
    }
    // The playable may still be used by the rig's teardown, so it lets go of this controller
    // before the object is destroyed.
    p.SetController(nullptr);
    DestroySingleObject(other);
}

// A compacted memory keeps every value; a restored memory that was interrupted puts the
// state machine mixer back into the interrupted layout.
TEST_F(AnimatorControllerPlayableTest, ContiguousAndRestoredMemory)
{
    ControllerDesc desc = OneLayer();
    desc.machines[0].states.push_back(State(0xC, {{2}}));
    // Leads to state C, index 2, once kFlag is set. The source is -1 instead of a state index, and
    // the transition can be taken while A to B is running.
    TransitionDesc toC = Transition(-1, 2, 0.5f);
    toC.interruptionSource = 0;
    toC.conditions = {{1, kFlag}};
    desc.machines[0].transitions[0].interruptionSource = 1;
    // Long enough that the transition to B is still running at the second step, when the
    // interruption has to happen.
    desc.machines[0].transitions[0].duration = 0.5f;
    desc.machines[0].transitions.push_back(toC);
    ControllerRig rig(desc, {1, 1, 1});
    AnimatorControllerPlayable& p = rig.Playable();
    memory::KinetorAllocator allocator(kMemAnimation);
    // Differs from the default of 2, so the check after compaction proves that the value was
    // carried over and not set up anew.
    p.SetInteger(kCount, 11);
    p.MakeMemoryContiguous(allocator);
    EXPECT_NE(p.GetMemory().m_ContiguousSize, 0u);
    int32_t count = 0;
    EXPECT_EQ(p.GetInteger(kCount, count), kParameterDone);
    EXPECT_EQ(count, 11);

    // Interrupt a transition, record, put the mixer back in its normal layout, restore.
    p.SetTrigger(kJump);
    rig.Step(kFrame);
    // The first step started A to B. With the flag set, the second step interrupts it and heads
    // for C.
    p.SetBool(kFlag, true);
    rig.Step(kFrame);
    ASSERT_TRUE(rig.Machine().m_InInterruptedTransition);
    size_t size = 0;
    ControllerMemory* recorded = CopyMemoryBlob(*p.GetControllerMemory(), allocator, size);
    // Forces the normal layout by hand, so that the interrupted layout seen afterwards can come
    // from RestoreMemory alone.
    rig.MachineMixer()->SetInterrupted(false, false);
    ASSERT_EQ(rig.MachineMixer()->GetInterruptionIndex(), AnimationStateMachineMixerPlayable::kNormalLayout);
    p.RestoreMemory(*recorded, size, allocator);
    EXPECT_EQ(rig.MachineMixer()->GetInterruptionIndex(), AnimationStateMachineMixerPlayable::kInterruptedLayout);
    // The next state is C, the target of the interrupting transition, and not B.
    EXPECT_EQ(rig.Machine().m_NextStateIndex, 2u);
    allocator.Deallocate(recorded);
}

// Event ranges come from the clips of each layer's current and next state, weighted by the
// layer, the side and the clip.
TEST_F(AnimatorControllerPlayableTest, ClipEventInfosOfTheLayers)
{
    ControllerRig rig(OneLayer(), {1, 1, 1});
    // Gives every clip one event, so that each clip that plays has something to report.
    for (AnimationClip* clip : rig.clips)
        clip->GetEvents().push_back(AnimationEvent());
    AnimatorControllerPlayable& p = rig.Playable();
    // Set by hand, since no prepare pass of the graph runs here to do it.
    p.GetControllerMemory()->m_FirstEval = 1;
    rig.Step(kFrame);
    dynamic_array<ClipEventInfo> infos(kMemTest);
    p.CollectClipEventInfos(infos, 1);
    ASSERT_EQ(infos.size(), 2u) << "the two clips of the current blend";
    // Layer weight 1 times side weight 1 times clip weight 0.5.
    EXPECT_FLOAT_EQ(infos[0].m_Weight, 0.5f);
    EXPECT_EQ(infos[0].m_Clip, rig.clips[0]);
    EXPECT_EQ(infos[1].m_Clip, rig.clips[1]);
    EXPECT_EQ(infos[0].m_StateInfo.m_Name, 0xA);
    EXPECT_FLOAT_EQ(infos[0].m_Speed, 2.0f * 0.5f) << "the state's speed times its multiplier";

    p.SetTrigger(kJump);
    rig.Step(kFrame);
    // Emptied before each collection, so the size counts the entries of that call alone.
    infos.clear();
    p.CollectClipEventInfos(infos, 1);
    ASSERT_EQ(infos.size(), 3u) << "the next state's clip joins";
    EXPECT_EQ(infos[2].m_Clip, rig.clips[2]);
    EXPECT_EQ(infos[2].m_StateInfo.m_Name, 0xB);

    // No step may come between this and the collection, because an update writes the weight of
    // layer 0 back to 1.
    p.GetRoot()->SetLayerWeight(0, 0);
    infos.clear();
    p.CollectClipEventInfos(infos, 1);
    EXPECT_TRUE(infos.empty()) << "a layer of weight 0 reports nothing";
}
} // namespace

namespace
{
// The graph going away with the controller still set releases the sub-graph, the memory and
// the behaviours (a sub-graph released first leaves only a stale handle behind).
TEST_F(AnimatorControllerPlayableTest, DestroyingTheGraphReleasesTheController)
{
    // Holds the controller's constant, so it is declared first and goes away after everything that
    // reads it.
    memory::ChainedAllocator blob(4096, kMemAnimation);
    TestRuntimeController* controller = ProduceAnimationObject<TestRuntimeController>();
    controller->constant = BuildControllerConstant(WithSyncedLayer(true), blob);
    // Made by hand and not by a rig, because the graph is destroyed in the middle of the test
    // while the controller is still set.
    PlayableGraph* graph = GetPlayableGraphManager()->CreatePlayableGraph();
    AnimatorControllerPlayable* p = NewInGraph<AnimatorControllerPlayable>(graph);
    p->SetController(controller);
    ASSERT_TRUE(p->IsValid());
    EXPECT_GT(graph->GetPlayableCount(), 10);
    // Only queues the destruction. It is carried out by the next call, after which neither graph
    // nor p may be used.
    GetPlayableGraphManager()->QueueDestroyPlayableGraph(graph->Handle());
    GetPlayableGraphManager()->ProcessPlayableGraphCommands();
    DestroySingleObject(controller);
}
} // namespace

namespace
{
struct SentMessage
{
    Animator* animator;
    int32_t a, b;
    uint32_t bits;
};
// Global because the message function installed below captures nothing and needs a place to record
// its calls.
std::vector<SentMessage> gSent;

// The dispatcher record: liveness is the playable's validity; messages go out only with an
// installed function, an animator and behaviours, and carry the evaluation's two keys.
TEST_F(BehaviourTest, DispatcherSendsThroughTheInstalledFunction)
{
    TestBehaviour* shared = NewBehaviour(true);
    ControllerRig rig(OneLayer(), {1, 1, 1});
    rig.controller->behaviours.push_back(Reference(shared->GetInstanceID()));
    AnimatorControllerPlayable& p = rig.Playable();
    StateMachineBehaviourDispatcher& dispatcher = p.GetDispatcher();
    EXPECT_TRUE(dispatcher.IsAlive());
    EXPECT_FALSE(dispatcher.SendsStateMachineMessages()) << "no behaviours";
    ASSERT_TRUE(p.CreateStateMachineBehaviours());
    EXPECT_EQ(dispatcher.m_Playable, &p);
    EXPECT_FALSE(dispatcher.SendsStateMachineMessages()) << "no function installed";
    // Sending with no function installed has to return without doing anything.
    dispatcher.SendStateMachineMessage(32, 0x77, 0);

    gSent.clear();
    // The bits come first in SendStateMachineMessage but last here: a send of (64, 0x77, 2)
    // arrives as a = 0x77, b = 2 and bits = 64.
    SetStateMachineMessageFunction([](Animator* animator, IStateMachineBehaviourSender& sender, int32_t a, int32_t b, uint32_t bits) {
        EXPECT_TRUE(sender.HasStateMachineBehaviours());
        gSent.push_back({animator, a, b, bits});
        return true;
    });
    EXPECT_FALSE(dispatcher.SendsStateMachineMessages()) << "no animator before binding";
    // Not a real object. The address is passed along and compared, and must not be dereferenced.
    Animator* animator = reinterpret_cast<Animator*>(uintptr_t(0x4000));
    EvaluationContext context;
    context.m_Animator = animator;
    // Binding is the step that gives the playable its animator, the last condition missing for
    // messages to go out.
    p.AllocateBindings(context);
    EXPECT_TRUE(dispatcher.SendsStateMachineMessages());
    dispatcher.SendStateMachineMessage(64, 0x77, 2);
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].animator, animator);
    EXPECT_EQ(gSent[0].a, 0x77);
    EXPECT_EQ(gSent[0].b, 2);
    EXPECT_EQ(gSent[0].bits, 64u);
    // The function is global and would otherwise still be called in later tests.
    SetStateMachineMessageFunction(nullptr);

    p.SetController(nullptr);
    // The dispatcher is part of the playable, so the reference remains usable after the controller
    // is gone.
    EXPECT_FALSE(dispatcher.IsAlive()) << "no memory, no evaluation";
    rig.controller->behaviours.clear();
    DestroySingleObject(shared);
}
// The state machines send their behaviours' state machine messages while they advance: a
// controller with behaviours has its frames prepared on the main thread, whatever its setting.
TEST_F(BehaviourTest, BehavioursKeepTheStateMachinesOnTheMainThread)
{
    TestBehaviour* shared = NewBehaviour(true);
    ControllerRig rig(OneLayer(), {1, 1, 1});
    AnimatorControllerPlayable& p = rig.Playable();
    // Of the four combinations, only a multi-threaded controller without behaviours may be
    // prepared on a worker.
    const struct
    {
        bool multiThreaded, behaviours, onWorker;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    // Playing is queued as a command too, so the graph counts as playing only after the commands
    // have been processed.
    rig.graph->Play();
    GetPlayableGraphManager()->ProcessPlayableGraphCommands();
    ASSERT_TRUE(rig.graph->IsPlaying());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "multi-threaded " << c.multiThreaded << ", behaviours " << c.behaviours);
        // The controller is taken off, changed and set again, because SetController is where the
        // playable creates its behaviours and takes up the new settings.
        p.SetController(nullptr);
        rig.controller->multiThreaded = c.multiThreaded;
        rig.controller->behaviours.clear();
        if (c.behaviours)
            rig.controller->behaviours.push_back(Reference(shared->GetInstanceID()));
        p.SetController(rig.controller);
        EXPECT_EQ(p.HasStateMachineBehaviours(), c.behaviours);
        EXPECT_EQ(p.CanPrepareOnWorker(), c.onWorker);
        // Processing the commands lets the graph work out its threading again. Without it,
        // IsJobSafe could still show the answer for the previous case.
        GetPlayableGraphManager()->ProcessPlayableGraphCommands();
        EXPECT_EQ(rig.graph->IsJobSafe(), c.onWorker) << "the playing graph checked its threading again";
    }
    p.SetController(nullptr);
    rig.controller->behaviours.clear();
    DestroySingleObject(shared);
}
} // namespace
