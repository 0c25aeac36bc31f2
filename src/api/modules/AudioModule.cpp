// The classes of "TolvaEngine.AudioModule.dll".
#include "api/audio/AudioExtensionManager.h"
#include "api/audio/AudioMixer.h"
#include "api/audio/AudioSettings.h"
#include "api/modules/ScriptApiModules.h"
#include "api/playables/TypedPlayableOutputs.h"
#include "cilnat/Registration.h"

namespace api
{
// Describes the audio types to the image builder, first those of the TolvaEngine namespace, then
// those of TolvaEngine.Audio.
void RegisterAudioModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    using namespace TolvaEngine;
    const uint32_t sealed = kTypeAttrPublic | kTypeAttrSealed;
    // Abstract and sealed together are how metadata expresses a static class: it can be neither
    // created nor derived from.
    const uint32_t staticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed | kTypeAttrBeforeFieldInit;
    // Nested types have visibility values of their own, so these flags suit only types that are
    // also passed to NestedIn.
    const uint32_t delegateFlags = kTypeAttrNestedPublic | kTypeAttrSealed;

    image.Class<AudioClip>("TolvaEngine", "AudioClip", sealed);
    // NestedIn names the enclosing class, which is registered just before its handlers, as
    // AudioSettings is below.
    image.Class<AudioClip::PcmReadHandler>("TolvaEngine", "PcmReadHandler", delegateFlags).NestedIn<AudioClip>();
    image.Class<AudioClip::PcmSetPositionHandler>("TolvaEngine", "PcmSetPositionHandler", delegateFlags).NestedIn<AudioClip>();
    image.Class<AudioSourceExtensionBase>("TolvaEngine", "AudioSourceExtensionBase", kTypeAttrPublic);
    image.Class<AudioListenerExtensionBase>("TolvaEngine", "AudioListenerExtensionBase", kTypeAttrPublic);
    image.Class<AudioSource>("TolvaEngine", "AudioSource", sealed);
    image.Class<AudioListener>("TolvaEngine", "AudioListener", sealed);
    image.Class<AudioSettings>("TolvaEngine", "AudioSettings", sealed);
    image.Class<AudioSettings::ConfigurationChangedHandler>("TolvaEngine", "ConfigurationChangedHandler", delegateFlags)
        .NestedIn<AudioSettings>();
    image.Class<AudioExtensionTypeRef>("TolvaEngine", "AudioExtensionTypeRef", kTypeAttrNotPublic);
    image.Class<SpatializerExtensionEntry>("TolvaEngine", "SpatializerExtensionEntry", kTypeAttrNotPublic);
    image.Class<AmbisonicExtensionEntry>("TolvaEngine", "AmbisonicExtensionEntry", kTypeAttrNotPublic);
    // Clearing the public bit leaves abstract, sealed and before-field-init. Not-public is the
    // zero value of the visibility bits, so the result is a static class visible only inside its
    // own assembly.
    image.Class<AudioExtensionManager>("TolvaEngine", "AudioExtensionManager", staticClass & ~kTypeAttrPublic);

    image.Class<Audio::AudioMixer>("TolvaEngine.Audio", "AudioMixer", kTypeAttrPublic);
    image.Class<Audio::AudioMixerSnapshot>("TolvaEngine.Audio", "AudioMixerSnapshot", kTypeAttrPublic);
    image.ValueType<Audio::AudioClipPlayable>("TolvaEngine.Audio", "AudioClipPlayable");
    image.ValueType<Audio::AudioMixerPlayable>("TolvaEngine.Audio", "AudioMixerPlayable");
    image.ValueType<Audio::AudioPlayableOutput>("TolvaEngine.Audio", "AudioPlayableOutput");
}
} // namespace api
