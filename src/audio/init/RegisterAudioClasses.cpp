/*
 * Registers the audio library's classes with the object system in one call. The order does not put
 * bases first: AudioListener comes before AudioBehaviour, so a class's registration cannot count
 * on its base being registered already.
 */
#include "audio/init/RegisterAudioClasses.h"

#include "audio/clips/AudioClip.h"
#include "audio/listener/AudioBehaviour.h"
#include "audio/listener/AudioListener.h"
#include "audio/manager/AudioManager.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerGroup.h"
#include "audio/mixer/AudioMixerSnapshot.h"
#include "audio/sources/AudioSource.h"

void RegisterAudioClasses()
{
    AudioManager::RegisterClass();
    SampleClip::RegisterClass();
    AudioClip::RegisterClass();
    AudioListener::RegisterClass();
    AudioBehaviour::RegisterClass();
    AudioSource::RegisterClass();
    AudioMixer::RegisterClass();
    AudioMixerSnapshot::RegisterClass();
    AudioMixerGroup::RegisterClass();
}
