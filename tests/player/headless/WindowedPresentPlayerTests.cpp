// The windowed player's present on SDL's offscreen video driver (no display server): the
// engine's contexts are made on the window's EGL display and each frame reaches the window's
// back buffer on the GPU. The scene is the canvas modes scene (tests/player/headless/data/
// canvas_modes.json); the window is the main screen in points (667 x 375), the frame 1334 x 750
// pixels, so the window shows the frame halved with linear filtering.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "PlayerPictures.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{
class WindowedPresentPlayer : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        ASSERT_NO_FATAL_FAILURE(BuildScene(P("scene"), TOLVA_PLAYER_HEADLESS_TEST_DIR "/data/canvas_modes.json"));
    }

    ProgramRun RunWindowed(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"-data", P("scene/Data"), "-windowed", "-fixed-frame-time", "0.02"});
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ProgramRun run = RunProgram(TOLVA_PLAYER, arguments);
        unsetenv("SDL_VIDEODRIVER");
        return run;
    }
};

bool NoWindowHere(const ProgramRun& run)
{
    return run.err.find("gfx device intialization failed") != std::string::npos || run.err.find("windowed mode: ") != std::string::npos;
}

// The summary's ", glReadPixels calls N"; -1 when it has none.
long ReadPixelsCalls(const std::string& log)
{
    const size_t at = log.find("glReadPixels calls ");
    long calls = -1;
    if (at == std::string::npos || std::sscanf(log.c_str() + at, "glReadPixels calls %ld", &calls) != 1)
        return -1;
    return calls;
}
} // namespace

TEST_F(WindowedPresentPlayer, AHundredFramesWithoutCaptureReadNothingBack)
{
    const ProgramRun run = RunWindowed({"-frames", "100"});
    if (NoWindowHere(run))
        GTEST_SKIP() << "no OpenGL ES context or no offscreen window on this machine: " << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("The window shows the engine's frames on its own EGL display"), std::string::npos)
        << "the engine's contexts and the window's share one EGL display\n"
        << run.err;
    EXPECT_EQ(ReadPixelsCalls(run.err), 0) << run.err;

    // The same run capturing its frames reads back each frame it writes, and nothing else.
    const ProgramRun captured = RunWindowed({"-frames", "10", "-capture-frames", P("frames")});
    ASSERT_EQ(captured.status, 0) << captured.err;
    long written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(P("frames")))
        written += entry.path().extension() == ".png";
    EXPECT_GT(written, 0);
    EXPECT_EQ(ReadPixelsCalls(captured.err), written) << captured.err;
}

TEST_F(WindowedPresentPlayer, TheWindowsBackBufferShowsTheCapturedFrame)
{
    const ProgramRun run = RunWindowed({"-frames", "4", "-capture-frames", P("frames"), "-capture-window", P("window")});
    if (NoWindowHere(run))
        GTEST_SKIP() << "no OpenGL ES context or no offscreen window on this machine: " << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    Picture frame, window;
    ASSERT_TRUE(ReadPicture(P("frames/frame-00004.png"), frame)) << run.err;
    ASSERT_TRUE(ReadPicture(P("window/frame-00004.png"), window)) << run.err;
    ASSERT_EQ(frame.width, 1334);
    ASSERT_EQ(frame.height, 750);
    ASSERT_EQ(window.width, frame.width / 2);
    ASSERT_EQ(window.height, frame.height / 2);

    // Each window pixel is the mean of its 2 x 2 frame pixels (a linear halving), within 1.
    int worst = 0, worstX = 0, worstY = 0;
    for (int32_t y = 0; y < window.height; ++y)
        for (int32_t x = 0; x < window.width; ++x)
        {
            const uint8_t* shown = PixelAt(window, x, y);
            for (int c = 0; c < 3; ++c)
            {
                const int sum = PixelAt(frame, 2 * x, 2 * y)[c] + PixelAt(frame, 2 * x + 1, 2 * y)[c] +
                                PixelAt(frame, 2 * x, 2 * y + 1)[c] + PixelAt(frame, 2 * x + 1, 2 * y + 1)[c];
                const int difference = std::abs(shown[c] * 4 - sum);
                if (difference > worst)
                {
                    worst = difference;
                    worstX = x;
                    worstY = y;
                }
            }
        }
    EXPECT_LE(worst, 4 + 2) << "a window pixel differs by " << worst / 4.0 << " at " << worstX << ", " << worstY;
    // And the window shows the scene, not a cleared buffer: the world canvas's red in the middle.
    const uint8_t* middle = PixelAt(window, window.width / 2, window.height / 2);
    EXPECT_NEAR(middle[0], 230, 3);
    EXPECT_NEAR(middle[1], 30, 3);
}
