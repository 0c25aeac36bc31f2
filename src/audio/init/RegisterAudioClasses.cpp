#include "audio/init/RegisterAudioClasses.h"

#include "audio/manager/AudioManager.h"

void RegisterAudioClasses()
{
    AudioManager::RegisterClass();
}
