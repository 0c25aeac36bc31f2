#pragma once
// A mixer with the three ports a state machine layer plays through: the current and the next
// state's mixers and an interruption pose. When a transition is interrupted the pose takes
// port 0 (the interrupted layout); when a transition ends the ports return to the normal
// layout, the next state's mixer first.
#include "animation/playables/AnimationMixerPlayable.h"

class AnimationPosePlayable;

class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable
{
public:
    // The port of the interruption pose in the normal layout; 0 while interrupted.
    static constexpr int32_t kNormalLayout = 2;
    static constexpr int32_t kInterruptedLayout = 0;

    explicit AnimationStateMachineMixerPlayable(PlayableScriptClass managedClass = nullptr) : AnimationMixerPlayable(managedClass) {}

    int32_t GetInterruptionIndex() const { return m_DerivedIndex; }
    void SetInterruptionIndex(int32_t index) { m_DerivedIndex = index; }
    bool GetInterruptionFlag() const { return m_InterruptionFlag; }

    // The playable at port j xor 1, and the one at the interruption index.
    Playable* GetOtherStateInput(int32_t port) const;
    Playable* GetInterruptionInput() const;

    void EndTransition();
    void BeginInterruption(bool footIK, bool flag);
    void SetInterrupted(bool interrupted, bool footIK);

private:
    Playable* InputAt(int32_t port) const;
    bool m_InterruptionFlag = false;
};
