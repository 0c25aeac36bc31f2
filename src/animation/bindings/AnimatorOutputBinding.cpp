/*
 * Stores an output's source as a handle and a port, and later turns that record back into a live
 * animation playable by walking down the graph's inputs. Each resolve starts afresh from the
 * handle, and every step of the walk reads the same port number. Playables to be blended are
 * queued with their weight, the controller's in front.
 */
#include "animation/bindings/AnimatorOutputBinding.h"

#include "animation/playables/Playable.h"
#include "animation/playables/PlayableGraph.h"

AnimatorOutputBinding MakeOutputBinding(PlayableOutput& output)
{
    AnimatorOutputBinding binding;
    binding.output = output.Handle();
    if (Playable* source = output.GetSourcePlayable())
        binding.source = source->Handle();
    binding.sourceOutputPort = output.GetSourceOutputPort();
    return binding;
}

Playable* FollowToAnimationPlayable(Playable* playable, int32_t port)
{
    if (playable == nullptr || playable->GetPlayableType() == kAnimationPlayableType)
        return playable;
    // A connected graph has no cycles, so no walk is longer than its playables; the bound
    // keeps a cycle from hanging the animator all the same.
    const PlayableGraph* graph = playable->GetGraph();
    // In a graph of 3 playables at most 3 inputs are followed. Without a graph the limit is 0, so
    // nothing beyond the given playable is looked at.
    const int64_t steps = graph != nullptr ? graph->GetPlayableCount() : 0;
    for (int64_t step = 0; playable != nullptr; ++step)
    {
        if (playable->GetPlayableType() == kAnimationPlayableType)
            return playable;
        if (step >= steps || port < 0 || port >= playable->GetInputCount())
            return nullptr;
        playable = playable->GetInput(port).peer;
    }
    return nullptr;
}

Playable* ResolveBoundAnimationPlayable(const AnimatorOutputBinding& binding)
{
    return FollowToAnimationPlayable(binding.source.Resolve(), binding.sourceOutputPort);
}

void AddWeightedAnimatorPlayable(WeightedPlayables& playables, const Playable* controllerPlayable, Playable& playable, float weight)
{
    const WeightedPlayable entry{weight, playable.Handle()};
    if (&playable == controllerPlayable)
        playables.push_front(entry);
    else
        playables.push_back(entry);
}
