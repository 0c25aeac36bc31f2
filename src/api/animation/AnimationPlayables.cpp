#include "api/animation/AnimationPlayables.h"

#include "cilnat/System/Exception.h"
#include "cilnat/System/Type.h"

namespace TolvaEngine::Animations
{
namespace detail
{
void CheckPlayableType(Playables::PlayableHandle& handle, cilnat::ClassInfo* wrapper, const char* message)
{
    if (!handle.IsValid())
        return;
    cilnat::Ref<System::Type> type = handle.GetPlayableType();
    if (type.Get() == nullptr || type->m_Impl != wrapper)
        cilnat::RaiseNew<System::InvalidCastException>(message);
}
} // namespace detail

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable(Playables::PlayableHandle handle)
{
    detail::CheckPlayableType(handle, cilnat::ClassOf<AnimationLayerMixerPlayable>(),
                              "Can't set handle: the playable is not an AnimationLayerMixerPlayable.");
    m_Handle = handle;
}

void AnimationLayerMixerPlayable::ClassConstructor()
{
    AnimationPlayableStatics::layerMixerNull = AnimationLayerMixerPlayable(Playables::PlayableHandle::get_Null());
}

AnimationOffsetPlayable::AnimationOffsetPlayable(Playables::PlayableHandle handle)
{
    detail::CheckPlayableType(handle, cilnat::ClassOf<AnimationOffsetPlayable>(),
                              "Can't set handle: the playable is not an AnimationOffsetPlayable.");
    m_Handle = handle;
}

void AnimationOffsetPlayable::ClassConstructor()
{
    AnimationPlayableStatics::offsetNull = AnimationOffsetPlayable(Playables::PlayableHandle::get_Null());
}

AnimatorControllerPlayable::AnimatorControllerPlayable(Playables::PlayableHandle handle)
    : m_Handle(Playables::PlayableHandle::get_Null())
{
    SetPlayableHandle(handle);
}

void AnimatorControllerPlayable::SetPlayableHandle(Playables::PlayableHandle handle)
{
    if (m_Handle.IsValid())
        cilnat::RaiseNew<System::InvalidOperationException>(
            "Cannot call IPlayable.SetHandle on an instance that already contains a valid handle.");
    detail::CheckPlayableType(handle, cilnat::ClassOf<AnimatorControllerPlayable>(),
                              "Can't set handle: the playable is not an AnimatorControllerPlayable.");
    m_Handle = handle;
}

void AnimatorControllerPlayable::ClassConstructor()
{
    AnimationPlayableStatics::controllerNull = AnimatorControllerPlayable(Playables::PlayableHandle::get_Null());
}
} // namespace TolvaEngine::Animations
