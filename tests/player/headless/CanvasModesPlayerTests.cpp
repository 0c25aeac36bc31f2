// The three canvas render modes through the headless player on Mesa (tests/player/headless/data/
// canvas_modes.json, 1334 x 750, the splash off): an orthographic camera of size 3 at (0, 0, -10);
// a world canvas of 200 x 200 units at scale 0.01 at the origin holding a stretched red image; a
// camera canvas 5 units in front of that camera holding a 200 x 200 green image anchored
// right-middle 50 units in; an overlay canvas with a 120 x 80 yellow image at (40, 40) from the
// bottom left and, at the top left, a raw image of the render texture a second camera (grey
// clear colour, same view) draws into. Pixel positions below count from the top left.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "PlayerPictures.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{
const char kDescription[] = TOLVA_PLAYER_HEADLESS_TEST_DIR "/data/canvas_modes.json";

class CanvasModesPlayer : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    }
};

struct Colour
{
    int r, g, b;
};
constexpr Colour kWorldRed{230, 30, 30};
constexpr Colour kCameraGreen{30, 220, 30};
constexpr Colour kOverlayYellow{240, 210, 40};
constexpr Colour kSpriteBlue{30, 30, 230};
constexpr Colour kTextureGrey{77, 77, 77};

bool Near(const uint8_t* p, Colour c, int tolerance = 3)
{
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

// Where a colour is in the picture: its pixel count and bounding box (inclusive).
struct Area
{
    int count = 0;
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
};

// Below the render texture's view at the top left (y from 200 on).
Area FindColour(const Picture& picture, Colour c)
{
    Area area;
    for (int32_t y = 200; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            if (Near(PixelAt(picture, x, y), c))
            {
                ++area.count;
                area.x0 = std::min(area.x0, x);
                area.y0 = std::min(area.y0, y);
                area.x1 = std::max(area.x1, x);
                area.y1 = std::max(area.y1, y);
            }
    return area;
}

// A filled rectangle of the colour with these edges, within a pixel at each edge.
void ExpectRectangle(const Area& found, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int32_t width = x1 - x0 + 1, height = y1 - y0 + 1;
    EXPECT_NEAR(found.count, width * height, 2 * width + 2 * height);
    EXPECT_NEAR(found.x0, x0, 1);
    EXPECT_NEAR(found.x1, x1, 1);
    EXPECT_NEAR(found.y0, y0, 1);
    EXPECT_NEAR(found.y1, y1, 1);
}

std::string ReadDescription()
{
    std::ifstream in(kDescription);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The scene with one more object, first in its list.
std::string WithObject(const std::string& object)
{
    std::string description = ReadDescription();
    const std::string list = "\"objects\": [";
    const size_t at = description.find(list);
    if (at != std::string::npos)
        description.insert(at + list.size(), object + ",");
    return description;
}
} // namespace

TEST_F(CanvasModesPlayer, WorldCameraAndOverlayCanvasesAllDrawWhereTheyArePlaced)
{
    Picture frame;
    std::string log;
    ASSERT_NO_FATAL_FAILURE(RunScene(P("modes"), kDescription, frame, log));
    ASSERT_EQ(frame.width, 1334);
    ASSERT_EQ(frame.height, 750);
    EXPECT_EQ(ProblemLines(log, {"Error", "error", "Exception", "Warning", "warning"}), "") << log;
    ExpectMatchesGolden(frame, TOLVA_PLAYER_HEADLESS_TEST_DIR "/golden/canvas_modes.png", "canvas_modes");

    // The world canvas: 2 x 2 units at 125 pixels a unit around the screen's centre.
    ExpectRectangle(FindColour(frame, kWorldRed), 542, 250, 791, 499);
    // The camera canvas: the screen in canvas units, so 200 x 200 pixels whose right edge is
    // 50 pixels in from the screen's.
    ExpectRectangle(FindColour(frame, kCameraGreen), 1084, 275, 1283, 474);
    ExpectRectangle(FindColour(frame, kOverlayYellow), 40, 750 - 40 - 80, 159, 750 - 40 - 1);

    // The render texture (256 x 144, the same view) shows its camera's grey and, in the middle,
    // the world canvas at 24 pixels a unit: 48 x 48 around (148, 92).
    EXPECT_TRUE(Near(PixelAt(frame, 24, 24), kTextureGrey, 4)) << "the texture camera's clear colour";
    EXPECT_TRUE(Near(PixelAt(frame, 148, 92), kWorldRed)) << "the world canvas in the render texture";
    EXPECT_TRUE(Near(PixelAt(frame, 148 - 20, 92 + 20), kWorldRed));
    EXPECT_FALSE(Near(PixelAt(frame, 148 - 28, 92), kWorldRed)) << "the square is 48 pixels wide";
    EXPECT_FALSE(Near(PixelAt(frame, 148, 92 + 28), kWorldRed));
}

// A sprite of one unit at (1, 0) overlaps the world canvas's right edge (x 730-791 on screen).
// Both sort on the default sorting layer: the sprite's order against the canvas's 0 decides.
TEST_F(CanvasModesPlayer, ASpriteCoversTheWorldCanvasOrIsCoveredByItByItsSortingOrder)
{
    const struct
    {
        int order;
        Colour overlap;
    } kCases[] = {{1, kSpriteBlue}, {-1, kWorldRed}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE("sorting order " + std::to_string(c.order));
        const std::string name = "order" + std::to_string(c.order + 1);
        const std::string description = P(name + ".json");
        std::ofstream(description) << WithObject(
            R"({"name": "Sprite", "transform": {"m_LocalPosition": [1, 0, 0]}, "components": [
                {"class": "SpriteRenderer", "fields": {"m_Sprite": "BlueSquare",
                 "m_Materials": [{"builtin": "Sprites-Default.mat"}], "m_SortingOrder": )" +
            std::to_string(c.order) + "}}]}");
        Picture frame;
        std::string log;
        ASSERT_NO_FATAL_FAILURE(RunScene(P(name), description.c_str(), frame, log));
        const uint8_t* overlap = PixelAt(frame, 760, 375);
        EXPECT_TRUE(Near(overlap, c.overlap)) << int(overlap[0]) << "," << int(overlap[1]) << "," << int(overlap[2]);
        EXPECT_TRUE(Near(PixelAt(frame, 820, 375), kSpriteBlue)) << "the sprite beside the canvas";
        EXPECT_TRUE(Near(PixelAt(frame, 600, 375), kWorldRed)) << "the canvas beside the sprite";
    }
}

// A camera canvas whose camera is missing is drawn as an overlay: the screen in canvas units,
// so its panel is where the camera would have put it.
TEST_F(CanvasModesPlayer, ACameraCanvasWithoutItsCameraIsDrawnAsAnOverlay)
{
    std::string description = ReadDescription();
    const std::string named = R"("m_RenderMode": 1, "m_Camera": {"component": "Camera", "of": "Main Camera"},)";
    const size_t at = description.find(named);
    ASSERT_NE(at, std::string::npos);
    description.replace(at, named.size(), R"("m_RenderMode": 1,)");
    const std::string path = P("no_camera.json");
    std::ofstream(path) << description;
    Picture frame;
    std::string log;
    ASSERT_NO_FATAL_FAILURE(RunScene(P("no_camera"), path.c_str(), frame, log));
    ExpectRectangle(FindColour(frame, kCameraGreen), 1084, 275, 1283, 474);
    ExpectRectangle(FindColour(frame, kWorldRed), 542, 250, 791, 499);
}
