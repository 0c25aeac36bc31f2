#pragma once
// The platform's ready-made full-screen players, headless: a movie player controller that
// prepares a clip, announces its source type, media types and natural size, plays it by
// itself once prepared and announces the end; and a player view controller that shows an
// AVPlayer. Notices are posted on the main thread, with the controller as their object.
#include <functional>
#include <optional>
#include <string>

#include "apple/Geometry.h"
#include "apple/RefCounted.h"
#include "apple/UIView.h"
#include "apple/UIViewController.h"
#include "apple/media/AVPlayer.h"

inline constexpr char MPMoviePlayerPlaybackDidFinishNotification[] = "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr char MPMoviePlayerDidExitFullscreenNotification[] = "MPMoviePlayerDidExitFullscreenNotification";
inline constexpr char MPMovieSourceTypeAvailableNotification[] = "MPMovieSourceTypeAvailableNotification";
inline constexpr char MPMovieMediaTypesAvailableNotification[] = "MPMovieMediaTypesAvailableNotification";
inline constexpr char MPMovieNaturalSizeAvailableNotification[] = "MPMovieNaturalSizeAvailableNotification";

inline constexpr char AVLayerVideoGravityResizeAspect[] = "AVLayerVideoGravityResizeAspect";
inline constexpr char AVLayerVideoGravityResizeAspectFill[] = "AVLayerVideoGravityResizeAspectFill";
inline constexpr char AVLayerVideoGravityResize[] = "AVLayerVideoGravityResize";

struct MediaColour
{
    float r = 0, g = 0, b = 0, a = 1;
};

class MPMoviePlayerController : public RefCounted
{
public:
    enum SourceType
    {
        kSourceTypeUnknown = 0,
        kSourceTypeFile = 1,
        kSourceTypeStreaming = 2,
    };
    enum MediaTypeMask
    {
        kMediaTypeNone = 0,
        kMediaTypeVideo = 1,
        kMediaTypeAudio = 2,
    };
    enum ScalingMode
    {
        kScalingModeNone = 0,
        kScalingModeAspectFit = 1,
        kScalingModeAspectFill = 2,
        kScalingModeFill = 3,
    };

    // Null for an empty URL.
    static Retained<MPMoviePlayerController> InitWithContentURL(const std::string& url);

    UIView* GetView() const { return m_View.Get(); }
    void SetBackgroundColour(MediaColour colour) { m_Background = colour; }
    MediaColour GetBackgroundColour() const { return m_Background; }
    void SetControlStyle(int64_t style) { m_ControlStyle = style; }
    int64_t GetControlStyle() const { return m_ControlStyle; }
    void SetScalingMode(int64_t mode) { m_ScalingMode = mode; }
    int64_t GetScalingMode() const { return m_ScalingMode; }

    // Loads the clip; when prepared, posts the three availability notices and plays.
    void PrepareToPlay();
    void Play();
    void Pause();
    void Stop();
    bool IsPrepared() const { return m_Prepared; }
    int32_t GetSourceType() const { return m_SourceType; }
    int32_t GetMediaTypes() const { return m_MediaTypes; }
    geom::Size GetNaturalSize() const { return m_NaturalSize; }
    AVPlayer* GetPlayer() const { return m_Player.Get(); }

private:
    MPMoviePlayerController() = default;
    ~MPMoviePlayerController() override;
    void Prepared(AVURLAsset* asset);

    Retained<UIView> m_View;
    Retained<AVURLAsset> m_Asset;
    Retained<AVPlayer> m_Player;
    MediaColour m_Background;
    int64_t m_ControlStyle = 0;
    int64_t m_ScalingMode = kScalingModeAspectFit;
    bool m_Prepared = false;
    bool m_Preparing = false;
    int32_t m_SourceType = kSourceTypeUnknown;
    int32_t m_MediaTypes = kMediaTypeNone;
    geom::Size m_NaturalSize;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

class AVPlayerViewController : public UIViewController
{
public:
    static Retained<AVPlayerViewController> Create() { return Retained<AVPlayerViewController>::Adopt(new AVPlayerViewController()); }

    // Answers that replace the class's own for every instance, made and to come (main thread).
    // An empty function, or one answering nothing, keeps the class's own answer.
    struct ReplacedAnswers
    {
        std::function<std::optional<uint32_t>()> supportedInterfaceOrientations;
        std::function<std::optional<bool>()> prefersStatusBarHidden;
    };
    static void ReplaceAnswers(ReplacedAnswers answers);

    uint32_t SupportedInterfaceOrientations() override;
    bool PrefersStatusBarHidden() override;

    void SetPlayer(AVPlayer* player) { m_Player = Retained<AVPlayer>::Retain(player); }
    AVPlayer* GetPlayer() const { return m_Player.Get(); }
    void SetShowsPlaybackControls(bool shows) { m_ShowsControls = shows; }
    bool GetShowsPlaybackControls() const { return m_ShowsControls; }
    void SetVideoGravity(const std::string& gravity) { m_Gravity = gravity; }
    const std::string& GetVideoGravity() const { return m_Gravity; }
    void SetAllowsPictureInPicturePlayback(bool allows) { m_PictureInPicture = allows; }
    bool GetAllowsPictureInPicturePlayback() const { return m_PictureInPicture; }
    void SetBackgroundColour(MediaColour colour) { m_Background = colour; }
    MediaColour GetBackgroundColour() const { return m_Background; }

    // The transitioning delegate's dismissal question, asked when the controller goes away.
    void SetDismissalHandler(std::function<void(UIViewController*)> handler) { m_DismissalHandler = std::move(handler); }
    // Presents from the presenter (headless: at once, without animation).
    void PresentFrom(UIViewController* presenter);
    UIViewController* GetPresenter() const { return m_Presenter; }
    bool IsBeingPresented() const { return false; }
    bool IsBeingDismissed() const { return m_Dismissing; }
    // Dismissal by the caller, or by the platform's own control (the done button).
    void Dismiss();

private:
    AVPlayerViewController();
    Retained<AVPlayer> m_Player;
    bool m_ShowsControls = true;
    std::string m_Gravity = AVLayerVideoGravityResizeAspect;
    bool m_PictureInPicture = true;
    MediaColour m_Background;
    std::function<void(UIViewController*)> m_DismissalHandler;
    UIViewController* m_Presenter = nullptr;
    bool m_Dismissing = false;
};
