// The ordinary enemies end to end on the null device (tests/game/data/enemies_a.json): the
// driven player walks right from x 330 ("right" held from frame 10, 3 units a second) with
// the main camera on it (orthographic size 30 on the 1334 x 750 screen: 53.36 to each side),
// past one of each enemy, each named after its class and drawn as a 4 x 4 sprite. The
// hopper, the diver, the patrol thrower and the dash charger (through its visibility relay)
// act only once seen; the sight charger, the rolling bomb and the boomerang thrower do not
// wait for it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "GamePlayerRun.h"

namespace GameTests::EnemiesScene
{
namespace
{
// No picture is looked at, so nothing is drawn: the null device's cameras cull as a drawing
// device's do, and what becomes visible is told so alike.
using EnemiesScenePlayer = GamePlayerTest;

constexpr int kFrames = 600;
constexpr double kHalfViewWidth = 30.0 * 1334.0 / 750.0;
constexpr double kHalfSprite = 2.0;
constexpr double kPlayerY = 0.5;
// Physics bodies resting on the ground settle by its contact skin.
constexpr double kRestSlack = 0.05;

struct Sample
{
    bool present = false, active = false;
    double x = NAN, y = NAN;
};

using Frame = TracedFrame<Sample>;

const char* const kTraced[] = {"Player", "Main Camera", "HoppingSpawner", "SightCharger", "DivingChaser", "PatrolThrower",
                               "RollingBomb", "DashCharger", "BoomerangThrower", "Boomerang", "AmbushWalker", "HoveringDropper"};

Frame FrameOf(const rapidjson::Document& frame)
{
    Frame f;
    for (const char* name : kTraced)
    {
        Sample s;
        if (const rapidjson::Value* position = TracedMember(frame, name, "position"))
        {
            s.present = true;
            s.x = (*position)["x"].GetDouble();
            s.y = (*position)["y"].GetDouble();
        }
        if (const rapidjson::Value* active = TracedMember(frame, name, "active"))
            s.active = active->GetBool();
        f.objects[name] = s;
    }
    f.clones = TracedClones(frame);
    return f;
}

// The first frame whose view reaches the sprite at x (the camera rests at the player's x).
size_t FirstSeen(const std::vector<Frame>& at, double x)
{
    for (size_t f = 1; f < at.size(); ++f)
        if (at[f]["Main Camera"].x + kHalfViewWidth >= x - kHalfSprite)
            return f;
    return 0;
}

// The first frame at which the object stands more than the slack away from where it started.
size_t FirstMoved(const std::vector<Frame>& at, const char* name, double slack)
{
    for (size_t f = 1; f < at.size(); ++f)
        if (std::fabs(at[f][name].x - at[1][name].x) > slack || std::fabs(at[f][name].y - at[1][name].y) > slack)
            return f;
    return 0;
}
} // namespace

TEST_F(EnemiesScenePlayer, EachEnemyReachesForThePlayerInItsOwnWay)
{
    WriteFile("input.json", R"({"events": [{"frame": 10, "key": {"name": "right", "down": true}}]})");
    std::string traced;
    for (const char* name : kTraced)
        traced += (traced.empty() ? "" : ",") + std::string(name);
    const TracedRun r = BuildAndRun("enemies_a.json", kFrames, traced, {"-input-script", P("input.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    std::vector<Frame> at(1);
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(FrameOf(frame));
    EXPECT_NEAR(at.back()["Player"].x, 330.0 + 3.0 * 0.02 * (kFrames - 10), 0.1);

    // The gated enemies keep their places until they come into view, then act within the
    // frames their own waits allow: the hopper its random first wait of up to 1.5 s, the dash
    // charger its 0.2 s wind-up, the others at once (the message comes after the frame's
    // culling, so the next frame acts).
    const struct
    {
        const char* name;
        double x;
        double slack;
        size_t actsWithin;
    } gated[] = {
        {"HoppingSpawner", 390.0, kRestSlack, 78},
        {"DashCharger", 395.0, 1e-4, 13},
        {"DivingChaser", 400.0, 1e-4, 2},
        {"PatrolThrower", 408.0, 1e-4, 2},
    };
    TraceEachCase(gated, [&](const auto& g) {
        const size_t seen = FirstSeen(at, g.x);
        const size_t moved = FirstMoved(at, g.name, g.slack + 1e-3);
        ASSERT_GT(seen, 50u) << "out of view at first";
        ASSERT_NE(moved, 0u);
        EXPECT_GT(moved, seen);
        EXPECT_LE(moved, seen + g.actsWithin);
        for (size_t f = 1; f < moved; ++f)
        {
            EXPECT_NEAR(at[f][g.name].x, g.x, g.slack) << "frame " << f;
        }
    });

    // The sight charger charges in the frame the player's face is 60 ahead of it (x 405,
    // looking toward -x), slides a little under 1 s while 20 a second wears off, and stops.
    const size_t charged = FirstMoved(at, "SightCharger", 1e-4);
    ASSERT_NE(charged, 0u);
    EXPECT_NEAR(at[charged - 1]["Player"].x + 0.5, 405.0 - 60.0, 0.1);
    size_t stopped = 0;
    for (size_t f = charged + 1; f < at.size() && stopped == 0; ++f)
        if (at[f]["SightCharger"].x == at[f - 1]["SightCharger"].x)
            stopped = f;
    ASSERT_NE(stopped, 0u);
    EXPECT_GE(stopped - charged, 47u);
    EXPECT_LE(stopped - charged, 50u);
    EXPECT_NEAR(405.0 - at[stopped]["SightCharger"].x, 10.0, 0.5);
    EXPECT_EQ(at.back()["SightCharger"].x, at[stopped]["SightCharger"].x);

    // The diver falls 0.4 a frame (20 a second) from y 20; in the frame that finds it at or
    // below the player's height + 10 it turns to the chase, still falling that frame, then
    // moves forward (toward -x, 0.08 a frame) and closes on the player's height at 0.2 a frame.
    const size_t dived = FirstMoved(at, "DivingChaser", 1e-4);
    size_t forward = 0;
    for (size_t f = dived; f < at.size() && forward == 0; ++f)
        if (at[f]["DivingChaser"].x != 400.0)
            forward = f;
    ASSERT_NE(forward, 0u);
    for (size_t f = dived; f < forward; ++f)
        EXPECT_NEAR(at[f - 1]["DivingChaser"].y - at[f]["DivingChaser"].y, 0.4, 1e-3) << f;
    const size_t turned = forward - 1;
    EXPECT_LE(at[turned - 1]["DivingChaser"].y, kPlayerY + 10.0);
    EXPECT_GT(at[turned - 2]["DivingChaser"].y, kPlayerY + 10.0);
    for (size_t f = forward; f < at.size(); ++f)
    {
        EXPECT_NEAR(at[f - 1]["DivingChaser"].x - at[f]["DivingChaser"].x, 0.08, 1e-3) << f;
        EXPECT_LE(std::fabs(at[f]["DivingChaser"].y - kPlayerY), std::fabs(at[f - 1]["DivingChaser"].y - kPlayerY)) << f;
    }
    EXPECT_NEAR(at.back()["DivingChaser"].y, kPlayerY, 1e-3);

    // The rolling bomb (x 350, 10 a second toward +x, seen from the start) bursts once past
    // x 376 into nine pieces, and goes as soon as it leaves the view.
    size_t burst = 0;
    for (size_t f = 1; f < at.size() && burst == 0; ++f)
        if (at[f].Clones("BurstA") + at[f].Clones("BurstB") + at[f].Clones("BurstC") > 0)
            burst = f;
    ASSERT_NE(burst, 0u);
    EXPECT_GT(at[burst]["RollingBomb"].x, 376.0);
    EXPECT_LE(at[burst - 1]["RollingBomb"].x, 376.0);
    for (size_t f = burst; f < at.size(); ++f)
    {
        EXPECT_EQ(at[f].Clones("BurstA"), 4) << f;
        EXPECT_EQ(at[f].Clones("BurstB"), 2) << f;
        EXPECT_EQ(at[f].Clones("BurstC"), 3) << f;
    }
    size_t gone = 0;
    for (size_t f = 1; f < at.size() && gone == 0; ++f)
        if (!at[f]["RollingBomb"].present)
            gone = f;
    ASSERT_GT(gone, burst);
    const double leftEdge = at[gone - 1]["RollingBomb"].x - kHalfSprite;
    const double viewEdge = at[gone - 1]["Main Camera"].x + kHalfViewWidth;
    EXPECT_GT(leftEdge, viewEdge - 0.15) << "still in view";
    EXPECT_LT(leftEdge, viewEdge + 0.3) << "left the view well before";
    for (size_t f = gone; f < at.size(); ++f)
        EXPECT_FALSE(at[f]["RollingBomb"].present) << f;
    // Its trail ends with it.
    EXPECT_EQ(at.back().Clones("Trail"), at[gone].Clones("Trail"));

    // The boomerang: thrown by the throw state's event after the 1 s timer, out beyond its
    // turning distance of 50, back, and hidden within 10 of the thrower (x 360).
    size_t thrown = 0, caught = 0;
    double farthest = 0.0;
    for (size_t f = 1; f < at.size() && caught == 0; ++f)
    {
        if (thrown == 0 && at[f]["Boomerang"].active)
            thrown = f;
        if (thrown != 0 && at[f]["Boomerang"].active)
            farthest = std::max(farthest, std::fabs(at[f]["Boomerang"].x - 360.0));
        if (thrown != 0 && !at[f]["Boomerang"].active)
            caught = f;
    }
    ASSERT_NE(thrown, 0u);
    EXPECT_FALSE(at[1]["Boomerang"].active);
    EXPECT_GE(thrown, 51u);
    EXPECT_LE(thrown, 62u);
    EXPECT_GT(farthest, 50.0);
    ASSERT_NE(caught, 0u);
    EXPECT_LT(std::fabs(at[caught]["Boomerang"].x - 360.0), 10.0);
    EXPECT_LT(at[caught - 1]["Boomerang"].x, 360.0) << "it flew toward -x and came back from there";

    // The ambush walker (x 295, hiding) sees the player at once, sheds its cover and walks
    // after the player; the hovering dropper hangs 6 above the player and drops once a second.
    EXPECT_EQ(at[2].Clones("Cover"), 1);
    EXPECT_EQ(at[2].Clones("Alert"), 1);
    EXPECT_GT(at.back()["AmbushWalker"].x, at.back()["Player"].x - 5.0);
    EXPECT_NEAR(at.back()["HoveringDropper"].x, at.back()["Player"].x, 1.0);
    EXPECT_NEAR(at.back()["HoveringDropper"].y, kPlayerY + 6.0, 0.5);
    EXPECT_EQ(at.back().Clones("Pebble"), 12);
}
} // namespace GameTests::EnemiesScene
