/*
 * Keeps, for each audio track of a clip, where its sound goes and the buffer it is written into.
 * The track setters record the engine's choices, SetupAudioTrack makes the buffer once the channel
 * count and sample rate are known, and PushAudioSamples then fills it. The buffers are created and
 * destroyed through the audio services, and this object owns them until its destructor runs.
 */
#include "shell/video/AVFoundationVideoPlayback.h"

#include "core/logging/Log.h"
#include "player/services/VideoAudioServices.h"
#include "shell/video/AVFoundationMediaLoader.h"

AVFoundationVideoPlayback::~AVFoundationVideoPlayback()
{
    for (VideoAudioTrack& track : m_AudioTracks)
    {
        if (track.audioData != nullptr)
            GetVideoAudioServices().DestroyVideoAudioData(track.audioData);
    }
}

void AVFoundationVideoPlayback::SetAudioTrackCount(uint16_t count)
{
    m_AudioTracks.resize(count);
}

void AVFoundationVideoPlayback::SetAudioTrack(uint16_t track, int32_t audioSource, bool enabled, bool outputActive)
{
    // Setting track 3 on an empty list makes four entries; tracks 0 to 2 then hold the defaults,
    // enabled and without a source.
    if (track >= m_AudioTracks.size())
        m_AudioTracks.resize(size_t(track) + 1);
    m_AudioTracks[track].audioSource = audioSource;
    m_AudioTracks[track].enabled = enabled;
    m_AudioTracks[track].outputActive = outputActive;
}

const VideoAudioTrack* AVFoundationVideoPlayback::GetAudioTrack(uint16_t track) const
{
    return track < m_AudioTracks.size() ? &m_AudioTracks[track] : nullptr;
}

bool AVFoundationVideoPlayback::HasAudioSource(uint16_t track) const
{
    return track < m_AudioTracks.size() && m_AudioTracks[track].audioSource != 0 &&
           GetVideoAudioServices().ResolvesToAudioSource(m_AudioTracks[track].audioSource);
}

bool AVFoundationVideoPlayback::IsAudioTrackEnabled(uint16_t track) const
{
    return track < m_AudioTracks.size() && m_AudioTracks[track].enabled;
}

bool AVFoundationVideoPlayback::SetupAudioTrack(uint16_t track, uint16_t channels, uint32_t sampleRate)
{
    // A track without a usable format counts as success but gets no buffer, so one unreadable
    // track does not fail the whole setup.
    if (channels == 0 || sampleRate == 0)
        return true;
    if (track >= m_AudioTracks.size())
        return false;
    VideoAudioTrack& t = m_AudioTracks[track];
    t.channelCount = channels;
    if (t.audioSource == 0 || !GetVideoAudioServices().ResolvesToAudioSource(t.audioSource))
        return true;
    // A repeated setup gives back the old buffer before its pointer is overwritten. If the
    // creation below fails, the pointer is null and PushAudioSamples refuses the track.
    if (t.audioData != nullptr)
        GetVideoAudioServices().DestroyVideoAudioData(t.audioData);
    t.audioData = GetVideoAudioServices().CreateVideoAudioData(t.audioSource, channels, sampleRate);
    return t.audioData != nullptr;
}

// The samples are interleaved, channelCount floats to a frame. False means the track takes no
// samples now; true also covers an overflow, where the tail is dropped with a warning.
bool AVFoundationVideoPlayback::PushAudioSamples(uint16_t track, const float* samples, uint32_t frames)
{
    if (track >= m_AudioTracks.size())
        return false;
    VideoAudioTrack& t = m_AudioTracks[track];
    if (!t.outputActive || t.audioData == nullptr || t.audioData->refuseSamples.load(std::memory_order_acquire))
        return false;
    uint32_t n = uint32_t(t.channelCount) * frames;
    // This also catches a channel count of zero, which would otherwise reach the division in the
    // warning.
    if (n == 0)
        return true;
    uint32_t written = t.audioData->WriteFrames(samples, n, t.channelCount);
    // Both counts are in single samples: 512 stereo frames give n = 1024, and if 1000 were
    // written, 24 / 2 = 12 frames are reported.
    if (written < n)
        WarningStringMsg("VideoPlayback audio buffer overflow.  %u sample frames discarded.", (n - written) / t.channelCount);
    return true;
}

void AVFoundationVideoPlayback::SkipBufferedAudio()
{
    for (VideoAudioTrack& track : m_AudioTracks)
    {
        if (track.audioData != nullptr && track.channelCount != 0)
            track.audioData->SkipBufferedFrames();
    }
}
