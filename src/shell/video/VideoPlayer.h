#pragma once
// The shell's own clip player: loads a clip from a URL and shows it in a view (whose player
// the view holds) or as a texture of the rendering API, decoding frames with an asset reader
// and turning them into GPU textures through the texture cache. Readiness, end of clip and
// errors go to a delegate. Main thread only; the media layer's notices are brought there.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "apple/Geometry.h"
#include "apple/RefCounted.h"
#include "apple/UIView.h"
#include "apple/media/AVAssetReader.h"
#include "apple/media/AVPlayer.h"
#include "shell/display/CVTextureCache.h"

inline constexpr char kVideoPlayerErrorFormat[] = "[%s]Error: %s\n";
inline constexpr char kVideoItemCannotBePlayed[] = "Item cannot be played";
inline constexpr char kVideoNonFileURL[] = "non-file url. no video to texture.";
inline constexpr char kVideoCanAddOutputFailed[] = "canAddOutput returned false";

// A platform error as the player reports it.
struct VideoPlayerError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
    // Null for an error that is only a text.
    virtual void OnPlayerError(const VideoPlayerError* error) = 0;
};

// A view showing a player's picture (its layer's player).
class VideoPlayerView : public UIView
{
public:
    ~VideoPlayerView() override { SetPlayer(nullptr); }
    AVPlayer* GetPlayer() const { return m_Player.Get(); }
    void SetPlayer(AVPlayer* player) { m_Player = Retained<AVPlayer>::Retain(player); }

private:
    Retained<AVPlayer> m_Player;
};

class VideoPlayer : public RefCounted
{
public:
    static Retained<VideoPlayer> Create() { return Retained<VideoPlayer>::Adopt(new VideoPlayer()); }

    static bool CanPlayToTexture(const std::string& url);
    // True when the video and the screen have the same aspect ratio.
    static bool CheckScalingModeAspectFill(geom::Size videoSize, geom::Size screenSize);
    // The process-wide audio route change mark (set by every player, never cleared).
    static bool AudioRouteChanged();
    static void ResetAudioRouteChangedForTests();

    bool LoadVideo(const std::string& url);
    bool PlayToView(VideoPlayerView* view);
    bool PlayToTexture();
    bool PlayVideoPlayer();
    bool PlayWithPrepareBlock(const std::function<bool()>& prepare);

    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    void SeekTo(float seconds);
    void SeekToTimestamp(CMTime time);
    int64_t CurFrameTexture();
    bool SetAudioVolume(float volume);

    bool ReadyToPlay() const { return m_PlayerReady; }
    geom::Size VideoSize() const { return m_VideoSize; }
    CMTime Duration() const { return m_Duration; }
    float DurationSeconds() const;
    AVPlayer* GetPlayer() const { return m_Player.Get(); }
    VideoPlayerDelegate* GetDelegate() const { return m_Delegate; }
    void SetDelegate(VideoPlayerDelegate* delegate) { m_Delegate = delegate; }
    AVAssetReader* GetReader() const { return m_Reader.Get(); }
    int32_t GetSamplesReadForTests() const { return m_SamplesRead; }

    void UnloadPlayer();
    void CleanupPlayer();
    void CleanupAssetReader();
    void CleanupCVTextureCache();

    void ReportError(const VideoPlayerError& error, const char* category);
    void ReportErrorWithString(const char* text, const char* category);

    void PlayerItemDidReachEnd();
    void AudioRouteChangedNotice();
    void PrepareAsset(AVURLAsset* asset, const std::vector<std::string>& keys);
    bool PrepareReader();

private:
    VideoPlayer() = default;
    ~VideoPlayer() override;
    void ObserveStatus(AVPlayerItem* item, AVPlayerItem::Status status);
    void ObserveCurrentItem(bool hasItem);
    void BecomeReady();
    void OnMain(std::function<void(VideoPlayer&)> block);

    VideoPlayerDelegate* m_Delegate = nullptr;
    Retained<AVPlayerItem> m_PlayerItem;
    Retained<AVPlayer> m_Player;
    Retained<AVAssetReader> m_Reader;
    Retained<AVAssetReaderTrackOutput> m_VideoOut;
    Retained<CMSampleBuffer> m_CMSampleBuffer;
    CMVideoSampling m_VideoSampling;
    CMTime m_Duration = kCMTimeZero;
    CMTime m_CurTime = kCMTimeZero;
    CMTime m_CurFrameTimestamp = kCMTimeZero;
    CMTime m_LastFrameTimestamp = kCMTimeZero;
    geom::Size m_VideoSize;
    bool m_PlayerReady = false;
    bool m_AssetReady = false;
    bool m_ItemReady = false;
    int32_t m_SamplesRead = 0;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
