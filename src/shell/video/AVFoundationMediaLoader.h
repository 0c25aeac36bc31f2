#pragma once
// The platform back end of the engine's video player: one loader per clip. It opens a clip
// from a URL, a path, or a byte range of one of the application's files (served through the
// "tolvavideo" scheme by its resource-loader delegate), prepares it on the media layer,
// hands decoded frames out as BGRA pixel buffers, routes each audio track into an engine
// audio source or straight to the device, and reports readiness, ends, completed seeks and
// errors through plain function callbacks on the main thread.
#include <atomic>
#include <functional>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "apple/RefCounted.h"
#include "apple/media/AVAsset.h"
#include "apple/media/AVPlayer.h"
#include "apple/media/MediaTime.h"
#include "core/strings/String.h"
#include "core/threads/SimpleLock.h"

struct PlayerPriv;
class VideoDataFileProvider;

// Messages, as the loader reports and logs them ("%@": the object directive of apple/ObjectFormat.h).
inline constexpr char kVideoBackslashWarning[] = "URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to '/'.";
inline constexpr char kVideoLoadFailedPrefix[] = "Player failed to load ";
inline constexpr char kVideoNotPlayableWarning[] = "Video may not be playable.";
inline constexpr char kVideoItemFailedFormat[] = "Player failed to create playback item for [%@]";
inline constexpr char kVideoPlayerFailedFormat[] = "Player failed to initialize with [%@]";
inline constexpr char kVideoDecodingErrorFormat[] = "Error decoding %@\n%@";
inline constexpr char kVideoNoTracksFormat[] = "No video tracks found in %@";
inline constexpr char kVideoOutputFailedMessage[] = "Player failed to create video output.";
inline constexpr char kVideoStallWarningFormat[] =
    "Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.";
inline constexpr char kVideoScheme[] = "tolvavideo";

// CMTimeDivide: the time scale multiplied by the factor; when that is not a valid time, the
// value divided instead.
CMTime CMTimeDivide(CMTime time, int32_t factor);

struct DirectAudioInfo
{
    float volume = 1.0f;
    float mute = 0.0f;
};

class AVFoundationMediaLoader : public RefCounted, public AVAssetResourceLoaderDelegate
{
public:
    typedef void (*ErrorCallback)(void* target, const core::string& message);
    typedef void (*TargetCallback)(void* target);

    static Retained<AVFoundationMediaLoader> InitWithPlayerPriv(PlayerPriv* priv, bool hasSplitAlpha);

    void StopOutput();
    void Close();
    bool IsTerminated() const { return m_PlayerPriv.load(std::memory_order_acquire) == nullptr; }

    bool OpenWithURL(const core::string& url);
    bool OpenWithFile(const core::string& path, uint64_t offset, uint64_t size);
    bool Open(const std::string& url);
    static bool SchemeSupported(const std::string& scheme) { return scheme == kVideoScheme; }

    void SetErrorCallback(ErrorCallback callback, void* target);
    void SetReadyCallback(TargetCallback callback, void* target);
    void SetReachedEndCallback(TargetCallback callback, void* target);

    bool IsReady() const { return m_Player && m_PlayerReady; }
    bool IsPlaying() const;
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    double GetFrameRate() const { return m_AssetTracksReady ? m_FrameRate : 0; }
    double GetDuration() const { return m_AssetTracksReady ? m_Duration : 0; }
    int32_t GetTimeScale() const { return m_AssetTracksReady ? m_TimeScale : 1000000000; }
    int32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    CMTime GetCurrentTime() const;
    bool GetLoop() const { return m_Looping; }
    float GetPlaybackRate() const { return m_PlaybackRate; }
    bool CanStep() const;
    void StepForwards();

    void Play();
    void Pause();
    void Stop();
    void SeekTo(CMTime time);
    void SeekTo(CMTime time, bool doCallbacks, TargetCallback completion, void* completionTarget, CMTime toleranceBefore,
                CMTime toleranceAfter);
    void SetPlaybackRate(float rate);
    void SetLoop(bool loop);

    // A retained BGRA buffer of the frame at the clip time, or null when there is no new one.
    Retained<CVPixelBuffer> CopyPixelBufferForItemTime(CMTime clipTime);

    // Audio tracks.
    uint16_t GetNumAudioTracks() const { return uint16_t(m_AudioTaps.size()); }
    core::string GetAudioLanguageCode(uint16_t track) const;
    uint16_t GetNumAudioChannels(uint16_t track) const;
    void SetDirectAudioVolume(float volume, uint16_t track);
    float GetDirectAudioVolume(uint16_t track) const;
    void SetDirectAudioMute(bool mute, uint16_t track);
    bool GetDirectAudioMute(uint16_t track) const;

    // Internal steps, callable.
    void ReportError(const std::string& message);
    void Prepare(AVURLAsset* asset, const std::vector<std::string>& keys);
    void ConfigureOutput();
    bool ConfigureAudioOutput();
    void SetEffectivePlayerRate(float rate);
    void PlayerReachedEnd();
    void HandleStallNotification();
    void ObserveItemStatus(AVPlayerItem::Status status);
    void ObserveCurrentItem(bool hasItem);

    // Resource loading ("tolvavideo" byte ranges), on the global high-priority queue.
    bool ShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader* loader,
                                                 AVAssetResourceLoadingRequest* request) override;

    // Tests and the engine.
    AVPlayer* GetPlayer() const { return m_Player.Get(); }
    AVPlayerItem* GetPlayerItem() const { return m_PlayerItem.Get(); }
    AVMutableComposition* GetComposition() const { return m_Composition.Get(); }
    AVURLAsset* GetAsset() const { return m_Asset.Get(); }
    int32_t GetCompositionRateMultiplier() const { return m_CompositionRateMultiplier; }
    bool IsChangingCompositionRateMultiplier() const { return m_ChangingCompositionRateMultiplier; }
    uint64_t GetReadChunkSize() const { return m_ReadChunkSize.load(); }
    void SetReadChunkSize(uint64_t size) { m_ReadChunkSize.store(size); }
    const std::vector<Retained<MTAudioProcessingTap>>& GetAudioTaps() const { return m_AudioTaps; }
    const std::vector<DirectAudioInfo>& GetDirectAudioInfos() const { return m_DirectAudioInfos; }
    PlayerPriv* GetPlayerPriv() const { return m_PlayerPriv.load(); }
    const std::vector<std::string>& GetLoadingKeys() const { return m_LoadingKeys; }
    // The read chunk size for a track's data rate (bits per second) and frame rate.
    static uint64_t ChunkSizeFor(double estimatedDataRate, double frameRate);

private:
    AVFoundationMediaLoader() = default;
    ~AVFoundationMediaLoader() override;
    // Runs the block on the main queue unless the loader is terminated by then.
    void DispatchToMain(std::function<void(AVFoundationMediaLoader&)> block);
    void ApplyDirectAudio(uint16_t track);

    Retained<AVURLAsset> m_Asset;
    Retained<AVPlayerItem> m_PlayerItem;
    Retained<AVMutableComposition> m_Composition;
    int32_t m_CompositionRateMultiplier = 0;
    CMTime m_PendingSeekTime = kCMTimeInvalid;
    // Read by the end notice off the main thread.
    std::atomic<bool> m_ChangingCompositionRateMultiplier{false};
    Retained<AVPlayer> m_Player;
    Retained<AVPlayerItemVideoOutput> m_VideoOutput;
    VideoDataFileProvider* m_DataProvider = nullptr;
    SimpleLock m_DataProviderLock;
    std::vector<Retained<MTAudioProcessingTap>> m_AudioTaps;
    std::vector<DirectAudioInfo> m_DirectAudioInfos;
    bool m_Initialized = false;
    bool m_PlayerReady = false;
    std::atomic<bool> m_PlayerItemReady{false};
    std::atomic<bool> m_AssetTracksReady{false};
    std::atomic<uint64_t> m_ReadChunkSize{0};
    int32_t m_FailedLoadTracksAttempts = 0;
    bool m_ShouldStartPlaying = false;
    double m_TrackWidth = 0;
    double m_TrackHeight = 0;
    int32_t m_TimeScale = 0;
    double m_Duration = 0;
    float m_PlaybackRate = 0;
    double m_FrameRate = 0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha = false;
    int32_t m_Status = 0;
    ErrorCallback m_ErrorCallback = nullptr;
    TargetCallback m_ReadyCallback = nullptr;
    TargetCallback m_ReachedEndCallback = nullptr;
    TargetCallback m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    std::atomic<PlayerPriv*> m_PlayerPriv{nullptr};
    std::vector<std::string> m_LoadingKeys;
    // Main-queue blocks hold this weakly: a block that outlives the loader does nothing.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
