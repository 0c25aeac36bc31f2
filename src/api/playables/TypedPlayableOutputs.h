#pragma once
// The typed outputs of the playables graph, one per kind of target: scripts, textures,
// animators and audio. Each only carries its output handle, and two are equal exactly when
// their handles are (same output pointer, same version). They live in the modules of their
// targets; this player's engine side hands none of them to scripts.
#include "api/playables/PlayableHandle.h"

// One declaration for the four: a handle field, the constructor from a handle, its getter and
// the typed equality.
#define TOLVA_TYPED_PLAYABLE_OUTPUT(Name)                                                                  \
    struct Name                                                                                            \
    {                                                                                                      \
        CIL_VALUE_TYPE(Name)                                                                               \
        CIL_FIELD(private, ::TolvaEngine::Playables::PlayableOutputHandle, m_Handle);                      \
                                                                                                           \
    public:                                                                                                \
        Name() = default;                                                                                  \
        CIL_CONSTRUCTOR(internal, explicit Name, (::TolvaEngine::Playables::PlayableOutputHandle handle))  \
            : m_Handle(handle)                                                                             \
        {                                                                                                  \
        }                                                                                                  \
        CIL_METHOD(public, ::TolvaEngine::Playables::PlayableOutputHandle, GetHandle, () const) { return m_Handle; } \
        CIL_METHOD(public, bool, Equals, (Name other) const)                                               \
        {                                                                                                  \
            return ::TolvaEngine::Playables::PlayableOutputHandle::CompareVersion(m_Handle, other.m_Handle); \
        }                                                                                                  \
    };                                                                                                     \
    static_assert(sizeof(Name) == 16, #Name " is its output handle");

namespace TolvaEngine
{
namespace Playables
{
TOLVA_TYPED_PLAYABLE_OUTPUT(ScriptPlayableOutput)
} // namespace Playables
namespace Experimental::Playables
{
TOLVA_TYPED_PLAYABLE_OUTPUT(TexturePlayableOutput)
} // namespace Experimental::Playables
namespace Animations
{
TOLVA_TYPED_PLAYABLE_OUTPUT(AnimationPlayableOutput)
} // namespace Animations
namespace Audio
{
TOLVA_TYPED_PLAYABLE_OUTPUT(AudioPlayableOutput)
} // namespace Audio
} // namespace TolvaEngine

#undef TOLVA_TYPED_PLAYABLE_OUTPUT
