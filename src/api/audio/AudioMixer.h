/*
 * Mixer and snapshot are engine objects that declare no fields, with their one method apiece
 * defined out of line, while the two value types wrap a single PlayableHandle. The inline methods
 * of those value types hand out or compare that handle, so copying a wrapper copies the handle and
 * nothing more.
 */
#pragma once
// The mixer's exposed parameters and snapshots, and the two audio playable wrappers.
#include "api/objects/Object.h"
#include "api/playables/PlayableHandle.h"

namespace TolvaEngine::Audio
{
class AudioMixer : public Object
{
    CIL_CLASS(AudioMixer, Object)
public:
    AudioMixer() {}
    CIL_METHOD(public, bool, SetFloat, (cilnat::Ref<System::String> name, float value));
};

class AudioMixerSnapshot : public Object
{
    CIL_CLASS(AudioMixerSnapshot, Object)
public:
    AudioMixerSnapshot() {}
    CIL_METHOD(public, void, TransitionTo, (float timeToReach));
};

struct AudioClipPlayable
{
    CIL_VALUE_TYPE(AudioClipPlayable)
    CIL_FIELD(private, Playables::PlayableHandle, m_Handle);

public:
    CIL_METHOD(public, Playables::PlayableHandle, GetPlayableHandle, () const) { return m_Handle; }
    CIL_METHOD(public, bool, Equals, (AudioClipPlayable other) const)
    {
        // Equality rests on the handles alone, so two separately made wrappers around equal
        // handles compare equal.
        return Playables::PlayableHandle::op_Equality(m_Handle, other.m_Handle);
    }
};

struct AudioMixerPlayable
{
    CIL_VALUE_TYPE(AudioMixerPlayable)
    CIL_FIELD(private, Playables::PlayableHandle, m_Handle);

public:
    CIL_METHOD(public, Playables::PlayableHandle, GetPlayableHandle, () const) { return m_Handle; }
    CIL_METHOD(public, bool, Equals, (AudioMixerPlayable other) const)
    {
        return Playables::PlayableHandle::op_Equality(m_Handle, other.m_Handle);
    }
};
} // namespace TolvaEngine::Audio
