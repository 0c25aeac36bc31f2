// The UI button scene (tests/ui/data/button_scene.json) through the headless player on Mesa: an
// overlay canvas scaled with the screen (reference 667 x 375, so twice on the 1334 x 750 screen)
// holding a sliced-image button labelled "Play" and a "Score 120" text at the top left, an event
// system with the standalone input module, and the button's saved call that sets the label to
// "Clicked". One scripted touch begins over the button's centre at frame 5 and ends at frame 6;
// frame 3 shows the scene as built, frame 8 the label after the click.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "PlayerPictures.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{

class ButtonScenePlayer : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    }
};

// The colour of a pixel counted from the bottom left, as touches are.
const uint8_t* FromBottom(const Picture& picture, int32_t x, int32_t y) { return PixelAt(picture, x, picture.height - 1 - y); }

int CountNear(const Picture& picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int r, int g, int b)
{
    int count = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
        {
            const uint8_t* p = PixelAt(picture, x, y);
            count += std::abs(p[0] - r) <= 40 && std::abs(p[1] - g) <= 40 && std::abs(p[2] - b) <= 40 ? 1 : 0;
        }
    return count;
}
} // namespace

TEST_F(ButtonScenePlayer, ATapOnTheButtonRunsItsSavedCallAndTheLabelIsRedrawn)
{
    const std::string data = P("button/Data");
    const ProgramRun built =
        RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, TOLVA_UI_TEST_DIR "/data/button_scene.json", data});
    ASSERT_EQ(built.status, 0) << built.err;
    const std::string script = P("tap.json");
    std::ofstream(script) << R"({"events": [
      {"frame": 5, "touch": {"id": 0, "phase": "began", "x": 667, "y": 375}},
      {"frame": 6, "touch": {"id": 0, "phase": "ended"}}]})";
    const std::string frames = P("button/frames");
    const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", data, "-frames", "10", "-capture-frames", frames, "-input-script", script});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ProblemLines(run.err, {"Error", "error", "Exception", "Warning", "warning"}), "") << run.err;

    Picture before, after;
    ASSERT_TRUE(ReadPicture(frames + "/frame-00003.png", before)) << run.err;
    ASSERT_TRUE(ReadPicture(frames + "/frame-00008.png", after)) << run.err;
    ASSERT_EQ(before.width, 1334);
    ASSERT_EQ(before.height, 750);
    ExpectMatchesGolden(before, TOLVA_UI_TEST_DIR "/golden/button_scene.png", "button_scene");
    ExpectMatchesGolden(after, TOLVA_UI_TEST_DIR "/golden/button_clicked.png", "button_clicked");

    // What the pictures show, whatever the goldens. The button is 160 x 60 canvas units, 320 x
    // 120 pixels around the centre; its 8-unit frame is 16 pixels wide in the frame colour.
    const uint8_t* frame = FromBottom(before, 667 - 160 + 4, 375);
    EXPECT_NEAR(frame[0], 235, 2);
    EXPECT_NEAR(frame[2], 240, 2);
    const uint8_t* outside = FromBottom(before, 667 - 160 - 4, 375);
    EXPECT_NEAR(outside[2], int(0.18f * 255), 2) << "the camera's clear colour beside the button";
    // The label's dark glyphs inside the button's fill: "Clicked" is wider than "Play".
    EXPECT_GT(ButtonLabelInkColumns(before), 40);
    EXPECT_GT(ButtonLabelInkColumns(after), ButtonLabelInkColumns(before) + 40) << "the label reads \"Clicked\" after the tap";
    // The score text, white at the top left, is there in both frames.
    EXPECT_GT(CountNear(before, 20, 15, 210, 55, 255, 255, 255), 100);
    EXPECT_EQ(CountNear(before, 20, 15, 210, 55, 255, 255, 255), CountNear(after, 20, 15, 210, 55, 255, 255, 255));
}
