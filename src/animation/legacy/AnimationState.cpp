/*
 * Steps one clip's playback through time: it advances a clock, wraps it into the clip's range,
 * fires the events passed on the way and fades the blend weight. Init prepares a state, then
 * UpdateTime drives each step, using FireEvents for events and Fade with AdvanceFade for the
 * weight. m_Time runs on unwrapped, while m_WrappedTime is the position inside the clip. Event
 * handlers may change the state in mid-step, so methods that move the time mark the event cursor
 * for a reseek, and the event loop checks that mark after each dispatch. OnClipUsersChanged
 * reaches the states through a list held by their clip.
 */
#include "animation/legacy/AnimationState.h"

#include <cmath>
#include <limits>

#include "animation/legacy/Animation.h"
#include "animation/legacy/LegacyAnimationScriptCalls.h"
#include "core/logging/Log.h"
#include "objects/base/Object.h"
#include "objects/transform/Transform.h"
#include "player/time/TimeManager.h"

namespace
{
float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// floor((time - start) / len), as a truncation after moving negative values down.
int64_t CycleIndex(double time, float start, float len)
{
    // With start 0 and length 2, time -0.5 gives -0.25, then about -1.25, which truncates to cycle
    // -1. Time -2 gives exactly -1, then a value just short of -2, so it stays in cycle -1. The
    // length must not be zero; UpdateTime tests that before it calls.
    double c = (time - double(start)) / double(len);
    if (c < 0.0)
        c -= 0.99999994;
    return int64_t(c);
}
} // namespace

double GetAnimationClockTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

AnimationState::AnimationState() : m_Name(kMemAnimation), m_ParentName(kMemAnimation)
{
    // OnClipUsersChanged casts this pointer back to the state when it walks a clip's list.
    m_ClipUserNode.owner = this;
}

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    ClearCurves();
    // Leaves the clip's list, which would otherwise keep a node inside a destroyed state.
    m_ClipUserNode.Unlink();
    if (m_ScriptHandle.HasHandle())
        GetLegacyAnimationScriptCalls().ReleaseStateWrapper(*this, m_ScriptHandle);
}

// Maps an unwrapped time to a clip position. Times already in [start, stop) come back unchanged,
// and the default mode also returns outside times as they are. The stop time itself is outside the
// range: looping maps it to start, ping-pong to stop.
float AnimationState::WrapTime(float start, float stop, int32_t mode, float t)
{
    if (start <= t && t < stop)
        return t;
    const float len = stop - start;
    const bool looping = mode == kWrapLoop || mode == kWrapPingPong;
    // An empty range (a single key) has nothing to wrap into: every looping time is its start.
    if (looping && !(len > 0.0f))
        return start;
    // The time is known to lie outside the range here, so anything not at or past stop is before
    // start.
    if (mode == kWrapOnce || mode == kWrapClampForever)
        return t >= stop ? stop : start;
    if (mode == kWrapLoop)
    {
        // For a range of 0 to 2, time -0.5 has floor(-0.25) = -1, so the result is -0.5 + 2 = 1.5.
        const float x = t - start;
        return start + (x - len * std::floor(x / len));
    }
    if (mode == kWrapPingPong)
    {
        // One full period is two lengths, up and back. For a range of 0 to 2, time 3 becomes 3 - 0
        // - 2 = 1, and 2 - 1 gives position 1 on the way back. Time 5 becomes 5 - 4 - 2 = -1,
        // which is position 1 on the way up.
        float x = t - start;
        x = x - 2.0f * len * std::floor(x / (2.0f * len)) - len;
        return start + (len - std::fabs(x));
    }
    return t;
}

void AnimationState::Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool createdForQueue, double globalTime)
{
    m_Clip = clip;
    if (createdForQueue)
        m_Flags |= kCreatedForQueue;
    else
        m_Flags &= uint16_t(~kCreatedForQueue);
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetTimeRange();
        m_ClipStart = range.first;
        m_ClipStop = range.second;
        // The node can be in only one list, so it leaves the earlier clip's list before joining
        // this one.
        m_ClipUserNode.Unlink();
        m_ClipUserNode.InsertBefore(clip->GetStateUsers());
        m_Name = name;
        if (!clip->GetEvents().empty())
            m_Flags |= kHasEvents;
        else
            m_Flags &= uint16_t(~kHasEvents);
    }
    m_BlendMode = 0;
    m_Weight = 0;
    m_Time = 0;
    m_FadeOutLength = 0;
    m_EventIndex = -1;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = m_SyncedSpeed = 1;
    // Keeps just the facts about curves, events and queueing; enabled, fading and pending-stop
    // flags are dropped, so a state is disabled after Init.
    m_Flags &= uint16_t(kOwnsCurves | kHasEvents | kCreatedForQueue);
    SetCursor(kCursorReseek);
    // Must follow the range and speed assignments, because the wrap mode setter derives the
    // wrapped time and the stop time from them.
    SetWrapMode(wrapMode);
    m_Time = 0;
    m_WrappedTime = WrapTime(0.0f);
    SetCursor(kCursorReseek);
    m_DirtyMask = kRebuildBindings | kResortStates;
}

void AnimationState::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(float(m_Time));
    UpdateStopTime();
}

// Only the default and once modes have a finite end, which is the clip start when playing
// backwards. The infinite value keeps the other modes from ever reaching an end. Call this
// whenever mode, speed or range changes, as m_StopTime is a cached result.
void AnimationState::UpdateStopTime()
{
    const int32_t mode = m_WrapMode;
    const float inf = std::numeric_limits<float>::infinity();
    if (mode == kWrapDefault || mode == kWrapOnce)
        m_StopTime = m_Speed >= 0.0f ? m_ClipStop : m_ClipStart;
    else
        m_StopTime = m_Speed >= 0.0f ? inf : -inf;
}

void AnimationState::SetEnabled(bool enabled)
{
    // The first step after enabling starts from now rather than from the last step taken.
    if (enabled && !GetEnabled())
        m_LastGlobalTime = GetAnimationClockTime();
    if (enabled)
        m_Flags |= kEnabled;
    else
        m_Flags &= uint16_t(~kEnabled);
}

// The reseek mark makes the next FireEvents search for its event again. It also tells a running
// FireEvents that a handler moved the time.
void AnimationState::SetTime(float t)
{
    m_Time = t;
    m_WrappedTime = WrapTime(t);
    SetCursor(kCursorReseek);
}

// Unlike SetTime, this keeps the full double in m_Time; only the wrapped position is computed from
// a float.
void AnimationState::SetTimeFromNetwork(double time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(float(time));
    SetCursor(kCursorReseek);
}

void AnimationState::Stop()
{
    // Has to be tested before kEnabled is cleared below, or a queued clone would never be marked
    // for deletion. A clone that is already disabled is not marked.
    if (IsQueuedClone() && GetEnabled())
        m_Flags |= kDeleteAfterUpdate;
    m_Flags &= uint16_t(~kEnabled);
    m_Time = 0;
    m_WrappedTime = WrapTime(0.0f);
    m_Flags &= uint16_t(~(kFading | kStopWhenFaded | kCursorMask));
    SetCursor(kCursorReseek);
}

// Sets a weight change per second that AdvanceFade applies. From weight 0 to 1 in 0.5 seconds the
// speed is 2; a length of 0.001 or less gives a speed so high that an ordinary step completes it.
void AnimationState::Fade(bool stopWhenFaded, float target, float length)
{
    const float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // A faster fade already heading for the same target is not slowed down: one running at 5 per
    // second stays at 5 when a request works out to 2.
    const bool keepRunning = IsFading() && std::fabs(m_FadeTarget - target) < 1e-4f && std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keepRunning)
        m_FadeSpeed = speed;
    // With the weight already at its target the speed is 0, and AdvanceFade would never see the
    // target passed. The large speed makes the next positive step overshoot and so end the fade.
    if (std::fabs(m_FadeSpeed) <= 1e-4f)
        m_FadeSpeed = 100000.0f;
    m_FadeTarget = target;
    m_Flags &= uint16_t(~(kStopWhenFaded | kAutoFadeOutBegun));
    m_Flags |= kFading;
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
}

void AnimationState::SetWeightImmediate(bool stopWhenFaded, float weight)
{
    // No fade remains active after this, and clearing kAutoFadeOutBegun lets UpdateTime start the
    // end-of-clip fade again.
    m_Weight = weight;
    m_Flags &= uint16_t(~(kFading | kStopWhenFaded | kAutoFadeOutBegun));
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
}

// Returns true only when the fade's end also stopped the state. The target must be passed, not
// just met, unless immediate is set: weight 0.9 at speed 2 for 0.1 seconds gives 1.1, which ends a
// fade to 1 and is set back to 1.
bool AnimationState::AdvanceFade(float dt, bool immediate)
{
    m_Weight += m_FadeSpeed * dt;
    const bool ended = immediate || (m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) || (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget);
    if (!ended)
        return false;
    m_Weight = m_FadeTarget;
    const bool stop = (m_Flags & kStopWhenFaded) != 0;
    m_Flags &= uint16_t(~(kFading | kAutoFadeOutBegun));
    if (!stop)
        return false;
    // Stop rewinds the wrapped time, so the last position is saved first for BeginFinalSample.
    m_StoppedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

// Fires events from the cursor up to and including end, a clip position. It relies on the events
// being sorted by time, since it stops at the first one beyond end. cycleStart is the unwrapped
// time at which the current cycle began, and mirrored says that clip positions count down from
// stop within it; both serve only to rebuild m_Time after a reversal. On kFireComponentGone the
// caller must not touch this state again.
AnimationState::FireResult AnimationState::FireEvents(Animation& component, bool forward, float end, double cycleStart, bool mirrored)
{
    const int32_t count = EventCount();
    // The search starts from m_WrappedTime, which still holds the position before the step because
    // UpdateTime stores the new one after firing. An event exactly at that position is included.
    // If none is left in this direction, the cursor is exhausted until a reseek or a cycle
    // crossing resets it.
    if (GetEventCursor() == kCursorReseek)
    {
        const AnimationClip::Events& events = m_Clip->GetEvents();
        int32_t found = -1;
        if (forward)
        {
            for (int32_t i = 0; i < count && found < 0; ++i)
                if (events[size_t(i)].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int32_t i = count - 1; i >= 0 && found < 0; --i)
                if (events[size_t(i)].time <= m_WrappedTime)
                    found = i;
        }
        if (found < 0)
        {
            SetCursor(kCursorExhausted);
            return kFireCompleted;
        }
        m_EventIndex = found;
        SetCursor(kCursorValid);
    }
    if (GetEventCursor() == kCursorExhausted || m_EventIndex < 0)
        return kFireCompleted;
    if (GetEventCursor() == kCursorPaused)
        SetCursor(kCursorValid);

    const int32_t componentID = component.GetInstanceID();
    while (m_Clip != nullptr && m_EventIndex < EventCount())
    {
        // A copy: an event method may change the clip's event list.
        AnimationEvent event = m_Clip->GetEvents()[size_t(m_EventIndex)];
        // The index stays on this event, so the next step resumes here without a search.
        if ((forward && event.time > end) || (!forward && event.time < end))
            return kFireCompleted;
        const float speedSign = Sign(m_SyncedSpeed);
        const float wrappedBefore = m_WrappedTime;
        DispatchLegacyAnimationEvent(event, component, *this);
        // The handler may have destroyed the component or removed this state, so this check comes
        // before any member is read. Liveness is tested by the saved ID before the component is
        // used.
        if (!IsObjectAlive(componentID, &component) || !component.HasState(this))
            return kFireComponentGone;
        if (GetEventCursor() == kCursorReseek)
        {
            // Same direction, or a changed position, means the handler chose a new time itself;
            // that time is kept and the rest of the step is dropped.
            if (Sign(m_SyncedSpeed) == speedSign || m_WrappedTime != wrappedBefore)
                return kFireInterrupted;
            // The handler reversed the direction and left the time: continue from the event.
            if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce || m_WrapMode == kWrapClampForever)
                m_Time = event.time;
            else if (mirrored)
                m_Time = cycleStart + double(m_ClipStop - event.time);
            else
                m_Time = cycleStart + double(event.time - m_ClipStart);
            m_WrappedTime = event.time;
            if (m_SyncedSpeed == 0.0f)
            {
                // A speed of zero leaves the index on this event, and the next call resumes from
                // it.
                SetCursor(kCursorPaused);
            }
            else
            {
                m_EventIndex += m_SyncedSpeed > 0.0f ? 1 : -1;
                SetCursor(kCursorValid);
            }
            return kFireInterrupted;
        }
        m_EventIndex += forward ? 1 : -1;
        if (m_EventIndex < 0)
            return kFireCompleted;
    }
    return kFireCompleted;
}

// Returns true if the state stopped during this step, and false otherwise, also when a handler
// removed the component or state. A zero step skips time and events, but fades still advance, as
// they use the unscaled delta.
bool AnimationState::UpdateTime(Animation& component, double globalTime)
{
    const float delta = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float step = delta * m_SyncedSpeed;
    if (step != 0.0f)
    {
        const double timeBefore = m_Time;
        m_Time += step;
        const float oldWrapped = m_WrappedTime;
        const float newWrapped = oldWrapped + step;
        const bool forward = m_SyncedSpeed >= 0.0f;
        const bool events = HasEvents() && m_Clip != nullptr;
        const float start = m_ClipStart, stop = m_ClipStop, len = stop - start;
        float wrapped = newWrapped;
        FireResult fired = kFireCompleted;
        switch (m_WrapMode)
        {
            case kWrapDefault:
                if (events)
                    fired = FireEvents(component, forward, newWrapped, 0.0, false);
                break;
            case kWrapOnce:
            case kWrapClampForever:
                // Only the wrapped position is clamped; m_Time runs on past the end, which the
                // fade-out test below depends on.
                wrapped = float(std::min(std::max(m_Time, double(start)), double(stop)));
                if (events)
                    fired = FireEvents(component, forward, float(m_Time), 0.0, false);
                break;
            case kWrapLoop:
            {
                if (!(len > 0.0f))
                {
                    wrapped = start;
                    break;
                }
                // Uses the time before the step, as m_Time has already moved. For a clip from 0 to
                // 2 and an old time of 5, the cycle index is 2 and the cycle starts at 4.
                const double oldCycle = double(start) + double(CycleIndex(timeBefore, start, len)) * len;
                // A crossing takes two passes. From 1.8 in a clip of 0 to 2, a step of 0.5 fires
                // events up to 2, then from the first event up to 0.3, with a cycle start of 2. A
                // step spanning several cycles still makes just these two passes.
                if (newWrapped >= stop)
                {
                    wrapped = WrapTime(float(m_Time));
                    if (events && (fired = FireEvents(component, true, stop, oldCycle, false)) == kFireCompleted)
                    {
                        // Set directly instead of by a reseek, which would search from the old
                        // wrapped position near the end.
                        m_EventIndex = 0;
                        SetCursor(kCursorValid);
                        fired = FireEvents(component, true, wrapped, double(start) + double(CycleIndex(m_Time, start, len)) * len, false);
                    }
                }
                else if (newWrapped < start)
                {
                    wrapped = WrapTime(float(m_Time));
                    if (events && (fired = FireEvents(component, false, start, oldCycle, false)) == kFireCompleted)
                    {
                        m_EventIndex = EventCount() - 1;
                        SetCursor(kCursorValid);
                        fired = FireEvents(component, false, wrapped, double(start) + double(CycleIndex(m_Time, start, len)) * len, false);
                    }
                }
                else if (events)
                {
                    fired = FireEvents(component, forward, newWrapped, oldCycle, false);
                }
                break;
            }
            case kWrapPingPong:
            {
                if (!(len > 0.0f))
                {
                    wrapped = start;
                    break;
                }
                wrapped = WrapTime(float(m_Time));
                // Comparing cycle numbers shows whether an end was crossed. Playing forward from
                // 1.5 to 2.5 in a clip of 0 to 2 goes from cycle 0 to 1, so events fire up to 2
                // and then back down to 1.5.
                const int64_t before = CycleIndex(timeBefore, start, len);
                const int64_t after = CycleIndex(m_Time, start, len);
                // The wrapped direction of a cycle: even cycles play the clip forward.
                auto playsForward = [&](int64_t cycle) { return ((cycle & 1) == 0) == (m_SyncedSpeed >= 0.0f); };
                auto cycleStartOf = [&](int64_t cycle) { return double(start) + double(cycle) * len; };
                if (!events)
                    break;
                if (before == after)
                {
                    fired = FireEvents(component, playsForward(after), wrapped, cycleStartOf(after), !playsForward(after));
                }
                else if (!playsForward(after))
                {
                    // The end was crossed: up to stop, then back down to the new time.
                    fired = FireEvents(component, true, stop, cycleStartOf(before), false);
                    if (fired == kFireCompleted)
                    {
                        const AnimationClip::Events& list = m_Clip->GetEvents();
                        const int32_t n = EventCount();
                        // An event exactly at stop has just fired on the way up and must not fire
                        // again. With events at 0.5 and 2 and stop at 2, the way down begins at
                        // index 0.
                        m_EventIndex = (n > 0 && list[size_t(n - 1)].time == stop) ? n - 2 : n - 1;
                        SetCursor(kCursorValid);
                        fired = FireEvents(component, false, wrapped, cycleStartOf(after), true);
                    }
                }
                else
                {
                    // The start was crossed: down to start, then forward to the new time.
                    fired = FireEvents(component, false, start, cycleStartOf(before), true);
                    if (fired == kFireCompleted)
                    {
                        const AnimationClip::Events& list = m_Clip->GetEvents();
                        // Likewise, a first event exactly at start has already fired on the way
                        // down.
                        m_EventIndex = (!list.empty() && list[0].time == start) ? 1 : 0;
                        SetCursor(kCursorValid);
                        fired = FireEvents(component, true, wrapped, cycleStartOf(after), false);
                    }
                }
                break;
            }
            default:
                LogMessage("Unknown wrapMode", 0, "", __LINE__, kLogError);
                break;
        }
        if (fired == kFireComponentGone)
            return false;
        // If a handler changed the position, its value wins over the one computed for this step.
        if (m_WrappedTime == oldWrapped)
            m_WrappedTime = wrapped;
    }

    if ((m_Flags & kAutoFadeOutBegun) == 0 && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // Measures how far the time is past the point where the fade-out should begin. With stop
        // 2, fade-out 0.5 and time 1.6 this is 0.1. It is positive past that point in either
        // direction.
        const double overshoot =
            m_Speed >= 0.0f ? m_Time - double(m_StopTime - m_FadeOutLength) : double(m_StopTime + m_FadeOutLength) - m_Time;
        if (overshoot > 0.0)
        {
            Fade(true, 0.0f, m_FadeOutLength);
            // Must come after Fade, which clears this flag. While it is set, later steps do not
            // begin the fade-out again.
            m_Flags |= kAutoFadeOutBegun;
            bool stopped = AdvanceFade(float(overshoot), m_FadeOutLength == 0.0f);
            if (IsFading())
                stopped = AdvanceFade(delta, false);
            return stopped;
        }
    }
    if (IsFading())
        return AdvanceFade(delta, false);
    return false;
}

// Shares the other state's curve array and nothing else. Without kOwnsCurves this state will not
// free it, so the owner must keep the array for as long as it is used here.
void AnimationState::CopyFrom(const AnimationState& other)
{
    ClearCurves();
    m_Curves = other.m_Curves;
    m_Flags &= uint16_t(~kOwnsCurves);
}

void AnimationState::ClearCurves()
{
    if ((m_Flags & kOwnsCurves) != 0 && m_Curves != nullptr)
        TOLVA_FREE(kMemAnimation, m_Curves);
    m_Curves = nullptr;
    m_Flags &= uint16_t(~kOwnsCurves);
}

void AnimationState::AllocateCurves(int32_t count)
{
    ClearCurves();
    // A count of zero or less still allocates one slot, so the request is never for zero bytes.
    const size_t bytes = sizeof(const void*) * size_t(count > 0 ? count : 1);
    m_Curves = static_cast<const void**>(TOLVA_MALLOC(kMemAnimation, bytes));
    for (int32_t i = 0; i < count; ++i)
        m_Curves[i] = nullptr;
    m_Flags |= kOwnsCurves;
}

// An empty set means no restriction. Otherwise the transform itself must be listed, or one of its
// ancestors must be listed as recursive.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& [id, recursive] : m_MixingTransforms)
    {
        if (id == transform.GetInstanceID())
            return true;
        if (!recursive)
            continue;
        for (Transform* t = transform.GetParent(); t != nullptr; t = t->GetParent())
            if (t->GetInstanceID() == id)
                return true;
    }
    return false;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    // Adding a transform again replaces its recursive setting.
    m_MixingTransforms[transform.GetInstanceID()] = recursive;
    m_DirtyMask |= kRebuildBindings;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    // Removing the last entry lifts the restriction, so every transform mixes again.
    m_MixingTransforms.erase(transform.GetInstanceID());
    m_DirtyMask |= kRebuildBindings;
}

// Lets a state that has stopped be sampled once more at the position it had before Stop rewound
// it, with a tiny non-zero weight. Each call needs a matching EndFinalSample before the next,
// because there is one saved weight and the second swap undoes the first.
void AnimationState::BeginFinalSample()
{
    m_SavedWeight = m_Weight;
    m_Weight = 0.0001001f;
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Flags |= kEnabled;
}

void AnimationState::EndFinalSample()
{
    m_Weight = m_SavedWeight;
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    // Disables the state whatever it was before, so the pair suits only stopped states.
    m_Flags &= uint16_t(~kEnabled);
}

// With a clip, copies its new range and event flag into each state using it; with null, detaches
// them all. The list is a ring whose head is users itself, and a null next means nothing was
// linked.
void AnimationState::OnClipUsersChanged(AnimationClip* clip, ClipStateUserNode& users)
{
    if (users.next == nullptr)
        return;
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetTimeRange();
        for (ClipStateUserNode* node = users.next; node != &users; node = node->next)
        {
            AnimationState& state = *static_cast<AnimationState*>(node->owner);
            state.m_ClipStart = range.first;
            state.m_ClipStop = range.second;
            if (!clip->GetEvents().empty())
                state.m_Flags |= kHasEvents;
            else
                state.m_Flags &= uint16_t(~kHasEvents);
            state.m_DirtyMask |= kRebuildBindings;
        }
        return;
    }
    // Takes the first node each time, since unlinking changes the ring and a saved position in it
    // could not be followed.
    while (users.next != nullptr && users.next != &users)
    {
        ClipStateUserNode* node = users.next;
        AnimationState& state = *static_cast<AnimationState*>(node->owner);
        state.m_Clip = nullptr;
        state.m_Flags &= uint16_t(~kHasEvents);
        state.m_DirtyMask |= kRebuildBindings;
        node->Unlink();
    }
}
