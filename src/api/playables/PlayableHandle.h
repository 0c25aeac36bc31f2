#pragma once
// The script-side handles of the engine's playables graph: a native node or output pointer
// and the version that tells a reused node from the one the handle was made for.
#include <cstdint>

#include "cilnat/Class.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngine::Playables
{
// The class library's IntPtr hash: the pointer's low 32 bits.
int32_t PointerHash(const void* pointer);

struct PlayableHandle
{
    CIL_VALUE_TYPE(PlayableHandle)
    CIL_FIELD(internal, void*, m_Handle) = nullptr;
    CIL_FIELD(internal, int32_t, m_Version) = 0;

    // The null handle: pointer zero, version 10.
    CIL_STATIC_METHOD(public, PlayableHandle, get_Null, ()) { return Make(nullptr, 10); }
    // Pointers and versions equal.
    CIL_STATIC_METHOD(public, bool, CompareVersion, (PlayableHandle lhs, PlayableHandle rhs))
    {
        return lhs.m_Handle == rhs.m_Handle && lhs.m_Version == rhs.m_Version;
    }
    CIL_STATIC_METHOD(public, bool, op_Equality, (PlayableHandle lhs, PlayableHandle rhs)) { return CompareVersion(lhs, rhs); }
    CIL_METHOD(public, int32_t, GetHashCode, () const) { return PointerHash(m_Handle) ^ m_Version; }
    // Exactly a boxed PlayableHandle with the same pointer and version.
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    // Through the engine, with the handle's own address: the node exists with this version.
    CIL_METHOD(public, bool, IsValid, ());
    // Through the engine, with the handle's own address: the type of the playable's script
    // instance for a valid handle, otherwise null.
    CIL_METHOD(public, cilnat::Ref<System::Type>, GetPlayableType, ());
    // One shared body: the playable's type is the very System.Type of T.
    template<class T>
    bool IsPlayableOfType()
    {
        return GetPlayableType().Object() == System::TypeOps::Of<T>().Object();
    }

    CIL_PROPERTY(Null, get_Null, );

    static PlayableHandle Make(void* handle, int32_t version)
    {
        PlayableHandle h;
        h.m_Handle = handle;
        h.m_Version = version;
        return h;
    }
};
static_assert(sizeof(PlayableHandle) == 16, "PlayableHandle is a pointer and a 32-bit version");

struct PlayableOutputHandle
{
    CIL_VALUE_TYPE(PlayableOutputHandle)
    CIL_FIELD(internal, void*, m_Handle) = nullptr;
    CIL_FIELD(internal, int32_t, m_Version) = 0;

    // The null output handle: pointer zero, version System.Int32's maximum.
    CIL_STATIC_METHOD(public, PlayableOutputHandle, get_Null, ()) { return Make(nullptr, INT32_MAX); }
    CIL_STATIC_METHOD(public, bool, CompareVersion, (PlayableOutputHandle lhs, PlayableOutputHandle rhs))
    {
        return lhs.m_Handle == rhs.m_Handle && lhs.m_Version == rhs.m_Version;
    }
    CIL_STATIC_METHOD(public, bool, op_Equality, (PlayableOutputHandle lhs, PlayableOutputHandle rhs))
    {
        return CompareVersion(lhs, rhs);
    }
    CIL_METHOD(public, int32_t, GetHashCode, () const) { return PointerHash(m_Handle) ^ m_Version; }
    // Exactly a boxed PlayableOutputHandle with the same pointer and version.
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);

    CIL_PROPERTY(Null, get_Null, );

    static PlayableOutputHandle Make(void* handle, int32_t version)
    {
        PlayableOutputHandle h;
        h.m_Handle = handle;
        h.m_Version = version;
        return h;
    }
};
static_assert(sizeof(PlayableOutputHandle) == 16, "PlayableOutputHandle is a pointer and a 32-bit version");

// TolvaEngine.Playables.PlayableOutput: one output handle.
struct PlayableOutput
{
    CIL_VALUE_TYPE(PlayableOutput)
    CIL_FIELD(private, PlayableOutputHandle, m_Handle);

public:
    PlayableOutput() = default;
    CIL_CONSTRUCTOR(public, PlayableOutput, (PlayableOutputHandle handle)) : m_Handle(handle) {}
    CIL_METHOD(public, PlayableOutputHandle, GetHandle, () const) { return m_Handle; }
    CIL_METHOD(public, bool, Equals, (PlayableOutput other) const)
    {
        return PlayableOutputHandle::CompareVersion(m_Handle, other.m_Handle);
    }
    // The null output (the null output handle).
    CIL_STATIC_METHOD(public, PlayableOutput, get_Null, ());
    CIL_PROPERTY(Null, get_Null, );

    // Sets m_NullPlayableOutput (registered with the class).
    static void ClassConstructor();
};

// The static field of PlayableOutput, beside it because a value type cannot hold a static
// member of its own type.
struct PlayableOutputStatics
{
    static inline cilnat::StaticField<PlayableOutput, PlayableOutput> m_NullPlayableOutput;
};
} // namespace TolvaEngine::Playables
