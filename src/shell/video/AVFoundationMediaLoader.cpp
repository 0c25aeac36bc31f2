/*
 * Opens one clip, plays it through a composition and reports to the engine through callbacks. An
 * open starts an asynchronous key load whose completion hops to the main queue and runs Prepare,
 * which builds composition, item and player. Two observations then have to come in, in either
 * order, before ConfigureOutput attaches the video output, marks the loader ready and honours an
 * earlier Play. Clip time and item time differ by m_CompositionRateMultiplier, because high rates
 * are reached by shortening the composition. StopOutput has to run before Close, while the item
 * and its audio taps can still be reached.
 */
#include "shell/video/AVFoundationMediaLoader.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "apple/NotificationCenter.h"
#include "apple/ObjectFormat.h"
#include "apple/RunLoop.h"
#include "apple/media/MediaQueues.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/text/StringUtilities.h"
#include "files/vfs/DirectoryUtility.h"
#include "shell/video/AVFoundationVideoPlayback.h"
#include "shell/video/VideoBufferPool.h"
#include "shell/video/VideoAudioTap.h"
#include "shell/video/VideoDataProvider.h"

namespace
{
// Tracks may be loaded again this many times after the first failure, so the fifth failure in a
// row is reported.
constexpr int32_t kMaxTracksReloads = 4;
// Bounds for ChunkSizeFor, in bytes: 128 KiB to 16 MiB.
constexpr uint64_t kMinChunk = 131072;
constexpr uint64_t kMaxChunk = 16777216;
// Used while m_ReadChunkSize is still 0, which is before the tracks have been read: 4 MiB a read
// and 8 MiB a request, so two full reads.
constexpr uint64_t kDefaultChunk = 4194304;
constexpr uint64_t kDefaultLimit = 8388608;

bool IsWebScheme(const std::string& scheme)
{
    return EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https");
}

// Returns the text before "://" unchanged in case, or an empty string when there is no such
// separator, as with a plain path.
std::string SchemeOf(const std::string& url)
{
    size_t colon = url.find("://");
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

// The static is set once, by whichever thread calls first. That call has to come from the main
// thread, or ReportError would run its callback on the wrong one.
bool IsMainThread()
{
    static const std::thread::id main = std::this_thread::get_id();
    return std::this_thread::get_id() == main;
}
}

// Multiplying the time scale keeps the value exact: 3000/600 (5 s) divided by 2 becomes 3000/1200
// (2.5 s). The product is formed in 64 bits so that a large scale cannot overflow before it is
// compared with INT32_MAX.
CMTime CMTimeDivide(CMTime time, int32_t factor)
{
    CMTime result = time;
    int64_t scaled = int64_t(time.timescale) * factor;
    if (CMTimeIsValid(time) && factor > 0 && scaled <= INT32_MAX)
    {
        result.timescale = int32_t(scaled);
        return result;
    }
    // Here the value is divided and the time scale kept, so the remainder is lost: 7/600 divided
    // by 2 gives 3/600 if the scale cannot be doubled. Factor 0 gives the value 0 instead of a
    // division by zero.
    if (factor == 0)
        result.value = 0;
    else if (factor == -1)
        result.value = -time.value;
    else
        result.value = time.value / factor;
    return result;
}

Retained<AVFoundationMediaLoader> AVFoundationMediaLoader::InitWithPlayerPriv(PlayerPriv* priv, bool hasSplitAlpha)
{
    IsMainThread(); // the first call names the main thread
    Retained<AVFoundationMediaLoader> loader = Retained<AVFoundationMediaLoader>::Adopt(new AVFoundationMediaLoader());
    loader->m_PlayerPriv.store(priv);
    loader->m_HasSplitAlpha = hasSplitAlpha;
    loader->m_PendingSeekTime = kCMTimeInvalid;
    return loader;
}

AVFoundationMediaLoader::~AVFoundationMediaLoader()
{
    Close();
}

// The block runs later, when the loader may be gone. The weak pointer has to be tested before
// IsTerminated, since that reads a member; the short-circuit && keeps this order.
void AVFoundationMediaLoader::DispatchToMain(std::function<void(AVFoundationMediaLoader&)> block)
{
    std::weak_ptr<bool> alive = m_Alive;
    RunLoop::GetMain().DispatchAsync([this, alive, block] {
        if (alive.lock() && !IsTerminated())
            block(*this);
    });
}

// ---- opening

bool AVFoundationMediaLoader::OpenWithURL(const core::string& url)
{
    if (url.empty())
        return false;
    std::string text(url.c_str(), url.size());
    // Done before the scheme is looked at, so that "http:\\host" is recognised as a web address
    // after the change.
    if (text.find('\\') != std::string::npos)
    {
        std::string message = std::string(kVideoBackslashWarning) + "\n" + text + "\n";
        LogMessage(message.c_str(), 0, "", __LINE__, kLogWarning);
        for (char& c : text)
        {
            if (c == '\\')
                c = '/';
        }
    }
    if (IsWebScheme(SchemeOf(text)))
        return Open(text);
    if (text.size() >= 7)
    {
        std::string head = text.substr(0, 7);
        for (char& c : head)
            c = ToLowerAscii(c);
        if (head == "file://")
            text = text.substr(7);
    }
    PathString absolute = PathToAbsolute(PathString(text));
    return Open("file://" + AddPercentEscapes(std::string(absolute.c_str(), absolute.size())));
}

// Serves a byte range of a file through the loader's own scheme. The platform cannot load that
// scheme itself, so it asks the resource-loader delegate, which reads from m_DataProvider. Fails
// without touching anything when a provider already exists or the path is empty.
bool AVFoundationMediaLoader::OpenWithFile(const core::string& path, uint64_t offset, uint64_t size)
{
    if (m_DataProvider != nullptr || path.empty())
        return false;
    m_DataProvider = TOLVA_NEW(VideoDataFileProvider, kMemVideo)();
    bool opened = m_DataProvider->Init(path.c_str(), offset, size);
    if (opened)
        opened = Open(AddPercentEscapes(std::string(kVideoScheme) + "://" + std::string(path.c_str(), path.size())));
    if (!opened)
    {
        // Close clears the status: the failure is recorded after it, so the engine sees it.
        Close();
        m_Status = 2;
    }
    return opened;
}

// Starts loading and returns before anything is known about the clip; true means only that the
// load is under way. It refuses while an asset is held, so a reload has to drop m_Asset first.
bool AVFoundationMediaLoader::Open(const std::string& url)
{
    if (m_Asset)
        return false;
    m_Asset = AVURLAsset::Create(url, true);
    if (!m_Asset)
    {
        // Close also clears the callbacks, so this failure reaches the caller through the return
        // value and m_Status, not through the error callback.
        Close();
        m_Status = 2;
        return false;
    }
    if (m_DataProvider != nullptr)
        m_Asset->GetResourceLoader().SetDelegate(this, &GetGlobalDispatchQueue(DispatchQueuePriority::kHigh));
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_ReadChunkSize = 0;
    m_TrackWidth = m_TrackHeight = 0;
    m_Duration = 0;
    m_FrameRate = 0;
    m_SourceHasAlpha = false;
    m_Initialized = true;
    // For web clips the duration is not among the awaited keys, so Prepare does not check that it
    // has loaded.
    m_LoadingKeys = IsWebScheme(m_Asset->GetScheme()) ? std::vector<std::string>{"tracks", "playable"}
                                                      : std::vector<std::string>{"tracks", "playable", "duration"};
    Retained<AVURLAsset> asset = m_Asset;
    std::vector<std::string> keys = m_LoadingKeys;
    // The completion may come on another thread, so it only passes the work on to the main queue.
    // The captured asset stays alive until then and lets Prepare recognise a load that has been
    // overtaken.
    asset->LoadValuesAsynchronously(keys, [this, alive = std::weak_ptr<bool>(m_Alive), asset, keys] {
        std::weak_ptr<bool> token = alive;
        RunLoop::GetMain().DispatchAsync([this, token, asset, keys] {
            if (token.lock() && !IsTerminated())
                Prepare(asset.Get(), keys);
        });
    });
    return true;
}

// Runs on the main queue when the key load has ended, whether it succeeded or not. The first key
// that is not loaded ends the preparation, with a reload if it is "tracks" and attempts remain,
// otherwise with status 2 and an error.
void AVFoundationMediaLoader::Prepare(AVURLAsset* asset, const std::vector<std::string>& keys)
{
    // A load of an asset that was replaced or closed meanwhile has nothing left to prepare.
    if (asset == nullptr || asset != m_Asset.Get())
        return;
    std::string url = asset->GetURL();
    for (const std::string& key : keys)
    {
        if (asset->StatusOfValueForKey(key, nullptr) == AVKeyValueStatusLoaded)
            continue;
        if (key == "tracks" && ++m_FailedLoadTracksAttempts <= kMaxTracksReloads)
        {
            // Open refuses while an asset is set. It starts a new load that ends in a new call of
            // Prepare, so this one has to return. The counter is not reset in between, which is
            // what bounds the retries.
            m_Asset = nullptr;
            if (Open(url))
                return;
        }
        m_Status = 2;
        ReportError(kVideoLoadFailedPrefix + ("\"" + url + "\""));
        return;
    }
    m_FailedLoadTracksAttempts = 0;
    if (!asset->IsPlayable())
        WarningString(kVideoNotPlayableWarning);

    CMTime duration = asset->GetDuration();
    // The player gets a composition holding the whole asset, not the asset itself, because a
    // composition's time range can be rescaled later by SetEffectivePlayerRate.
    m_Composition = AVMutableComposition::Create();
    CMTimeRange whole{kCMTimeZero, duration};
    m_Composition->InsertTimeRange(whole, asset, kCMTimeZero);
    m_Composition->ScaleTimeRange(whole, CMTimeDivide(duration, 2));

    m_PlayerItem = AVPlayerItem::Create(m_Composition.Get());
    if (!m_PlayerItem)
    {
        ReportError(FormatObjects(kVideoItemFailedFormat, {url}));
        return;
    }
    m_PlayerItem->SetAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmTimeDomain);
    m_PlayerItem->AddStatusObserver(this, [this](AVPlayerItem::Status status) { ObserveItemStatus(status); }, true);
    // The pointer is only compared with the notice's object, to pass over notices about other
    // items, so the handlers do not need to keep the item alive.
    AVPlayerItem* item = m_PlayerItem.Get();
    NotificationCenter::GetDefault().AddObserver(this, AVPlayerItemDidPlayToEndTimeNotification, [this, item](const Notification& n) {
        if (n.object == item)
            PlayerReachedEnd();
    });
    NotificationCenter::GetDefault().AddObserver(this, AVPlayerItemPlaybackStalledNotification, [this, item](const Notification& n) {
        if (n.object == item)
            HandleStallNotification();
    });

    m_Player = AVPlayer::Create(m_PlayerItem.Get());
    if (!m_Player)
    {
        ReportError(FormatObjects(kVideoPlayerFailedFormat, {url}));
        return;
    }
    m_Player->AddCurrentItemObserver(this, [this](bool hasItem) { ObserveCurrentItem(hasItem); }, true);
    m_Player->ReplaceCurrentItem(m_PlayerItem.Get());
}

// Divides the rate by the frame rate and rounds to the nearer power of two, a tie going up, then
// clamps. For 5000000 at 25 frames the quotient is 200000, which lies 68928 above 131072 and 62144
// below 262144, so the result is 262144. An unknown frame rate of 0 gives the minimum.
uint64_t AVFoundationMediaLoader::ChunkSizeFor(double estimatedDataRate, double frameRate)
{
    double perFrame = frameRate > 0 ? estimatedDataRate / frameRate : 0;
    uint32_t bytes = perFrame >= 4294967295.0 ? UINT32_MAX : (perFrame > 0 ? uint32_t(perFrame) : 0);
    uint64_t chunk = 1;
    // __builtin_clz is undefined for 0, so 0 and 1 skip the rounding. The shifts are 64 bits wide
    // because the upper power can be 2^32.
    if (bytes > 1)
    {
        uint64_t lower = uint64_t(1) << (31 - __builtin_clz(bytes));
        uint64_t upper = lower << 1;
        chunk = (bytes - lower < upper - bytes) ? lower : upper;
    }
    return std::clamp<uint64_t>(chunk, kMinChunk, kMaxChunk);
}

// On the first ready status it copies the first video track's properties into members.
// m_AssetTracksReady is stored last, since the size, rate and duration getters use it as the sign
// that those values are filled in.
void AVFoundationMediaLoader::ObserveItemStatus(AVPlayerItem::Status status)
{
    bool readyBefore = m_PlayerItemReady.load() && m_AssetTracksReady.load();
    std::string url = m_Asset ? m_Asset->GetURL() : std::string();
    if (status == AVPlayerItem::kStatusFailed)
        ReportError(FormatObjects(kVideoDecodingErrorFormat, {url, m_PlayerItem ? m_PlayerItem->GetErrorDescription() : std::string()}));
    else if (status == AVPlayerItem::kStatusReadyToPlay && !m_AssetTracksReady.load())
    {
        std::vector<AVAssetTrack> video = m_Asset->GetTracksWithMediaType(MediaKind::kVideo);
        if (video.empty())
            ReportError(FormatObjects(kVideoNoTracksFormat, {url}));
        else
        {
            const MediaTrackInfo& track = video[0].info;
            m_TrackWidth = track.width;
            m_TrackHeight = track.height;
            m_TimeScale = track.naturalTimeScale;
            m_Duration = track.duration;
            m_FrameRate = track.nominalFrameRate;
            m_SourceHasAlpha = track.hasAlpha;
            m_ReadChunkSize = ChunkSizeFor(track.estimatedDataRate, m_FrameRate);
            m_CompositionRateMultiplier = 1;
            CMTime duration = m_Asset->GetDuration();
            m_Composition->ScaleTimeRange(CMTimeRange{kCMTimeZero, duration}, CMTimeDivide(duration, 1));
            m_PlayerItem->SetAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmTimeDomain);
            m_AssetTracksReady.store(true);
        }
    }
    // This and ObserveCurrentItem each compare the pair of flags before and after their own
    // change, so the one that completes the pair asks for the output.
    if (!readyBefore && m_PlayerItemReady.load() && m_AssetTracksReady.load())
        DispatchToMain([](AVFoundationMediaLoader& loader) { loader.ConfigureOutput(); });
}

void AVFoundationMediaLoader::ObserveCurrentItem(bool hasItem)
{
    bool readyBefore = m_PlayerItemReady.load() && m_AssetTracksReady.load();
    if (hasItem)
        m_PlayerItemReady.store(true);
    if (!readyBefore && m_PlayerItemReady.load() && m_AssetTracksReady.load())
        DispatchToMain([](AVFoundationMediaLoader& loader) { loader.ConfigureOutput(); });
}

void AVFoundationMediaLoader::ConfigureOutput()
{
    // A second request finds the output in place and does nothing, so the ready callback is not
    // repeated for the same item.
    if (m_VideoOutput || !m_PlayerItem)
        return;
    AVPlayerItemVideoOutput::Attributes attributes;
    attributes.pixelFormat = kCVPixelFormatType_32BGRA;
    attributes.openGLESCompatible = true;
    attributes.metalCompatible = true;
    m_VideoOutput = AVPlayerItemVideoOutput::Create(attributes);
    if (!m_VideoOutput)
    {
        ReportError(kVideoOutputFailedMessage);
        return;
    }
    m_PlayerItem->AddOutput(m_VideoOutput.Get());
    ConfigureAudioOutput();
    // Enables the first video track and disables further ones; tracks that are not video keep
    // their state.
    bool first = true;
    std::vector<AVPlayerItemTrack> tracks = m_PlayerItem->GetTracks();
    for (size_t i = 0; i < tracks.size(); i++)
    {
        if (!tracks[i].assetTrack.IsVideo())
            continue;
        m_PlayerItem->SetTrackEnabled(i, first);
        first = false;
    }
    // Set before the callback, so that code called from it already finds IsReady true. A Play that
    // came too early left m_ShouldStartPlaying set and is carried out after the callback.
    m_PlayerReady = true;
    if (m_ReadyCallback != nullptr)
        m_ReadyCallback(m_ReadyCallbackTarget);
    if (m_ShouldStartPlaying)
        Play();
}

// ---- closing

void AVFoundationMediaLoader::StopOutput()
{
    m_PlayerPriv.store(nullptr, std::memory_order_release);
    if (!m_PlayerItem)
        return;
    if (Retained<AVMutableAudioMix> mix = m_PlayerItem->GetAudioMix())
    {
        for (const auto& input : mix->GetInputParameters())
            MarkVideoTapTerminated(input->GetAudioTapProcessor());
    }
}

// Detaches observers and outputs while the objects still exist, then releases them and resets the
// state so that the loader can be opened again. The playback rate and the split-alpha setting
// survive. The callbacks do not and have to be set again. It may be called repeatedly, since each
// step checks for its object.
void AVFoundationMediaLoader::Close()
{
    if (m_Player)
        m_Player->Pause();
    if (m_PlayerItem)
        m_PlayerItem->RemoveStatusObserver(this);
    if (m_Player)
        m_Player->RemoveCurrentItemObserver(this);
    {
        // Removal cannot overlap work done under the delivery mutex. The mutex is recursive, so a
        // thread that already holds it can still call Close.
        std::lock_guard<std::recursive_mutex> delivery(GetMediaDeliveryMutex());
        NotificationCenter::GetDefault().RemoveObserver(this);
    }
    if (m_Asset)
        m_Asset->GetResourceLoader().SetDelegate(nullptr, nullptr);
    if (m_PlayerItem && m_VideoOutput)
        m_PlayerItem->RemoveOutput(m_VideoOutput.Get());
    if (m_Player)
        m_Player->ReplaceCurrentItem(nullptr);
    m_AudioTaps.clear();
    m_DirectAudioInfos.clear();
    m_VideoOutput = nullptr;
    m_Asset = nullptr;
    m_PlayerItem = nullptr;
    m_Composition = nullptr;
    m_CompositionRateMultiplier = 0;
    m_PendingSeekTime = kCMTimeInvalid;
    m_ChangingCompositionRateMultiplier = false;
    m_Player = nullptr;
    if (m_DataProvider != nullptr)
    {
        // The provider was built with TOLVA_NEW under kMemVideo, so it is destroyed by hand and
        // its memory returned under the same label.
        m_DataProvider->~VideoDataFileProvider();
        TOLVA_FREE(kMemVideo, m_DataProvider);
        m_DataProvider = nullptr;
    }
    m_TrackWidth = m_TrackHeight = 0;
    m_Duration = 0;
    m_SourceHasAlpha = false;
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_FailedLoadTracksAttempts = 0;
    m_ShouldStartPlaying = false;
    m_Looping = false;
    m_ErrorCallback = nullptr;
    m_ReadyCallback = nullptr;
    m_ReachedEndCallback = nullptr;
    m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = m_ReadyCallbackTarget = m_ReachedEndCallbackTarget = m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
    m_Status = 0;
}

// ---- callbacks and queries

void AVFoundationMediaLoader::SetErrorCallback(ErrorCallback callback, void* target)
{
    m_ErrorCallback = callback;
    m_ErrorCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReadyCallback(TargetCallback callback, void* target)
{
    m_ReadyCallback = callback;
    m_ReadyCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReachedEndCallback(TargetCallback callback, void* target)
{
    m_ReachedEndCallback = callback;
    m_ReachedEndCallbackTarget = target;
}

// On the main thread the callback runs before this returns. From another thread the message is
// copied into a main-queue block, which is dropped if the loader has been terminated by then.
void AVFoundationMediaLoader::ReportError(const std::string& message)
{
    if (IsMainThread())
    {
        if (m_ErrorCallback != nullptr)
            m_ErrorCallback(m_ErrorCallbackTarget, core::string(message));
        return;
    }
    DispatchToMain([message](AVFoundationMediaLoader& loader) {
        if (loader.m_ErrorCallback != nullptr)
            loader.m_ErrorCallback(loader.m_ErrorCallbackTarget, core::string(message));
    });
}

bool AVFoundationMediaLoader::IsPlaying() const
{
    return IsReady() && m_Player->GetRate() != 0 && m_ShouldStartPlaying;
}

uint32_t AVFoundationMediaLoader::GetWidth() const
{
    if (!m_AssetTracksReady.load())
        return 0;
    uint32_t width = uint32_t(m_TrackWidth);
    // With split alpha the picture takes up half of the coded width: a track 1920 wide is reported
    // as 960.
    return m_HasSplitAlpha ? width >> 1 : width;
}

uint32_t AVFoundationMediaLoader::GetHeight() const
{
    return m_AssetTracksReady.load() ? uint32_t(m_TrackHeight) : 0;
}

// Gives 1 for a clip with alpha and 0 without. Split alpha is known from creation, so it answers
// before the tracks are read.
int32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady.load() && m_SourceHasAlpha ? 1 : 0;
}

CMTime AVFoundationMediaLoader::GetCurrentTime() const
{
    if (!IsReady())
        return kCMTimeZero;
    // While the composition is being rescaled, the item's time and the multiplier may not belong
    // together, so the seek target is given instead. Otherwise item time 2.5 s with multiplier 4
    // is clip time 10 s.
    if (m_ChangingCompositionRateMultiplier)
        return m_PendingSeekTime;
    return CMTimeMultiply(m_PlayerItem->GetCurrentTime(), m_CompositionRateMultiplier);
}

bool AVFoundationMediaLoader::CanStep() const
{
    return m_PlayerItem && m_PlayerItem->CanStepForward();
}

void AVFoundationMediaLoader::StepForwards()
{
    if (CanStep())
        m_PlayerItem->StepByCount(1);
}

// ---- transport

void AVFoundationMediaLoader::Play()
{
    if (IsReady())
    {
        // The rate starts at 0, which would mean standing still, so a Play without a chosen rate
        // runs at 1.
        if (m_PlaybackRate == 0)
            m_PlaybackRate = 1;
        SetEffectivePlayerRate(m_PlaybackRate);
    }
    // Set even when the loader is not ready; ConfigureOutput then starts playback.
    m_ShouldStartPlaying = true;
}

void AVFoundationMediaLoader::Pause()
{
    if (m_Player)
        m_Player->Pause();
    m_ShouldStartPlaying = false;
}

void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->Pause();
        // Passing true with a null completion also removes the callback of an earlier seek, so it
        // is not called for this one.
        SeekTo(kCMTimeZero, true, nullptr, nullptr, kCMTimeZero, kCMTimeZero);
    }
    m_ShouldStartPlaying = false;
}

// While stopped or not ready the rate is only stored, and the next Play applies it.
void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    m_PlaybackRate = rate;
    if (IsReady() && m_ShouldStartPlaying)
        SetEffectivePlayerRate(rate);
}

// Splits the wanted rate into a composition shortened n times and a player rate of rate / n. The
// multiplier changes only when the rate leaves the range the present one covers, and not while an
// earlier change is waiting for its seek.
void AVFoundationMediaLoader::SetEffectivePlayerRate(float rate)
{
    if (!m_Player)
        return;
    if (!m_Composition)
    {
        m_Player->SetRate(rate);
        return;
    }
    int32_t m = m_CompositionRateMultiplier;
    float a = std::fabs(rate);
    int32_t n = m;
    // From multiplier 1, rate 2 is not above 2 and stays at n = 1. Rate 3 is: log2 is 1.585, plus
    // 0.5 and floored is 2, so n = 4 and the player runs at 0.75. Back at rate 2, 2 <= 4 / 2 holds
    // and n becomes 2. The max keeps rates below 1, and 0, at n = 1; m >= 2 stops the lower test
    // from firing at multiplier 1.
    if (!m_ChangingCompositionRateMultiplier && ((m >= 2 && a <= float(m / 2)) || a > float(2 * m)))
        n = int32_t(1) << int32_t(std::floor(std::max(std::log2(a), 0.0f) + 0.5f));
    float p = rate / float(n);
    if (n == m && m_Player->GetRate() == p)
        return;
    m_Player->Pause();
    // A seek still pending is where playback should continue, so it takes precedence over the
    // current time. The old multiplier m is used because the item's time is read before the
    // rescale.
    if (!CMTimeIsValid(m_PendingSeekTime))
        m_PendingSeekTime = CMTimeMultiply(m_PlayerItem->GetCurrentTime(), m);
    if (n != m)
    {
        m_CompositionRateMultiplier = n;
        m_ChangingCompositionRateMultiplier = true;
        CMTime duration = m_Asset->GetDuration();
        m_Composition->ScaleTimeRange(CMTimeRange{kCMTimeZero, duration}, CMTimeDivide(duration, n));
        m_PlayerItem->SetAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmTimeDomain);
    }
    // The seek may land up to half a second of clip time off, in item time: at rate 3 and n = 4
    // that is 0.375 s. It is allowed only in the direction of play, so that playback does not jump
    // backwards.
    CMTime tolerance = CMTimeMakeWithSeconds(a * 0.5 / n, GetTimeScale());
    SeekTo(m_PendingSeekTime, false, nullptr, nullptr, rate > 0 ? kCMTimeZero : tolerance, rate < 0 ? kCMTimeZero : tolerance);
    m_Player->SetRate(p);
}

void AVFoundationMediaLoader::SeekTo(CMTime time)
{
    SeekTo(time, false, nullptr, nullptr, kCMTimeZero, kCMTimeZero);
}

void AVFoundationMediaLoader::SeekTo(CMTime time, bool doCallbacks, TargetCallback completion, void* completionTarget,
                                     CMTime toleranceBefore, CMTime toleranceAfter)
{
    if (doCallbacks)
    {
        m_SeekCompletedCallback = completion;
        m_SeekCompletedCallbackTarget = completionTarget;
    }
    // Kept even without a player: the time then serves as the starting point when
    // SetEffectivePlayerRate first runs.
    m_PendingSeekTime = time;
    if (!m_Player)
        return;
    // Callers give clip time and the player wants item time. The multiplier is 0 until the tracks
    // are read, hence the lower bound of 1.
    int32_t factor = std::max(m_CompositionRateMultiplier, 1);
    std::weak_ptr<bool> alive = m_Alive;
    m_Player->SeekToTime(CMTimeDivide(time, factor), toleranceBefore, toleranceAfter, [this, alive, doCallbacks](bool finished) {
        // An interrupted seek leaves the pending time and the rescale flag as they are and calls
        // nobody.
        if (!finished)
            return;
        RunLoop::GetMain().DispatchAsync([this, alive, doCallbacks] {
            if (!alive.lock() || IsTerminated())
                return;
            m_PendingSeekTime = kCMTimeInvalid;
            // The flag is cleared first, because SetEffectivePlayerRate does not choose a new
            // multiplier while it is set. The call picks up a rate that was set during the
            // rescale.
            if (m_ChangingCompositionRateMultiplier)
            {
                m_ChangingCompositionRateMultiplier = false;
                SetEffectivePlayerRate(m_PlaybackRate);
            }
            if (doCallbacks && m_SeekCompletedCallback != nullptr)
                m_SeekCompletedCallback(m_SeekCompletedCallbackTarget);
        });
    });
}

// With looping on, the player takes no action at the end and PlayerReachedEnd seeks back to the
// start. The request has no effect before the loader is ready.
void AVFoundationMediaLoader::SetLoop(bool loop)
{
    if (!IsReady())
        return;
    m_Looping = loop;
    m_Player->SetActionAtItemEnd(loop ? AVPlayer::kActionAtItemEndNone : AVPlayer::kActionAtItemEndPause);
}

void AVFoundationMediaLoader::PlayerReachedEnd()
{
    // The notice arrives on the notification queue; the loop's seek and the engine's callback
    // run on the main thread, in that order.
    if (m_ChangingCompositionRateMultiplier.load())
        return;
    DispatchToMain([](AVFoundationMediaLoader& loader) {
        if (loader.m_Looping)
            loader.SeekTo(kCMTimeZero);
        if (loader.m_ReachedEndCallback != nullptr)
            loader.m_ReachedEndCallback(loader.m_ReachedEndCallbackTarget);
    });
}

// Seeks to the position already reached, with zero tolerance, to get playback moving again.
void AVFoundationMediaLoader::HandleStallNotification()
{
    DispatchToMain([](AVFoundationMediaLoader& loader) {
        CMTime now = loader.GetCurrentTime();
        WarningStringMsg(kVideoStallWarningFormat, CMTimeGetSeconds(now));
        loader.SeekTo(now);
    });
}

Retained<CVPixelBuffer> AVFoundationMediaLoader::CopyPixelBufferForItemTime(CMTime clipTime)
{
    if (!m_VideoOutput)
        return nullptr;
    // The output works in item time, so clip time 10 s with multiplier 4 asks for the frame at 2.5
    // s.
    CMTime itemTime = CMTimeDivide(clipTime, std::max(m_CompositionRateMultiplier, 1));
    if (!m_VideoOutput->HasNewPixelBufferForItemTime(itemTime))
        return nullptr;
    return m_VideoOutput->CopyPixelBufferForItemTime(itemTime, nullptr);
}

// ---- resource loading

bool AVFoundationMediaLoader::ShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader*, AVAssetResourceLoadingRequest* request)
{
    if (SchemeOf(request->GetURL()) != kVideoScheme || m_DataProvider == nullptr)
        return false;
    if (AVAssetResourceLoadingRequest::ContentInformationRequest* info = request->GetContentInformationRequest())
    {
        info->contentType = "public.mpeg-4";
        info->contentLength = int64_t(m_DataProvider->GetSize());
        info->byteRangeAccessSupported = true;
    }
    const AVAssetResourceLoadingRequest::DataRequest* data = request->GetDataRequest();
    if (data == nullptr)
        return true;
    if (data->requestedOffset < 0 || data->requestedLength < 0)
        return false;
    uint64_t requested = uint64_t(data->requestedLength);
    uint64_t remaining = requested;
    uint64_t position = uint64_t(data->requestedOffset);
    if (requested == 0)
    {
        request->FinishLoading();
        return true;
    }
    // Loaded once, so that chunk and limit stay in step if the tracks are read while this request
    // runs. With 262144 the limit is 2097152: a request for 10000000 bytes gets eight full reads
    // and is then finished.
    uint64_t chunkSize = m_ReadChunkSize.load();
    uint64_t chunk = chunkSize != 0 ? chunkSize : kDefaultChunk;
    uint64_t limit = chunkSize != 0 ? 8 * chunkSize : kDefaultLimit;
    do
    {
        uint64_t n = std::min(chunk, remaining);
        void* block = VideoBufferPool::Allocate(n);
        if (block == nullptr)
            return false;
        uint64_t read;
        {
            // Requests may arrive in parallel and share one provider, so reads take turns. The
            // lock is released before the data is handed over.
            SimpleLockGuard guard(m_DataProviderLock);
            read = m_DataProvider->ReadAt(position, n, block);
        }
        // The data block takes over the buffer without copying it, and its callback returns the
        // memory. It is made before the test for an empty read, so the buffer is given back on
        // that path too.
        Retained<DataBlock> bytes = DataBlock::NoCopy(block, size_t(read), [block, read, n] {
            // An empty read still returns the block under its allocated size.
            VideoBufferPool::Release(block, read != 0 ? read : n);
        });
        if (read == 0)
            return false;
        request->RespondWithData(std::move(bytes));
        if (read == remaining || request->IsCancelled())
            break;
        // A short read is not an error: the next pass continues right behind the bytes received.
        remaining -= read;
        position += read;
    } while (requested - remaining < limit);
    request->FinishLoading();
    return true;
}
