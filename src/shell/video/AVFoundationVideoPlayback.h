#pragma once
// The engine's video playback object as the clip loader sees it: the per-track audio state
// the loader's audio taps push into, and the record (PlayerPriv) the loader is made with.
#include <cstdint>
#include <vector>

#include "apple/RefCounted.h"

struct VideoAudioData;
class AVFoundationMediaLoader;
class Texture2D;

struct VideoAudioTrack
{
    int32_t audioSource = 0; // instance ID of the target source; 0: played straight to the device
    VideoAudioData* audioData = nullptr;
    uint16_t channelCount = 0;
    bool enabled = true;
    bool outputActive = false;
};

class AVFoundationVideoPlayback
{
public:
    AVFoundationVideoPlayback() = default;
    ~AVFoundationVideoPlayback();
    AVFoundationVideoPlayback(const AVFoundationVideoPlayback&) = delete;
    AVFoundationVideoPlayback& operator=(const AVFoundationVideoPlayback&) = delete;

    // The engine's choice for each audio track (main thread, before the clip is opened).
    void SetAudioTrackCount(uint16_t count);
    void SetAudioTrack(uint16_t track, int32_t audioSource, bool enabled, bool outputActive);
    const VideoAudioTrack* GetAudioTrack(uint16_t track) const;

    bool HasAudioSource(uint16_t track) const;
    bool IsAudioTrackEnabled(uint16_t track) const;
    bool SetupAudioTrack(uint16_t track, uint16_t channels, uint32_t sampleRate);
    bool PushAudioSamples(uint16_t track, const float* samples, uint32_t frames);
    void SkipBufferedAudio();

private:
    std::vector<VideoAudioTrack> m_AudioTracks;
};

struct PixelBufferBlitter
{
    uint32_t format = 0;
    char name[32] = {};
    Texture2D* texture = nullptr;
};

struct PlayerPriv
{
    Retained<AVFoundationMediaLoader> loader;
    AVFoundationVideoPlayback* playback = nullptr;
    bool flag = false;
    PixelBufferBlitter blitter;
};
