#pragma once
// TolvaEngine.AudioSettings: the plug-in names the sound system was configured with and the
// three entry points the engine calls by name: a configuration change, the per-frame update of
// the audio extensions and the start of a source.
#include "api/audio/AudioSource.h"

namespace TolvaEngine
{
class AudioSettings : public System::Object
{
    CIL_CLASS(AudioSettings, System::Object)
public:
    class ConfigurationChangedHandler
        : public cilnat::TypedDelegate<ConfigurationChangedHandler, void, bool>
    {
        CIL_NAMED_DELEGATE(ConfigurationChangedHandler, void, bool)
    };
    // Assigned by other parts of the system; the configuration entry point reads it.
    CIL_STATIC_FIELD(internal, cilnat::Ref<ConfigurationChangedHandler>, configurationChangedHandler);

public:
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, GetSpatializerPluginName, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, GetAmbisonicDecoderPluginName, ());

    CIL_STATIC_METHOD(internal, void, InvokeOnAudioConfigurationChanged, (bool deviceWasChanged));
    CIL_STATIC_METHOD(internal, void, InvokeOnAudioManagerUpdate, ());
    // The source's spatializer extension, then, for an ambisonic clip, its decoder extension:
    // each started when one is obtained.
    CIL_STATIC_METHOD(internal, void, InvokeOnAudioSourcePlay, (cilnat::Ref<AudioSource> source));

private:
    AudioSettings() {}
};
} // namespace TolvaEngine
