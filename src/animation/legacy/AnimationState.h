#pragma once
// AnimationState: the playback record of one clip inside one legacy Animation component.
// It holds the clip, name, weight, time, speed, layer, wrap mode, blend mode, the running
// fade and the cursor into the clip's animation events. The component creates, owns, sorts
// and destroys its states and steps them once per update; the sampler reads their weights,
// wrapped times and per-bound-curve curve pointers. Plain records, not engine objects.
#include <cstdint>
#include <map>

#include "animation/clips/AnimationClip.h"
#include "core/strings/String.h"
#include "objects/base/Object.h"

class Animation;
class Transform;

// Wrap modes of a state (and of clips and the component, which hand theirs on).
enum AnimationWrapMode : int32_t
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

class AnimationState
{
public:
    enum Flags : uint16_t
    {
        kFading = 0x001,
        kEnabled = 0x002,
        kStopWhenFaded = 0x004,
        kQueuedClone = 0x008,
        kOwnsCurves = 0x010,
        kAutoFadeOutBegun = 0x020,
        kDeleteAfterUpdate = 0x040,
        kHasEvents = 0x080,
        kCreatedForQueue = 0x100,
        kCursorMask = 0x600,
    };
    enum EventCursor : uint16_t
    {
        kCursorValid = 0x000,
        kCursorReseek = 0x200,
        kCursorExhausted = 0x400,
        kCursorPaused = 0x600,
    };
    enum DirtyBits : int32_t
    {
        kRebuildBindings = 1,
        kResortStates = 2,
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool createdForQueue, double globalTime);

    void SetWrapMode(int32_t mode);
    void SetEnabled(bool enabled);
    void SetTime(float time);
    void Stop();
    void Fade(bool stopWhenFaded, float target, float length);
    void SetWeightImmediate(bool stopWhenFaded, float weight);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }

    // Advances the time, fires the events passed over and runs the fade; true when the state
    // stopped in this step. When an event method destroys the component (or removes this
    // state from it) the step ends at once with false: the caller re-checks the component.
    bool UpdateTime(Animation& component, double globalTime);

    // For a queued clone: shares the other state's curves array without owning it.
    void CopyFrom(const AnimationState& other);
    void ClearCurves();
    void AllocateCurves(int32_t count);
    bool ShouldMixTransform(Transform& transform) const;
    // Limits the transform curves to the transform (and, when recursive, its descendants).
    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);

    // The temporary re-enabling that applies a state's last frame once after it stopped.
    void BeginFinalSample();
    void EndFinalSample();

    // Wraps t into [start, stop) by the mode. A range of length 0 or less wraps to start.
    static float WrapTime(float start, float stop, int32_t mode, float t);
    float WrapTime(float t) const { return WrapTime(m_ClipStart, m_ClipStop, m_WrapMode, t); }

    // The clip-users hook: a clip reloaded (clip set) or going away (clip null).
    static void OnClipUsersChanged(AnimationClip* clip, ClipStateUserNode& users);

    // Accessors.
    const core::string& GetName() const { return m_Name; }
    const core::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const core::string& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip; }
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    bool IsQueuedClone() const { return (m_Flags & kQueuedClone) != 0; }
    void SetQueuedClone() { m_Flags |= kQueuedClone; }
    bool ShouldBeDeleted() const { return (m_Flags & kDeleteAfterUpdate) != 0; }
    void MarkForDeletion() { m_Flags |= kDeleteAfterUpdate; }
    bool HasEvents() const { return (m_Flags & kHasEvents) != 0; }
    uint16_t GetFlags() const { return m_Flags; }
    uint16_t GetEventCursor() const { return uint16_t(m_Flags & kCursorMask); }
    int32_t GetEventIndex() const { return m_EventIndex; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    double GetTime() const { return m_Time; }
    // Sets the unwrapped time directly (the network provider: time, wrapped time, re-seek).
    void SetTimeFromNetwork(double time);
    int32_t GetLayer() const { return m_Layer; }
    void SetLayer(int32_t layer)
    {
        m_Layer = layer;
        m_DirtyMask |= kResortStates;
    }
    float GetSpeed() const { return m_Speed; }
    // A new speed may reverse the direction: the stop time follows it and the event cursor
    // is looked up again; the time stays.
    void SetSpeed(float speed)
    {
        m_Speed = m_SyncedSpeed = speed;
        UpdateStopTime();
        SetCursor(kCursorReseek);
    }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    int32_t GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    float GetStopTime() const { return m_StopTime; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetClipStart() const { return m_ClipStart; }
    float GetClipStop() const { return m_ClipStop; }
    int32_t GetDirtyMask() const { return m_DirtyMask; }
    void ClearDirtyMask() { m_DirtyMask = 0; }
    void SetDirty(int32_t bits) { m_DirtyMask |= bits; }
    double GetLastGlobalTime() const { return m_LastGlobalTime; }
    const void* const* GetCurves() const { return m_Curves; }
    void SetCurve(int32_t index, const void* curve) { m_Curves[index] = curve; }
    // The managed wrapper of the state, made by the event dispatcher when an event first needs it.
    ScriptingGCHandle& GetScriptHandle() { return m_ScriptHandle; }

private:
    bool AdvanceFade(float dt, bool immediate);
    // The end of a non-looping state in its playing direction (infinite for the others).
    void UpdateStopTime();
    // The result of one firing pass.
    enum FireResult
    {
        kFireCompleted,
        kFireInterrupted,
        kFireComponentGone, // an event method destroyed the component or this state
    };
    // Fires the events from the cursor up to `end` in the direction. cycleStart is the
    // unwrapped time at which the pass's cycle began; mirrored for the backward half of a
    // ping-pong cycle (both used only to re-time the state when a handler reverses it).
    FireResult FireEvents(Animation& component, bool forward, float end, double cycleStart, bool mirrored);
    void SetCursor(uint16_t cursor) { m_Flags = uint16_t((m_Flags & ~kCursorMask) | cursor); }
    int32_t EventCount() const { return m_Clip != nullptr ? int32_t(m_Clip->GetEvents().size()) : 0; }

    ScriptingGCHandle m_ScriptHandle;
    const void** m_Curves = nullptr;
    float m_Weight = 0;
    float m_WrappedTime = 0;
    double m_Time = 0;
    double m_LastGlobalTime = 0;
    int32_t m_Layer = 0;
    float m_Speed = 1;
    float m_SyncedSpeed = 1;
    float m_StopTime = 0;
    float m_FadeOutLength = 0;
    float m_FadeTarget = 0;
    uint16_t m_Flags = 0;
    int32_t m_EventIndex = -1;
    int32_t m_DirtyMask = 0;
    int32_t m_WrapMode = 0;
    int32_t m_BlendMode = 0;
    float m_FadeSpeed = 0;
    float m_StoppedWrappedTime = 0;
    float m_SavedWeight = 0;
    float m_ClipStart = 0;
    float m_ClipStop = 0;
    AnimationClip* m_Clip = nullptr;
    ClipStateUserNode m_ClipUserNode;
    core::string m_Name;
    core::string m_ParentName;
    // Transform instance ID → recursive.
    std::map<int32_t, bool> m_MixingTransforms;
};

// The time manager's current time (the fixed-step time inside a fixed step); 0 without one.
double GetAnimationClockTime();

// The event methods of the animated object's scripts (DispatchAnimationEvent); installed by
// the component's class initialisation, reached by the states as they fire.
bool DispatchLegacyAnimationEvent(AnimationEvent& event, Animation& component, AnimationState& state);
