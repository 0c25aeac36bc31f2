#pragma once
// The value types that wrap playable handles for the animation playables. Each holds one
// handle; two wrappers are equal when their handles have the same node and version. The
// layer-mixer and offset wrappers check the handle's playable type on construction, the
// controller wrapper accepts its handle only once.
#include "api/playables/PlayableHandle.h"

namespace TolvaEngine::Animations
{
#define TOLVA_PLAYABLE_WRAPPER_COMMON(Type)                                                       \
    CIL_METHOD(public, Playables::PlayableHandle, GetPlayableHandle, () const) { return m_Handle; } \
    CIL_METHOD(public, bool, Equals, (Type other) const)                                           \
    {                                                                                              \
        return Playables::PlayableHandle::op_Equality(m_Handle, other.m_Handle);                   \
    }

struct AnimationClipPlayable
{
    CIL_VALUE_TYPE(AnimationClipPlayable)
    CIL_FIELD(private, Playables::PlayableHandle, m_Handle);

public:
    TOLVA_PLAYABLE_WRAPPER_COMMON(AnimationClipPlayable)
};

struct AnimationMixerPlayable
{
    CIL_VALUE_TYPE(AnimationMixerPlayable)
    CIL_FIELD(private, Playables::PlayableHandle, m_Handle);

public:
    TOLVA_PLAYABLE_WRAPPER_COMMON(AnimationMixerPlayable)
};

struct AnimationMotionXToDeltaPlayable
{
    CIL_VALUE_TYPE(AnimationMotionXToDeltaPlayable)
    CIL_FIELD(private, Playables::PlayableHandle, m_Handle);

public:
    TOLVA_PLAYABLE_WRAPPER_COMMON(AnimationMotionXToDeltaPlayable)
};

struct AnimationLayerMixerPlayable
{
    CIL_VALUE_TYPE(AnimationLayerMixerPlayable)
    CIL_FIELD(private, Playables::PlayableHandle, m_Handle);

public:
    AnimationLayerMixerPlayable() = default;
    CIL_CONSTRUCTOR(internal, AnimationLayerMixerPlayable, (Playables::PlayableHandle handle));
    TOLVA_PLAYABLE_WRAPPER_COMMON(AnimationLayerMixerPlayable)
    static void ClassConstructor();
};

struct AnimationOffsetPlayable
{
    CIL_VALUE_TYPE(AnimationOffsetPlayable)
    CIL_FIELD(private, Playables::PlayableHandle, m_Handle);

public:
    AnimationOffsetPlayable() = default;
    CIL_CONSTRUCTOR(internal, AnimationOffsetPlayable, (Playables::PlayableHandle handle));
    TOLVA_PLAYABLE_WRAPPER_COMMON(AnimationOffsetPlayable)
    static void ClassConstructor();
};

struct AnimatorControllerPlayable
{
    CIL_VALUE_TYPE(AnimatorControllerPlayable)
    CIL_FIELD(private, Playables::PlayableHandle, m_Handle);

public:
    AnimatorControllerPlayable() = default;
    // Starts from the null handle, then takes the given one through SetPlayableHandle.
    CIL_CONSTRUCTOR(internal, AnimatorControllerPlayable, (Playables::PlayableHandle handle));
    TOLVA_PLAYABLE_WRAPPER_COMMON(AnimatorControllerPlayable)
    // A handle is set once: InvalidOperationException while the stored one is valid.
    CIL_METHOD(public, void, SetPlayableHandle, (Playables::PlayableHandle handle));
    static void ClassConstructor();
};

#undef TOLVA_PLAYABLE_WRAPPER_COMMON

// The nullPlayable static fields, beside their types because a value type cannot hold a
// static member of its own type. Each is the wrapper made from the null handle.
struct AnimationPlayableStatics
{
    static inline cilnat::StaticField<AnimationLayerMixerPlayable, AnimationLayerMixerPlayable> layerMixerNull;
    static inline cilnat::StaticField<AnimationOffsetPlayable, AnimationOffsetPlayable> offsetNull;
    static inline cilnat::StaticField<AnimatorControllerPlayable, AnimatorControllerPlayable> controllerNull;
};
} // namespace TolvaEngine::Animations
