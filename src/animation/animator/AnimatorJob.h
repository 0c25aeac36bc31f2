#pragma once
// The record the batched update makes for each animator it evaluates in one hook call: where
// its transform lives, the outputs that feed it with their weights, and the clip event ranges
// its root-motion job found. Lists of them live for one hook call only.
#include <cstdint>

#include "animation/playables/ClipEventInfo.h"
#include "animation/playables/PlayableHandle.h"
#include "core/containers/dynamic_array.h"
#include "objects/base/Object.h"
#include "objects/transform/TransformHierarchy.h"

class Animator;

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

struct AnimatorJobInput
{
    float weight;
    PlayableHandle source;
};

struct AnimatorJob
{
    TransformAccess root{nullptr, 0};
    // OR-ed into the change marks of the write-back (the animation-mark systems of an
    // animator that follows the physics steps).
    uint64_t extraChangeSystems = 0;
    Animator* animator = nullptr;
    // The animator's liveness, asked after every call out of the update.
    AnimatorAliveCheck alive;
    dynamic_array<AnimatorJobInput> inputs{kMemTempJobAlloc};
    dynamic_array<ClipEventInfo> eventClipInfos{kMemTempJobAlloc};
};

typedef dynamic_array<AnimatorJob> AnimatorJobList;
// Every job of one group shares the hierarchy pointer; the group's jobs are written back one
// after the other by a single job.
typedef dynamic_array<AnimatorJob*> AnimatorJobGroup;
typedef dynamic_array<AnimatorJobGroup> AnimatorJobGroups;

// The systems interested in animation marks when the update mode is 1 (animate physics), else
// none: they get the change bits of every transform the animator writes.
uint64_t AnimationMarkChangeSystems(int32_t updateMode);

// Orders the jobs by hierarchy pointer (list order within a hierarchy) and cuts where the
// pointer changes. The groups take their storage from "TempJobAlloc".
void GroupAnimatorJobsByHierarchy(AnimatorJobList& jobs, AnimatorJobGroups& groups);
