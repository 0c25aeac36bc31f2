/*
 * Implements the parts of the playable handles that need the engine or boxed objects, and sets up
 * the shared null output.
 */
#include "api/playables/PlayableHandle.h"

#include "api/bindings/InternalCall.h"
#include "cilnat/System/Type.h"

namespace TolvaEngine::Playables
{
int32_t PointerHash(const void* pointer)
{
    // Drops the high half of a 64-bit address: 0x100000010 hashes to 16.
    return int32_t(uint32_t(reinterpret_cast<uintptr_t>(pointer)));
}

namespace
{
template<class H>
bool SameBoxedHandle(const H& handle, cilnat::Ref<System::Object> other)
{
    // The order matters: null is ruled out before GetClass is called, and the exact class is
    // confirmed before Unbox reads the object as H.
    if (other.Object() == nullptr || other.Object()->GetClass() != cilnat::ClassOf<H>())
        return false;
    return H::CompareVersion(handle, cilnat::Unbox<H>(other));
}
} // namespace

bool PlayableHandle::Equals(cilnat::Ref<System::Object> other) const
{
    return SameBoxedHandle(*this, other);
}

bool PlayableHandle::IsValid()
{
    static constinit api::InternalCall<bool(PlayableHandle*)> isValid(
        "TolvaEngine.Playables.PlayableHandle::IsValid_Injected(TolvaEngine.Playables.PlayableHandle&)");
    // The engine receives the address of this very handle, not a copy.
    return isValid(this);
}

cilnat::Ref<System::Type> PlayableHandle::GetPlayableType()
{
    static constinit api::InternalCall<System::Object*(PlayableHandle*)> playableType(
        "TolvaEngine.Playables.PlayableHandle::GetPlayableType_Injected(TolvaEngine.Playables.PlayableHandle&)");
    return cilnat::Ref<System::Type>::FromObject(playableType(this));
}

bool PlayableOutputHandle::Equals(cilnat::Ref<System::Object> other) const
{
    return SameBoxedHandle(*this, other);
}

void PlayableOutput::ClassConstructor()
{
    // A default PlayableOutput has version 0, so it does not equal this one, whose version is
    // INT32_MAX.
    PlayableOutputStatics::m_NullPlayableOutput = PlayableOutput(PlayableOutputHandle::get_Null());
}

PlayableOutput PlayableOutput::get_Null()
{
    return PlayableOutputStatics::m_NullPlayableOutput.Get();
}
} // namespace TolvaEngine::Playables
