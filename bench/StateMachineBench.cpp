// One frame of 1,000 animator controllers (3 layers, 8 states each, transitions on exit
// times and parameter conditions): AnimatorControllerPlayable::UpdateStateMachines of each
// (state times, blend weights, the transition search, the mixer weights, trigger resets),
// against a hand-written switch-based machine doing the same time, exit-time and condition
// tests on plain structs. The "ratio" counter is the controllers' time over the plain
// machines' (goal: at most 3).
#include <cmath>
#include <new>
#include <vector>

#include "BenchSupport.h"
#include "animation/ControllerConstantBuilder.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/controller/StateMachineBehaviourVectorDescription.h"
#include "animation/init/RegisterAnimationClasses.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/runtime/AnimationSet.h"
#include "core/memory/MemoryManager.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransfer.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_playable_test;

// A controller that answers a constant and an animation set built here.
class BenchController : public RuntimeAnimatorController
{
    TOLVA_DECLARE_OBJECT_CLASS(BenchController, RuntimeAnimatorController)
public:
    BenchController(MemLabelId label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    // The flag is ignored: the same constant is returned for either value.
    const ControllerConstant* GetControllerConstant(bool = true) const override { return constant; }
    const AnimationSet* GetAnimationSet() const override { return set; }
    const AnimationClipVector& GetAnimationClips() const override { return clips; }
    // Names cannot be looked up through this controller; every ID gives an empty string.
    core::string StringFromID(uint32_t) const override { return core::string(); }
    const StateMachineBehaviourVector& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override { return description; }
    bool GetMultiThreadedStateMachine() const override { return false; }
    AnimationClipVector GetAnimationClipsCopy() const override { return clips; }

    // Neither pointer is owned. The benchmark aims them at a constant in its own allocator and at
    // a set on its stack, so both must outlive every use of this controller.
    const ControllerConstant* constant = nullptr;
    const AnimationSet* set = nullptr;
    // Stays empty in this benchmark; the clips are reached through the animation set's bindings.
    AnimationClipVector clips;
    StateMachineBehaviourVector behaviours;
    StateMachineBehaviourVectorDescription description;
};

TOLVA_IMPLEMENT_OBJECT_TRANSFER(BenchController)
void BenchController::RegisterClass()
{
    // Must run inside InitializeObjectModel, before the first Produce of this type.
    RegisterObjectClass<BenchController>(ObjectClassDescription{"BenchController", "", 90790, false, false, nullptr, nullptr, nullptr});
}

namespace
{
constexpr int kControllers = 1000;
constexpr int kLayers = 3;
constexpr int kStates = 8;
constexpr float kFrame = 1.0f / 30.0f;
// These IDs are the keys that tie the parameters in the description to the conditions and to the
// setter calls in the frame loop.
constexpr uint32_t kSpeedID = 0x501, kModeID = 0x502, kGroundedID = 0x503;

// State s: clip s % 4 (lengths 0.8 to 1.4 s); to s + 1 at exit time 0.75 when speed > the
// state's threshold; to s + 2 when mode equals s; back to 0 when not grounded.
ControllerDesc Describe()
{
    ControllerDesc d;
    // The defaults for mode and grounded match the starting values of the plain parameters (0 and
    // true); speed is overwritten for each controller.
    d.parameters = {{kSpeedID, kFloatType, 0.5f}, {kModeID, kInt32Type, 0}, {kGroundedID, kBoolType, 1}};
    for (int l = 0; l < kLayers; ++l)
    {
        MachineDesc m;
        for (int s = 0; s < kStates; ++s)
        {
            StateDesc state;
            // Unique across layers, because 8 states fit well below the step of 0x100: state 3 of
            // layer 1 is 0x203.
            state.name = uint32_t(0x100 * (l + 1) + s);
            state.motions = {{uint32_t(s % 4)}};
            m.states.push_back(state);
            TransitionDesc next = Transition(s, uint32_t((s + 1) % kStates), 0.1f);
            next.hasExitTime = true;
            next.exitTime = 0.75f;
            // The threshold rises with the state, from 0 to 0.7, so a controller climbs until its
            // speed no longer exceeds it. At speed 0.25 it leaves state 2 (0.2) but stays in state
            // 3 (0.3).
            next.conditions = {{3, kSpeedID, 0.1f * float(s)}};
            // Without an exit time this one can fire in any frame. Mode starts at 0, so state 0
            // already meets it at the start.
            TransitionDesc jump = Transition(s, uint32_t((s + 2) % kStates), 0.2f);
            jump.conditions = {{6, kModeID, float(s)}};
            TransitionDesc fall = Transition(s, 0, 0.05f);
            fall.conditions = {{2, kGroundedID}};
            // Keep this order and these numbers in step with DescribePlain. The plain machine
            // takes the first transition that fires, so a different order there would change its
            // path.
            m.transitions.push_back(next);
            m.transitions.push_back(jump);
            // State 0 gets no fall transition, as it would lead to itself.
            if (s != 0)
                m.transitions.push_back(fall);
        }
        d.machines.push_back(m);
        d.layers.push_back(LayerDesc{uint32_t(l), 0, l == 0 ? 1.0f : 0.5f});
    }
    return d;
}

// Both sides read these lengths, the controllers as clip stop times and the plain machine as state
// durations, so they advance at the same pace.
const float kClipLengths[4] = {0.8f, 1.0f, 1.2f, 1.4f};

// The same machine by hand: one struct per layer, transitions in a switch on their kind.
struct PlainTransition
{
    int kind; // 0 exit time and speed above, 1 mode equals, 2 not grounded
    int to;
    // Holds the speed limit for kind 0 and the mode to match for kind 1; kind 2 does not read it.
    float threshold;
    // A fraction of the current state's clip, not seconds: 0.1 in a 0.8 s clip lasts 0.08 s.
    float duration;
};
struct PlainParameters
{
    float speed;
    int mode;
    bool grounded;
};
struct PlainLayer
{
    int current = 0, next = 0;
    // Times are counted in clip lengths. The whole part is the number of loops done and the
    // fraction is the place in the current one.
    float time = 0, nextTime = 0;
    bool inTransition = false;
    float transitionTime = 0, transitionDuration = 0;
    // The shares of the current and the next state. They add up to 1, and outside a transition
    // they are 1 and 0.
    float weights[2] = {1, 0};
};
// One read-only table serves every plain controller and layer; only the first counts[s] entries of
// a row are looked at.
struct PlainStates
{
    PlainTransition transitions[kStates][3];
    int counts[kStates];
};

PlainStates DescribePlain()
{
    PlainStates p;
    for (int s = 0; s < kStates; ++s)
    {
        p.transitions[s][0] = {0, (s + 1) % kStates, 0.1f * float(s), 0.1f};
        p.transitions[s][1] = {1, (s + 2) % kStates, float(s), 0.2f};
        p.transitions[s][2] = {2, 0, 0, 0.05f};
        // The fall entry is also written for state 0, but a count of 2 keeps it out of the search.
        p.counts[s] = s != 0 ? 3 : 2;
    }
    return p;
}

// Advances one layer by dt: move the state's time on, look for a transition if none is running,
// then blend. A transition found here takes its first blend step in the same call.
void StepPlain(const PlainStates& states, const PlainParameters& parameters, PlainLayer& layer, float dt)
{
    const float duration = kClipLengths[layer.current % 4];
    // The time before the step is kept because the exit test needs both ends of the frame.
    const float previous = layer.time;
    layer.time += dt / duration;
    // A running transition cannot be interrupted; the search resumes in the step after it ends.
    if (!layer.inTransition)
    {
        for (int t = 0; t < states.counts[layer.current]; ++t)
        {
            const PlainTransition& transition = states.transitions[layer.current][t];
            bool fire = false;
            switch (transition.kind)
            {
                case 0:
                {
                    const float cycle = std::trunc(previous);
                    // Fires only in the frame that crosses 0.75 of the current loop. From 2.73 to
                    // 2.77 the cycle is 2 and 0.73 < 0.75 <= 0.77, so it fires. If the speed is
                    // too low in that frame, the next chance comes one loop later.
                    fire = previous - cycle < 0.75f && 0.75f <= layer.time - cycle && parameters.speed > transition.threshold;
                    break;
                }
                case 1: fire = float(parameters.mode) == transition.threshold; break;
                case 2: fire = !parameters.grounded; break;
            }
            // A transition back to the current state is passed over and the search goes on;
            // otherwise the first that fires wins.
            if (fire && transition.to != layer.current)
            {
                layer.inTransition = true;
                layer.next = transition.to;
                layer.nextTime = 0;
                layer.transitionTime = 0;
                layer.transitionDuration = transition.duration;
                break;
            }
        }
    }
    if (layer.inTransition)
    {
        layer.nextTime += dt / kClipLengths[layer.next % 4];
        // Progress is measured against the current clip. With a 0.8 s clip, a frame is 0.0417 of
        // it, and a duration of 0.1 gives 0.417 a step, so the blend ends on the third step.
        layer.transitionTime += dt / duration / layer.transitionDuration;
        // The last step can overshoot, 1.25 in that example, so the weight is held at 1.
        const float w = std::fmin(layer.transitionTime, 1.0f);
        layer.weights[0] = 1 - w;
        layer.weights[1] = w;
        if (layer.transitionTime >= 1)
        {
            layer.inTransition = false;
            layer.current = layer.next;
            // The new state keeps the time it gathered while blending in, so its motion carries on
            // without a jump back to 0.
            layer.time = layer.nextTime;
            layer.weights[0] = 1;
            layer.weights[1] = 0;
        }
    }
}

void BM_StateMachinesVsSwitch(benchmark::State& state)
{
    if (!IsObjectModelInitialized())
        InitializeObjectModel([] {
            RegisterAnimationClasses();
            BenchController::RegisterClass();
        });
    // Created here and destroyed at the end of this function, so each call starts with a fresh
    // graph.
    CreatePlayableGraphManager();
    // Holds the memory of the controller constant, so it has to stay alive as long as the
    // controller is in use.
    memory::ChainedAllocator blob(1 << 16, kMemAnimation);
    memory::KinetorAllocator allocator(kMemAnimation);
    const ControllerConstant* constant = BuildControllerConstant(Describe(), blob);
    std::vector<AnimationClip*> clips;
    AnimationSet set;
    set.m_ClipBindings = CreateClipBindingRecord(4, allocator);
    for (int c = 0; c < 4; ++c)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemDefault, kCreateObjectDefault));
        ClipMuscleConstant* muscle = clip->CreateMuscleClip(64);
        muscle->m_StopTime = kClipLengths[c];
        muscle->m_LoopTime = true;
        clips.push_back(clip);
        // Entry c holds clip c, matching the s % 4 index the states use for their motion.
        set.m_ClipBindings->m_Entries[c].m_Clip = clip;
    }
    BenchController* controller =
        static_cast<BenchController*>(Object::Produce(TypeOf<BenchController>(), TypeOf<BenchController>(), 0, kMemDefault, kCreateObjectDefault));
    controller->constant = constant;
    controller->set = &set;
    PlayableGraph* graph = GetPlayableGraphManager()->CreatePlayableGraph();
    std::vector<AnimatorControllerPlayable*> playables;
    for (int i = 0; i < kControllers; ++i)
    {
        // The playable is built in place in a 16-byte aligned block. It is handed to the graph and
        // not deleted individually in this function.
        void* block = TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(AnimatorControllerPlayable), 16);
        auto* playable = new (block) AnimatorControllerPlayable();
        graph->AddPlayable(playable);
        playable->SetController(controller);
        // Set after the controller, whose constant defines the parameter. Sixteen speeds from 0 to
        // 0.75 make the controllers settle in different states; the plain parameters use the same
        // formula.
        playable->SetFloat(kSpeedID, 0.05f * float(i % 16));
        playables.push_back(playable);
    }
    const PlainStates plainStates = DescribePlain();
    std::vector<PlainParameters> plainParameters(kControllers);
    // One flat array: layer l of controller i sits at i * 3 + l.
    std::vector<PlainLayer> plainLayers(kControllers * kLayers);
    for (int i = 0; i < kControllers; ++i)
        plainParameters[i] = {0.05f * float(i % 16), 0, true};

    bench::SideBySide sides;
    int frame = 0;
    int changes = 0;
    for (auto _ : state)
    {
        // Every 10th frame a few controllers change their mode and grounded parameters.
        const int mode = (frame / 10) % kStates;
        // False for frames 75 to 99 of every 100. The value is only handed out on every 10th
        // frame, so the affected controllers see false at 80 and 90 and true again at 100.
        const bool grounded = (frame / 25) % 4 != 3;
        sides.Round(
            [&] {
                for (int i = 0; i < kControllers; ++i)
                {
                    AnimatorControllerPlayable& p = *playables[i];
                    // Picks 143 of the 1,000 controllers. The plain side uses the same test, so
                    // both get the same parameter changes.
                    if (frame % 10 == 0 && i % 7 == 0)
                    {
                        p.SetInteger(kModeID, mode);
                        p.SetBool(kGroundedID, grounded);
                    }
                    p.UpdateStateMachines(kFrame);
                }
            },
            [&] {
                for (int i = 0; i < kControllers; ++i)
                {
                    PlainParameters& parameters = plainParameters[i];
                    if (frame % 10 == 0 && i % 7 == 0)
                    {
                        parameters.mode = mode;
                        parameters.grounded = grounded;
                    }
                    for (int l = 0; l < kLayers; ++l)
                        StepPlain(plainStates, parameters, plainLayers[i * kLayers + l], kFrame);
                }
            });
        // Advances only after the round, so both sides work from the same frame number.
        ++frame;
    }
    // Reading every layer's final state keeps the plain machine's work observable, so it cannot be
    // optimised away.
    for (const PlainLayer& layer : plainLayers)
        changes += layer.current;
    benchmark::DoNotOptimize(changes);
    sides.Report(state);
    // Adds up the current state indices of state machine 0 in each controller.
    int transitions = 0;
    for (AnimatorControllerPlayable* p : playables)
        transitions += int(GetStateMachineMemory(*p->GetControllerMemory(), 0)->m_CurrentStateIndex);
    state.counters["controller_state_sum"] = transitions;
    state.counters["plain_state_sum"] = changes;
    state.SetItemsProcessed(state.iterations() * kControllers);

    // The playables let go of the controller first, since the controller, its set and the clips
    // are taken down below.
    for (AnimatorControllerPlayable* p : playables)
        p->SetController(nullptr);
    DestroyPlayableGraphManager();
    DestroyClipBindingRecord(set.m_ClipBindings, allocator);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
    DestroySingleObject(controller);
}
BENCHMARK(BM_StateMachinesVsSwitch)->Unit(benchmark::kMillisecond);
} // namespace

TOLVA_BENCHMARK_MAIN()
