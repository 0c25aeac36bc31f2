#pragma once
// What the video playback reaches of the audio system: whether an audio source reference
// is live, and the ring of samples through which a video track plays into a source. The
// audio system installs the implementation; until then no source resolves and no ring is
// made, so every audio track of a clip plays straight to the device.
#include <atomic>
#include <cstdint>

// The audio of one video track as its writer (the video's audio tap) sees it. The ring's
// two positions are free-running byte counters; the byte at a position is at position
// modulo capacity (a power of two). Frames are interleaved 32-bit floats.
struct VideoAudioData
{
    int32_t channelCount = 0;
    uint8_t* ring = nullptr;
    uint32_t capacity = 0;
    std::atomic<uint32_t> readPosition{0};
    std::atomic<uint32_t> writePosition{0};
    // Set: new samples are refused.
    std::atomic<bool> refuseSamples{false};
    std::atomic<int64_t> framesToSkip{0};

    // Single writer: copies whole frames of the interleaved samples into the free space,
    // never straddling the ring's end; answers the samples written.
    uint32_t WriteFrames(const float* samples, uint32_t sampleCount, uint32_t channels);
    // Adds the whole frames now buffered to the frames the reader drops before it plays on.
    void SkipBufferedFrames();
};

class VideoAudioServices
{
public:
    virtual ~VideoAudioServices() = default;
    // The instance ID names a live audio source.
    virtual bool ResolvesToAudioSource(int32_t audioSourceInstanceID) = 0;
    // A new ring attached to the source and playing through it, or null when the audio
    // system is disabled or the data cannot start.
    virtual VideoAudioData* CreateVideoAudioData(int32_t audioSourceInstanceID, uint16_t channels, uint32_t sampleRate) = 0;
    virtual void DestroyVideoAudioData(VideoAudioData* data) = 0;
};

class NullVideoAudioServices : public VideoAudioServices
{
public:
    bool ResolvesToAudioSource(int32_t) override { return false; }
    VideoAudioData* CreateVideoAudioData(int32_t, uint16_t, uint32_t) override { return nullptr; }
    void DestroyVideoAudioData(VideoAudioData*) override {}
};

VideoAudioServices& GetVideoAudioServices();
void SetVideoAudioServices(VideoAudioServices* services);
