#pragma once
// The shell's launch splash: from launch to the first engine frame the window shows the
// application's launch screen (a launch storyboard, a launch nib or a launch image from the
// bundle), optionally with a spinning activity indicator, so the hand-over from the system's
// own launch screen is seamless. Nothing is drawn here: the views carry what they would show.
// Main thread only.
#include <cstdint>
#include <string>

#include "apple/UIView.h"
#include "shell/view/TolvaViewControllers.h"

class UIWindow;

class SplashScreen : public UIImageView
{
public:
    explicit SplashScreen(const geom::Rect& frame) : UIImageView(frame) {}
    // Null outside ShowSplashScreen .. HideSplashScreen.
    static SplashScreen* Instance();
    // Tells the engine the splash's size and orientation, then loads the launch nib or image
    // for it.
    void UpdateOrientation(int32_t orientation);
    void LayoutSubviews() override;
    void FreeSubviews();

    UIView* GetXibView() const { return m_XibView.Get(); }
    UIImageView* GetImageView() const { return m_ImageView.Get(); }

private:
    Retained<UIImageView> m_ImageView;
    Retained<UIView> m_XibView;
};

class SplashScreenController : public TolvaViewControllerBase
{
public:
    static SplashScreenController* Instance();
    // Reads the splash settings, makes the splash and becomes the window's root controller.
    void Create(UIWindow* window);
    bool ShouldAutorotate() override { return true; }
    // The bits of the orientations the information list supports.
    uint32_t SupportedInterfaceOrientations() override;
    void ViewWillTransitionToSize(geom::Size size, TransitionCoordinator* coordinator) override;
    void WillRotateToInterfaceOrientation(int32_t orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(int32_t orientation) override;
};

// A spinning indicator centred on its parent.
class ActivityIndicator : public UIView
{
public:
    explicit ActivityIndicator(int32_t style) : m_Style(style) {}
    void Show(UIView* parent);
    void LayoutSubviews() override;
    int32_t GetStyle() const { return m_Style; }
    bool IsAnimating() const { return m_Animating; }
    void StopAnimating() { m_Animating = false; }

private:
    int32_t m_Style;
    bool m_Animating = false;
};

void ShowSplashScreen(UIWindow* window);
void HideSplashScreen();
UIView* GetSplashScreenView();
// Only a style of 0 or more shows an indicator, and only one at a time.
void ShowActivityIndicator(UIView* parent, int32_t style);
void HideActivityIndicator();
ActivityIndicator* GetActivityIndicator();

// The splash settings read by the last Create (tests).
struct SplashSettings
{
    bool portrait = false, portraitUpsideDown = false, landscapeRight = false, landscapeLeft = false;
    bool orientable = false;
    bool usesLaunchNib = false;
    bool hasStoryboard = false;
    int32_t fixedOrientation = 1;
};
const SplashSettings& GetSplashSettings();
// The file name (without ".png") a launch image is looked up under when the asset catalog
// has none.
std::string LaunchImageFileName(int idiom, double screenHeight, double screenScale, int32_t orientation, const SplashSettings& settings);
