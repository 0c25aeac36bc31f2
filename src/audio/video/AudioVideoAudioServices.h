#pragma once
// The audio system's side of the video player's audio routing: sources resolve by instance
// ID and each routed track gets a ring playing through its source. Installed with the audio
// module and removed with it.
#include "player/services/VideoAudioServices.h"

class AudioVideoAudioServices : public VideoAudioServices
{
public:
    bool ResolvesToAudioSource(int32_t audioSourceInstanceID) override;
    VideoAudioData* CreateVideoAudioData(int32_t audioSourceInstanceID, uint16_t channels, uint32_t sampleRate) override;
    void DestroyVideoAudioData(VideoAudioData* data) override;
};

void InstallAudioVideoAudioServices();
void RemoveAudioVideoAudioServices();
