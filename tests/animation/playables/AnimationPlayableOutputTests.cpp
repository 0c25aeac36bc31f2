/*
 * Checks how an animation output reports itself to its animator as target and source change, and
 * which update phases it asks for. No real animator is involved: the fixture installs a table of
 * hooks that write each call into a record it owns, and the tests compare that record with the
 * lists and phases they expect. The hooks reach the record through a global pointer, so it is set
 * before they are installed and cleared after they are removed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "animation/playables/AnimationPlayableOutput.h"
#include "animation/playables/PlayablesTestSupport.h"
#include "objects/base/Object.h"

namespace
{
// What the animators of these tests hold: their bound outputs and update modes, and the
// phases their update steps ran in.
struct RecordingAnimators
{
    // Holds an output only while it has both a target and a source.
    std::map<Animator*, std::vector<AnimationPlayableOutput*>> bound;
    std::map<Animator*, std::vector<AnimationPlayableOutput*>> targeting; // aimed at it, source or not
    std::map<const Animator*, int32_t> updateModes;
    std::vector<std::pair<int, uint32_t>> calls; // (step 1 or 2, phase)
    std::vector<std::pair<Animator*, Playable*>> sourceChanges;
};
// The hook lambdas capture nothing, so they find the running test's record here. They dereference
// it unchecked, so it must be set whenever the hooks are installed.
RecordingAnimators* gAnimators = nullptr;

// Makes distinct addresses with no object behind them, such as 0x2000 for 2: good as map keys and
// for comparison, never to be dereferenced. Zero would give null, which means no target.
Animator* FakeAnimator(int n) { return reinterpret_cast<Animator*>(uintptr_t(0x1000 * n)); }

// Installed by address, so it sits at namespace scope and outlives each fixture.
const AnimatorOutputHooks kRecordingHooks = [] {
    AnimatorOutputHooks hooks;
    hooks.addBoundOutput = [](Animator* a, AnimationPlayableOutput* o) {
        auto& list = gAnimators->bound[a];
        if (std::find(list.begin(), list.end(), o) == list.end())
            list.push_back(o);
    };
    hooks.removeBoundOutput = [](Animator* a, AnimationPlayableOutput* o) {
        auto& list = gAnimators->bound[a];
        // Removing an output that is not listed changes nothing.
        list.erase(std::remove(list.begin(), list.end(), o), list.end());
    };
    // Unlike the bound list, this one keeps duplicates, so adding the same output twice without a
    // removal between fails the comparison with a one-entry list.
    hooks.addTargetingOutput = [](Animator* a, AnimationPlayableOutput* o) { gAnimators->targeting[a].push_back(o); };
    hooks.removeTargetingOutput = [](Animator* a, AnimationPlayableOutput* o) {
        auto& list = gAnimators->targeting[a];
        list.erase(std::remove(list.begin(), list.end(), o), list.end());
    };
    hooks.sourcePlayableChanged = [](Animator* a, Playable* source, int32_t) { gAnimators->sourceChanges.push_back({a, source}); };
    // An animator with no stored mode gets an entry of 0 here.
    hooks.getUpdateMode = [](const Animator* a) { return gAnimators->updateModes[a]; };
    hooks.updateFirstPhase = [](PlayableOutput* const*, size_t, uint32_t phase) { gAnimators->calls.push_back({1, phase}); };
    hooks.updateSecondPhase = [](PlayableOutput* const*, size_t, uint32_t phase) { gAnimators->calls.push_back({2, phase}); };
    return hooks;
}();

class AnimationPlayableOutputTest : public PlayablesTest
{
protected:
    void SetUp() override
    {
        PlayablesTest::SetUp();
        gAnimators = &animators;
        SetAnimatorOutputHooks(&kRecordingHooks);
        graph = manager->CreatePlayableGraph();
        source = NewInGraph<RecordingPlayable>(graph);
        output = NewInGraph<AnimationPlayableOutput>(graph, 0, graph);
    }
    void TearDown() override
    {
        // A fatal assertion in the phase test can return while the world is stopped, so the flag
        // is restored here for later tests.
        SetIsGameWorldRunning(true);
        // The hooks and the record stay in place during the base teardown, so a hook called from
        // it still has somewhere to write.
        PlayablesTest::TearDown();
        SetAnimatorOutputHooks(nullptr);
        gAnimators = nullptr;
    }
    RecordingAnimators animators;
    PlayableGraph* graph = nullptr;
    RecordingPlayable* source = nullptr;
    AnimationPlayableOutput* output = nullptr;
};

TEST_F(AnimationPlayableOutputTest, BoundOutputsFollowSourceAndTarget)
{
    Animator* animator = FakeAnimator(1);
    output->SetTarget(animator);
    EXPECT_TRUE(animators.bound[animator].empty()) << "a target without a source attaches nothing";
    EXPECT_TRUE(output->SetSourcePlayable(source));
    EXPECT_EQ(animators.bound[animator], std::vector<AnimationPlayableOutput*>{output});
    EXPECT_TRUE(output->SetSourcePlayable(source));
    EXPECT_EQ(animators.bound[animator].size(), 1u) << "the same source twice is one entry";
    output->SetSourceOutputPort(2);
    EXPECT_EQ(output->GetSourceOutputPort(), 2);
    EXPECT_EQ(animators.bound[animator].size(), 1u);

    // Another target: the first animator forgets the output.
    Animator* other = FakeAnimator(2);
    output->SetTarget(other);
    EXPECT_TRUE(animators.bound[animator].empty());
    EXPECT_EQ(animators.bound[other].size(), 1u);

    // The output now aims at the second animator, so news of the first one's end must leave it
    // alone.
    output->OnTargetDestroyed(animator);
    EXPECT_EQ(output->GetTarget(), other) << "only the target's own destruction counts";
    output->ReleaseTarget(other);
    EXPECT_EQ(output->GetTarget(), nullptr);
    EXPECT_TRUE(animators.bound[other].empty());

    output->SetTarget(animator);
    output->OnSourceChanged();
    // The single entry also shows that the earlier target, source and port changes did not go
    // through this hook. Its source is still the one set before the target was released.
    ASSERT_EQ(animators.sourceChanges.size(), 1u);
    EXPECT_EQ(animators.sourceChanges[0].second, source);
    EXPECT_TRUE(output->SetSourcePlayable(nullptr));
    EXPECT_TRUE(animators.bound[animator].empty()) << "no source, no entry";
}

// Every output aimed at an animator is on that animator's list once, with a source or not,
// and leaves it when it is aimed elsewhere, when the animator goes and when it is released.
TEST_F(AnimationPlayableOutputTest, TheTargetKnowsEveryOutputAimedAtIt)
{
    Animator* a = FakeAnimator(1);
    Animator* b = FakeAnimator(2);
    const std::vector<AnimationPlayableOutput*> none, one{output};
    struct Step
    {
        const char* name;
        std::function<void()> run;
        std::vector<AnimationPlayableOutput*> onA, onB;
    };
    // The rows share one output and run in order, each starting from the state the last one left.
    // After "aimed elsewhere" the output is on b, so the end of a changes nothing, and the end of
    // b then empties both lists.
    const Step steps[] = {
        {"aimed without a source", [&] { output->SetTarget(a); }, one, none},
        {"aimed again", [&] { output->SetTarget(a); }, one, none},
        {"a source", [&] { output->SetSourcePlayable(source); }, one, none},
        {"aimed elsewhere", [&] { output->SetTarget(b); }, none, one},
        {"another's going", [&] { output->OnTargetDestroyed(a); }, none, one},
        {"its target goes", [&] { output->OnTargetDestroyed(b); }, none, none},
        {"aimed at nothing", [&] { output->SetTarget(a); output->SetTarget(nullptr); }, none, none},
        {"released", [&] { output->SetTarget(b); output->ReleaseResources(); }, none, none},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(animators.targeting[a], step.onA);
        EXPECT_EQ(animators.targeting[b], step.onB);
    }
    EXPECT_EQ(output->GetTarget(), nullptr) << "a released output keeps no target";
    // The loop compares only the targeting lists, so the bound list is checked here after the
    // release.
    EXPECT_TRUE(animators.bound[b].empty());
}

TEST_F(AnimationPlayableOutputTest, UpdatePhasesByUpdateMode)
{
    struct Case
    {
        bool running;
        bool target;
        int32_t mode;
        uint32_t first, second;
    };
    // Mode 1 matters only with the world running and a target set: it gives phases 0 and 1, where
    // modes 0 and 2 give 3 and 4. The fourth row stores mode 1 but aims at nothing, so it gets 3
    // and 4. With the world stopped, all three modes give 2 and 5.
    for (const Case& c : {Case{true, true, 0, 3, 4}, Case{true, true, 1, 0, 1}, Case{true, true, 2, 3, 4}, Case{true, false, 1, 3, 4},
                          Case{false, true, 0, 2, 5}, Case{false, true, 1, 2, 5}, Case{false, true, 2, 2, 5}})
    {
        SCOPED_TRACE(testing::Message() << "running " << c.running << " target " << c.target << " mode " << c.mode);
        SetIsGameWorldRunning(c.running);
        Animator* animator = FakeAnimator(3);
        animators.updateModes[animator] = c.mode;
        // One output serves all rows, so a row without a target has to clear the one left by the
        // row before.
        output->SetTarget(c.target ? animator : nullptr);
        dynamic_array<PhaseCallback> list(kMemTempAlloc);
        output->GetPhaseCallbacks(list);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].callback, kRecordingHooks.updateFirstPhase);
        EXPECT_EQ(list[0].phase, c.first);
        EXPECT_EQ(list[1].callback, kRecordingHooks.updateSecondPhase);
        EXPECT_EQ(list[1].phase, c.second);
    }
    // The graph calls the two steps in their phases.
    SetIsGameWorldRunning(true);
    // The last row left a target set. Without one, a running world gives phases 3 and 4.
    output->SetTarget(nullptr);
    output->SetSourcePlayable(source);
    graph->Evaluate(0.0);
    // Listing the callbacks above ran none of them, so the record holds just this evaluation: each
    // step once, the first before the second.
    EXPECT_EQ(animators.calls, (std::vector<std::pair<int, uint32_t>>{{1, 3}, {2, 4}}));
}
} // namespace
