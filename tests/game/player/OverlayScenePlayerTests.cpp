// The overlay scene end to end on the default device (tests/game/data/overlay.json): three
// background layers under a camera a legacy clip pans at 100 units a second, a pixel-snapped
// sprite, three pooled bullets that wake active and are parked on frame 2 by a probe sending
// them "Deactivate", a spinning emitter fired by the space key on frames 5 and 10, and the
// health bar at 50 on the player's 1334 x 750 screen, one unit a pixel.
#include <gtest/gtest.h>

#include <sstream>

#include "GamePlayerRun.h"
#include "PlayerPictures.h"

namespace GameTests
{
namespace
{
const char kOverlayGolden[] = TOLVA_TEST_DATA_DIR "/../golden/overlay.png";

using OverlayScenePlayer = DrawingPlayerTest;

constexpr int kFrames = 30;
// The bar's group starts at screen x 55 and is 3 pixels a health point wide; its rows are
// those of the 15-pixel bar whose top is 55 pixels above the bottom of the screen.
constexpr int kScreenHeight = 750;
constexpr int kBarLeft = 55;
constexpr int kBarEnd = 55 + 50 * 3;
constexpr int kBarRow = kScreenHeight - 55 + 7;

bool IsRed(const uint8_t* pixel) { return pixel[0] >= 250 && pixel[1] <= 5 && pixel[2] <= 5; }

double X(const rapidjson::Document& frame, const char* object) { return (*TracedMember(frame, object, "position"))["x"].GetDouble(); }

bool Active(const rapidjson::Document& frame, const char* bullet)
{
    const rapidjson::Value* active = TracedMember(frame, bullet, "active");
    return active != nullptr && active->GetBool();
}
} // namespace

TEST_F(OverlayScenePlayer, BulletsParkAndFireOnSpaceAndTheBarShowsHalfHealth)
{
    WriteFile("input.json", R"({"events": [
        {"frame": 5, "key": {"name": "space", "down": true}}, {"frame": 6, "key": {"name": "space", "down": false}},
        {"frame": 10, "key": {"name": "space", "down": true}}, {"frame": 11, "key": {"name": "space", "down": false}}]})");
    const TracedRun r = BuildAndRun("overlay.json", kFrames, "Bullet1,Bullet2,Bullet3,Main Camera,Far,Middle,Near,Snapped",
                                    {"-input-script", P("input.json"), "-capture-frames", P("frames"), "-capture-frame-list", std::to_string(kFrames)});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), size_t(kFrames));

    // Frames are numbered from 1; the trace's vector from 0.
    auto activeCount = [&](int frame) {
        int count = 0;
        for (const char* bullet : {"Bullet1", "Bullet2", "Bullet3"})
            count += Active(r.frames[frame - 1], bullet) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(activeCount(1), 3) << "they wake active";
    EXPECT_EQ(activeCount(3), 0);
    EXPECT_EQ(activeCount(4), 0);
    for (int frame = 5; frame < 10; ++frame)
        EXPECT_EQ(activeCount(frame), 1) << frame;
    for (int frame = 10; frame <= kFrames; ++frame)
        EXPECT_EQ(activeCount(frame), 2) << frame;

    // The layers lean against the pan (2 units a frame, seen one frame late): a tenth of the
    // way (smoothing 5 at 0.02 s) toward 1, 1.5 and 2 times the camera's step back.
    const char* const layers[] = {"Far", "Middle", "Near"};
    for (int frame = 3; frame <= kFrames; ++frame)
    {
        const double cameraStep = X(r.frames[frame - 2], "Main Camera") - X(r.frames[frame - 3], "Main Camera");
        ASSERT_NEAR(cameraStep, 2.0, 1e-4) << frame;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(X(r.frames[frame - 1], layers[i]) - X(r.frames[frame - 2], layers[i]), -0.1 * cameraStep * (0.5 * i + 1), 1e-3)
                << layers[i] << " frame " << frame;
    }
    // The snapped sprite sits on the half unit below its place, (-400.7, 200.2).
    const rapidjson::Value& snapped = *TracedMember(r.frames.back(), "Snapped", "position");
    EXPECT_EQ(snapped["x"].GetDouble(), -400.5);
    EXPECT_EQ(snapped["y"].GetDouble(), 200.5);

    Picture last;
    std::ostringstream name;
    name << P("frames") << "/frame-000" << kFrames << ".png";
    ASSERT_TRUE(ReadPicture(name.str(), last)) << r.run.err;
    ASSERT_EQ(last.width, 1334);
    ASSERT_EQ(last.height, kScreenHeight);
    ExpectMatchesGolden(last, kOverlayGolden, "overlay");

    // Whatever the golden: the red fill runs from x 55 to 204.
    EXPECT_FALSE(IsRed(PixelAt(last, kBarLeft - 1, kBarRow)));
    for (int x = kBarLeft; x < kBarEnd; ++x)
        EXPECT_TRUE(IsRed(PixelAt(last, x, kBarRow))) << x;
    EXPECT_FALSE(IsRed(PixelAt(last, kBarEnd, kBarRow))) << "column 205 is past the fill";
}
} // namespace GameTests
