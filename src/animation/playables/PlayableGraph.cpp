#include "animation/playables/PlayableGraph.h"

#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <new>
#include <typeinfo>

#include "animation/playables/PlayableGraphManager.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

// ---- Outputs ------------------------------------------------------------------------------

PlayableOutput::PlayableOutput(int32_t nameHash, PlayableGraph* graph)
    : m_Graph(graph)
    , m_NameHash(nameHash)
{
    m_GraphLink.owner = this;
}

PlayableOutput::~PlayableOutput() { m_GraphLink.RemoveFromList(); }

PlayableOutputHandle PlayableOutput::Handle() { return MakeHandle(kOutputHandleNodes, m_HandleNode, this); }

PlayableScriptClass PlayableOutput::GetManagedType() const
{
    return GetPlayableScriptBridge().GetCoreClass(kPlayableCoreClassPlayableOutput);
}

bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (playable == nullptr)
    {
        m_Source = kNullPlayableHandle;
        return true;
    }
    if (playable->GetPlayableType() != kAnyOutputPlayableType && playable->GetPlayableType() != GetAcceptedPlayableType())
        return false;
    SetSourceChanged(true);
    m_Source = playable->Handle();
    return true;
}

void PlayableOutput::SetSourceChanged(bool changed)
{
    m_SourceChanged = changed;
    if (changed && m_Graph != nullptr)
        m_Graph->SetFlag(kGraphOutputSourceChanged, true);
}

Playable* PlayableOutput::GetSourcePlayable() const
{
    Playable* source = m_Source.Resolve();
    return source != nullptr && !source->HasFlag(kPlayableDestroyPending) ? source : nullptr;
}

void PlayableOutput::ReleaseResources()
{
    ReleaseHook();
    ReleaseHandleNode(kOutputHandleNodes, m_HandleNode);
    m_HandleNode = nullptr;
    m_ManagedReference.Release();
}

// ---- Graph --------------------------------------------------------------------------------

PlayableGraph::PlayableGraph()
    : m_PendingDestroys(kMemDirector)
{
    m_ManagerLink.owner = this;
}

PlayableGraph::~PlayableGraph()
{
    // A playable that outlives its graph keeps its record in itself.
    for (IntrusiveListNode<Playable>* n = m_Playables.begin(); n != m_Playables.end(); n = n->next)
    {
        ReleaseTimeState(*n->owner);
        n->owner->m_Graph = nullptr;
    }
    ReleaseHandleNode(kGraphHandleNodes, m_HandleNode);
    m_HandleNode = nullptr;
    m_ManagedReference.Release();
    m_ManagerLink.RemoveFromList();
}

PlayableGraphHandle PlayableGraph::Handle() { return MakeHandle(kGraphHandleNodes, m_HandleNode, this); }

void PlayableGraph::AddPlayable(Playable* playable)
{
    if (playable->m_Graph != nullptr)
        playable->m_Graph->ReleaseTimeState(*playable);
    m_Playables.PushBack(playable->m_GraphLink);
    ++m_PlayableCount;
    MarkTopologyChanged();
    playable->m_Graph = this;
    playable->m_State = m_TimeTable.Acquire(*playable->m_State);
}

void PlayableGraph::ReleaseTimeState(Playable& playable)
{
    if (playable.m_State == &playable.m_OwnState)
        return;
    playable.m_OwnState = *playable.m_State;
    m_TimeTable.Release(playable.m_State);
    playable.m_State = &playable.m_OwnState;
    MarkTopologyChanged();
}

void PlayableGraph::AddOutput(PlayableOutput* output)
{
    m_Outputs.PushBack(output->m_GraphLink);
    output->m_Graph = this;
    if (output->m_SourceChanged)
        SetFlag(kGraphOutputSourceChanged, true);
}

void PlayableGraph::DestroyPlayable(const PlayableHandle& handle)
{
    Playable* playable = handle.Resolve();
    if (playable == nullptr)
        return;
    playable->DisconnectAllInputs();
    playable->DisconnectAllOutputs();
    playable->SetFlag(kPlayableDestroyPending, true);
    m_PendingDestroys.push_back(handle);
    MarkTopologyChanged();
}

namespace
{
void DestroyPlayableTree(Playable* playable)
{
    if (playable == nullptr || playable->HasFlag(kPlayableDestroyPending))
        return;
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        if (IsPlayablePeer(playable->GetInput(i).peer))
            DestroyPlayableTree(playable->GetInput(i).peer);
    if (playable->GetGraph() != nullptr)
        playable->GetGraph()->DestroyPlayable(playable->Handle());
}
} // namespace

void PlayableGraph::DestroySubgraph(const PlayableHandle& handle)
{
    Playable* playable = handle.Resolve();
    if (playable == nullptr || playable->HasFlag(kPlayableDestroyPending))
        return;
    playable->DisconnectAllOutputs();
    DestroyPlayableTree(playable);
    MarkTopologyChanged();
}

void PlayableGraph::FlushPendingDestroys()
{
    for (IntrusiveListNode<PlayableOutput>* n = m_Outputs.begin(); n != m_Outputs.end(); n = n->next)
        if (n->owner->GetSourcePlayable() == nullptr)
            n->owner->SetSourcePlayable(nullptr);
    dynamic_array<PlayableHandle> pending(kMemTempAlloc);
    pending.swap(m_PendingDestroys);
    for (const PlayableHandle& handle : pending)
    {
        Playable* playable = handle.Resolve();
        if (playable == nullptr)
            continue;
        playable->ReleaseResources();
        playable->m_GraphLink.RemoveFromList();
        --m_PlayableCount;
        playable->~Playable();
        TOLVA_FREE(kMemDirector, playable);
    }
}

void PlayableGraph::DestroyAllPlayables()
{
    for (IntrusiveListNode<Playable>* n = m_Playables.begin(); n != m_Playables.end(); n = n->next)
        if (!n->owner->HasFlag(kPlayableDestroyPending))
            DestroyPlayable(n->owner->Handle());
    FlushPendingDestroys();
    DestroyAllOutputs();
}

void PlayableGraph::DestroyAllOutputs()
{
    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    for (IntrusiveListNode<PlayableOutput>* n = m_Outputs.begin(); n != m_Outputs.end(); n = n->next)
        outputs.push_back(n->owner);
    for (PlayableOutput* output : outputs)
    {
        output->ReleaseResources();
        output->m_GraphLink.RemoveFromList();
        output->~PlayableOutput();
        TOLVA_FREE(kMemDirector, output);
    }
}

void PlayableGraph::Play()
{
    if (IsPlaying())
        return;
    if (IsJobSafe())
        for (IntrusiveListNode<Playable>* n = m_Playables.begin(); n != m_Playables.end(); n = n->next)
            if (!n->owner->CanPrepareOnWorker())
            {
                SetFlag(kGraphJobSafe, false);
                break;
            }
    if (m_TimeSource != kGraphTimeManual)
        QueueGraphCommand(Handle(), kGraphCommandStart);
    SetFlag(kGraphPlaying, true);
}

void PlayableGraph::Stop()
{
    if (!IsPlaying())
        return;
    QueueGraphCommand(Handle(), kGraphCommandStop);
    SetFlag(kGraphPlaying, false);
}

void PlayableGraph::SetTimeSource(int32_t source)
{
    if (source == kGraphTimeManual)
        QueueGraphCommand(Handle(), kGraphCommandStop);
    m_TimeSource = source;
}

void PlayableGraph::SetUpdateMode(int32_t phase)
{
    if (!IsPlaying() && phase >= 0 && phase < kPlayableUpdatePhaseCount)
        m_UpdatePhase = phase;
}

void PlayableGraph::DisableJobPreparation()
{
    if (IsPlaying() && IsJobSafe())
        QueueGraphCommand(Handle(), kGraphCommandClearJobSafety);
    SetFlag(kGraphJobSafe, false);
}

void PlayableGraph::RequestJobSafetyCheck()
{
    if (IsPlaying())
        QueueGraphCommand(Handle(), kGraphCommandRecheckJobSafety);
}

void PlayableGraph::RequestEvaluation()
{
    SetFlag(kGraphEvaluationRequested, true);
    if (PlayableGraphManager* manager = GetPlayableGraphManager())
        manager->RequestDeferredEvaluation(Handle());
}

void PlayableGraph::RecheckJobSafety()
{
    bool safe = true;
    for (IntrusiveListNode<Playable>* n = m_Playables.begin(); n != m_Playables.end(); n = n->next)
        safe = n->owner->CanPrepareOnWorker() && safe;
    SetFlag(kGraphJobSafe, safe);
}

void PlayableGraph::NotifyPaused(bool paused)
{
    for (IntrusiveListNode<Playable>* n = m_Playables.begin(); n != m_Playables.end(); n = n->next)
        n->owner->OnPausedChanged(paused);
}

void PlayableGraph::NotifyMarkedOutputs()
{
    // A mark set by a notification below marks the graph again, for the next step.
    SetFlag(kGraphOutputSourceChanged, false);
    for (IntrusiveListNode<PlayableOutput>* n = m_Outputs.begin(); n != m_Outputs.end(); n = n->next)
        if (n->owner->m_SourceChanged)
        {
            n->owner->OnSourceChanged();
            n->owner->m_SourceChanged = false;
        }
}

// ---- Passes -------------------------------------------------------------------------------

namespace
{
void NotifyPlayState(Playable& playable, TraversalVisit& visit)
{
    const EvaluationFrame& frame = *visit.frame;
    if (frame.evaluationType == kEvaluationStart || frame.evaluationType == kEvaluationEvaluate)
        playable.NotifyGraphStart();
    if (frame.effectivePlayState != playable.m_State->lastNotifiedPlayState)
    {
        playable.m_State->lastNotifiedPlayState = frame.effectivePlayState;
        playable.OnPlayStateChanged(frame.effectivePlayState);
        if (playable.GetScriptInstance() != nullptr)
        {
            ScriptCallback callback = frame.effectivePlayState == kPlayablePaused    ? kScriptOnBehaviourPause
                                      : frame.effectivePlayState == kPlayablePlaying ? kScriptOnBehaviourPlay
                                                                                     : kScriptOnBehaviourDelay;
            ScriptFrameInfo info = playable.MakeScriptFrameInfo(frame, visit.deltaTime);
            playable.CallScript(callback, &info);
        }
    }
    if (frame.evaluationType == kEvaluationStop)
        playable.NotifyGraphStop();
}

bool PrepareVisit(TraversalVisit& visit)
{
    EvaluationFrame& frame = *visit.frame;
    Playable& playable = *visit.playable;
    const int32_t type = frame.evaluationType;
    if (type == kEvaluationStart || type == kEvaluationStop || type == kEvaluationDestroy)
    {
        NotifyPlayState(playable, visit);
        return true;
    }
    PlayableTimeState& time = *playable.m_State;
    if (time.lastVisitedFrame == frame.frameCounter)
        return false;
    time.lastVisitedFrame = frame.frameCounter;

    if (frame.effectiveParentPlayState == kPlayablePlaying && time.delay > 0.0)
    {
        const double remaining = time.delay - visit.deltaTime * frame.effectiveParentSpeed;
        if (remaining > 0.0)
        {
            time.delay = remaining;
            visit.deltaTime = 0.0;
        }
        else
        {
            time.playState = kPlayablePlaying;
            time.delay = 0.0;
            visit.deltaTime = -remaining / frame.effectiveParentSpeed;
            frame.effectivePlayState = kPlayablePlaying;
        }
    }
    if (frame.effectiveParentPlayState == kPlayableDelayed || time.delay > 0.0)
    {
        NotifyPlayState(playable, visit);
        playable.PrepareData(visit);
    }
    else
    {
        if (frame.effectivePlayState == kPlayablePlaying)
        {
            playable.AdvanceLocalTime(visit.deltaTime * frame.effectiveSpeed);
            if (visit.parent == nullptr)
                frame.rootLocalTime = playable.GetTime();
        }
        NotifyPlayState(playable, visit);
        if (frame.effectivePlayState == kPlayablePlaying)
            playable.PrepareFrame(visit);
    }
    if (playable.HasFlag(kPlayableConnectionsChanged))
    {
        visit.subtreeChanged = true;
        playable.SetFlag(kPlayableConnectionsChanged, false);
    }
    // Read through the playable again: the calls out above may have re-linked it.
    playable.m_State->lastVisitedFrame = frame.frameCounter;
    return true;
}

bool IsPlainPlayable(const Playable& playable)
{
    return typeid(playable) == typeid(Playable) && playable.GetScriptInstance() == nullptr && playable.GetScriptCallbackSetIndex() == 0;
}

// Appends the playable and its subtree; false when the tree is not all plain playables or
// lists too many entries (heavily shared subtrees), or is deeper than it has playables, or
// has more parents than state slots can name. An entry gets a state slot of its own (from 1,
// counted in `slots`) when its first child is appended.
bool AppendPassOrder(dynamic_array<PassOrderEntry>& order, Playable* playable, int32_t parent, size_t limit, int depth, uint32_t& slots)
{
    if (!IsPlainPlayable(*playable) || order.size() >= limit || size_t(depth) > limit)
        return false;
    if (parent >= 0 && order[parent].slot == 0)
    {
        if (slots > UINT16_MAX)
            return false;
        order[parent].slot = uint16_t(slots++);
    }
    const int32_t self = int32_t(order.size());
    order.push_back(PassOrderEntry{playable->m_State, 0, parent, 0});
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
    {
        const PlayablePort& input = playable->GetInput(i);
        if (IsPlayablePeer(input.peer) && !AppendPassOrder(order, input.peer, self, limit, depth + 1, slots))
            return false;
    }
    order[self].subtreeEnd = int32_t(order.size());
    return true;
}

// The items of a made order with their jumps (see PassOrderMark).
void MarkPassOrder(const dynamic_array<PassOrderEntry>& entries, dynamic_array<uintptr_t>& items)
{
    static_assert(alignof(PlayableTimeState) > kPassOrderMarks, "the marks fit below a record's alignment");
    static_assert(sizeof(PassOrderJump) == sizeof(uintptr_t), "a jump takes the word after its item");
    const int32_t count = int32_t(entries.size());
    // An entry after the source starts from the state the pass holds when its parent is the
    // previous entry (its first child) or the previous entry's parent (a sibling after a
    // playable without children); otherwise its parent's state is taken up again from the
    // parent's slot. An entry skipped as already visited leaves the state it started from,
    // its parent's: the entry after its subtree is marked to resume unless it has that
    // parent too. The source's item is read before the pass's loop and carries no mark (its
    // slot is the output's m_PassOrderSourceSlot, always kept).
    auto resumes = [&](int32_t i) { return i > 1 && entries[i].parent != i - 1 && entries[i].parent != entries[i - 1].parent; };
    auto hasChildren = [&](int32_t i) { return i > 0 && entries[i].subtreeEnd > i + 1; };
    dynamic_array<uint8_t> taken(kMemTempAlloc);
    taken.resize_initialized(size_t(count), 0);
    for (int32_t i = 0; i < count; ++i)
        if (resumes(i))
            taken[entries[i].parent] = 1;
    // Where each entry's item sits, and the end item after the last.
    dynamic_array<int32_t> positions(kMemTempAlloc);
    positions.resize_uninitialized(size_t(count) + 1);
    int32_t words = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        positions[i] = words;
        words += hasChildren(i) || resumes(i) ? 2 : 1;
    }
    positions[count] = words;
    items.resize_uninitialized(size_t(words) + 1);
    items[words] = kPassOrderEnd;
    for (int32_t i = 0; i < count; ++i)
    {
        const PassOrderEntry& entry = entries[i];
        uintptr_t item = reinterpret_cast<uintptr_t>(entry.state);
        PassOrderJump jump{positions[entry.subtreeEnd], 0, 0};
        if (hasChildren(i))
        {
            item |= kPassOrderHasChildren;
            jump.slot = taken[i] ? entry.slot : uint16_t(0);
        }
        if (resumes(i))
        {
            item |= kPassOrderResume;
            jump.resumeSlot = entries[entry.parent].slot;
        }
        items[positions[i]] = item;
        if (item & kPassOrderMarks)
            std::memcpy(&items[positions[i] + 1], &jump, sizeof(jump));
    }
}
} // namespace

bool PrepareVisitor(TraversalVisit& visit)
{
    return PrepareVisit(visit);
}

namespace
{
// The traversal with its visit known at compile time, so that a pass's visit is inlined
// into the walk; TraversePlayable is the same walk for any visit.
template<bool (*Visit)(TraversalVisit&)>
void TraverseWith(PassVisitor& visitor, TraversalVisit& visit)
{
    Playable* playable = visit.playable;
    if (playable == nullptr)
        return;
    // The ports are a separate block: their line is fetched while the playable is visited.
    __builtin_prefetch(playable->m_Ports);
    EvaluationFrame& frame = *visit.frame;
    if (visit.parent == nullptr)
    {
        visitor.jobSafe = 1;
        frame.rootLocalTime = playable->GetTime();
        frame.effectiveWeight = frame.weight = visit.edgeWeight;
        frame.effectiveParentDelay = 0.0;
        frame.effectiveParentSpeed = 1.0f;
        frame.effectivePlayState = ComputeEffectivePlayState(frame.effectivePlayState, *playable);
        frame.effectiveSpeed = float(playable->GetSpeed());
    }
    visitor.jobSafe &= playable->CanPrepareOnWorker() ? 1 : 0;
    if (visitor.jobSafe == 0 && frame.threaded)
        return;
    if (!(Visit != nullptr ? Visit(visit) : visitor.visit(visit)))
        return;
    const int32_t parentState = frame.effectivePlayState;
    const float parentSpeed = frame.effectiveSpeed;
    const float parentWeight = frame.effectiveWeight;
    const double childDelay = frame.effectiveParentDelay + double(parentSpeed) * playable->GetDelay();
    // Every child is fetched before the first one's subtree is walked, so the fetches overlap
    // instead of each waiting for the subtree before it.
    // (The visit may have changed the ports: they are read again.)
    const PlayablePortStorage& current = playable->GetPorts();
    for (const PlayablePort& port : current.inputs)
        __builtin_prefetch(port.peer);
    // The child's record is built field by field and the subtree mark kept in a local: copying
    // the whole record right after a field of it was written stalls on every child.
    bool subtreeChanged = visit.subtreeChanged;
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
    {
        const PlayablePort port = playable->GetInput(i);
        if (!IsPlayablePeer(port.peer))
            continue;
        TraversalVisit child{visit.frame, port.peer, playable, visit.reserved0, visit.reserved1, visit.deltaTime, port.weight, subtreeChanged};
        frame.weight = port.weight;
        frame.effectiveWeight = parentWeight * port.weight;
        frame.effectiveParentDelay = childDelay;
        frame.effectiveParentPlayState = parentState;
        frame.effectiveParentSpeed = parentSpeed;
        frame.effectivePlayState = ComputeEffectivePlayState(parentState, *port.peer);
        frame.effectiveSpeed = float(double(parentSpeed) * port.peer->GetSpeed());
        TraverseWith<Visit>(visitor, child);
        subtreeChanged = subtreeChanged || child.subtreeChanged;
    }
    visit.subtreeChanged = subtreeChanged;
}
} // namespace

void TraversePlayable(PassVisitor& visitor, TraversalVisit& visit)
{
    TraverseWith<nullptr>(visitor, visit);
}

namespace
{
// One plain playable's prepare visit (PrepareVisit's rules; plain playables have no hooks, so
// nothing is called out): a delay runs down under a playing parent, the local time moves by
// the base rule while the playable plays, the play state is recorded as notified and the
// connection mark is taken. Returns what the playable's children start from.
inline PassOrderState VisitPlainPlayable(PlayableTimeState& playable, int32_t parentState, int32_t state, double delta, float parentSpeed,
                                         float effectiveSpeed, bool& changed)
{
    if (playable.delay > 0.0 && parentState == kPlayablePlaying) [[unlikely]]
    {
        const double remaining = playable.delay - delta * parentSpeed;
        if (remaining > 0.0)
        {
            playable.delay = remaining;
            delta = 0.0;
        }
        else
        {
            playable.playState = kPlayablePlaying;
            playable.delay = 0.0;
            delta = -remaining / parentSpeed;
            state = kPlayablePlaying;
        }
    }
    if (playable.flags & kPlayableConnectionsChanged) [[unlikely]]
    {
        changed = true;
        playable.flags &= ~kPlayableConnectionsChanged;
    }
    if (state == kPlayablePlaying && parentState != kPlayableDelayed && !(playable.delay > 0.0))
        playable.AdvanceByRule(delta * effectiveSpeed);
    playable.lastNotifiedPlayState = state;
    return PassOrderState{delta, effectiveSpeed, state};
}

// What a common visit compares a record's words with under one parent state (see
// VisitCommonPlainPlayable), made when the parent's state is taken up: the delay, the checked
// flags and the play state; the wrap mode and the notified state are compared as one word.
// Under a parent that does not play the flags it expects are a value the checked flags never
// take, so the parent's state is tested with the record and not once more per visit.
constexpr uint32_t kCommonCheckedFlags = kPlayableTimeSet | kPlayableConnectionsChanged | kPlayableWrapped | kPlayableReachedDuration | kPlayableTimeAdvanced;
struct CommonVisitKey
{
#if defined(__SSE2__)
    __m128i words;
#else
    uint32_t flags;
#endif

    static CommonVisitKey Under(bool parentPlaying)
    {
#if defined(__SSE2__)
        // Taken from a table rather than built: a key is made at every entry that changes the
        // parent's state.
        alignas(16) static constexpr int32_t kKeys[2][4] = {{0, 0, -1, kPlayablePlaying}, {0, 0, int32_t(kPlayableTimeAdvanced), kPlayablePlaying}};
        return CommonVisitKey{_mm_load_si128(reinterpret_cast<const __m128i*>(kKeys[parentPlaying ? 1 : 0]))};
#else
        return CommonVisitKey{parentPlaying ? kPlayableTimeAdvanced : ~0u};
#endif
    }
    static CommonVisitKey Under(int32_t parentState) { return Under(parentState == kPlayablePlaying); }
};

// The common visit in one test: a playing playable without delay, time set or connection
// change, in the clamped mode and short of its duration, that played in its last visit too,
// under a playing parent. Then the visit comes down to advancing the time: the advanced mark
// and the notified playing state are already there. Anything else takes VisitPlainPlayable
// (which gives the same result for the common case too).
__attribute__((always_inline)) inline bool VisitCommonPlainPlayable(PlayableTimeState& playable, double step, CommonVisitKey key)
{
    static_assert(offsetof(PlayableTimeState, lastNotifiedPlayState) == offsetof(PlayableTimeState, extrapolationMode) + sizeof(int32_t));
    static_assert(offsetof(PlayableTimeState, flags) == offsetof(PlayableTimeState, delay) + sizeof(double));
    static_assert(offsetof(PlayableTimeState, playState) == offsetof(PlayableTimeState, flags) + sizeof(uint32_t));
    constexpr PlayableTimeState kCommon{};
    constexpr uint64_t kCommonModeAndNotified = uint64_t(uint32_t(kPlayablePlaying)) << 32 | uint32_t(kCommon.extrapolationMode);
    uint64_t modeAndNotified;
    std::memcpy(&modeAndNotified, &playable.extrapolationMode, sizeof(modeAndNotified));
    // No delay means a delay of exactly +0, what a delay running out, Play and Pause leave (any
    // other value takes the full rule). The wrap marks are clear in the clamped mode (the rule
    // clears them each frame); the marks the rule neither reads nor changes here (the end
    // reached, the graph notifications, destruction pending) may be anything.
#if defined(__SSE2__)
    const __m128i mask = _mm_set_epi32(-1, int32_t(kCommonCheckedFlags), -1, -1);
    const __m128i words = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&playable.delay)), mask);
    const bool common = _mm_movemask_epi8(_mm_cmpeq_epi32(words, key.words)) == 0xFFFF;
#else
    uint64_t delayBits;
    std::memcpy(&delayBits, &playable.delay, sizeof(delayBits));
    const bool common = delayBits == 0 && (playable.flags & kCommonCheckedFlags) == key.flags && playable.playState == kPlayablePlaying;
#endif
    const double time = playable.localTime;
    const double advanced = time + step;
    // Short of the duration means neither the clamp nor the end flag (a NaN on either side
    // fails the test and takes the full rule).
    if (!common || modeAndNotified != kCommonModeAndNotified || !(playable.duration - advanced > 1e-30)) [[unlikely]]
        return false;
    // The previous time is copied as a word: two adjacent double stores are otherwise packed
    // into one, which costs two more instructions than it saves.
    uint64_t timeBits;
    std::memcpy(&timeBits, &playable.localTime, sizeof(timeBits));
    std::memcpy(&playable.previousLocalTime, &timeBits, sizeof(timeBits));
    playable.localTime = advanced;
    return true;
}

// The child's effective speed: the float product of its parent's and its own, kept widened.
inline double ChildSpeed(double parentSpeed, const PlayableTimeState& playable) { return float(parentSpeed * playable.speed); }

// Any other visit of an ordered playable under its parent's state: out of line, so the pass's
// loop keeps only the common visit and its state in registers.
__attribute__((noinline, cold)) PassOrderState VisitUncommonPlainPlayable(PlayableTimeState& playable, int32_t parentState, double delta,
                                                                          double parentSpeed, bool& changed)
{
    return VisitPlainPlayable(playable, parentState, ComputeEffectivePlayState(parentState, playable), delta, float(parentSpeed),
                              float(ChildSpeed(parentSpeed, playable)), changed);
}
} // namespace

void PlayableGraph::NotePrepareHints(const PlayableOutput& output)
{
    // The output's lines, the first two lines of its order's items, its states and the
    // source's record (the records after it mostly follow it in the graph's table, where the
    // hardware's stream takes them, as it takes the rest of the items).
    static_assert(sizeof(PlayableOutput) <= 4 * 64, "the output's lines are noted");
    const char* lines = reinterpret_cast<const char*>(&output);
    for (int i = 0; i < 4; ++i)
        m_PrepareHints[i] = lines + 64 * i;
    m_PrepareHints[4] = output.m_PassOrderItems.data();
    m_PrepareHints[5] = output.m_PassOrderItems.size() > 8 ? output.m_PassOrderItems.data() + 8 : nullptr;
    m_PrepareHints[6] = output.m_PassOrderStates.data();
    m_PrepareHints[7] = output.m_PassOrderItems.empty() ? nullptr : reinterpret_cast<const void*>(output.m_PassOrderItems[0] & ~uintptr_t(kPassOrderMarks));
}

bool PlayableGraph::PrepareOutputInOrder(PlayableOutput& output, Playable& source, const EvaluationFrame& frame, bool& subtreeChanged)
{
    const uint32_t version = m_TopologyVersion.load(std::memory_order_relaxed);
    if (output.m_PassOrderVersion != version || output.m_PassOrderSource != &source)
    {
        dynamic_array<PassOrderEntry> entries(kMemTempAlloc);
        uint32_t slots = 1;
        output.m_PassOrderPlain = AppendPassOrder(entries, &source, -1, 4 * size_t(m_PlayableCount) + 16, 0, slots);
        if (output.m_PassOrderPlain)
        {
            MarkPassOrder(entries, output.m_PassOrderItems);
            // Slot 0 is the one a jump names for a state nobody takes up again (and the
            // source's, without children); it is never read.
            output.m_PassOrderStates.resize_initialized(slots, PassOrderState{0.0, 0.0, 0});
            output.m_PassOrderSourceSlot = entries[0].slot;
        }
        else
            output.m_PassOrderItems.clear();
        output.m_PassOrderVersion = version;
        output.m_PassOrderSource = &source;
        output.m_PassOrderSourceHandle = output.m_Source;
        output.m_PassOrderSourceLocal = source.GetGraph() == this;
        if (&output == m_Outputs.begin()->owner)
            NotePrepareHints(output);
    }
    if (!output.m_PassOrderPlain)
        return false;
    subtreeChanged = RunPassOrder(output, frame);
    return true;
}

inline bool PlayableGraph::IsPassOrderCurrent(const PlayableOutput& output) const
{
    // While the output's plain order is current and its source handle is the one it was made
    // for, the order stands for the source. A source in this graph cannot go without changing
    // the topology; one in another graph is checked through its handle.
    return output.m_PassOrderPlain && output.m_PassOrderVersion == m_TopologyVersion.load(std::memory_order_relaxed) &&
           output.m_Source == output.m_PassOrderSourceHandle && (output.m_PassOrderSourceLocal || output.m_Source.IsValid());
}

__attribute__((always_inline)) inline bool PlayableGraph::RunPassOrder(PlayableOutput& output, const EvaluationFrame& frame)
{
    // The prepare visit's rules for plain playables (PrepareVisit: no script, no hooks, the
    // base time rule) over the items, in locals: each entry starts from the state its parent's
    // visit left, carried along while the parent stays; a playable already visited this frame
    // skips its subtree. Plain playables never read the effective weight or the parents'
    // delay (only script frame information carries them), so the pass reads neither the ports
    // nor those values.
    const uintptr_t* items = output.m_PassOrderItems.data();
    PassOrderState* states = output.m_PassOrderStates.data();
    const uint64_t frameCounter = frame.frameCounter;
    bool changed = false;
    // The source starts from the frame (the frame's root local time is the caller's copy,
    // which plain playables never read).
    PlayableTimeState& root = *reinterpret_cast<PlayableTimeState*>(items[0] & ~uintptr_t(kPassOrderMarks));
    if (root.lastVisitedFrame == frameCounter)
        return false;
    root.lastVisitedFrame = frameCounter;
    // The parent's state, in registers while the pass runs (the slots hold it in memory for
    // the entries that start from it again).
    double delta = frame.deltaTime;
    double speed = float(root.speed);
    int32_t state = kPlayablePlaying;
    if (!VisitCommonPlainPlayable(root, delta * speed,
                                  CommonVisitKey::Under(frame.effectiveParentPlayState == kPlayablePlaying && frame.effectivePlayState == kPlayablePlaying)))
    {
        const PassOrderState visited = VisitPlainPlayable(root, frame.effectiveParentPlayState, ComputeEffectivePlayState(frame.effectivePlayState, root),
                                                          frame.deltaTime, 1.0f, float(speed), changed);
        delta = visited.deltaTime;
        state = int32_t(visited.effectivePlayState);
    }
    CommonVisitKey key = CommonVisitKey::Under(state);
    // Field by field, from the registers (see PassOrderState).
    const auto keep = [&](PassOrderState& slot) {
        slot.deltaTime = delta;
        slot.effectiveSpeed = speed;
        slot.effectivePlayState = state;
    };
    keep(states[output.m_PassOrderSourceSlot]);
    const auto resume = [&](const PassOrderState& slot) {
        delta = slot.deltaTime;
        speed = slot.effectiveSpeed;
        state = int32_t(slot.effectivePlayState);
        key = CommonVisitKey::Under(state);
    };
    for (const uintptr_t* at = items + 1;;)
    {
        const uintptr_t item = *at;
        if ((item & kPassOrderMarks) == 0) [[likely]]
        {
            ++at;
            PlayableTimeState& playable = *reinterpret_cast<PlayableTimeState*>(item);
            if (playable.lastVisitedFrame == frameCounter)
                continue;
            playable.lastVisitedFrame = frameCounter;
            if (!VisitCommonPlainPlayable(playable, delta * ChildSpeed(speed, playable), key)) [[unlikely]]
                VisitUncommonPlainPlayable(playable, state, delta, speed, changed);
            continue;
        }
        if (item == kPassOrderEnd)
            break;
        PassOrderJump jump;
        std::memcpy(&jump, at + 1, sizeof(jump));
        PlayableTimeState& playable = *reinterpret_cast<PlayableTimeState*>(item & ~uintptr_t(kPassOrderMarks));
        if (item & kPassOrderResume)
            resume(states[jump.resumeSlot]);
        if (playable.lastVisitedFrame == frameCounter)
        {
            at = items + jump.subtreeEnd;
            continue;
        }
        at += 2;
        playable.lastVisitedFrame = frameCounter;
        const double childSpeed = ChildSpeed(speed, playable);
        if (item & kPassOrderHasChildren)
        {
            if (VisitCommonPlainPlayable(playable, delta * childSpeed, key)) [[likely]]
            {
                speed = childSpeed;
                state = kPlayablePlaying;
                key = CommonVisitKey::Under(true);
            }
            else
            {
                const PassOrderState visited = VisitUncommonPlainPlayable(playable, state, delta, speed, changed);
                delta = visited.deltaTime;
                speed = visited.effectiveSpeed;
                state = int32_t(visited.effectivePlayState);
                key = CommonVisitKey::Under(state);
            }
            if (jump.slot != 0)
                keep(states[jump.slot]);
            continue;
        }
        if (!VisitCommonPlainPlayable(playable, delta * childSpeed, key)) [[unlikely]]
            VisitUncommonPlainPlayable(playable, state, delta, speed, changed);
    }
    return changed;
}

__attribute__((always_inline)) inline void PlayableGraph::PrepareOutput(PlayableOutput& output, const EvaluationFrame& frame)
{
    // A prepare pass over a current plain order: the order's first record says whether the
    // source's destruction is pending. A plain playable is always job-safe, so that walk never
    // clears the graph's job flag.
    if (frame.evaluationType == kEvaluationPrepare && IsPassOrderCurrent(output))
    {
        output.PrepareFrameHook(frame);
        if (!reinterpret_cast<const PlayableTimeState*>(output.m_PassOrderItems[0] & ~uintptr_t(kPassOrderMarks))->HasFlag(kPlayableDestroyPending) && RunPassOrder(output, frame))
            output.SetSourceChanged(true);
        return;
    }
    PrepareOutputFromSource(output, frame);
}

void PlayableGraph::PrepareOutputFromSource(PlayableOutput& output, const EvaluationFrame& frame)
{
    Playable* source = output.GetSourcePlayable();
    output.PrepareFrameHook(frame);
    if (source == nullptr)
        return;
    // Other plain trees in the prepare pass take the order once it is made.
    bool changed = false;
    if (frame.evaluationType == kEvaluationPrepare && PrepareOutputInOrder(output, *source, frame, changed))
    {
        if (changed)
            output.SetSourceChanged(true);
        return;
    }
    EvaluationFrame copy = frame;
    PassVisitor visitor{&PrepareVisitor, 1};
    TraversalVisit root{&copy, source, nullptr, 0, 0, copy.deltaTime, 1.0f, false};
    TraverseWith<&PrepareVisitor>(visitor, root);
    if (visitor.jobSafe == 0 && frame.threaded)
        DisableJobPreparation();
    if (root.subtreeChanged)
        output.SetSourceChanged(true);
}

EvaluationFrame PlayableGraph::MakeFrame(int32_t type, int64_t clock, int32_t sampleRate, bool threaded, double delta)
{
    const bool stopping = type == kEvaluationStop || type == kEvaluationDestroy;
    return EvaluationFrame{0, delta, 0.0, 1.0f, clock, sampleRate, nullptr, 1.0f, 1.0f, 0.0, 1.0f, kPlayablePlaying,
                           1.0f, stopping ? kPlayablePaused : kPlayablePlaying, type, threaded ? 1 : 0};
}

void PlayableGraph::RunPass(int32_t type, int64_t clock, int32_t sampleRate, bool threaded, double delta)
{
    EvaluationFrame frame = MakeFrame(type, clock, sampleRate, threaded, delta);
    RunFramePass(frame);
}

void PlayableGraph::RunFramePass(EvaluationFrame& frame)
{
    if (m_Evaluating)
    {
        ErrorString("A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    m_Evaluating = 1;
    frame.frameCounter = m_FrameCounter;
    m_LastDeltaTime = frame.deltaTime;
    if (m_Outputs.empty())
        WarningString("PlayableGraph being evaluated with no outputs. Playables will not be updated");
    for (IntrusiveListNode<PlayableOutput>* n = m_Outputs.begin(); n != m_Outputs.end(); n = n->next)
        PrepareOutput(*n->owner, frame);
    m_Evaluating = 0;
}

void PlayableGraph::Evaluate(double delta)
{
    if (m_Evaluating)
    {
        ErrorString("A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    ++m_FrameCounter;
    RunPass(kEvaluationEvaluate, 0, 0, false, delta);

    struct Entry
    {
        PlayableOutputCallback callback;
        PlayableOutput* output;
    };
    dynamic_array<Entry> phases[kPlayableUpdatePhaseCount];
    dynamic_array<PhaseCallback> pairs(kMemTempAlloc);
    for (IntrusiveListNode<PlayableOutput>* n = m_Outputs.begin(); n != m_Outputs.end(); n = n->next)
    {
        pairs.clear();
        n->owner->GetPhaseCallbacks(pairs);
        for (const PhaseCallback& pair : pairs)
            if (pair.phase < uint32_t(kPlayableUpdatePhaseCount))
                phases[pair.phase].push_back(Entry{pair.callback, n->owner});
    }
    dynamic_array<PlayableOutput*> gathered(kMemTempAlloc);
    for (uint32_t phase = 0; phase < uint32_t(kPlayableUpdatePhaseCount); ++phase)
    {
        dynamic_array<Entry>& entries = phases[phase];
        for (size_t i = 0; i < entries.size(); ++i)
        {
            PlayableOutputCallback callback = entries[i].callback;
            if (callback == nullptr)
                continue;
            gathered.clear();
            for (size_t j = i; j < entries.size(); ++j)
                if (entries[j].callback == callback)
                {
                    gathered.push_back(entries[j].output);
                    entries[j].callback = nullptr;
                }
            callback(gathered.data(), gathered.size(), phase);
        }
    }
    SetFlag(kGraphEvaluationRequested, false);
    FlushPendingDestroys();
    ++m_FrameCounter;
}
