// The built-in skin's controls (tests/imgui/data/gui_skin.json) through the headless player on
// Mesa: a toggle that is off and one that is on, a button that a touch holds from frame 4 to
// frame 7 and a window with a title (GUI points are pixels here). Three captured frames are
// compared with their kept goldens: before the touch, while it holds the button and after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "PlayerPictures.h"
#include "support/TempFolder.h"

namespace
{
const char kGUISkinScene[] = TOLVA_IMGUI_TEST_DIR "/data/gui_skin.json";

// The touch on the button's middle, (50, 95) from the top of the 750-pixel screen.
const char kTouchScript[] = R"({"events": [
  {"frame": 4, "touch": {"id": 0, "phase": "began", "x": 50, "y": 655}},
  {"frame": 7, "touch": {"id": 0, "phase": "ended"}}]})";

bool IsColour(const uint8_t* pixel, int r, int g, int b)
{
    return std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2;
}

// The columns of text pixels (brighter than any fill or rim of the skin) in a band of rows.
bool TextColumns(const Picture& picture, int32_t left, int32_t right, int32_t top, int32_t bottom, int32_t& first,
                 int32_t& last)
{
    first = right;
    last = left - 1;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            if (PixelAt(picture, x, y)[1] > 200)
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return last >= first;
}

class GUISkinPlayer : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    }
};
} // namespace

TEST_F(GUISkinPlayer, TogglesAButtonHeldAndReleasedAndAWindowTitleDrawWithTheBuiltInSkin)
{
    ASSERT_NO_FATAL_FAILURE(BuildScene(P("gui_skin"), kGUISkinScene));
    WriteFile("gui_skin/touch.json", kTouchScript);
    const ProgramRun run = RunCapturingPlayer(
        P("gui_skin"), {"-frames", "9", "-fixed-frame-time", "0.02", "-input-script", P("gui_skin/touch.json")});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ProblemLines(run.err, {"Error", "Exception", "could not be loaded"}), "") << run.err;

    const struct
    {
        const char* frame;
        const char* golden;
        bool pressed;
    } kFrames[] = {
        {"frame-00003.png", "gui_skin_idle", false},
        {"frame-00005.png", "gui_skin_pressed", true},
        {"frame-00008.png", "gui_skin_released", false},
    };
    for (const auto& f : kFrames)
    {
        Picture picture;
        ASSERT_TRUE(ReadPicture(P(std::string("gui_skin/frames/") + f.frame), picture)) << f.frame;
        ExpectMatchesGolden(picture, std::string(TOLVA_IMGUI_TEST_DIR "/golden/") + f.golden + ".png", f.golden);
        auto at = [&picture](int32_t x, int32_t y) { return PixelAt(picture, x, y); };

        // Each toggle's box sits in the top left corner of its rect (10, 10) and (10, 40), 14
        // pixels on a side with its rim; the one that is on shows the check and the on colours.
        EXPECT_TRUE(IsColour(at(10, 16), 120, 120, 120)) << f.frame << ": the off box's rim";
        EXPECT_TRUE(IsColour(at(18, 18), 40, 40, 40)) << f.frame << ": the off box is empty";
        EXPECT_TRUE(IsColour(at(10, 46), 110, 150, 200)) << f.frame << ": the on box's rim";
        EXPECT_TRUE(IsColour(at(18, 47), 235, 235, 235)) << f.frame << ": the check";
        EXPECT_TRUE(IsColour(at(15, 44), 48, 78, 120)) << f.frame << ": the on box's fill";
        // The text starts beside the box, not under it.
        int32_t first = 0, last = 0;
        ASSERT_TRUE(TextColumns(picture, 10, 110, 10, 30, first, last)) << f.frame << ": the toggle's text";
        EXPECT_GE(first, 10 + 14 + 2) << f.frame;

        // The button (10, 80, 80, 30) shows its pressed state only while the touch holds it.
        const uint8_t* fill = at(20, 86);
        if (f.pressed)
            EXPECT_TRUE(IsColour(fill, 30, 30, 30)) << f.frame << ": the pressed button";
        else
            EXPECT_TRUE(IsColour(fill, 64, 64, 64)) << f.frame << ": the button at rest";
        EXPECT_TRUE(IsColour(at(10, 95), f.pressed ? 210 : 120, f.pressed ? 210 : 120, f.pressed ? 210 : 120))
            << f.frame << ": the button's rim";
        // Its text is centred: the style's padding is 6 on both sides, so the text's middle is
        // the button's (50), to within a pixel of the ink's side bearings.
        ASSERT_TRUE(TextColumns(picture, 12, 88, 82, 108, first, last)) << f.frame << ": the button's text";
        EXPECT_NEAR((first + last + 1) / 2.0, 50.0, 1.0) << f.frame << ": " << first << " to " << last;

        // The window (130, 10, 160, 100): its title centred in the top band at the window's
        // middle (210), its body below.
        ASSERT_TRUE(TextColumns(picture, 132, 288, 12, 32, first, last)) << f.frame << ": the title";
        EXPECT_NEAR((first + last + 1) / 2.0, 210.0, 1.0) << f.frame << ": " << first << " to " << last;
        EXPECT_FALSE(TextColumns(picture, 132, 288, 40, 108, first, last)) << f.frame << ": nothing below the title";
        // Glyphs drawn texel for pixel are crisp: their stems reach the text colour (0.9 of white).
        int brightest = 0;
        for (int32_t y = 12; y < 32; ++y)
            for (int32_t x = 132; x < 288; ++x)
                brightest = std::max(brightest, int(at(x, y)[1]));
        EXPECT_GE(brightest, 228) << f.frame << ": the title's text is soft";
    }
}
