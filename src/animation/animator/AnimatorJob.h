#pragma once
// The record the batched update makes for each animator it evaluates in one hook call: where
// its transform lives, the outputs that feed it with their weights, and the clip event ranges
// its root-motion job found. Lists of them live for one hook call only.
#include <cstdint>

#include "animation/bindings/AnimatorOutputBinding.h"
#include "animation/playables/ClipEventInfo.h"
#include "animation/playables/PlayableHandle.h"
#include "core/containers/dynamic_array.h"
#include "objects/base/Object.h"
#include "objects/transform/TransformHierarchy.h"

class Animator;
class GameObject;
class Transform;

// Whether an object is still the one registered under its instance ID, asked again after each
// call out (scripts may destroy anything). While the instance-ID map's change count stays what
// it was at the last lookup that found the object, it is still registered: no lookup is needed.
class AnimatorAliveCheck
{
public:
    AnimatorAliveCheck() = default;
    explicit AnimatorAliveCheck(const Object* object) : m_Object(object), m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    bool Alive()
    {
        const uint64_t changes = GetInstanceIDMapChangeCount();
        if (changes == m_FoundAtChange)
            return true;
        if (!IsObjectAlive(m_InstanceID, m_Object))
            return false;
        m_FoundAtChange = changes;
        return true;
    }
    int32_t GetInstanceID() const { return m_InstanceID; }

private:
    const Object* m_Object = nullptr;
    int32_t m_InstanceID = 0;
    // No count yet: the first question looks the object up.
    uint64_t m_FoundAtChange = ~uint64_t(0);
};

// What the main thread's steps after the root-motion pass have to do for one animator, found
// by its job while the animator's lines are at hand. It holds only while no code outside the
// update has run since the pass (events, behaviours, messages may change anything): the main
// thread trusts it until the first step that may call out, and asks the animator after that.
struct AnimatorJobPlan
{
    // The job evaluated the animator and filled the rest.
    bool planned = false;
    // Events to fire or behaviours to send messages to.
    bool sendsEventsOrMessages = true;
    // Root motion has more to do than queue the hierarchy: behaviours to send OnStateMove to,
    // the built-in root motion, or root motion or root values to write.
    bool movesRoot = true;
    // A controller playable still in its first update.
    bool firstUpdatePending = true;
    // Root motion queues the transform's hierarchy for its changes, and that changes the
    // change dispatch.
    bool queuesHierarchy = false;
    bool visible = false;
    GameObject* gameObject = nullptr;
};

// What the property-values step has to do for one animator, found by its pose job right
// after its write-back when nothing runs between that batch and the step. Like the plan above
// it holds only until the first step that may call out.
struct AnimatorBoundValuesPlan
{
    // The job looked at the animator and filled the rest.
    bool planned = false;
    // Some property write would store a new value or may do more than store it.
    bool writesValues = true;
    // The game object is active (else the step does nothing).
    bool active = false;
    // Queueing the transform's hierarchy would change the change dispatch.
    bool queuesHierarchy = false;
};

struct AnimatorJob
{
    // The animator's own transform, and where it lives, when the list was built.
    Transform* transform = nullptr;
    TransformAccess root{nullptr, 0};
    // OR-ed into the change marks of the write-back (the animation-mark systems of an
    // animator that follows the physics steps).
    uint64_t extraChangeSystems = 0;
    Animator* animator = nullptr;
    // The animator's liveness, asked after every call out of the update.
    AnimatorAliveCheck alive;
    // The outputs that feed it with their weights, its own controller playable first.
    WeightedPlayables inputs;
    dynamic_array<ClipEventInfo> eventClipInfos{kMemTempJobAlloc};
    AnimatorJobPlan plan;
    AnimatorBoundValuesPlan boundValues;
};

typedef dynamic_array<AnimatorJob> AnimatorJobList;
// Every job of one group shares the hierarchy pointer; the group's jobs are written back one
// after the other by a single job.
struct AnimatorJobGroup
{
    AnimatorJob* const* jobs = nullptr;
    size_t count = 0;
    size_t size() const { return count; }
    AnimatorJob* operator[](size_t i) const { return jobs[i]; }
    AnimatorJob* const* begin() const { return jobs; }
    AnimatorJob* const* end() const { return jobs + count; }
};
// The groups of one hook call: runs of one array of the jobs in hierarchy order, so that
// grouping takes two allocations whatever the number of hierarchies.
class AnimatorJobGroups
{
public:
    explicit AnimatorJobGroups(MemLabelId label) : m_Order(label), m_Groups(label) {}
    size_t size() const { return m_Groups.size(); }
    bool empty() const { return m_Groups.empty(); }
    AnimatorJobGroup* data() { return m_Groups.data(); }
    const AnimatorJobGroup& operator[](size_t i) const { return m_Groups[i]; }
    const AnimatorJobGroup* begin() const { return m_Groups.begin(); }
    const AnimatorJobGroup* end() const { return m_Groups.end(); }

private:
    friend class Animator; // Animator::GroupJobsByHierarchy fills them
    dynamic_array<AnimatorJob*> m_Order;
    dynamic_array<AnimatorJobGroup> m_Groups;
};

// The systems interested in animation marks when the update mode is 1 (animate physics), else
// none: they get the change bits of every transform the animator writes.
uint64_t AnimationMarkChangeSystems(int32_t updateMode);

// Whether grouping would give each job a group of its own, found without ordering the jobs.
bool EveryJobHasItsOwnHierarchy(const AnimatorJobList& jobs);
