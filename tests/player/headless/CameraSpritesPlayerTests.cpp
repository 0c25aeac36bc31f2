// The camera sprite scene (tests/camera/data/sprites.json) through the headless player on
// Mesa: the data builder makes its Data folder, the player runs three frames on the OpenGL ES
// device and captures them, and the last frame is compared with the kept golden image. The
// scene: a solid-colour orthographic camera and a depth-only camera over the right half;
// sprites of one generated texture on three sorting layers, one flipped, one tinted, one
// partly out of view and one on a layer the main camera does not draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "PlayerPictures.h"
#include "support/TempFolder.h"

namespace
{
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

// The sprite scene with the splash screen on (as every player starts unless its settings turn
// it off), on the virtual clock at a quarter of a second a frame: the engine logo alone shows
// for 2 seconds and fades out in half a second, over the whole screen though the last camera
// drew into the right half; then the scene is as its golden.
TEST_F(CameraSpritesPlayer, TheSplashShowsTheEngineLogoOverTheWholeScreenThenTheScene)
{
    std::ifstream in(TOLVA_CAMERA_TEST_DIR "/data/sprites.json");
    std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string off = "\"m_ShowTolvaSplashScreen\": false";
    const size_t at = description.find(off);
    ASSERT_NE(at, std::string::npos);
    description.replace(at, off.size(), "\"m_ShowTolvaSplashScreen\": true");
    const std::string descriptionPath = P("splash.json");
    std::ofstream(descriptionPath) << description;

    const std::string data = P("splash/Data"), frames = P("splash/frames");
    const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, descriptionPath, data});
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun run =
        RunProgram(TOLVA_PLAYER, {"-data", data, "-frames", "12", "-fixed-frame-time", "0.25", "-capture-frames", frames});
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    // A second in: the logo at full strength in the middle, the background colour in both
    // halves' corners alike.
    Picture logo;
    ASSERT_TRUE(ReadPicture(frames + "/frame-00005.png", logo)) << run.err;
    const uint8_t* left = PixelAt(logo, 2, 2);
    const uint8_t* right = PixelAt(logo, logo.width - 3, 2);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(left[c], right[c]) << "channel " << c;
        EXPECT_LT(left[c], 64) << "the dark default background";
    }
    const int32_t cx = logo.width / 2, cy = logo.height / 2;
    const uint8_t* top = PixelAt(logo, cx, cy - 10);
    const uint8_t* leftFace = PixelAt(logo, cx - 8, cy + 6);
    const uint8_t* rightFace = PixelAt(logo, cx + 8, cy + 6);
    EXPECT_GT(top[0], 240) << "the top face is opaque white";
    EXPECT_GT(top[0], leftFace[0] + 20) << "the left face is dimmer";
    EXPECT_GT(leftFace[0], rightFace[0] + 20) << "the right face dimmer still";
    EXPECT_GT(rightFace[0], left[0] + 60) << "and brighter than the background";

    // Past the fade the scene shows as without the splash.
    Picture scene;
    ASSERT_TRUE(ReadPicture(frames + "/frame-00012.png", scene)) << run.err;
    ExpectMatchesGolden(scene, kGolden, "sprites-after-splash");
}

// Sorting layers decide before the order in a layer: three overlapping tiles at one depth, the
// one on "Back" (named) with order 10 tinted red, one on "Default" with order 0 tinted green and
// one on "Front" (by unique ID) with order -10 untinted, each 2 units wide, 0.5 and 1 unit apart.
// Where all three overlap the front one shows, where the back and the default ones do the
// default one, and the back one only where nothing else is.
TEST_F(CameraSpritesPlayer, SpritesOnTheBackAndFrontLayersDrawUnderAndOverTheDefaultOnesWhateverTheirOrder)
{
    std::ifstream in(TOLVA_CAMERA_TEST_DIR "/data/sprites.json");
    std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t from = description.find("{\"name\": \"Right Camera\"");
    const size_t to = description.find("],\n      \"assets\": []");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const auto tile = [](const char* name, double x, const char* layer, int order, const char* color) {
        return std::string("{\"name\": \"") + name + "\", \"transform\": {\"m_LocalPosition\": [" + std::to_string(x) +
               ", 0, 0], \"m_LocalScale\": [2, 2, 1]}, \"components\": [{\"class\": \"SpriteRenderer\", \"fields\": {\"m_Sprite\": \"Tile\", "
               "\"m_Materials\": [{\"builtin\": \"Sprites-Default.mat\"}], \"m_SortingLayerID\": " +
               layer + ", \"m_SortingOrder\": " + std::to_string(order) + ", \"m_Color\": " + color + "}}]}";
    };
    // Described front first: the order of description decides nothing either.
    description.replace(from, to - from,
                        tile("Top", 1.0, "22", -10, "{\"r\": 1, \"g\": 1, \"b\": 1, \"a\": 1}") + ",\n" +
                            tile("Middle", 0.5, "0", 0, "{\"r\": 0, \"g\": 1, \"b\": 0, \"a\": 1}") + ",\n" +
                            tile("Bottom", 0.0, "\"Back\"", 10, "{\"r\": 1, \"g\": 0, \"b\": 0, \"a\": 1}") + "\n      ");
    const std::string descriptionPath = P("layers.json");
    std::ofstream(descriptionPath) << description;
    Picture actual;
    std::string log;
    ASSERT_NO_FATAL_FAILURE(RunScene(P("layers"), descriptionPath.c_str(), actual, log));

    // 125 pixels a unit (orthographic size 3 on 750 pixels), the world's origin in the middle.
    const auto at = [&actual](double worldX) { return PixelAt(actual, int32_t(actual.width / 2 + worldX * 125), actual.height / 2); };
    const uint8_t* back = at(-0.75);
    EXPECT_GT(back[0], 50);
    EXPECT_LT(back[1], 10);
    EXPECT_LT(back[2], 10);
    const uint8_t* middle = at(-0.25);
    EXPECT_LT(middle[0], 10);
    EXPECT_GT(middle[1], 100);
    EXPECT_LT(middle[2], 10);
    for (const double x : {0.25, 0.75, 1.75})
    {
        SCOPED_TRACE(x);
        const uint8_t* front = at(x);
        EXPECT_GT(int(front[0]) + int(front[2]), 250) << "the untinted yellow or blue check";
        EXPECT_GT(front[1], 100);
    }
}
