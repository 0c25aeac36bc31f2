#pragma once
// The audio of one video track playing into an AudioSource: the ring the video's audio tap
// writes (the writer side lives with the video player) and the reader the "Video Audio" unit
// runs on the mixer thread. Short raised-cosine fades hide underruns and dropped audio.
#include <cstdint>

#include "audio/sounds/SoundChannel.h"
#include "core/containers/IntrusiveList.h"
#include "sound/SoundTypes.h"
#include "player/services/VideoAudioServices.h"


class VideoAudioSourceData : public VideoAudioData
{
public:
    static constexpr int kFadeFrames = 64;

    // Ring bytes for a track format: the largest power of two at most
    // channels x rate x 8 - 1, so between one and two seconds of frames. 0 for a format
    // outside 1 to 8 channels and 1 to 192000 Hz.
    static uint32_t RingCapacity(uint32_t channels, uint32_t sampleRate);

    // A record with its ring, not yet playing. The format must have a ring capacity.
    VideoAudioSourceData(uint32_t channels, uint32_t sampleRate);
    ~VideoAudioSourceData();
    VideoAudioSourceData(const VideoAudioSourceData&) = delete;
    VideoAudioSourceData& operator=(const VideoAudioSourceData&) = delete;

    // Makes the "Video Audio" unit and its channel, playing at once; false when the sound
    // system gives none (nothing is left behind).
    bool Start(sound::System& system);
    // Stops the channel before the unit goes; marks the record detached so the writer stops.
    void Release();
    // Drops what is buffered now: the reader fades it out and plays on after it.
    void Flush() { SkipBufferedFrames(); }
    // Fills `samples` interleaved samples of output from the ring (mixer thread).
    void Read(float* output, uint32_t samples);

    bool IsDetached() const { return refuseSamples.load(std::memory_order_acquire); }
    bool IsFadedOut() const { return m_FadedOut; }
    uint32_t GetSampleRate() const { return m_SampleRate; }
    sound::DSP* GetDSP() const { return m_Dsp; }
    SoundChannel& GetChannel() { return m_Channel; }

    IntrusiveListNode<VideoAudioSourceData> m_SourceNode;

private:
    static sound::Result ReadCallback(sound::DSPState* state, float* in, float* out, unsigned int length,
                                      int inChannels, int outChannels);
    // Copies (or, with no destination, drops) whole frames, at most `samples` samples; answers
    // the samples taken.
    uint32_t ReadRing(float* destination, uint64_t samples);
    void FadeIn(float* samples, uint32_t count);
    void FadeOut(float* samples, uint32_t count);

    sound::DSP* m_Dsp = nullptr;
    SoundChannel m_Channel;
    uint32_t m_SampleRate = 0;
    uint16_t m_FaderChannelCount = 0;
    bool m_FadedOut = true;
};
