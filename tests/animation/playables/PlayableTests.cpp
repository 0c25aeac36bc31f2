#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "animation/legacy/AnimatedPropertyEvaluator.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/playables/PlayablesTestSupport.h"
#include "objects/modules/ModuleInterfaces.h"
#include "support/LogCapture.h"

namespace
{
TEST_F(PlayablesTest, HandlesAreVersionedAndPooled)
{
    EXPECT_EQ(kNullPlayableHandle.node, nullptr);
    EXPECT_EQ(kNullPlayableHandle.version, 10u);
    EXPECT_EQ(kNullPlayableGraphHandle.node, nullptr);
    EXPECT_EQ(kNullPlayableGraphHandle.version, 69u);
    EXPECT_FALSE(kNullPlayableHandle.IsValid());

    // The playable pool starts with 128 nodes of version 11; the 129th is a fresh one.
    PlayableGraph* graph = manager->CreatePlayableGraph();
    std::vector<Playable*> playables;
    for (int i = 0; i < 129; ++i)
        playables.push_back(NewInGraph<RecordingPlayable>(graph));
    std::set<HandleNode*> nodes;
    for (int i = 0; i < 128; ++i)
    {
        PlayableHandle handle = playables[i]->Handle();
        EXPECT_EQ(handle.version, 11u);
        EXPECT_EQ(handle.Resolve(), playables[i]);
        nodes.insert(handle.node);
    }
    EXPECT_EQ(nodes.size(), 128u);
    EXPECT_EQ(playables[128]->Handle().version, 10u);

    // A handle taken before destruction stays invalid after its node is reused.
    const PlayableHandle before = playables[0]->Handle();
    graph->DestroyPlayable(before);
    EXPECT_TRUE(before.IsValid()) << "pending until the flush";
    graph->FlushPendingDestroys();
    EXPECT_FALSE(before.IsValid());
    EXPECT_EQ(before.Resolve(), nullptr);
    Playable* reused = NewInGraph<RecordingPlayable>(graph);
    const PlayableHandle after = reused->Handle();
    EXPECT_EQ(after.node, before.node) << "the freed node is the next one handed out";
    EXPECT_EQ(after.version, before.version + 1);
    EXPECT_FALSE(before.IsValid());
    EXPECT_EQ(before.Resolve(), nullptr);
    EXPECT_TRUE(graph->Handle().IsValid());
    EXPECT_EQ(graph->Handle().Resolve(), graph);
}

TEST_F(PlayablesTest, PortsWeightsAndLocalTime)
{
    FakeScriptBridge bridge;
    SetPlayableScriptBridge(&bridge);
    PlayableGraph* graph = manager->CreatePlayableGraph();
    RecordingPlayable* parent = NewInGraph<RecordingPlayable>(graph);
    RecordingPlayable* children[4];
    for (RecordingPlayable*& child : children)
        child = NewInGraph<RecordingPlayable>(graph);
    LogCapture log;

    // The fourth appended input moves the ports into a class-1 storage with both sides copied.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ConnectPlayables(children[i], parent, -1, -1));
    EXPECT_EQ(parent->GetPorts().sizeClass, 0);
    ASSERT_TRUE(ConnectPlayables(children[3], parent, -1, -1));
    EXPECT_EQ(parent->GetPorts().sizeClass, 1);
    ASSERT_EQ(parent->GetInputCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parent->GetInput(i).peer, children[i]);
    EXPECT_EQ(parent->GetOutputCount(), 1);
    EXPECT_EQ(parent->GetOutput(0).weight, 0.0f);

    // Weights: appended 1.0; ConnectInput on an existing port keeps it; disconnected 1.0;
    // ports made by SetInputCount 0.0; -1 and the count are outside.
    EXPECT_EQ(parent->GetInputWeight(0), 1.0f);
    parent->SetInputWeight(1, 0.25f);
    parent->SetInputWeight(1, -1.0f);
    EXPECT_EQ(parent->GetInputWeight(1), 0.25f);
    parent->Disconnect(1);
    EXPECT_EQ(parent->GetInputWeight(1), 1.0f);
    EXPECT_EQ(children[1]->GetOutput(0).peer, nullptr);
    parent->SetInputWeight(1, 0.5f);
    EXPECT_TRUE(parent->ConnectInput(children[1], 1));
    EXPECT_EQ(parent->GetInputWeight(1), 0.5f);
    parent->SetInputCount(6);
    EXPECT_EQ(parent->GetInputWeight(5), 0.0f);
    EXPECT_EQ(parent->GetInputWeight(-1), -1.0f);
    EXPECT_EQ(parent->GetInputWeight(6), -1.0f);

    // Outputs: -1 is port 0; a second connection is refused with the message.
    RecordingPlayable* other = NewInGraph<RecordingPlayable>(graph);
    EXPECT_TRUE(other->SetOutputConnection(parent, -1));
    EXPECT_EQ(other->GetOutput(0).peer, parent);
    EXPECT_FALSE(other->SetOutputConnection(children[0], 0));
    EXPECT_TRUE(log.Contains("Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"));
    EXPECT_FALSE(other->SetOutputConnection(parent, 3));
    EXPECT_TRUE(log.Contains("attempting to explicitely set an output connection to a non-existing port"));
    parent->DisconnectInput(-1);
    EXPECT_TRUE(log.Contains("Attempt to disconnect invalid input (-1)"));
    parent->DisconnectOutput(7);
    EXPECT_TRUE(log.Contains("Attempt to disconnect invalid output (7)"));

    // A negative count raises and leaves the count.
    parent->SetInputCount(-2);
    parent->SetOutputCount(-1);
    EXPECT_EQ(bridge.raised, (std::vector<std::string>{"Playable Input Count cannot be a negative number.",
                                                        "Playable Output Count cannot be a negative number."}));
    EXPECT_EQ(parent->GetInputCount(), 6);

    // Local time. Set in a frame: not advanced, bit 6 clear.
    RecordingPlayable* timed = children[0];
    timed->SetTime(2.0);
    timed->AdvanceLocalTime(0.5);
    EXPECT_EQ(timed->GetTime(), 2.0);
    EXPECT_FALSE(timed->HasFlag(kPlayableTimeAdvanced));
    EXPECT_FALSE(timed->HasFlag(kPlayableTimeSet));
    timed->AdvanceLocalTime(0.5);
    EXPECT_EQ(timed->GetTime(), 2.5);
    EXPECT_TRUE(timed->HasFlag(kPlayableTimeAdvanced));

    struct WrapCase
    {
        int32_t mode;
        double duration, start, delta, expected;
        uint32_t flag;
    };
    const WrapCase wraps[] = {
        {1, 0.0, 0.0, 0.3, 0.0, kPlayableWrapped},            // duration 0 wraps to 0
        {1, 1.0, 0.75, 0.5, 0.25, kPlayableWrapped},
        {0, 1.0, 0.75, 0.5, 1.0, kPlayableReachedDuration},
        {2, DBL_MAX, 1e300, 1e300, 2e300, 0},                 // never reaches the default duration
        {2, 1.0, 0.75, 0.5, 1.0, kPlayableReachedEnd},
        {5, 1.0, 0.75, 0.5, 1.25, 0},
    };
    for (const WrapCase& c : wraps)
    {
        SCOPED_TRACE(c.mode);
        RecordingPlayable* p = NewInGraph<RecordingPlayable>(graph);
        p->SetExtrapolationMode(c.mode);
        p->SetDuration(c.duration);
        p->SetTime(c.start);
        p->AdvanceLocalTime(0.0);
        p->AdvanceLocalTime(c.delta);
        EXPECT_DOUBLE_EQ(p->GetTime(), c.expected);
        const uint32_t flags = p->GetFlags() & (kPlayableWrapped | kPlayableReachedDuration | kPlayableReachedEnd);
        EXPECT_EQ(flags, c.flag);
    }

    // Effective play states.
    RecordingPlayable* delayed = children[2];
    delayed->SetDelay(0.5);
    EXPECT_EQ(ComputeEffectivePlayState(kPlayablePaused, *delayed), kPlayableDelayed);
    RecordingPlayable* paused = children[3];
    paused->Pause();
    EXPECT_EQ(ComputeEffectivePlayState(kPlayablePlaying, *paused), kPlayablePaused);
    EXPECT_EQ(ComputeEffectivePlayState(kPlayablePlaying, *delayed), kPlayableDelayed);
    EXPECT_EQ(ComputeEffectivePlayState(kPlayablePaused, *paused), kPlayablePaused);
    EXPECT_EQ(ComputeEffectivePlayState(kPlayableDelayed, *paused), kPlayableDelayed);
    ShutDownManager();
}

TEST_F(PlayablesTest, PortStoragesComeFromThePoolAndRefillOncePerFrame)
{
    PlayableGraph* graph = manager->CreatePlayableGraph();
    const PlayablePortPoolCounts start = GetPortPoolCounts();
    RecordingPlayable* p = NewInGraph<RecordingPlayable>(graph);
    PlayablePortPoolCounts counts = GetPortPoolCounts();
    EXPECT_EQ(counts.inUse[0], start.inUse[0] + 1);
    EXPECT_TRUE(IsPortPoolRefillPending());
    manager->SampleFrameTime();
    EXPECT_FALSE(IsPortPoolRefillPending());
    counts = GetPortPoolCounts();
    EXPECT_EQ(counts.allocated[0], 2 * counts.inUse[0]) << "a dry class doubles";
    graph->DestroyPlayable(p->Handle());
    graph->FlushPendingDestroys();
    EXPECT_EQ(GetPortPoolCounts().inUse[0], start.inUse[0]);
}

// ---- Faults -------------------------------------------------------------------------------

TEST_F(PlayablesTest, ShrinkingThePortsDisconnectsTheDroppedPeers)
{
    PlayableGraph* graph = manager->CreatePlayableGraph();
    RecordingPlayable* parent = NewInGraph<RecordingPlayable>(graph);
    RecordingPlayable* child = NewInGraph<RecordingPlayable>(graph);
    RecordingPlayable* consumer = NewInGraph<RecordingPlayable>(graph);
    ASSERT_TRUE(ConnectPlayables(child, parent, 0, -1));
    ASSERT_TRUE(ConnectPlayables(parent, consumer, 0, -1));
    graph->SetFlag(kGraphTopologyChanged, false);
    parent->SetInputCount(0);
    EXPECT_EQ(child->GetOutput(0).peer, nullptr) << "the dropped input's peer no longer points here";
    EXPECT_TRUE(graph->HasFlag(kGraphTopologyChanged));
    parent->SetOutputCount(0);
    EXPECT_EQ(consumer->GetInput(0).peer, nullptr);
    // Destroying the parent now leaves no peer pointing at freed memory (the sanitizer runs
    // of this test would report the reads otherwise).
    graph->DestroyPlayable(parent->Handle());
    graph->FlushPendingDestroys();
    child->DisconnectAllOutputs();
    consumer->DisconnectAllInputs();
    graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.1);
}

// Every change of a playable's input ports takes a new inputs version (a mixer's plan compares
// only that); changes of its outputs or refused calls keep it.
TEST_F(PlayablesTest, EveryInputPortChangeTakesANewInputsVersion)
{
    PlayableGraph* graph = manager->CreatePlayableGraph();
    RecordingPlayable* node = NewInGraph<RecordingPlayable>(graph);
    RecordingPlayable* child = NewInGraph<RecordingPlayable>(graph);
    RecordingPlayable* other = NewInGraph<RecordingPlayable>(graph);
    RecordingPlayable* consumer = NewInGraph<RecordingPlayable>(graph);
    struct Step
    {
        const char* what;
        std::function<void()> run;
        bool changesInputs;
    };
    const Step steps[] = {
        {"input count", [&] { node->SetInputCount(2); }, true},
        {"connection to a port", [&] { ASSERT_TRUE(ConnectPlayables(child, node, 0, 0)); }, true},
        {"connection appended", [&] { ASSERT_TRUE(ConnectPlayables(other, node, 0, -1)); }, true},
        {"weight", [&] { node->SetInputWeight(0, 0.25f); }, true},
        {"the same weight again", [&] { node->SetInputWeight(0, 0.25f); }, true},
        {"a refused negative weight", [&] { node->SetInputWeight(0, -1.0f); }, false},
        {"a refused port", [&] { node->SetInputWeight(7, 0.5f); }, false},
        {"an output connection", [&] { ASSERT_TRUE(ConnectPlayables(node, consumer, 0, -1)); }, false},
        {"two-sided disconnect", [&] { node->Disconnect(0); }, true},
        {"one-sided disconnect", [&] { node->DisconnectInput(2); }, true},
        {"reconnected", [&] { ASSERT_TRUE(ConnectPlayables(child, node, 0, 0)); }, true},
        {"the peer's outputs dropped", [&] { child->SetOutputCount(0); }, true},
        {"the ports shrunk", [&] { node->SetInputCount(1); }, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const uint32_t before = node->GetInputsVersion();
        step.run();
        EXPECT_EQ(node->GetInputsVersion() != before, step.changesInputs);
    }
    EXPECT_EQ(node->GetInput(0).peer, nullptr) << "the dropped output cleared the port";
    node->DisconnectAllOutputs();
    other->DisconnectAllOutputs();
}

TEST_F(PlayablesTest, AConnectionThatClosesACycleIsRefused)
{
    PlayableGraph* graph = manager->CreatePlayableGraph();
    RecordingPlayable* a = NewInGraph<RecordingPlayable>(graph);
    RecordingPlayable* b = NewInGraph<RecordingPlayable>(graph);
    RecordingPlayable* c = NewInGraph<RecordingPlayable>(graph);
    ASSERT_TRUE(ConnectPlayables(b, a, 0, -1));
    ASSERT_TRUE(ConnectPlayables(c, b, 0, -1));
    LogCapture log;
    const struct
    {
        Playable* child;
        Playable* parent;
    } cycles[] = {{a, c}, {a, a}, {b, c}};
    for (const auto& cycle : cycles)
    {
        const int32_t inputs = cycle.parent->GetInputCount();
        const Playable* outputPeer = cycle.child->GetOutput(0).peer;
        EXPECT_FALSE(ConnectPlayables(cycle.child, cycle.parent, -1, -1));
        EXPECT_EQ(cycle.parent->GetInputCount(), inputs) << "nothing changed";
        EXPECT_EQ(cycle.child->GetOutput(0).peer, outputPeer);
    }
    EXPECT_EQ(log.Count("Cannot connect playables: the connection would create a cycle"), 3u);
    // A subtree larger than the walk's stack buffer: the cycle is still found, and a
    // connection that closes none is still made.
    std::vector<RecordingPlayable*> chain{c};
    for (int i = 0; i < 300; ++i)
    {
        chain.push_back(NewInGraph<RecordingPlayable>(graph));
        ASSERT_TRUE(ConnectPlayables(chain.back(), chain[chain.size() - 2], 0, -1));
    }
    EXPECT_FALSE(ConnectPlayables(a, chain.back(), -1, -1));
    EXPECT_EQ(log.Count("Cannot connect playables: the connection would create a cycle"), 4u);
    RecordingPlayable* leaf = NewInGraph<RecordingPlayable>(graph);
    EXPECT_TRUE(ConnectPlayables(leaf, chain.back(), 0, -1));
    TestOutput* output = NewInGraph<TestOutput>(graph, graph, std::vector<PhaseCallback>{});
    output->SetSourcePlayable(a);
    graph->Play();
    manager->ProcessPlayableGraphCommands(); // the start pass ends
}

// ---- Passes -------------------------------------------------------------------------------

TEST_F(PlayablesTest, TwoOutputsSharingASubtreePrepareItOnce)
{
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    RecordingPlayable* shared = NewInGraph<RecordingPlayable>(graph);
    ASSERT_TRUE(ConnectPlayables(shared, root, 0, -1));
    TestOutput* second = NewInGraph<TestOutput>(graph, graph, std::vector<PhaseCallback>{});
    second->SetSourcePlayable(shared);
    graph->SetTimeSource(kGraphTimeGameTime);
    graph->AdvanceFrameCounter();
    graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.1);
    EXPECT_EQ(shared->prepareFrames, 1);
    EXPECT_NEAR(shared->GetTime(), 0.1, 1e-12);
    graph->AdvanceFrameCounter();
    graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.1);
    EXPECT_EQ(shared->prepareFrames, 2);
    EXPECT_EQ(root->prepareFrames, 2);
}

TEST_F(PlayablesTest, ScriptPlayableDelayIsConsumedBeforeItPlays)
{
    FakeScriptBridge bridge;
    FakeScriptClass behaviourClass{&bridge.behaviour, false, {"OnBehaviourDelay", "OnBehaviourPlay", "OnBehaviourPause",
                                                              "OnGraphStart", "OnGraphStop", "PrepareFrame"}};
    SetPlayableScriptBridge(&bridge);
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    RecordingPlayable* script = NewInGraph<RecordingPlayable>(graph, &behaviourClass);
    EXPECT_FALSE(script->CanPrepareOnWorker());
    script->SetDelay(0.5);
    ASSERT_TRUE(ConnectPlayables(script, root, 0, -1));
    graph->SetTimeSource(kGraphTimeGameTime);
    graph->Play();
    EXPECT_FALSE(graph->IsJobSafe()) << "Play clears the flag for a script playable";
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(bridge.Names(), (std::vector<std::string>{"OnGraphStart", "OnBehaviourDelay"}));
    bridge.calls.clear();

    std::vector<std::vector<std::string>> frames;
    for (int frame = 1; frame <= 3; ++frame)
    {
        graph->AdvanceFrameCounter();
        graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.2);
        frames.push_back(bridge.Names());
        bridge.calls.clear();
    }
    EXPECT_EQ(frames[0], std::vector<std::string>{});
    EXPECT_EQ(frames[1], std::vector<std::string>{});
    EXPECT_EQ(frames[2], (std::vector<std::string>{"OnBehaviourPlay", "PrepareFrame"}));
    EXPECT_NEAR(script->GetTime(), 0.1, 1e-9);
    EXPECT_EQ(script->GetDelay(), 0.0);

    // A stop pass: pause, then graph stop.
    graph->Stop();
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(bridge.Names(), (std::vector<std::string>{"OnBehaviourPause", "OnGraphStop"}));
    bridge.calls.clear();

    // A playable added after the start hears of the start at the next start or evaluate pass.
    graph->Play();
    manager->ProcessPlayableGraphCommands();
    bridge.calls.clear();
    RecordingPlayable* late = NewInGraph<RecordingPlayable>(graph, &behaviourClass);
    ASSERT_TRUE(ConnectPlayables(late, root, 0, -1));
    graph->AdvanceFrameCounter();
    graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.2);
    // The first script playable is input 0; the late one plays but has not heard of the start.
    EXPECT_EQ(bridge.Names(), (std::vector<std::string>{"PrepareFrame", "OnBehaviourPlay", "PrepareFrame"}));
    bridge.calls.clear();
    graph->Evaluate(0.0);
    EXPECT_EQ(bridge.Names(), (std::vector<std::string>{"PrepareFrame", "OnGraphStart", "PrepareFrame"}));
    EXPECT_EQ(bridge.calls.back().flags & 1, 1) << "an evaluate pass says so";
    ShutDownManager();
}

// The flags a script's frame methods get: an evaluate pass, a time that was set rather than
// advanced, a wrap of a looping time and the end of a held one.
TEST_F(PlayablesTest, ScriptFrameInfoFlagsTellHowTheTimeMoved)
{
    FakeScriptBridge bridge;
    FakeScriptClass behaviourClass{&bridge.behaviour, false, {"PrepareFrame"}};
    SetPlayableScriptBridge(&bridge);
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    RecordingPlayable* script = NewInGraph<RecordingPlayable>(graph, &behaviourClass);
    ASSERT_TRUE(ConnectPlayables(script, root, 0, -1));
    script->SetDuration(0.3);
    script->SetExtrapolationMode(0);
    const auto prepare = [&](double delta) {
        bridge.calls.clear();
        graph->AdvanceFrameCounter();
        graph->RunPass(kEvaluationPrepare, 0, 0, false, delta);
        EXPECT_EQ(bridge.Names(), std::vector<std::string>{"PrepareFrame"});
        return bridge.calls.empty() ? -1 : bridge.calls.back().flags;
    };
    EXPECT_EQ(prepare(0.1), 0) << "advanced normally";
    script->SetTime(0.05);
    EXPECT_EQ(prepare(0.1), 2) << "the time was set, not advanced";
    EXPECT_NEAR(script->GetTime(), 0.05, 1e-9);
    EXPECT_EQ(prepare(0.4), 8) << "a held time reached the duration";
    script->SetExtrapolationMode(1);
    EXPECT_EQ(prepare(0.2), 4) << "a looping time wrapped";
    EXPECT_NEAR(script->GetTime(), 0.2, 1e-9);
    ShutDownManager();
}

namespace
{
// Records what a script playable's animated fields are written with.
class RecordingBinding : public AnimatedPropertyEvaluator
{
public:
    RecordingBinding() : AnimatedPropertyEvaluator(AnimatedPropertyDescription{}, nullptr) {}
    void Evaluate(void* data, float time) override
    {
        objects.push_back(data);
        times.push_back(time);
    }
    std::vector<void*> objects;
    std::vector<float> times;
};
} // namespace

TEST_F(PlayablesTest, PrepareFrameWritesAScriptPlayablesAnimatedFieldsFirst)
{
    FakeScriptBridge bridge;
    FakeScriptClass withPrepareFrame{&bridge.behaviour, false, {"PrepareFrame"}};
    FakeScriptClass withoutCallbacks{&bridge.behaviour, false, {}};
    SetPlayableScriptBridge(&bridge);
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    graph->SetTimeSource(kGraphTimeGameTime);
    // A class without callbacks (index -1) still has its fields written; a playable without a
    // script instance (index 0) has neither.
    const struct
    {
        FakeScriptClass* klass;
        size_t writes;
        std::vector<std::string> calls;
    } rows[] = {{&withPrepareFrame, 1, {"PrepareFrame"}}, {&withoutCallbacks, 1, {}}, {nullptr, 0, {}}};
    for (const auto& row : rows)
    {
        RecordingPlayable* script = NewInGraph<RecordingPlayable>(graph, row.klass);
        ASSERT_TRUE(ConnectPlayables(script, root, 0, -1));
        RecordingBinding binding;
        script->SetAnimationBinding(&binding);
        bridge.calls.clear();
        graph->AdvanceFrameCounter();
        graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.25);
        ASSERT_EQ(binding.objects.size(), row.writes);
        if (row.writes > 0)
        {
            EXPECT_EQ(binding.objects[0], static_cast<void*>(row.klass)) << "the instance's managed object";
            EXPECT_FLOAT_EQ(binding.times[0], 0.25f) << "the local time after it advanced";
        }
        EXPECT_EQ(bridge.Names(), row.calls);
        script->SetAnimationBinding(nullptr);
        graph->DestroyPlayable(script->Handle());
        graph->FlushPendingDestroys();
    }
    ShutDownManager();
}

// A released script playable hears of the graph's stop first when the graph had started it,
// then of its own destruction.
TEST_F(PlayablesTest, ReleaseStopsAStartedScriptBeforeItsDestroyCallback)
{
    FakeScriptBridge bridge;
    FakeScriptClass behaviourClass{&bridge.behaviour, false, {"OnGraphStart", "OnGraphStop", "OnPlayableDestroy"}};
    SetPlayableScriptBridge(&bridge);
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    RecordingPlayable* started = NewInGraph<RecordingPlayable>(graph, &behaviourClass);
    ASSERT_TRUE(ConnectPlayables(started, root, 0, -1));
    graph->SetTimeSource(kGraphTimeGameTime);
    graph->Play();
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(bridge.Names(), std::vector<std::string>{"OnGraphStart"});
    // Added after the start and never reached by a start pass.
    RecordingPlayable* unstarted = NewInGraph<RecordingPlayable>(graph, &behaviourClass);
    bridge.calls.clear();
    graph->DestroyPlayable(started->Handle());
    graph->FlushPendingDestroys();
    EXPECT_EQ(bridge.Names(), (std::vector<std::string>{"OnGraphStop", "OnPlayableDestroy"}));
    bridge.calls.clear();
    graph->DestroyPlayable(unstarted->Handle());
    graph->FlushPendingDestroys();
    EXPECT_EQ(bridge.Names(), std::vector<std::string>{"OnPlayableDestroy"});
    ShutDownManager();
}

TEST_F(PlayablesTest, DestroyedSourcesAndGraphLevelErrors)
{
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    TestOutput* output = static_cast<TestOutput*>(graph->GetOutputs().begin()->owner);
    graph->DestroyPlayable(root->Handle());
    EXPECT_EQ(output->GetSourcePlayable(), nullptr) << "pending playables are not a source";
    EXPECT_NE(output->ResolveSourceHandle(), nullptr) << "the output keeps the handle until the flush";
    graph->FlushPendingDestroys();
    EXPECT_EQ(output->ResolveSourceHandle(), nullptr);

    // Update mode and time source.
    graph->SetUpdateMode(4);
    EXPECT_EQ(graph->GetUpdatePhase(), 4);
    graph->Play();
    graph->SetUpdateMode(1);
    EXPECT_EQ(graph->GetUpdatePhase(), 4) << "a playing graph keeps its phase";
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 1);
    graph->SetTimeSource(kGraphTimeManual);
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 0) << "manual time stops the graph in the manager";
    EXPECT_TRUE(graph->IsPlaying()) << "but leaves the playing bit";
    graph->Play();
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 0);

    // Recursion and the graph without outputs.
    LogCapture log;
    RecordingPlayable* reentrant = NewInGraph<RecordingPlayable>(graph);
    TestOutput* second = NewInGraph<TestOutput>(graph, graph, std::vector<PhaseCallback>{});
    second->SetSourcePlayable(reentrant);
    reentrant->onPrepare = [&] { graph->Evaluate(0.0); };
    graph->Evaluate(0.0);
    EXPECT_EQ(log.Count("A PlayableGraph is being directly or indirectly evaluated recursively."), 1u);
    reentrant->onPrepare = nullptr;
    PlayableGraph* empty = manager->CreatePlayableGraph();
    empty->RunPass(kEvaluationPrepare, 0, 0, false, 0.1);
    EXPECT_TRUE(log.Contains("PlayableGraph being evaluated with no outputs. Playables will not be updated"));
}

TEST_F(PlayablesTest, TheCallbackSetCacheIsKeyedByClassAndGeneration)
{
    FakeScriptBridge bridge;
    SetPlayableScriptBridge(&bridge);
    FakeScriptClass none{&bridge.behaviour, false, {}};
    FakeScriptClass base{&bridge.behaviour, false, {"PrepareFrame"}};
    FakeScriptClass derived{&base, false, {"OnGraphStart"}};
    FakeScriptClass generic{&derived, true, {}};
    EXPECT_EQ(manager->GetScriptCallbackSetIndex(&none), -1);
    const int16_t index = manager->GetScriptCallbackSetIndex(&derived);
    EXPECT_EQ(index, (1 << 2) | 0);
    const ScriptCallbackSet& set = manager->GetScriptCallbackSet(index);
    EXPECT_NE(set.methods[kScriptPrepareFrame], nullptr) << "bases up to the class below PlayableBehaviour count";
    EXPECT_NE(set.methods[kScriptOnGraphStart], nullptr);
    EXPECT_EQ(set.methods[kScriptOnGraphStop], nullptr);
    const int lookups = bridge.lookups;
    EXPECT_EQ(manager->GetScriptCallbackSetIndex(&derived), index);
    EXPECT_EQ(manager->GetScriptCallbackSetIndex(&generic), index) << "a generic class shares its base's set";
    EXPECT_EQ(bridge.lookups, lookups);

    // The class right below PlayableBehaviour is searched, PlayableBehaviour itself is not; a
    // class outside it is searched up to its root.
    bridge.behaviour.methods = {"OnGraphStop"};
    FakeScriptClass direct{&bridge.behaviour, false, {"PrepareData"}};
    FakeScriptClass outside{nullptr, false, {"ProcessFrame"}};
    const struct
    {
        FakeScriptClass* klass;
        ScriptCallback found;
    } rows[] = {{&direct, kScriptPrepareData}, {&outside, kScriptProcessFrame}};
    for (const auto& row : rows)
    {
        const int16_t rowIndex = manager->GetScriptCallbackSetIndex(row.klass);
        ASSERT_GT(rowIndex, 0);
        const ScriptCallbackSet& rowSet = manager->GetScriptCallbackSet(rowIndex);
        EXPECT_NE(rowSet.methods[row.found], nullptr);
        EXPECT_EQ(rowSet.methods[kScriptOnGraphStop], nullptr);
    }

    manager->ResetScriptCallbackCache();
    const ScriptCallbackSet& stale = manager->GetScriptCallbackSet(index);
    for (PlayableScriptMethod method : stale.methods)
        EXPECT_EQ(method, nullptr);
    EXPECT_EQ(manager->GetScriptCallbackSetIndex(&derived), (1 << 2) | 1);
    ShutDownManager();
}

// Plain playables are prepared through the graph's cached order, playables of another class
// through the recursive walk: both must leave the same times, states and flags, across a
// shared subtree, delays, a paused branch, wrapping, weights and topology changes.
template<class T>
struct PreparedTree
{
    PlayableGraph* graph = nullptr;
    TestOutput* output = nullptr;
    std::vector<Playable*> nodes;

    void Build(PlayableGraphManager& manager)
    {
        graph = manager.CreatePlayableGraph();
        for (int i = 0; i < 7; ++i)
            nodes.push_back(NewInGraph<T>(graph, nullptr, kAnimationPlayableType));
        output = NewInGraph<TestOutput>(graph, graph, std::vector<PhaseCallback>{});
        output->SetSourcePlayable(nodes[0]);
        graph->SetTimeSource(kGraphTimeGameTime);
        nodes[0]->SetSpeed(2.0);
        nodes[1]->SetDelay(0.15);
        nodes[1]->SetExtrapolationMode(1);
        nodes[1]->SetDuration(0.25);
        nodes[2]->Pause();
        nodes[4]->SetSpeed(0.5);
        nodes[5]->SetOutputCount(2);
        nodes[6]->SetDelay(0.05);
        EXPECT_TRUE(ConnectPlayables(nodes[1], nodes[0], 0, -1));
        EXPECT_TRUE(ConnectPlayables(nodes[2], nodes[0], 0, -1));
        EXPECT_TRUE(ConnectPlayables(nodes[3], nodes[2], 0, -1));
        EXPECT_TRUE(ConnectPlayables(nodes[4], nodes[1], 0, -1));
        EXPECT_TRUE(ConnectPlayables(nodes[5], nodes[2], 0, -1));  // reached through both branches
        EXPECT_TRUE(ConnectPlayables(nodes[5], nodes[1], 1, -1));
        EXPECT_TRUE(ConnectPlayables(nodes[6], nodes[4], 0, -1));
    }
    void Frame(int frame)
    {
        if (frame == 3)
        {
            nodes[1]->SetInputWeight(0, 0.25f);
            nodes[2]->Play();
        }
        if (frame == 5)
        {
            nodes[1]->Disconnect(0);
            EXPECT_TRUE(ConnectPlayables(nodes[4], nodes[0], 0, -1));
        }
        graph->AdvanceFrameCounter();
        graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.1);
        graph->NotifyChangedOutputs();
    }
};

TEST_F(PlayablesTest, CachedPassOrderPreparesLikeTheRecursiveWalk)
{
    PreparedTree<Playable> plain;
    PreparedTree<RecordingPlayable> recorded;
    plain.Build(*manager);
    recorded.Build(*manager);
    for (int frame = 0; frame < 8; ++frame)
    {
        SCOPED_TRACE(frame);
        plain.Frame(frame);
        recorded.Frame(frame);
        for (size_t i = 0; i < plain.nodes.size(); ++i)
        {
            SCOPED_TRACE(i);
            const Playable& a = *plain.nodes[i];
            const Playable& b = *recorded.nodes[i];
            EXPECT_DOUBLE_EQ(a.GetTime(), b.GetTime());
            EXPECT_DOUBLE_EQ(a.GetDelay(), b.GetDelay());
            EXPECT_EQ(a.GetPlayState(), b.GetPlayState());
            EXPECT_EQ(a.GetLastNotifiedPlayState(), b.GetLastNotifiedPlayState());
            EXPECT_EQ(a.GetFlags(), b.GetFlags());
        }
        EXPECT_EQ(plain.output->sourceChanges, recorded.output->sourceChanges);
    }
    // The run went through delays, wrapping and a re-parented branch.
    EXPECT_GT(plain.nodes[1]->GetTime(), 0.0);
    EXPECT_LT(plain.nodes[1]->GetTime(), 0.25);
    EXPECT_GT(plain.nodes[6]->GetTime(), 0.0);
    EXPECT_EQ(plain.output->sourceChanges, 2);
}
// The plain order's common visit (a playing playable under a playing parent, no delay, no time
// set, short of its duration) against the full rule of the recursive walk, on random trees
// with shared subtrees whose playables are paused, delayed, set, re-timed, clamped at exact
// durations and re-parented between frames: every field of every record agrees after each
// frame.
TEST_F(PlayablesTest, PlainVisitRulesAgree)
{
    constexpr int kNodes = 14;
    constexpr int kFrames = 60;
    const double kDeltas[] = {0.125, 0.0625, 0.1, 0.0, 1.0 / 60.0};
    const double kDurations[] = {DBL_MAX, 0.25, 0.5, 0.3, DBL_MAX};
    const double kSpeeds[] = {1.0, 2.0, 0.5, 1.1, -1.0, 0.0};
    int commonVisits = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto pick = [&](int count) { return int(random() % uint32_t(count)); };
        PlayableGraph* graphs[2];
        TestOutput* outputs[2];
        std::vector<Playable*> nodes[2];
        for (int side = 0; side < 2; ++side)
        {
            graphs[side] = manager->CreatePlayableGraph();
            for (int i = 0; i < kNodes; ++i)
                nodes[side].push_back(side == 0 ? NewInGraph<Playable>(graphs[side], nullptr, kAnimationPlayableType)
                                                : NewInGraph<RecordingPlayable>(graphs[side], nullptr, kAnimationPlayableType));
            outputs[side] = NewInGraph<TestOutput>(graphs[side], graphs[side], std::vector<PhaseCallback>{});
            outputs[side]->SetSourcePlayable(nodes[side][0]);
            graphs[side]->SetTimeSource(kGraphTimeGameTime);
        }
        // Both sides get the same calls.
        auto both = [&](auto&& call) {
            for (int side = 0; side < 2; ++side)
                call(side, nodes[side]);
        };
        // A tree over earlier nodes (no cycles), with a few playables under a second parent.
        std::vector<int> parents(kNodes, -1);
        for (int i = 1; i < kNodes; ++i)
        {
            parents[i] = pick(i);
            const bool shared = i > 2 && pick(4) == 0;
            const int second = shared ? pick(i) : -1;
            both([&](int, std::vector<Playable*>& n) {
                if (second >= 0 && second != parents[i])
                    n[i]->SetOutputCount(2);
                EXPECT_TRUE(ConnectPlayables(n[i], n[parents[i]], 0, -1));
                if (second >= 0 && second != parents[i])
                {
                    EXPECT_TRUE(ConnectPlayables(n[i], n[second], 1, -1));
                }
            });
        }
        // Half the playables start in another mode, with a duration, or at another speed.
        for (int i = 0; i < kNodes; ++i)
        {
            const int mode = pick(2) == 0 ? 2 : pick(2);
            const double duration = kDurations[pick(5)];
            const double speed = kSpeeds[pick(6)];
            both([&](int, std::vector<Playable*>& n) {
                n[i]->SetExtrapolationMode(mode);
                n[i]->SetDuration(duration);
                n[i]->SetSpeed(speed);
            });
        }
        for (int frame = 0; frame < kFrames; ++frame)
        {
            SCOPED_TRACE(frame);
            // A few changes a frame, drawn once and made on both sides.
            for (int change = pick(4); change > 0; --change)
            {
                const int node = pick(kNodes);
                const int what = pick(10);
                const double value = kDurations[pick(5)];
                const double speed = kSpeeds[pick(6)];
                const int mode = pick(3);
                const double delay = pick(2) == 0 ? 0.0 : 0.2;
                both([&](int, std::vector<Playable*>& n) {
                    Playable& p = *n[node];
                    switch (what)
                    {
                        case 0: p.Pause(); break;
                        case 1: p.Play(); break;
                        case 2: p.SetDelay(delay); break;
                        case 3: p.SetTime(0.125); break;
                        case 4: p.SetDuration(value); break;
                        case 5: p.SetSpeed(speed); break;
                        case 6: p.SetExtrapolationMode(mode); break;
                        case 7: p.SetDuration(p.GetTime() + 0.125); break;  // reached exactly at delta 0.125
                        case 8:  // from another mode (flags of its end kept) to the clamped one, with time left
                            p.SetExtrapolationMode(2);
                            p.SetDuration(p.GetTime() + 1.0);
                            break;
                        default: p.SetFlag(kPlayableConnectionsChanged, true); break;
                    }
                });
            }
            if (frame == kFrames / 2)
            {
                // Re-parent a node's subtree under the root (a topology change rebuilds the order).
                const int node = 1 + pick(kNodes - 1);
                both([&](int, std::vector<Playable*>& n) {
                    n[node]->DisconnectAllOutputs();
                    n[node]->SetOutputCount(1);
                    EXPECT_TRUE(ConnectPlayables(n[node], n[0], 0, -1));
                });
            }
            const double delta = kDeltas[pick(5)];
            for (int side = 0; side < 2; ++side)
            {
                graphs[side]->AdvanceFrameCounter();
                graphs[side]->RunPass(kEvaluationPrepare, 0, 0, false, delta);
                graphs[side]->NotifyChangedOutputs();
            }
            for (int i = 0; i < kNodes; ++i)
            {
                SCOPED_TRACE(i);
                const PlayableTimeState& a = *nodes[0][i]->m_State;
                const PlayableTimeState& b = *nodes[1][i]->m_State;
                EXPECT_EQ(a.lastVisitedFrame, b.lastVisitedFrame);
                EXPECT_EQ(a.delay, b.delay);
                EXPECT_EQ(a.localTime, b.localTime);
                EXPECT_EQ(a.previousLocalTime, b.previousLocalTime);
                EXPECT_EQ(a.duration, b.duration);
                EXPECT_EQ(a.speed, b.speed);
                EXPECT_EQ(a.flags, b.flags);
                EXPECT_EQ(a.playState, b.playState);
                EXPECT_EQ(a.extrapolationMode, b.extrapolationMode);
                EXPECT_EQ(a.lastNotifiedPlayState, b.lastNotifiedPlayState);
                commonVisits += a.lastVisitedFrame == graphs[0]->GetFrameCounter() && a.HasFlag(kPlayableTimeAdvanced) &&
                                !a.HasFlag(kPlayableReachedEnd) && a.extrapolationMode == 2;
            }
            EXPECT_EQ(outputs[0]->sourceChanges, outputs[1]->sourceChanges);
        }
        for (PlayableGraph* graph : graphs)
            manager->QueueDestroyPlayableGraph(graph->Handle());
        manager->ProcessPlayableGraphCommands();
    }
    // The runs took the common visit often and the full rule otherwise.
    EXPECT_GT(commonVisits, 1000);
}
// A prepared order resumes under the right parent after the playables an earlier output
// already visited this frame (it skips them and their subtrees), and after playables shared
// by two parents; delays of -0, +0 and below zero take the same rule on both paths. Random
// trees, one side of plain playables (the prepared orders), the other of recording ones (the
// recursive walk); every record compared after each frame.
TEST_F(PlayablesTest, PreparedOrdersResumeAfterSkippedSubtrees)
{
    constexpr int kNodes = 16;
    constexpr int kFrames = 30;
    const double kSpeeds[] = {1.0, 2.0, 0.5, 1.1, 0.0};
    const double kDelays[] = {0.0, -0.0, -0.25, 0.2};
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto pick = [&](int count) { return int(random() % uint32_t(count)); };
        PlayableGraph* graphs[2];
        std::vector<Playable*> nodes[2];
        // The earlier output's source: an inner node, whose subtree the second output meets
        // already visited.
        const int inner = 1 + pick(kNodes / 2);
        for (int side = 0; side < 2; ++side)
        {
            graphs[side] = manager->CreatePlayableGraph();
            for (int i = 0; i < kNodes; ++i)
                nodes[side].push_back(side == 0 ? NewInGraph<Playable>(graphs[side], nullptr, kAnimationPlayableType)
                                                : NewInGraph<RecordingPlayable>(graphs[side], nullptr, kAnimationPlayableType));
            graphs[side]->SetTimeSource(kGraphTimeGameTime);
        }
        std::vector<int> parents(kNodes, -1);
        for (int i = 1; i < kNodes; ++i)
        {
            // Nodes after the inner one hang below it half the time, so its subtree has depth.
            parents[i] = i > inner && pick(2) == 0 ? inner + pick(i - inner) : pick(i);
            const int second = i > 2 && pick(3) == 0 ? pick(i) : -1;
            for (int side = 0; side < 2; ++side)
            {
                std::vector<Playable*>& n = nodes[side];
                if (second >= 0 && second != parents[i])
                    n[i]->SetOutputCount(2);
                EXPECT_TRUE(ConnectPlayables(n[i], n[parents[i]], 0, -1));
                if (second >= 0 && second != parents[i])
                {
                    EXPECT_TRUE(ConnectPlayables(n[i], n[second], 1, -1));
                }
                n[i]->SetSpeed(kSpeeds[(seed + uint32_t(i)) % 5]);
            }
        }
        for (int side = 0; side < 2; ++side)
        {
            NewInGraph<TestOutput>(graphs[side], graphs[side], std::vector<PhaseCallback>{})->SetSourcePlayable(nodes[side][inner]);
            NewInGraph<TestOutput>(graphs[side], graphs[side], std::vector<PhaseCallback>{})->SetSourcePlayable(nodes[side][0]);
        }
        for (int frame = 0; frame < kFrames; ++frame)
        {
            SCOPED_TRACE(frame);
            for (int change = pick(3); change > 0; --change)
            {
                const int node = pick(kNodes);
                const int what = pick(5);
                const double delay = kDelays[pick(4)];
                const double speed = kSpeeds[pick(5)];
                for (int side = 0; side < 2; ++side)
                {
                    Playable& p = *nodes[side][node];
                    switch (what)
                    {
                        case 0: p.Pause(); break;
                        case 1: p.Play(); break;
                        case 2: p.SetDelay(delay); break;
                        case 3: p.SetSpeed(speed); break;
                        default: p.SetTime(0.25); break;
                    }
                }
            }
            for (int side = 0; side < 2; ++side)
            {
                graphs[side]->AdvanceFrameCounter();
                graphs[side]->RunPass(kEvaluationPrepare, 0, 0, false, 1.0 / 16.0);
            }
            for (int i = 0; i < kNodes; ++i)
            {
                SCOPED_TRACE(i);
                const PlayableTimeState& a = *nodes[0][i]->m_State;
                const PlayableTimeState& b = *nodes[1][i]->m_State;
                EXPECT_EQ(a.lastVisitedFrame, b.lastVisitedFrame);
                EXPECT_EQ(std::memcmp(&a.delay, &b.delay, sizeof(double)), 0) << a.delay << " " << b.delay;
                EXPECT_EQ(a.localTime, b.localTime);
                EXPECT_EQ(a.previousLocalTime, b.previousLocalTime);
                EXPECT_EQ(a.flags, b.flags);
                EXPECT_EQ(a.playState, b.playState);
                EXPECT_EQ(a.lastNotifiedPlayState, b.lastNotifiedPlayState);
                EXPECT_EQ(a.lastVisitedFrame, graphs[0]->GetFrameCounter()) << "every node hangs below the root";
            }
        }
        for (PlayableGraph* graph : graphs)
            manager->QueueDestroyPlayableGraph(graph->Handle());
        manager->ProcessPlayableGraphCommands();
    }
}

// An output's source-changed mark reaches the notification step however it was set: by a
// new source, by the setter, by a connection change the prepare pass met, or before the
// output joined its graph; the step notifies each marked output once and clears the mark.
TEST_F(PlayablesTest, SourceChangedMarksReachTheNotificationStep)
{
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    TestOutput* output = static_cast<TestOutput*>(graph->GetOutputs().begin()->owner);
    graph->NotifyChangedOutputs();
    EXPECT_EQ(output->sourceChanges, 1) << "the source set when the graph was made";
    graph->NotifyChangedOutputs();
    EXPECT_EQ(output->sourceChanges, 1) << "a mark is notified once";

    output->SetSourceChanged(true);
    graph->NotifyChangedOutputs();
    EXPECT_EQ(output->sourceChanges, 2);

    Playable* plain = NewInGraph<Playable>(graph, nullptr, kAnimationPlayableType);
    EXPECT_TRUE(output->SetSourcePlayable(plain));
    graph->NotifyChangedOutputs();
    EXPECT_EQ(output->sourceChanges, 3);
    // A prepare pass over the plain order meets the new playable's connection mark.
    graph->AdvanceFrameCounter();
    graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.1);
    EXPECT_FALSE(plain->HasFlag(kPlayableConnectionsChanged));
    graph->NotifyChangedOutputs();
    EXPECT_EQ(output->sourceChanges, 4);
    graph->AdvanceFrameCounter();
    graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.1);
    graph->NotifyChangedOutputs();
    EXPECT_EQ(output->sourceChanges, 4) << "nothing changed in the second pass";

    // Marked before it joined the graph.
    void* memory = TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(TestOutput), 16);
    TestOutput* late = new (memory) TestOutput(nullptr, std::vector<PhaseCallback>{});
    late->SetSourceChanged(true);
    graph->AddOutput(late);
    graph->NotifyChangedOutputs();
    EXPECT_EQ(late->sourceChanges, 1);
    EXPECT_EQ(output->sourceChanges, 4);
    EXPECT_FALSE(late->IsSourceChanged());
}
// A graph keeps its playables' time records together, in the order they joined; a record
// moves in with what was set before the playable joined, and a destroyed playable's record is
// handed to the next one fresh, with the old handle still invalid.
TEST_F(PlayablesTest, TimeRecordsLiveTogetherInTheirGraph)
{
    PlayableGraph* graph = manager->CreatePlayableGraph();
    const PlayableTimeTable& table = graph->GetTimeTable();
    void* memory = TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(Playable), 16);
    Playable* early = new (memory) Playable(nullptr, kAnimationPlayableType);
    early->SetSpeed(2.0);
    early->SetTime(0.5);
    const PlayableTimeState* own = early->m_State;
    graph->AddPlayable(early);
    EXPECT_NE(early->m_State, own) << "the record moved into the graph's table";
    EXPECT_EQ(early->m_State, table.GetBlocks()[0]);
    EXPECT_DOUBLE_EQ(early->GetSpeed(), 2.0);
    EXPECT_DOUBLE_EQ(early->GetTime(), 0.5);
    EXPECT_TRUE(early->HasFlag(kPlayableTimeSet));

    std::vector<Playable*> nodes{early};
    for (int i = 1; i < 20; ++i)
        nodes.push_back(NewInGraph<Playable>(graph, nullptr, kAnimationPlayableType));
    ASSERT_EQ(table.GetBlocks().size(), 2u);
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->m_State, table.GetBlocks()[i / PlayableTimeTable::kRecordsPerBlock] + i % PlayableTimeTable::kRecordsPerBlock) << i;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.GetBlocks()[1]) % 64, 0u) << "records are whole cache lines";

    // A tree over three of them, prepared through the cached order.
    TestOutput* output = NewInGraph<TestOutput>(graph, graph, std::vector<PhaseCallback>{});
    output->SetSourcePlayable(nodes[0]);
    EXPECT_TRUE(ConnectPlayables(nodes[1], nodes[0], 0, -1));
    EXPECT_TRUE(ConnectPlayables(nodes[2], nodes[0], 0, -1));
    graph->AdvanceFrameCounter();
    graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.1);
    EXPECT_DOUBLE_EQ(nodes[0]->GetTime(), 0.5) << "a time set before joining is kept for its frame";
    EXPECT_DOUBLE_EQ(nodes[1]->GetTime(), 0.2);

    const PlayableHandle destroyed = nodes[2]->Handle();
    const PlayableTimeState* freed = nodes[2]->m_State;
    nodes[2]->SetSpeed(3.0);
    graph->DestroyPlayable(destroyed);
    graph->FlushPendingDestroys();
    EXPECT_EQ(table.GetInUseCount(), 19u);
    Playable* next = NewInGraph<Playable>(graph, nullptr, kAnimationPlayableType);
    EXPECT_EQ(next->m_State, freed) << "the released record is handed out again";
    EXPECT_EQ(table.GetInUseCount(), 20u);
    EXPECT_FALSE(destroyed.IsValid());
    EXPECT_DOUBLE_EQ(next->GetSpeed(), 1.0);
    EXPECT_DOUBLE_EQ(next->GetTime(), 0.0);
    EXPECT_EQ(next->GetFlags(), uint32_t(kPlayableConnectionsChanged));
    EXPECT_TRUE(ConnectPlayables(next, nodes[1], 0, -1));
    graph->AdvanceFrameCounter();
    graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.1);
    EXPECT_DOUBLE_EQ(nodes[0]->GetTime(), 0.7);
    EXPECT_DOUBLE_EQ(nodes[1]->GetTime(), 0.4);
    EXPECT_DOUBLE_EQ(next->GetTime(), 0.2) << "the new playable is in the rebuilt order";

    // Destroying the graph with its playables alive frees the records with the playables
    // (the address sanitizer run checks that nothing reads them afterwards).
    manager->QueueDestroyPlayableGraph(graph->Handle());
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 0);
}
// The cached order stands for its output's source only while the output still names it and
// it is not being destroyed, also when the source lives in another graph (whose changes do
// not touch this graph's topology).
TEST_F(PlayablesTest, APreparedOrderFollowsItsOutputsSource)
{
    PlayableGraph* graph = manager->CreatePlayableGraph();
    PlayableGraph* other = manager->CreatePlayableGraph();
    Playable* local = NewInGraph<Playable>(graph, nullptr, kAnimationPlayableType);
    Playable* foreign = NewInGraph<Playable>(other, nullptr, kAnimationPlayableType);
    TestOutput* output = NewInGraph<TestOutput>(graph, graph, std::vector<PhaseCallback>{});
    auto prepare = [&] {
        graph->AdvanceFrameCounter();
        graph->RunPass(kEvaluationPrepare, 0, 0, false, 0.1);
    };
    output->SetSourcePlayable(foreign);
    prepare();
    prepare();
    EXPECT_DOUBLE_EQ(foreign->GetTime(), 0.2);
    output->SetSourcePlayable(local);
    prepare();
    EXPECT_DOUBLE_EQ(local->GetTime(), 0.1) << "a new source is prepared at once";
    EXPECT_DOUBLE_EQ(foreign->GetTime(), 0.2);
    output->SetSourcePlayable(foreign);
    prepare();
    EXPECT_DOUBLE_EQ(foreign->GetTime(), 0.3);
    other->DestroyPlayable(foreign->Handle());
    prepare();
    EXPECT_DOUBLE_EQ(foreign->GetTime(), 0.3) << "a source whose destruction is pending is not prepared";
    other->FlushPendingDestroys();
    // The other graph hands the released record to its next playable: the stale order must
    // not advance it.
    Playable* successor = NewInGraph<Playable>(other, nullptr, kAnimationPlayableType);
    prepare();  // the handle is stale now: nothing is read through it (address sanitizer run)
    EXPECT_EQ(output->GetSourcePlayable(), nullptr);
    EXPECT_DOUBLE_EQ(local->GetTime(), 0.1);
    EXPECT_DOUBLE_EQ(successor->GetTime(), 0.0);

    // A source of this graph is followed through the topology: pending, it is not prepared;
    // destroyed, its order is out of date and nothing of it is read.
    output->SetSourcePlayable(local);
    prepare();
    EXPECT_DOUBLE_EQ(local->GetTime(), 0.2);
    graph->DestroyPlayable(local->Handle());
    prepare();
    EXPECT_DOUBLE_EQ(local->GetTime(), 0.2) << "a source whose destruction is pending is not prepared";
    graph->FlushPendingDestroys();
    prepare();
    EXPECT_EQ(output->GetSourcePlayable(), nullptr);
}
} // namespace

namespace
{
// Records the evaluators the playables hand back; frees nothing (the test's are not real).
class ReleasingAnimation : public IAnimation
{
public:
    bool GetSkeletonIndicesOfBones(Object*, const uint32_t*, int32_t, int16_t*) override { return false; }
    void RegisterAnimationBinding(const RuntimeTypeInfo*, int32_t, IAnimationBinding*) override {}
    const GenericBinding* GetClipGenericBindings(Object*, size_t& count) override
    {
        count = 0;
        return nullptr;
    }
    AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const AnimatedPropertyDescription*, Object*) override { return nullptr; }
    void DestroyAnimatedPropertyEvaluator(AnimatedPropertyEvaluator** evaluator) override
    {
        released.push_back(*evaluator);
        *evaluator = nullptr;
    }
    std::vector<AnimatedPropertyEvaluator*> released;
};

struct BindingReleaseCase
{
    const char* name;
    bool withModule;
    bool withBinding;
    size_t releases;
};
} // namespace

TEST_F(PlayablesTest, ReleasingAPlayableHandsItsAnimationBindingToTheAnimationModule)
{
    const BindingReleaseCase cases[] = {
        {"the module frees the binding", true, true, 1},
        {"no binding, no call", true, false, 0},
        {"without the module the binding is dropped", false, true, 0},
    };
    AnimatedPropertyEvaluator* const binding = reinterpret_cast<AnimatedPropertyEvaluator*>(uintptr_t(0x40));
    for (const BindingReleaseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReleasingAnimation animation;
        SetIAnimation(c.withModule ? &animation : nullptr);
        RecordingPlayable* root = nullptr;
        PlayableGraph* graph = NewGraph(root);
        RecordingPlayable* child = NewInGraph<RecordingPlayable>(graph);
        if (c.withBinding)
            child->SetAnimationBinding(binding);
        graph->DestroyPlayable(child->Handle());
        EXPECT_TRUE(animation.released.empty()) << "nothing is released before the flush";
        graph->FlushPendingDestroys();
        ASSERT_EQ(animation.released.size(), c.releases);
        if (c.releases != 0)
        {
            EXPECT_EQ(animation.released[0], binding);
        }
        SetIAnimation(nullptr);
    }
}

namespace
{
// Notes, in a shared list, the order in which the flush releases the playables.
class ReleaseOrderPlayable : public RecordingPlayable
{
public:
    ReleaseOrderPlayable(std::vector<const Playable*>& order) : m_Order(order) {}
    void ReleaseResources() override
    {
        m_Order.push_back(this);
        RecordingPlayable::ReleaseResources();
    }

private:
    std::vector<const Playable*>& m_Order;
};
} // namespace

TEST_F(PlayablesTest, DestroyingASubgraphTakesItsTreeInputsFirstAndLeavesTheRest)
{
    // parent <- [sub, keep]; sub <- [leaf, inner]; inner <- [deep]; leaf also feeds keep.
    std::vector<const Playable*> released;
    PlayableGraph* graph = manager->CreatePlayableGraph();
    auto make = [&] { return NewInGraph<ReleaseOrderPlayable>(graph, released); };
    ReleaseOrderPlayable* parent = make();
    ReleaseOrderPlayable* sub = make();
    ReleaseOrderPlayable* keep = make();
    ReleaseOrderPlayable* leaf = make();
    ReleaseOrderPlayable* inner = make();
    ReleaseOrderPlayable* deep = make();
    leaf->SetOutputCount(2);
    ASSERT_TRUE(ConnectPlayables(sub, parent, 0, -1));
    ASSERT_TRUE(ConnectPlayables(keep, parent, 0, -1));
    ASSERT_TRUE(ConnectPlayables(leaf, sub, 0, -1));
    ASSERT_TRUE(ConnectPlayables(inner, sub, 0, -1));
    ASSERT_TRUE(ConnectPlayables(deep, inner, 0, -1));
    ASSERT_TRUE(ConnectPlayables(leaf, keep, 1, -1));
    TestOutput* output = NewInGraph<TestOutput>(graph, graph, std::vector<PhaseCallback>{});
    output->SetSourcePlayable(parent);
    const int32_t before = graph->GetPlayableCount();
    graph->SetFlag(kGraphTopologyChanged, false);

    graph->DestroySubgraph(sub->Handle());
    EXPECT_TRUE(graph->HasFlag(kGraphTopologyChanged));
    for (Playable* gone : std::initializer_list<Playable*>{sub, leaf, inner, deep})
        EXPECT_TRUE(gone->HasFlag(kPlayableDestroyPending));
    for (Playable* kept : std::initializer_list<Playable*>{parent, keep})
        EXPECT_FALSE(kept->HasFlag(kPlayableDestroyPending));
    // The consumer's port to the subgraph and the kept playable's port to the shared leaf are
    // let go; the kept playable stays connected.
    EXPECT_EQ(parent->GetInput(0).peer, nullptr);
    EXPECT_EQ(parent->GetInput(1).peer, keep);
    EXPECT_EQ(keep->GetInput(0).peer, nullptr);
    // A pending playable and a stale handle are left alone.
    const PlayableHandle subHandle = sub->Handle();
    graph->DestroySubgraph(subHandle);
    graph->DestroySubgraph(PlayableHandle{subHandle.node, subHandle.version + 1});

    graph->FlushPendingDestroys();
    EXPECT_EQ(released, (std::vector<const Playable*>{leaf, deep, inner, sub}));
    EXPECT_EQ(graph->GetPlayableCount(), before - 4);
    EXPECT_EQ(output->GetSourcePlayable(), parent);
    EXPECT_FALSE(subHandle.IsValid());
    // The rest goes now, while the list it notes into exists.
    manager->QueueDestroyPlayableGraph(graph->Handle());
    manager->ProcessPlayableGraphCommands();
}
