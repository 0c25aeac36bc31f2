/*
 * Plug-in names are read from the engine at every call, while incoming audio events go on to a
 * stored delegate or to AudioExtensionManager.
 */
#include "api/audio/AudioSettings.h"

#include "api/audio/AudioExtensionManager.h"
#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

Ref<System::String> AudioSettings::GetSpatializerPluginName()
{
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.AudioSettings::GetSpatializerPluginName()");
    return Ref<System::String>::FromObject(get());
}

Ref<System::String> AudioSettings::GetAmbisonicDecoderPluginName()
{
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.AudioSettings::GetAmbisonicDecoderPluginName()");
    return Ref<System::String>::FromObject(get());
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // The field is read once into a local, so the handler tested for null is the one invoked, even
    // if the field is reassigned in between.
    Ref<ConfigurationChangedHandler> handler = configurationChangedHandler.Get();
    if (handler.Get() != nullptr)
        handler->Invoke(deviceWasChanged);
}

void AudioSettings::InvokeOnAudioManagerUpdate()
{
    AudioExtensionManager::Update();
}

void AudioSettings::InvokeOnAudioSourcePlay(Ref<AudioSource> source)
{
    AudioExtensionManager::StartSourceExtension(AudioExtensionManager::AttachSourceSpatializer(source));
    Ref<AudioClip> clip = source->get_clip();
    // The null test comes first because a source may have no clip; then just the spatializer step
    // above has run.
    if (clip && clip->get_ambisonic())
        AudioExtensionManager::StartSourceExtension(AudioExtensionManager::AttachSourceAmbisonicDecoder(source));
}
} // namespace TolvaEngine
