#pragma once
// The output through which a playable graph drives an animator. It keeps the animator's list
// of bound outputs in step with its own source and target: the animator evaluates exactly
// the outputs that target it and have a source. The animator's side (its bound-output list,
// its update mode and its two update steps) is reached through hooks the animator installs.
#include <cstdint>

#include "animation/playables/PlayableGraph.h"

class Animator;
class AnimationPlayableOutput;

struct AnimatorOutputHooks
{
    void (*addBoundOutput)(Animator* animator, AnimationPlayableOutput* output) = nullptr; // no duplicate
    void (*removeBoundOutput)(Animator* animator, AnimationPlayableOutput* output) = nullptr;
    // The animator's list of every output that targets it, source or not (no duplicate).
    void (*addTargetingOutput)(Animator* animator, AnimationPlayableOutput* output) = nullptr;
    void (*removeTargetingOutput)(Animator* animator, AnimationPlayableOutput* output) = nullptr;
    void (*sourcePlayableChanged)(Animator* animator, Playable* source, int32_t sourcePort) = nullptr;
    int32_t (*getUpdateMode)(const Animator* animator) = nullptr; // 0 normal, 1 animate physics, 2 unscaled time
    PlayableOutputCallback updateFirstPhase = nullptr;
    PlayableOutputCallback updateSecondPhase = nullptr;
};
// Null restores hooks that do nothing.
void SetAnimatorOutputHooks(const AnimatorOutputHooks* hooks);
const AnimatorOutputHooks& GetAnimatorOutputHooks();

class AnimationPlayableOutput : public PlayableOutput
{
public:
    AnimationPlayableOutput(int32_t nameHash, PlayableGraph* graph) : PlayableOutput(nameHash, graph) {}

    Animator* GetTarget() const { return m_Target; }
    void SetTarget(Animator* animator);
    // The target tells its outputs when it goes away.
    void OnTargetDestroyed(Animator* animator);

    PlayableScriptClass GetManagedType() const override;
    bool IsManagedType(PlayableScriptClass klass) const override;
    int32_t GetAcceptedPlayableType() const override { return kAnimationPlayableType; }
    void GetPhaseCallbacks(dynamic_array<PhaseCallback>& list) const override;
    bool SetSourcePlayable(Playable* playable) override;
    void ReleaseTarget(void* object) override { OnTargetDestroyed(static_cast<Animator*>(object)); }
    void SetSourceOutputPort(int32_t port) override;
    void OnSourceChanged() override;
    void ReleaseHook() override;

private:
    void Detach();
    void Attach();
    void ForgetTarget();

    Animator* m_Target = nullptr;
};
