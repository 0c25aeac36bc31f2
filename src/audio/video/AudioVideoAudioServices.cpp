/*
 * Answers the video player's audio routing requests by turning an instance ID into a live
 * AudioSource and letting that source build the playback record. The ID is looked up afresh on
 * each call, so no source pointer is held here between calls. One object without data of its own
 * does the work; the install function puts it in place and the remove function takes it out.
 */
#include "audio/video/AudioVideoAudioServices.h"

#include "audio/sources/AudioSource.h"
#include "audio/video/VideoAudioSourceData.h"
#include "core/memory/MemoryManager.h"

namespace
{
AudioSource* FindAudioSource(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = PPtrToObject(instanceID);
    return object != nullptr && object->Is<AudioSource>() ? static_cast<AudioSource*>(object) : nullptr;
}

AudioVideoAudioServices gServices;
} // namespace

bool AudioVideoAudioServices::ResolvesToAudioSource(int32_t audioSourceInstanceID)
{
    return FindAudioSource(audioSourceInstanceID) != nullptr;
}

VideoAudioData* AudioVideoAudioServices::CreateVideoAudioData(int32_t audioSourceInstanceID, uint16_t channels,
                                                              uint32_t sampleRate)
{
    AudioSource* source = FindAudioSource(audioSourceInstanceID);
    return source != nullptr ? source->CreateVideoAudioData(channels, sampleRate) : nullptr;
}

void AudioVideoAudioServices::DestroyVideoAudioData(VideoAudioData* data)
{
    // Every record handed out by this service is the audio system's own.
    VideoAudioSourceData* record = static_cast<VideoAudioSourceData*>(data);
    if (record != nullptr)
        TOLVA_DELETE(record, kMemAudio);
}

void InstallAudioVideoAudioServices() { SetVideoAudioServices(&gServices); }

void RemoveAudioVideoAudioServices()
{
    // Clears the slot only while it still holds this object, so a service that was set later stays
    // in place.
    if (&GetVideoAudioServices() == &gServices)
        SetVideoAudioServices(nullptr);
}
