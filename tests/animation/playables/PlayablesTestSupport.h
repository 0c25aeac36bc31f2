/*
 * Tests drive the real graph manager while the objects here stand in for its playables, outputs,
 * script runtime and audio clock, noting each call they receive and then running an optional hook.
 * The fixture rebuilds the manager around every test, and its NewGraph links one recording
 * playable to one output. The manager, the bridge and the audio clock are process-wide, so the
 * order in which they are set and torn down matters.
 */
#pragma once
// A fresh graph manager per test, a test output type with chosen phase callbacks, playables
// that record what the passes do to them, and a script bridge over fake managed classes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "animation/playables/PlayableGraphManager.h"
#include "core/memory/MemoryManager.h"
#include "objects/modules/ModuleInterfaces.h"

class RecordingPlayable : public Playable
{
public:
    explicit RecordingPlayable(PlayableScriptClass klass = nullptr, int32_t type = kAnimationPlayableType)
        : Playable(klass, type)
    {
    }
    // Clearing jobSafe can only withdraw permission: when it is true, the base class still
    // decides.
    bool CanPrepareOnWorker() const override { return jobSafe && Playable::CanPrepareOnWorker(); }
    void PrepareFrame(TraversalVisit& visit) override
    {
        // The counter and weight are stored before the hook runs, so the hook sees this visit's
        // values. The base call comes last, so whatever the hook changes is already in place when
        // it starts.
        ++prepareFrames;
        lastEffectiveWeight = visit.frame->effectiveWeight;
        if (onPrepare)
            onPrepare();
        Playable::PrepareFrame(visit);
    }
    void OnPlayStateChanged(int32_t state) override
    {
        // The state is appended first, so inside the hook states.back() equals the argument.
        states.push_back(state);
        if (onPlayState)
            onPlayState(state);
    }
    bool jobSafe = true;
    int prepareFrames = 0;
    float lastEffectiveWeight = 0.0f;
    std::vector<int32_t> states;
    std::function<void()> onPrepare;
    std::function<void(int32_t)> onPlayState;
};

class TestOutput : public PlayableOutput
{
public:
    TestOutput(PlayableGraph* graph, std::vector<PhaseCallback> callbacks)
        : PlayableOutput(0, graph)
        , m_Callbacks(std::move(callbacks))
    {
    }
    int32_t GetAcceptedPlayableType() const override { return kAnimationPlayableType; }
    // Appends to the list without clearing it, and adds nothing when the test gave no callbacks.
    void GetPhaseCallbacks(dynamic_array<PhaseCallback>& list) const override
    {
        for (const PhaseCallback& pair : m_Callbacks)
            list.push_back(pair);
    }
    void OnSourceChanged() override { ++sourceChanges; }
    int sourceChanges = 0;

private:
    std::vector<PhaseCallback> m_Callbacks;
};

// Builds a T in director memory and registers it with the graph only once it is fully constructed.
// The graph argument is not forwarded, so a type whose constructor wants it, such as TestOutput,
// needs it passed twice. Anything not derived from Playable is registered as an output.
template<class T, class... Args>
T* NewInGraph(PlayableGraph* graph, Args&&... args)
{
    void* memory = TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(T), 16);
    T* object = new (memory) T(std::forward<Args>(args)...);
    if constexpr (std::is_base_of_v<Playable, T>)
        graph->AddPlayable(object);
    else
        graph->AddOutput(object);
    return object;
}

// A fake managed class: its parent, whether it is generic and the callbacks it defines.
struct FakeScriptClass
{
    FakeScriptClass* parent = nullptr;
    bool generic = false;
    std::set<std::string> methods;
};

// One recorded Invoke; deltaTime and flags are both -1 when the call carried no frame info.
struct FakeScriptCall
{
    std::string method;
    double deltaTime;
    int32_t flags;
};

// Handles are plain pointers: a class handle points to a FakeScriptClass, an instance is its
// class's own pointer, and a method is the name string.
class FakeScriptBridge : public IPlayableScriptBridge
{
public:
    FakeScriptClass behaviour;
    FakeScriptClass playable;
    // The animation module's wrapper classes; none until a test sets them.
    const FakeScriptClass* animationClasses[kAnimationPlayableClassCount] = {};
    std::vector<FakeScriptCall> calls;
    std::vector<std::string> raised;
    int lookups = 0;
    std::function<void(const std::string&)> onCall;

    PlayableScriptClass GetCoreClass(PlayableCoreClass which) override
    {
        return which == kPlayableCoreClassPlayableBehaviour ? &behaviour : which == kPlayableCoreClassPlayable ? &playable : nullptr;
    }
    PlayableScriptClass GetAnimationPlayableClass(AnimationPlayableClass which) override
    {
        return which >= 0 && which < kAnimationPlayableClassCount ? animationClasses[which] : nullptr;
    }
    PlayableScriptClass GetParentClass(PlayableScriptClass klass) override { return static_cast<const FakeScriptClass*>(klass)->parent; }
    bool IsGenericClass(PlayableScriptClass klass) override { return static_cast<const FakeScriptClass*>(klass)->generic; }
    // Returns the caller's name pointer as the method handle, so that string must outlive every
    // Invoke made with it. With klass derived from behaviour and stop set to behaviour, a method
    // defined only on behaviour gives null. Failed searches count in lookups too.
    PlayableScriptMethod FindMethodInHierarchy(const char* name, PlayableScriptClass klass, PlayableScriptClass stop) override
    {
        ++lookups;
        // As the runtime's lookup: the stop class itself is not searched.
        for (const FakeScriptClass* c = static_cast<const FakeScriptClass*>(klass); c != nullptr && c != stop; c = c->parent)
            if (c->methods.count(name))
                return name;
        return nullptr;
    }
    // Nothing is allocated, so two instances of one class compare equal and a release only needs
    // counting.
    PlayableScriptInstance CreateInstance(PlayableScriptClass klass) override { return const_cast<void*>(klass); }
    void ReleaseInstance(PlayableScriptInstance) override { ++released; }
    PlayableScriptClass GetInstanceClass(PlayableScriptInstance instance) override { return instance; }
    void* GetInstanceObject(PlayableScriptInstance instance) override { return const_cast<void*>(instance); }
    void Invoke(PlayableScriptMethod method, PlayableScriptInstance, const PlayableHandle&, const ScriptFrameInfo* info, void*) override
    {
        const std::string name = static_cast<const char*>(method);
        // Recorded before the hook runs, so a hook that inspects calls finds the current one last.
        calls.push_back(FakeScriptCall{name, info != nullptr ? info->deltaTime : -1.0, info != nullptr ? info->flags : -1});
        if (onCall)
            onCall(name);
    }
    void RaiseArgumentException(const char* message) override { raised.push_back(message); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const FakeScriptCall& call : calls)
            names.push_back(call.method);
        return names;
    }
    int released = 0;
};

// A scripted audio output clock.
class ScriptedAudio : public IAudio
{
public:
    uint64_t GetDSPClock() override { return clock; }
    uint32_t GetOutputSampleRate() override { return 48000; }
    uint32_t GetDSPBufferSize() override { return 1024; }
    uint64_t clock = 100000;
};

class PlayablesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DestroyPlayableGraphManager();
        CreatePlayableGraphManager();
        manager = GetPlayableGraphManager();
    }
    void TearDown() override
    {
        // The manager goes first because its destruction can still call the bridge. After
        // ShutDownManager this is a second destroy, which must therefore be harmless with no
        // manager left.
        DestroyPlayableGraphManager();
        SetIAudio(nullptr);
        SetPlayableScriptBridge(nullptr);
    }
    // A graph with one test output whose source is the root.
    PlayableGraph* NewGraph(RecordingPlayable*& root, std::vector<PhaseCallback> callbacks = {})
    {
        PlayableGraph* graph = manager->CreatePlayableGraph();
        root = NewInGraph<RecordingPlayable>(graph);
        TestOutput* output = NewInGraph<TestOutput>(graph, graph, std::move(callbacks));
        output->SetSourcePlayable(root);
        return graph;
    }
    // Tests whose script classes and bridge are locals end with this: the manager's
    // destruction still calls into them.
    void ShutDownManager()
    {
        DestroyPlayableGraphManager();
        SetPlayableScriptBridge(nullptr);
        manager = nullptr;
    }
    static int Count(const IntrusiveList<PlayableGraph>& list) { return int(list.size_slow()); }

    // Null after ShutDownManager, so NewGraph must not be called from then on.
    PlayableGraphManager* manager = nullptr;
};
