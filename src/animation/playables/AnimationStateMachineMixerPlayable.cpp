/*
 * Moves a layer's current state, next state and pose between three ports by disconnecting and
 * reconnecting them. m_DerivedIndex records which port the pose is in, and both reorderings choose
 * their ports by it, so it has to change together with the connections. SetInterrupted performs at
 * most one of the two moves, and none when the layout already fits.
 */
#include "animation/playables/AnimationStateMachineMixerPlayable.h"

#include "animation/playables/AnimationClipPlayable.h"
#include "animation/playables/AnimationPosePlayable.h"

Playable* AnimationStateMachineMixerPlayable::InputAt(int32_t port) const
{
    if (port < 0 || port >= GetInputCount())
        return nullptr;
    Playable* peer = GetInput(port).peer;
    return IsPlayablePeer(peer) ? peer : nullptr;
}

// Pairs port 0 with 1 and 1 with 0. Port 2 would give 3, which InputAt answers with null on a
// mixer of three ports.
Playable* AnimationStateMachineMixerPlayable::GetOtherStateInput(int32_t port) const { return InputAt(port ^ 1); }

Playable* AnimationStateMachineMixerPlayable::GetInterruptionInput() const { return InputAt(m_DerivedIndex); }

void AnimationStateMachineMixerPlayable::EndTransition()
{
    if (m_DerivedIndex != kInterruptedLayout)
    {
        // 0 current A, 1 next B: B becomes current; A is emptied for the next transition.
        Playable* a = InputAt(0);
        // Both peers are read before the first disconnect, as the ports no longer lead to them
        // afterwards.
        Playable* b = InputAt(1);
        DisconnectAnimationInput(this, 0);
        DisconnectAnimationInput(this, 1);
        ConnectAnimationPlayables(b, this, 0, 0);
        ConnectAnimationPlayables(a, this, 0, 1);
        if (a != nullptr)
        {
            // Stops before the last input, which holds a pose and not a clip: with 4 inputs, ports
            // 0 to 2 are emptied.
            for (int32_t k = 0; k + 1 < a->GetInputCount(); ++k)
            {
                a->SetInputWeight(k, 0);
                if (auto* clip = dynamic_cast<AnimationClipPlayable*>(a->GetInput(k).peer))
                    clip->SetClip(nullptr);
            }
        }
    }
    else
    {
        // 0 pose P, 1 next B, 2 current A.
        Playable* p = InputAt(0);
        Playable* b = InputAt(1);
        Playable* a = InputAt(2);
        DisconnectAnimationInput(this, 0);
        DisconnectAnimationInput(this, 1);
        DisconnectAnimationInput(this, 2);
        ConnectAnimationPlayables(b, this, 0, 0);
        ConnectAnimationPlayables(a, this, 0, 1);
        ConnectAnimationPlayables(p, this, 0, 2);
        m_DerivedIndex = kNormalLayout;
        if (auto* pose = dynamic_cast<AnimationPosePlayable*>(p))
            pose->SetCapturedFootIK(false);
    }
    SetInputWeight(1, 0);
    SetInputWeight(2, 0);
}

// Expects the normal layout, which SetInterrupted checks first: ports A, B, P become P, B, A.
void AnimationStateMachineMixerPlayable::BeginInterruption(bool footIK, bool flag)
{
    Playable* a = InputAt(0);
    Playable* p = InputAt(m_DerivedIndex);
    m_InterruptionFlag = flag;
    if (auto* pose = dynamic_cast<AnimationPosePlayable*>(p))
        pose->SetCapturedFootIK(footIK);
    DisconnectAnimationInput(this, 0);
    DisconnectAnimationInput(this, m_DerivedIndex);
    ConnectAnimationPlayables(p, this, 0, 0);
    ConnectAnimationPlayables(a, this, 0, 2);
    SetInputWeight(2, 0);
    m_DerivedIndex = kInterruptedLayout;
}

void AnimationStateMachineMixerPlayable::SetInterrupted(bool interrupted, bool footIK)
{
    if (!interrupted && m_DerivedIndex == kInterruptedLayout)
        EndTransition();
    else if (interrupted && m_DerivedIndex != kInterruptedLayout)
        BeginInterruption(footIK, false);
}
