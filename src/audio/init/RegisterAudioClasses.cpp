#include "audio/init/RegisterAudioClasses.h"

#include "audio/clips/AudioClip.h"
#include "audio/manager/AudioManager.h"

void RegisterAudioClasses()
{
    AudioManager::RegisterClass();
    SampleClip::RegisterClass();
    AudioClip::RegisterClass();
}
