#pragma once
// The record the batched update makes for each animator it evaluates in one hook call: where
// its transform lives, the outputs that feed it with their weights, and the clip event ranges
// its root-motion job found. Lists of them live for one hook call only.
#include <cstdint>

#include "animation/playables/ClipEventInfo.h"
#include "animation/playables/PlayableHandle.h"
#include "core/containers/dynamic_array.h"
#include "objects/transform/TransformHierarchy.h"

class Animator;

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

// Orders the jobs by hierarchy pointer (stable: list order within a hierarchy) and cuts where
// the pointer changes.
void GroupAnimatorJobsByHierarchy(AnimatorJobList& jobs, AnimatorJobGroups& groups);
