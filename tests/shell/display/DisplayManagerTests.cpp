// The displays: one connection per screen, the engine's display list as screens come and go,
// and the sizes the engine asks for.
#include "support/LogCapture.h"
#include "shell/view/ViewTestSupport.h"

namespace
{
// Adds one lookup to the view layer's fixture: from a screen to its place in the engine's display
// list.
class Displays : public ViewLayerTest
{
protected:
    // Walks the engine's records and compares their keys with the screen's address. Null records
    // are skipped, and -1 means that no record has the screen.
    int32_t IndexOf(const UIScreen* screen)
    {
        for (uint32_t i = 0; i < GetDisplayCount(); ++i)
        {
            DisplayRecord* record = GetDisplayRecord(int32_t(i));
            if (record != nullptr && record->key == screen)
                return int32_t(i);
        }
        return -1;
    }
};

TEST_F(Displays, TheManagerKeepsAConnectionPerScreenWithTheMainScreenFirst)
{
    // Connected before Initialize, so the count of 2 below includes a screen that was there first.
    Retained<UIScreen> external = UIScreen::Connect(1920, 1080, 1);
    DisplayManager::Initialize();
    DisplayManager& manager = DisplayManager::Instance();
    EXPECT_EQ(manager.GetDisplayCount(), 2u);
    ASSERT_NE(manager.GetMainDisplay(), nullptr);
    EXPECT_EQ(manager.GetMainDisplay()->GetScreen(), UIScreen::GetMainScreen());
    EXPECT_EQ(manager.GetMainDisplay()->GetScreenSize(), (geom::Size{1334, 750}));
    EXPECT_EQ(external->GetOverscanCompensation(), 2);
    EXPECT_EQ(TolvaDisplayCount(), 2);
    EXPECT_EQ(TolvaMainDisplayIndex(), 0);
    manager.UpdateDisplayListInTolva();
    EXPECT_EQ(IndexOf(UIScreen::GetMainScreen()), 0);
    EXPECT_EQ(IndexOf(external.Get()), 1);

    LogCapture log;
    // A second Initialize has to log its message and leave the existing instance in place, hence
    // the address comparison.
    DisplayManager::Initialize();
    EXPECT_TRUE(log.Contains("[DisplayManager Initialize] called after creating handler")) << log.Text();
    EXPECT_EQ(&DisplayManager::Instance(), &manager);
}

TEST_F(Displays, ReconnectingKeepsTheIndicesOfScreensStillConnectedAndANinthGetsNone)
{
    DisplayManager::Instance().UpdateDisplayListInTolva();
    std::vector<Retained<UIScreen>> screens;
    // The main screen holds index 0, so these three take 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        screens.push_back(UIScreen::Connect(800 + i, 600, 1));
    EXPECT_EQ(IndexOf(screens[2].Get()), 3);
    UIScreen::Disconnect(screens[1].Get());
    EXPECT_EQ(IndexOf(screens[1].Get()), -1);
    EXPECT_EQ(IndexOf(screens[2].Get()), 3) << "the gap stays reserved";
    Retained<UIScreen> again = UIScreen::Connect(1024, 768, 1);
    EXPECT_EQ(IndexOf(again.Get()), 2) << "a new screen takes the first free entry";
    EXPECT_EQ(IndexOf(screens[0].Get()), 1);

    // Four screens are connected here: the main one, two of the first three and the reconnected
    // one. Five more make nine connections, but the engine's list stops at 8 records.
    for (int i = 0; i < 5; ++i)
        screens.push_back(UIScreen::Connect(640, 480, 1));
    EXPECT_EQ(GetDisplayCount(), 8u);
    EXPECT_EQ(DisplayManager::Instance().GetDisplayCount(), 9u);
    EXPECT_EQ(IndexOf(screens.back().Get()), -1) << "a ninth screen has no entry";
}

TEST_F(Displays, DisconnectingANeverActivatedScreenLeavesTheCamerasAlone)
{
    RecordingNeighbours neighbours;
    SetShellNeighbours(&neighbours);
    DisplayManager::Instance();
    Retained<UIScreen> external = UIScreen::Connect(1280, 720, 1);
    ASSERT_TRUE(DisplayManager::Instance().IsDisplayAvailable(external.Get()));
    UIScreen::Disconnect(external.Get());
    EXPECT_FALSE(DisplayManager::Instance().IsDisplayAvailable(external.Get()));
    EXPECT_EQ(neighbours.events, std::vector<std::string>{});
    // The recorder is a local of this test, so the shell must drop its pointer before the test
    // returns.
    SetShellNeighbours(nullptr);
}

TEST_F(Displays, AskingASecondaryDisplaysSizesActivatesItOnce)
{
    Retained<UIScreen> external = UIScreen::Connect(1280, 720, 2);
    DisplayManager::Instance().UpdateDisplayListInTolva();
    DisplayConnection* connection = DisplayManager::Instance().GetDisplay(external.Get());
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->GetView(), nullptr);

    // The -1 values show whether a call wrote anything: after the null-screen call the width must
    // still be -1.
    int32_t width = -1, height = -1;
    TolvaGetDisplaySystemSize(nullptr, &width, &height);
    EXPECT_EQ(width, -1) << "a null screen answers nothing";
    // The connection has no view before this request. Asking for the record activates the display,
    // so the sizes, the view and the window are there afterwards.
    DisplayRecord* record = GetDisplayRecord(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->renderingWidth, 1280);
    EXPECT_EQ(record->renderingHeight, 720);
    ASSERT_NE(connection->GetView(), nullptr);
    EXPECT_NE(dynamic_cast<TolvaRenderingView*>(connection->GetView()), nullptr);
    EXPECT_EQ(connection->GetView()->GetContentScaleFactor(), 2.0);
    EXPECT_EQ(connection->GetWindow()->GetScreen(), external.Get());
    EXPECT_FALSE(connection->GetWindow()->IsHidden());

    // A requested resolution changes the rendering size alone: activation then answers 640, while
    // the system size stays 1280 by 720.
    connection->RequestRenderingResolution(geom::Size{640, 360});
    TolvaActivateDisplay(external.Get(), &width, &height);
    EXPECT_EQ(width, 640);
    TolvaGetDisplaySystemSize(external.Get(), &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
}

TEST_F(Displays, TheMainScreensConnectionIsMadeWithTheLaunchWindow)
{
    LogCapture log;
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    // For the main screen CreateView logs a message and makes no view; the view has to come in
    // through CreateWithWindow.
    main->CreateView(true);
    EXPECT_TRUE(log.Contains(kMainScreenConnectionMessage));
    EXPECT_EQ(main->GetView(), nullptr);
    Retained<UIWindow> window = MakeRetained<UIWindow>(geom::Rect{{0, 0}, {667, 375}});
    // At scale 2 a width of 667.4 points is 1334.8 pixels, and the expected width is 1334.
    // Rounding to the nearest pixel would give 1335.
    Retained<TolvaView> view = MakeRetained<TolvaView>(geom::Rect{{0, 0}, {667.4, 375}}, 2.0);
    main->CreateWithWindow(window.Get(), view.Get());
    EXPECT_EQ(main->GetScreenSize(), (geom::Size{1334, 750}));
    int32_t width = 0, height = 0;
    TolvaActivateDisplay(UIScreen::GetMainScreen(), &width, &height);
    EXPECT_EQ(width, 1334);
    EXPECT_EQ(main->GetView(), view.Get()) << "no other view made";
}
} // namespace
