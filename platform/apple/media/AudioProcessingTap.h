#pragma once
// Audio processing taps: a client's callbacks that see, and may take away, every buffer of
// one audio track before the player plays it. The player's audio thread calls them; the
// process callback pulls the track's decoded samples with MTAudioProcessingTapGetSourceAudio.
#include <cstdint>
#include <vector>

#include "apple/RefCounted.h"
#include "apple/media/MediaTime.h"

typedef int32_t OSStatus;
typedef long CMItemCount;
typedef uint32_t MTAudioProcessingTapFlags;

inline constexpr OSStatus kMTAudioProcessingTapNoError = 0;
inline constexpr OSStatus kMTAudioProcessingTapInvalidArgument = -12780;
inline constexpr uint32_t kMTAudioProcessingTapCreationFlag_PreEffects = 1;
inline constexpr uint32_t kMTAudioProcessingTapCallbacksVersion_0 = 0;

struct AudioBuffer
{
    uint32_t numberChannels;
    uint32_t dataByteSize;
    void* data;
};

// Non-interleaved: one buffer per channel.
struct AudioBufferList
{
    uint32_t numberBuffers;
    AudioBuffer* buffers;
};

struct AudioStreamBasicDescription
{
    double sampleRate;
    uint32_t channelsPerFrame;
    uint32_t bitsPerChannel;
};

class MTAudioProcessingTap;

struct MTAudioProcessingTapCallbacks
{
    int32_t version;
    void* clientInfo;
    void (*init)(MTAudioProcessingTap* tap, void* clientInfo, void** tapStorageOut);
    void (*finalize)(MTAudioProcessingTap* tap);
    void (*prepare)(MTAudioProcessingTap* tap, CMItemCount maxFrames, const AudioStreamBasicDescription* format);
    void (*unprepare)(MTAudioProcessingTap* tap);
    void (*process)(MTAudioProcessingTap* tap, CMItemCount numberFrames, MTAudioProcessingTapFlags flags,
                    AudioBufferList* bufferListInOut, CMItemCount* numberFramesOut, MTAudioProcessingTapFlags* flagsOut);
};

class MTAudioProcessingTap : public RefCounted
{
public:
    void* GetStorage() const { return m_Storage; }
    bool IsPrepared() const { return m_Prepared; }

    // The player's side: prepares once, then runs the process callback over planar source
    // samples (channel c at planar[c * frames]); an empty valid range passes a discontinuity.
    // Answers the frames the callback let through to the player.
    void Prepare(CMItemCount maxFrames, const AudioStreamBasicDescription& format);
    CMItemCount Process(const float* planar, CMItemCount frames, uint32_t channels, CMTimeRange range);

    // Tests: the next creations fail with the status; 0 ends that.
    static void SetCreateFailureForTests(OSStatus status);

private:
    friend OSStatus MTAudioProcessingTapCreate(const MTAudioProcessingTapCallbacks*, uint32_t, Retained<MTAudioProcessingTap>*);
    friend OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTap*, CMItemCount, AudioBufferList*,
                                                       MTAudioProcessingTapFlags*, CMTimeRange*, CMItemCount*);
    MTAudioProcessingTap() = default;
    ~MTAudioProcessingTap() override;

    MTAudioProcessingTapCallbacks m_Callbacks{};
    void* m_Storage = nullptr;
    bool m_Prepared = false;
    // The source of the call in progress.
    const float* m_Source = nullptr;
    CMItemCount m_SourceFrames = 0;
    uint32_t m_SourceChannels = 0;
    CMTimeRange m_SourceRange{};
    std::vector<float> m_Output;
    std::vector<AudioBuffer> m_Buffers;
};

OSStatus MTAudioProcessingTapCreate(const MTAudioProcessingTapCallbacks* callbacks, uint32_t flags,
                                    Retained<MTAudioProcessingTap>* tapOut);
void* MTAudioProcessingTapGetStorage(MTAudioProcessingTap* tap);
// Copies the current source into the caller's buffers (one per channel, at most their byte
// size) and gives the frames copied and the source's time range.
OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTap* tap, CMItemCount numberFrames,
                                            AudioBufferList* bufferListInOut, MTAudioProcessingTapFlags* flagsOut,
                                            CMTimeRange* timeRangeOut, CMItemCount* numberFramesOut);
