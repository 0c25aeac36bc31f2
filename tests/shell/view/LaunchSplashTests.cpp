// The launch splash: which launch resource it shows for the screen, the orientation rules of
// a phone splash and the activity indicator.
#include "shell/ShellTestSupport.h"
#include "shell/view/ViewTestSupport.h"

namespace
{
class LaunchSplash : public ShellFolderTest
{
protected:
    void SetUp() override
    {
        ShellFolderTest::SetUp();
        ResetViewLayerForTests("11.2");
        InitializeScreenManager();
        window = MakeRetained<UIWindow>(UIScreen::GetMainScreen()->GetBounds());
    }
    void TearDown() override
    {
        window = nullptr;
        ReleaseScreenManager();
        ResetViewLayerForTests("11.2");
        Device::SetSystemVersion(nullptr);
        ShellFolderTest::TearDown();
    }
    void WriteInfo(std::initializer_list<const char*> orientations, const char* storyboardName = nullptr)
    {
        PropertyList info = PropertyList::MakeDictionary();
        PropertyList list = PropertyList::MakeArray();
        for (const char* o : orientations)
            list.MutableArray().push_back(PropertyList::String(o));
        info.Set("UISupportedInterfaceOrientations", list);
        if (storyboardName != nullptr)
            info.Set("UILaunchStoryboardName", PropertyList::String(storyboardName));
        WriteInfoPlist(info);
        ResetShell();
    }
    Retained<UIWindow> window;
};

TEST_F(LaunchSplash, A667PointPhoneAtScale3LoadsTheDoubleDensityPortraitFile)
{
    Screen::SetMainBounds(375, 667);
    Screen::SetScale(3, 3);
    WriteInfo({"UIInterfaceOrientationPortrait"});
    WriteBundleFile("LaunchImage-800-Portrait-667h@2x.png", "image");
    ShowSplashScreen(window.Get());
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_TRUE(GetSplashSettings().orientable);
    ASSERT_NE(SplashScreen::Instance()->GetImageView(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->GetImageView()->GetImage(), BundlePath() + "/LaunchImage-800-Portrait-667h@2x.png");
    EXPECT_EQ(window->GetRootViewController(), SplashScreenController::Instance());
    EXPECT_EQ(SplashScreen::Instance()->GetSuperview(), window.Get());
    // The engine heard the splash's size in pixels.
    EXPECT_EQ(GetScreenState().systemWidth, 1125);
    EXPECT_EQ(GetScreenState().systemHeight, 2001);
    EXPECT_EQ(SplashScreenController::Instance()->SupportedInterfaceOrientations(), 2u);
}

TEST_F(LaunchSplash, LaunchImageFileNamesFollowTheScreen)
{
    SplashSettings portraitOnly;
    portraitOnly.portrait = true;
    portraitOnly.orientable = true;
    SplashSettings fixed = portraitOnly;
    fixed.orientable = false;
    SplashSettings landscape;
    landscape.landscapeLeft = true;
    landscape.orientable = true;
    struct Case
    {
        int idiom;
        double height, scale;
        int32_t orientation;
        const SplashSettings& settings;
        const char* expected;
    };
    const Case cases[] = {
        {0, 667, 3, 1, portraitOnly, "LaunchImage-800-Portrait-667h@2x"},
        {0, 568, 2, 1, fixed, "LaunchImage-700-568h@2x"},
        {0, 736, 3, 3, landscape, "LaunchImage-800-Landscape-736h@3x"},
        {0, 480, 1, 3, portraitOnly, "LaunchImage-700-Portrait"},
        {1, 1024, 3, 4, landscape, "LaunchImage-700-Landscape@2x~ipad"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchImageFileName(c.idiom, c.height, c.scale, c.orientation, c.settings), c.expected);
}

TEST_F(LaunchSplash, ALaunchStoryboardMeansNoSplashView)
{
    WriteInfo({"UIInterfaceOrientationPortrait"});
    std::filesystem::create_directories(BundlePath() + "/LaunchScreen.storyboardc");
    ShowSplashScreen(window.Get());
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_TRUE(GetSplashSettings().hasStoryboard);
    EXPECT_EQ(SplashScreen::Instance()->GetSuperview(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->GetImageView(), nullptr);
    EXPECT_EQ(window->GetRootViewController(), SplashScreenController::Instance());
    HideSplashScreen();
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
}

TEST_F(LaunchSplash, ANonOrientablePhoneSplashWithBothKindsKeepsOnlyPortraitAndUsesItsNib)
{
    ResetViewLayerForTests("10.3");
    WriteInfo({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"}, "LaunchScreen-iPhone");
    WriteBundleFile("LaunchScreen-iPhone.nib", "nib");
    ShowSplashScreen(window.Get());
    const SplashSettings& s = GetSplashSettings();
    EXPECT_FALSE(s.orientable);
    EXPECT_TRUE(s.usesLaunchNib);
    EXPECT_TRUE(s.portrait);
    EXPECT_FALSE(s.landscapeLeft);
    EXPECT_FALSE(s.landscapeRight);
    EXPECT_EQ(s.fixedOrientation, 1);
    ASSERT_NE(SplashScreen::Instance()->GetXibView(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->GetImageView(), nullptr);
}

TEST_F(LaunchSplash, TheSplashSettingsFollowSystemIdiomAndLaunchNib)
{
    struct Case
    {
        const char* system;
        int idiom;
        std::vector<const char*> orientations;
        const char* storyboardName;
        bool orientable, usesLaunchNib;
        int32_t fixedOrientation;
        uint32_t supported;
    };
    const char* P = "UIInterfaceOrientationPortrait";
    const char* R = "UIInterfaceOrientationLandscapeRight";
    const char* L = "UIInterfaceOrientationLandscapeLeft";
    const Case cases[] = {
        // A phone before 11.0 on a 667-point screen keeps one orientation.
        {"10.3", 0, {L}, "LaunchScreen-iPhone", false, true, 4, 16u},
        {"10.3", 0, {L, R}, "LaunchScreen-iPhone", false, true, 3, 8u},
        {"10.3", 0, {P, R}, "LaunchScreen-iPhone", false, true, 1, 2u},
        {"10.3", 0, {L}, nullptr, false, false, 1, 16u},
        {"7.1", 0, {R}, "LaunchScreen-iPhone", false, false, 1, 8u},
        // A pad, or any device from 11.0, rotates and keeps every orientation.
        {"10.3", 1, {L}, "LaunchScreen-iPad", true, true, 3, 16u},
        {"10.3", 1, {P, L}, "LaunchScreen-iPhone", true, false, 1, 18u},
        {"11.2", 0, {P, R, L}, "LaunchScreen-iPhone", true, true, 1, 26u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.system) + " idiom " + std::to_string(c.idiom) + " " + std::to_string(c.supported));
        HideSplashScreen();
        FillSystemVersionFlags(c.system);
        Device::SetSystemVersion(c.system);
        Device::SetUserInterfaceIdiom(c.idiom);
        PropertyList info = PropertyList::MakeDictionary();
        PropertyList list = PropertyList::MakeArray();
        for (const char* o : c.orientations)
            list.MutableArray().push_back(PropertyList::String(o));
        info.Set("UISupportedInterfaceOrientations", list);
        if (c.storyboardName != nullptr)
            info.Set("UILaunchStoryboardName", PropertyList::String(c.storyboardName));
        WriteInfoPlist(info);
        ResetShell();
        ShowSplashScreen(window.Get());
        const SplashSettings& s = GetSplashSettings();
        EXPECT_EQ(s.orientable, c.orientable);
        EXPECT_EQ(s.usesLaunchNib, c.usesLaunchNib);
        EXPECT_EQ(s.fixedOrientation, c.fixedOrientation);
        ASSERT_NE(SplashScreenController::Instance(), nullptr);
        EXPECT_EQ(SplashScreenController::Instance()->SupportedInterfaceOrientations(), c.supported);
    }
}

TEST_F(LaunchSplash, AnAssetCatalogLaunchImageComesBeforeTheBundleFile)
{
    // The headless screen is 667 x 375 points: the catalog image is named for that height.
    WriteInfo({"UIInterfaceOrientationPortrait"});
    WriteBundleFile("Assets/LaunchImage~667h.png", "image");
    WriteBundleFile("LaunchImage-800-Portrait-667h@2x.png", "image");
    ShowSplashScreen(window.Get());
    ASSERT_NE(SplashScreen::Instance()->GetImageView(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->GetImageView()->GetImage(), BundlePath() + "/Assets/LaunchImage~667h.png");
}

TEST_F(LaunchSplash, OnlyAStyleOfZeroOrMoreShowsOneIndicator)
{
    Retained<UIView> parent = MakeRetained<UIView>(geom::Rect{{0, 0}, {200, 100}});
    ShowActivityIndicator(parent.Get(), -1);
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    ShowActivityIndicator(parent.Get(), 2);
    ActivityIndicator* indicator = GetActivityIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->IsAnimating());
    EXPECT_EQ(indicator->GetStyle(), 2);
    ShowActivityIndicator(parent.Get(), 0);
    EXPECT_EQ(GetActivityIndicator(), indicator) << "one at a time";
    indicator->SetBounds(geom::Rect{{0, 0}, {20, 20}});
    indicator->LayoutSubviews();
    EXPECT_EQ(indicator->GetFrame().origin.x, 90);
    EXPECT_EQ(indicator->GetFrame().origin.y, 40);
    HideActivityIndicator();
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    EXPECT_TRUE(parent->GetSubviews().empty());
}
} // namespace
