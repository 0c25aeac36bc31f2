/*
 * Runs full-screen movies over either of two platform players while the engine is paused.
 * InitAndPlay pauses the engine, stores the movie in a global that keeps it alive, and queues the
 * real start on the main run loop. The end of playback, errors, taps and dismissals lead to
 * Finish, which takes the player down, clears the global and resumes the engine. Finish can be
 * entered again from a callback or from the destructor, so it acts on what is still held.
 */
#include "shell/video/FullScreenMovie.h"

#include <mutex>
#include <optional>

#include "apple/NotificationCenter.h"
#include "apple/RunLoop.h"
#include "apple/media/MediaQueues.h"
#include "objects/application/ApplicationPause.h"
#include "shell/app/TolvaAppController.h"
#include "shell/engine/PlayerEntryPoints.h"

namespace
{
// Asks for the application controller on each call and answers null while there is none, so
// callers must check what they get.
class AppControllerHost : public FullScreenMovieHost
{
public:
    UIView* GetRootView() override { return GetAppController() != nullptr ? GetAppController()->GetRootView() : nullptr; }
    UIViewController* GetRootViewController() override
    {
        return GetAppController() != nullptr ? GetAppController()->GetRootViewController() : nullptr;
    }
    UIViewController* TopMostController() override
    {
        return GetAppController() != nullptr ? GetAppController()->TopMostController() : nullptr;
    }
};

AppControllerHost gAppControllerHost;
FullScreenMovieHost* gHost = nullptr;
// These references keep a playing movie alive even when the caller of InitAndPlay drops the one it
// was given. Finish clears them only if they still point to the finishing movie, so a late Finish
// of an older movie leaves a newer one in place.
Retained<MPVideoPlayback> gCurrentMP;
Retained<AVKitVideoPlayback> gCurrentAVKit;

geom::Size RootViewSize()
{
    // Without a root view the size is a default one, which goes into the aspect-fill check as it
    // is.
    UIView* root = GetFullScreenMovieHost().GetRootView();
    return root != nullptr ? root->GetBounds().size : geom::Size();
}

// A movie can finish from inside its own view's touch delivery: the view (or controller) it
// lets go is kept until the next run-loop turn, so that delivery returns through a live view.
template<class T>
void ReleaseOnNextTurn(Retained<T> object)
{
    // The empty block has no work to do: its captured copy of the reference is what keeps the
    // object alive until the queue has run it.
    if (object)
        RunLoop::GetMain().DispatchAsync([object] {});
}

void ResumeEngineIfPaused()
{
    // Finish may run several times for one movie, so the engine is asked first and a running one
    // is left alone.
    if (TolvaIsPaused())
        TolvaPause(false);
}
}

FullScreenMovieHost& GetFullScreenMovieHost()
{
    return gHost != nullptr ? *gHost : gAppControllerHost;
}

void SetFullScreenMovieHost(FullScreenMovieHost* host)
{
    gHost = host;
}

void UICancelGestureRecognizer::TouchesBegan(const TouchSet&, const UIEvent*)
{
    // A single touch-down counts as a whole tap.
    m_State = kStateEnded;
    // The state is set before the action runs because HandleTap ends the movie only when it reads
    // kStateEnded.
    if (m_Action)
        m_Action(this);
}

// ---- over the movie player controller

Retained<MPVideoPlayback> MPVideoPlayback::InitAndPlay(const std::string& url, MediaColour background, int64_t controlStyle,
                                                       int64_t scalingMode, bool cancelOnTouch)
{
    Retained<MPVideoPlayback> movie = Retained<MPVideoPlayback>::Adopt(new MPVideoPlayback());
    TolvaPause(true);
    movie->m_Background = background;
    movie->m_ControlMode = controlStyle;
    movie->m_ScalingMode = scalingMode;
    movie->m_CancelOnTouch = cancelOnTouch;
    // Layout notices can arrive from here on, before the player exists, which is why
    // ViewDidLayoutSubviews checks m_MoviePlayer. The m_Listening flag makes Finish unregister
    // exactly once.
    TolvaRegisterViewControllerListener(movie.Get());
    movie->m_Listening = true;
    gCurrentMP = movie;
    Retained<MPVideoPlayback> held = movie;
    // The block owns a reference of its own, so the movie is still there when the start runs,
    // whatever happened to the other references. The url is copied for the same reason.
    RunLoop::GetMain().PerformAfterDelay([held, url] { held->ActuallyStartTheMovie(url); }, 0);
    return movie;
}

MPVideoPlayback* MPVideoPlayback::GetCurrent()
{
    return gCurrentMP.Get();
}

MPVideoPlayback::~MPVideoPlayback()
{
    Finish();
}

void MPVideoPlayback::ActuallyStartTheMovie(const std::string& url)
{
    m_MoviePlayer = MPMoviePlayerController::InitWithContentURL(url);
    if (!m_MoviePlayer)
        return;
    m_MoviePlayer->SetBackgroundColour(m_Background);
    m_MoviePlayer->PrepareToPlay();
    m_MoviePlayer->SetControlStyle(m_ControlMode);
    m_MoviePlayer->SetScalingMode(m_ScalingMode);
    NotificationCenter& center = NotificationCenter::GetDefault();
    // The address is used only for comparison: a notification sent by some other movie controller
    // does not match it and is ignored.
    const void* player = m_MoviePlayer.Get();
    // Builds an observer for one member function. It captures a plain this and holds no reference,
    // so Finish must remove the observers before the object goes away.
    auto forPlayer = [this, player](void (MPVideoPlayback::*handler)()) {
        return [this, player, handler](const Notification& n) {
            if (n.object == player)
                (this->*handler)();
        };
    };
    center.AddObserver(this, MPMoviePlayerPlaybackDidFinishNotification, forPlayer(&MPVideoPlayback::MoviePlayBackDidFinish));
    center.AddObserver(this, MPMoviePlayerDidExitFullscreenNotification, forPlayer(&MPVideoPlayback::MoviePlayBackDidFinish));
    center.AddObserver(this, MPMovieSourceTypeAvailableNotification, forPlayer(&MPVideoPlayback::MoviePlayBackSourceTypeAvailable));
    center.AddObserver(this, MPMovieMediaTypesAvailableNotification, forPlayer(&MPVideoPlayback::MoviePlayBackMediaTypesAvailable));
    center.AddObserver(this, MPMovieNaturalSizeAvailableNotification, forPlayer(&MPVideoPlayback::MoviePlayBackNaturalSizeAvailable));
    // Route changes come from the audio session and not from this player, so they are not filtered
    // by sender.
    center.AddObserver(this, AVAudioSessionRouteChangeNotification, [this](const Notification&) { AudioRouteChanged(); });
    UIView* root = GetFullScreenMovieHost().GetRootView();
    if (root != nullptr)
        m_MoviePlayer->GetView()->SetFrame(root->GetBounds());
    if (m_CancelOnTouch)
    {
        UICancelGestureRecognizer* recognizer = new UICancelGestureRecognizer([this](UICancelGestureRecognizer* r) { HandleTap(r); });
        m_MoviePlayer->GetView()->AddGestureRecognizer(recognizer);
        // The view holds the recogniser after it has been added; this gives up the reference that
        // came with new.
        recognizer->Release();
    }
    if (root != nullptr)
        root->AddSubview(m_MoviePlayer->GetView());
}

void MPVideoPlayback::MoviePlayBackDidFinish()
{
    Finish();
}

void MPVideoPlayback::MoviePlayBackSourceTypeAvailable()
{
    // By the time this notification arrives the type should be known; one that is still unknown
    // means there is nothing to play, so the movie ends and the engine resumes.
    if (m_MoviePlayer && m_MoviePlayer->GetSourceType() == MPMoviePlayerController::kSourceTypeUnknown)
        Finish();
}

void MPVideoPlayback::MoviePlayBackMediaTypesAvailable()
{
    if (m_MoviePlayer && m_MoviePlayer->GetMediaTypes() == MPMoviePlayerController::kMediaTypeNone)
        Finish();
}

void MPVideoPlayback::MoviePlayBackNaturalSizeAvailable()
{
    // Only the aspect-fit mode is widened to fill, and only when the size check agrees; any other
    // mode the caller picked stays. The change goes to the player, so m_ScalingMode keeps the
    // requested value.
    if (m_MoviePlayer && VideoPlayer::CheckScalingModeAspectFill(m_MoviePlayer->GetNaturalSize(), RootViewSize()) &&
        m_MoviePlayer->GetScalingMode() == MPMoviePlayerController::kScalingModeAspectFit)
        m_MoviePlayer->SetScalingMode(MPMoviePlayerController::kScalingModeAspectFill);
}

void MPVideoPlayback::AudioRouteChanged()
{
    // Playback is asked for again after a change such as unplugged headphones, on which the system
    // may pause the player.
    if (m_MoviePlayer)
        m_MoviePlayer->Play();
}

void MPVideoPlayback::ViewDidLayoutSubviews(const Notification&)
{
    UIView* root = GetFullScreenMovieHost().GetRootView();
    if (m_MoviePlayer && root != nullptr)
        m_MoviePlayer->GetView()->SetFrame(root->GetBounds());
}

void MPVideoPlayback::HandleTap(UICancelGestureRecognizer* recognizer)
{
    if (recognizer->GetState() == UICancelGestureRecognizer::kStateEnded)
        Finish();
}

void MPVideoPlayback::Finish()
{
    // The current reference may be this movie's last: it is let go after the lock.
    Retained<MPVideoPlayback> current;
    // The mutex is recursive because tearing the player down can call back into Finish on the same
    // thread. Locals die in reverse order, so this guard unlocks the member mutex before the
    // reference declared above can destroy the object.
    std::lock_guard<std::recursive_mutex> lock(m_Finishing);
    if (m_MoviePlayer)
    {
        // Observers go first, so that the Stop below cannot come back here as a playback-finished
        // notification.
        std::lock_guard<std::recursive_mutex> delivery(GetMediaDeliveryMutex());
        NotificationCenter::GetDefault().RemoveObserver(this);
    }
    if (m_MoviePlayer)
    {
        m_MoviePlayer->GetView()->RemoveFromSuperview();
        m_MoviePlayer->Pause();
        m_MoviePlayer->Stop();
        // The view needs a reference of its own, since the controller that owns it is let go on
        // the next line, possibly during that view's touch delivery.
        ReleaseOnNextTurn(Retained<UIView>::Retain(m_MoviePlayer->GetView()));
        m_MoviePlayer = nullptr;
    }
    if (m_Listening)
    {
        TolvaUnregisterViewControllerListener(this);
        m_Listening = false;
    }
    if (gCurrentMP.Get() == this)
        current = std::move(gCurrentMP);
    ResumeEngineIfPaused();
}

// ---- over the player view controller

namespace
{
// The player view controller turns the way the game's root view controller allows, and hides the
// status bar while a movie without controls is current; otherwise it shows what the root shows.
void ReplacePlayerViewControllerAnswers()
{
    static std::once_flag once;
    // The replacement is set once for the process. The answers capture nothing and look up the
    // host and the current movie on every call, so they stay right as movies come and go.
    std::call_once(once, [] {
        AVPlayerViewController::ReplacedAnswers answers;
        answers.supportedInterfaceOrientations = []() -> std::optional<uint32_t> {
            if (UIViewController* root = GetFullScreenMovieHost().GetRootViewController())
                return root->SupportedInterfaceOrientations();
            return std::nullopt;
        };
        answers.prefersStatusBarHidden = []() -> std::optional<bool> {
            AVKitVideoPlayback* movie = AVKitVideoPlayback::GetCurrent();
            // A movie shown without controls gives true, so the bar is hidden; one with controls
            // gives false. Between movies the root controller decides.
            if (movie != nullptr && movie->GetViewController() != nullptr)
                return !movie->GetViewController()->GetShowsPlaybackControls();
            if (UIViewController* root = GetFullScreenMovieHost().GetRootViewController())
                return root->PrefersStatusBarHidden();
            return std::nullopt;
        };
        AVPlayerViewController::ReplaceAnswers(std::move(answers));
    });
}
} // namespace

Retained<AVKitVideoPlayback> AVKitVideoPlayback::InitAndPlay(const std::string& url, MediaColour background, bool showControls,
                                                             const std::string& videoGravity, bool cancelOnTouch)
{
    // The answers are in place before the first player view controller is created, so it is asked
    // through them from the start.
    ReplacePlayerViewControllerAnswers();
    Retained<AVKitVideoPlayback> movie = Retained<AVKitVideoPlayback>::Adopt(new AVKitVideoPlayback());
    TolvaPause(true);
    movie->m_Background = background;
    movie->m_ShowControls = showControls;
    movie->m_VideoGravity = videoGravity;
    movie->m_CancelOnTouch = cancelOnTouch;
    gCurrentAVKit = movie;
    Retained<AVKitVideoPlayback> held = movie;
    RunLoop::GetMain().PerformAfterDelay([held, url] { held->ActuallyStartTheMovie(url); }, 0);
    return movie;
}

AVKitVideoPlayback* AVKitVideoPlayback::GetCurrent()
{
    return gCurrentAVKit.Get();
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    Finish();
}

void AVKitVideoPlayback::ActuallyStartTheMovie(const std::string& url)
{
    m_VideoViewController = AVPlayerViewController::Create();
    m_VideoViewController->SetShowsPlaybackControls(m_ShowControls);
    m_VideoViewController->SetBackgroundColour(m_Background);
    m_VideoViewController->SetVideoGravity(m_VideoGravity);
    // The dismissal handler covers the user closing the controller: without it the movie would be
    // gone from the screen while the engine stayed paused.
    m_VideoViewController->SetDismissalHandler([this](UIViewController* dismissed) { AnimationControllerForDismissedController(dismissed); });
    m_VideoViewController->SetAllowsPictureInPicturePlayback(false);
    if (m_CancelOnTouch)
    {
        UICancelGestureRecognizer* recognizer = new UICancelGestureRecognizer([this](UICancelGestureRecognizer* r) { HandleTap(r); });
        m_VideoViewController->GetView()->AddGestureRecognizer(recognizer);
        recognizer->Release();
    }
    m_VideoPlayer = VideoPlayer::Create();
    // The delegate is set before loading starts, so that a ready or error call cannot be missed.
    m_VideoPlayer->SetDelegate(this);
    m_VideoPlayer->LoadVideo(url);
}

void AVKitVideoPlayback::OnPlayerReady()
{
    // Either member is null once Finish has run, and then there is nothing to show.
    if (!m_VideoViewController || !m_VideoPlayer)
        return;
    m_VideoViewController->SetPlayer(m_VideoPlayer->GetPlayer());
    // Only the plain aspect gravity is changed to fill, as in the other class; a gravity the
    // caller chose otherwise is kept.
    if (VideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->VideoSize(), RootViewSize()) &&
        m_VideoViewController->GetVideoGravity() == AVLayerVideoGravityResizeAspect)
        m_VideoViewController->SetVideoGravity(AVLayerVideoGravityResizeAspectFill);
    m_VideoPlayer->PlayVideoPlayer();
    UIViewController* top = GetFullScreenMovieHost().TopMostController();
    // The controller is presented only now, with its player attached. The checks stop it from
    // being presented over itself or a second time if readiness is reported again.
    if (top != nullptr && top != m_VideoViewController.Get() && !m_VideoViewController->IsBeingPresented())
        m_VideoViewController->PresentFrom(top);
}

void AVKitVideoPlayback::OnPlayerDidFinishPlayingVideo()
{
    Finish();
}

void AVKitVideoPlayback::OnPlayerError(const VideoPlayerError*)
{
    Finish();
}

void AVKitVideoPlayback::OnPlayerTryResume()
{
    if (m_VideoPlayer && !m_VideoPlayer->IsPlaying())
        m_VideoPlayer->Resume();
}

void AVKitVideoPlayback::HandleTap(UICancelGestureRecognizer* recognizer)
{
    // The recogniser calls in with its state already ended, so the first touch-down is enough to
    // finish.
    if (m_CancelOnTouch && recognizer->GetState() == UICancelGestureRecognizer::kStateEnded)
        Finish();
}

void AVKitVideoPlayback::AnimationControllerForDismissedController(UIViewController* dismissed)
{
    if (dismissed == m_VideoViewController.Get())
        Finish();
}

void AVKitVideoPlayback::Finish()
{
    // Declared before the guard so that it is released after the unlock: it may be the last
    // reference, and the mutex is a member of the object it would destroy.
    Retained<AVKitVideoPlayback> current;
    std::lock_guard<std::recursive_mutex> lock(m_Finishing);
    // Dismissing applies only while this controller is on top and not already on its way out. When
    // the user started the dismissal, the handler leads here and no second one is begun.
    if (m_VideoViewController && GetFullScreenMovieHost().TopMostController() == m_VideoViewController.Get() &&
        !m_VideoViewController->IsBeingDismissed())
        m_VideoViewController->Dismiss();
    if (m_VideoPlayer)
    {
        // The delegate is cleared before unloading, so that the unload cannot report back to this
        // movie.
        m_VideoPlayer->SetDelegate(nullptr);
        m_VideoPlayer->UnloadPlayer();
    }
    m_VideoPlayer = nullptr;
    // The controller is handed over whole, so a dismissal or touch still running on it returns
    // through a live object. The member is then null, which OnPlayerReady and a repeated Finish
    // test for.
    ReleaseOnNextTurn(std::move(m_VideoViewController));
    m_VideoViewController = nullptr;
    if (gCurrentAVKit.Get() == this)
        current = std::move(gCurrentAVKit);
    ResumeEngineIfPaused();
}

bool IsFullScreenMovieActive()
{
    return gCurrentMP || gCurrentAVKit;
}

void TryResumeFullScreenMovie()
{
    // Only the player view controller class is resumed here; the movie player class calls Play
    // itself on an audio route change.
    if (gCurrentAVKit)
        gCurrentAVKit->OnPlayerTryResume();
}
