#pragma once
// A graph owns playables and outputs. Each output names a source playable, the root of the
// tree it consumes; the graph's passes visit every reachable playable once, computing the
// effective weight, speed, delay and play state from its ancestors, advancing local times
// and sending the play-state and graph notifications.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "animation/playables/Playable.h"
#include "animation/playables/PlayableHandle.h"
#include "animation/playables/PlayableTimeTable.h"
#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "objects/base/Object.h"

class PlayableOutput;

// One playable of an output's tree in the order the prepare pass visits it: parents before
// children, inputs in port order. A playable reached through two parents is listed under
// both (the pass visits it once and skips its subtree the second time). Used while the order
// is made; the pass itself runs over the runs below.
struct PassOrderEntry
{
    PlayableTimeState* state;
    int32_t subtreeEnd;   // one past the last entry below this one
    int32_t parent;       // the parent's entry (-1 for the source)
    uint16_t slot;        // where this visit leaves its state when it has children, else 0
};

// The order as the pass reads it: one item per entry, the record's address with two marks in
// its low bits (a record is at least 8-aligned), then an end item. Most items carry no mark:
// an entry without children whose parent is the previous entry or the previous entry's
// parent, so the pass goes on under the state it holds. A marked item is followed by its
// jump, in the next word: the pass reads one stream, and the order takes a word more only
// where a jump is needed.
enum PassOrderMark : uintptr_t
{
    kPassOrderHasChildren = 1,  // the next entry is its first child: its state is handed on (and kept in its slot if one is named)
    kPassOrderResume = 2,       // its parent's state is taken up again from the parent's slot before the visit
    kPassOrderMarks = 3,
    kPassOrderEnd = 3,  // both marks and no record
};
struct PassOrderJump
{
    int32_t subtreeEnd;   // the word one past the entry's subtree
    uint16_t slot;        // where an entry with children leaves its state, 0 when no later entry takes it up
    uint16_t resumeSlot;  // the parent's slot, for an entry marked to resume
};

// What a visited entry hands its children: the pass's state after the visit.
struct PassOrderState
{
    double deltaTime;
    double effectiveSpeed;  // the pass's float speed, kept widened for the children's products
    // A whole word: a copy of the state through memory must never read a word of which only
    // half was just written (the store cannot be forwarded and the read waits).
    int64_t effectivePlayState;
};

enum EvaluationType : int32_t
{
    kEvaluationPrepare = 0,
    kEvaluationStart = 1,
    kEvaluationStop = 2,
    kEvaluationEvaluate = 3,
    kEvaluationDestroy = 4,
};

enum GraphTimeSource : int32_t
{
    kGraphTimeAudioClock = 0,
    kGraphTimeGameTime = 1,
    kGraphTimeUnscaledGameTime = 2,
    kGraphTimeManual = 3,
};

inline constexpr int kPlayableUpdatePhaseCount = 7;

// Shared by one pass over one output's tree.
struct EvaluationFrame
{
    uint64_t frameCounter;
    double deltaTime;
    double rootLocalTime;
    float reserved;
    int64_t clock;
    int32_t sampleRate;
    void* playerData;
    float effectiveWeight;
    float weight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    int32_t effectiveParentPlayState;
    float effectiveSpeed;
    int32_t effectivePlayState;
    int32_t evaluationType;
    int32_t threaded;
};

// One per visited playable.
struct TraversalVisit
{
    EvaluationFrame* frame;
    Playable* playable;
    Playable* parent;
    int32_t reserved0;
    intptr_t reserved1;
    double deltaTime;
    float edgeWeight;
    bool subtreeChanged;
};

// A batch callback of an output type: every output that named it, and the phase.
typedef void (*PlayableOutputCallback)(PlayableOutput* const* outputs, size_t count, uint32_t phase);
struct PhaseCallback
{
    PlayableOutputCallback callback;
    uint32_t phase;
};

class PlayableOutput
{
public:
    PlayableOutput(int32_t nameHash, PlayableGraph* graph);
    virtual ~PlayableOutput();
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;

    PlayableOutputHandle Handle();

    virtual void ReleaseHook() {}
    virtual PlayableScriptClass GetManagedType() const;
    virtual bool IsManagedType(PlayableScriptClass klass) const { return klass == GetManagedType(); }
    virtual int32_t GetAcceptedPlayableType() const = 0;
    virtual void GetPhaseCallbacks(dynamic_array<PhaseCallback>& list) const = 0;
    virtual bool SetSourcePlayable(Playable* playable);
    virtual void ReleaseTarget(void*) {}
    virtual void SetSourceOutputPort(int32_t port) { m_SourceOutputPort = port; }
    virtual void OnSourceChanged() = 0;
    virtual void PrepareFrameHook(const EvaluationFrame&) {}

    // The source when its handle is valid and its destruction is not pending.
    Playable* GetSourcePlayable() const;
    // The source when its handle is valid, pending or not.
    Playable* ResolveSourceHandle() const { return m_Source.Resolve(); }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    int32_t GetNameHash() const { return m_NameHash; }
    int32_t GetSourceOutputPort() const { return m_SourceOutputPort; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    bool IsSourceChanged() const { return m_SourceChanged; }
    // A set mark also marks the graph, whose notification step looks at its outputs only then.
    void SetSourceChanged(bool changed);
    // A strong handle on the output's managed counterpart; null releases it.
    void SetManagedReference(ScriptingObjectPtr object) { m_ManagedReference.Acquire(object, kScriptingHandleStrong); }
    ScriptingObjectPtr GetManagedReference() const { return m_ManagedReference.Resolve(); }
    void ReleaseResources();

private:
    friend class PlayableGraph;
    IntrusiveListNode<PlayableOutput> m_GraphLink;
    HandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph;
    PlayableHandle m_Source = kNullPlayableHandle;
    float m_Weight = 1.0f;
    int32_t m_NameHash;
    int32_t m_SourceOutputPort = -1;
    bool m_SourceChanged = false;
    ScriptingGCHandle m_ManagedReference;

    // The prepare pass's order over the source's tree, rebuilt when the graph's topology or
    // the source changes (a time record only moves or is handed to another playable when a
    // playable joins or leaves a graph, which changes the topology). Used only while every listed playable is a plain playable with no
    // script, so a visit cannot call out and change the tree under the walk.
    // In visit order, the source first, each marked item followed by its jump, then the end.
    dynamic_array<uintptr_t> m_PassOrderItems{kMemDirector};
    dynamic_array<PassOrderState> m_PassOrderStates{kMemDirector};
    uint16_t m_PassOrderSourceSlot = 0;
    uint32_t m_PassOrderVersion = ~0u;
    Playable* m_PassOrderSource = nullptr;
    PlayableHandle m_PassOrderSourceHandle = kNullPlayableHandle;
    bool m_PassOrderPlain = false;
    bool m_PassOrderSourceLocal = false;  // the source was in the output's graph
};

// The output of a valid handle, else null.
inline PlayableOutput* ResolvePlayableOutput(const PlayableOutputHandle& handle) { return handle.Resolve(); }

enum PlayableGraphFlag : uint8_t
{
    kGraphPlaying = 1,
    kGraphEvaluationRequested = 2,
    kGraphJobSafe = 4,
    kGraphTopologyChanged = 8,
    kGraphOutputSourceChanged = 16,  // an output's source-changed mark may be set
};

class PlayableGraph
{
public:
    PlayableGraph();
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    PlayableGraphHandle Handle();

    // Links a playable the caller constructed (allocated under "Director", 16-aligned); its
    // time record moves into the graph's table.
    void AddPlayable(Playable* playable);
    // Moves the playable's time record out of the table back into the playable (when it is
    // destroyed or leaves the graph).
    void ReleaseTimeState(Playable& playable);
    // Links an output the caller constructed for this graph.
    void AddOutput(PlayableOutput* output);
    void DestroyPlayable(const PlayableHandle& handle);
    void DestroySubgraph(const PlayableHandle& handle);

    void Play();
    void Stop();
    void SetTimeSource(int32_t source);
    void SetUpdateMode(int32_t phase);
    void DisableJobPreparation();
    void RequestJobSafetyCheck();
    // Marks the graph for the manager's deferred evaluation step.
    void RequestEvaluation();

    void RunPass(int32_t type, int64_t clock, int32_t sampleRate, bool threaded, double delta);
    // The frame a pass over every output starts from; the frame counter is the graph's own,
    // filled in by RunFramePass.
    static EvaluationFrame MakeFrame(int32_t type, int64_t clock, int32_t sampleRate, bool threaded, double delta);
    // RunPass with a frame made by MakeFrame: several graphs may run from one frame in turn.
    void RunFramePass(EvaluationFrame& frame);
    void Evaluate(double delta);
    // Calls OnSourceChanged on the outputs whose source-changed mark is set, and clears it.
    void NotifyChangedOutputs()
    {
        if (HasFlag(kGraphOutputSourceChanged))
            NotifyMarkedOutputs();
    }
    void FlushPendingDestroys();
    void DestroyAllPlayables();
    void DestroyAllOutputs();
    void RecheckJobSafety();
    void NotifyPaused(bool paused);
    // A strong handle on the graph's managed counterpart, kept until the graph's destruction
    // is queued or it is destroyed; null releases it.
    void SetManagedReference(ScriptingObjectPtr object) { m_ManagedReference.Acquire(object, kScriptingHandleStrong); }
    ScriptingObjectPtr GetManagedReference() const { return m_ManagedReference.Resolve(); }
    void ReleaseManagedReference() { m_ManagedReference.Release(); }
    void MarkTopologyChanged()
    {
        SetFlag(kGraphTopologyChanged, true);
        m_TopologyVersion.fetch_add(1, std::memory_order_relaxed);
    }

    // Fetches what the graph's prepare pass reads first (the prepare phase runs it a graph or
    // two ahead): the first output and its prepare order, noted when the order was made. A
    // note may be out of date; a fetch never faults, a stale one is only wasted. Main thread.
    // Always inlined: the compiler takes a call that only fetches for one without effects and
    // drops it.
    // The lines a prepare pass over current orders reads of the graph: the frame counter's,
    // the outputs' list head's (with the flags and the first notes) and the last note's. The
    // rest of the graph is not read; where a graph's start splits one of these spans, the
    // other line comes on demand.
    __attribute__((always_inline)) void PrefetchPassLines() const
    {
        __builtin_prefetch(&m_FrameCounter);
        __builtin_prefetch(&m_Outputs);
        __builtin_prefetch(&m_PrepareHints[7]);
    }
    __attribute__((always_inline)) void PrefetchPrepareData() const
    {
        static_assert(sizeof(m_PrepareHints) == 8 * sizeof(void*));
        __builtin_prefetch(m_PrepareHints[0]);
        __builtin_prefetch(m_PrepareHints[1]);
        __builtin_prefetch(m_PrepareHints[2]);
        __builtin_prefetch(m_PrepareHints[3]);
        __builtin_prefetch(m_PrepareHints[4]);
        __builtin_prefetch(m_PrepareHints[5]);
        __builtin_prefetch(m_PrepareHints[6]);
        __builtin_prefetch(m_PrepareHints[7]);
    }

    bool HasFlag(uint8_t flag) const { return (m_Flags.load(std::memory_order_relaxed) & flag) != 0; }
    void SetFlag(uint8_t flag, bool on)
    {
        if (on)
            m_Flags.fetch_or(flag, std::memory_order_relaxed);
        else
            m_Flags.fetch_and(uint8_t(~flag), std::memory_order_relaxed);
    }
    bool IsPlaying() const { return HasFlag(kGraphPlaying); }
    bool IsJobSafe() const { return HasFlag(kGraphJobSafe); }
    int32_t GetTimeSource() const { return m_TimeSource; }
    int32_t GetUpdatePhase() const { return m_UpdatePhase; }
    uint64_t GetFrameCounter() const { return m_FrameCounter; }
    void AdvanceFrameCounter() { ++m_FrameCounter; }
    int32_t GetPlayableCount() const { return m_PlayableCount; }
    double GetLastDeltaTime() const { return m_LastDeltaTime; }
    const IntrusiveList<Playable>& GetPlayables() const { return m_Playables; }
    const PlayableTimeTable& GetTimeTable() const { return m_TimeTable; }
    const IntrusiveList<PlayableOutput>& GetOutputs() const { return m_Outputs; }
    bool IsEvaluating() const { return m_Evaluating != 0; }

    // The manager's list link.
    IntrusiveListNode<PlayableGraph> m_ManagerLink;

private:
    void PrepareOutput(PlayableOutput& output, const EvaluationFrame& frame);
    void NotifyMarkedOutputs();
    void NotePrepareHints(const PlayableOutput& output);
    // The output's pass from its source when no current plain order stands for it.
    __attribute__((noinline)) void PrepareOutputFromSource(PlayableOutput& output, const EvaluationFrame& frame);
    // Whether the output's plain prepare order is current for its source handle.
    bool IsPassOrderCurrent(const PlayableOutput& output) const;
    // Prepares the output's tree through its cached pass order, made again when the topology
    // or the source changed; false when the order cannot be used (then the recursive walk
    // runs instead).
    bool PrepareOutputInOrder(PlayableOutput& output, Playable& source, const EvaluationFrame& frame, bool& subtreeChanged);
    // Runs the prepare visits of a current plain order; true when a connection changed.
    bool RunPassOrder(PlayableOutput& output, const EvaluationFrame& frame);

    HandleNode* m_HandleNode = nullptr;
    int32_t m_TimeSource = kGraphTimeAudioClock;
    uint64_t m_FrameCounter = 0xDEADBEEFull;
    int32_t m_UpdatePhase = 2;
    int32_t m_PlayableCount = 0;
    double m_LastDeltaTime = 0.0;
    IntrusiveList<Playable> m_Playables;
    PlayableTimeTable m_TimeTable;
    dynamic_array<PlayableHandle> m_PendingDestroys;
    IntrusiveList<PlayableOutput> m_Outputs;
    // Written by a preparation job when it meets a playable that is not job-safe.
    std::atomic<uint8_t> m_Flags{kGraphJobSafe | kGraphTopologyChanged};
    uint8_t m_Evaluating = 0;
    std::atomic<uint32_t> m_TopologyVersion{0};
    const void* m_PrepareHints[8] = {};
    ScriptingGCHandle m_ManagedReference;
};

// The visit of one playable and its inputs (the traversal of every pass).
struct PassVisitor
{
    bool (*visit)(TraversalVisit& visit);
    uint8_t jobSafe;
};
void TraversePlayable(PassVisitor& visitor, TraversalVisit& visit);
bool PrepareVisitor(TraversalVisit& visit);
