/*
 * Loads a clip asynchronously, plays it through an AVPlayer and, for texture output, decodes the
 * same file a second time with an asset reader that follows the player's clock. LoadVideo leads to
 * PrepareAsset on the main thread; the item's status and the player's current item are then
 * observed, and once both have reported, BecomeReady opens the play calls. PlayToTexture sets up
 * the reader before playback starts, and CurFrameTexture is then called repeatedly to fetch the
 * picture. Media callbacks hold a plain pointer to the player, so observers are removed before the
 * objects they watch are let go.
 */
#include "shell/video/VideoPlayer.h"

#include <cmath>

#include "apple/NotificationCenter.h"
#include "apple/RunLoop.h"
#include "apple/media/MediaQueues.h"
#include "core/logging/Log.h"

namespace
{
// Atomic because the route notice sets it directly from the notification callback, without passing
// through OnMain, while CurFrameTexture reads it.
std::atomic<bool> gAudioRouteChanged{false};

void PrintError(const char* category, const char* text)
{
    PrintConsole(kVideoPlayerErrorFormat, category, text);
}
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    Retained<AVURLAsset> asset = AVURLAsset::Create(url, false);
    return asset && asset->IsFileURL() && asset->GetScheme() == "file";
}

bool VideoPlayer::CheckScalingModeAspectFill(geom::Size video, geom::Size screen)
{
    // These three sizes are divisors below.
    if (video.height == 0 || screen.height == 0 || screen.width == 0)
        return false;
    // q is the ratio of the two aspect ratios, and scaling by it must leave the rounded-up video
    // size unchanged. 1920x1080 on 1280x720 gives q = 1 and true; on 1024x768 q is about 1.33, the
    // width becomes 2560 and the answer is false.
    double q = (video.width / video.height) / (screen.width / screen.height);
    float w = std::ceil(float(video.width * q));
    float h = std::ceil(float(video.height * q));
    return float(video.width) == w && float(video.height) == h;
}

bool VideoPlayer::AudioRouteChanged()
{
    return gAudioRouteChanged.load();
}

void VideoPlayer::ResetAudioRouteChangedForTests()
{
    gAudioRouteChanged.store(false);
}

VideoPlayer::~VideoPlayer()
{
    UnloadPlayer();
}

// Queues the block for the main thread without keeping the player alive. The weak reference to
// m_Alive expires with the player, so a block that arrives later is dropped before it touches the
// stale pointer.
void VideoPlayer::OnMain(std::function<void(VideoPlayer&)> block)
{
    std::weak_ptr<bool> alive = m_Alive;
    RunLoop::GetMain().DispatchAsync([this, alive, block] {
        if (alive.lock())
            block(*this);
    });
}

// True means only that loading has begun; readiness or failure reaches the delegate later.
bool VideoPlayer::LoadVideo(const std::string& url)
{
    Retained<AVURLAsset> asset = AVURLAsset::Create(url, false);
    if (!asset)
        return false;
    std::vector<std::string> keys{"tracks", "playable"};
    std::weak_ptr<bool> alive = m_Alive;
    // The callback retains the asset, so it outlives this call, but holds the player weakly. The
    // inner dispatch brings PrepareAsset to the main thread, where the player's state may be
    // changed.
    asset->LoadValuesAsynchronously(keys, [this, alive, asset, keys] {
        RunLoop::GetMain().DispatchAsync([this, alive, asset, keys] {
            if (alive.lock())
                PrepareAsset(asset.Get(), keys);
        });
    });
    return true;
}

void VideoPlayer::PrepareAsset(AVURLAsset* asset, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
    {
        std::string error;
        // Only a failed key ends the load here; whether the clip can be played is asked separately
        // below.
        if (asset->StatusOfValueForKey(key, &error) == AVKeyValueStatusFailed)
        {
            ReportError(VideoPlayerError{error, std::string()}, "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        ReportErrorWithString(kVideoItemCannotBePlayed, "prepareAsset");
        return;
    }
    if (m_PlayerItem)
    {
        m_PlayerItem->RemoveStatusObserver(this);
        std::lock_guard<std::recursive_mutex> delivery(GetMediaDeliveryMutex());
        NotificationCenter::GetDefault().RemoveObserver(this, AVPlayerItemDidPlayToEndTimeNotification);
        m_PlayerItem = nullptr;
        // The new item is not ready yet: its own readiness makes the player ready again and
        // tells the delegate once, with the new clip's size and duration.
        m_AssetReady = false;
        // m_ItemReady keeps its value, so after a reload the new item's status alone can complete
        // readiness.
        m_PlayerReady = false;
    }
    m_PlayerItem = AVPlayerItem::Create(asset);
    // The callbacks keep this pointer just to compare identities; it is not dereferenced through
    // them, so it may outlast the item.
    AVPlayerItem* item = m_PlayerItem.Get();
    m_PlayerItem->AddStatusObserver(this, [this, item](AVPlayerItem::Status status) { ObserveStatus(item, status); }, true);
    NotificationCenter::GetDefault().AddObserver(this, AVPlayerItemDidPlayToEndTimeNotification, [this, item](const Notification& n) {
        if (n.object == item)
            OnMain([](VideoPlayer& player) { player.PlayerItemDidReachEnd(); });
    });
    // The player and its observers are made once and reused by later loads, which only exchange
    // the item.
    if (!m_Player)
    {
        m_Player = AVPlayer::Create(nullptr);
        m_Player->AddCurrentItemObserver(this, [this](bool hasItem) { ObserveCurrentItem(hasItem); }, true);
        m_Player->SetAllowsExternalPlayback(false);
        AVAudioSession::SharedInstance().SetActive(true);
        NotificationCenter::GetDefault().AddObserver(this, AVAudioSessionRouteChangeNotification,
                                                     [this](const Notification&) { AudioRouteChangedNotice(); });
    }
    if (m_Player->GetCurrentItem() == m_PlayerItem.Get())
        m_Player->SeekToTime(kCMTimeZero);
    else
        m_Player->ReplaceCurrentItem(m_PlayerItem.Get());
}

void VideoPlayer::ObserveCurrentItem(bool hasItem)
{
    // Observations arrive off the main thread; the player's state lives on it.
    OnMain([hasItem](VideoPlayer& player) {
        if (!hasItem)
            return;
        player.m_ItemReady = true;
        if (player.m_AssetReady)
            player.BecomeReady();
    });
}

// Supplies the asset half of readiness, as ObserveCurrentItem supplies the item half. Each sets
// its own flag and then checks the other's, so the two may arrive in either order.
void VideoPlayer::ObserveStatus(AVPlayerItem* item, AVPlayerItem::Status status)
{
    OnMain([item, status](VideoPlayer& player) {
        // A status of an item a later load replaced is not the current clip's.
        if (!player.m_PlayerItem || player.m_PlayerItem.Get() != item)
            return;
        if (status == AVPlayerItem::kStatusReadyToPlay)
        {
            std::vector<AVAssetTrack> video = player.m_PlayerItem->GetAsset()->GetTracksWithMediaType(MediaKind::kVideo);
            if (!video.empty())
                player.m_VideoSize = geom::Size{double(video[0].info.width), double(video[0].info.height)};
            player.m_Duration = player.m_PlayerItem->GetDuration();
            player.m_AssetReady = true;
            if (player.m_ItemReady)
                player.BecomeReady();
        }
        else if (status == AVPlayerItem::kStatusFailed)
            player.ReportError(VideoPlayerError{player.m_PlayerItem->GetErrorDescription(), std::string()}, "prepareAsset");
    });
}

void VideoPlayer::BecomeReady()
{
    // Both observers can get here for the same clip; this test keeps the delegate from being told
    // twice.
    if (m_PlayerReady)
        return;
    m_PlayerReady = true;
    if (m_Delegate != nullptr)
        m_Delegate->OnPlayerReady();
}

// Common path of the play calls: the prepare step runs only on a ready player, and its failure
// leaves playback unstarted. An empty function counts as success.
bool VideoPlayer::PlayWithPrepareBlock(const std::function<bool()>& prepare)
{
    if (!m_PlayerReady || (prepare && !prepare()))
        return false;
    // Zero timestamps let CurFrameTexture start reading from the clip's first samples.
    m_CurFrameTimestamp = m_LastFrameTimestamp = kCMTimeZero;
    m_Player->Play();
    return true;
}

bool VideoPlayer::PlayToView(VideoPlayerView* view)
{
    return PlayWithPrepareBlock([this, view] {
        view->SetPlayer(m_Player.Get());
        return true;
    });
}

bool VideoPlayer::PlayToTexture()
{
    return PlayWithPrepareBlock([this] { return PrepareReader(); });
}

bool VideoPlayer::PlayVideoPlayer()
{
    return PlayWithPrepareBlock(nullptr);
}

// Builds a fresh reader for each texture playback, since a reader runs forward once over its time
// range. The output must be added before StartReading, as a reader accepts none afterwards.
bool VideoPlayer::PrepareReader()
{
    if (!m_PlayerReady)
        return false;
    CleanupAssetReader();
    AVURLAsset* asset = m_PlayerItem->GetAsset();
    if (!asset->IsFileURL())
    {
        ReportErrorWithString(kVideoNonFileURL, "prepareReader");
        return false;
    }
    std::string error;
    m_Reader = AVAssetReader::Create(asset, &error);
    // A reader that could not be made does not return here; the check before AddOutput ends the
    // call.
    if (!m_Reader)
        ReportError(VideoPlayerError{error, std::string()}, "prepareReader");
    if (m_Reader)
        m_Reader->SetTimeRange(CMTimeRange{kCMTimeZero, m_Duration});
    std::vector<AVAssetTrack> video = asset->GetTracksWithMediaType(MediaKind::kVideo);
    if (!video.empty())
    {
        m_VideoOut = AVAssetReaderTrackOutput::Create(video[0], kCVPixelFormatType_32BGRA);
        // Without copying, the output may hand out buffers it shares, so the samples must be
        // treated as read-only.
        if (m_VideoOut)
            m_VideoOut->SetAlwaysCopiesSampleData(false);
    }
    if (!m_Reader || !m_Reader->CanAddOutput(m_VideoOut.Get()))
    {
        ReportErrorWithString(kVideoCanAddOutputFailed, "prepareReader");
        return false;
    }
    m_Reader->AddOutput(m_VideoOut.Get());
    if (!m_Reader->StartReading())
    {
        ReportError(VideoPlayerError{m_Reader->GetError(), std::string()}, "prepareReader");
        return false;
    }
    // Drops the sample and textures of the previous playback before sampling is set up again.
    CleanupCVTextureCache();
    m_VideoSampling.Initialize();
    return true;
}

bool VideoPlayer::IsPlaying() const
{
    // Readiness is tested first because m_Player is null until the first clip is prepared.
    return m_PlayerReady && m_Player->GetRate() != 0;
}

void VideoPlayer::Pause()
{
    if (m_PlayerReady && m_Player->GetRate() != 0)
        m_Player->Pause();
}

void VideoPlayer::Resume()
{
    if (m_PlayerReady && m_Player->GetRate() == 0)
        m_Player->Play();
}

void VideoPlayer::Rewind()
{
    SeekToTimestamp(kCMTimeZero);
}

void VideoPlayer::SeekTo(float seconds)
{
    // A timescale of 1 holds whole seconds, so the fraction in 2.5 is not kept.
    SeekToTimestamp(CMTimeMakeWithSeconds(seconds, 1));
}

void VideoPlayer::SeekToTimestamp(CMTime time)
{
    if (m_Player)
        m_Player->SeekToTime(time);
    // With both timestamps at the target, a forward seek from 2 s to 5 s makes CurFrameTexture
    // read past the samples up to 5 s and convert the first one after it.
    m_LastFrameTimestamp = m_CurFrameTimestamp = time;
}

// Returns the texture for the player's current time, converting a new sample only when the clock
// has passed the one held. Until then the last texture is returned again; 0 means no reader, or no
// further sample.
int64_t VideoPlayer::CurFrameTexture()
{
    if (!m_Reader)
        return 0;
    int64_t texture = m_VideoSampling.LastSampledTexture();
    CMTime now = m_Player ? m_Player->GetCurrentTime() : kCMTimeZero;
    // Once a route change has been marked, a player standing at rate 0 is started again here.
    if (gAudioRouteChanged.load() && m_Player && m_Player->GetRate() == 0)
        m_Player->SetRate(1.0f);
    if (CMTimeEqual(now, m_CurTime) || m_Reader->GetStatus() != AVAssetReader::kStatusReading)
        return texture;
    m_CurTime = now;
    // Reads until a sample lies after the current time, passing over those that are late. With
    // samples at 0, 0.033 and 0.067 s and a clock of 0.05 s, it reads all three and stops at
    // 0.067; at 0.06 s it reads nothing.
    while (m_Reader->GetStatus() == AVAssetReader::kStatusReading && CMTimeCompare(m_CurFrameTimestamp, m_CurTime) <= 0)
    {
        // The old sample is released before the next is requested, so two are not held at once.
        m_CMSampleBuffer = nullptr;
        m_CMSampleBuffer = m_VideoOut->CopyNextSampleBuffer();
        if (!m_CMSampleBuffer)
        {
            CleanupCVTextureCache();
            return 0;
        }
        m_SamplesRead++;
        m_CurFrameTimestamp = m_CMSampleBuffer->GetPresentationTimeStamp();
    }
    // The held sample is no newer than the one already converted.
    if (CMTimeCompare(m_LastFrameTimestamp, m_CurFrameTimestamp) >= 0)
        return texture;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    int32_t width = 0, height = 0;
    texture = m_VideoSampling.SampleBuffer(m_CMSampleBuffer.Get(), &width, &height);
    // The decoded frame's size replaces the one taken from the track.
    m_VideoSize = geom::Size{double(width), double(height)};
    return texture;
}

// Sets the volume through a new audio mix with one entry per audio track, effective from time
// zero. A clip without audio gets an empty mix and still answers true.
bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    std::vector<Retained<AVMutableAudioMixInputParameters>> inputs;
    for (const AVAssetTrack& track : m_PlayerItem->GetAsset()->GetTracksWithMediaType(MediaKind::kAudio))
    {
        Retained<AVMutableAudioMixInputParameters> input = AVMutableAudioMixInputParameters::Create(0);
        input->SetVolumeAtTime(volume, kCMTimeZero);
        input->SetTrackID(track.info.trackID);
        inputs.push_back(std::move(input));
    }
    m_PlayerItem->SetAudioMix(AVMutableAudioMix::Create(std::move(inputs)));
    return true;
}

float VideoPlayer::DurationSeconds() const
{
    return CMTimeIsValid(m_Duration) ? float(CMTimeGetSeconds(m_Duration)) : 0.0f;
}

// The delegate receives a pointer to the caller's error, often a temporary, so it must copy
// whatever it keeps beyond the call.
void VideoPlayer::ReportError(const VideoPlayerError& error, const char* category)
{
    PrintError(category, error.localizedDescription.c_str());
    if (!error.localizedFailureReason.empty())
        PrintConsole("%s\n", error.localizedFailureReason.c_str());
    if (m_Delegate != nullptr)
        m_Delegate->OnPlayerError(&error);
}

void VideoPlayer::ReportErrorWithString(const char* text, const char* category)
{
    PrintError(category, text);
    if (m_Delegate != nullptr)
        m_Delegate->OnPlayerError(nullptr);
}

void VideoPlayer::PlayerItemDidReachEnd()
{
    if (m_Delegate != nullptr)
        m_Delegate->OnPlayerDidFinishPlayingVideo();
}

void VideoPlayer::AudioRouteChangedNotice()
{
    // Runs on whichever thread delivers the notice, so it touches nothing but the atomic mark.
    gAudioRouteChanged.store(true);
}

void VideoPlayer::CleanupCVTextureCache()
{
    m_CMSampleBuffer = nullptr;
    m_VideoSampling.Uninitialize();
}

void VideoPlayer::CleanupAssetReader()
{
    // Reading is cancelled before the reader and its output are released.
    if (m_Reader)
        m_Reader->CancelReading();
    m_Reader = nullptr;
    m_VideoOut = nullptr;
}

// Takes the observers off before the player and item are released, because their callbacks point
// to this object.
void VideoPlayer::CleanupPlayer()
{
    if (m_Player)
    {
        {
            std::lock_guard<std::recursive_mutex> delivery(GetMediaDeliveryMutex());
            NotificationCenter::GetDefault().RemoveObserver(this, AVAudioSessionRouteChangeNotification);
        }
        if (m_PlayerItem)
            m_PlayerItem->RemoveStatusObserver(this);
        m_Player->RemoveCurrentItemObserver(this);
        m_Player->Pause();
        m_Player = nullptr;
    }
    if (m_PlayerItem)
    {
        {
            std::lock_guard<std::recursive_mutex> delivery(GetMediaDeliveryMutex());
            NotificationCenter::GetDefault().RemoveObserver(this, AVPlayerItemDidPlayToEndTimeNotification);
        }
        m_PlayerItem->RemoveStatusObserver(this);
        m_PlayerItem = nullptr;
    }
}

// Returns to the state before loading, keeping the delegate, so another LoadVideo can follow.
// Clearing the ready flags makes the play calls answer false until then.
void VideoPlayer::UnloadPlayer()
{
    CleanupCVTextureCache();
    CleanupAssetReader();
    CleanupPlayer();
    m_VideoSize = geom::Size();
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = kCMTimeZero;
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}
