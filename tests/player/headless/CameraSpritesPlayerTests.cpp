// The camera sprite scene (tests/camera/data/sprites.json) through the headless player on
// Mesa: the data builder makes its Data folder, the player runs three frames on the OpenGL ES
// device and captures them, and the last frame is compared with the kept golden image. The
// scene: a solid-colour orthographic camera and a depth-only camera over the right half;
// sprites of one generated texture on three sorting layers, one flipped, one tinted, one
// partly out of view and one on a layer the main camera does not draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GoldenPictures.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{
using golden::ExpectMatchesGolden;
using golden::Picture;

const char kGolden[] = TOLVA_CAMERA_TEST_DIR "/golden/sprites.png";

class CameraSpritesPlayer : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    }
};

// Builds the scene's Data folder, runs the player for three frames and reads the last one.
void RunScene(const std::string& folder, const char* description, Picture& frame, std::string& log)
{
    const std::string data = folder + "/Data";
    const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, description, data});
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", data, "-frames", "3", "-capture-frames", folder + "/frames"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("is not supported"), std::string::npos) << "every shader runs on the device\n" << run.err;
    log = run.err;
    ASSERT_TRUE(golden::ReadPicture(folder + "/frames/frame-00003.png", frame)) << run.err;
}

const uint8_t* PixelAt(const Picture& picture, int32_t x, int32_t y) { return picture.At(x, y); }
} // namespace

TEST_F(CameraSpritesPlayer, TheLastFrameOfTheSpriteSceneMatchesItsGolden)
{
    Picture actual;
    std::string log;
    ASSERT_NO_FATAL_FAILURE(RunScene(P("sprites"), TOLVA_CAMERA_TEST_DIR "/data/sprites.json", actual, log));
    ExpectMatchesGolden(actual, kGolden, "sprites");

    // What the picture shows, whatever the golden: the main camera's clear colour in the top
    // left corner; the hidden-layer sprite's place stays clear; the right camera draws over
    // the right half only with its depth-only clear (the main camera's clear shows through).
    auto at = [&actual](int32_t x, int32_t y) { return PixelAt(actual, x, y); };
    const uint8_t* corner = at(2, 2);
    EXPECT_NEAR(corner[0], int(0.12f * 255), 2);
    EXPECT_NEAR(corner[2], int(0.24f * 255), 2);
    const uint8_t* hidden = at(actual.width / 2 - 4 * actual.height / 6, actual.height / 2 + 2 * actual.height / 6);
    EXPECT_NEAR(hidden[2], corner[2], 2) << "the hidden sprite is not drawn";
    const uint8_t* rightClear = at(actual.width - 10, 10);
    EXPECT_NEAR(rightClear[2], corner[2], 2);
}

// The sprite scene with a GUI layer on the main camera: a GUI texture at (0.5, 0.5) with scale
// (1, 1) covering the camera with a half-transparent black fade (colour alpha 0.25, doubled by
// the GUI texture shader), and over it, at local z 1, a 64 x 64 pixel square centred on the
// camera (scale (0, 0), inset (-32, -32, 64, 64)) in the neutral colour.
TEST_F(CameraSpritesPlayer, TheGUILayerFadesTheSpriteSceneAndDrawsACentredSquare)
{
    Picture actual;
    std::string log;
    ASSERT_NO_FATAL_FAILURE(RunScene(P("gui"), TOLVA_CAMERA_TEST_DIR "/data/gui.json", actual, log));
    ExpectMatchesGolden(actual, TOLVA_CAMERA_TEST_DIR "/golden/gui.png", "gui");

    // The clear colour at half its value; the square's two checker colours at full value.
    const uint8_t* corner = PixelAt(actual, 2, 2);
    EXPECT_NEAR(corner[0], int(0.12f * 255 * 0.5f), 2) << log;
    EXPECT_NEAR(corner[2], int(0.24f * 255 * 0.5f), 2);
    const int32_t cx = actual.width / 2, cy = actual.height / 2;
    auto isMarker = [](const uint8_t* p) {
        auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
        return (near(p[0], 255) && near(p[1], 80) && near(p[2], 40)) || (near(p[0], 40) && near(p[1], 200) && near(p[2], 90));
    };
    const uint8_t* inside = PixelAt(actual, cx - 31, cy - 31);
    EXPECT_TRUE(isMarker(inside)) << int(inside[0]) << "," << int(inside[1]) << "," << int(inside[2]);
    EXPECT_TRUE(isMarker(PixelAt(actual, cx + 31, cy + 31)));
    EXPECT_FALSE(isMarker(PixelAt(actual, cx - 33, cy - 33))) << "the square is 64 pixels wide";
    EXPECT_FALSE(isMarker(PixelAt(actual, cx + 33, cy + 33)));
}
