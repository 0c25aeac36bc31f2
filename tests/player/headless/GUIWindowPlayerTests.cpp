// The GUI window scene (tests/imgui/data/gui_window.json) through the headless player on Mesa:
// one behaviour of the test script module draws script GUI every pass (a group holding a
// health bar texture stretched and fitted, a box, a button, a toggle that is on, a
// horizontal scrollbar and a window with a label) over a solid-colour camera. The last of
// three captured frames is compared with the kept golden, headless and in the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PlayerPictures.h"
#include "support/TempFolder.h"

namespace
{
const char kGUIWindowScene[] = TOLVA_IMGUI_TEST_DIR "/data/gui_window.json";
const char kGUIWindowGolden[] = TOLVA_IMGUI_TEST_DIR "/golden/gui_window.png";

class GUIWindowPlayer : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    }
};

bool NearColour(const uint8_t* pixel, int r, int g, int b)
{
    return std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2;
}

// One of the health bar texture's two checker colours.
bool IsBar(const uint8_t* pixel)
{
    return NearColour(pixel, 220, 40, 40) || NearColour(pixel, 250, 120, 60);
}

bool IsClear(const uint8_t* pixel)
{
    return NearColour(pixel, int(0.12f * 255), int(0.16f * 255), int(0.24f * 255));
}
} // namespace

TEST_F(GUIWindowPlayer, TheGUIWindowSceneMatchesItsGolden)
{
    Picture actual;
    std::string log;
    ASSERT_NO_FATAL_FAILURE(RunScene(P("gui_window"), kGUIWindowScene, actual, log));
    ExpectMatchesGolden(actual, kGUIWindowGolden, "gui_window");

    // What the picture shows, whatever the golden (GUI points are pixels here): the
    // stretched bar fills its 120 x 16 rect at the group's origin (10, 10); the fitted bar
    // keeps the texture's 4:1 aspect in its 60 x 30 rect, so it is 15 high and centred,
    // leaving the rect's top and bottom clear; beyond the group nothing is drawn.
    auto at = [&actual](int32_t x, int32_t y) { return PixelAt(actual, x, y); };
    EXPECT_TRUE(IsBar(at(12, 12))) << log;
    EXPECT_TRUE(IsBar(at(127, 24)));
    EXPECT_TRUE(IsClear(at(135, 18))) << "the stretched bar ends at x 130";
    EXPECT_TRUE(IsBar(at(40, 49))) << "the fitted bar's middle";
    EXPECT_TRUE(IsClear(at(40, 37))) << "above the fitted bar";
    EXPECT_TRUE(IsClear(at(40, 60))) << "below the fitted bar";
    // The box, the window's body and the scrollbar's trough are drawn over the clear colour.
    EXPECT_FALSE(IsClear(at(200, 30)));
    EXPECT_FALSE(IsClear(at(240, 150)));
    EXPECT_FALSE(IsClear(at(15, 128)));
    EXPECT_TRUE(IsClear(at(600, 400)));
}

// The same scene in a window on SDL's offscreen video driver gives the same picture.
TEST_F(GUIWindowPlayer, TheGUIWindowSceneInAWindowMatchesTheSameGolden)
{
    ASSERT_NO_FATAL_FAILURE(BuildScene(P("gui_window"), kGUIWindowScene));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const ProgramRun run = RunCapturingPlayer(P("gui_window"), {"-windowed"});
    unsetenv("SDL_VIDEODRIVER");
    if (run.err.find("gfx device intialization failed") != std::string::npos || run.err.find("windowed mode: ") != std::string::npos)
        GTEST_SKIP() << "no OpenGL ES context or no offscreen window on this machine: " << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    Picture actual;
    ASSERT_TRUE(ReadPicture(P("gui_window/frames/frame-00003.png"), actual)) << run.err;
    ExpectMatchesGolden(actual, kGUIWindowGolden, "gui_window-windowed");
}
