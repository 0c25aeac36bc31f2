/*
 * Tests the playable graph manager: the audio clock it tracks, its command queue, the lists of
 * graphs per phase, deferred evaluation, output callbacks, managed references and pausing. Most
 * tests build graphs through the fixture, queue commands by calling Play, Stop or the manager, and
 * then process the queue, since the lists change at that point and not when a command is queued.
 * Recording playables and outputs note what reached them. Two randomized tests run fixed seeds and
 * compare the manager with the lists or with a model kept by the test. Tests that recreate the
 * manager must also refresh the fixture's pointer to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "animation/playables/PlayableGraphManager.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "objects/application/ApplicationPause.h"
#include "objects/base/Object.h"
#include "player/loop/PlayerLoop.h"
#include "player/loop/PlayerLoopSlots.h"
#include "animation/playables/PlayablesTestSupport.h"
#include "support/FakeScriptingHandles.h"

namespace
{
// One two-frame run that starts with the audio clock at 100000. The expected values describe the
// second frame alone, because the first one merely sets the starting point.
struct AudioClockCase
{
    const char* what;
    uint64_t clockAfter;      // the audio clock read in the second frame
    float unscaledDelta;      // both frames
    double expectedAdvance;   // smoothed samples added by the second frame
    double expectedDrift;
};

TEST_F(PlayablesTest, TrackAudioClockSteersTheSmoothedClockTowardsTheOutput)
{
    ScriptedAudio audio;
    SetIAudio(&audio);
    // 48000 × 1/64 s = 750 samples a frame. The drift averages the output's lead over the
    // smoothed clock as it was before this frame's advance.
    const AudioClockCase cases[] = {
        // The clock moved as predicted: drift 375 stays below half a buffer.
        {"steady", 100750, 0.015625f, 750.0, 375.0},
        // 1500 samples further: drift 1125 > 512 corrects by 1125 × 1/64 × 0.5.
        {"drift corrected", 102250, 0.015625f, 750.0 + 1125.0 * 0.015625 * 0.5, 1125.0},
        // 200 further: drift 475, no correction.
        {"drift tolerated", 100950, 0.015625f, 750.0, 475.0},
    };
    for (const AudioClockCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh record for each case keeps the drift and clocks of the previous case out of this
        // one.
        GraphTimeRecord record;
        record.unscaledDeltaTime = c.unscaledDelta;
        audio.clock = 100000;
        TrackAudioClock(record);
        EXPECT_EQ(record.smoothedClock, 100000u) << "the first frame starts at the output's clock";
        EXPECT_EQ(record.audioDeltaTime, 0.0f);
        audio.clock = c.clockAfter;
        TrackAudioClock(record);
        // The smoothed clock is held as whole samples plus a fraction, so both parts are needed.
        // In the corrected case the advance is 750 + 1125 × 0.015625 × 0.5 = about 758.79 samples,
        // which the whole part alone would show as 758.
        const double advanced = double(record.smoothedClock - 100000) + record.smoothedFraction;
        EXPECT_NEAR(advanced, c.expectedAdvance, 0.01);
        // The average takes in the first frame's lead of 0 and this frame's lead. For the steady
        // case that is (0 + 750) / 2 = 375, for the corrected one (0 + 2250) / 2 = 1125.
        EXPECT_NEAR(record.drift, c.expectedDrift, 1e-9);
        EXPECT_NEAR(record.audioDeltaTime, c.expectedAdvance / 48000.0, 1e-6);
        EXPECT_EQ(record.lastAudioClock, c.clockAfter);
    }

    // A jump of more than two buffers resets the wall-clock estimate to the output's clock.
    GraphTimeRecord record;
    record.unscaledDeltaTime = 0.015625f;
    audio.clock = 100000;
    TrackAudioClock(record);
    // The estimate would move by 750 to 100750, which leaves the output 2049 samples ahead. That
    // is one more than two buffers of 1024, the smallest lead that resets it.
    audio.clock = 100000 + 750 + 2049;
    TrackAudioClock(record);
    EXPECT_EQ(record.wallClockEstimate, audio.clock);
    EXPECT_EQ(record.estimateFraction, 0.0);
    // The estimate now equals the output's clock, so after its own 750 samples the output leads by
    // exactly 2048. The limit itself must not cause a reset.
    audio.clock += 750 + 2048;
    const uint64_t before = record.wallClockEstimate;
    TrackAudioClock(record);
    EXPECT_EQ(record.wallClockEstimate, before + 750) << "within two buffers the estimate keeps its own pace";

    // Without the audio interface every audio field is zero.
    SetIAudio(nullptr);
    // The same record is used again on purpose: its fields hold values from the frames above, so
    // the zeros below show that they were cleared.
    TrackAudioClock(record);
    EXPECT_EQ(record.audioDeltaTime, 0.0f);
    EXPECT_EQ(record.smoothedClock, 0u);
    EXPECT_EQ(record.wallClockEstimate, 0u);
    EXPECT_EQ(record.sampleRate, 0u);
    EXPECT_EQ(record.lastAudioClock, 0u);
    EXPECT_EQ(record.unscaledDeltaTime, 0.015625f) << "the time fields stay";
}

TEST_F(PlayablesTest, ResumingRestartsTheAudioClockSoTheFirstFrameAdvancesNothing)
{
    ScriptedAudio audio;
    SetIAudio(&audio);
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    graph->Play();
    manager->ProcessPlayableGraphCommands();
    GraphTimeRecord& frame = manager->GetFrameTime();
    frame.unscaledDeltaTime = 0.015625f;
    // The first sample sets the start of the clock. The second, 750 samples later, gives a step of
    // 750 / 48000 = 0.015625 s, which the preparation then adds to the root's time.
    manager->SampleFrameTime();
    audio.clock += 750;
    manager->SampleFrameTime();
    manager->PreparePhase(2);
    const double advancedWhileRunning = root->GetTime();
    EXPECT_NEAR(advancedWhileRunning, 0.015625, 1e-9);

    // The player's pause reaches the manager through the application services.
    GetApplicationServices().PlayablesPauseAll(true);
    EXPECT_TRUE(manager->IsPaused());
    GetApplicationServices().PlayablesPauseAll(false);
    EXPECT_FALSE(manager->IsPaused());
    // Zero marks the clock as not started, so the next sample takes the output's clock as its new
    // start instead of measuring from the clock before the pause.
    EXPECT_EQ(frame.smoothedClock, 0u);
    // The output moves on by 5000 samples, about 0.104 s. If the old clock had survived the pause,
    // part of this would show up in the root's time.
    audio.clock += 5000;
    manager->SampleFrameTime();
    manager->PreparePhase(2);
    EXPECT_EQ(root->GetTime(), advancedWhileRunning) << "the first frame after resuming advances 0";
}

TEST_F(PlayablesTest, CommandsApplyInQueueOrderAndMoveGraphsBetweenLists)
{
    RecordingPlayable* a = nullptr;
    RecordingPlayable* b = nullptr;
    PlayableGraph* first = NewGraph(a);
    PlayableGraph* second = NewGraph(b);
    EXPECT_EQ(Count(manager->GetStoppedGraphs()), 2);

    // Start then stop in one frame: both passes run and the graph ends stopped.
    manager->QueueStartPlayableGraph(first->Handle());
    manager->QueueStopPlayableGraph(first->Handle());
    manager->ProcessPlayableGraphCommands();
    // Stopping reports the paused state to the playables, so the stop pass appears as the second
    // entry here.
    EXPECT_EQ(a->states, (std::vector<int32_t>{kPlayablePlaying, kPlayablePaused}));
    EXPECT_TRUE(a->HasFlag(kPlayableGraphStopNotified));
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 0);

    // A start of a playing graph runs the start pass again and moves it to the end.
    manager->QueueStartPlayableGraph(first->Handle());
    manager->QueueStartPlayableGraph(second->Handle());
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(manager->GetPlayingGraphs().begin()->owner, first);
    manager->QueueStartPlayableGraph(first->Handle());
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(manager->GetPlayingGraphs().begin()->owner, second);
    EXPECT_EQ(manager->GetPlayingGraphs().begin()->next->owner, first);
    // The sizes of both lists are added because this check is about each graph being listed once,
    // whichever list its job safety puts it in.
    EXPECT_EQ(manager->GetMainThreadGraphs(2).size() + manager->GetJobGraphs(2).size(), 2u);

    // After the destroy is queued, no queue call with any copy of the handle queues anything.
    const PlayableGraphHandle handle = first->Handle();
    // The copy is made before the destroy is queued. It turns invalid as soon as the destroy is
    // queued, with the queue not yet processed, so validity cannot be stored in the handle that
    // was passed in.
    const PlayableGraphHandle copy = handle;
    manager->QueueDestroyPlayableGraph(handle);
    EXPECT_FALSE(copy.IsValid());
    manager->QueueStartPlayableGraph(copy);
    manager->QueueStopPlayableGraph(copy);
    manager->QueueRecheckPlayableGraphJobSafety(copy);
    manager->QueueClearPlayableGraphJobSafety(copy);
    manager->QueueDestroyPlayableGraph(copy);
    manager->ProcessPlayableGraphCommands(); // one destroy; a second would free the graph twice
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 1);
    EXPECT_EQ(Count(manager->GetStoppedGraphs()), 0);
}

TEST_F(PlayablesTest, PlayingGraphsKeepTheirPhaseAndManualTimeStopsThemButKeepsThePlayingBit)
{
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    graph->SetTimeSource(kGraphTimeGameTime);
    // The update mode is set before Play because it no longer changes the phase once the graph is
    // playing.
    graph->SetUpdateMode(4);
    EXPECT_EQ(graph->GetUpdatePhase(), 4);
    graph->Play();
    manager->ProcessPlayableGraphCommands();
    ASSERT_EQ(Count(manager->GetPlayingGraphs()), 1);
    // The phase of a playing graph stays as it is.
    graph->SetUpdateMode(1);
    EXPECT_EQ(graph->GetUpdatePhase(), 4);

    // Manual time stops the graph in the manager; the graph itself still counts as playing,
    // so Play does nothing until a Stop.
    graph->SetTimeSource(kGraphTimeManual);
    // Choosing manual time takes effect in the manager through the queue, so the graph leaves the
    // playing list here and not at the call above.
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 0);
    EXPECT_TRUE(graph->IsPlaying());
    EXPECT_EQ(graph->GetTimeSource(), kGraphTimeManual);
    graph->SetTimeSource(kGraphTimeGameTime);
    // The graph's playing bit is still set, so this queues no start, and going back to game time
    // does not restart the graph by itself.
    graph->Play();
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 0);
    // Stop clears the playing bit, which is what lets the next Play queue a start again.
    graph->Stop();
    EXPECT_FALSE(graph->IsPlaying());
    graph->Play();
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 1);
    EXPECT_EQ(root->states.back(), kPlayablePlaying);
}

// A recheck moves the graph between the job and main-thread lists only when its job safety
// changed (an unchanged recheck keeps the lists, entries and all); a clear always rebuilds.
TEST_F(PlayablesTest, JobSafetyCommandsRebuildThePhaseListsWhenTheyChangeSomething)
{
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    graph->SetTimeSource(kGraphTimeGameTime);
    graph->Play();
    manager->ProcessPlayableGraphCommands();
    ASSERT_EQ(manager->GetJobGraphs(2).size(), 1u);
    // Preparing copies the frame record into the job entry; a rebuild would make a fresh one.
    manager->GetFrameTime().deltaTime = 0.25f;
    manager->PreparePhase(2);
    ASSERT_EQ(manager->GetJobGraphs(2)[0].time.deltaTime, 0.25f);

    manager->QueueRecheckPlayableGraphJobSafety(graph->Handle());
    manager->ProcessPlayableGraphCommands();
    ASSERT_EQ(manager->GetJobGraphs(2).size(), 1u);
    EXPECT_EQ(manager->GetJobGraphs(2)[0].time.deltaTime, 0.25f) << "an unchanged recheck rebuilds nothing";

    // Changing the playable's answer does nothing alone. The graph keeps its cached job safety
    // until a recheck command is processed.
    root->jobSafe = false;
    manager->QueueRecheckPlayableGraphJobSafety(graph->Handle());
    manager->ProcessPlayableGraphCommands();
    EXPECT_FALSE(graph->IsJobSafe());
    EXPECT_EQ(manager->GetJobGraphs(2).size(), 0u);
    EXPECT_EQ(manager->GetMainThreadGraphs(2).size(), 1u);

    root->jobSafe = true;
    manager->QueueRecheckPlayableGraphJobSafety(graph->Handle());
    manager->ProcessPlayableGraphCommands();
    EXPECT_TRUE(graph->IsJobSafe());
    ASSERT_EQ(manager->GetJobGraphs(2).size(), 1u);

    // The root still reports itself as job-safe here. A clear drops the graph's flag without
    // asking the playables, so the graph goes to the main-thread list all the same.
    manager->QueueClearPlayableGraphJobSafety(graph->Handle());
    manager->ProcessPlayableGraphCommands();
    EXPECT_FALSE(graph->IsJobSafe());
    EXPECT_EQ(manager->GetJobGraphs(2).size(), 0u);
    EXPECT_EQ(manager->GetMainThreadGraphs(2).size(), 1u);
}

TEST_F(PlayablesTest, CommandsQueuedByPassesRunInTheNextCycleUpToTenCycles)
{
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    const PlayableGraphHandle handle = graph->Handle();
    int passes = 0;
    // Every start pass queues a stop and every stop pass a start: one command per cycle.
    root->onPlayState = [&](int32_t state) {
        // Odd passes are starts and even ones are stops. Pass 1 queues a stop for cycle 2, pass 2
        // a start for cycle 3, and so on until pass 10, a stop, leaves a start in the queue.
        ++passes;
        manager->ProcessPlayableGraphCommands(); // nested: returns at once
        if (state == kPlayablePlaying)
            manager->QueueStopPlayableGraph(handle);
        else
            manager->QueueStartPlayableGraph(handle);
    };
    manager->QueueStartPlayableGraph(handle);
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(passes, 10) << "ten cycles, each applying the command the previous one queued";
    EXPECT_EQ(Count(manager->GetStoppedGraphs()), 1) << "the tenth command was a stop";
    // The new hook counts but queues nothing, so the waiting start ends the chain and the third
    // call finds an empty queue.
    root->onPlayState = [&](int32_t) { ++passes; };
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(passes, 11) << "the eleventh cycle's command waited for the next call";
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 1);
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(passes, 11);
    // The hook refers to a local of this test, so it is removed before that local goes out of
    // scope.
    root->onPlayState = nullptr;
}

TEST_F(PlayablesTest, ConstructionFillsTheTenSlotsAndBothShutdownListsOnce)
{
    const int slots[] = {kPlayablesSampleFrameTimeSlot, kPlayablesSampleFixedTimeSlot, kPlayablesPhase0Slot,
                         kPlayablesPhase1Slot, kPlayablesPhase2Slot, kPlayablesPhase3Slot, kPlayablesPhase4Slot,
                         kPlayablesDeferredEvaluationSlot, kPlayablesPhase5Slot, kPlayablesPhase6Slot};
    for (int slot : slots)
        EXPECT_NE(GetPlayerLoopSlots().steps[slot], nullptr) << slot;
    // The fixture made a manager before this one: the hook is still registered once.
    const uint32_t before = GlobalCallbacks::Get().beforeShutdownObjectDestruction.GetNumRegistered();
    DestroyPlayableGraphManager();
    CreatePlayableGraphManager();
    // The fixture's pointer still names the destroyed manager, so it has to be read again before
    // anything else uses it.
    manager = GetPlayableGraphManager();
    EXPECT_EQ(GlobalCallbacks::Get().beforeShutdownObjectDestruction.GetNumRegistered(), before);

    // The hook processes the queue and resets the callback cache.
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    manager->QueueStartPlayableGraph(graph->Handle());
    // Nothing calls ProcessPlayableGraphCommands here, so the graph can only reach the playing
    // list through the hook.
    GlobalCallbacks::Get().afterShutdownObjectsDestroyed.Invoke();
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 1);
}

// ---- Phases -------------------------------------------------------------------------------

std::vector<std::pair<size_t, uint32_t>> gPhaseCalls;
// Both callbacks write to the same list, which lets a test check the order of calls across
// callbacks as well as their counts. Tests that read the list clear it first.
void RecordPhaseCall(PlayableOutput* const*, size_t count, uint32_t phase) { gPhaseCalls.push_back({count, phase}); }
// Adds 100 to the count so that its calls can be told apart: three outputs are noted as 103 here
// and as 3 by the other callback.
void OtherPhaseCall(PlayableOutput* const*, size_t count, uint32_t phase) { gPhaseCalls.push_back({count + 100, phase}); }

void LatchWorldRunning(bool running)
{
    // The loop latches the flag at the start of a frame; without a time manager no fixed
    // step runs, and the playables' own steps find no graphs to prepare yet.
    SetIsGameWorldRunning(running);
    PlayerLoop();
}

TEST_F(PlayablesTest, PhasesRunOnlyWhileTheWorldRunsButCommandsAndFlushesAlwaysDo)
{
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    graph->SetTimeSource(kGraphTimeGameTime);
    RecordingPlayable* doomed = NewInGraph<RecordingPlayable>(graph);
    LatchWorldRunning(false);
    // Play just queues a start. The command then stays in the queue through phases 0 to 5, which
    // shows that a skipped phase does not process commands either.
    graph->Play();
    manager->GetFrameTime().deltaTime = 0.1f;
    for (int phase = 0; phase <= 5; ++phase)
        manager->RunUpdatePhase(phase);
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 0) << "phases 0 to 5 process nothing";
    manager->RunDeferredEvaluation();
    EXPECT_EQ(Count(manager->GetPlayingGraphs()), 1) << "the deferred step processes commands";
    // The destruction is put off: the playable remains part of the graph until the late step
    // flushes it, which leaves the root alone in the count.
    graph->DestroyPlayable(doomed->Handle());
    manager->RunUpdatePhase(5);
    manager->RunLateStep();
    EXPECT_EQ(graph->GetPlayableCount(), 1) << "the late step flushes destructions";
    EXPECT_EQ(root->prepareFrames, 0);

    LatchWorldRunning(true);
    manager->RunUpdatePhase(2);
    EXPECT_EQ(root->prepareFrames, 1);
    // The tolerance is needed because the float 0.1f is not exactly the double 0.1.
    EXPECT_NEAR(root->GetTime(), 0.1, 1e-6);
    // The running flag is global to the program, so it is put back for the tests that follow.
    LatchWorldRunning(false);
}

TEST_F(PlayablesTest, DeferredEvaluationEvaluatesRequestedValidGraphsOnce)
{
    RecordingPlayable* requestedRoot = nullptr;
    PlayableGraph* requested = NewGraph(requestedRoot);
    RecordingPlayable* otherRoot = nullptr;
    PlayableGraph* other = NewGraph(otherRoot);
    RecordingPlayable* destroyedRoot = nullptr;
    PlayableGraph* destroyed = NewGraph(destroyedRoot);
    other->RequestEvaluation();
    // This evaluation is itself a prepare visit of the other root. It is why otherBefore is read
    // afterwards and the steps count from there.
    other->Evaluate(0.0); // clears its request
    requested->RequestEvaluation();
    const int otherBefore = otherRoot->prepareFrames;
    int destroyedVisits = 0;
    // The visits are counted in a local because the playable is gone after the first step and its
    // own counter could no longer be read.
    destroyedRoot->onPrepare = [&] { ++destroyedVisits; };
    destroyed->RequestEvaluation();
    // Queuing the destroy makes the handle stale at once, so the request made just before it
    // refers to a graph that can no longer be reached.
    manager->QueueDestroyPlayableGraph(destroyed->Handle());
    // The first evaluation asks for the other graph and fills the list past its reserve:
    // those requests wait for the next step, and the walk over the earlier ones goes on
    // unharmed. A request of the graph being evaluated is spent by that evaluation.
    int calls = 0;
    requestedRoot->onPrepare = [&] {
        // Requests are made on the first visit alone, so an unwanted second evaluation would raise
        // the frame count without starting new requests.
        if (++calls > 1)
            return;
        requested->RequestEvaluation();
        other->RequestEvaluation();
        // These go straight to the manager, past the graph's own request, and put the same handle
        // in the list many times. The next step still evaluates the graph once, because that
        // evaluation clears its request and the remaining entries find nothing to do.
        for (int i = 0; i < 20; ++i)
            manager->RequestDeferredEvaluation(other->Handle());
    };
    const struct
    {
        const char* what;
        int requestedFrames; // prepare visits after the step
        int otherFrames;     // beyond those before the steps
    } steps[] = {
        {"requests made before the step", 1, 0},
        {"the request made during the first step, once", 1, 1},
        {"nothing left", 1, 1},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        manager->RunDeferredEvaluation();
        EXPECT_EQ(requestedRoot->prepareFrames, step.requestedFrames);
        EXPECT_EQ(otherRoot->prepareFrames - otherBefore, step.otherFrames);
        // The two graphs left are the requested and the other one. Neither was ever started, so
        // evaluation on request works on stopped graphs.
        EXPECT_EQ(Count(manager->GetStoppedGraphs()), 2) << "the destroyed graph went with the step's commands";
    }
    EXPECT_EQ(destroyedVisits, 0) << "a graph whose handle went stale is not evaluated";
}

TEST_F(PlayablesTest, PhaseSixNeedsTheRenderingFlagAndAUsableDevice)
{
    RecordingPlayable* root = nullptr;
    PlayableGraph* graph = NewGraph(root);
    graph->SetTimeSource(kGraphTimeGameTime);
    graph->SetUpdateMode(6);
    graph->Play();
    manager->ProcessPlayableGraphCommands();
    // The world is running from here on, so a phase 6 that does nothing is held back by the
    // rendering conditions and not by the world flag.
    LatchWorldRunning(true);
    SetPlayerLoopRendersFrame(false);
    manager->RunUpdatePhase(6);
    EXPECT_EQ(root->prepareFrames, 0);
    SetPlayerLoopRendersFrame(true);
    manager->RunUpdatePhase(6); // no graphics device in this test program
    EXPECT_EQ(root->prepareFrames, 0);
    // Phase 2 has no need of the rendering flag or a device, so it would prepare the graph if the
    // graph were listed there.
    manager->RunUpdatePhase(2);
    EXPECT_EQ(root->prepareFrames, 0) << "the graph is in phase 6 only";
    LatchWorldRunning(false);
}

TEST_F(PlayablesTest, OneCallbackReceivesEveryOutputOfItsPhaseGroupedByFirstAppearance)
{
    gPhaseCalls.clear();
    RecordingPlayable* roots[3] = {};
    // The loop variable is a reference to the array element, so NewGraph stores the root it makes
    // directly in the array.
    for (RecordingPlayable*& root : roots)
    {
        PlayableGraph* graph = NewGraph(root, {{&RecordPhaseCall, 3}, {&OtherPhaseCall, 3}, {&RecordPhaseCall, 4}});
        graph->Play();
    }
    manager->ProcessPlayableGraphCommands();
    // The three graphs bring six outputs to phase 3 but just two different callbacks, so there are
    // two groups. RecordPhaseCall comes first because the first graph's first output uses it.
    ASSERT_EQ(manager->GetCallbackGroups(3).size(), 2u);
    EXPECT_EQ(manager->GetCallbackGroups(3)[0].callback, &RecordPhaseCall);
    manager->RunPhaseOutputCallbacks(3);
    manager->RunPhaseOutputCallbacks(4);
    // Read as count and phase: RecordPhaseCall with three outputs in phase 3, OtherPhaseCall with
    // 3 + 100 in phase 3, then RecordPhaseCall with three in phase 4. Calling back per graph would
    // give nine entries instead.
    EXPECT_EQ(gPhaseCalls, (std::vector<std::pair<size_t, uint32_t>>{{3, 3}, {103, 3}, {3, 4}}));
}

// The frame-time and fixed-time steps and each phase's preparation walk exactly the graphs
// the phase lists name (the main-thread ones through a packed list of their own), while
// random starts, stops, update modes, job-safety changes and destroys move graphs between
// the lists: after each round, a graph's frame counter and its source's time moved if and
// only if a list of the right phases holds it.
// A graph of a plain root with one plain input, prepared through the given output type.
template<class Output>
PlayableGraph* NewRootAndInputGraph(PlayableGraphManager& manager, Playable*& root, Output*& output)
{
    PlayableGraph* graph = manager.CreatePlayableGraph();
    root = NewInGraph<Playable>(graph, nullptr, kAnimationPlayableType);
    Playable* child = NewInGraph<Playable>(graph, nullptr, kAnimationPlayableType);
    // EXPECT is used because gtest's fatal ASSERT macros contain a bare return and do not compile
    // in a function that returns a value.
    EXPECT_TRUE(ConnectPlayables(child, root, 0, -1));
    output = NewInGraph<Output>(graph, graph, std::vector<PhaseCallback>{});
    output->SetSourcePlayable(root);
    return graph;
}

TEST_F(PlayablesTest, PhaseStepsWalkExactlyTheGraphsOfThePhaseLists)
{
    constexpr int kGraphs = 10;
    const int kModes[] = {0, 1, 2, 3, 5, 6};
    // These count the list entries met over the whole run. Without them the test would also pass
    // if the random changes left one kind of list empty throughout.
    int mainPrepared = 0;
    int jobPrepared = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        SCOPED_TRACE(seed);
        // The standard fixes the sequence of mt19937 for a given seed, so a failure reported with
        // its seed and round can be repeated.
        std::mt19937 random(seed);
        // Gives 0 to count - 1. The count must be above zero, since it is used as a divisor.
        auto pick = [&](int count) { return int(random() % uint32_t(count)); };
        std::vector<PlayableGraph*> graphs;
        // Runs parallel to graphs: the same index names a graph and its root, so the two are
        // filled and erased together.
        std::vector<Playable*> roots;
        for (int g = 0; g < kGraphs; ++g)
        {
            Playable* root = nullptr;
            TestOutput* output = nullptr;
            PlayableGraph* graph = NewRootAndInputGraph(*manager, root, output);
            graph->SetTimeSource(kGraphTimeGameTime);
            if (g % 2 == 0)
                graph->DisableJobPreparation();
            graphs.push_back(graph);
            roots.push_back(root);
        }
        // Both steps are powers of two, so the roots' times add up without rounding and can be
        // compared exactly. They also differ, which shows which record a phase used.
        manager->GetFrameTime().deltaTime = 0.25f;
        manager->GetFixedTime().deltaTime = 0.125f;
        // Looks in both lists of a phase, because a graph sits in one or the other depending on
        // its job safety.
        auto listed = [&](const PlayableGraph* graph, int phase) {
            for (const dynamic_array<PhaseGraphEntry>* list : {&manager->GetMainThreadGraphs(phase), &manager->GetJobGraphs(phase)})
                for (const PhaseGraphEntry& entry : *list)
                    if (entry.graph == graph)
                        return true;
            return false;
        };
        // The range includes both ends: 0 to 1 covers the phases on fixed time and 2 to 6 those on
        // frame time.
        auto listedIn = [&](const PlayableGraph* graph, int first, int last) {
            bool found = false;
            for (int phase = first; phase <= last; ++phase)
                found = found || listed(graph, phase);
            return found;
        };
        for (int round = 0; round < 12; ++round)
        {
            SCOPED_TRACE(round);
            for (int change = 1 + pick(4); change > 0; --change)
            {
                const size_t which = size_t(pick(int(graphs.size())));
                PlayableGraph* graph = graphs[which];
                switch (pick(6))
                {
                    case 0:
                    case 1: graph->Play(); break;
                    case 2: graph->Stop(); break;
                    case 3:
                        // A playing graph keeps its phase, so the graph is stopped and the stop
                        // processed before the mode is set. It stays stopped until a later change
                        // plays it.
                        graph->Stop();
                        manager->ProcessPlayableGraphCommands();
                        graph->SetUpdateMode(kModes[pick(6)]);
                        break;
                    case 4: pick(2) == 0 ? graph->DisableJobPreparation() : graph->RequestJobSafetyCheck(); break;
                    default:
                        // Graphs are destroyed down to three and no further, so later rounds still
                        // have something to change and check.
                        if (graphs.size() > 3)
                        {
                            manager->QueueDestroyPlayableGraph(graph->Handle());
                            // The graph leaves the test's own vectors as soon as its destroy is
                            // queued, since its pointer and its root's are not to be used after
                            // the queue is processed.
                            graphs.erase(graphs.begin() + long(which));
                            roots.erase(roots.begin() + long(which));
                        }
                        break;
                }
            }
            // The queue is processed before the lists are read, so the checks below see the
            // outcome of this round's changes.
            manager->ProcessPlayableGraphCommands();

            std::vector<uint64_t> counters;
            for (PlayableGraph* graph : graphs)
                counters.push_back(graph->GetFrameCounter());
            manager->SampleFrameTime();
            for (size_t g = 0; g < graphs.size(); ++g)
                EXPECT_EQ(graphs[g]->GetFrameCounter() - counters[g], listedIn(graphs[g], 2, 6) ? 1u : 0u) << g;
            // The counters are not read again after the frame step, so the expectation below adds
            // both steps. A graph in phase 1 shows 0 after the frame step and 1 after this one.
            manager->SampleFixedTime();
            for (size_t g = 0; g < graphs.size(); ++g)
                EXPECT_EQ(graphs[g]->GetFrameCounter() - counters[g], (listedIn(graphs[g], 2, 6) ? 1u : 0u) + (listedIn(graphs[g], 0, 1) ? 1u : 0u)) << g;

            for (int phase : kModes)
            {
                SCOPED_TRACE(phase);
                std::vector<double> times;
                for (Playable* root : roots)
                    times.push_back(root->GetTime());
                manager->PreparePhase(phase);
                for (size_t g = 0; g < graphs.size(); ++g)
                {
                    // The expectation comes from the manager's own lists: 0.125 in phases 0 and 1,
                    // 0.25 in later phases, and 0 for a graph that is not listed.
                    const double expected = listed(graphs[g], phase) ? (phase < 2 ? 0.125 : 0.25) : 0.0;
                    EXPECT_EQ(roots[g]->GetTime() - times[g], expected) << g;
                }
                mainPrepared += int(manager->GetMainThreadGraphs(phase).size());
                jobPrepared += int(manager->GetJobGraphs(phase).size());
            }
        }
        // The manager is shared by the seeds, so the graphs of this seed are destroyed before the
        // next one builds its own.
        for (PlayableGraph* graph : graphs)
            manager->QueueDestroyPlayableGraph(graph->Handle());
        manager->ProcessPlayableGraphCommands();
    }
    // Both kinds of list held graphs often.
    EXPECT_GT(mainPrepared, 50);
    EXPECT_GT(jobPrepared, 50);
}

// An output whose prepare hook sees each graph's frame and may change the time records or a
// graph's time source in the middle of the phase.
class FrameWatchOutput : public TestOutput
{
public:
    using TestOutput::TestOutput;
    void PrepareFrameHook(const EvaluationFrame& frame) override
    {
        // The hook may be empty, and calling an empty std::function throws.
        if (onPrepare)
            onPrepare(frame);
    }
    std::function<void(const EvaluationFrame&)> onPrepare;
};

// What the time records hold, kept by the test so that reading them does not go through the
// manager.
struct TimeModel
{
    float deltaTime;
    float unscaledDeltaTime;
    float audioDeltaTime;
    uint64_t smoothedClock;
    uint64_t wallClockEstimate;
    uint32_t sampleRate;

    // Writes the fields a frame is made from and leaves the others in the record, such as the
    // drift and the last audio clock, as they were.
    void WriteTo(GraphTimeRecord& record) const
    {
        record.deltaTime = deltaTime;
        record.unscaledDeltaTime = unscaledDeltaTime;
        record.audioDeltaTime = audioDeltaTime;
        record.smoothedClock = smoothedClock;
        record.wallClockEstimate = wallClockEstimate;
        record.sampleRate = sampleRate;
    }
    // A source that is not one of the three clocks falls to the default and advances by 0, as 4
    // and -1 do in the test below.
    double Delta(int32_t source) const
    {
        switch (source)
        {
            case kGraphTimeAudioClock: return audioDeltaTime;
            case kGraphTimeGameTime: return deltaTime;
            case kGraphTimeUnscaledGameTime: return unscaledDeltaTime;
            default: return 0.0;
        }
    }
    // The audio source reads the smoothed clock. Any other value, unknown sources included, reads
    // the wall-clock estimate, so a graph can see a moving clock while its delta is 0.
    int64_t Clock(int32_t source) const { return int64_t(source == kGraphTimeAudioClock ? smoothedClock : wallClockEstimate); }
};

TEST_F(PlayablesTest, GraphsOfAPhaseSeeTheFrameOfTheirTimeSourceAsTheRecordsStandWhenTheirTurnComes)
{
    // Sources: the three clocks and two past the manual one (those advance by nothing).
    const int32_t kSources[] = {kGraphTimeAudioClock, kGraphTimeGameTime, kGraphTimeUnscaledGameTime, 4, -1};
    const int kModes[] = {0, 1, 2, 3};
    constexpr int kGraphs = 12;
    int checked = 0;
    int sourceChanges = 0;
    int recordChanges = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto pick = [&](int count) { return int(random() % uint32_t(count)); };
        auto newModel = [&] {
            // The deltas are small whole numbers over powers of two and therefore exact in a
            // float. They start at 1 / 128, 1 / 256 and 1 / 512 and are not zero, so a real clock
            // cannot be mistaken for a source that advances by nothing.
            return TimeModel{float(1 + pick(64)) / 128.0f, float(1 + pick(64)) / 256.0f, float(1 + pick(64)) / 512.0f,
                             uint64_t(1000 + pick(100000)), uint64_t(5000 + pick(100000)), uint32_t(22050 + pick(30000))};
        };
        TimeModel models[2] = {newModel(), newModel()};  // fixed, frame
        models[0].WriteTo(manager->GetFixedTime());
        models[1].WriteTo(manager->GetFrameTime());

        std::vector<PlayableGraph*> graphs;
        std::vector<Playable*> roots;
        std::vector<FrameWatchOutput*> outputs;
        for (int g = 0; g < kGraphs; ++g)
        {
            Playable* root = nullptr;
            FrameWatchOutput* output = nullptr;
            PlayableGraph* graph = NewRootAndInputGraph(*manager, root, output);
            graph->SetTimeSource(kSources[pick(5)]);
            graph->SetUpdateMode(kModes[pick(4)]);
            // Keeps the graphs on the main thread, where they take their turns one after another.
            // The hooks below change shared records and other graphs, and they expect a frame that
            // is not threaded.
            graph->DisableJobPreparation();
            graph->Play();
            // Each graph counts its own frames.
            for (int frames = pick(4); frames > 0; --frames)
                graph->AdvanceFrameCounter();
            graphs.push_back(graph);
            roots.push_back(root);
            outputs.push_back(output);
        }
        manager->ProcessPlayableGraphCommands();

        for (int round = 0; round < 10; ++round)
        {
            SCOPED_TRACE(round);
            for (int phase : kModes)
            {
                SCOPED_TRACE(phase);
                // A reference, so that a hook which replaces the model also changes what later
                // turns and later phases on the same time record are compared with.
                TimeModel& model = models[phase < 2 ? 0 : 1];
                std::vector<double> times;
                std::vector<double> expected(graphs.size(), 0.0);
                std::vector<int> seen(graphs.size(), 0);
                for (Playable* root : roots)
                    times.push_back(root->GetTime());
                for (size_t g = 0; g < graphs.size(); ++g)
                {
                    PlayableGraph* graph = graphs[g];
                    // The random choices are made here and not inside the hook, so the sequence
                    // does not depend on which hooks run or in what order.
                    const int change = pick(6);
                    const size_t target = size_t(pick(kGraphs));
                    const int32_t newSource = kSources[pick(5)];
                    const TimeModel newRecords = newModel();
                    // The values made in this loop are captured by copy because they are gone when
                    // the hook runs. The model, the expected times and the visit counts are
                    // captured by reference, so hooks share them and see each other's changes.
                    outputs[g]->onPrepare = [&, g, graph, change, target, newSource, newRecords](const EvaluationFrame& frame) {
                        ++seen[g];
                        // The frame is the one of the graph's source as the records stand now.
                        const int32_t source = graph->GetTimeSource();
                        // Noted at the graph's own turn and before the changes below, because a
                        // later hook may rewrite the model or this graph's source while the phase
                        // is still running.
                        expected[g] = model.Delta(source);
                        EXPECT_EQ(frame.frameCounter, graph->GetFrameCounter()) << g;
                        EXPECT_EQ(frame.deltaTime, model.Delta(source)) << g << " source " << source;
                        EXPECT_EQ(frame.clock, model.Clock(source)) << g << " source " << source;
                        EXPECT_EQ(frame.sampleRate, int32_t(model.sampleRate)) << g;
                        EXPECT_EQ(frame.evaluationType, kEvaluationPrepare);
                        EXPECT_EQ(frame.threaded, 0);
                        ++checked;
                        // Of the six possible values, 0 changes a source, 1 rewrites the record
                        // and the other four do nothing. The target may be this very graph; its
                        // current step still counts with the source it had when its turn began.
                        if (change == 0)
                        {
                            // Another graph's source changes before its turn (or after it).
                            graphs[target]->SetTimeSource(newSource);
                            ++sourceChanges;
                        }
                        else if (change == 1)
                        {
                            // The hook re-enters the manager and rewrites this phase's record.
                            model = newRecords;
                            newRecords.WriteTo(phase < 2 ? manager->GetFixedTime() : manager->GetFrameTime());
                            ++recordChanges;
                        }
                    };
                }
                manager->PreparePhase(phase);
                for (size_t g = 0; g < graphs.size(); ++g)
                {
                    // The graphs all keep playing, because none of the sources in use is the
                    // manual one. The phase alone therefore decides whether a graph gets a turn.
                    const bool listed = graphs[g]->GetUpdatePhase() == phase;
                    EXPECT_EQ(seen[g], listed ? 1 : 0) << g;
                    if (!listed)
                        continue;
                    EXPECT_EQ(roots[g]->GetTime() - times[g], expected[g]) << g;
                    EXPECT_EQ(graphs[g]->GetLastDeltaTime(), expected[g]) << g;
                }
                // The hooks refer to vectors that belong to this pass of the loop, so they are
                // removed before those go out of scope.
                for (FrameWatchOutput* output : outputs)
                    output->onPrepare = nullptr;
            }
            manager->SampleFrameTime();
            manager->SampleFixedTime();
            // New models are written after the two sampling steps, so whatever sampling leaves in
            // these fields does not reach the next round.
            models[0] = newModel();
            models[1] = newModel();
            models[0].WriteTo(manager->GetFixedTime());
            models[1].WriteTo(manager->GetFrameTime());
        }
        for (PlayableGraph* graph : graphs)
            manager->QueueDestroyPlayableGraph(graph->Handle());
        manager->ProcessPlayableGraphCommands();
    }
    // Each graph is in one phase, so the full run makes 8 × 10 × 12 = 960 checks. About a sixth of
    // them, some 160, should make each kind of change, well above the limits used here.
    EXPECT_GT(checked, 500);
    EXPECT_GT(sourceChanges, 50);
    EXPECT_GT(recordChanges, 50);
}
} // namespace

namespace
{
// The ways in which a managed reference can be given up. The test turns each value into the
// matching calls on the graph or the manager.
enum class ManagedRelease
{
    SetNull,
    QueueDestroy,
    DestroyAllOutputs,
    ManagerShutdown,
};
// The two counts are the handles still held right after the release, before the manager is
// destroyed at the end of the case.
struct ManagedReferenceCase
{
    const char* name;
    ManagedRelease release;
    size_t graphHandlesLeft;
    size_t outputHandlesLeft;
};
} // namespace

TEST_F(PlayablesTest, GraphAndOutputManagedReferencesAreHeldUntilTheirRelease)
{
    const ManagedReferenceCase cases[] = {
        {"null releases the graph's", ManagedRelease::SetNull, 0, 1},
        {"queued destroy releases the graph's at once", ManagedRelease::QueueDestroy, 0, 1},
        {"destroying the outputs releases theirs", ManagedRelease::DestroyAllOutputs, 1, 0},
        {"the graph's destruction releases both", ManagedRelease::ManagerShutdown, 0, 0},
    };
    for (const ManagedReferenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeScriptingHandles handles;
        // The fake goes in before the new manager and its graph are made, so every handle of this
        // case is taken and released through it.
        SetScriptingHandleServices(&handles);
        DestroyPlayableGraphManager();
        CreatePlayableGraphManager();
        manager = GetPlayableGraphManager();
        RecordingPlayable* root = nullptr;
        PlayableGraph* graph = NewGraph(root);
        PlayableOutput* output = graph->GetOutputs().begin()->owner;
        // These made-up addresses serve as identities to compare and do not point to real objects.
        MonoObject* graphObject = reinterpret_cast<MonoObject*>(uintptr_t(0x1000));
        MonoObject* outputObject = reinterpret_cast<MonoObject*>(uintptr_t(0x2000));
        graph->SetManagedReference(graphObject);
        graph->SetManagedReference(graphObject); // taking it again keeps one handle
        output->SetManagedReference(outputObject);
        EXPECT_EQ(graph->GetManagedReference(), graphObject);
        EXPECT_EQ(output->GetManagedReference(), outputObject);
        // Three calls set a reference, but there is one handle for the graph and one for the
        // output.
        ASSERT_EQ(handles.live.size(), 2u);

        switch (c.release)
        {
        case ManagedRelease::SetNull:
            graph->SetManagedReference(nullptr);
            EXPECT_EQ(graph->GetManagedReference(), nullptr);
            break;
        case ManagedRelease::QueueDestroy:
            // The queue is deliberately not processed. The graph's handle goes at the moment of
            // queuing, while the output still exists and keeps its own, hence 0 and 1.
            manager->QueueDestroyPlayableGraph(graph->Handle());
            break;
        case ManagedRelease::DestroyAllOutputs:
            graph->DestroyAllOutputs();
            break;
        case ManagedRelease::ManagerShutdown:
            DestroyPlayableGraphManager();
            CreatePlayableGraphManager();
            manager = GetPlayableGraphManager();
            break;
        }
        size_t graphLeft = 0;
        size_t outputLeft = 0;
        for (const auto& [handle, target] : handles.live)
            (target == graphObject ? graphLeft : outputLeft) += 1;
        EXPECT_EQ(graphLeft, c.graphHandlesLeft);
        EXPECT_EQ(outputLeft, c.outputHandlesLeft);
        // Destroying the manager destroys the graph with its output and so gives back what the
        // case left. It must happen while the fake is still installed, since the fake is a local
        // of this loop.
        DestroyPlayableGraphManager();
        EXPECT_TRUE(handles.live.empty());
        SetScriptingHandleServices(nullptr);
        CreatePlayableGraphManager();
        manager = GetPlayableGraphManager();
    }
}

namespace
{
class PauseRecordingPlayable : public RecordingPlayable
{
public:
    // Notes the new state at each call, so the test sees the order and number of calls and not
    // just the last state.
    void OnPausedChanged(bool paused) override { pauses.push_back(paused); }
    std::vector<bool> pauses;
};
} // namespace

TEST_F(PlayablesTest, PauseReachesEveryPlayableOfThePlayingGraphsOnly)
{
    PlayableGraph* playing = manager->CreatePlayableGraph();
    PauseRecordingPlayable* a = NewInGraph<PauseRecordingPlayable>(playing);
    // This playable is connected to nothing and no output uses it. It shows that the pause goes to
    // every playable a graph holds, not just to those reached from an output.
    PauseRecordingPlayable* b = NewInGraph<PauseRecordingPlayable>(playing);
    NewInGraph<TestOutput>(playing, playing, std::vector<PhaseCallback>{})->SetSourcePlayable(a);
    PlayableGraph* stopped = manager->CreatePlayableGraph();
    PauseRecordingPlayable* c = NewInGraph<PauseRecordingPlayable>(stopped);
    playing->Play();
    manager->ProcessPlayableGraphCommands();

    manager->SetPaused(true);
    // Each change is delivered within the call itself; no commands are processed between the two
    // calls or after them.
    manager->SetPaused(false);
    EXPECT_EQ(a->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(b->pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(c->pauses.empty()) << "a stopped graph is not told";
}
