/*
 * Guards what a wrapper may store and builds the static null wrappers. A handle goes through the
 * shared type check before it is assigned, so a refused handle never reaches m_Handle. The check
 * lets an invalid handle through, which is what allows the class constructors to wrap the null
 * handle.
 */
#include "api/animation/AnimationPlayables.h"

#include "cilnat/System/Exception.h"

namespace TolvaEngine::Animations
{
namespace
{
// Raises InvalidCastException when a valid handle's playable is not a Wrapper.
template<class Wrapper>
void CheckPlayableType(Playables::PlayableHandle& handle, const char* message)
{
    // Validity is tested first, so the type question is put only to a valid handle.
    if (handle.IsValid() && !handle.IsPlayableOfType<Wrapper>())
        cilnat::RaiseNew<System::InvalidCastException>(message);
}
} // namespace

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable(Playables::PlayableHandle handle)
{
    CheckPlayableType<AnimationLayerMixerPlayable>(handle, "Can't set handle: the playable is not an AnimationLayerMixerPlayable.");
    m_Handle = handle;
}

void AnimationLayerMixerPlayable::ClassConstructor()
{
    AnimationPlayableStatics::layerMixerNull = AnimationLayerMixerPlayable(Playables::PlayableHandle::get_Null());
}

AnimationOffsetPlayable::AnimationOffsetPlayable(Playables::PlayableHandle handle)
{
    CheckPlayableType<AnimationOffsetPlayable>(handle, "Can't set handle: the playable is not an AnimationOffsetPlayable.");
    m_Handle = handle;
}

void AnimationOffsetPlayable::ClassConstructor()
{
    AnimationPlayableStatics::offsetNull = AnimationOffsetPlayable(Playables::PlayableHandle::get_Null());
}

// The null start value matters: SetPlayableHandle reads m_Handle before writing it and raises if
// it is valid.
AnimatorControllerPlayable::AnimatorControllerPlayable(Playables::PlayableHandle handle)
    : m_Handle(Playables::PlayableHandle::get_Null())
{
    SetPlayableHandle(handle);
}

void AnimatorControllerPlayable::SetPlayableHandle(Playables::PlayableHandle handle)
{
    // Tested before the new handle is looked at, so a second call raises InvalidOperationException
    // even when the new handle has the wrong type.
    if (m_Handle.IsValid())
        cilnat::RaiseNew<System::InvalidOperationException>(
            "Cannot call IPlayable.SetHandle on an instance that already contains a valid handle.");
    CheckPlayableType<AnimatorControllerPlayable>(handle, "Can't set handle: the playable is not an AnimatorControllerPlayable.");
    m_Handle = handle;
}

void AnimatorControllerPlayable::ClassConstructor()
{
    AnimationPlayableStatics::controllerNull = AnimatorControllerPlayable(Playables::PlayableHandle::get_Null());
}
} // namespace TolvaEngine::Animations
