#pragma once
// What a clip made at run time carries besides the serialized settings: a script clip's
// reader settings, the download or video that feeds it, and the raw audio a video queued.
// File clips have none.
#include <cstdint>

#include "audio/clips/AudioDownloadStream.h"
#include "audio/clips/AudioVideoSource.h"
#include "core/containers/dynamic_array.h"
#include "sound/SoundTypes.h"

struct AudioClipLegacyData
{
    // The kit's type and sample format of the data (raw 16-bit for a video, float for scripts).
    sound::SoundType audioType = sound::kSoundTypeUnknown;
    sound::SoundFormat sampleFormat = sound::kFormatNone;
    // Raw audio a video queued, under the module's audio-data lock.
    dynamic_array<uint8_t> queuedData{kMemAudioData};
    // A script clip: its samples come from the managed reader, scriptLength per channel.
    bool scriptClip = false;
    int32_t scriptLength = 0;
    bool scriptStream = true;
    // The download feeding a stream clip (a counted reference).
    AudioDownloadStream* downloadStream = nullptr;
    // Fed by a download or a video.
    bool externalSource = false;
    AudioVideoSource* videoSource = nullptr;
    // A stream clip plays while downloading; one that does not stays compressed when asked.
    bool streamFlag = false;
    bool compressedFlag = false;
};
