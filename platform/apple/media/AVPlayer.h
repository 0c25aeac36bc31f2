#pragma once
// Playback of an asset: a composition that rescales the asset's time, an item built on it
// with its tracks, audio mix and outputs, and a player whose clock is the main run loop's
// (so tests drive it with virtual time). Observations (item status, current item) and
// notices (end of item, stall) arrive on the media notification queue; seek completions
// there too. The player's audio thread decodes the tracks that carry a processing tap and
// runs the taps; tracks without one play to the device, which is silent here.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apple/RefCounted.h"
#include "apple/media/AVAsset.h"
#include "apple/media/AudioProcessingTap.h"
#include "apple/media/CoreVideo.h"
#include "apple/media/MediaTime.h"

inline constexpr char AVPlayerItemDidPlayToEndTimeNotification[] = "AVPlayerItemDidPlayToEndTimeNotification";
inline constexpr char AVPlayerItemPlaybackStalledNotification[] = "AVPlayerItemPlaybackStalledNotification";
inline constexpr char AVAudioSessionRouteChangeNotification[] = "AVAudioSessionRouteChangeNotification";
inline constexpr char AVAudioTimePitchAlgorithmTimeDomain[] = "TimeDomain";

// CMTimeDivide-style helper kept by the callers; the composition only stores durations.
class AVMutableComposition : public RefCounted
{
public:
    static Retained<AVMutableComposition> Create() { return Retained<AVMutableComposition>::Adopt(new AVMutableComposition()); }
    // Inserts the asset's range at time zero (the only placement this layer supports).
    bool InsertTimeRange(CMTimeRange range, AVURLAsset* asset, CMTime at);
    // Scales the whole composition to last the duration.
    void ScaleTimeRange(CMTimeRange range, CMTime duration);
    AVURLAsset* GetAsset() const { return m_Asset.Get(); }
    CMTime GetSourceDuration() const;
    CMTime GetDuration() const;
    // Clip seconds per composition second.
    double GetTimeScaleFactor() const;

private:
    AVMutableComposition() = default;
    mutable std::mutex m_Mutex;
    Retained<AVURLAsset> m_Asset;
    CMTime m_SourceDuration = kCMTimeZero;
    CMTime m_Duration = kCMTimeZero;
};

class AVMutableAudioMixInputParameters : public RefCounted
{
public:
    static Retained<AVMutableAudioMixInputParameters> Create(int32_t trackID)
    {
        Retained<AVMutableAudioMixInputParameters> p = Retained<AVMutableAudioMixInputParameters>::Adopt(new AVMutableAudioMixInputParameters());
        p->m_TrackID = trackID;
        return p;
    }
    int32_t GetTrackID() const { return m_TrackID; }
    void SetTrackID(int32_t id) { m_TrackID = id; }
    void SetVolumeAtTime(float volume, CMTime) { m_Volume = volume; }
    float GetVolume() const { return m_Volume; }
    void SetAudioTapProcessor(Retained<MTAudioProcessingTap> tap) { m_Tap = std::move(tap); }
    MTAudioProcessingTap* GetAudioTapProcessor() const { return m_Tap.Get(); }

private:
    AVMutableAudioMixInputParameters() = default;
    int32_t m_TrackID = 0;
    float m_Volume = 1.0f;
    Retained<MTAudioProcessingTap> m_Tap;
};

class AVMutableAudioMix : public RefCounted
{
public:
    static Retained<AVMutableAudioMix> Create(std::vector<Retained<AVMutableAudioMixInputParameters>> inputs)
    {
        Retained<AVMutableAudioMix> mix = Retained<AVMutableAudioMix>::Adopt(new AVMutableAudioMix());
        mix->m_Inputs = std::move(inputs);
        return mix;
    }
    const std::vector<Retained<AVMutableAudioMixInputParameters>>& GetInputParameters() const { return m_Inputs; }

private:
    AVMutableAudioMix() = default;
    std::vector<Retained<AVMutableAudioMixInputParameters>> m_Inputs;
};

class AVPlayerItem;

// Decoded frames of the item's first video track as BGRA pixel buffers, pulled by item time.
class AVPlayerItemVideoOutput : public RefCounted
{
public:
    struct Attributes
    {
        uint32_t pixelFormat = kCVPixelFormatType_32BGRA;
        bool openGLESCompatible = false;
        bool metalCompatible = false;
    };
    // Null for a pixel format other than BGRA, or when creation is made to fail (tests).
    static Retained<AVPlayerItemVideoOutput> Create(const Attributes& attributes);
    bool HasNewPixelBufferForItemTime(CMTime itemTime);
    Retained<CVPixelBuffer> CopyPixelBufferForItemTime(CMTime itemTime, CMTime* displayTime);
    static void SetCreateFailureForTests(bool fail);

private:
    friend class AVPlayerItem;
    AVPlayerItemVideoOutput() = default;
    // The decoded frame showing at the clip time; null when none.
    bool DecodeAt(double clipSeconds);

    std::mutex m_Mutex;
    AVPlayerItem* m_Item = nullptr; // set while attached
    std::unique_ptr<MediaClip> m_Clip;
    bool m_ClipFailed = false;
    MediaVideoFrame m_Current;
    bool m_HasCurrent = false;
    MediaVideoFrame m_Next;
    bool m_HasNext = false;
    double m_LastHandedOut = -1;
};

struct AVPlayerItemTrack
{
    AVAssetTrack assetTrack;
    bool enabled = true;
};

class AVPlayer;

class AVPlayerItem : public RefCounted
{
public:
    enum Status
    {
        kStatusUnknown = 0,
        kStatusReadyToPlay = 1,
        kStatusFailed = 2,
    };
    typedef std::function<void(Status)> StatusObserver;

    // Null without an asset, or when creation is made to fail (tests).
    static Retained<AVPlayerItem> Create(AVMutableComposition* composition);
    static Retained<AVPlayerItem> Create(AVURLAsset* asset);
    static void SetCreateFailureForTests(bool fail);

    AVURLAsset* GetAsset() const { return m_Asset.Get(); }
    Status GetStatus() const;
    std::string GetErrorDescription() const;
    CMTime GetDuration() const;
    CMTime GetCurrentTime() const;
    // Clip seconds per item second (the composition's scale).
    double GetTimeScaleFactor() const;

    // Observations: with initial, the observer is called at once with the current value.
    void AddStatusObserver(const void* key, StatusObserver observer, bool initial);
    void RemoveStatusObserver(const void* key);
    bool HasStatusObserver(const void* key) const;

    std::vector<AVPlayerItemTrack> GetTracks() const;
    void SetTrackEnabled(size_t index, bool enabled);

    void SetAudioMix(Retained<AVMutableAudioMix> mix);
    Retained<AVMutableAudioMix> GetAudioMix() const;
    void SetAudioTimePitchAlgorithm(const std::string& algorithm);
    std::string GetAudioTimePitchAlgorithm() const;

    void AddOutput(AVPlayerItemVideoOutput* output);
    void RemoveOutput(AVPlayerItemVideoOutput* output);
    size_t GetOutputCount() const;

    bool CanStepForward() const;
    void StepByCount(int32_t count);

    // Tests: posts the stall notice as the player would when its data runs dry.
    void PostStallForTests();
    // Tests: the next items fail to become ready, with this description (empty ends that).
    static void SetPreparationFailureForTests(const std::string& description);

private:
    friend class AVPlayer;
    AVPlayerItem() = default;
    ~AVPlayerItem() override;
    // Called when a player takes the item: checks on the loading queue that the clip decodes.
    void StartPreparing();
    void SetStatus(Status status, const std::string& error);

    Retained<AVURLAsset> m_Asset;
    Retained<AVMutableComposition> m_Composition;
    mutable std::mutex m_Mutex;
    Status m_Status = kStatusUnknown;
    bool m_Preparing = false;
    std::string m_Error;
    std::vector<std::pair<const void*, StatusObserver>> m_StatusObservers;
    std::vector<AVPlayerItemTrack> m_Tracks;
    Retained<AVMutableAudioMix> m_AudioMix;
    std::string m_PitchAlgorithm;
    std::vector<Retained<AVPlayerItemVideoOutput>> m_Outputs;
    AVPlayer* m_Player = nullptr; // the player it is current in
};

class AVPlayer : public RefCounted
{
public:
    enum ActionAtItemEnd
    {
        kActionAtItemEndAdvance = 0,
        kActionAtItemEndPause = 1,
        kActionAtItemEndNone = 2,
    };
    typedef std::function<void(bool hasItem)> CurrentItemObserver;

    // Null when creation is made to fail (tests).
    static Retained<AVPlayer> Create(AVPlayerItem* item);
    static void SetCreateFailureForTests(bool fail);

    AVPlayerItem* GetCurrentItem() const;
    void ReplaceCurrentItem(AVPlayerItem* item);
    void AddCurrentItemObserver(const void* key, CurrentItemObserver observer, bool initial);
    void RemoveCurrentItemObserver(const void* key);

    float GetRate() const;
    void SetRate(float rate);
    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    // Item time on the main run loop's clock.
    CMTime GetCurrentTime() const;
    // Moves to the time; the handler runs on the notification queue, finished false when a
    // later seek replaced this one first.
    void SeekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter, std::function<void(bool)> handler);
    void SeekToTime(CMTime time) { SeekToTime(time, kCMTimeInvalid, kCMTimeInvalid, nullptr); }
    void SetActionAtItemEnd(ActionAtItemEnd action);
    ActionAtItemEnd GetActionAtItemEnd() const;
    void SetAllowsExternalPlayback(bool allows) { m_ExternalPlayback = allows; }
    bool GetAllowsExternalPlayback() const { return m_ExternalPlayback; }
    int32_t GetSeekCountForTests() const { return m_SeekCount.load(); }

private:
    AVPlayer() = default;
    ~AVPlayer() override;
    double ItemSecondsLocked(double now) const;
    // The end check is due in this many seconds for this generation (negative: none); it is
    // scheduled on the run loop after the player's lock is let go.
    struct EndCheck
    {
        double delay = -1;
        uint64_t generation = 0;
    };
    EndCheck EndCheckLocked(double now) const;
    void ScheduleEndCheck(EndCheck check);
    void CheckEnd(uint64_t generation);
    void AudioThread();

    mutable std::mutex m_Mutex;
    Retained<AVPlayerItem> m_Item;
    std::vector<std::pair<const void*, CurrentItemObserver>> m_ItemObservers;
    float m_Rate = 0;
    double m_BaseTime = 0; // item seconds at m_BaseNow
    double m_BaseNow = 0;
    ActionAtItemEnd m_ActionAtItemEnd = kActionAtItemEndPause;
    bool m_ExternalPlayback = true;
    uint64_t m_Generation = 0;     // changes at every rate, seek or item change
    uint64_t m_SeekGeneration = 0; // changes at every seek or item change
    std::atomic<int32_t> m_SeekCount{0};
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);

    std::thread m_AudioThread;
    std::condition_variable m_AudioWake;
    bool m_Stopping = false;
};

// The shared audio session; activation and the route-change notice (posted by tests or the
// platform) are all this layer has of it.
class AVAudioSession
{
public:
    static AVAudioSession& SharedInstance();
    bool SetActive(bool active);
    bool IsActive() const { return m_Active; }

private:
    std::atomic<bool> m_Active{false};
};
