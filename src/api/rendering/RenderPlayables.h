#pragma once
// The three experimental rendering playables: each only carries its playable handle, and two
// are equal exactly when their handles are (same node pointer, same version).
#include "api/playables/PlayableHandle.h"

// One declaration for the three: a handle field, its getter and the typed equality.
#define TOLVA_RENDER_PLAYABLE(Name)                                                                 \
    struct Name                                                                                     \
    {                                                                                               \
        CIL_VALUE_TYPE(Name)                                                                        \
        CIL_FIELD(private, ::TolvaEngine::Playables::PlayableHandle, m_Handle);                     \
                                                                                                    \
    public:                                                                                         \
        Name() = default;                                                                           \
        explicit Name(::TolvaEngine::Playables::PlayableHandle handle) : m_Handle(handle) {}        \
        CIL_METHOD(public, ::TolvaEngine::Playables::PlayableHandle, GetHandle, () const) { return m_Handle; } \
        CIL_METHOD(public, bool, Equals, (Name other) const)                                        \
        {                                                                                           \
            return ::TolvaEngine::Playables::PlayableHandle::op_Equality(m_Handle, other.m_Handle); \
        }                                                                                           \
    };

namespace TolvaEngine
{
namespace Experimental
{
namespace Playables
{
TOLVA_RENDER_PLAYABLE(CameraPlayable)
TOLVA_RENDER_PLAYABLE(MaterialEffectPlayable)
TOLVA_RENDER_PLAYABLE(TextureMixerPlayable)
} // namespace Playables
} // namespace Experimental
} // namespace TolvaEngine

#undef TOLVA_RENDER_PLAYABLE
