// Level objects end to end on the null device (tests/game/data/level_objects.json): the
// driven player walks right from x 0 at 100 units a second ("right" held from frame 10) under a
// following camera; the falling hazard "Hazard1" hangs at (200, 300) until a probe tells it to
// drop at frame 25; two synced spawners ("SpawnerA" leads "SpawnerB") fire every 0.5 s; a probe
// starts the exit riser "Riser" at frame 100; the smooth follower "Follower" trails the player
// at an offset of (30, -10). Placeholder behaviours ride on the follower.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GamePlayerRun.h"

namespace GameTests::LevelObjectsScene
{
namespace
{
// No picture is looked at, so nothing is drawn: the null device's cameras cull as a drawing
// device's do, and what becomes visible is told so alike.
using LevelObjectsScenePlayer = GamePlayerTest;

constexpr int kFrames = 400;
constexpr int kDropFrame = 25;
constexpr int kRiseFrame = 100;
constexpr double kRiseStep = 5.0;
constexpr double kHangY = 300.0;
constexpr double kDropDistance = 10.0;
// 0.5 s at 0.02 s frames, one frame either way for the float sums of the clocks.
constexpr int kRemoveFrames = 25;
constexpr int kVolleyFrames = 25;
constexpr double kFollowX = 30.0;
constexpr double kFollowY = 10.5;

const std::vector<const char*> kTraced = {"Player", "Hazard1", "Riser", "Follower"};

constexpr const char* kWalkRight = R"({"events": [{"frame": 10, "key": {"name": "right", "down": true}}]})";
} // namespace

TEST_F(LevelObjectsScenePlayer, TheHazardDropsLandsAndGoesTheSpawnersFireTogetherTheRiserRisesAndTheFollowerTrails)
{
    WriteFile("input.json", kWalkRight);
    const TracedRun r = BuildAndRun("level_objects.json", kFrames, "Player,Hazard1,Riser,Follower", {"-input-script", P("input.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    std::vector<TracedFrame<TracedPosition>> at;
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(TracedPositions(frame, kTraced));
    // Frame n is at[n - 1].
    auto F = [&](int frame) -> const TracedFrame<TracedPosition>& { return at[size_t(frame - 1)]; };

    // The hazard hangs until its countdown drops it 10 units, then falls.
    for (int frame = 1; frame < kDropFrame; ++frame)
        ASSERT_EQ(F(frame)["Hazard1"].y, kHangY) << frame;
    EXPECT_EQ(F(kDropFrame)["Hazard1"].y, kHangY - kDropDistance);
    EXPECT_LT(F(kDropFrame + 5)["Hazard1"].y, kHangY - kDropDistance);
    // It lands on the ground: its landing effect appears, it pops up and, harmless, falls
    // through. Its blink hides it at once, which takes it out of the view; 0.5 s later it is
    // removed, which ends the blink.
    int landed = 0;
    for (int frame = kDropFrame; frame <= kFrames && landed == 0; ++frame)
        if (F(frame).Clones("Puff") == 1)
            landed = frame;
    ASSERT_GT(landed, kDropFrame);
    EXPECT_LT(F(landed)["Hazard1"].y, 5.0) << "on the ground";
    EXPECT_GT(F(landed + 1)["Hazard1"].y, F(landed)["Hazard1"].y) << "popped up";
    EXPECT_LT(F(landed + 15)["Hazard1"].y, 0.0) << "through the ground, its collider off";
    int gone = 0;
    for (int frame = landed; frame <= kFrames && gone == 0; ++frame)
        if (!F(frame)["Hazard1"].present)
            gone = frame;
    ASSERT_GT(gone, 0);
    EXPECT_NEAR(gone - landed, kRemoveFrames, 1);
    for (int frame = gone; frame <= kFrames; ++frame)
        ASSERT_FALSE(F(frame)["Hazard1"].present) << frame;
    EXPECT_EQ(F(kFrames).Clones("Puff"), 1);

    // The two spawners' shots come in pairs, in the same frame, every 25 frames.
    int last = 0, volleys = 0;
    for (int frame = 2; frame <= kFrames; ++frame)
    {
        const int grown = F(frame).Clones("Shot") - F(frame - 1).Clones("Shot");
        ASSERT_TRUE(grown == 0 || grown == 2) << frame;
        if (grown == 0)
            continue;
        ++volleys;
        EXPECT_NEAR(frame - last, kVolleyFrames, 1) << frame;
        last = frame;
    }
    EXPECT_GE(volleys, kFrames / kVolleyFrames - 1);
    EXPECT_EQ(F(kFrames).Clones("Shot"), 2 * volleys);

    // The riser stands until it is started, then rises 5 units every frame.
    for (int frame = 1; frame <= kRiseFrame; ++frame)
        ASSERT_EQ(F(frame)["Riser"].y, 50.0) << frame;
    for (int frame = kRiseFrame + 1; frame <= kFrames; ++frame)
    {
        ASSERT_NEAR(F(frame)["Riser"].y - F(frame - 1)["Riser"].y, kRiseStep, 1e-3) << frame;
        ASSERT_EQ(F(frame)["Riser"].x, 100.0) << frame;
    }

    // Standing, the player has the follower ahead of it (the mirrored offset); walking right,
    // behind it, closing on 30 units back and 10 up with the smoothing's lag.
    EXPECT_GT(F(9)["Follower"].x, F(8)["Follower"].x);
    EXPECT_GT(F(9)["Follower"].x, F(9)["Player"].x - 5.0) << "heading for the point ahead";
    for (int frame = 100; frame <= kFrames; ++frame)
    {
        const double behind = F(frame)["Player"].x - F(frame)["Follower"].x;
        ASSERT_GT(behind, kFollowX) << frame;
        ASSERT_LT(behind, kFollowX + 25.0) << frame;
        ASSERT_NEAR(F(frame)["Follower"].y, kFollowY, 0.05) << frame;
    }
    EXPECT_GT(F(kFrames)["Player"].x, 700.0);
}
} // namespace GameTests::LevelObjectsScene
