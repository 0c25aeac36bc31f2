#pragma once
// Full-screen movies: a clip covers the game's view, plays, and ends by itself, by a touch
// when the caller asked for that, or by an error; meanwhile the engine is paused. Two
// interchangeable classes: one over the platform's movie player controller, whose view goes
// over the root view, and one presenting a player view controller fed by a VideoPlayer. At
// most one movie of each class is current.
#include <functional>
#include <mutex>
#include <string>

#include "apple/RefCounted.h"
#include "apple/UIView.h"
#include "apple/media/MoviePlayerController.h"
#include "shell/plugins/ViewControllerListener.h"
#include "shell/video/VideoPlayer.h"

// Where the movies go: the application controller's root view and controllers.
class FullScreenMovieHost
{
public:
    virtual ~FullScreenMovieHost() = default;
    virtual UIView* GetRootView() = 0;
    virtual UIViewController* GetRootViewController() = 0;
    virtual UIViewController* TopMostController() = 0;
};
FullScreenMovieHost& GetFullScreenMovieHost();
// Null goes back to the application controller.
void SetFullScreenMovieHost(FullScreenMovieHost* host);

// A tap recogniser that ends its gesture at the first touch.
class UICancelGestureRecognizer : public UIGestureRecognizer
{
public:
    enum State
    {
        kStatePossible = 0,
        kStateBegan = 1,
        kStateChanged = 2,
        kStateEnded = 3,
    };
    explicit UICancelGestureRecognizer(std::function<void(UICancelGestureRecognizer*)> action) : m_Action(std::move(action)) {}
    void TouchesBegan(const TouchSet&, const UIEvent*) override;
    State GetState() const { return m_State; }

private:
    State m_State = kStatePossible;
    std::function<void(UICancelGestureRecognizer*)> m_Action;
};

class MPVideoPlayback : public RefCounted, public TolvaViewControllerListener
{
public:
    // Pauses the engine and starts the movie on the next run-loop turn; the object becomes
    // the current movie of its class.
    static Retained<MPVideoPlayback> InitAndPlay(const std::string& url, MediaColour background, int64_t controlStyle,
                                                 int64_t scalingMode, bool cancelOnTouch);
    static MPVideoPlayback* GetCurrent();

    void Finish();
    MPMoviePlayerController* GetMoviePlayer() const { return m_MoviePlayer.Get(); }
    int64_t GetScalingMode() const { return m_ScalingMode; }

    uint32_t AnsweredViewNotices() const override { return kViewDidLayoutSubviews; }
    void ViewDidLayoutSubviews(const Notification&) override;

    void MoviePlayBackDidFinish();
    void MoviePlayBackSourceTypeAvailable();
    void MoviePlayBackMediaTypesAvailable();
    void MoviePlayBackNaturalSizeAvailable();
    void AudioRouteChanged();
    void HandleTap(UICancelGestureRecognizer* recognizer);

private:
    MPVideoPlayback() = default;
    ~MPVideoPlayback() override;
    void ActuallyStartTheMovie(const std::string& url);

    Retained<MPMoviePlayerController> m_MoviePlayer;
    MediaColour m_Background;
    int64_t m_ControlMode = 0;
    int64_t m_ScalingMode = 0;
    bool m_CancelOnTouch = false;
    bool m_Listening = false;
    std::recursive_mutex m_Finishing;
};

class AVKitVideoPlayback : public RefCounted, public VideoPlayerDelegate
{
public:
    static Retained<AVKitVideoPlayback> InitAndPlay(const std::string& url, MediaColour background, bool showControls,
                                                    const std::string& videoGravity, bool cancelOnTouch);
    static AVKitVideoPlayback* GetCurrent();
    // The player view controller exists on this platform.
    static bool IsSupported() { return true; }

    void Finish();
    AVPlayerViewController* GetViewController() const { return m_VideoViewController.Get(); }
    VideoPlayer* GetVideoPlayer() const { return m_VideoPlayer.Get(); }

    void OnPlayerReady() override;
    void OnPlayerDidFinishPlayingVideo() override;
    void OnPlayerError(const VideoPlayerError* error) override;
    void OnPlayerTryResume();
    void HandleTap(UICancelGestureRecognizer* recognizer);
    void AnimationControllerForDismissedController(UIViewController* dismissed);

private:
    AVKitVideoPlayback() = default;
    ~AVKitVideoPlayback() override;
    void ActuallyStartTheMovie(const std::string& url);

    Retained<AVPlayerViewController> m_VideoViewController;
    Retained<VideoPlayer> m_VideoPlayer;
    MediaColour m_Background;
    std::string m_VideoGravity;
    bool m_ShowControls = false;
    bool m_CancelOnTouch = false;
    std::recursive_mutex m_Finishing;
};

bool IsFullScreenMovieActive();
void TryResumeFullScreenMovie();
