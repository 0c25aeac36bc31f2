#pragma once
// What ties an animator to its playable graph: a record per output it plays (the output, its
// source playable and the source's port), the animation playable such a record leads to, and
// the weighted playables its evaluation blends, its own controller playable first.
#include <cstdint>

#include "animation/playables/PlayableHandle.h"
#include "core/containers/dynamic_array.h"

struct AnimatorOutputBinding
{
    PlayableOutputHandle output = kNullPlayableOutputHandle;
    PlayableHandle source = kNullPlayableHandle;
    int32_t sourceOutputPort = 0;
};

struct WeightedPlayable
{
    float weight = 0;
    PlayableHandle playable = kNullPlayableHandle;
};

// The playables an animator evaluates; the controller playable is the animator's own.
struct AnimatorPlayableWeights
{
    const Playable* controllerPlayable = nullptr;
    dynamic_array<WeightedPlayable> playables{kMemAnimation};
};

AnimatorOutputBinding MakeOutputBinding(PlayableOutput& output);
// The playable when it is an animation playable; otherwise the first animation playable
// reached by following the input numbered as the port. Null for no playable, a port out of
// range or unconnected, or a walk longer than the graph.
Playable* FollowToAnimationPlayable(Playable* playable, int32_t port);
// FollowToAnimationPlayable from the bound source (null when destroyed) and its port.
Playable* ResolveBoundAnimationPlayable(const AnimatorOutputBinding& binding);
// The animator's own controller playable goes to the front, every other one to the end.
void AddWeightedAnimatorPlayable(AnimatorPlayableWeights& weights, Playable& playable, float weight);
