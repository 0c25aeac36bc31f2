/*
 * Ties an output to the animator it drives and reports changes through a table of optional hooks.
 * An animator hears of the output in two ways: as targeting it while it is the target, and as
 * bound to it while there is a source too. Changes of target, source or port therefore run Detach,
 * the change, then Attach.
 */
#include "animation/playables/AnimationPlayableOutput.h"

#include "animation/playables/AnimationPlayable.h"
#include "objects/base/Object.h"

namespace
{
const AnimatorOutputHooks kNoHooks;
const AnimatorOutputHooks* gHooks = &kNoHooks;
} // namespace

// The table is kept by pointer, so it must outlive its use. Null selects the empty table, which
// lets callers test only the single hook and not gHooks.
void SetAnimatorOutputHooks(const AnimatorOutputHooks* hooks) { gHooks = hooks != nullptr ? hooks : &kNoHooks; }
const AnimatorOutputHooks& GetAnimatorOutputHooks() { return *gHooks; }

void AnimationPlayableOutput::Detach()
{
    // Must run while the old source and target are still in place, since both decide whether the
    // hook is called.
    if (ResolveSourceHandle() != nullptr && m_Target != nullptr && gHooks->removeBoundOutput != nullptr)
        gHooks->removeBoundOutput(m_Target, this);
}

void AnimationPlayableOutput::Attach()
{
    if (GetSourcePlayable() != nullptr && m_Target != nullptr && gHooks->addBoundOutput != nullptr)
        gHooks->addBoundOutput(m_Target, this);
}

// The target leaves the output, and the output the target's list of outputs aimed at it.
void AnimationPlayableOutput::ForgetTarget()
{
    Animator* previous = m_Target;
    // Cleared before the hook runs, so a hook that looks back at the output finds no target, and a
    // second call does nothing.
    m_Target = nullptr;
    if (previous != nullptr && gHooks->removeTargetingOutput != nullptr)
        gHooks->removeTargetingOutput(previous, this);
}

void AnimationPlayableOutput::SetTarget(Animator* animator)
{
    Detach();
    // Setting the same animator again renews only the bound registration.
    if (animator != m_Target)
    {
        ForgetTarget();
        m_Target = animator;
        // An output aimed at an animator is told when it goes, even before it has a source.
        if (animator != nullptr && gHooks->addTargetingOutput != nullptr)
            gHooks->addTargetingOutput(animator, this);
    }
    Attach();
}

void AnimationPlayableOutput::OnTargetDestroyed(Animator* animator)
{
    if (animator == nullptr || animator != m_Target)
        return;
    // Detach comes first because ForgetTarget clears the target it needs.
    Detach();
    ForgetTarget();
}

void AnimationPlayableOutput::ReleaseHook()
{
    Detach();
    ForgetTarget();
}

PlayableScriptClass AnimationPlayableOutput::GetManagedType() const
{
    PlayableScriptClass klass = GetAnimationPlayableWrapperClass(kAnimationPlayableOutputClass);
    return klass != nullptr ? klass : PlayableOutput::GetManagedType();
}

bool AnimationPlayableOutput::IsManagedType(PlayableScriptClass klass) const
{
    PlayableScriptClass own = GetAnimationPlayableWrapperClass(kAnimationPlayableOutputClass);
    return (own != nullptr && klass == own) || PlayableOutput::IsManagedType(klass);
}

void AnimationPlayableOutput::GetPhaseCallbacks(dynamic_array<PhaseCallback>& list) const
{
    uint32_t first = 3, second = 4;
    // A stopped world takes phases 2 and 5 whatever the animator's mode; mode 1 takes 0 and 1, and
    // the rest 3 and 4.
    if (!IsGameWorldRunning())
    {
        first = 2;
        second = 5;
    }
    else if (m_Target != nullptr && gHooks->getUpdateMode != nullptr && gHooks->getUpdateMode(m_Target) == 1)
    {
        first = 0;
        second = 1;
    }
    // Appended to the list, whose earlier entries stay.
    list.push_back(PhaseCallback{gHooks->updateFirstPhase, first});
    list.push_back(PhaseCallback{gHooks->updateSecondPhase, second});
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    Detach();
    const bool result = PlayableOutput::SetSourcePlayable(playable);
    Attach();
    return result;
}

void AnimationPlayableOutput::SetSourceOutputPort(int32_t port)
{
    Detach();
    PlayableOutput::SetSourceOutputPort(port);
    Attach();
}

void AnimationPlayableOutput::OnSourceChanged()
{
    if (m_Target != nullptr && gHooks->sourcePlayableChanged != nullptr)
        gHooks->sourcePlayableChanged(m_Target, GetSourcePlayable(), GetSourceOutputPort());
}
