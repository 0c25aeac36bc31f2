// The camera sprite scene with its main camera clearing with the render settings' sky, through
// the headless player on Mesa (the data builder makes the Data folder, the player captures
// three frames, the last is compared with the kept golden, ±1 per channel). The camera is
// turned 30 degrees to the right and 15 up, still looking at the sprites, so that the sky
// shows more than one side.
//
// skybox.json: a six-pass shader of the test data draws the six faces of the sky cube, each
// face a generated 2 x 2 checker of its own two colours (front red, back green, +X blue, -X
// yellow, up purple, down teal), picked by the direction of the cube's vertices. skybox_sphere.json: a one-pass shader draws the sky sphere
// with a colour ramp from the horizon to the zenith and bands of longitude.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PlayerPictures.h"
#include "support/TempFolder.h"

namespace
{
class SkyboxPlayer : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    }
};

// The camera's background colour (0.12, 0.16, 0.24) must not show anywhere the sky is drawn.
bool IsBackground(const uint8_t* p)
{
    return std::abs(p[0] - 31) <= 2 && std::abs(p[1] - 41) <= 2 && std::abs(p[2] - 61) <= 2;
}
} // namespace

TEST_F(SkyboxPlayer, ASixPassSkyDrawsTheCubesFacesBehindTheSprites)
{
    Picture actual;
    std::string log;
    ASSERT_NO_FATAL_FAILURE(RunScene(P("skybox"), TOLVA_LIGHTING_TEST_DIR "/data/skybox.json", actual, log));
    ExpectMatchesGolden(actual, TOLVA_LIGHTING_TEST_DIR "/golden/skybox.png", "skybox");

    // Looking up and to the right: the top left corner shows the up face (purple), the right
    // edge the +X face (light blue) and the bottom middle the front face (light red);
    // the depth-only camera over the right half keeps the sky.
    auto rgb = [](const uint8_t* p) { return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]); };
    const uint8_t* up = PixelAt(actual, 2, 2);
    EXPECT_FALSE(IsBackground(up)) << log;
    EXPECT_TRUE(up[0] > up[1] + 40 && up[2] > up[1] + 40) << rgb(up);
    const uint8_t* right = PixelAt(actual, actual.width - 3, actual.height * 2 / 5);
    EXPECT_TRUE(right[2] > right[0] + 40 && right[2] > right[1] + 40) << rgb(right);
    const uint8_t* front = PixelAt(actual, actual.width / 2, actual.height - 3);
    EXPECT_TRUE(front[0] > front[1] + 40 && front[0] > front[2] + 40) << rgb(front);
}

TEST_F(SkyboxPlayer, AOnePassSkyDrawsTheSkySphereBehindTheSprites)
{
    Picture actual;
    std::string log;
    ASSERT_NO_FATAL_FAILURE(RunScene(P("sphere"), TOLVA_LIGHTING_TEST_DIR "/data/skybox_sphere.json", actual, log));
    ExpectMatchesGolden(actual, TOLVA_LIGHTING_TEST_DIR "/golden/skybox_sphere.png", "skybox_sphere");

    // Looking up, the sky is bluer at the top of the picture than at its bottom corners.
    const uint8_t* top = PixelAt(actual, 2, 2);
    const uint8_t* bottom = PixelAt(actual, 2, actual.height - 3);
    EXPECT_FALSE(IsBackground(top)) << log;
    EXPECT_GT(int(top[2]) - int(top[0]), int(bottom[2]) - int(bottom[0]));
}
