/*
 * Keeps a playable's ports, local time and script instance consistent with the graph around it. A
 * connection is stored twice, in the parent's input port and the child's output port:
 * ConnectPlayables and Disconnect edit both sides, while ConnectInput, SetOutputConnection,
 * DisconnectInput and DisconnectOutput edit one. Changes to connections raise a flag and mark the
 * graph's topology, and input changes also move the version number that nodes compare. Time and
 * flags are reached through m_State, wherever the record currently lives. The destructor sends no
 * script callbacks, so ReleaseResources has to run before it.
 */
#include "animation/playables/Playable.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory_resource>
#include <vector>

#include "animation/legacy/AnimatedPropertyEvaluator.h"
#include "animation/playables/PlayableGraph.h"
#include "animation/playables/PlayableGraphManager.h"
#include "core/logging/Log.h"
#include "objects/modules/ModuleInterfaces.h"

Playable::Playable(PlayableScriptClass managedClass, int32_t playableType)
    : m_Ports(AcquirePortStorage(0))
    , m_State(&m_OwnState)
    , m_PlayableType(playableType)
{
    m_GraphLink.owner = this;
    m_Ports->outputs.push_back(PlayablePort{0.0f, nullptr});
    if (managedClass != nullptr)
    {
        m_ScriptInstance = GetPlayableScriptBridge().CreateInstance(managedClass);
        // Without a manager the index stays 0, which means not looked up yet, and ScriptCallbacks
        // tries again on first use.
        if (PlayableGraphManager* manager = GetPlayableGraphManager())
            m_ScriptCallbackSetIndex = manager->GetScriptCallbackSetIndex(managedClass);
    }
}

Playable::~Playable()
{
    // Peers are not visited here, so connections must have been undone beforehand or they would
    // keep pointing at this playable.
    ReleasePortStorage(m_Ports);
    m_Ports = nullptr;
    if (m_HandleNode != nullptr)
        ReleaseHandleNode(kPlayableHandleNodes, m_HandleNode);
    m_HandleNode = nullptr;
    // A playable that is still in a graph gives its time record back to that graph before it
    // leaves the list.
    if (m_Graph != nullptr)
        m_Graph->ReleaseTimeState(*this);
    m_GraphLink.RemoveFromList();
}

PlayableHandle Playable::Handle() { return MakeHandle(kPlayableHandleNodes, m_HandleNode, this); }

void Playable::MarkConnectionsChanged()
{
    m_State->flags |= kPlayableConnectionsChanged;
    if (m_Graph != nullptr)
        m_Graph->MarkTopologyChanged();
}

namespace
{
// Resizes one side of the ports. Ports dropped by shrinking are disconnected from their
// peers first (without messages): a peer keeping a pointer to this playable would read freed
// memory once it is destroyed.
bool SetPlayablePortCount(Playable& self, dynamic_array<PlayablePort>& ports, int32_t count, bool inputs, const char* negativeMessage)
{
    if (count < 0)
    {
        GetPlayableScriptBridge().RaiseArgumentException(negativeMessage);
        return false;
    }
    // Shrinking from 4 ports to 2 visits ports 2 and 3; growing starts past the end and visits
    // none.
    for (size_t i = size_t(count); i < ports.size(); ++i)
    {
        Playable* peer = ports[i].peer;
        if (!IsPlayablePeer(peer))
            continue;
        // The peer's port that points back here, on its opposite side.
        const int32_t peerCount = inputs ? peer->GetOutputCount() : peer->GetInputCount();
        // One back port is cleared for each dropped port, so two connections between the same pair
        // are undone one at a time.
        for (int32_t j = 0; j < peerCount; ++j)
        {
            const PlayablePort& back = inputs ? peer->GetOutput(j) : peer->GetInput(j);
            if (back.peer == &self)
            {
                PlayablePort& writable = const_cast<PlayablePort&>(back);
                writable.peer = nullptr;
                writable.weight = 1.0f;
                peer->SetFlag(kPlayableConnectionsChanged, true);
                // Dropping an output here empties an input of the peer, so the peer's inputs
                // version must move. Dropping an input only touches the peer's outputs, which have
                // no version.
                if (!inputs)
                    peer->MarkInputsChanged();
                break;
            }
        }
    }
    if (ports.capacity() < size_t(count))
        ports.reserve(size_t(count));
    const size_t old = ports.size();
    ports.resize_uninitialized(size_t(count));
    // The resize leaves new ports uninitialized, so they are filled here before anything can read
    // a stray peer. After shrinking, the old size is above the count and the loop does nothing.
    for (size_t i = old; i < size_t(count); ++i)
        ports[i] = PlayablePort{0.0f, nullptr};
    return old != size_t(count);
}
} // namespace

void Playable::SetInputCount(int32_t count)
{
    // The version moves even if the count turns out to be refused or unchanged; the cost is only
    // one needless comparison miss in nodes that cache their inputs.
    MarkInputsChanged();
    if (SetPlayablePortCount(*this, m_Ports->inputs, count, true, "Playable Input Count cannot be a negative number."))
        MarkConnectionsChanged();
}

void Playable::SetOutputCount(int32_t count)
{
    if (SetPlayablePortCount(*this, m_Ports->outputs, count, false, "Playable Output Count cannot be a negative number."))
        MarkConnectionsChanged();
}

namespace
{
// Set once by the first non-finite port weight and never cleared; written on the main thread,
// read by the evaluation jobs too.
std::atomic<bool> gNonFiniteInputWeight{false};
} // namespace

bool AnyNonFiniteInputWeight() { return gNonFiniteInputWeight.load(std::memory_order_relaxed); }

void Playable::SetInputWeight(int32_t index, float weight)
{
    // A refused weight leaves the port and the version untouched. NaN is not below zero, so it
    // gets past this test, as positive infinity does, and is caught by the next one.
    if (weight < 0.0f || index < 0 || index >= GetInputCount())
        return;
    if (!std::isfinite(weight))
        gNonFiniteInputWeight.store(true, std::memory_order_relaxed);
    m_Ports->inputs[index].weight = weight;
    // Only the inputs version moves: a weight does not alter the topology, so the graph is not
    // marked.
    MarkInputsChanged();
}

float Playable::GetInputWeight(int32_t index) const
{
    // The setter refuses negative weights, so -1 cannot be mistaken for a weight it stored.
    if (index < 0 || index >= GetInputCount())
        return -1.0f;
    return m_Ports->inputs[index].weight;
}

const ScriptCallbackSet& Playable::ScriptCallbacks()
{
    PlayableGraphManager* manager = GetPlayableGraphManager();
    // Index 0 means not looked up yet, so the lookup happens here on first need, from the class of
    // the live instance.
    if (m_ScriptCallbackSetIndex == 0 && m_ScriptInstance != nullptr && manager != nullptr)
        m_ScriptCallbackSetIndex = manager->GetScriptCallbackSetIndex(GetPlayableScriptBridge().GetInstanceClass(m_ScriptInstance));
    // Every method in this set is null, so CallScript returns quietly when there is no manager.
    static const ScriptCallbackSet kNoCallbacks = {};
    return manager != nullptr ? manager->GetScriptCallbackSet(m_ScriptCallbackSetIndex) : kNoCallbacks;
}

void Playable::CallScript(ScriptCallback callback, const ScriptFrameInfo* info, void* playerData)
{
    if (m_ScriptInstance == nullptr)
        return;
    PlayableScriptMethod method = ScriptCallbacks().methods[callback];
    if (method == nullptr)
        return;
    GetPlayableScriptBridge().Invoke(method, m_ScriptInstance, Handle(), info, playerData);
}

// Packs the frame's state into bits for the script: 1 for an explicit evaluation, 2 when the time
// did not advance, 4 when it wrapped, 8 when it reached the duration. An explicit evaluation after
// SetTime gives 1 + 2 = 3, because the time rule keeps a set time and clears the advanced flag.
ScriptFrameInfo Playable::MakeScriptFrameInfo(const EvaluationFrame& frame, double deltaTime) const
{
    int32_t flags = 0;
    if (frame.evaluationType == kEvaluationEvaluate)
        flags |= 1;
    if (!HasFlag(kPlayableTimeAdvanced))
        flags |= 2;
    if (HasFlag(kPlayableWrapped))
        flags |= 4;
    if (HasFlag(kPlayableReachedDuration))
        flags |= 8;
    return ScriptFrameInfo{frame.frameCounter, deltaTime, frame.weight, frame.effectiveWeight, frame.effectiveParentDelay,
                           frame.effectiveParentSpeed, frame.effectiveSpeed, flags};
}

void Playable::PrepareData(TraversalVisit& visit)
{
    if (m_ScriptInstance == nullptr)
        return;
    ScriptFrameInfo info = MakeScriptFrameInfo(*visit.frame, visit.deltaTime);
    CallScript(kScriptPrepareData, &info);
}

void Playable::PrepareFrame(TraversalVisit& visit)
{
    if (m_ScriptInstance == nullptr)
        return;
    // Called for its side effect: it resolves the callback set index that the tests below depend
    // on.
    ScriptCallbacks();
    // A class without callbacks (-1) still has its animated fields written.
    if (m_ScriptCallbackSetIndex == 0)
        return;
    // The animated fields are written before the prepare callback, so the script already sees
    // their values for the current local time.
    if (m_AnimationBinding != nullptr)
        if (void* object = GetPlayableScriptBridge().GetInstanceObject(m_ScriptInstance))
            m_AnimationBinding->Evaluate(object, float(GetTime()));
    if (m_ScriptCallbackSetIndex < 0)
        return;
    ScriptFrameInfo info = MakeScriptFrameInfo(*visit.frame, visit.deltaTime);
    CallScript(kScriptPrepareFrame, &info);
}

void Playable::ProcessFrame(const EvaluationFrame& frame, void* playerData)
{
    if (m_ScriptInstance == nullptr)
        return;
    // The delta comes from the frame itself here, while the two prepare methods take it from the
    // visit.
    ScriptFrameInfo info = MakeScriptFrameInfo(frame, frame.deltaTime);
    CallScript(kScriptProcessFrame, &info, playerData);
}

void Playable::SetTime(double time)
{
    // Only the first set since the last advance records the previous time. From 1.0, SetTime(2.0)
    // then SetTime(3.0) leaves previous 1.0 and local 3.0; without the test, previous would become
    // 2.0.
    if (!HasFlag(kPlayableTimeSet))
        m_State->previousLocalTime = m_State->localTime;
    m_State->localTime = time;
    m_State->flags |= kPlayableTimeSet;
    // Each input receives the same time, and its own propagate flag decides whether it passes that
    // further down.
    if (HasFlag(kPlayableSetTimePropagates))
        for (int32_t i = 0; i < GetInputCount(); ++i)
            if (IsPlayablePeer(m_Ports->inputs[i].peer))
                m_Ports->inputs[i].peer->SetTime(time);
}

void Playable::NotifyInputs(void* first, void* second)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (IsPlayablePeer(m_Ports->inputs[i].peer))
            m_Ports->inputs[i].peer->NotifyInputs(first, second);
}

PlayableScriptClass Playable::GetManagedType() const
{
    // A playable without a script instance reports the core playable class, so IsManagedType still
    // has something to compare with.
    if (m_ScriptInstance != nullptr)
        return GetPlayableScriptBridge().GetInstanceClass(m_ScriptInstance);
    return GetPlayableScriptBridge().GetCoreClass(kPlayableCoreClassPlayable);
}

void Playable::NotifyGraphStart()
{
    if (HasFlag(kPlayableGraphStartNotified))
        return;
    CallScript(kScriptOnGraphStart, nullptr);
    m_State->flags |= kPlayableGraphStartNotified;
    // Clearing the stop flag arms the next stop notification, and a restart also forgets that the
    // end was reached.
    m_State->flags &= ~(kPlayableGraphStopNotified | kPlayableReachedEnd);
}

void Playable::NotifyGraphStop()
{
    // A stop is sent only to a playable that was told of a start, and only once until it starts
    // again.
    if (!HasFlag(kPlayableGraphStartNotified) || HasFlag(kPlayableGraphStopNotified))
        return;
    CallScript(kScriptOnGraphStop, nullptr);
    m_State->flags &= ~kPlayableGraphStartNotified;
    m_State->flags |= kPlayableGraphStopNotified;
}

void Playable::ReleaseResources()
{
    // Both callbacks need the script instance, so they come before it is released. A second call
    // finds neither instance nor binding and sends nothing.
    NotifyGraphStop();
    CallScript(kScriptOnPlayableDestroy, nullptr);
    // Only the animation module makes bindings, so it is there to free them.
    if (m_AnimationBinding != nullptr)
    {
        if (IAnimation* animation = GetIAnimation())
            animation->DestroyAnimatedPropertyEvaluator(&m_AnimationBinding);
        m_AnimationBinding = nullptr;
    }
    if (m_ScriptInstance != nullptr)
    {
        GetPlayableScriptBridge().ReleaseInstance(m_ScriptInstance);
        m_ScriptInstance = nullptr;
        m_ScriptCallbackSetIndex = 0;
        // Raising the version lets a handle taken before the release be told apart from the node
        // as it is now.
        if (m_HandleNode != nullptr)
            ++m_HandleNode->version;
    }
}

double WrapLocalTime(int32_t mode, double time, double delta, double duration)
{
    const double s = time + delta;
    if (mode == 1)
    {
        // With duration 2, time 1.75 and delta 0.5, the sum 2.25 wraps to 0.25. A duration of
        // almost zero gives 0, since fmod by zero would yield NaN.
        if (s >= duration)
            return std::fabs(duration) <= 1e-6 ? 0.0 : std::fmod(s, duration);
        return s;
    }
    // The same sum of 2.25 stops at 2. Other modes return it unchanged; clamping for mode 2 is
    // done in AdvanceByRule, which does not come here.
    if (mode == 0)
        return s < duration ? s : duration;
    return s;
}

void Playable::AdvanceLocalTime(double delta) { AdvanceTimeByRule(delta); }

void PlayableTimeState::AdvanceWrapped(double delta)
{
    localTime = WrapLocalTime(extrapolationMode, localTime, delta, duration);
    // AdvanceByRule has just stored the old time as previous, so landing at or before it means the
    // end was crossed. Equality counts because a delta of one whole duration returns to the same
    // time: 0.5 + 2 wraps to 0.5. In mode 0 the exact comparison works because the clamp returns
    // the duration itself.
    if (extrapolationMode == 1 && localTime <= previousLocalTime)
        flags |= kPlayableWrapped;
    else if (extrapolationMode == 0 && localTime == duration)
        flags |= kPlayableReachedDuration;
}

void Playable::Play()
{
    m_State->playState = kPlayablePlaying;
    // A remaining delay would make GetPlayState report delayed and hide the state just set, so it
    // is dropped, as Pause does too.
    m_State->delay = 0.0;
}

void Playable::Pause()
{
    m_State->playState = kPlayablePaused;
    m_State->delay = 0.0;
}

bool Playable::ConnectInput(Playable* playable, int32_t index)
{
    dynamic_array<PlayablePort>& inputs = m_Ports->inputs;
    if (index == -1)
    {
        // Growing may replace the storage, which would leave the inputs reference stale, so the
        // push goes through m_Ports.
        if (inputs.size() + 1 >= inputs.capacity())
            m_Ports = GrowPortStorage(m_Ports);
        m_Ports->inputs.push_back(PlayablePort{1.0f, playable});
    }
    else if (index >= 0 && index < GetInputCount())
    {
        if (inputs[index].peer == kReservedPlayablePeer)
            return false;
        // An existing port keeps its weight, whereas an appended one starts at 1.
        inputs[index].peer = playable;
    }
    else
        return false;
    MarkInputsChanged();
    MarkConnectionsChanged();
    return true;
}

bool Playable::SetOutputConnection(Playable* peer, int32_t index)
{
    if (index == -1)
        index = 0;
    if (index < 0 || index >= GetOutputCount())
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    PlayablePort& port = m_Ports->outputs[index];
    // A port that holds a real peer must be disconnected first, but one holding the reserved value
    // may be taken over.
    if (port.peer != nullptr && port.peer != kReservedPlayablePeer)
    {
        ErrorStringMsg("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first", index);
        return false;
    }
    port.peer = peer;
    MarkConnectionsChanged();
    return true;
}

void Playable::DisconnectInput(int32_t index)
{
    // The unsigned cast covers both ends in one test: -1 becomes 4294967295 and fails like an
    // index past the end.
    if (uint32_t(index) >= uint32_t(GetInputCount()))
    {
        ErrorStringMsg("Attempt to disconnect invalid input (%d)", index);
        return;
    }
    m_Ports->inputs[index] = PlayablePort{1.0f, nullptr};
    MarkInputsChanged();
    MarkConnectionsChanged();
}

void Playable::DisconnectOutput(int32_t index)
{
    if (uint32_t(index) >= uint32_t(GetOutputCount()))
    {
        ErrorStringMsg("Attempt to disconnect invalid output (%d)", index);
        return;
    }
    m_Ports->outputs[index] = PlayablePort{1.0f, nullptr};
    MarkConnectionsChanged();
}

void Playable::Disconnect(int32_t inputIndex)
{
    if (uint32_t(inputIndex) >= uint32_t(GetInputCount()))
    {
        ErrorStringMsg("Attempt to disconnect invalid input (%d)", inputIndex);
        return;
    }
    // The peer is read before DisconnectInput clears the port, as it is needed to find the output
    // that points back.
    Playable* peer = m_Ports->inputs[inputIndex].peer;
    DisconnectInput(inputIndex);
    if (IsPlayablePeer(peer))
    {
        for (int32_t j = 0; j < peer->GetOutputCount(); ++j)
            if (peer->m_Ports->outputs[j].peer == this)
            {
                peer->DisconnectOutput(j);
                break;
            }
    }
    MarkConnectionsChanged();
}

void Playable::DisconnectAllInputs()
{
    // Ports are emptied but not removed, so the count holds still during the loop. Reserved ports
    // are not null and are emptied too.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (m_Ports->inputs[i].peer != nullptr)
            Disconnect(i);
}

void Playable::DisconnectAllOutputs()
{
    for (int32_t i = 0; i < GetOutputCount(); ++i)
    {
        Playable* peer = m_Ports->outputs[i].peer;
        if (!IsPlayablePeer(peer))
            continue;
        for (int32_t j = 0; j < peer->GetInputCount(); ++j)
            if (peer->m_Ports->inputs[j].peer == this)
            {
                // The peer's Disconnect clears its input and then the output here that points to
                // it, so both sides are undone by one call. Outputs holding the reserved value are
                // left as they are.
                peer->Disconnect(j);
                break;
            }
    }
}

// True when `other` is this playable or in its input subtree: connecting this playable as an
// input of `other` would then close a cycle.
bool Playable::IsAncestorOrSelf(const Playable* other) const
{
    // Every connection asks this (a state machine layer rearranges its ports at the end of each
    // transition): the walk's lists live in a buffer on the stack, and only a subtree too large
    // for it takes memory from the heap.
    std::byte buffer[1024];
    // Declared before the lists so that it outlives them. Two lists of 48 pointers at 8 bytes take
    // 768 of the 1024 bytes.
    std::pmr::monotonic_buffer_resource arena(buffer, sizeof(buffer));
    std::pmr::vector<const Playable*> pending(&arena);
    std::pmr::vector<const Playable*> seen(&arena);
    pending.reserve(48);
    seen.reserve(48);
    pending.push_back(this);
    while (!pending.empty())
    {
        const Playable* p = pending.back();
        pending.pop_back();
        if (p == other)
            return true;
        // An input shared by several parents is reached more than once but expanded only once,
        // which keeps the walk finite and short. The linear search suits the small subtrees
        // expected here.
        bool visited = false;
        for (const Playable* s : seen)
            visited = visited || s == p;
        if (visited)
            continue;
        seen.push_back(p);
        for (int32_t i = 0; i < p->GetInputCount(); ++i)
            if (IsPlayablePeer(p->m_Ports->inputs[i].peer))
                pending.push_back(p->m_Ports->inputs[i].peer);
    }
    return false;
}

bool ConnectPlayables(Playable* child, Playable* parent, int32_t childOutputPort, int32_t parentInputPort)
{
    // No parent means there is nothing to connect, which counts as success.
    if (parent == nullptr)
        return true;
    // The reserved value stands for no playable, so only the child's output is marked and there is
    // no input to fill or cycle to look for.
    if (parent == kReservedPlayablePeer)
        return child == nullptr || child->SetOutputConnection(kReservedPlayablePeer, childOutputPort);
    // The walk goes down from the child through its inputs. Finding the parent there, or the child
    // being its own parent, means the new link would close a loop.
    if (child != nullptr && child->IsAncestorOrSelf(parent))
    {
        ErrorString("Cannot connect playables: the connection would create a cycle");
        return false;
    }
    if (child != nullptr && !child->SetOutputConnection(parent, childOutputPort))
        return false;
    const bool connected = parent->ConnectInput(child, parentInputPort);
    // The child's side was written first, so a refusal by the parent must take it back, or the
    // child would point at a parent that does not know it. Port -1 meant port 0 there and must
    // mean the same here.
    if (!connected && child != nullptr)
        child->m_Ports->outputs[childOutputPort == -1 ? 0 : childOutputPort].peer = nullptr;
    return connected;
}
