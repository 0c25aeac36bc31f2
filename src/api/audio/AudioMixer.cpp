/*
 * Both methods pass the object itself and their arguments straight to an engine function, bound by
 * its managed signature; no mixer state is kept on this side.
 */
#include "api/audio/AudioMixer.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine::Audio
{
bool AudioMixer::SetFloat(cilnat::Ref<System::String> name, float value)
{
    static constinit api::InternalCall<bool(System::Object*, System::Object*, float)> set(
        "TolvaEngine.Audio.AudioMixer::SetFloat(System.String,System.Single)");
    return set(this, name.Object(), value);
}

void AudioMixerSnapshot::TransitionTo(float timeToReach)
{
    static constinit api::InternalCall<void(System::Object*, float)> transition(
        "TolvaEngine.Audio.AudioMixerSnapshot::TransitionTo(System.Single)");
    transition(this, timeToReach);
}
} // namespace TolvaEngine::Audio
