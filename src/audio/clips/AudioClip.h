#pragma once
// AudioClip (class ID 83): a sound asset. File clips open their sound from the encoded data
// their resource names, as the load type says (decoded, compressed in memory or streamed);
// clips made at run time get their samples from a managed reader, a download or a video's
// queued sound track. Clips share their sounds through the sound manager.
#include <atomic>
#include <cstdint>

#include "audio/clips/AudioClipLegacyData.h"
#include "audio/clips/SampleClip.h"
#include "audio/sounds/SoundChannel.h"
#include "core/containers/dynamic_array.h"
#include "objects/base/Object.h"

inline constexpr int32_t kAudioClipClassID = 83;

// The kit sound type of a URL's file name extension (lower-cased); 0 for an unknown one.
sound::SoundType AudioTypeFromURL(const char* url);
bool IsTrackerAudioType(sound::SoundType type);

class AudioClip;
// The managed side of script clips, installed by the scripting layer (unset: script clips
// produce silence). Called on the kit's stream thread with the script buffer cache's PCM lock
// held; the calling thread is attached to the runtime around the calls.
struct AudioClipScriptCalls
{
    // The clip's managed PCM reader fills buffer; false when it raised.
    bool (*invokePCMReader)(AudioClip& clip, ScriptingObjectPtr buffer) = nullptr;
    void (*invokePCMSetPosition)(AudioClip& clip, int32_t position) = nullptr;
    void (*attachThread)() = nullptr;
    void (*detachThread)() = nullptr;
};
void SetAudioClipScriptCalls(const AudioClipScriptCalls& calls);

class AudioClip : public SampleClip
{
    TOLVA_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
public:
    AudioClip(MemLabelId label, ObjectCreationMode mode);
    ~AudioClip() override;

    // The loading thread's part of a load: a preloaded, non-streaming clip opens its sound.
    void AwakeAfterRead() override;
    // Integrates the sound the loading thread opened, or loads a preloaded clip now.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    bool HasPreparedSound() const { return m_PreparedSound != nullptr; }
    void MainThreadCleanup() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The kit mode of the clip's settings (logs once per call for a background tracker).
    sound::Mode CalculateFMODMode() const;
    // Exclusive: streamed, or a tracker kept compressed.
    bool IsExclusive(sound::Mode mode) const;

    bool LoadAudioData();
    bool UnloadAudioData();
    // A channel of the clip's sound, loading it first; a delay starts it on the DSP clock.
    SoundChannel CreateChannel(bool paused, uint64_t startDelay);
    bool Reload();
    // Channels started from the clip by sources (any thread may read the count).
    void AddStartedChannel() { m_StartedChannels.fetch_add(1, std::memory_order_relaxed); }
    uint32_t GetStartedChannelCount() const { return m_StartedChannels.load(std::memory_order_relaxed); }
    void ReleaseSound();

    bool SetData(const float* data, unsigned int frames, unsigned int offset);
    bool GetData(float* data, unsigned int frames, unsigned int offset) const;
    // Lengths of the data; a video-fed clip has none (its stream is endless).
    unsigned int GetLengthSamples() const;
    float GetLengthSeconds() const;
    int32_t GetChannels() const;
    int32_t GetFrequency() const;

    // Script clips: samples from the managed reader (stream: read while playing).
    bool InitScriptClip(const char* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream);
    bool IsScriptClip() const { return m_LegacyData != nullptr && m_LegacyData->scriptClip; }
    // The create-info and mode the script clip's sound was made with.
    const sound::CreateSoundExInfo& GetScriptCreateInfo() const { return m_ScriptCreateInfo; }
    sound::Mode GetScriptMode() const { return m_ScriptMode; }

    // Stream clips: the audio of a download (type 0: from the URL's extension). Streaming
    // plays while it arrives; otherwise the sound opens once the download is done, kept
    // compressed when asked. False (with the message logged) for an unknown type or a
    // streamed tracker.
    bool InitStreamClip(AudioDownloadStream* stream, const char* url, bool streaming, bool compressed,
                        sound::SoundType type);
    bool IsStreamClip() const { return m_LegacyData != nullptr && m_LegacyData->downloadStream != nullptr; }

    // Video-fed clips: the video's sound track, 16-bit mono PCM at 22050 Hz, plays as the
    // video queues it. A video replaces the download the clip read; null leaves the clip as
    // it is.
    void SetVideoSource(AudioVideoSource* video);
    AudioVideoSource* GetVideoSource() const { return m_LegacyData != nullptr ? m_LegacyData->videoSource : nullptr; }
    // Appends raw audio to the clip's queue (any thread; false while audio is disabled or for
    // a clip not made at run time).
    bool QueueAudioData(const void* data, uint32_t size);
    // Moves size bytes from the front of the queue to *data when that many are queued.
    bool GetQueuedAudioData(void** data, unsigned int size);
    size_t GetQueuedAudioBytes() const;
    // Made at run time (script, download or video): the clip carries the data those need.
    bool HasLegacyData() const { return m_LegacyData != nullptr; }

    static sound::Result ScriptPCMReadCallback(sound::Sound* sound, void* data, unsigned int length);
    static sound::Result ScriptPCMSetPositionCallback(sound::Sound* sound, int subSound, unsigned int position,
                                                      sound::TimeUnit unit);
    // The video stream's read callback: 0 with length queued bytes, 54 (not ready) until the
    // video has queued that many, 23 without a live clip.
    static sound::Result moviepcmread(sound::Sound* sound, void* data, unsigned int length);

private:
    SoundHandle CreateSound();
    void Load();
    bool AudioDisabled() const;

    std::atomic<uint32_t> m_StartedChannels{0};
    sound::CreateSoundExInfo m_ScriptCreateInfo{};
    sound::Mode m_ScriptMode = 0;
    SoundHandle CreateStreamSound();
    SoundHandle CreateVideoSound();
    // Opens a download's or a video's sound (failures go to the audio manager's last error).
    SoundHandle OpenExternalSound(const char* name, sound::Mode mode, sound::CreateSoundExInfo& exinfo);
    // Lets the sound reading a download or a video go, then the download.
    void ReleaseExternalSource();
    // Made on first use by the run-time initialisations; owned.
    AudioClipLegacyData& LegacyData();
    AudioClipLegacyData* m_LegacyData = nullptr;
    core::string m_DownloadStreamName;
    // Opened on the loading thread, waiting for AwakeAfterLoad.
    SoundHandle::Instance* m_PreparedSound = nullptr;
};
