/*
 * Puts the launch picture on the window and keeps it matched to the device's orientation until the
 * splash is hidden. ShowSplashScreen makes the controller, whose Create refills gSettings from the
 * bundle and the device, builds the splash and, when there is no compiled storyboard, loads its
 * content and turns it into place. Later rotations reach the controller, which either reloads the
 * content for the new orientation or holds the splash at one fixed orientation. Splash, controller
 * and indicator live in file-level references that the hide functions clear; gSettings stays
 * readable afterwards.
 */
#include "shell/view/LaunchSplash.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "apple/Bundle.h"
#include "apple/Device.h"
#include "apple/UIScreen.h"
#include "shell/app/ShellState.h"
#include "shell/device/ShellEnvironment.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlatformServices.h"
#include "shell/view/OrientationSupport.h"
#include "shell/view/TolvaView.h"

namespace
{
Retained<SplashScreen> gSplash;
Retained<SplashScreenController> gController;
Retained<ActivityIndicator> gIndicator;
SplashSettings gSettings;

// A bundle resource "<name>.<type>": compiled storyboards and nibs may be folders.
bool HasBundleResource(const char* name, const char* type)
{
    // The error_code overload does not throw; a path that can't be examined counts as absent.
    std::error_code ec;
    return std::filesystem::exists(GetMainBundle().GetBundlePath() + "/" + name + "." + type, ec);
}

const char* NibNameForIdiom(int idiom)
{
    // Any other idiom gets null, which makes UpdateOrientation skip the nib and go on to the
    // images.
    return idiom == 1 ? "LaunchScreen-iPad" : idiom == 0 ? "LaunchScreen-iPhone" : nullptr;
}

const char* ScaleSuffix(double scale)
{
    // In-between densities take the next larger image: 1.5 gives @2x and 2.6 gives @3x.
    return scale <= 1 ? "" : scale <= 2 ? "@2x" : "@3x";
}

const char* OrientationSuffix(int32_t orientation, const SplashSettings& s)
{
    if (!s.orientable)
        return "";
    const bool portrait = s.portrait || s.portraitUpsideDown;
    const bool landscape = s.landscapeLeft || s.landscapeRight;
    if ((orientation == 1 || orientation == 2) && portrait)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscape)
        return "-Landscape";
    // Reached for orientation 0 or one whose kind isn't supported: orientation 3 with only
    // portrait flags set gives -Portrait.
    return portrait ? "-Portrait" : "-Landscape";
}

std::string CatalogLaunchImageName(int idiom, geom::Size bounds)
{
    if (idiom == 1)
        return "LaunchImage~iPad";
    if (idiom != 0)
        return "LaunchImage";
    // Either side may match, so a 667 by 375 landscape screen finds the same LaunchImage~667h as
    // an upright one.
    for (int height : {568, 667, 736})
        if (bounds.width == height || bounds.height == height)
            return "LaunchImage~" + std::to_string(height) + "h";
    return "LaunchImage";
}
} // namespace

// Idiom 0, height 667 and scale 3 with settings that aren't orientable give
// LaunchImage-800-667h@2x. Idiom 1 at scale 3, orientable and in a supported landscape, gives
// LaunchImage-700-Landscape@2x~ipad.
std::string LaunchImageFileName(int idiom, double height, double scale, int32_t orientation, const SplashSettings& settings)
{
    char name[128];
    if (idiom == 1)
    {
        std::snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", "-700", OrientationSuffix(orientation, settings),
                      ScaleSuffix(std::min(scale, 2.0)));
        return name;
    }
    const char* system = "-700";
    const char* heightSuffix = "";
    scale = std::min(scale, 3.0);
    if (height == 568)
    {
        heightSuffix = "-568h";
    }
    else if (height == 667)
    {
        heightSuffix = "-667h";
        system = "-800";
        // The 667-point phones have only the double-density image.
        scale = std::min(scale, 2.0);
    }
    else if (height == 736)
    {
        heightSuffix = "-736h";
        system = "-800";
    }
    std::snprintf(name, sizeof(name), "LaunchImage%s%s%s%s", system, OrientationSuffix(orientation, settings), heightSuffix, ScaleSuffix(scale));
    return name;
}

SplashScreen* SplashScreen::Instance()
{
    return gSplash.Get();
}

void SplashScreen::UpdateOrientation(int32_t orientation)
{
    UIScreen* screen = UIScreen::GetMainScreen();
    const double scale = TolvaScreenScaleFactor(screen);
    const geom::Size size = GetBounds().size;
    // The size goes over in whole pixels, cut off rather than rounded: 375 by 667 points at scale
    // 2 become 750 by 1334.
    SetScreenSizeAndOrientation(int32_t(size.width * scale), int32_t(size.height * scale), orientation);
    UpdateEngineSafeAreaFromView(this);
    if (gSettings.hasStoryboard)
        return;

    const int idiom = Device::GetUserInterfaceIdiom();
    const char* nib = NibNameForIdiom(idiom);
    if (nib != nullptr && gSettings.usesLaunchNib && HasBundleResource(nib, "nib"))
    {
        // One nib view serves all later orientations, and the return below keeps an image view
        // from being made beside it.
        if (!m_XibView)
        {
            m_XibView = MakeRetained<UIView>(GetBounds());
            AddSubview(m_XibView.Get());
        }
        return;
    }

    const geom::Size bounds = screen->GetBounds().size;
    const Bundle& bundle = GetMainBundle();
    std::string image = bundle.GetCatalogImagePath(CatalogLaunchImageName(idiom, bounds).c_str());
    // The asset catalog comes first; a loose png is looked up only when the catalog gives no path.
    if (image.empty())
        image = bundle.GetPathForResource(LaunchImageFileName(idiom, bounds.height, screen->GetScale(), orientation, gSettings).c_str(), "png");
    // The image view is made once. Later calls only swap its picture, which is how a rotation
    // changes the image.
    if (!m_ImageView)
    {
        m_ImageView = MakeRetained<UIImageView>();
        AddSubview(m_ImageView.Get());
    }
    m_ImageView->SetImage(image);
}

void SplashScreen::LayoutSubviews()
{
    UIView* view = m_XibView ? m_XibView.Get() : m_ImageView.Get();
    if (view != nullptr)
        view->SetFrame(GetBounds());
}

void SplashScreen::FreeSubviews()
{
    // The views leave the hierarchy while their references are still held. A second call finds
    // both null and does nothing.
    if (m_ImageView)
        m_ImageView->RemoveFromSuperview();
    if (m_XibView)
        m_XibView->RemoveFromSuperview();
    m_ImageView = nullptr;
    m_XibView = nullptr;
}

SplashScreenController* SplashScreenController::Instance()
{
    return gController.Get();
}

void SplashScreenController::Create(UIWindow* window)
{
    SplashSettings& s = gSettings;
    // The orientation flags below are only switched on while the list is read, so leftovers from
    // an earlier Create must go first.
    s = SplashSettings();
    s.hasStoryboard = HasBundleResource("LaunchScreen", "storyboardc");
    if (const PropertyList* list = GetMainBundle().GetInfoValue("UISupportedInterfaceOrientations"))
    {
        for (const PropertyList& item : list->AsArray())
        {
            const std::string& value = item.AsString();
            s.portrait |= value == "UIInterfaceOrientationPortrait";
            s.portraitUpsideDown |= value == "UIInterfaceOrientationPortraitUpsideDown";
            s.landscapeRight |= value == "UIInterfaceOrientationLandscapeRight";
            s.landscapeLeft |= value == "UIInterfaceOrientationLandscapeLeft";
        }
    }
    const int idiom = Device::GetUserInterfaceIdiom();
    const ShellState& state = GetShellState();
    UIScreen* screen = UIScreen::GetMainScreen();
    const geom::Rect bounds = screen->GetBounds();
    s.orientable = bounds.size.width == 736 || bounds.size.height == 736 || idiom != 0 || state.systemAtLeast11_0;
    const char* storyboard = GetLaunchStoryboardName();
    // The null test must come before strcmp. The name has to match the idiom's own nib, so
    // LaunchScreen-iPad on idiom 0 leaves this false.
    s.usesLaunchNib = storyboard != nullptr && state.systemAtLeast8_0 &&
                      std::strcmp(storyboard, idiom != 0 ? "LaunchScreen-iPad" : "LaunchScreen-iPhone") == 0;
    // Chosen before the flags are trimmed below: 3 for a nib application with no portrait flag, 1
    // for everything else.
    s.fixedOrientation = s.usesLaunchNib && !s.portrait && !s.portraitUpsideDown ? 3 : 1;

    gSplash = MakeRetained<SplashScreen>(bounds);
    gSplash->SetContentScaleFactor(screen->GetScale());
    if (s.orientable)
    {
        gSplash->SetAutoresizingMask(kFlexibleWidthAndHeight);
        gSplash->SetAutoresizesSubviews(true);
    }
    else
    {
        // A splash that can't follow the device keeps one kind of orientation, portrait if
        // supported. SupportedInterfaceOrientations then reports the trimmed flags.
        if (s.portrait || s.portraitUpsideDown)
            s.landscapeLeft = s.landscapeRight = false;
        // With both landscape flags, left is dropped and orientation 3 stays, giving a mask of 8.
        // With left alone the splash is held at 4, giving 16.
        if (s.landscapeLeft && s.usesLaunchNib)
        {
            if (s.landscapeRight)
                s.landscapeLeft = false;
            else
                s.fixedOrientation = 4;
        }
    }
    window->SetRootViewController(this);
    if (!s.hasStoryboard)
    {
        SetView(gSplash.Get());
        window->AddSubview(gSplash.Get());
        window->BringSubviewToFront(gSplash.Get());
        const int32_t orientation = InterfaceOrientationOf(this);
        // UpdateOrientation reports the splash's bounds to the engine as the screen size, and
        // ApplyOrientationTransform may swap their sides, so the report must come first.
        gSplash->UpdateOrientation(orientation);
        ApplyOrientationTransform(this, gSplash.Get(), s.orientable ? orientation : s.fixedOrientation);
    }
}

uint32_t SplashScreenController::SupportedInterfaceOrientations()
{
    // Bit n stands for orientation n: portrait with landscape right gives 2 + 8 = 10.
    return (gSettings.portrait ? 2u : 0u) | (gSettings.portraitUpsideDown ? 4u : 0u) | (gSettings.landscapeRight ? 8u : 0u) |
           (gSettings.landscapeLeft ? 16u : 0u);
}

void SplashScreenController::ViewWillTransitionToSize(geom::Size size, TransitionCoordinator* coordinator)
{
    if (GetShellState().systemAtLeast8_0 && gSplash)
    {
        const int32_t next = OrientationAfterTransform(InterfaceOrientationOf(this), coordinator != nullptr ? coordinator->GetTargetTransform() : geom::kZeroTransform);
        if (gSettings.orientable)
        {
            gSplash->UpdateOrientation(next);
        }
        else if (coordinator != nullptr)
        {
            // The captured reference keeps the controller alive until the block runs.
            // HideSplashScreen may have cleared gSplash by then, so the block tests it again.
            Retained<SplashScreenController> self = Retained<SplashScreenController>::Retain(this);
            coordinator->AnimateAlongsideTransition([self] {
                if (gSplash)
                    ApplyOrientationTransform(self.Get(), gSplash.Get(), gSettings.fixedOrientation);
            });
        }
    }
    // Goes past TolvaViewControllerBase straight to UIViewController, so the base's calls to the
    // application controller and its keyboard handling don't run for a splash rotation.
    UIViewController::ViewWillTransitionToSize(size, coordinator);
}

void SplashScreenController::WillRotateToInterfaceOrientation(int32_t orientation, double duration)
{
    // From system 8.0 on ViewWillTransitionToSize does this work; the version test keeps one
    // rotation from being handled twice.
    if (!GetShellState().systemAtLeast8_0 && gSettings.orientable && gSplash)
        gSplash->UpdateOrientation(ToInterfaceOrientation(orientation));
    UIViewController::WillRotateToInterfaceOrientation(orientation, duration);
}

void SplashScreenController::DidRotateFromInterfaceOrientation(int32_t orientation)
{
    if (!GetShellState().systemAtLeast8_0 && !gSettings.orientable && gSplash)
        ApplyOrientationTransform(this, gSplash.Get(), gSettings.fixedOrientation);
    UIViewController::DidRotateFromInterfaceOrientation(orientation);
}

void ActivityIndicator::Show(UIView* parent)
{
    parent->AddSubview(this);
    m_Animating = true;
}

void ActivityIndicator::LayoutSubviews()
{
    if (UIView* parent = GetSuperview())
    {
        const geom::Size size = parent->GetBounds().size;
        const geom::Size own = GetBounds().size;
        // The indicator keeps its own size: 20 by 20 in a 320 by 480 parent lands at 150, 230.
        SetFrame(geom::Rect{{size.width / 2 - own.width / 2, size.height / 2 - own.height / 2}, own});
    }
}

void ShowSplashScreen(UIWindow* window)
{
    // The storyboard's controller is of the splash controller's class as well.
    gController = MakeRetained<SplashScreenController>();
    // gController is already set here, so Instance() answers while Create runs.
    gController->Create(window);
    window->MakeKeyAndVisible();
}

void HideSplashScreen()
{
    if (gSplash)
    {
        gSplash->RemoveFromSuperview();
        gSplash->FreeSubviews();
    }
    gSplash = nullptr;
    gController = nullptr;
}

UIView* GetSplashScreenView()
{
    return gSplash.Get();
}

void ShowActivityIndicator(UIView* parent, int32_t style)
{
    // A second request while one is shown changes neither its parent nor its style;
    // HideActivityIndicator has to come first.
    if (style < 0 || gIndicator || parent == nullptr)
        return;
    gIndicator = MakeRetained<ActivityIndicator>(style);
    gIndicator->SetContentScaleFactor(UIScreen::GetMainScreen()->GetScale());
    gIndicator->Show(parent);
}

void HideActivityIndicator()
{
    if (!gIndicator)
        return;
    gIndicator->StopAnimating();
    gIndicator->RemoveFromSuperview();
    gIndicator = nullptr;
}

ActivityIndicator* GetActivityIndicator()
{
    return gIndicator.Get();
}

const SplashSettings& GetSplashSettings()
{
    return gSettings;
}
