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
    virtual double GetTime() const { return m_LocalTime; }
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
    int32_t GetPlayState() const { return m_Delay > 0.0 ? kPlayableDelayed : m_PlayState; }
    // Two-sided disconnect of one input port.
    void Disconnect(int32_t inputIndex);
    void DisconnectAllInputs();
    void DisconnectAllOutputs();

    int32_t GetInputCount() const { return int32_t(m_Ports->inputs.size()); }
    int32_t GetOutputCount() const { return int32_t(m_Ports->outputs.size()); }
    const PlayablePort& GetInput(int32_t index) const { return m_Ports->inputs[index]; }
    const PlayablePort& GetOutput(int32_t index) const { return m_Ports->outputs[index]; }
    const PlayablePortStorage& GetPorts() const { return *m_Ports; }

    double GetDelay() const { return m_Delay; }
    void SetDelay(double delay) { m_Delay = delay; }
    double GetSpeed() const { return m_Speed; }
    void SetSpeed(double speed) { m_Speed = speed; }
    double GetDuration() const { return m_Duration; }
    void SetDuration(double duration) { m_Duration = duration; }
    double GetPreviousTime() const { return m_PreviousLocalTime; }
    int32_t GetExtrapolationMode() const { return m_ExtrapolationMode; }
    void SetExtrapolationMode(int32_t mode) { m_ExtrapolationMode = mode; }
    uint32_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    int32_t GetPlayableType() const { return m_PlayableType; }
    // A kind mark the animation playables set at construction (clip 1, controller 3, nodes a
    // controller builds 7) for whoever inspects a graph; playback never reads it.
    int32_t GetTag() const { return m_Tag; }
    void SetTag(int32_t tag) { m_Tag = tag; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    int32_t GetLastNotifiedPlayState() const { return m_LastNotifiedPlayState; }
    int16_t GetScriptCallbackSetIndex() const { return m_ScriptCallbackSetIndex; }
    PlayableScriptInstance GetScriptInstance() const { return m_ScriptInstance; }
    HandleNode* GetHandleNode() const { return m_HandleNode; }

    // The pass's bookkeeping (see PlayableGraph's passes). What every pass reads and writes
    // comes first, so a visit touches as few cache lines as it can.
    PlayablePortStorage* m_Ports;
    uint64_t m_LastVisitedFrame = ~uint64_t(0);
    double m_Delay = 0.0;
    int32_t m_PlayState = kPlayablePlaying;
    int32_t m_LastNotifiedPlayState = -1;

    // Script calls of the passes; nothing without an instance or a method.
    void CallScript(ScriptCallback callback, const ScriptFrameInfo* info, void* playerData = nullptr);
    ScriptFrameInfo MakeScriptFrameInfo(const EvaluationFrame& frame, double deltaTime) const;
    // Graph start and stop notifications, each sent once per start.
    void NotifyGraphStart();
    void NotifyGraphStop();
    // The callback set, looked up on first need.
    const ScriptCallbackSet& ScriptCallbacks();
    // The base time rule (what AdvanceLocalTime does unless overridden): a time set this frame
    // stays; otherwise the time moves by delta under the wrap mode, clamped at the duration in
    // mode 2. Inline for the prepare pass over plain playables.
    void AdvanceTimeByRule(double delta)
    {
        m_Flags &= ~(kPlayableWrapped | kPlayableReachedDuration);
        if (!HasFlag(kPlayableTimeSet))
        {
            m_PreviousLocalTime = m_LocalTime;
            if (m_ExtrapolationMode == 2)
            {
                const double s = m_LocalTime + delta;
                m_LocalTime = s < m_Duration ? s : m_Duration;
                if (std::fabs(m_LocalTime - m_Duration) <= 1e-30)
                    m_Flags |= kPlayableReachedEnd;
            }
            else
                AdvanceWrappedTime(delta);
        }
        SetFlag(kPlayableTimeAdvanced, !HasFlag(kPlayableTimeSet));
        m_Flags &= ~kPlayableTimeSet;
    }

private:
    friend class PlayableGraph;
    void MarkConnectionsChanged();
    void AdvanceWrappedTime(double delta);
    bool IsAncestorOrSelf(const Playable* other) const;
    friend bool ConnectPlayables(Playable* child, Playable* parent, int32_t childOutputPort, int32_t parentInputPort);

    double m_LocalTime = 0.0;
    double m_PreviousLocalTime = 0.0;
    double m_Duration = DBL_MAX;
    double m_Speed = 1.0;
    uint32_t m_Flags = kPlayableConnectionsChanged;
    int32_t m_ExtrapolationMode = 2;
    PlayableScriptInstance m_ScriptInstance = nullptr;
    int16_t m_ScriptCallbackSetIndex = 0;
    int32_t m_PlayableType;
    int32_t m_Tag = 0;
    IntrusiveListNode<Playable> m_GraphLink;
    void* m_AnimationBinding = nullptr;
    HandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph = nullptr;
};

// The state a pass uses for a playable under a parent in the given effective state.
inline int32_t ComputeEffectivePlayState(int32_t parentState, const Playable& playable)
{
    if (parentState == kPlayablePaused)
        return playable.GetDelay() > 0.0 ? kPlayableDelayed : kPlayablePaused;
    if (parentState == kPlayablePlaying)
    {
        const int32_t own = playable.GetPlayState();
        return own != kPlayablePaused && !(playable.GetDelay() > 0.0) ? kPlayablePlaying : own;
    }
    return parentState;
}
// mode 0 clamps, 1 wraps, others are unbounded.
double WrapLocalTime(int32_t mode, double time, double delta, double duration);
// Connects the child's output port to the parent's input port (parent may be the reserved
// peer value). Refuses a connection that would close a cycle.
bool ConnectPlayables(Playable* child, Playable* parent, int32_t childOutputPort, int32_t parentInputPort);
