/*
 * Loads a clip's values asynchronously, publishes what was found and starts playback; a second
 * class presents and dismisses a player screen. PrepareToPlay ends, by way of the main run loop,
 * in Prepared, which stores the results before posting the notices and creates the player last.
 * Until then Play, Pause and Stop do nothing. Blocks queued to the main loop hold a weak reference
 * to m_Alive and test it before touching the controller.
 */
#include "apple/media/MoviePlayerController.h"

#include "apple/NotificationCenter.h"
#include "apple/RunLoop.h"
#include "apple/media/MediaQueues.h"

Retained<MPMoviePlayerController> MPMoviePlayerController::InitWithContentURL(const std::string& url)
{
    Retained<AVURLAsset> asset = AVURLAsset::Create(url, false);
    if (!asset)
        return nullptr;
    Retained<MPMoviePlayerController> controller = Retained<MPMoviePlayerController>::Adopt(new MPMoviePlayerController());
    controller->m_Asset = asset;
    controller->m_View = Retained<UIView>::Adopt(new UIView());
    return controller;
}

MPMoviePlayerController::~MPMoviePlayerController()
{
    // Taken before the removal so that no delivery is under way on another thread while the
    // observer goes; being recursive, it can also be taken by a thread that is already delivering.
    std::lock_guard<std::recursive_mutex> delivery(GetMediaDeliveryMutex());
    NotificationCenter::GetDefault().RemoveObserver(this);
}

void MPMoviePlayerController::PrepareToPlay()
{
    // m_Preparing is never cleared, so a controller loads once, and a call after a failed load
    // does nothing.
    if (m_Preparing || m_Prepared)
        return;
    m_Preparing = true;
    std::weak_ptr<bool> alive = m_Alive;
    Retained<AVURLAsset> asset = m_Asset;
    asset->LoadValuesAsynchronously({"tracks", "playable", "duration"}, [this, alive, asset] {
        RunLoop::GetMain().DispatchAsync([this, alive, asset] {
            if (alive.lock())
                Prepared(asset.Get());
        });
    });
}

void MPMoviePlayerController::Prepared(AVURLAsset* asset)
{
    m_Prepared = true;
    bool loaded = asset->StatusOfValueForKey("tracks", nullptr) == AVKeyValueStatusLoaded;
    std::string scheme = asset->GetScheme();
    m_SourceType = !loaded ? kSourceTypeUnknown : (scheme == "http" || scheme == "https" ? kSourceTypeStreaming : kSourceTypeFile);
    m_MediaTypes = kMediaTypeNone;
    for (const AVAssetTrack& track : asset->GetTracks())
    {
        if (track.IsVideo())
        {
            // The first video track sets the size: with tracks of 640x360 and 1920x1080 the result
            // is 640x360.
            if (m_MediaTypes == kMediaTypeNone || (m_MediaTypes & kMediaTypeVideo) == 0)
                m_NaturalSize = geom::Size{double(track.info.width), double(track.info.height)};
            m_MediaTypes |= kMediaTypeVideo;
        }
        if (track.IsAudio())
            m_MediaTypes |= kMediaTypeAudio;
    }
    // An observer may drop the last outside reference during a notice; this one keeps the members
    // valid until the function returns.
    Retained<MPMoviePlayerController> self = Retained<MPMoviePlayerController>::Retain(this);
    NotificationCenter::GetDefault().Post(MPMovieSourceTypeAvailableNotification, this);
    NotificationCenter::GetDefault().Post(MPMovieMediaTypesAvailableNotification, this);
    if (m_MediaTypes & kMediaTypeVideo)
        NotificationCenter::GetDefault().Post(MPMovieNaturalSizeAvailableNotification, this);
    // A failed load has still posted the source and media type notices, with unknown and none as
    // their values, but leaves m_Player null.
    if (!loaded || m_MediaTypes == kMediaTypeNone)
        return;
    // Autoplay: the movie starts once it is prepared.
    m_Player = AVPlayer::Create(AVPlayerItem::Create(asset).Get());
    AVPlayerItem* item = m_Player->GetCurrentItem();
    std::weak_ptr<bool> alive = m_Alive;
    NotificationCenter::GetDefault().AddObserver(this, AVPlayerItemDidPlayToEndTimeNotification, [this, alive, item](const Notification& n) {
        // Other players' items post the same notice, so only this controller's own item counts.
        if (n.object != item)
            return;
        RunLoop::GetMain().DispatchAsync([this, alive] {
            if (alive.lock())
                NotificationCenter::GetDefault().Post(MPMoviePlayerPlaybackDidFinishNotification, this);
        });
    });
    m_Player->Play();
}

void MPMoviePlayerController::Play()
{
    if (m_Player)
        m_Player->Play();
}

void MPMoviePlayerController::Pause()
{
    if (m_Player)
        m_Player->Pause();
}

void MPMoviePlayerController::Stop()
{
    if (!m_Player)
        return;
    // The player is kept, so a later Play starts again from the beginning.
    m_Player->Pause();
    m_Player->SeekToTime(kCMTimeZero);
}

namespace
{
AVPlayerViewController::ReplacedAnswers gReplacedAnswers;
}

void AVPlayerViewController::ReplaceAnswers(ReplacedAnswers answers)
{
    gReplacedAnswers = std::move(answers);
}

uint32_t AVPlayerViewController::SupportedInterfaceOrientations()
{
    std::optional<uint32_t> answer;
    if (gReplacedAnswers.supportedInterfaceOrientations)
        answer = gReplacedAnswers.supportedInterfaceOrientations();
    return answer ? *answer : UIViewController::SupportedInterfaceOrientations();
}

bool AVPlayerViewController::PrefersStatusBarHidden()
{
    std::optional<bool> answer;
    if (gReplacedAnswers.prefersStatusBarHidden)
        answer = gReplacedAnswers.prefersStatusBarHidden();
    return answer ? *answer : UIViewController::PrefersStatusBarHidden();
}

AVPlayerViewController::AVPlayerViewController()
{
    SetView(Retained<UIView>::Adopt(new UIView()).Get());
}

void AVPlayerViewController::PresentFrom(UIViewController* presenter)
{
    if (presenter == nullptr)
        return;
    m_Presenter = presenter;
    m_Dismissing = false;
    presenter->PresentViewController(this);
}

void AVPlayerViewController::Dismiss()
{
    if (m_Presenter == nullptr || m_Dismissing)
        return;
    // Clearing the presentation may release the last other reference to this controller.
    Retained<AVPlayerViewController> self = Retained<AVPlayerViewController>::Retain(this);
    m_Dismissing = true;
    UIViewController* presenter = m_Presenter;
    // Cleared before any outside code runs, so a nested Dismiss returns early; the handler
    // therefore sees a null GetPresenter.
    m_Presenter = nullptr;
    // A presenter that already shows another controller keeps it.
    if (presenter->GetPresentedViewController() == this)
        presenter->PresentViewController(nullptr);
    if (m_DismissalHandler)
        m_DismissalHandler(this);
    m_Dismissing = false;
}
