// The follow camera end to end (tests/game/data/camera.json): the view of the player's
// 1334 x 750 screen at one unit a pixel, following the driven player between camera
// boundaries whose faces are at x -2 and 1400. The player walks right from x 0 at 300 units a
// second ("right" held from frame 10): the camera rests against the left boundary, where a
// relay's animation event at 1.98 s (frame 100) shakes it, then follows the player once it
// passes the view's centre and stops at the right boundary while the player walks on. A fade
// overlay starts black and fades in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include <rapidjson/istreamwrapper.h>
#include <rapidjson/writer.h>
#include <rapidjson/ostreamwrapper.h>

#include "GamePlayerRun.h"

namespace GameTests
{
namespace
{
class CameraScenePlayer : public GamePlayerTest
{
};

// The 1334 x 750 screen at one unit a pixel: orthographic size 375.
constexpr double kHalfViewWidth = 667.0;
constexpr double kRightBoundary = 1400.0;
// The left boundary's face is at x -2: the view's left edge rests on it.
constexpr double kRestX = 665.0;
// The camera x that puts the view's right edge on the right boundary.
constexpr double kRightStopX = kRightBoundary - kHalfViewWidth;
// The smoothing slows the camera as it nears where it is held, and once a frame's step rounds
// back to the same whole unit it stays: it stops at most this far short of the boundary.
constexpr double kStopSlack = 8.0;
// The last frames, over which the player walks on 150 units while the view stands still.
constexpr size_t kStillFrames = 25;
constexpr double kFrameTime = 0.02;
constexpr double kShakeStart = 1.98;
constexpr double kShakeLength = 0.12;
// The run's clock steps by float frame times: "at or after" a time is judged within this.
constexpr double kClockSlack = 1e-4;

struct CameraFrame
{
    double time = NAN, x = NAN, y = NAN, alpha = NAN, playerX = NAN;
};

CameraFrame FrameOf(const rapidjson::Document& frame)
{
    CameraFrame f;
    f.time = frame["time"].GetDouble();
    if (const rapidjson::Value* position = TracedMember(frame, "Main Camera", "position"))
    {
        f.x = (*position)["x"].GetDouble();
        f.y = (*position)["y"].GetDouble();
    }
    if (const rapidjson::Value* alpha = TracedMember(frame, "Fade", "alpha"))
        f.alpha = alpha->GetDouble();
    if (const rapidjson::Value* position = TracedMember(frame, "Player", "position"))
        f.playerX = (*position)["x"].GetDouble();
    return f;
}

constexpr const char* kWalkRight = R"({"events": [{"frame": 10, "key": {"name": "right", "down": true}}]})";

bool Whole(double v) { return std::isfinite(v) && v == std::round(v); }
} // namespace

TEST_F(CameraScenePlayer, RestsOnTheLeftBoundaryShakesFollowsAndStopsAtTheRightOneAndFadesIn)
{
    WriteFile("input.json", kWalkRight);
    const TracedRun r = BuildAndRun("camera.json", 200, "Main Camera,Fade,Player", {"-input-script", P("input.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), 200u);

    std::vector<CameraFrame> at(1);
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(FrameOf(frame));

    // The shake begins in the frame at 1.98 s; the clip's own clock may put its event one frame
    // later, so the camera is back by the first frame at or after 0.12 s plus that frame.
    size_t shakeFirst = 0, restoredBy = 0;
    for (size_t f = 1; f < at.size(); ++f)
    {
        if (shakeFirst == 0 && at[f].time >= kShakeStart - kClockSlack)
            shakeFirst = f;
        if (shakeFirst != 0 && restoredBy == 0 && at[f].time >= at[shakeFirst].time + kShakeLength + kFrameTime - kClockSlack)
            restoredBy = f;
    }
    ASSERT_EQ(shakeFirst, 100u);
    ASSERT_EQ(restoredBy, 107u);

    bool shook = false;
    for (size_t f = 1; f < at.size(); ++f)
    {
        const bool shaking = f >= shakeFirst && f < restoredBy;
        EXPECT_LE(at[f].x + kHalfViewWidth, kRightBoundary) << f;
        if (shaking)
        {
            // Off its path by the shake's steps of at most 1 per axis, in whole units.
            EXPECT_LE(std::fabs(at[f].x - at[f - 1].x), 1.0) << f;
            EXPECT_LE(std::fabs(at[f].y - at[f - 1].y), 1.0) << f;
            shook = shook || at[f].x != kRestX || at[f].y != 0.0;
            continue;
        }
        EXPECT_TRUE(Whole(at[f].x) && Whole(at[f].y)) << "frame " << f << ": " << at[f].x << ", " << at[f].y;
        // The path: held by the left boundary until the player passes the view's centre there,
        // then only ever to the right after it, on the ground's line.
        if (at[f].playerX <= kRestX)
        {
            EXPECT_EQ(at[f].x, kRestX) << f;
        }
        if (f > restoredBy)
        {
            EXPECT_GE(at[f].x, at[f - 1].x) << f;
        }
        EXPECT_EQ(at[f].y, 0.0) << f;
    }
    EXPECT_TRUE(shook);

    // Stopped at the right boundary: the view stands still over the last frames while the
    // player walks on far beyond the camera's place, its right edge on the boundary or at most
    // the smoothing's last steps short of it.
    const CameraFrame& last = at.back();
    EXPECT_GE(last.playerX, kRightStopX + 300.0);
    EXPECT_GE(last.x + kHalfViewWidth, kRightBoundary - kStopSlack);
    for (size_t f = at.size() - kStillFrames; f < at.size(); ++f)
        EXPECT_EQ(at[f].x, last.x) << f;

    // The fade: 0.97 of the last alpha each frame (1.5 per second over 0.02 s) from black
    // until it is at most 0.005 (0.97^174), when it is cleared for good.
    EXPECT_LE(at[1].alpha, 1.0);
    EXPECT_GE(at[1].alpha, 0.97 - 1e-6);
    size_t cleared = 0;
    for (size_t f = 2; f < at.size() && cleared == 0; ++f)
    {
        if (at[f].alpha == 0.0)
            cleared = f;
        else
            EXPECT_NEAR(at[f].alpha, at[f - 1].alpha * 0.97, 1e-6) << f;
    }
    EXPECT_GE(cleared, 170u);
    EXPECT_LE(cleared, 176u);
    EXPECT_LE(at[cleared - 1].alpha * 0.97, 0.005 + 1e-6);
    for (size_t f = cleared; f < at.size(); ++f)
        EXPECT_EQ(at[f].alpha, 0.0) << f;
}

// The same walk with the right boundary taken out of the scene: the view follows the player
// past where the boundary was, so the run above would see a boundary that does not hold.
TEST_F(CameraScenePlayer, WithoutTheRightBoundaryTheViewFollowsPastIt)
{
    std::ifstream in(std::string(TOLVA_TEST_DATA_DIR) + "/camera.json");
    rapidjson::IStreamWrapper source(in);
    rapidjson::Document scene;
    scene.ParseStream(source);
    ASSERT_FALSE(scene.HasParseError());
    rapidjson::Value& objects = scene["scenes"][0]["objects"];
    const rapidjson::SizeType before = objects.Size();
    for (rapidjson::Value* o = objects.Begin(); o != objects.End(); ++o)
        if (std::string((*o)["name"].GetString()) == "Right Bound")
        {
            objects.Erase(o);
            break;
        }
    ASSERT_EQ(objects.Size(), before - 1);
    {
        std::ofstream out(P("open.json"));
        rapidjson::OStreamWrapper sink(out);
        rapidjson::Writer<rapidjson::OStreamWrapper> writer(sink);
        scene.Accept(writer);
    }
    WriteFile("input.json", kWalkRight);
    const TracedRun r = BuildAndRun(P("open.json"), 200, "Main Camera", {"-input-script", P("input.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), 200u);
    double furthest = -INFINITY;
    for (const rapidjson::Document& frame : r.frames)
        furthest = std::max(furthest, FrameOf(frame).x);
    EXPECT_GT(furthest + kHalfViewWidth, kRightBoundary + 100.0);
}
} // namespace GameTests
