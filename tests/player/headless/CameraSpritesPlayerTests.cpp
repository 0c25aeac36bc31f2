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
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>

#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{
struct Picture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

bool ReadPicture(const std::string& path, Picture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = int32_t(image.width);
    out.height = int32_t(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

bool WritePicture(const std::string& path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(picture.width);
    image.height = uint32_t(picture.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}

// Where a failing run leaves its pictures: "golden-candidates" under the working directory
// (the build folder under ctest).
std::string CandidatePath(const std::string& name)
{
    std::filesystem::create_directories("golden-candidates");
    return (std::filesystem::current_path() / "golden-candidates" / name).string();
}

const char kGolden[] = TOLVA_CAMERA_TEST_DIR "/golden/sprites.png";
// Per channel.
constexpr int kTolerance = 1;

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
    ASSERT_TRUE(ReadPicture(folder + "/frames/frame-00003.png", frame)) << run.err;
}

// Compares the frame with the kept golden (TOLVA_UPDATE_GOLDEN=1 writes it instead); a
// failing run leaves the frame and a difference picture among the candidates.
void ExpectMatchesGolden(const Picture& actual, const std::string& golden, const std::string& name)
{
    if (const char* update = std::getenv("TOLVA_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1")
    {
        ASSERT_TRUE(WritePicture(golden, actual)) << golden;
        GTEST_SKIP() << "golden written: " << golden;
    }
    Picture expected;
    ASSERT_TRUE(ReadPicture(golden, expected)) << "no golden " << golden;
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    Picture difference = actual;
    size_t differing = 0;
    for (size_t i = 0; i < actual.rgba.size(); i += 4)
    {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(actual.rgba[i + c]) - int(expected.rgba[i + c])));
        differing += worst > kTolerance ? 1 : 0;
        // Differences in red on black; matching pixels dark.
        const uint8_t shade = uint8_t(std::min(255, worst * 8));
        difference.rgba[i] = worst > kTolerance ? 255 : shade;
        difference.rgba[i + 1] = difference.rgba[i + 2] = 0;
        difference.rgba[i + 3] = 255;
    }
    if (differing != 0)
    {
        const std::string actualPath = CandidatePath(name + "-actual.png");
        const std::string differencePath = CandidatePath(name + "-difference.png");
        WritePicture(actualPath, actual);
        WritePicture(differencePath, difference);
        ADD_FAILURE() << differing << " pixels differ by more than " << kTolerance << " from " << golden << "; actual: " << actualPath
                      << ", difference: " << differencePath;
    }
}

const uint8_t* PixelAt(const Picture& picture, int32_t x, int32_t y)
{
    return &picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
}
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
