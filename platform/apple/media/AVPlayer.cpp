/*
 * Plays an asset against a computed clock: the player stores a base time, the run-loop time it was
 * taken at and a rate, and derives the position when asked. Video outputs decode up to the
 * requested time, while the player's own thread feeds decoded audio to the taps of the item's mix.
 * Rate changes, seeks and item changes move the base and raise a generation number, so end timers
 * set earlier do nothing. Status and item changes, ends and stalls are delivered on the
 * notification queue under one delivery mutex.
 */
#include "apple/media/AVPlayer.h"

#include <algorithm>
#include <cmath>

#include "apple/NotificationCenter.h"
#include "apple/RunLoop.h"
#include "apple/media/MediaQueues.h"

namespace
{
std::atomic<bool> gOutputFailure{false};
std::atomic<bool> gItemFailure{false};
std::atomic<bool> gPlayerFailure{false};
std::mutex gPreparationMutex;
std::string gPreparationFailure;

// Held while observers and notifications are called and while observers are removed, so once a
// removal returns, no call to that observer is running on another thread. It is recursive so that
// an observer can remove itself from inside its own call.
std::recursive_mutex& DeliveryMutex()
{
    return GetMediaDeliveryMutex();
}

// Ticks per second of the item times made here: 0.04 seconds is 24000 ticks.
constexpr int32_t kTimeScale = 600000;
// Audio is decoded this far ahead of the player's clock, in clip seconds.
constexpr double kAudioLead = 0.25;
constexpr int32_t kAudioFramesPerCall = 1024;
constexpr int32_t kAudioMaxFrames = 4096;
}

// ---- composition

bool AVMutableComposition::InsertTimeRange(CMTimeRange range, AVURLAsset* asset, CMTime)
{
    if (asset == nullptr || !CMTimeIsValid(range.duration))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The composition holds one asset. A later insert replaces it and resets the scaled length, so
    // ScaleTimeRange has to come after the insert.
    m_Asset = Retained<AVURLAsset>::Retain(asset);
    m_SourceDuration = range.duration;
    m_Duration = range.duration;
    return true;
}

void AVMutableComposition::ScaleTimeRange(CMTimeRange, CMTime duration)
{
    if (!CMTimeIsValid(duration))
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Changes the played length alone. The source length stays, and the ratio of the two becomes
    // the speed.
    m_Duration = duration;
}

CMTime AVMutableComposition::GetSourceDuration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_SourceDuration;
}

CMTime AVMutableComposition::GetDuration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Duration;
}

double AVMutableComposition::GetTimeScaleFactor() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    double scaled = CMTimeGetSeconds(m_Duration);
    double source = CMTimeGetSeconds(m_SourceDuration);
    return scaled > 0 && source > 0 ? source / scaled : 1.0;
}

// ---- video output

Retained<AVPlayerItemVideoOutput> AVPlayerItemVideoOutput::Create(const Attributes& attributes)
{
    if (gOutputFailure.load() || attributes.pixelFormat != kCVPixelFormatType_32BGRA)
        return nullptr;
    return Retained<AVPlayerItemVideoOutput>::Adopt(new AVPlayerItemVideoOutput());
}

void AVPlayerItemVideoOutput::SetCreateFailureForTests(bool fail)
{
    gOutputFailure.store(fail);
}

bool AVPlayerItemVideoOutput::DecodeAt(double clipSeconds)
{
    if (m_Item == nullptr || m_ClipFailed)
        return false;
    if (!m_Clip)
    {
        std::string error;
        m_Clip = m_Item->GetAsset()->OpenClip(&error);
        size_t video = 0;
        bool found = false;
        if (m_Clip)
        {
            const std::vector<MediaTrackInfo>& tracks = m_Clip->GetTracks();
            // The index is raised once more after the match, so the video track is at video - 1.
            // If no track matches, the test of found below comes first and the index is not used.
            for (; video < tracks.size() && !found; video++)
                found = tracks[video].kind == MediaKind::kVideo;
        }
        if (!found || !m_Clip->OpenDecoder(video - 1, &error))
        {
            m_Clip.reset();
            // Remembered so that a clip that cannot be opened is not tried again on each display
            // frame.
            m_ClipFailed = true;
            return false;
        }
        m_HasCurrent = m_Clip->ReadVideoFrame(m_Current);
        m_HasNext = m_HasCurrent && m_Clip->ReadVideoFrame(m_Next);
    }
    // Going back in time starts again at the key frame before the time.
    if (m_HasCurrent && clipSeconds + 1e-6 < m_Current.time)
    {
        m_Clip->Seek(clipSeconds);
        m_HasCurrent = m_Clip->ReadVideoFrame(m_Current);
        m_HasNext = m_HasCurrent && m_Clip->ReadVideoFrame(m_Next);
    }
    while (m_HasNext && m_Next.time <= clipSeconds + 1e-6)
    {
        // Swapping avoids copying the pixels; the frame that was current is then overwritten by
        // the next read.
        std::swap(m_Current, m_Next);
        m_HasNext = m_Clip->ReadVideoFrame(m_Next);
    }
    return m_HasCurrent;
}

bool AVPlayerItemVideoOutput::HasNewPixelBufferForItemTime(CMTime itemTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Item == nullptr || !CMTimeIsValid(itemTime))
        return false;
    // Item time becomes clip time by multiplying with the factor, because the decoder knows
    // nothing of the composition.
    if (!DecodeAt(CMTimeGetSeconds(itemTime) * m_Item->GetTimeScaleFactor()))
        return false;
    // Asking does not mark the frame as seen. The answer stays true until
    // CopyPixelBufferForItemTime has handed this frame out.
    return m_Current.time != m_LastHandedOut;
}

Retained<CVPixelBuffer> AVPlayerItemVideoOutput::CopyPixelBufferForItemTime(CMTime itemTime, CMTime* displayTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Item == nullptr || !CMTimeIsValid(itemTime) || !DecodeAt(CMTimeGetSeconds(itemTime) * m_Item->GetTimeScaleFactor()))
        return nullptr;
    Retained<CVPixelBuffer> buffer = CVPixelBuffer::Create(m_Current.width, m_Current.height);
    if (!buffer)
        return nullptr;
    std::copy(m_Current.bgra.begin(), m_Current.bgra.end(), buffer->GetBaseAddress());
    m_LastHandedOut = m_Current.time;
    // Converts back to item time: a frame at clip time 3 with a factor of 2 is displayed at 1.5.
    if (displayTime != nullptr)
        *displayTime = CMTimeMakeWithSeconds(m_Current.time / m_Item->GetTimeScaleFactor(), kTimeScale);
    return buffer;
}

// ---- item

Retained<AVPlayerItem> AVPlayerItem::Create(AVMutableComposition* composition)
{
    if (composition == nullptr || composition->GetAsset() == nullptr)
        return nullptr;
    Retained<AVPlayerItem> item = Create(composition->GetAsset());
    if (!item)
        return nullptr;
    item->m_Composition = Retained<AVMutableComposition>::Retain(composition);
    return item;
}

void AVPlayerItem::SetCreateFailureForTests(bool fail)
{
    gItemFailure.store(fail);
}

Retained<AVPlayerItem> AVPlayerItem::Create(AVURLAsset* asset)
{
    if (asset == nullptr || gItemFailure.load())
        return nullptr;
    Retained<AVPlayerItem> item = Retained<AVPlayerItem>::Adopt(new AVPlayerItem());
    item->m_Asset = Retained<AVURLAsset>::Retain(asset);
    // The track list is copied now, so an item made before the asset has loaded has no tracks, and
    // a later load does not add them.
    for (const AVAssetTrack& track : asset->GetTracks())
        item->m_Tracks.push_back(AVPlayerItemTrack{track, true});
    return item;
}

AVPlayerItem::~AVPlayerItem()
{
    for (Retained<AVPlayerItemVideoOutput>& output : m_Outputs)
    {
        // An output may be retained elsewhere and outlive the item. Its lock makes a copy in
        // progress finish before the pointer is cleared.
        std::lock_guard<std::mutex> lock(output->m_Mutex);
        output->m_Item = nullptr;
    }
}

AVPlayerItem::Status AVPlayerItem::GetStatus() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status;
}

std::string AVPlayerItem::GetErrorDescription() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Error;
}

CMTime AVPlayerItem::GetDuration() const
{
    if (m_Composition)
        return m_Composition->GetDuration();
    return m_Asset->GetDuration();
}

double AVPlayerItem::GetTimeScaleFactor() const
{
    return m_Composition ? m_Composition->GetTimeScaleFactor() : 1.0;
}

CMTime AVPlayerItem::GetCurrentTime() const
{
    AVPlayer* player;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The item's lock is released before the player is asked for the time, so the two locks do
        // not nest here.
        player = m_Player;
    }
    return player != nullptr ? player->GetCurrentTime() : kCMTimeZero;
}

void AVPlayerItem::AddStatusObserver(const void* key, StatusObserver observer, bool initial)
{
    Status status;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StatusObservers.emplace_back(key, observer);
        status = m_Status;
    }
    // Runs on the caller's thread with the lock released, so the observer may query the item.
    if (initial)
        observer(status);
}

void AVPlayerItem::RemoveStatusObserver(const void* key)
{
    // The delivery mutex comes first, in the same order as in SetStatus; taking the two the other
    // way round could deadlock with a delivery.
    std::lock_guard<std::recursive_mutex> delivery(DeliveryMutex());
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::erase_if(m_StatusObservers, [key](const auto& entry) { return entry.first == key; });
}

bool AVPlayerItem::HasStatusObserver(const void* key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::any_of(m_StatusObservers.begin(), m_StatusObservers.end(), [key](const auto& e) { return e.first == key; });
}

void AVPlayerItem::SetStatus(Status status, const std::string& error)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Status = status;
        m_Error = error;
    }
    // The status is visible to GetStatus at once, while observers hear of it later on the
    // notification queue. The retained pointer keeps the item alive until then.
    Retained<AVPlayerItem> self = Retained<AVPlayerItem>::Retain(this);
    GetMediaNotificationQueue().AddOperation([self, status] {
        std::lock_guard<std::recursive_mutex> delivery(DeliveryMutex());
        std::vector<std::pair<const void*, StatusObserver>> observers;
        {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            // Observers are called from a copy, without m_Mutex, so they may add or remove
            // observers or read the item.
            observers = self->m_StatusObservers;
        }
        for (auto& observer : observers)
        {
            // An earlier observer in this loop may have removed this one, so its key is looked up
            // again just before the call.
            if (self->HasStatusObserver(observer.first))
                observer.second(status);
        }
    });
}

void AVPlayerItem::StartPreparing()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Preparation runs once per item: m_Preparing is not cleared, so giving the item to a
        // player again does not reopen the clip.
        if (m_Preparing || m_Status != kStatusUnknown)
            return;
        m_Preparing = true;
    }
    Retained<AVPlayerItem> self = Retained<AVPlayerItem>::Retain(this);
    GetMediaLoadingQueue().AddOperation([self] {
        std::string injected;
        {
            std::lock_guard<std::mutex> lock(gPreparationMutex);
            injected = gPreparationFailure;
        }
        if (!injected.empty())
        {
            self->SetStatus(kStatusFailed, injected);
            return;
        }
        // The item is ready once its first track decodes.
        std::string error;
        std::unique_ptr<MediaClip> clip = self->m_Asset->OpenClip(&error);
        bool decoded = false;
        if (clip)
        {
            const std::vector<MediaTrackInfo>& tracks = clip->GetTracks();
            for (size_t i = 0; i < tracks.size() && !decoded; i++)
            {
                // The first track whose decoder opens decides the result. If it then yields
                // nothing, the loop ends and later tracks are not tried; a decoder that does not
                // open lets the search go on.
                if (tracks[i].kind == MediaKind::kVideo && clip->OpenDecoder(i, &error))
                {
                    MediaVideoFrame frame;
                    decoded = clip->ReadVideoFrame(frame);
                    if (!decoded)
                        error = clip->GetLastError().empty() ? "The video track holds no frames." : clip->GetLastError();
                    break;
                }
                if (tracks[i].kind == MediaKind::kAudio && clip->OpenDecoder(i, &error))
                {
                    MediaAudioChunk chunk;
                    decoded = clip->ReadAudio(chunk);
                    if (!decoded)
                        error = "The audio track holds no samples.";
                    break;
                }
            }
            if (!decoded && error.empty())
                error = "The clip holds no playable track.";
        }
        // This clip served as a trial and is closed when the operation ends; video outputs and
        // audio taps open their own.
        self->SetStatus(decoded ? kStatusReadyToPlay : kStatusFailed,
                        decoded ? std::string() : "The operation could not be completed (" + error + ")");
    });
}

void AVPlayerItem::SetPreparationFailureForTests(const std::string& description)
{
    std::lock_guard<std::mutex> lock(gPreparationMutex);
    gPreparationFailure = description;
}

std::vector<AVPlayerItemTrack> AVPlayerItem::GetTracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Tracks;
}

void AVPlayerItem::SetTrackEnabled(size_t index, bool enabled)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (index < m_Tracks.size())
        m_Tracks[index].enabled = enabled;
}

void AVPlayerItem::SetAudioMix(Retained<AVMutableAudioMix> mix)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AudioMix = std::move(mix);
}

Retained<AVMutableAudioMix> AVPlayerItem::GetAudioMix() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AudioMix;
}

void AVPlayerItem::SetAudioTimePitchAlgorithm(const std::string& algorithm)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_PitchAlgorithm = algorithm;
}

std::string AVPlayerItem::GetAudioTimePitchAlgorithm() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_PitchAlgorithm;
}

void AVPlayerItem::AddOutput(AVPlayerItemVideoOutput* output)
{
    if (output == nullptr)
        return;
    {
        std::lock_guard<std::mutex> outputLock(output->m_Mutex);
        output->m_Item = this;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Outputs.push_back(Retained<AVPlayerItemVideoOutput>::Retain(output));
}

void AVPlayerItem::RemoveOutput(AVPlayerItemVideoOutput* output)
{
    if (output == nullptr)
        return;
    {
        std::lock_guard<std::mutex> outputLock(output->m_Mutex);
        output->m_Item = nullptr;
        // Closing the clip makes the output open the new asset when it is added to another item.
        // Otherwise it would go on decoding the old one.
        output->m_Clip.reset();
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::erase_if(m_Outputs, [output](const Retained<AVPlayerItemVideoOutput>& o) { return o.Get() == output; });
}

size_t AVPlayerItem::GetOutputCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Outputs.size();
}

bool AVPlayerItem::CanStepForward() const
{
    for (const AVPlayerItemTrack& track : GetTracks())
    {
        // Stepping needs a frame rate, because StepByCount turns a number of frames into seconds
        // with it.
        if (track.assetTrack.IsVideo() && track.assetTrack.info.nominalFrameRate > 0)
            return true;
    }
    return false;
}

void AVPlayerItem::StepByCount(int32_t count)
{
    double rate = 0;
    for (const AVPlayerItemTrack& track : GetTracks())
    {
        if (track.assetTrack.IsVideo())
            rate = track.assetTrack.info.nominalFrameRate;
    }
    AVPlayer* player;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        player = m_Player;
    }
    if (player == nullptr || rate <= 0)
        return;
    // Frames become clip seconds through the rate, then item seconds through the factor: 2 frames
    // at 25 per second with a factor of 2 are 2 / 25 / 2 = 0.04 seconds. A negative count steps
    // back.
    double seconds = CMTimeGetSeconds(player->GetCurrentTime()) + count / rate / GetTimeScaleFactor();
    // Paused first, so that the clock does not run on from the frame stepped to.
    player->Pause();
    player->SeekToTime(CMTimeMakeWithSeconds(seconds, kTimeScale), kCMTimeZero, kCMTimeZero, nullptr);
}

void AVPlayerItem::PostStallForTests()
{
    Retained<AVPlayerItem> self = Retained<AVPlayerItem>::Retain(this);
    GetMediaNotificationQueue().AddOperation([self] {
        std::lock_guard<std::recursive_mutex> delivery(DeliveryMutex());
        NotificationCenter::GetDefault().Post(AVPlayerItemPlaybackStalledNotification, self.Get());
    });
}

// ---- player

void AVPlayer::SetCreateFailureForTests(bool fail)
{
    gPlayerFailure.store(fail);
}

Retained<AVPlayer> AVPlayer::Create(AVPlayerItem* item)
{
    if (gPlayerFailure.load())
        return nullptr;
    Retained<AVPlayer> player = Retained<AVPlayer>::Adopt(new AVPlayer());
    player->m_BaseNow = RunLoop::GetMain().Now();
    // The thread gets a plain pointer and holds no reference, so it does not keep the player
    // alive; the destructor joins it instead.
    player->m_AudioThread = std::thread(&AVPlayer::AudioThread, player.Get());
    if (item != nullptr)
        player->ReplaceCurrentItem(item);
    return player;
}

AVPlayer::~AVPlayer()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Set under the lock that the audio thread waits with. The join below must come before the
        // members are destroyed, because the thread uses them until it leaves its loop.
        m_Stopping = true;
        m_AudioWake.notify_all();
    }
    if (m_AudioThread.joinable())
        m_AudioThread.join();
    if (m_Item)
    {
        std::lock_guard<std::mutex> lock(m_Item->m_Mutex);
        // The item may have been given to another player since; that player's pointer must stay.
        if (m_Item->m_Player == this)
            m_Item->m_Player = nullptr;
    }
}

AVPlayerItem* AVPlayer::GetCurrentItem() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Item.Get();
}

void AVPlayer::ReplaceCurrentItem(AVPlayerItem* item)
{
    Retained<AVPlayerItem> previous;
    double now = RunLoop::GetMain().Now();
    EndCheck check;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // This reference lasts until the function returns, so the old item is not destroyed while
        // m_Mutex is held.
        previous = m_Item;
        m_Item = Retained<AVPlayerItem>::Retain(item);
        m_BaseTime = 0;
        m_BaseNow = now;
        // The first counter disables end checks set for the old item. The second makes seek
        // handlers not yet delivered report false.
        m_Generation++;
        m_SeekGeneration++;
        check = EndCheckLocked(now);
        m_AudioWake.notify_all();
    }
    ScheduleEndCheck(check);
    if (previous && previous.Get() != item)
    {
        std::lock_guard<std::mutex> lock(previous->m_Mutex);
        if (previous->m_Player == this)
            previous->m_Player = nullptr;
    }
    if (item != nullptr)
    {
        {
            std::lock_guard<std::mutex> lock(item->m_Mutex);
            // Set before preparation starts, so an observer told of the new status can already
            // read the time through the item.
            item->m_Player = this;
        }
        item->StartPreparing();
    }
    Retained<AVPlayer> self = Retained<AVPlayer>::Retain(this);
    // Observers get the state as of this change, even if the item is replaced again before the
    // delivery.
    bool hasItem = item != nullptr;
    GetMediaNotificationQueue().AddOperation([self, hasItem] {
        std::lock_guard<std::recursive_mutex> delivery(DeliveryMutex());
        std::vector<std::pair<const void*, CurrentItemObserver>> observers;
        {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            observers = self->m_ItemObservers;
        }
        for (auto& observer : observers)
        {
            bool still;
            {
                std::lock_guard<std::mutex> lock(self->m_Mutex);
                still = std::any_of(self->m_ItemObservers.begin(), self->m_ItemObservers.end(),
                                    [&](const auto& e) { return e.first == observer.first; });
            }
            // Checked under the lock but called outside it, so an observer may call back into the
            // player.
            if (still)
                observer.second(hasItem);
        }
    });
}

void AVPlayer::AddCurrentItemObserver(const void* key, CurrentItemObserver observer, bool initial)
{
    bool hasItem;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ItemObservers.emplace_back(key, observer);
        hasItem = bool(m_Item);
    }
    if (initial)
        observer(hasItem);
}

void AVPlayer::RemoveCurrentItemObserver(const void* key)
{
    std::lock_guard<std::recursive_mutex> delivery(DeliveryMutex());
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::erase_if(m_ItemObservers, [key](const auto& entry) { return entry.first == key; });
}

double AVPlayer::ItemSecondsLocked(double now) const
{
    // From a base of 2, after 3 seconds at rate 1.5, the position is 2 + 3 * 1.5 = 6.5; an item 5
    // seconds long holds it at 5. A negative rate runs down to 0.
    double t = m_BaseTime + (now - m_BaseNow) * m_Rate;
    double duration = m_Item ? CMTimeGetSeconds(m_Item->GetDuration()) : 0;
    // Written as a negation so that a NaN duration also counts as 0. Until the length is known the
    // position therefore stays at 0.
    if (!(duration > 0))
        duration = 0;
    return std::clamp(t, 0.0, duration);
}

float AVPlayer::GetRate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Rate;
}

void AVPlayer::SetRate(float rate)
{
    double now = RunLoop::GetMain().Now();
    EndCheck check;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The time elapsed so far must be counted at the old rate, so the base moves before m_Rate
        // changes. After 4 seconds at rate 1 the base is 4; another 3 seconds at rate 2 give 10.
        m_BaseTime = ItemSecondsLocked(now);
        m_BaseNow = now;
        m_Rate = rate;
        m_Generation++;
        check = EndCheckLocked(now);
        m_AudioWake.notify_all();
    }
    ScheduleEndCheck(check);
}

CMTime AVPlayer::GetCurrentTime() const
{
    double now = RunLoop::GetMain().Now();
    std::lock_guard<std::mutex> lock(m_Mutex);
    return CMTimeMakeWithSeconds(ItemSecondsLocked(now), kTimeScale);
}

void AVPlayer::SeekToTime(CMTime time, CMTime, CMTime, std::function<void(bool)> handler)
{
    uint64_t seek;
    double now = RunLoop::GetMain().Now();
    EndCheck check;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_BaseNow = now;
        // An invalid time seeks to the start. Both tolerances are ignored, so the clock lands
        // exactly on the requested time.
        m_BaseTime = CMTimeIsValid(time) ? std::max(CMTimeGetSeconds(time), 0.0) : 0.0;
        // No time has passed since m_BaseNow was set, so this yields the base itself, limited to
        // the duration.
        m_BaseTime = ItemSecondsLocked(now); // clamped to the item
        m_Generation++;
        seek = ++m_SeekGeneration;
        check = EndCheckLocked(now);
        m_AudioWake.notify_all();
    }
    ScheduleEndCheck(check);
    m_SeekCount.fetch_add(1);
    if (!handler)
        return;
    Retained<AVPlayer> self = Retained<AVPlayer>::Retain(this);
    GetMediaNotificationQueue().AddOperation([self, seek, handler] {
        bool finished;
        {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            // The handler gets false when another seek or an item change came before this
            // delivery. It is called outside the lock, so it may seek again.
            finished = self->m_SeekGeneration == seek;
        }
        handler(finished);
    });
}

void AVPlayer::SetActionAtItemEnd(ActionAtItemEnd action)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ActionAtItemEnd = action;
}

AVPlayer::ActionAtItemEnd AVPlayer::GetActionAtItemEnd() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ActionAtItemEnd;
}

AVPlayer::EndCheck AVPlayer::EndCheckLocked(double now) const
{
    EndCheck check;
    // A paused or backward clock cannot reach the end, so the check is returned as created and no
    // timer is meant to follow.
    if (!m_Item || m_Rate <= 0)
        return check;
    double duration = CMTimeGetSeconds(m_Item->GetDuration());
    if (!(duration > 0))
        return check;
    // Run-loop seconds until the end: with 10 seconds in all, position 4 and rate 2, it is (10 -
    // 4) / 2 = 3. It is not negative, so ScheduleEndCheck does not skip it.
    check.delay = std::max((duration - ItemSecondsLocked(now)) / m_Rate, 0.0);
    check.generation = m_Generation;
    return check;
}

void AVPlayer::ScheduleEndCheck(EndCheck check)
{
    if (check.delay < 0)
        return;
    // The timer does not retain the player, which would keep it alive up to the item's end. The
    // weak pointer turns a timer that fires after the player is gone into a no-op.
    std::weak_ptr<bool> alive = m_Alive;
    uint64_t generation = check.generation;
    RunLoop::GetMain().PerformAfterDelay([this, alive, generation] {
        if (alive.lock())
            CheckEnd(generation);
    }, check.delay);
}

void AVPlayer::CheckEnd(uint64_t generation)
{
    Retained<AVPlayerItem> item;
    double now = RunLoop::GetMain().Now();
    EndCheck again;
    bool ended;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A rate change, seek or new item since the timer was set has raised the generation and
        // set a timer of its own if one was needed.
        if (generation != m_Generation || !m_Item)
            return;
        // The timer may fire a little early, or the duration may have grown; a new check is then
        // set for the time that remains.
        ended = ItemSecondsLocked(now) + 1e-9 >= CMTimeGetSeconds(m_Item->GetDuration());
        if (!ended)
            again = EndCheckLocked(now);
    }
    if (!ended)
    {
        ScheduleEndCheck(again);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Tested again because the lock was released after the first test, and another thread may
        // have changed the rate or position in between.
        if (generation != m_Generation || !m_Item)
            return;
        double duration = CMTimeGetSeconds(m_Item->GetDuration());
        item = m_Item;
        // With kActionAtItemEndNone the rate stays and the clamp holds the position at the end.
        // The notification is posted in either case.
        if (m_ActionAtItemEnd != kActionAtItemEndNone)
        {
            m_BaseTime = duration;
            m_BaseNow = now;
            m_Rate = 0;
            m_Generation++;
        }
    }
    // The item is retained by the operation, so the notification's object exists even if the
    // player has moved on.
    GetMediaNotificationQueue().AddOperation([item] {
        std::lock_guard<std::recursive_mutex> delivery(DeliveryMutex());
        NotificationCenter::GetDefault().Post(AVPlayerItemDidPlayToEndTimeNotification, item.Get());
    });
}

void AVPlayer::AudioThread()
{
    // One tap with its own clip, so that taps decode independently. The chunk holds the last
    // decoded audio, consumed counts its frames already delivered, and decodedTo is the clip time
    // reached.
    struct TapTrack
    {
        Retained<MTAudioProcessingTap> tap;
        std::unique_ptr<MediaClip> clip;
        MediaAudioChunk chunk;
        int32_t consumed = 0;
        double decodedTo = 0;
        bool ended = false;
    };
    std::vector<TapTrack> tracks;
    Retained<AVMutableAudioMix> currentMix;
    AVPlayerItem* currentItem = nullptr;
    uint64_t currentSeek = 0;
    std::vector<float> slice;

    for (;;)
    {
        Retained<AVPlayerItem> item;
        float rate;
        double clipNow;
        uint64_t seek;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // Wakes at least every 5 milliseconds to keep the audio ahead of the clock; a change
            // of rate, position or item wakes it sooner.
            m_AudioWake.wait_for(lock, std::chrono::milliseconds(5));
            if (m_Stopping)
                break;
        }
        // The clock is read outside the player's lock: the run loop's lock never nests in it.
        double now = RunLoop::GetMain().Now();
        {
            // The player may have been stopped while the lock was released, hence the second test
            // of m_Stopping. The values below are copied together so that they belong to one
            // state.
            std::unique_lock<std::mutex> lock(m_Mutex);
            if (m_Stopping)
                break;
            item = m_Item;
            rate = m_Rate;
            seek = m_SeekGeneration;
            clipNow = ItemSecondsLocked(now) * (item ? item->GetTimeScaleFactor() : 1.0);
        }
        Retained<AVMutableAudioMix> mix = item ? item->GetAudioMix() : nullptr;
        // Objects are compared by pointer, so a change made inside the same mix is not noticed;
        // setting a new mix rebuilds the tracks.
        if (item.Get() != currentItem || mix.Get() != currentMix.Get())
        {
            tracks.clear();
            currentItem = item.Get();
            currentMix = mix;
            currentSeek = seek;
            if (mix)
            {
                std::vector<AVAssetTrack> assetTracks = item->GetAsset()->GetTracks();
                for (const auto& input : mix->GetInputParameters())
                {
                    if (input->GetAudioTapProcessor() == nullptr)
                        continue;
                    for (size_t i = 0; i < assetTracks.size(); i++)
                    {
                        if (assetTracks[i].info.trackID != input->GetTrackID())
                            continue;
                        TapTrack track;
                        track.tap = Retained<MTAudioProcessingTap>::Retain(input->GetAudioTapProcessor());
                        std::string error;
                        track.clip = item->GetAsset()->OpenClip(&error);
                        // The index from the asset's list also fits the clip, because the asset
                        // filled its list from a clip's tracks in order. If the clip or decoder
                        // cannot be opened, this tap gets no audio.
                        if (track.clip && track.clip->OpenDecoder(i, &error))
                        {
                            AudioStreamBasicDescription format{double(assetTracks[i].info.sampleRate),
                                                               uint32_t(assetTracks[i].info.channels), 32};
                            // Announces up to 4096 frames, while the calls below pass at most 1024
                            // at a time.
                            track.tap->Prepare(kAudioMaxFrames, format);
                            if (clipNow > 0)
                                track.clip->Seek(clipNow);
                            track.decodedTo = clipNow;
                            tracks.push_back(std::move(track));
                        }
                    }
                }
            }
        }
        if (seek != currentSeek)
        {
            // A seek is a discontinuity: the taps see one empty range, then the new position.
            currentSeek = seek;
            for (TapTrack& track : tracks)
            {
                track.clip->Seek(clipNow);
                // The chunk belongs to the old position, so it is emptied and the next pass reads
                // a fresh one. Clearing ended lets a track that had run out play again.
                track.chunk.frames = 0;
                track.consumed = 0;
                track.ended = false;
                track.decodedTo = clipNow;
                CMTimeRange range{CMTimeMakeWithSeconds(clipNow, kTimeScale), kCMTimeZero};
                track.tap->Process(nullptr, 0, 0, range);
            }
        }
        // Tested after the seek handling, so taps hear of a seek made while paused. No audio is
        // decoded until the rate changes.
        if (rate == 0)
            continue;
        for (TapTrack& track : tracks)
        {
            // Stays a quarter of a second ahead. At clip time 2 and 48000 frames a second, slices
            // of 1024 frames last about 0.0213 seconds, so twelve of them reach 2.256 and the loop
            // stops.
            while (!track.ended && track.decodedTo < clipNow + kAudioLead)
            {
                if (track.consumed >= track.chunk.frames)
                {
                    track.consumed = 0;
                    if (!track.clip->ReadAudio(track.chunk))
                    {
                        track.chunk.frames = 0;
                        // Stops further reads from a clip that ran out or failed, until a seek or
                        // a rebuild.
                        track.ended = true;
                        break;
                    }
                    // Samples before the position (after a seek to a key frame) are skipped.
                    double end = track.chunk.time + double(track.chunk.frames) / track.chunk.sampleRate;
                    if (end <= clipNow - 1e-6)
                    {
                        // Marks the whole chunk as used, so the next pass reads another. A chunk
                        // that straddles the position is delivered in full.
                        track.consumed = track.chunk.frames;
                        continue;
                    }
                }
                int32_t n = std::min(kAudioFramesPerCall, track.chunk.frames - track.consumed);
                uint32_t channels = uint32_t(track.chunk.channels);
                slice.resize(size_t(n) * channels);
                // Channels lie one after another, each as long as the whole chunk, and are packed
                // again to the slice length. With 1500 frames, 1024 consumed and n = 476, channel
                // 1 is copied from 1500 + 1024 = 2524 to 476.
                for (uint32_t c = 0; c < channels; c++)
                    std::copy_n(track.chunk.planar.data() + size_t(c) * size_t(track.chunk.frames) + size_t(track.consumed),
                                size_t(n), slice.data() + size_t(c) * size_t(n));
                double start = track.chunk.time + double(track.consumed) / track.chunk.sampleRate;
                // Times use the sample rate as their scale, so the range's length of n frames is
                // exact.
                CMTimeRange range{CMTimeMakeWithSeconds(start, track.chunk.sampleRate),
                                  CMTimeMake(n, track.chunk.sampleRate)};
                track.tap->Process(slice.data(), n, channels, range);
                track.consumed += n;
                // Set from the decoded position instead of the clock, so the lead is measured by
                // what the tap has really received.
                track.decodedTo = start + double(n) / track.chunk.sampleRate;
            }
        }
    }
}

// ---- audio session

AVAudioSession& AVAudioSession::SharedInstance()
{
    // Created on first use and shared from then on; C++ makes the first call safe across threads.
    static AVAudioSession session;
    return session;
}

bool AVAudioSession::SetActive(bool active)
{
    // Records the flag and reports success in every case, so callers need no path for a refusal
    // here.
    m_Active.store(active);
    return true;
}
