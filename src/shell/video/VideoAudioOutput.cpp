/*
 * Routes a clip's audio tracks either into the engine's audio sources or straight to the device.
 * ConfigureAudioOutput decides per track: a track with a live source gets a processing tap, and
 * its samples are interleaved and pushed to the playback object, while other enabled tracks are
 * left to the player. The direct tracks have their volume and mute kept here and applied through
 * the player item's audio mix. A tap finds its state in its storage, which lives from the init
 * callback to the finalize callback.
 */
#include "core/memory/MemoryManager.h"
#include "shell/video/AVFoundationMediaLoader.h"
#include "shell/video/AVFoundationVideoPlayback.h"
#include "shell/video/VideoAudioTap.h"

// ---- the tap

void VideoTapInit(MTAudioProcessingTap*, void* clientInfo, void** tapStorageOut)
{
    // Only the player record is known at this point; ConfigureAudioOutput fills in the track
    // number once the tap has been created.
    VideoTapStorage* storage = TOLVA_NEW(VideoTapStorage, kMemVideo)();
    storage->player = static_cast<PlayerPriv*>(clientInfo);
    *tapStorageOut = storage;
}

void VideoTapFinalize(MTAudioProcessingTap* tap)
{
    VideoTapStorage* storage = static_cast<VideoTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    if (storage == nullptr)
        return;
    // The storage was made with the engine's allocator, so it is destroyed by hand and freed under
    // the same label, kMemVideo.
    storage->~VideoTapStorage();
    TOLVA_FREE(kMemVideo, storage);
}

void VideoTapPrepare(MTAudioProcessingTap* tap, CMItemCount maxFrames, const AudioStreamBasicDescription* format)
{
    VideoTapStorage* storage = static_cast<VideoTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    // The room is made here so that the process callback need not allocate on the audio thread.
    // For 4096 frames of 2 channels it is 8192 floats.
    if (storage != nullptr && format != nullptr && maxFrames > 0)
        storage->interleaveBuffer.resize(size_t(maxFrames) * format->channelsPerFrame);
}

void VideoTapProcess(MTAudioProcessingTap* tap, CMItemCount numberFrames, MTAudioProcessingTapFlags,
                     AudioBufferList* list, CMItemCount* numberFramesOut, MTAudioProcessingTapFlags* flagsOut)
{
    VideoTapStorage* storage = static_cast<VideoTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    CMTimeRange range{};
    if (MTAudioProcessingTapGetSourceAudio(tap, numberFrames, list, flagsOut, &range, numberFramesOut) != 0)
    {
        *numberFramesOut = 0;
        // Reporting zero frames keeps the player from using a list whose contents were never
        // filled in.
        return;
    }
    bool terminated = storage == nullptr || storage->terminated.load(std::memory_order_acquire);
    // A valid range of zero length carries no new sound, so what the engine has buffered is
    // skipped instead of played late.
    bool emptyRange = CMTimeIsValid(range.start) && CMTimeIsValid(range.duration) && range.duration.epoch == 0 &&
                      range.duration.value == 0;
    if (!terminated && emptyRange)
    {
        if (storage->player != nullptr && storage->player->playback != nullptr)
            storage->player->playback->SkipBufferedAudio();
        return;
    }
    if (storage == nullptr)
        return;
    uint32_t buffers = list->numberBuffers;
    CMItemCount frames = *numberFramesOut;
    // The buffer was sized for the largest call; a bigger one is left to the player.
    if (storage->interleaveBuffer.size() < size_t(buffers) * size_t(frames))
        return;
    // The loop below expects one float buffer per channel and weaves them into one. With 2
    // buffers, frame 2 of buffer 1 goes to index 2 * 2 + 1 = 5.
    float* out = storage->interleaveBuffer.data();
    for (uint32_t i = 0; i < buffers; i++)
    {
        const float* in = static_cast<const float*>(list->buffers[i].data);
        for (CMItemCount j = 0; j < frames; j++)
            out[size_t(j) * buffers + i] = in[j];
        // Emptying the buffers and reporting zero frames silences the player's own output;
        // otherwise the track would be heard twice, from the device and from the engine's source.
        list->buffers[i].dataByteSize = 0;
    }
    *numberFramesOut = 0;
    // The flag is read again because the tap may have been terminated during the copy, and the
    // player record must not be touched after that.
    if (!storage->terminated.load(std::memory_order_acquire) && storage->player != nullptr && storage->player->playback != nullptr)
        storage->player->playback->PushAudioSamples(storage->track, out, uint32_t(frames));
}

MTAudioProcessingTapCallbacks VideoTapCallbacks(PlayerPriv* player)
{
    MTAudioProcessingTapCallbacks callbacks{};
    callbacks.version = kMTAudioProcessingTapCallbacksVersion_0;
    // The init callback receives this pointer as its clientInfo, and the tap keeps using it until
    // it is marked terminated.
    callbacks.clientInfo = player;
    callbacks.init = VideoTapInit;
    callbacks.finalize = VideoTapFinalize;
    callbacks.prepare = VideoTapPrepare;
    callbacks.unprepare = nullptr;
    callbacks.process = VideoTapProcess;
    return callbacks;
}

void MarkVideoTapTerminated(MTAudioProcessingTap* tap)
{
    // The release store pairs with the acquire loads in VideoTapProcess. The tap goes on running
    // and swallowing its samples but stops pushing them.
    if (VideoTapStorage* storage = static_cast<VideoTapStorage*>(MTAudioProcessingTapGetStorage(tap)))
        storage->terminated.store(true, std::memory_order_release);
}

// ---- the loader's audio routes

bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    if (!m_PlayerItem || !m_Asset)
        return false;
    std::vector<AVAssetTrack> audio = m_Asset->GetTracksWithMediaType(MediaKind::kAudio);
    // A clip without sound is a success, and no mix is set for it.
    if (audio.empty())
        return true;
    // There is one slot per audio track, indexed by track number; a slot stays null when its track
    // has no tap.
    m_AudioTaps.resize(audio.size());
    PlayerPriv* priv = m_PlayerPriv.load();
    AVFoundationVideoPlayback* playback = priv != nullptr ? priv->playback : nullptr;
    std::vector<Retained<AVMutableAudioMixInputParameters>> inputs;
    bool direct = false;
    std::vector<AVPlayerItemTrack> itemTracks = m_PlayerItem->GetTracks();
    for (size_t v = 0; v < audio.size(); v++)
    {
        uint16_t track = uint16_t(v);
        bool enabled = playback != nullptr && playback->IsAudioTrackEnabled(track);
        for (size_t i = 0; i < itemTracks.size(); i++)
        {
            // The item's list also holds video and other tracks, so its index differs from the
            // audio index and the two are matched by track ID.
            if (itemTracks[i].assetTrack.IsAudio() && itemTracks[i].assetTrack.info.trackID == audio[v].info.trackID)
            {
                m_PlayerItem->SetTrackEnabled(i, enabled);
                break;
            }
        }
        // An enabled track implies a playback object, so the pointer needs no second check here.
        if (enabled && playback->HasAudioSource(track))
        {
            // The buffer is made before the tap, so it exists when the first samples are pushed.
            if (!playback->SetupAudioTrack(track, uint16_t(audio[v].info.channels), uint32_t(audio[v].info.sampleRate)))
                return false;
            MTAudioProcessingTapCallbacks callbacks = VideoTapCallbacks(priv);
            if (MTAudioProcessingTapCreate(&callbacks, kMTAudioProcessingTapCreationFlag_PreEffects, &m_AudioTaps[v]) != 0 ||
                !m_AudioTaps[v])
                return false;
            static_cast<VideoTapStorage*>(MTAudioProcessingTapGetStorage(m_AudioTaps[v].Get()))->track = track;
            Retained<AVMutableAudioMixInputParameters> input = AVMutableAudioMixInputParameters::Create(audio[v].info.trackID);
            input->SetAudioTapProcessor(m_AudioTaps[v]);
            inputs.push_back(std::move(input));
        }
        else if (enabled)
            direct = true;
    }
    // The list covers all audio tracks and not just the direct ones, so it can be indexed by track
    // number. Without a direct track it is not resized here, and the setters ignore tracks beyond
    // its end.
    if (direct)
        m_DirectAudioInfos.resize(audio.size());
    m_PlayerItem->SetAudioMix(AVMutableAudioMix::Create(std::move(inputs)));
    return true;
}

core::string AVFoundationMediaLoader::GetAudioLanguageCode(uint16_t track) const
{
    core::string code(kMemVideo);
    if (!m_PlayerItem)
        return code;
    std::vector<AVAssetTrack> audio = m_PlayerItem->GetAsset()->GetTracksWithMediaType(MediaKind::kAudio);
    if (track < audio.size())
        code.assign(audio[track].info.languageCode.data(), audio[track].info.languageCode.size());
    return code;
}

uint16_t AVFoundationMediaLoader::GetNumAudioChannels(uint16_t track) const
{
    if (!m_PlayerItem)
        return 0;
    std::vector<AVAssetTrack> audio = m_PlayerItem->GetAsset()->GetTracksWithMediaType(MediaKind::kAudio);
    return track < audio.size() ? uint16_t(audio[track].info.channels) : 0;
}

void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint16_t track)
{
    // An unchanged volume returns early, which saves building a new mix on repeated calls.
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].volume == volume)
        return;
    m_DirectAudioInfos[track].volume = volume;
    // A muted track keeps its new volume for the unmute.
    if (m_DirectAudioInfos[track].mute != 0)
        return;
    ApplyDirectAudio(track);
}

float AVFoundationMediaLoader::GetDirectAudioVolume(uint16_t track) const
{
    // This is the requested volume, also while the track is muted; an unknown track gives 0.
    return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f;
}

void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint16_t track)
{
    // Mute is stored as a float that this method sets to exactly 1 or 0, so comparing for equality
    // is reliable.
    float value = mute ? 1.0f : 0.0f;
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].mute == value)
        return;
    m_DirectAudioInfos[track].mute = value;
    ApplyDirectAudio(track);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0;
}

void AVFoundationMediaLoader::ApplyDirectAudio(uint16_t track)
{
    if (!m_PlayerItem)
        return;
    std::vector<AVAssetTrack> audio = m_PlayerItem->GetAsset()->GetTracksWithMediaType(MediaKind::kAudio);
    // The caller has already checked the track against m_DirectAudioInfos; this check is against
    // the asset's own track list.
    if (track >= audio.size())
        return;
    // Muting leaves the stored volume alone: at 0.5, a mute applies 0, a change to 0.8 is only
    // stored, and the unmute applies 0.8.
    float effective = m_DirectAudioInfos[track].mute != 0 ? 0.0f : m_DirectAudioInfos[track].volume;
    Retained<AVMutableAudioMixInputParameters> input = AVMutableAudioMixInputParameters::Create(audio[track].info.trackID);
    // A volume set at time zero holds from the start of the clip onwards.
    input->SetVolumeAtTime(effective, kCMTimeZero);
    // The new mix replaces the whole previous one.
    m_PlayerItem->SetAudioMix(AVMutableAudioMix::Create({input}));
}
