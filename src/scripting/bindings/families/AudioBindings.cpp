// The audio script API: settings' plug-in names, the current listener, clips (format, sample
// data, script-made clips), listener and source extension properties, source playback and the
// mixer's parameters and snapshots.
#include <cmath>
#include <cstdio>

#include "audio/clips/AudioClip.h"
#include "audio/core/AudioLog.h"
#include "audio/effects/AudioEffectDefinition.h"
#include "audio/listener/AudioListener.h"
#include "audio/manager/AudioManager.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerSnapshot.h"
#include "audio/sources/AudioSource.h"
#include "objects/base/ObjectModel.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// The managed PropertyName: one int32 ID.
struct PropertyNameValue
{
    // Extension and property names cross the boundary as this number alone. The readers below
    // store it through a pointer to the caller's struct, so the struct must keep the managed size
    // of four bytes.
    int32_t id;
};

// The number of samples per second the deprecated delay argument of Play counts in.
constexpr double kDeprecatedDelayRate = 44100.0;

// Returns a reference because a null or destroyed source raises a managed exception instead of
// coming back. Callers therefore need no check of their own.
AudioSource& Source(ScriptingObjectPtr self) { return GetNativeOrThrow<AudioSource>(self); }
AudioClip& Clip(ScriptingObjectPtr self) { return GetNativeOrThrow<AudioClip>(self); }

// A clip argument: null for a null or destroyed clip.
AudioClip* ClipOrNull(ScriptingObjectPtr clip) { return static_cast<AudioClip*>(NativeObjectOrNull(clip)); }

// ---- AudioSettings, AudioExtensionManager ------------------------------------------------------
ScriptingObjectPtr GetSpatializerPluginName()
{
    // The manager can be absent, so it is tested before use. The script receives a string object
    // in both cases, not null.
    AudioManager* manager = GetAudioManager();
    return ScriptingStringNew(manager != nullptr ? manager->GetSpatializerPluginName() : "");
}

ScriptingObjectPtr GetAmbisonicDecoderPluginName()
{
    AudioManager* manager = GetAudioManager();
    return ScriptingStringNew(manager != nullptr ? manager->GetAmbisonicDecoderPluginName(kAudioEffectFlagAmbisonicDecoder)
                                                 : "");
}

ScriptingObjectPtr GetAudioListener()
{
    // Three things can be missing in turn: the manager, its listener entry, and the component
    // behind that entry. Each step carries the null forward, so the script gets null instead of a
    // failure.
    AudioManager* manager = GetAudioManager();
    AudioListenerEntry* entry = manager != nullptr ? manager->GetListener() : nullptr;
    AudioListener* listener = entry != nullptr ? entry->GetAudioListener() : nullptr;
    return listener != nullptr ? GetScriptingWrapper(listener) : nullptr;
}

// ---- AudioClip ---------------------------------------------------------------------------------
float ClipLength(ScriptingObjectPtr self) { return Clip(self).GetLengthSeconds(); }
// The native length is an unsigned count, while the managed property is an int, hence the
// conversion.
int32_t ClipSamples(ScriptingObjectPtr self) { return int32_t(Clip(self).GetLengthSamples()); }
int32_t ClipChannels(ScriptingObjectPtr self) { return Clip(self).GetChannels(); }
int32_t ClipFrequency(ScriptingObjectPtr self) { return Clip(self).GetFrequency(); }
bool ClipAmbisonic(ScriptingObjectPtr self) { return Clip(self).IsAmbisonic(); }

// Gives the address of element 0, so the array must hold at least one value. Both callers make
// sure of that before they call.
float* FloatData(ScriptingArrayPtr data) { return static_cast<float*>(ScriptingArrayElementPtr(data, 0, sizeof(float))); }

// A clip that was never given a format has no samples to read or write.
void LogClipHasNoData(AudioClip& clip, const char* operation)
{
    // A long clip name is cut to fit: snprintf never writes past the buffer and still terminates
    // the text.
    char text[512];
    snprintf(text, sizeof(text), "AudioClip.%s failed; AudioClip %s contains no data", operation, clip.GetName());
    // The instance ID and the clip pointer go along with the text so that the message is tied to
    // the clip it is about.
    LogMessage(text, 0, "", __LINE__, kLogError, clip.GetInstanceID(), 0, &clip);
}

bool ClipGetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t offsetSamples)
{
    AudioClip& clip = Clip(self);
    // The channel count is tested before it is used as a divisor below. A clip without a format
    // logs an error and returns false; it does not raise.
    const int32_t channels = clip.GetChannels();
    if (channels <= 0)
    {
        LogClipHasNoData(clip, "GetData");
        return false;
    }
    // Counts whole frames, one value per channel. An array of 10 floats for a 3-channel clip asks
    // for 3 frames, and the tenth float lies outside the request.
    const uint32_t frames = ScriptingArrayLength(data) / uint32_t(channels);
    // An empty array, or one shorter than a single frame, gives 0 frames. The pointer is then
    // null, because an empty array has no element 0 to point at.
    return clip.GetData(frames != 0 ? FloatData(data) : nullptr, frames, unsigned(offsetSamples));
}

bool ClipSetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t offsetSamples)
{
    AudioClip& clip = Clip(self);
    const int32_t channels = clip.GetChannels();
    if (channels <= 0)
    {
        LogClipHasNoData(clip, "SetData");
        return false;
    }
    // The last accepted offset is the clip's length minus one: a clip of 1000 samples takes 0 to
    // 999. A clip of length 0 refuses every offset. This raises, whereas a clip without channels
    // only logs and returns false.
    if (offsetSamples < 0 || uint32_t(offsetSamples) >= clip.GetLengthSamples())
        RaiseArgumentException("AudioClip.SetData failed; invalid offsetSamples");
    // An empty array is an error here, while ClipGetData lets one through as a request for 0
    // frames. The test also keeps FloatData from being asked for an element that does not exist.
    const uint32_t length = ScriptingArrayLength(data);
    if (length == 0)
        RaiseArgumentException("AudioClip.SetData failed; invalid data");
    // Rounds down to whole frames: 7 values for a stereo clip count as 3 frames, and the last
    // value is not part of them.
    const uint32_t frames = length / uint32_t(channels);
    return clip.SetData(FloatData(data), frames, unsigned(offsetSamples));
}

// First half of making a clip from script: creates the native object and returns its managed
// wrapper. Name, length, channels and frequency arrive separately through ClipInit.
ScriptingObjectPtr ClipConstruct()
{
    AudioClip* clip = static_cast<AudioClip*>(
        Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemAudio, kCreateObjectDefault));
    // When no object could be produced the script gets null, and neither Reset nor the wrapper
    // lookup runs.
    if (clip == nullptr)
        return nullptr;
    // Puts the new clip into its reset state before a wrapper exists, so no script can reach it
    // earlier.
    clip->Reset();
    return GetScriptingWrapper(clip);
}

void ClipInit(ScriptingObjectPtr self, ScriptingObjectPtr name, int32_t lengthSamples, int32_t channels, int32_t frequency,
              bool stream)
{
    // The clip must already exist, normally from ClipConstruct; a null or destroyed one raises
    // before the name is converted.
    AudioClip& clip = Clip(self);
    // The converted name is a temporary that lives until the end of this statement, so its pointer
    // holds only for the duration of the call. The channel count is narrowed to 16 bits: 2 stays
    // 2, but 65537 would arrive as 1.
    clip.InitScriptClip(ScriptingStringToUtf8(name).c_str(), lengthSamples, int16_t(channels), frequency, stream);
}

// ---- Extension properties (listener and source alike) -------------------------------------
template<class Component>
Component& Extended(ScriptingObjectPtr self) { return GetNativeOrThrow<Component>(self); }

// One template body serves both component types; a type only has to offer GetExtensionProperties.
// The count returned here belongs to the same collection that the three readers below index into.
template<class Component>
int32_t NumExtensionProperties(ScriptingObjectPtr self) { return Extended<Component>(self).GetExtensionProperties().GetCount(); }

// The result goes through a pointer because the managed caller passes its struct by reference. The
// component is resolved first, so a destroyed one raises and leaves the caller's struct unwritten.
template<class Component>
void ReadExtensionName(ScriptingObjectPtr self, int32_t index, PropertyNameValue* out)
{
    out->id = Extended<Component>(self).GetExtensionProperties().ReadExtensionName(index);
}

// Takes the same kind of index as ReadExtensionName. One entry is read in three calls with one
// index: extension name, property name and value.
template<class Component>
void ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, PropertyNameValue* out)
{
    out->id = Extended<Component>(self).GetExtensionProperties().ReadExtensionPropertyName(index);
}

// The value is a plain float and so is the direct return value, where the two name readers need an
// out pointer.
template<class Component>
float ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index)
{
    return Extended<Component>(self).GetExtensionProperties().ReadExtensionPropertyValue(index);
}

// The name arrives by pointer, as structs do in these calls, but is only read. Its ID is what
// selects the properties to clear.
template<class Component>
void ClearExtensionProperties(ScriptingObjectPtr self, PropertyNameValue* extensionName)
{
    Extended<Component>(self).GetExtensionProperties().Clear(extensionName->id);
}

// ---- AudioSource -------------------------------------------------------------------------------
float SourceGetVolume(ScriptingObjectPtr self) { return Source(self).GetVolume(); }
void SourceSetVolume(ScriptingObjectPtr self, float volume) { Source(self).SetVolume(volume); }

// Non-finite values are dropped with a warning and the source keeps its present pitch. These tests
// come before the source is resolved, so a NaN sent to a destroyed source ends in a warning and
// not in an exception.
void SourceSetPitch(ScriptingObjectPtr self, float pitch)
{
    if (std::isnan(pitch))
    {
        // NativeObjectOrNull is used for the context because it tolerates a missing source, which
        // the throwing lookup would not.
        AudioWarningWithContext(NativeObjectOrNull(self), "Attempt to set pitch to NaN value from script ignored!");
        return;
    }
    // Catches both positive and negative infinity.
    if (std::isinf(pitch))
    {
        AudioWarningWithContext(NativeObjectOrNull(self), "Attempt to set pitch to infinite value from script ignored!");
        return;
    }
    Source(self).SetPitch(pitch);
}

ScriptingObjectPtr SourceGetClip(ScriptingObjectPtr self)
{
    // A source without a clip is an ordinary state and reads as null in script.
    AudioClip* clip = Source(self).GetAudioClip();
    return clip != nullptr ? GetScriptingWrapper(clip) : nullptr;
}

// Only the source has to be alive. A null or destroyed clip is passed on as null, so assigning
// null from script does not raise.
void SourceSetClip(ScriptingObjectPtr self, ScriptingObjectPtr clip) { Source(self).SetAudioClip(ClipOrNull(clip)); }

// The delay counts samples at 44100 Hz; the source reads a negative time as a delay from now.
void SourcePlay(ScriptingObjectPtr self, uint64_t delay)
{
    // Only a non-zero delay draws the warning, and playback still goes ahead with that delay.
    if (delay != 0)
        AudioWarningWithContext(NativeObjectOrNull(self),
                                "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    // The count becomes a double before the sign changes, since negating the unsigned value would
    // wrap. A delay of 22050 gives -0.5, half a second from now. A delay of 0 gives negative zero,
    // which does not compare as less than zero and so is no delay.
    Source(self).Play(-(double(delay) / kDeprecatedDelayRate));
}

void SourceStop(ScriptingObjectPtr self) { Source(self).Stop(true); }
void SourcePause(ScriptingObjectPtr self) { Source(self).Pause(); }
void SourceUnPause(ScriptingObjectPtr self) { Source(self).UnPause(); }
bool SourceIsPlaying(ScriptingObjectPtr self) { return Source(self).IsPlaying(); }

void SourcePlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    // Resolved first because PlayOneShot takes a reference, which cannot stand for a missing clip.
    // With no clip the call ends silently, before the source is looked up, so even a destroyed
    // source does not raise in that case.
    AudioClip* native = ClipOrNull(clip);
    if (native == nullptr)
        return;
    Source(self).PlayOneShot(*native, volumeScale);
}

void SourceSetLoop(ScriptingObjectPtr self, bool loop) { Source(self).SetLoop(loop); }
bool SourceSpatialize(ScriptingObjectPtr self) { return Source(self).GetSpatialize(); }

// ---- AudioMixer, AudioMixerSnapshot -------------------------------------------------------
bool MixerSetFloat(ScriptingObjectPtr self, ScriptingObjectPtr name, float value)
{
    AudioMixer& mixer = GetNativeOrThrow<AudioMixer>(self);
    // The mixer's own answer goes back to the script, so a refused parameter shows up as false.
    // The converted name lives only until this statement ends.
    return mixer.SetFloat(ScriptingStringToUtf8(name).c_str(), value);
}

// A snapshot whose mixer is gone does nothing.
void SnapshotTransitionTo(ScriptingObjectPtr self, float seconds)
{
    // The snapshot itself must be alive, or this raises. Only the missing mixer is passed over in
    // silence.
    AudioMixerSnapshot& snapshot = GetNativeOrThrow<AudioMixerSnapshot>(self);
    if (AudioMixer* mixer = snapshot.GetAudioMixer())
        mixer->TransitionToSnapshot(snapshot, seconds);
}
} // namespace

// Functions for instance members take the managed object as their first argument, while those for
// static members, such as the two plug-in names, do not. The text must match the managed class and
// method names exactly.
void RegisterAudioBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.AudioSettings::GetSpatializerPluginName", &GetSpatializerPluginName);
    registrar.Add("TolvaEngine.AudioSettings::GetAmbisonicDecoderPluginName", &GetAmbisonicDecoderPluginName);
    registrar.Add("TolvaEngine.AudioExtensionManager::GetAudioListener", &GetAudioListener);

    registrar.Add("TolvaEngine.AudioClip::get_length", &ClipLength);
    registrar.Add("TolvaEngine.AudioClip::get_samples", &ClipSamples);
    registrar.Add("TolvaEngine.AudioClip::get_channels", &ClipChannels);
    registrar.Add("TolvaEngine.AudioClip::get_frequency", &ClipFrequency);
    registrar.Add("TolvaEngine.AudioClip::get_ambisonic", &ClipAmbisonic);
    registrar.Add("TolvaEngine.AudioClip::GetData", &ClipGetData);
    registrar.Add("TolvaEngine.AudioClip::SetData", &ClipSetData);
    // Registered without an object argument: the clip does not exist until this call returns it,
    // and Init_Internal then receives it as its first argument.
    registrar.Add("TolvaEngine.AudioClip::Construct_Internal", &ClipConstruct);
    registrar.Add("TolvaEngine.AudioClip::Init_Internal", &ClipInit);

    // The templates are instantiated for each component type at registration, so the listener and
    // source entries run the same code on different classes.
    registrar.Add("TolvaEngine.AudioListener::GetNumExtensionProperties", &NumExtensionProperties<AudioListener>);
    registrar.Add("TolvaEngine.AudioListener::INTERNAL_CALL_ReadExtensionName", &ReadExtensionName<AudioListener>);
    registrar.Add("TolvaEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName",
                  &ReadExtensionPropertyName<AudioListener>);
    registrar.Add("TolvaEngine.AudioListener::ReadExtensionPropertyValue", &ReadExtensionPropertyValue<AudioListener>);
    registrar.Add("TolvaEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties",
                  &ClearExtensionProperties<AudioListener>);

    registrar.Add("TolvaEngine.AudioSource::get_volume", &SourceGetVolume);
    registrar.Add("TolvaEngine.AudioSource::set_volume", &SourceSetVolume);
    registrar.Add("TolvaEngine.AudioSource::set_pitch", &SourceSetPitch);
    registrar.Add("TolvaEngine.AudioSource::get_clip", &SourceGetClip);
    registrar.Add("TolvaEngine.AudioSource::set_clip", &SourceSetClip);
    // Scripts always supply the delay at this level, with 0 meaning an immediate start; SourcePlay
    // warns about any other value.
    registrar.Add("TolvaEngine.AudioSource::Play", &SourcePlay);
    registrar.Add("TolvaEngine.AudioSource::Stop", &SourceStop);
    registrar.Add("TolvaEngine.AudioSource::INTERNAL_CALL_Pause", &SourcePause);
    registrar.Add("TolvaEngine.AudioSource::INTERNAL_CALL_UnPause", &SourceUnPause);
    registrar.Add("TolvaEngine.AudioSource::get_isPlaying", &SourceIsPlaying);
    registrar.Add("TolvaEngine.AudioSource::PlayOneShotHelper", &SourcePlayOneShot);
    registrar.Add("TolvaEngine.AudioSource::set_loop", &SourceSetLoop);
    registrar.Add("TolvaEngine.AudioSource::get_spatializeInternal", &SourceSpatialize);
    registrar.Add("TolvaEngine.AudioSource::GetNumExtensionProperties", &NumExtensionProperties<AudioSource>);
    registrar.Add("TolvaEngine.AudioSource::INTERNAL_CALL_ReadExtensionName", &ReadExtensionName<AudioSource>);
    registrar.Add("TolvaEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName", &ReadExtensionPropertyName<AudioSource>);
    registrar.Add("TolvaEngine.AudioSource::ReadExtensionPropertyValue", &ReadExtensionPropertyValue<AudioSource>);
    registrar.Add("TolvaEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties", &ClearExtensionProperties<AudioSource>);

    registrar.Add("TolvaEngine.Audio.AudioMixer::SetFloat", &MixerSetFloat);
    registrar.Add("TolvaEngine.Audio.AudioMixerSnapshot::TransitionTo", &SnapshotTransitionTo);
}
