#pragma once
// TolvaEngine.AudioSource and TolvaEngine.AudioListener: the sound components. Nearly every
// member is a binding; the managed parts are the extension fields the extension manager fills
// and the one-shot play, which starts an ambisonic clip's decoder extension first.
#include "api/audio/AudioClip.h"
#include "api/audio/AudioExtensions.h"
#include "api/components/Component.h"

namespace TolvaEngine
{
class AudioSource : public Behaviour
{
    CIL_CLASS(AudioSource, Behaviour)
public:
    AudioSource() {}
    CIL_FIELD(internal, cilnat::Ref<AudioSourceExtensionBase>, spatializerExtension);
    CIL_FIELD(internal, cilnat::Ref<AudioSourceExtensionBase>, ambisonicExtension);

public:
    CIL_METHOD(public, float, get_volume, ());
    CIL_METHOD(public, void, set_volume, (float value));
    CIL_METHOD(public, void, set_pitch, (float value));
    CIL_METHOD(public, cilnat::Ref<AudioClip>, get_clip, ());
    CIL_METHOD(public, void, set_clip, (cilnat::Ref<AudioClip> value));
    CIL_METHOD(public, void, set_loop, (bool value));
    CIL_METHOD(public, bool, get_isPlaying, ());
    CIL_METHOD(public, bool, get_spatialize, ()) { return get_spatializeInternal(); }
    CIL_PROPERTY(volume, get_volume, set_volume);
    CIL_PROPERTY(pitch, , set_pitch);
    CIL_PROPERTY(clip, get_clip, set_clip);
    CIL_PROPERTY(loop, , set_loop);
    CIL_PROPERTY(isPlaying, get_isPlaying, );
    CIL_PROPERTY(spatialize, get_spatialize, );

    // delay in samples at 44100 Hz; a non-zero one is deprecated (the native warns).
    CIL_METHOD(public, void, Play, (uint64_t delay));
    CIL_METHOD(public, void, Play, ()) { Play(uint64_t(0)); }
    CIL_METHOD(public, void, Stop, ());
    CIL_METHOD(public, void, Pause, ());
    CIL_METHOD(public, void, UnPause, ());
    CIL_METHOD(public, void, PlayOneShot, (cilnat::Ref<AudioClip> clip)) { PlayOneShot(clip, 1.0f); }
    CIL_METHOD(public, void, PlayOneShot, (cilnat::Ref<AudioClip> clip, float volumeScale));

    // The plug-in properties the engine stored on the source for its extension.
    CIL_METHOD(internal, int32_t, GetNumExtensionProperties, ());
    CIL_METHOD(internal, PropertyName, ReadExtensionName, (int32_t sourceIndex));
    CIL_METHOD(internal, PropertyName, ReadExtensionPropertyName, (int32_t sourceIndex));
    CIL_METHOD(internal, float, ReadExtensionPropertyValue, (int32_t sourceIndex));
    CIL_METHOD(internal, void, ClearExtensionProperties, (PropertyName extensionName));
    // The live extension already attached, else a new instance of the type kept only when it
    // is a source extension (null otherwise); the field holds the result either way.
    CIL_METHOD(internal, cilnat::Ref<AudioSourceExtensionBase>, AddSpatializerExtension, (cilnat::Ref<System::Type> extensionType));
    CIL_METHOD(internal, cilnat::Ref<AudioSourceExtensionBase>, AddAmbisonicExtension, (cilnat::Ref<System::Type> extensionType));

private:
    CIL_METHOD(private, void, PlayOneShotHelper, (cilnat::Ref<AudioClip> clip, float volumeScale));
    CIL_METHOD(private, bool, get_spatializeInternal, ());
};

class AudioListener : public Behaviour
{
    CIL_CLASS(AudioListener, Behaviour)
public:
    AudioListener() {}
    CIL_FIELD(internal, cilnat::Ref<AudioListenerExtensionBase>, spatializerExtension);

public:
    CIL_METHOD(internal, int32_t, GetNumExtensionProperties, ());
    CIL_METHOD(internal, PropertyName, ReadExtensionName, (int32_t listenerIndex));
    CIL_METHOD(internal, PropertyName, ReadExtensionPropertyName, (int32_t listenerIndex));
    CIL_METHOD(internal, float, ReadExtensionPropertyValue, (int32_t listenerIndex));
    CIL_METHOD(internal, void, ClearExtensionProperties, (PropertyName extensionName));
    CIL_METHOD(internal, cilnat::Ref<AudioListenerExtensionBase>, AddExtension, (cilnat::Ref<System::Type> extensionType));
};
} // namespace TolvaEngine
