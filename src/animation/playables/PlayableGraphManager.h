#pragma once
// The one owner of every playable graph. It prepares the playing graphs in seven update
// phases (player-loop steps), samples the time they advance by (with a smoothed audio clock
// for graphs that follow the audio output), applies graph life-cycle changes through a
// deferred command queue that any thread may fill, and calls the output types' batch
// callbacks once per phase.
#include <cstdint>
#include <map>

#include "animation/playables/PlayableGraph.h"
#include "animation/playables/PlayableScripting.h"
#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"

class AtomicStack;

enum GraphCommandType : int32_t
{
    kGraphCommandStart = 0,
    kGraphCommandStop = 1,
    kGraphCommandDestroy = 2,
    kGraphCommandRecheckJobSafety = 3,
    kGraphCommandClearJobSafety = 4,
};

struct GraphTimeRecord
{
    float timeScale = 1.0f;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    // From here on: the audio tracking (zeroed together).
    float audioDeltaTime = 0.0f;
    uint64_t smoothedClock = 0;
    double smoothedFraction = 0.0;
    double drift = 0.0;
    uint64_t wallClockEstimate = 0;
    double estimateFraction = 0.0;
    uint32_t sampleRate = 0;
    uint32_t bufferLength = 0;
    uint64_t lastAudioClock = 0;

    void ResetAudioTracking();
};

// Steers a smoothly advancing sample clock towards the audio output's clock.
void TrackAudioClock(GraphTimeRecord& record);

struct PhaseGraphEntry
{
    GraphTimeRecord time;
    PlayableGraph* graph;
};

struct OutputCallbackGroup
{
    PlayableOutputCallback callback;
    dynamic_array<PlayableOutput*> outputs;
};

class PlayableGraphManager
{
public:
    PlayableGraphManager();
    ~PlayableGraphManager();
    PlayableGraphManager(const PlayableGraphManager&) = delete;
    PlayableGraphManager& operator=(const PlayableGraphManager&) = delete;

    PlayableGraph* CreatePlayableGraph();
    void QueueStartPlayableGraph(const PlayableGraphHandle& handle) { Queue(handle, kGraphCommandStart); }
    void QueueStopPlayableGraph(const PlayableGraphHandle& handle) { Queue(handle, kGraphCommandStop); }
    void QueueRecheckPlayableGraphJobSafety(const PlayableGraphHandle& handle) { Queue(handle, kGraphCommandRecheckJobSafety); }
    void QueueClearPlayableGraphJobSafety(const PlayableGraphHandle& handle) { Queue(handle, kGraphCommandClearJobSafety); }
    // Invalidates every copy of the handle at once, then queues the destruction.
    void QueueDestroyPlayableGraph(const PlayableGraphHandle& handle);
    // Any thread; nothing for an invalid handle.
    void Queue(const PlayableGraphHandle& handle, GraphCommandType command);
    void ProcessPlayableGraphCommands();
    void SetPaused(bool paused);
    void RequestDeferredEvaluation(const PlayableGraphHandle& handle) { m_DeferredEvaluations.push_back(handle); }

    // The steps of the player loop.
    void SampleFrameTime();
    void SampleFixedTime();
    void RunUpdatePhase(int phase);
    void RunDeferredEvaluation();
    void RunLateStep();
    void PreparePhase(int phase);
    void RunPhaseOutputCallbacks(int phase);
    void RebuildPhaseLists();

    int16_t GetScriptCallbackSetIndex(PlayableScriptClass klass);
    const ScriptCallbackSet& GetScriptCallbackSet(int32_t index) const;
    void ResetScriptCallbackCache();

    // Handing out the records counts as a change: a phase's shared frames are made again.
    GraphTimeRecord& GetFrameTime()
    {
        ++m_TimeVersion;
        return m_FrameTime;
    }
    GraphTimeRecord& GetFixedTime()
    {
        ++m_TimeVersion;
        return m_FixedTime;
    }
    const IntrusiveList<PlayableGraph>& GetPlayingGraphs() const { return m_Playing; }
    const IntrusiveList<PlayableGraph>& GetStoppedGraphs() const { return m_Stopped; }
    const dynamic_array<PhaseGraphEntry>& GetJobGraphs(int phase) const { return m_JobGraphs[phase]; }
    const dynamic_array<PhaseGraphEntry>& GetMainThreadGraphs(int phase) const { return m_MainGraphs[phase]; }
    const dynamic_array<OutputCallbackGroup>& GetCallbackGroups(int phase) const { return m_CallbackGroups[phase]; }
    bool IsPaused() const { return m_Paused != 0; }

private:
    void ApplyCommand(PlayableGraph* graph, int32_t command, bool& rebuild);
    void DestroyGraph(PlayableGraph* graph);
    void PrepareGraph(PlayableGraph& graph, const GraphTimeRecord& time, bool threaded);
    static EvaluationFrame MakePrepareFrame(const GraphTimeRecord& time, int32_t timeSource, bool threaded);
    static void PrepareJobGraph(void* userData, unsigned index);

    GraphTimeRecord m_FrameTime;
    GraphTimeRecord m_FixedTime;
    // Changes whenever either record may have changed; a phase in progress compares it before
    // each graph to know its frames are still those of the records.
    uint32_t m_TimeVersion = 0;
    dynamic_array<PhaseGraphEntry> m_JobGraphs[kPlayableUpdatePhaseCount];
    dynamic_array<PhaseGraphEntry> m_MainGraphs[kPlayableUpdatePhaseCount];
    // The same graphs as m_MainGraphs, packed: the per-frame walks over them read only the
    // graph (a main-thread graph's time comes from the manager, its entry's record is unused),
    // eight to a line instead of one entry of 80 bytes each.
    dynamic_array<PlayableGraph*> m_MainGraphList[kPlayableUpdatePhaseCount];
    dynamic_array<OutputCallbackGroup> m_CallbackGroups[kPlayableUpdatePhaseCount];
    std::map<PlayableScriptClass, int16_t> m_CallbackSetIndexes;
    dynamic_array<ScriptCallbackSet> m_CallbackSets;
    IntrusiveList<PlayableGraph> m_Playing;
    IntrusiveList<PlayableGraph> m_Stopped;
    dynamic_array<PlayableGraphHandle> m_DeferredEvaluations;
    ScriptCallbackSet m_EmptySet = {};
    uint8_t m_CacheGeneration = 0;
    uint8_t m_Paused = 0;
    uint8_t m_ProcessingCommands = 0;
    AtomicStack* m_Commands = nullptr;
};

// The manager, null before the runtime initialisers ran and after their cleanup.
PlayableGraphManager* GetPlayableGraphManager();
// The runtime static's own create and destroy (tests use them for a fresh manager).
void CreatePlayableGraphManager();
void DestroyPlayableGraphManager();
// Queues a command on the manager's queue (any thread; nothing without a manager).
void QueueGraphCommand(const PlayableGraphHandle& handle, GraphCommandType command);

// The player-loop slots the manager fills.
enum PlayableGraphManagerSlot : int
{
    kPlayablesSampleFrameTimeSlot = 32,
    kPlayablesSampleFixedTimeSlot = 39,
    kPlayablesPhase0Slot = 42,
    kPlayablesPhase1Slot = 47,
    kPlayablesPhase2Slot = 62,
    kPlayablesPhase3Slot = 65,
    kPlayablesPhase4Slot = 67,
    kPlayablesDeferredEvaluationSlot = 68,
    kPlayablesPhase5Slot = 80,
    kPlayablesPhase6Slot = 92,
};
