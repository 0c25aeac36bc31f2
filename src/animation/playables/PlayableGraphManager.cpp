/*
 * Drives the playable graphs through the player loop: the constructor fills the loop's slots, and
 * those steps sample time, prepare the graphs of one phase and then call the outputs' batch
 * callbacks. Start, stop and destroy requests are pushed on a shared stack, which
 * ProcessPlayableGraphCommands empties before a phase, after the deferred evaluations and in the
 * late step. The phase lists hold raw graph pointers, so commands that change which graphs belong
 * there end in RebuildPhaseLists. Phases 0 and 1 read the fixed-time record, the later ones the
 * frame-time record.
 */
#include "animation/playables/PlayableGraphManager.h"

#include <cmath>
#include <new>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/init/RuntimeStatic.h"
#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicStack.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "objects/application/ApplicationPause.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/loop/PlayerLoop.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/time/TimeManager.h"

namespace
{
RuntimeStatic<PlayableGraphManager> gPlayableGraphManager(kMemDirector, "PlayableGraphManager", nullptr,
                                                           kRuntimeStaticCreateOnInitialize, 0, 16);

// One queued request, allocated by whichever thread queues it and freed by the manager when it
// empties the stack.
struct GraphCommand : AtomicNode
{
    // A raw pointer, since a queued destroy has already made the graph's handle stale by the time
    // the command is applied.
    PlayableGraph* graph;
    int32_t command;
};

void PlayablesShutdownHook()
{
    // The hook stays registered after a manager is gone, so it has to cope with finding none.
    // Queued commands are applied first, while the cached script callbacks are still there.
    if (PlayableGraphManager* manager = GetPlayableGraphManager())
    {
        manager->ProcessPlayableGraphCommands();
        manager->ResetScriptCallbackCache();
    }
}

// Wraps a member function as a plain function that fits a loop slot. The manager is looked up on
// each call, so a slot left filled after the manager's destruction does nothing.
template<void (PlayableGraphManager::*Step)()>
void ManagerStep()
{
    if (PlayableGraphManager* manager = GetPlayableGraphManager())
        (manager->*Step)();
}

template<int Phase>
void PhaseStep()
{
    if (PlayableGraphManager* manager = GetPlayableGraphManager())
        manager->RunUpdatePhase(Phase);
}

// Phase 5 and the late step share one slot, which fixes their order: pending destroys are flushed
// only after the phase's passes and output callbacks have run.
void LatePhaseStep()
{
    if (PlayableGraphManager* manager = GetPlayableGraphManager())
    {
        manager->RunUpdatePhase(5);
        manager->RunLateStep();
    }
}

void PauseAllPlayables(bool paused)
{
    if (PlayableGraphManager* manager = GetPlayableGraphManager())
        manager->SetPaused(paused);
}

void RegisterShutdownHook(CallbackArray& list)
{
    // A manager can be created again in the same process while the earlier registration is still
    // in the list; the test keeps the hook from running twice.
    if (!list.IsRegistered(&PlayablesShutdownHook))
        list.Register(&PlayablesShutdownHook);
}

// The whole part of the samples is added to the clock, the fraction carried.
void AdvanceSampleClock(uint64_t& clock, double& fraction, double samples)
{
    const double whole = std::floor(samples);
    clock += uint64_t(int64_t(whole));
    fraction += samples - whole;
    // Example: 800.75 samples with 0.5 carried adds 800 to the clock and makes the fraction 1.25,
    // which becomes one more sample and a carry of 0.25.
    if (fraction > 1.0)
    {
        clock += 1;
        fraction -= 1.0;
    }
}
} // namespace

void GraphTimeRecord::ResetAudioTracking()
{
    // Zero doubles as "not known yet" for the rate, the buffer length and the clocks, so the next
    // TrackAudioClock asks the audio output again and restarts from its current clock.
    audioDeltaTime = 0.0f;
    smoothedClock = 0;
    smoothedFraction = 0.0;
    drift = 0.0;
    wallClockEstimate = 0;
    estimateFraction = 0.0;
    sampleRate = 0;
    bufferLength = 0;
    lastAudioClock = 0;
}

// Keeps two clocks in samples: an estimate that runs on unscaled time and snaps to the audio clock
// when too far off, and a smoothed clock that is only sped up or slowed down. Needs this frame's
// unscaledDeltaTime in the record already.
void TrackAudioClock(GraphTimeRecord& record)
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
    {
        record.ResetAudioTracking();
        return;
    }
    if (record.sampleRate == 0)
        record.sampleRate = audio->GetOutputSampleRate();
    if (record.bufferLength == 0)
        record.bufferLength = audio->GetDSPBufferSize();
    const uint64_t clock = audio->GetDSPClock();
    if (record.lastAudioClock == 0)
        record.lastAudioClock = clock;
    // The samples this frame should last: 48000 per second over 1/60 s gives 800.
    double h = double(record.sampleRate) * double(record.unscaledDeltaTime);
    AdvanceSampleClock(record.wallClockEstimate, record.estimateFraction, h);
    // The unsigned difference read as signed gives the error's direction even when the estimate is
    // behind the clock. More than two buffers off, the estimate jumps to the clock.
    const int64_t estimateError = int64_t(record.wallClockEstimate - clock);
    if (uint64_t(estimateError < 0 ? -estimateError : estimateError) > 2ull * record.bufferLength)
    {
        record.wallClockEstimate = clock;
        record.estimateFraction = 0.0;
    }
    // First call after a reset: the smoothed clock starts at the audio clock, and with h at zero
    // this frame's audio delta is zero as well.
    if (record.smoothedClock == 0)
    {
        record.smoothedFraction = 0.0;
        record.drift = 0.0;
        record.smoothedClock = clock;
        h = 0.0;
    }
    // Measured only when the audio clock has moved, because a clock that stands still between two
    // buffers would look like drift. Half of the old value is kept, so one late buffer has a
    // limited effect; positive means the smoothed clock is behind.
    if (clock != record.lastAudioClock)
        record.drift = 0.5 * record.drift + 0.5 * double(int32_t(uint32_t(clock - record.smoothedClock)));
    double correction = 0.0;
    // Drift within half a buffer is left alone. Example with a buffer of 1024 and 1/60 s: a drift
    // of 600 exceeds 512 and adds 600 / 60 * 0.5 = 5 samples, so 800 becomes 805.
    if (std::fabs(record.drift) > double(record.bufferLength / 2))
        correction = record.drift * double(record.unscaledDeltaTime) * 0.5;
    // Clamped at zero so that a large negative correction can stall the smoothed clock but not
    // turn it back.
    const double w = std::max(h + correction, 0.0);
    AdvanceSampleClock(record.smoothedClock, record.smoothedFraction, w);
    record.audioDeltaTime = record.sampleRate != 0 ? float(w / double(record.sampleRate)) : 0.0f;
    record.lastAudioClock = clock;
}

// Order matters little for the slots, but the port pool, the command stack and the node pools must
// exist before the first graph is created or queued.
PlayableGraphManager::PlayableGraphManager()
    : m_CallbackSets(kMemDynamicArray)
    , m_DeferredEvaluations(kMemDynamicArray)
{
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    slots.steps[kPlayablesSampleFrameTimeSlot] = &ManagerStep<&PlayableGraphManager::SampleFrameTime>;
    slots.steps[kPlayablesSampleFixedTimeSlot] = &ManagerStep<&PlayableGraphManager::SampleFixedTime>;
    slots.steps[kPlayablesPhase0Slot] = &PhaseStep<0>;
    slots.steps[kPlayablesPhase1Slot] = &PhaseStep<1>;
    slots.steps[kPlayablesPhase2Slot] = &PhaseStep<2>;
    slots.steps[kPlayablesPhase3Slot] = &PhaseStep<3>;
    slots.steps[kPlayablesPhase4Slot] = &PhaseStep<4>;
    slots.steps[kPlayablesDeferredEvaluationSlot] = &ManagerStep<&PlayableGraphManager::RunDeferredEvaluation>;
    slots.steps[kPlayablesPhase5Slot] = &LatePhaseStep;
    slots.steps[kPlayablesPhase6Slot] = &PhaseStep<6>;
    RegisterShutdownHook(GlobalCallbacks::Get().beforeShutdownObjectDestruction);
    RegisterShutdownHook(GlobalCallbacks::Get().afterShutdownObjectsDestroyed);
    ResetPortPool();
    m_Commands = AtomicStack::Create();
    CreateHandleNodePools(128);
    m_DeferredEvaluations.reserve(10);
    SetPlayablesPauseHandler(&PauseAllPlayables);
}

PlayableGraphManager::~PlayableGraphManager()
{
    // The pause handler goes first, so a pause change cannot reach a manager that is being taken
    // apart.
    SetPlayablesPauseHandler(nullptr);
    ProcessPlayableGraphCommands();
    // Graphs nobody destroyed go with the manager, so no playable outlives the port pool.
    for (IntrusiveList<PlayableGraph>* list : {&m_Playing, &m_Stopped})
        while (!list->empty())
            DestroyGraph(list->begin()->owner);
    // Commands still queued after the graphs are gone are freed without being applied, as their
    // graph pointers no longer lead anywhere.
    while (AtomicNode* node = m_Commands->Pop())
        TOLVA_FREE(kMemTempJobAlloc, node);
    AtomicStack::Destroy(m_Commands);
    DestroyPortPool();
    DestroyHandleNodePools();
}

// A new graph belongs to the stopped list and is in no phase list until a start command has been
// applied.
PlayableGraph* PlayableGraphManager::CreatePlayableGraph()
{
    void* memory = TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(PlayableGraph), 16);
    PlayableGraph* graph = new (memory) PlayableGraph();
    m_Stopped.PushBack(graph->m_ManagerLink);
    return graph;
}

// The handle is resolved at once, on the calling thread, and only the pointer travels. Destruction
// should go through QueueDestroyPlayableGraph instead, since this method leaves the handle valid
// and later commands could still be queued behind the destroy.
void PlayableGraphManager::Queue(const PlayableGraphHandle& handle, GraphCommandType command)
{
    PlayableGraph* graph = handle.Resolve();
    if (graph == nullptr)
        return;
    GraphCommand* node = static_cast<GraphCommand*>(TOLVA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(GraphCommand), 16));
    node->link = nullptr;
    node->graph = graph;
    node->command = command;
    m_Commands->Push(node);
}

void PlayableGraphManager::QueueDestroyPlayableGraph(const PlayableGraphHandle& handle)
{
    PlayableGraph* graph = handle.Resolve();
    if (graph == nullptr)
        return;
    // Done while the graph is still intact. Once the version below has moved on, a second destroy
    // through a copy of the handle resolves to null and returns, so the graph is queued for
    // destruction once.
    graph->ReleaseManagedReference();
    // The node stays with the graph; its version moves on so every copy is stale.
    handle.node->target = nullptr;
    ++handle.node->version;
    // Built by hand rather than through Queue, which would resolve the now stale handle to null
    // and drop the command.
    GraphCommand* node = static_cast<GraphCommand*>(TOLVA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(GraphCommand), 16));
    node->link = nullptr;
    node->graph = graph;
    node->command = kGraphCommandDestroy;
    m_Commands->Push(node);
}

void PlayableGraphManager::DestroyGraph(PlayableGraph* graph)
{
    // The destroy pass needs the playables, so it runs before they are destroyed. The graph was
    // built with placement new, hence the explicit destructor call before the memory is freed.
    graph->RunPass(kEvaluationDestroy, 0, 0, false, 0.0);
    graph->DestroyAllPlayables();
    graph->~PlayableGraph();
    TOLVA_FREE(kMemDirector, graph);
}

// Sets rebuild when the phase lists no longer match the graphs and never clears it, so one flag
// can gather the result of a whole batch.
void PlayableGraphManager::ApplyCommand(PlayableGraph* graph, int32_t command, bool& rebuild)
{
    graph->AdvanceFrameCounter();
    switch (command)
    {
        case kGraphCommandStart:
            graph->RunPass(kEvaluationStart, 0, 0, false, 0.0);
            // The same link serves both lists, so a graph is either playing or stopped. Starting
            // puts it at the end of the playing list, which is also its place in the rebuilt phase
            // lists.
            m_Playing.PushBack(graph->m_ManagerLink);
            rebuild = true;
            break;
        case kGraphCommandStop:
            graph->RunPass(kEvaluationStop, 0, 0, false, 0.0);
            m_Stopped.PushBack(graph->m_ManagerLink);
            rebuild = true;
            break;
        case kGraphCommandDestroy:
            DestroyGraph(graph);
            rebuild = true;
            break;
        case kGraphCommandRecheckJobSafety:
        {
            // A recheck that ends with the same answer leaves the graph in the same list, so it
            // asks for no rebuild.
            const bool before = graph->IsJobSafe();
            graph->RecheckJobSafety();
            rebuild = rebuild || before != graph->IsJobSafe();
            break;
        }
        case kGraphCommandClearJobSafety:
            graph->SetFlag(kGraphJobSafe, false);
            rebuild = true;
            break;
        default:
            break;
    }
}

void PlayableGraphManager::ProcessPlayableGraphCommands()
{
    // A pass run by a command may call back into the manager. The nested call returns here, and
    // whatever it queued is picked up by the next cycle of the outer loop.
    if (m_ProcessingCommands)
        return;
    m_ProcessingCommands = 1;
    bool rebuild = false;
    dynamic_array<GraphCommand> commands(kMemTempAlloc);
    // Applying commands can queue further ones, so the stack is emptied again until it stays
    // empty. The limit of ten cycles keeps commands that keep queuing others from holding the
    // loop; the rest stay on the stack for the next call.
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        commands.clear();
        // Newest first on the stack: the local list is walked from its end.
        for (AtomicNode* node = m_Commands->PopAll(); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            commands.push_back(*static_cast<GraphCommand*>(node));
            TOLVA_FREE(kMemTempJobAlloc, node);
            node = next;
        }
        if (commands.empty())
            break;
        // Commands pushed as A, B, C come off as C, B, A; walking back from the end applies A
        // first, so a start queued before a stop stays before it.
        for (size_t i = commands.size(); i-- > 0;)
            ApplyCommand(commands[i].graph, commands[i].command, rebuild);
    }
    // One rebuild for the whole batch. Until it has run, the phase lists may still point at graphs
    // destroyed above, so nothing may walk them in between.
    if (rebuild)
        RebuildPhaseLists();
    m_ProcessingCommands = 0;
}

// Sorts the playing graphs by update phase and by whether jobs may prepare them, and their outputs
// by phase and callback. Stopped graphs appear in none of these lists.
void PlayableGraphManager::RebuildPhaseLists()
{
    for (int phase = 0; phase < kPlayableUpdatePhaseCount; ++phase)
    {
        m_JobGraphs[phase].clear();
        m_MainGraphs[phase].clear();
        m_MainGraphList[phase].clear();
        m_CallbackGroups[phase].clear();
    }
    dynamic_array<PhaseCallback> pairs(kMemTempAlloc);
    for (IntrusiveListNode<PlayableGraph>* n = m_Playing.begin(); n != m_Playing.end(); n = n->next)
    {
        PlayableGraph* graph = n->owner;
        // The entry's time stays at its defaults here; PreparePhase fills it for job graphs right
        // before each run.
        const int phase = graph->GetUpdatePhase();
        (graph->IsJobSafe() ? m_JobGraphs : m_MainGraphs)[phase].push_back(PhaseGraphEntry{GraphTimeRecord(), graph});
        if (!graph->IsJobSafe())
            m_MainGraphList[phase].push_back(graph);
        for (IntrusiveListNode<PlayableOutput>* o = graph->GetOutputs().begin(); o != graph->GetOutputs().end(); o = o->next)
        {
            pairs.clear();
            o->owner->GetPhaseCallbacks(pairs);
            for (const PhaseCallback& pair : pairs)
            {
                // The phase comes from the output type and is used as an array index, so pairs
                // outside the seven phases are dropped. It need not equal the graph's own update
                // phase.
                if (pair.phase >= uint32_t(kPlayableUpdatePhaseCount))
                    continue;
                dynamic_array<OutputCallbackGroup>& groups = m_CallbackGroups[pair.phase];
                OutputCallbackGroup* group = nullptr;
                for (OutputCallbackGroup& g : groups)
                    if (g.callback == pair.callback)
                        group = &g;
                // Outputs with the same callback share one group, in playing order, so the
                // callback is called once per phase with all of them.
                if (group == nullptr)
                {
                    group = &groups.emplace_back();
                    group->callback = pair.callback;
                }
                group->outputs.push_back(o->owner);
            }
        }
    }
}

void PlayableGraphManager::SampleFrameTime()
{
    RefillPortPool();
    // Without a time manager the record keeps the values of the last sample.
    if (TimeManager* time = GetTimeManager())
    {
        m_FrameTime.timeScale = time->GetTimeScale();
        m_FrameTime.deltaTime = time->GetDeltaTime();
        m_FrameTime.unscaledDeltaTime = time->GetUnscaledDeltaTime();
    }
    // Must follow the lines above, since the tracking turns unscaledDeltaTime into samples.
    TrackAudioClock(m_FrameTime);
    ++m_TimeVersion;
    // Phases 2 to 6 advance by frame time, so their graphs count a new frame here; phases 0 and 1
    // do so in SampleFixedTime.
    for (int phase = 2; phase < kPlayableUpdatePhaseCount; ++phase)
    {
        for (PhaseGraphEntry& entry : m_JobGraphs[phase])
            entry.graph->AdvanceFrameCounter();
        for (PlayableGraph* graph : m_MainGraphList[phase])
            graph->AdvanceFrameCounter();
    }
}

void PlayableGraphManager::SampleFixedTime()
{
    if (TimeManager* time = GetTimeManager())
    {
        m_FixedTime.timeScale = time->GetTimeScale();
        m_FixedTime.deltaTime = time->GetFixedDeltaTime();
        m_FixedTime.unscaledDeltaTime = time->GetUnscaledDeltaTime();
    }
    ++m_TimeVersion;
    for (int phase = 0; phase < 2; ++phase)
    {
        for (PhaseGraphEntry& entry : m_JobGraphs[phase])
            entry.graph->AdvanceFrameCounter();
        for (PlayableGraph* graph : m_MainGraphList[phase])
            graph->AdvanceFrameCounter();
    }
}

void PlayableGraphManager::RunUpdatePhase(int phase)
{
    // Phase 6 swaps the running-world condition for its own: a frame being rendered and a usable
    // graphics device. A skipped phase leaves queued commands on the stack.
    bool runs = IsPlayerLoopWorldRunning();
    if (phase == 6)
        runs = IsPlayerLoopRenderingFrame() && IsGfxDevice() && GetGfxDevice().IsValidState();
    if (!runs)
        return;
    // Commands come first so the phase sees current lists, and the callbacks last so they find
    // outputs whose graphs have been prepared.
    ProcessPlayableGraphCommands();
    PreparePhase(phase);
    RunPhaseOutputCallbacks(phase);
}

EvaluationFrame PlayableGraphManager::MakePrepareFrame(const GraphTimeRecord& time, int32_t timeSource, bool threaded)
{
    // The manual time source, or an unknown one, keeps a delta of zero: the pass still runs, but
    // the phase does not move the graph's time forward.
    double delta = 0.0;
    switch (timeSource)
    {
        case kGraphTimeAudioClock: delta = time.audioDeltaTime; break;
        case kGraphTimeGameTime: delta = time.deltaTime; break;
        case kGraphTimeUnscaledGameTime: delta = time.unscaledDeltaTime; break;
        default: break;
    }
    // Graphs on the audio clock get the smoothed clock that matches their delta; the others get
    // the estimate driven by unscaled time.
    const uint64_t clock = timeSource == kGraphTimeAudioClock ? time.smoothedClock : time.wallClockEstimate;
    return PlayableGraph::MakeFrame(kEvaluationPrepare, int64_t(clock), int32_t(time.sampleRate), threaded, delta);
}

inline void PlayableGraphManager::PrepareGraph(PlayableGraph& graph, const GraphTimeRecord& time, bool threaded)
{
    EvaluationFrame frame = MakePrepareFrame(time, graph.GetTimeSource(), threaded);
    graph.RunFramePass(frame);
}

void PlayableGraphManager::PrepareJobGraph(void* userData, unsigned index)
{
    // Called once per index, so each job works on its own entry and the time copied into it.
    PhaseGraphEntry& entry = static_cast<PhaseGraphEntry*>(userData)[index];
    GetPlayableGraphManager()->PrepareGraph(*entry.graph, entry.time, true);
}

void PlayableGraphManager::PreparePhase(int phase)
{
    const GraphTimeRecord& source = phase < 2 ? m_FixedTime : m_FrameTime;
    dynamic_array<PhaseGraphEntry>& jobs = m_JobGraphs[phase];
    if (!jobs.empty())
    {
        // Copied into each entry because a job receives only the entry array and an index.
        for (PhaseGraphEntry& entry : jobs)
            entry.time = source;
        if (GetJobQueue() != nullptr)
        {
            // The wait keeps the entry array in place until the last job is done, and the
            // main-thread graphs start only after it.
            JobWaitHandle fence;
            SubmitParallelJobs(fence, &PlayableGraphManager::PrepareJobGraph, jobs.data(), int(jobs.size()), nullptr);
            WaitForJobCompletion(fence);
        }
        else
        {
            // Without workers the job graphs are prepared here, still as job passes.
            for (unsigned i = 0; i < jobs.size(); ++i)
                PrepareJobGraph(jobs.data(), i);
        }
    }
    // What a graph's pass reads is fetched ahead in two steps, the second reading only what
    // the first fetched: the graph three ahead, then what the one after next notes.
    // Main-thread graphs of one time source start from the same frame, made once per phase
    // and source; all of them are made again when a pass has changed the time records (a
    // hook re-entering the manager). Sources past the manual one take the manual frame, as
    // MakePrepareFrame would.
    constexpr int kFrameSources = kGraphTimeManual + 1;
    EvaluationFrame frames[kFrameSources];
    // One less than the current version always differs from it, even when the version is 0 and
    // this wraps round, so the first graph builds the frames.
    uint32_t framesVersion = m_TimeVersion - 1;
    dynamic_array<PlayableGraph*>& mains = m_MainGraphList[phase];
    const size_t count = mains.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (i + 3 < count)
            mains[i + 3]->PrefetchPassLines();
        if (i + 2 < count)
            mains[i + 2]->PrefetchPrepareData();
        if (framesVersion != m_TimeVersion)
        {
            framesVersion = m_TimeVersion;
            for (int timeSource = 0; timeSource < kFrameSources; ++timeSource)
                frames[timeSource] = MakePrepareFrame(source, timeSource, false);
        }
        PlayableGraph& graph = *mains[i];
        // The unsigned cast turns a negative source into a large number, so one comparison catches
        // both ends of the range.
        const uint32_t timeSource = uint32_t(graph.GetTimeSource());
        graph.RunFramePass(frames[timeSource < uint32_t(kFrameSources) ? timeSource : uint32_t(kGraphTimeManual)]);
    }
    // Notifications wait until the whole phase has been prepared, and go out from this thread for
    // job graphs too.
    for (PhaseGraphEntry& entry : jobs)
        entry.graph->NotifyChangedOutputs();
    for (PlayableGraph* graph : m_MainGraphList[phase])
        graph->NotifyChangedOutputs();
}

void PlayableGraphManager::RunPhaseOutputCallbacks(int phase)
{
    for (OutputCallbackGroup& group : m_CallbackGroups[phase])
        group.callback(group.outputs.data(), group.outputs.size(), uint32_t(phase));
}

void PlayableGraphManager::RunDeferredEvaluation()
{
    // By index over the requests made before this step: an evaluation's callbacks may add
    // requests (growing the list), and those wait for the next step.
    const size_t count = m_DeferredEvaluations.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Copied out, because a request added during Evaluate can reallocate the list.
        const PlayableGraphHandle handle = m_DeferredEvaluations[i];
        // Handles that went stale since the request resolve to null, and a graph whose request
        // flag has been cleared meanwhile is skipped.
        if (PlayableGraph* graph = handle.Resolve())
            if (graph->HasFlag(kGraphEvaluationRequested))
                graph->Evaluate(0.0);
    }
    // Removes just the requests walked above: with 3 at the start and 2 added meanwhile, those 2
    // remain.
    m_DeferredEvaluations.erase(m_DeferredEvaluations.begin(), m_DeferredEvaluations.begin() + count);
    ProcessPlayableGraphCommands();
}

void PlayableGraphManager::RunLateStep()
{
    for (IntrusiveListNode<PlayableGraph>* n = m_Playing.begin(); n != m_Playing.end(); n = n->next)
        n->owner->FlushPendingDestroys();
    // Kept out of the walk above, since applying commands relinks or frees graphs of the very list
    // being walked.
    ProcessPlayableGraphCommands();
}

void PlayableGraphManager::SetPaused(bool paused)
{
    m_Paused = paused ? 1 : 0;
    for (IntrusiveListNode<PlayableGraph>* n = m_Playing.begin(); n != m_Playing.end(); n = n->next)
        n->owner->NotifyPaused(paused);
    // On resume the audio tracking starts afresh, so time the audio clock covered during the pause
    // is not taken for drift. The version moves on because both records changed.
    if (!paused)
    {
        m_FrameTime.ResetAudioTracking();
        m_FixedTime.ResetAudioTracking();
        ++m_TimeVersion;
    }
}

// Returns a compact index for the script callbacks a class implements, or -1 when it has none.
// Both results are cached, so the bridge's method search runs once per key until the cache is
// reset.
int16_t PlayableGraphManager::GetScriptCallbackSetIndex(PlayableScriptClass klass)
{
    auto found = m_CallbackSetIndexes.find(klass);
    if (found != m_CallbackSetIndexes.end())
        return found->second;
    IPlayableScriptBridge& bridge = GetPlayableScriptBridge();
    PlayableScriptClass behaviour = bridge.GetCoreClass(kPlayableCoreClassPlayableBehaviour);
    // The search ends before PlayableBehaviour (or runs to the root of a class without it),
    // so the class directly below PlayableBehaviour still counts.
    PlayableScriptClass stop = bridge.GetParentClass(klass);
    while (stop != nullptr && stop != behaviour)
        stop = bridge.GetParentClass(stop);
    // Generic classes are replaced by their nearest non-generic ancestor below stop, so several of
    // them can share one set. The result is stored under that key, which is why the map is
    // searched a second time.
    PlayableScriptClass key = klass;
    while (key != stop && bridge.IsGenericClass(key))
    {
        PlayableScriptClass parent = bridge.GetParentClass(key);
        if (parent == nullptr)
            break;
        key = parent;
    }
    found = m_CallbackSetIndexes.find(key);
    if (found != m_CallbackSetIndexes.end())
        return found->second;
    ScriptCallbackSet set = {};
    bool any = false;
    for (int i = 0; i < kScriptCallbackCount; ++i)
    {
        set.methods[i] = bridge.FindMethodInHierarchy(kScriptCallbackNames[i], key, stop);
        any = any || set.methods[i] != nullptr;
    }
    if (!any)
    {
        m_CallbackSetIndexes[key] = -1;
        return -1;
    }
    m_CallbackSets.push_back(set);
    // The position, counted from 1, sits above two bits of cache generation. In generation 1 the
    // first set gets (1 << 2) | 1 = 5 and the second 9; counting from 1 keeps valid indexes above
    // zero.
    const int16_t index = int16_t((int32_t(m_CallbackSets.size()) << 2) | m_CacheGeneration);
    m_CallbackSetIndexes[key] = index;
    return index;
}

const ScriptCallbackSet& PlayableGraphManager::GetScriptCallbackSet(int32_t index) const
{
    // Example: in generation 1, index 9 passes since 9 & 3 is 1, and (9 >> 2) - 1 gives position
    // 1, the second set. Zero, -1 and indexes of another generation get the empty set. The
    // reference returned holds until a set is added or the cache is reset.
    if (index > 0 && (index & 3) == m_CacheGeneration)
    {
        const int32_t position = (index >> 2) - 1;
        if (position >= 0 && size_t(position) < m_CallbackSets.size())
            return m_CallbackSets[position];
    }
    return m_EmptySet;
}

void PlayableGraphManager::ResetScriptCallbackCache()
{
    m_CallbackSetIndexes.clear();
    m_CallbackSets.clear_dealloc();
    // Moving the generation on makes indexes handed out just before fail the test in
    // GetScriptCallbackSet. It stays within 0 to 3 to fit the index's two low bits.
    m_CacheGeneration = uint8_t((m_CacheGeneration + 1) % 4);
}

PlayableGraphManager* GetPlayableGraphManager() { return gPlayableGraphManager.Get(); }
void CreatePlayableGraphManager() { gPlayableGraphManager.Create(); }
void DestroyPlayableGraphManager() { gPlayableGraphManager.Destroy(); }

void QueueGraphCommand(const PlayableGraphHandle& handle, GraphCommandType command)
{
    if (PlayableGraphManager* manager = GetPlayableGraphManager())
        manager->Queue(handle, command);
}
