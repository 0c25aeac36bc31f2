#pragma once
// The node of a playable graph: input ports (each a peer and a weight), output ports, a local
// time with its own speed, duration, delay and wrap rule, a play state, and optionally a
// managed script instance whose callbacks the graph's passes call.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "animation/playables/PlayableHandle.h"
#include "animation/playables/PlayablePortStorage.h"
#include "animation/playables/PlayableScripting.h"
#include "core/containers/IntrusiveList.h"

class AnimatedPropertyEvaluator;

class AnimationPlayable;
class PlayableGraph;
struct EvaluationFrame;
struct TraversalVisit;

enum PlayablePlayState : int32_t
{
    kPlayablePaused = 0,
    kPlayablePlaying = 1,
    kPlayableDelayed = 2,
};

enum PlayableFlag : uint32_t
{
    kPlayableDestroyPending = 1u << 0,
    kPlayableTimeSet = 1u << 1,
    kPlayableSetTimePropagates = 1u << 2,
    kPlayableGraphStartNotified = 1u << 3,
    kPlayableGraphStopNotified = 1u << 4,
    kPlayableReachedEnd = 1u << 5,
    kPlayableTimeAdvanced = 1u << 6,
    kPlayableConnectionsChanged = 1u << 7,
    kPlayableWrapped = 1u << 8,
    kPlayableReachedDuration = 1u << 9,
};

enum PlayableType : int32_t
{
    kAnimationPlayableType = 0,
    kAnyOutputPlayableType = 3,
};

// What the passes read and write of a playable every frame: its local time with its rule,
// its play state and the pass's bookkeeping. One cache line; a playable's record lives in its
// graph's time table (next to the records of the graph's other playables) once it joins the
// graph, and in the playable itself before that.
// The last 24 bytes are what the prepare pass tests of every playable before it takes its
// common visit: the wrap mode with the notified state, then the delay, the flags and the play
// state in one 16-byte span.
struct PlayableTimeState
{
    uint64_t lastVisitedFrame = ~uint64_t(0);
    double localTime = 0.0;
    double previousLocalTime = 0.0;
    double duration = DBL_MAX;
    double speed = 1.0;
    int32_t extrapolationMode = 2;
    int32_t lastNotifiedPlayState = -1;
    double delay = 0.0;
    uint32_t flags = kPlayableConnectionsChanged;
    int32_t playState = kPlayablePlaying;

    bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    // Delayed (2) while a delay remains, else the play state field.
    int32_t GetPlayState() const { return delay > 0.0 ? kPlayableDelayed : playState; }
    // The base time rule (what AdvanceLocalTime does unless overridden): a time set this frame
    // stays; otherwise the time moves by delta under the wrap mode, clamped at the duration in
    // mode 2. Inline for the prepare pass over plain playables.
    void AdvanceByRule(double delta)
    {
        // The flags are worked on in a local and stored once.
        uint32_t f = flags & ~(kPlayableWrapped | kPlayableReachedDuration);
        if (f & kPlayableTimeSet)
        {
            flags = f & ~(kPlayableTimeAdvanced | kPlayableTimeSet);
            return;
        }
        previousLocalTime = localTime;
        if (extrapolationMode == 2)
        {
            // Clamped at the duration; the end is reached within 1e-30 of it.
            const double s = localTime + delta;
            if (s < duration)
            {
                localTime = s;
                if (duration - s <= 1e-30)
                    f |= kPlayableReachedEnd;
            }
            else
            {
                localTime = duration;
                if (std::fabs(localTime - duration) <= 1e-30)
                    f |= kPlayableReachedEnd;
            }
        }
        else
        {
            flags = f;
            AdvanceWrapped(delta);
            f = flags;
        }
        flags = f | kPlayableTimeAdvanced;
    }
    // Modes 0 and 1 and the unbounded ones, with their end flags.
    void AdvanceWrapped(double delta);
};

class Playable
{
public:
    Playable(PlayableScriptClass managedClass, int32_t playableType);
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    PlayableHandle Handle();

    virtual bool CanPrepareOnWorker() const { return m_ScriptCallbackSetIndex == 0; }
    // The animation part of a playable that produces animation (the animation walks pass
    // through every other kind).
    virtual AnimationPlayable* GetAnimationPlayable() { return nullptr; }
    virtual void SetInputCount(int32_t count);
    virtual void SetOutputCount(int32_t count);
    virtual void SetInputWeight(int32_t index, float weight);
    virtual float GetInputWeight(int32_t index) const;
    virtual void PrepareData(TraversalVisit& visit);
    virtual void PrepareFrame(TraversalVisit& visit);
    virtual void SetTime(double time);
    virtual double GetTime() const { return m_State->localTime; }
    virtual void NotifyInputs(void* first, void* second);
    virtual void ProcessFrame(const EvaluationFrame& frame, void* playerData);
    virtual PlayableScriptClass GetManagedType() const;
    virtual bool IsManagedType(PlayableScriptClass klass) const { return klass == GetManagedType(); }
    virtual void OnPausedChanged(bool) {}
    virtual void OnPlayStateChanged(int32_t) {}
    virtual void ReleaseResources();
    virtual void AdvanceLocalTime(double delta);
    virtual bool ConnectInput(Playable* playable, int32_t index);
    virtual bool SetOutputConnection(Playable* peer, int32_t index);
    virtual void DisconnectInput(int32_t index);
    virtual void DisconnectOutput(int32_t index);

    void Play();
    void Pause();
    // Delayed (2) while a delay remains, else the play state field.
    int32_t GetPlayState() const { return m_State->GetPlayState(); }
    // Two-sided disconnect of one input port.
    void Disconnect(int32_t inputIndex);
    void DisconnectAllInputs();
    void DisconnectAllOutputs();

    int32_t GetInputCount() const { return int32_t(m_Ports->inputs.size()); }
    int32_t GetOutputCount() const { return int32_t(m_Ports->outputs.size()); }
    const PlayablePort& GetInput(int32_t index) const { return m_Ports->inputs[index]; }
    const PlayablePort& GetOutput(int32_t index) const { return m_Ports->outputs[index]; }
    const PlayablePortStorage& GetPorts() const { return *m_Ports; }

    double GetDelay() const { return m_State->delay; }
    void SetDelay(double delay) { m_State->delay = delay; }
    double GetSpeed() const { return m_State->speed; }
    void SetSpeed(double speed) { m_State->speed = speed; }
    double GetDuration() const { return m_State->duration; }
    void SetDuration(double duration) { m_State->duration = duration; }
    double GetPreviousTime() const { return m_State->previousLocalTime; }
    int32_t GetExtrapolationMode() const { return m_State->extrapolationMode; }
    void SetExtrapolationMode(int32_t mode) { m_State->extrapolationMode = mode; }
    uint32_t GetFlags() const { return m_State->flags; }
    bool HasFlag(uint32_t flag) const { return m_State->HasFlag(flag); }
    void SetFlag(uint32_t flag, bool on) { m_State->flags = on ? (m_State->flags | flag) : (m_State->flags & ~flag); }
    int32_t GetPlayableType() const { return m_PlayableType; }
    // A kind mark the animation playables set at construction (clip 1, controller 3, nodes a
    // controller builds 7) for whoever inspects a graph; playback never reads it.
    int32_t GetTag() const { return m_Tag; }
    void SetTag(int32_t tag) { m_Tag = tag; }
    // Taken anew by every change of the input ports (count, peer or weight), so a node that
    // keeps what it saw of them compares one number.
    uint32_t GetInputsVersion() const { return m_InputsVersion; }
    void MarkInputsChanged() { ++m_InputsVersion; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    int32_t GetLastNotifiedPlayState() const { return m_State->lastNotifiedPlayState; }
    int16_t GetScriptCallbackSetIndex() const { return m_ScriptCallbackSetIndex; }
    PlayableScriptInstance GetScriptInstance() const { return m_ScriptInstance; }
    // The curve evaluator the animation module made for the playable; the module frees it
    // when the playable is released.
    AnimatedPropertyEvaluator* GetAnimationBinding() const { return m_AnimationBinding; }
    void SetAnimationBinding(AnimatedPropertyEvaluator* binding) { m_AnimationBinding = binding; }
    HandleNode* GetHandleNode() const { return m_HandleNode; }

    // The ports, and the time record the passes read (see PlayableTimeState).
    PlayablePortStorage* m_Ports;
    PlayableTimeState* m_State;

    // Script calls of the passes; nothing without an instance or a method.
    void CallScript(ScriptCallback callback, const ScriptFrameInfo* info, void* playerData = nullptr);
    ScriptFrameInfo MakeScriptFrameInfo(const EvaluationFrame& frame, double deltaTime) const;
    // Graph start and stop notifications, each sent once per start.
    void NotifyGraphStart();
    void NotifyGraphStop();
    // The callback set, looked up on first need.
    const ScriptCallbackSet& ScriptCallbacks();
    // The base time rule (see PlayableTimeState::AdvanceByRule).
    void AdvanceTimeByRule(double delta) { m_State->AdvanceByRule(delta); }

private:
    friend class PlayableGraph;
    void MarkConnectionsChanged();
    bool IsAncestorOrSelf(const Playable* other) const;
    friend bool ConnectPlayables(Playable* child, Playable* parent, int32_t childOutputPort, int32_t parentInputPort);

    PlayableScriptInstance m_ScriptInstance = nullptr;
    int16_t m_ScriptCallbackSetIndex = 0;
    int32_t m_PlayableType;
    int32_t m_Tag = 0;
    uint32_t m_InputsVersion = 0;
    IntrusiveListNode<Playable> m_GraphLink;
    AnimatedPropertyEvaluator* m_AnimationBinding = nullptr;
    HandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph = nullptr;
    // The record until the playable joins a graph (and again if its graph lets it go first).
    // Last, so the fields the passes read of the playable itself share its first line.
    PlayableTimeState m_OwnState;
};

// The state a pass uses for a playable under a parent in the given effective state.
// Under a paused or playing parent a remaining delay makes it delayed; under a playing one a
// paused playable stays paused; otherwise it takes the parent's state.
inline int32_t ComputeEffectivePlayState(int32_t parentState, const PlayableTimeState& playable)
{
    if (playable.delay > 0.0)
        return parentState == kPlayablePaused || parentState == kPlayablePlaying ? kPlayableDelayed : parentState;
    return parentState == kPlayablePlaying && playable.playState == kPlayablePaused ? kPlayablePaused : parentState;
}
inline int32_t ComputeEffectivePlayState(int32_t parentState, const Playable& playable)
{
    return ComputeEffectivePlayState(parentState, *playable.m_State);
}
// Whether any input port was ever given a weight that is not finite (an infinite or
// undefined one): until then every port weight is finite, so a product of finite factors
// with a weight 0 is 0.
bool AnyNonFiniteInputWeight();
// SetInputWeight only when the port holds another weight (or does not exist, which the setter
// refuses): the per-frame loops of a mixer whose setter just stores the weight mostly write
// what is already there.
inline void UpdateInputWeight(Playable& playable, int32_t index, float weight)
{
    if (index < 0 || index >= playable.GetInputCount() || playable.GetInput(index).weight != weight)
        playable.SetInputWeight(index, weight);
}
// mode 0 clamps, 1 wraps, others are unbounded.
double WrapLocalTime(int32_t mode, double time, double delta, double duration);
// Connects the child's output port to the parent's input port (parent may be the reserved
// peer value). Refuses a connection that would close a cycle.
bool ConnectPlayables(Playable* child, Playable* parent, int32_t childOutputPort, int32_t parentInputPort);
