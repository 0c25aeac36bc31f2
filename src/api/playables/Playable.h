#pragma once
// TolvaEngine.Playables.Playable, the script value of one node of the playables graph, and
// PlayableGraph, the graph's own handle (passed by value to the assets that make nodes).
#include "api/playables/PlayableHandle.h"

namespace TolvaEngine::Playables
{
struct PlayableGraph
{
    CIL_VALUE_TYPE(PlayableGraph)
    CIL_FIELD(internal, void*, m_Handle) = nullptr;
    CIL_FIELD(internal, int32_t, m_Version) = 0;
};
static_assert(sizeof(PlayableGraph) == 16, "PlayableGraph is a pointer and a 32-bit version");

struct Playable
{
    CIL_VALUE_TYPE(Playable)
    CIL_FIELD(private, PlayableHandle, m_Handle);

public:
    Playable() = default;
    CIL_CONSTRUCTOR(internal, explicit Playable, (PlayableHandle handle)) : m_Handle(handle) {}
    CIL_METHOD(public, PlayableHandle, GetHandle, () const) { return m_Handle; }
    // The handles are equal: pointers and versions.
    CIL_METHOD(public, bool, Equals, (Playable other) const) { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }
    // The null playable: the null handle (pointer zero, version 10).
    CIL_STATIC_METHOD(public, Playable, get_Null, ());
    CIL_PROPERTY(Null, get_Null, );

    // Sets m_NullPlayable (registered with the class).
    static void ClassConstructor();
};
static_assert(sizeof(Playable) == 16, "a Playable is its handle");

// The static field of Playable, beside it because a value type cannot hold a static member
// of its own type.
struct PlayableStatics
{
    static inline cilnat::StaticField<Playable, Playable> m_NullPlayable;
};
} // namespace TolvaEngine::Playables
