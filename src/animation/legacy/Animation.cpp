// Animation: life cycle, playback control, the queue, layer synchronisation, culling and the
// AnimationManager's update lists.
#include "animation/legacy/Animation.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <limits>

#include "core/logging/Log.h"
#include "graphics/renderer/Renderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "player/time/TimeManager.h"

namespace
{
constexpr const char* kStateNotAttached =
    "The animation state %s could not be played because it is not attached to the animation component!\nYou have to "
    "provide an animation state that is attached to the same animation component.";

// Formats a message that names one object by instance ID and logs it.
template<class... Args>
void LogWithObject(int mode, int32_t instanceID, const char* format, Args... args)
{
    // The first call only measures, the second writes: a text of 3 characters needs room for 4
    // with its terminator, which is the one extra byte passed below. A failed measurement gives a
    // negative size and ends in an empty message.
    const int size = std::snprintf(nullptr, 0, format, args...);
    std::string text(size_t(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    LogMessage(text.c_str(), 0, "", __LINE__, mode, instanceID);
}

void LogStateNotAttached(const AnimationState& state, int32_t instanceID)
{
    LogWithObject(kLogError, instanceID, kStateNotAttached, state.GetName().c_str());
}
} // namespace

// m_Visible starts out false, so a component that culls by its renderers stays off the update
// lists until one of them is found visible.
Animation::Animation(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_WrapMode(0)
    , m_PlayAutomatically(true)
    , m_AnimatePhysics(false)
    , m_Visible(false)
    , m_CullingType(kCullingAlwaysAnimate)
    , m_BoundCurves(label)
    , m_ActiveStates{}
    , m_ActiveStateCount(0)
    , m_DirtyMask(0)
    , m_Animations(kMemAnimation)
    , m_OwnedClips(kMemAnimation)
{
    // The update lists link nodes, not components; UpdateAnimationManager gets back to the
    // component through this pointer.
    m_ManagerNode.owner = this;
}

Animation::~Animation()
{
    // Renderers hold this object as the user data of their callback, so they must let go of it
    // before it is gone. The state loop below finds nothing to do when MainThreadCleanup has
    // already run.
    RemoveRendererCallbacks();
    ClearBoundCurves();
    for (AnimationState* state : m_AnimationStates)
        DestroyState(state);
    m_AnimationStates.clear();
    m_ManagerNode.RemoveFromList();
}

void Animation::MainThreadCleanup()
{
    for (AnimationState* state : m_AnimationStates)
        DestroyState(state);
    m_AnimationStates.clear();
    m_Queue.clear();
    m_ActiveStateCount = 0;
    m_ManagerNode.RemoveFromList();
    AnimationClipVector owned(kMemAnimation);
    // The list is swapped into a local one first, so m_OwnedClips is already empty while the clips
    // are being destroyed and nothing triggered by that can change the list being walked.
    owned.swap(m_OwnedClips);
    for (const AnimationClipReference& reference : owned)
        if (Object* clip = InstanceIDToLoadedObject(reference.GetInstanceID()))
            DestroyObjectChecked(clip, true);
    Super::MainThreadCleanup();
}

// Frees the state but leaves its pointer in m_AnimationStates: the caller has to erase it. The
// version number moves here and in ClearBoundCurves, so it differs after either a state or the
// bound curves went away.
void Animation::DestroyState(AnimationState* state)
{
    ++m_BindingsVersion;
    TOLVA_DELETE(state, kMemNewDelete);
}

AnimationClip* Animation::GetDefaultClip() const
{
    return ResolveReferenceAs<AnimationClip>(m_Animation.GetInstanceID(), false);
}

void Animation::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    RemoveRendererCallbacks();
    // A component without states has nothing to cull yet; BuildAnimationStates collects the
    // renderers once it has made some.
    if (m_CullingType == kCullingBasedOnRenderers && !m_AnimationStates.empty())
        RecollectRenderers();
    GameObject* go = GetGameObjectPtr();
    // Automatic play needs one of these mode bits, an active game object and a running game world;
    // other loads leave playback as it is.
    if ((mode & (1 | 4 | 8)) != 0 && m_PlayAutomatically && go != nullptr && go->IsActive() && IsGameWorldRunning())
        PlayDefaultClip(kStopAll);
}

void Animation::Deactivate(int mode)
{
    StopAll();
    if (!m_BoundCurves.empty())
    {
        ClearBoundCurves();
        // Dropping the curves doesn't by itself ask for new ones, so the flag is raised here to
        // have them bound again when the component is next sampled.
        m_DirtyMask |= AnimationState::kRebuildBindings;
    }
    Super::Deactivate(mode);
}

void Animation::ClearBoundCurves()
{
    m_BoundCurves.clear_dealloc();
    m_ActiveStateCount = 0;
    ++m_BindingsVersion;
}

// Decides anew whether the component belongs on an update list and on which one. The node is
// unlinked first, so a call after any change of state both removes a component that no longer
// qualifies and moves one between the normal and the fixed list.
void Animation::AddToManager()
{
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManager();
    if (manager == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    if (IsGameWorldRunning())
    {
        if (!GetEnabled())
            return;
        // A culled component stays off the lists, so its times stand still until SetVisible brings
        // it back and catches up.
        if (!m_Visible && m_CullingType != kCullingAlwaysAnimate)
            return;
        if (go == nullptr || !go->IsActive() || m_AnimationStates.empty())
            return;
        (m_AnimatePhysics ? manager->m_FixedAnimations : manager->m_Animations).PushFront(m_ManagerNode);
        return;
    }
    // Outside a running game world an active game object is enough: enabled flag, culling and
    // states aren't looked at, and the normal list is used even with m_AnimatePhysics set.
    if (go != nullptr && go->IsActive())
        manager->m_Animations.PushFront(m_ManagerNode);
}

void Animation::RemoveFromManager() { m_ManagerNode.RemoveFromList(); }

void Animation::SetAnimatePhysics(bool physics)
{
    m_AnimatePhysics = physics;
    // Only a listed component has to change lists now; one that isn't listed picks the right list
    // when it next joins.
    if (m_ManagerNode.IsInList())
        AddToManager();
}

void Animation::SetCullingType(int32_t type)
{
    // The types 2 and 3 are both stored as kCullingBasedOnRenderers, so the rest of the class has
    // a single value to compare with.
    m_CullingType = (type == 2 || type == 3) ? kCullingBasedOnRenderers : type;
    // While the game world runs, this branch reaches AddToManager too, by way of
    // CheckRendererVisibility and SetVisible.
    if (m_CullingType == kCullingBasedOnRenderers)
        RecollectRenderers();
    else
        AddToManager();
}

bool Animation::HasState(const AnimationState* state) const
{
    return std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state) != m_AnimationStates.end();
}

// The clip joins m_Animations whatever its kind, but only a legacy clip gets a state. If no states
// exist yet, none is made here, and BuildAnimationStates covers the clip with the others later.
void Animation::AddClip(AnimationClip& clip)
{
    AnimationClipReference reference;
    reference.SetInstanceID(clip.GetInstanceID());
    m_Animations.push_back(reference);
    // States are made from the list: a component that has them gets one for the new clip.
    if (!m_AnimationStates.empty() && clip.IsLegacy())
    {
        AnimationState* state = TOLVA_NEW(AnimationState, kMemNewDelete)();
        // A clip's own wrap mode wins unless it is 0: a clip with 0 in a component with 2 plays
        // with 2, a clip with 1 keeps 1.
        state->Init(core::string(clip.GetName(), kMemAnimation), &clip, clip.GetWrapMode() != 0 ? clip.GetWrapMode() : m_WrapMode,
                    false, GetAnimationClockTime());
        m_AnimationStates.push_back(state);
        m_DirtyMask |= AnimationState::kRebuildBindings | AnimationState::kResortStates;
    }
}

// Recorded only so that MainThreadCleanup destroys the clip along with the component; to be
// playable it must also go through AddClip.
void Animation::AddOwnedClip(AnimationClip& clip)
{
    AnimationClipReference reference;
    reference.SetInstanceID(clip.GetInstanceID());
    m_OwnedClips.push_back(reference);
}

// Makes the states on first need, which is why the lookups call it each time: once there is a
// state it returns at once. If every reference failed to give a legacy clip the list stays empty,
// and the next call tries again.
void Animation::BuildAnimationStates()
{
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    m_AnimationStates.reserve(m_Animations.size());
    // The clock is read once, so all states are initialised with the same time.
    const double now = GetAnimationClockTime();
    for (const AnimationClipReference& reference : m_Animations)
    {
        AnimationClip* clip = ResolveReferenceAs<AnimationClip>(reference.GetInstanceID(), false);
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            LogWithObject(kLogWarning, clip->GetInstanceID(), "The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                          clip->GetName(), GetName());
            continue;
        }
        AnimationState* state = TOLVA_NEW(AnimationState, kMemNewDelete)();
        state->Init(core::string(clip->GetName(), kMemAnimation), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false,
                    now);
        m_AnimationStates.push_back(state);
    }
    // This comes before AddToManager, which reads the m_Visible value that collecting the
    // renderers sets. If a renderer is visible, SetVisible may already run a first update here.
    if (m_CullingType == kCullingBasedOnRenderers)
        RecollectRenderers();
    m_DirtyMask |= AnimationState::kRebuildBindings;
    AddToManager();
}

AnimationState* Animation::FindStateByClip(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

// The first state of that name in list order is returned. Queued clones carry a suffix, so a
// search for the plain name doesn't pick up a clone by mistake.
AnimationState* Animation::FindStateByName(const char* name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

bool Animation::PlayDefaultClip(int32_t playMode)
{
    AnimationClip* clip = GetDefaultClip();
    if (clip == nullptr)
        return false;
    if (AnimationState* state = FindStateByClip(clip))
    {
        Play(*state, playMode);
        return true;
    }
    // Reached when the default clip exists but has no state, for instance because it is missing
    // from m_Animations or isn't a legacy clip. A component with no default clip returns false
    // without a message.
    LogMessage("Default clip could not be found in attached animations list.", 0, "", __LINE__, kLogMessage, GetInstanceID());
    return false;
}

// Plain playing is a cross fade of length 0, which switches the weights at once. Queued playing
// also has length 0, so it starts only when nothing is left to play on the state's layer.
void Animation::Play(AnimationState& state, int32_t playMode)
{
    if (playMode == kPlayQueued)
        QueueCrossFade(state, 0.0f, kStopSameLayer, false);
    else
        CrossFade(state, 0.0f, playMode, true);
}

void Animation::CrossFade(AnimationState& target, float fadeLength, int32_t playMode, bool flushQueue)
{
    // With the kStopAll bit the states of all layers give way to the target; without it only those
    // on the target's layer do.
    const bool allLayers = (playMode & kStopAll) != 0;
    bool found = false;
    for (AnimationState* s : m_AnimationStates)
    {
        if (!allLayers && s->GetLayer() != target.GetLayer())
            continue;
        if (s == &target)
        {
            s->SetEnabled(true);
            if (fadeLength > 0.001f)
                s->Fade(false, 1.0f, fadeLength);
            else
                s->SetWeightImmediate(false, 1.0f);
            s->SetFadeOutLength(fadeLength);
            found = true;
        }
        else if (fadeLength > 0.001f)
        {
            s->Fade(true, 0.0f, fadeLength);
        }
        else
        {
            s->Stop();
            s->SetWeight(0.0f);
        }
    }
    if (flushQueue)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (allLayers || queued->GetLayer() == target.GetLayer())
            {
                queued->Stop();
                queued->SetQueuedClone();
                // The clone is also in m_AnimationStates, so it is only marked here and freed by
                // the next UpdateAnimation that reaches it. The queue entry goes now, or it would
                // later start a state that is gone.
                queued->MarkForDeletion();
                m_Queue.erase(m_Queue.begin() + ptrdiff_t(i));
            }
            else
            {
                ++i;
            }
        }
    }
    // A target from another component isn't in the list walked above, so it was not enabled.
    if (!found)
        LogStateNotAttached(target, GetInstanceID());
}

// Plays or queues a copy, so the original state can go on playing undisturbed by its own repeat.
// The clone joins m_AnimationStates even when it only waits in the queue.
AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int32_t playMode, bool playNow)
{
    AnimationState* clone = CloneStateForQueue(state);
    if (clone == nullptr)
    {
        LogStateNotAttached(state, GetInstanceID());
        return nullptr;
    }
    clone->SetQueuedClone();
    if (playNow)
        CrossFade(*clone, fadeLength, playMode, true);
    else
        m_Queue.push_back(QueuedAnimation{playMode, 0, fadeLength, clone});
    return clone;
}

AnimationState* Animation::CloneStateForQueue(AnimationState& state)
{
    BuildAnimationStates();
    if (!HasState(&state))
        return nullptr;
    AnimationState* clone = TOLVA_NEW(AnimationState, kMemNewDelete)();
    core::string name(state.GetName());
    // A state "Run" gives the clone "Run - Queued Clone", with "Run" kept as its parent name.
    name += " - Queued Clone";
    clone->Init(name, state.GetClip(), state.GetWrapMode(), true, GetAnimationClockTime());
    clone->SetParentName(state.GetName());
    clone->SetLayer(state.GetLayer());
    clone->CopyFrom(state);
    // Cleared after the set-up calls, so that flags they raised aren't collected by
    // UpdateAnimation; the component itself asks only for a new sort.
    clone->ClearDirtyMask();
    m_AnimationStates.push_back(clone);
    m_DirtyMask |= AnimationState::kResortStates;
    return clone;
}

void Animation::StopAll()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    m_Queue.clear();
}

// Starts each waiting entry once its fade is at least as long as what is left of the playing
// states. A clip stopping at 2.0 and now at 1.5 leaves 0.5: an entry with a fade of 0.5 starts,
// one with 0.25 waits.
void Animation::UpdateQueue(bool& needsSample)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Negative means not yet measured. A real result can't be negative, since the search for the
    // longest rest starts at 0.
    float allLayers = -1.0f;
    float singleLayer = -1.0f;
    int32_t singleLayerOf = 0;
    auto remaining = [&](bool all, int32_t layer) {
        float longest = 0.0f;
        for (const AnimationState* s : m_AnimationStates)
        {
            if (!s->GetEnabled() || (!all && s->GetLayer() != layer))
                continue;
            // Only default and once modes come to an end. Any other mode counts as endless, so
            // entries behind it wait until that state is disabled.
            const float left = (s->GetWrapMode() == kWrapDefault || s->GetWrapMode() == kWrapOnce) ? float(s->GetClipStop() - s->GetTime()) : inf;
            longest = std::max(longest, left);
        }
        return longest;
    };
    for (size_t i = 0; i < m_Queue.size();)
    {
        // A copy, because the entry is erased from the queue before its values are used.
        const QueuedAnimation entry = m_Queue[i];
        float blocking;
        if ((entry.playMode & kStopAll) != 0)
        {
            if (allLayers < 0.0f)
                allLayers = remaining(true, 0);
            blocking = allLayers;
        }
        else
        {
            const int32_t layer = entry.state->GetLayer();
            if (singleLayer < 0.0f || singleLayerOf != layer)
            {
                singleLayer = remaining(false, layer);
                singleLayerOf = layer;
            }
            blocking = singleLayer;
        }
        if (entry.fadeLength >= blocking)
        {
            m_Queue.erase(m_Queue.begin() + ptrdiff_t(i));
            // The queue isn't flushed, as that would throw out the entries still waiting and
            // change the queue under this loop.
            CrossFade(*entry.state, entry.fadeLength, entry.playMode, false);
            needsSample = true;
            // The new state changes what is left to play, so both cached results are dropped and
            // the following entries are measured against it.
            allLayers = singleLayer = -1.0f;
        }
        else
        {
            ++i;
        }
    }
}

// Brings the layer's states into step by weighted averages. Two states of weight 1 and speed 1
// with stops 2 and 1 have the rates 0.5 and 1, on average 0.75; they get the speeds 1.5 and 0.75,
// so both clips take the same time for one pass.
void Animation::SyncLayer(int32_t layer)
{
    // Speeds and times are shared as fractions of each clip's stop time. A clip whose stop
    // is 0 (a single pose at 0) has no fraction to share: dividing by it would make every
    // state of the layer's time and speed not a number.
    auto synchronised = [layer](const AnimationState* s) { return s->GetEnabled() && s->GetLayer() == layer && s->GetClipStop() != 0.0f; };
    float total = 0.0f, speedSum = 0.0f, timeSum = 0.0f;
    for (const AnimationState* s : m_AnimationStates)
    {
        if (!synchronised(s))
            continue;
        const float w = std::max(s->GetWeight(), 0.0f);
        total += w;
        speedSum += w * s->GetSpeed() / s->GetClipStop();
        timeSum += w * float(s->GetTime()) / s->GetClipStop();
    }
    // Written as a negation so that a total that is not a number also returns here, as does a
    // layer with no weight to divide by.
    if (!(total > 1e-4f))
        return;
    for (AnimationState* s : m_AnimationStates)
    {
        if (!synchronised(s))
            continue;
        s->SetSyncedSpeed(speedSum / total * s->GetClipStop());
        s->SetTime(timeSum / total * s->GetClipStop());
    }
}

// Runs one update in a set order: synchronise layers, advance states and delete marked ones, start
// queued entries, then sample once. The queue comes after the times because it measures what is
// left of each clip.
void Animation::UpdateAnimation(double globalTime)
{
    for (int32_t layer : m_SyncLayers)
        SyncLayer(layer);

    // Read up front, because after an event destroyed the component its members can't be asked any
    // more.
    const int32_t selfID = GetInstanceID();
    std::vector<AnimationState*> stoppedNow;
    bool needsSample = false;
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        if (state->GetEnabled())
        {
            const bool stopped = state->UpdateTime(*this, globalTime);
            // An event method may have destroyed this component or changed its state list.
            if (!IsObjectAlive(selfID, this))
                return;
            // The state may already be freed, so only its address is compared. The index stays,
            // and the loop goes on with whatever now stands at that place.
            if (i >= m_AnimationStates.size() || m_AnimationStates[i] != state)
                continue;
            if (stopped && !state->ShouldBeDeleted())
                stoppedNow.push_back(state);
        }
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 1e-4f)
            needsSample = true;
        m_DirtyMask |= uint32_t(state->GetDirtyMask());
        state->ClearDirtyMask();
        if (state->ShouldBeDeleted())
        {
            // The pointer has to leave this list before the state is freed, since the loops below
            // call every state still in it.
            stoppedNow.erase(std::remove(stoppedNow.begin(), stoppedNow.end(), state), stoppedNow.end());
            DestroyState(state);
            m_AnimationStates.erase(m_AnimationStates.begin() + ptrdiff_t(i));
            m_DirtyMask |= AnimationState::kResortStates;
            // The active states may include the freed one; a count of 0 keeps those entries from
            // being used.
            m_ActiveStateCount = 0;
            continue;
        }
        ++i;
    }
    UpdateQueue(needsSample);
    // States that stopped in this update take part in one more Sample, between BeginFinalSample
    // and EndFinalSample, even if no other state needs one.
    for (AnimationState* state : stoppedNow)
        state->BeginFinalSample();
    if (!stoppedNow.empty())
        needsSample = true;
    // A refresh run by the sample may have destroyed this component (and the states with it).
    if (needsSample && !Sample())
        return;
    for (AnimationState* state : stoppedNow)
        state->EndFinalSample();
}

// ---- Culling

void Animation::RemoveRendererCallbacks()
{
    for (Renderer* renderer : m_CullingRenderers)
        renderer->RemoveEvent(&Animation::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

void Animation::RecollectRenderers()
{
    // Old callbacks go first, or a renderer found again would be registered twice.
    RemoveRendererCallbacks();
    if (Transform* root = QueryTransform())
    {
        std::vector<Transform*> stack{root};
        while (!stack.empty())
        {
            Transform* t = stack.back();
            stack.pop_back();
            if (GameObject* go = t->GetGameObjectPtr())
                if (Renderer* renderer = go->QueryComponent<Renderer>())
                {
                    m_CullingRenderers.push_back(renderer);
                    renderer->AddEvent(&Animation::OnRendererEvent, this);
                }
            // Children are pushed last to first, so the first child is popped next and the
            // hierarchy is visited parent first, in child order.
            for (int c = t->GetChildrenCount() - 1; c >= 0; --c)
                stack.push_back(&t->GetChild(c));
        }
    }
    CheckRendererVisibility();
}

// One visible renderer is enough. With no renderers at all the component counts as not visible.
void Animation::CheckRendererVisibility()
{
    for (const Renderer* renderer : m_CullingRenderers)
        if (renderer->IsVisibleInScene())
        {
            SetVisible(true);
            return;
        }
    SetVisible(false);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsGameWorldRunning())
        return;
    // AddToManager unlinks and links the node again, so the earlier membership must be noted
    // before the call to tell a real joining from a mere relinking.
    const bool wasInList = m_ManagerNode.IsInList();
    AddToManager();
    // Joining after being culled: catch up with the whole time that passed meanwhile.
    if (!wasInList && m_ManagerNode.IsInList())
        UpdateAnimation(GetAnimationClockTime());
}

void Animation::OnRendererEvent(void* userData, Object* renderer, int kind)
{
    Animation& self = *static_cast<Animation*>(userData);
    switch (kind)
    {
        case kBecameVisibleEvent:
            self.SetVisible(true);
            break;
        case kBecameInvisibleEvent:
            // One renderer going out of view says nothing about the others, so all are checked,
            // while a renderer coming into view settles the matter alone.
            self.CheckRendererVisibility();
            break;
        case kWillDestroyEvent:
        {
            std::vector<Renderer*>& list = self.m_CullingRenderers;
            auto it = std::find(list.begin(), list.end(), static_cast<Renderer*>(renderer));
            if (it != list.end())
            {
                *it = list.back();
                // Order in the list doesn't matter, so the last entry fills the gap. The dying
                // renderer must be out before the check below, which calls every renderer in the
                // list.
                list.pop_back();
            }
            self.CheckRendererVisibility();
            break;
        }
        default:
            break;
    }
}

// ---- AnimationManager

void UpdateAnimationManager()
{
    AnimationManager* manager = GetAnimationManager();
    if (manager == nullptr)
        return;
    TimeManager* timeManager = GetTimeManager();
    const double time = GetAnimationClockTime();
    // A fixed time step updates only the components that animate with physics, any other step only
    // the rest.
    IntrusiveList<Animation>& list =
        timeManager != nullptr && timeManager->IsUsingFixedTimeStep() ? manager->m_FixedAnimations : manager->m_Animations;
    // Components may leave or join lists while they update: walk the list detached onto a
    // local head, moving each component back before it runs.
    IntrusiveList<Animation> local;
    local.SpliceBack(list);
    while (!local.empty())
    {
        // Taking from the back and pushing to the front keeps the order: A, B, C is visited as C,
        // B, A and ends as A, B, C again. A component that joins meanwhile goes to the real list
        // and waits for the next pass.
        Animation::ManagerNode* last = local.end()->previous;
        list.PushFront(*last);
        // Nothing may touch the node after this call, since an event method can destroy its
        // component.
        last->owner->UpdateAnimation(time);
    }
}
