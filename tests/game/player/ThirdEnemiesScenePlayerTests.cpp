// The flying, pacing and ambushing enemies end to end on the null device (tests/game/data/
// enemies_c.json): the driven player walks right from x 0 at 30 units a second ("right" held from
// frame 10) with the main camera on it (orthographic size 40). One of each enemy is named after
// its class and drawn as a 4 x 4 sprite; the scene seeds the engine's draws, and the enemies that
// wait to be seen are told so by a visibility relay. The shuttle flyer starts 20 above "PointB"
// (250, 15) and shuttles to "PointA" (150, 25); the swooping flyer waits at (100, 4) and climbs at
// 20 a second; the target pacer follows the player's x from x 50, then paces between walls at x 10
// and 45 (its probe 4 ahead), dropping every second; the swaying floater sways from (80, 20); the
// helix emitter sends its pairs from (130, 30); the hover charger (chargeThreshold 3) hovers at
// (180, 20); the charging walker walks between walls at 200 and 240; the ceiling lurker hangs
// hidden at (280, 27) under a ceiling from 260 to 300 (revealRange 40, proximityDelay 0.5); the
// volley shooter stands at (330, 2).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GamePlayerRun.h"

namespace GameTests::ThirdEnemiesScene
{
namespace
{
// No picture is looked at, so nothing is drawn: the null device's cameras cull as a drawing
// device's do, and what becomes visible is told so alike.
using ThirdEnemiesScenePlayer = GamePlayerTest;

constexpr int kFrames = 600;
constexpr double kFrameTime = 0.02;
// The player's step a frame.
constexpr double kPlayerStep = 30.0 * kFrameTime;
constexpr double kSwooperRiseStep = 20.0 * kFrameTime;

using Sample = TracedPose;
using Frame = TracedFrame<Sample>;

const std::vector<const char*> kTraced = {"Player", "HoverCharger", "CeilingLurker", "ShuttleFlyer", "SwoopingFlyer", "PointA",
                                          "PointB", "TargetPacer", "SwayingFloater", "VolleyShooter", "ChargingWalker", "HelixEmitter"};

size_t FirstInState(const std::vector<Frame>& at, const char* name, const char* state, size_t from = 1)
{
    for (size_t f = from; f < at.size(); ++f)
        if (at[f][name].state == TracedStateHash(state))
            return f;
    return 0;
}

double Distance(const Sample& a, const Sample& b) { return std::hypot(a.x - b.x, a.y - b.y); }
} // namespace

TEST_F(ThirdEnemiesScenePlayer, EachEnemyFliesPacesOrLiesInWait)
{
    WriteFile("input.json", R"({"events": [{"frame": 10, "key": {"name": "right", "down": true}}]})");
    const TracedRun r = BuildAndRun("enemies_c.json", kFrames, TraceObjectList(kTraced), {"-input-script", P("input.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    const std::vector<Frame> at = TracedPosesByFrame(r, kTraced);

    // The hover charger wakes with the player within 64 aside, winds up and charges 1 s later.
    const size_t woke = FirstInState(at, "HoverCharger", "HoverAlert");
    ASSERT_NE(woke, 0u);
    EXPECT_LT(at[woke]["HoverCharger"].x - at[woke]["Player"].x, 64.0 + kPlayerStep);
    EXPECT_GE(at[woke - 1]["HoverCharger"].x - at[woke - 1]["Player"].x, 64.0 - kPlayerStep);
    const size_t woundUp = FirstInState(at, "HoverCharger", "HoverWindUp", woke);
    const size_t charged = FirstInState(at, "HoverCharger", "HoverCharge", woke);
    ASSERT_NE(charged, 0u);
    EXPECT_GT(woundUp, woke);
    EXPECT_LT(woundUp, charged);
    EXPECT_NEAR(double(charged - woke), 1.0 / kFrameTime, 1.0);
    EXPECT_NE(at.back()["HoverCharger"].x, 180.0) << "it charged";

    // The ceiling lurker is revealed by the player passing below within 40 aside, wakes with the
    // reveal, then drops 13 at once as the player stays near and lands on the ground.
    const size_t revealed = FirstInState(at, "CeilingLurker", "LurkerReveal");
    ASSERT_NE(revealed, 0u);
    EXPECT_LE(at[revealed]["CeilingLurker"].x - at[revealed]["Player"].x, 40.0 + 1e-3);
    EXPECT_GT(at[revealed - 1]["CeilingLurker"].x - at[revealed - 1]["Player"].x, 40.0 - kPlayerStep);
    EXPECT_LT(at[revealed]["Player"].y, at[revealed]["CeilingLurker"].y);
    const size_t dropped = FirstInState(at, "CeilingLurker", "LurkerDrop", revealed);
    ASSERT_NE(dropped, 0u);
    EXPECT_GT(dropped, revealed + 10) << "after the reveal's wake";
    EXPECT_NEAR(at[dropped]["CeilingLurker"].y, 27.0 - 13.0, 0.5);
    const size_t landed = FirstInState(at, "CeilingLurker", "LurkerLand", dropped);
    ASSERT_NE(landed, 0u);
    EXPECT_NEAR(at[landed]["CeilingLurker"].y, 2.0, 0.1);
    EXPECT_NE(FirstInState(at, "CeilingLurker", "LurkerAttack", landed), 0u) << "the player stays within 60";

    // The volley shooter fires while seen, the helix emitter throughout.
    EXPECT_GE(at.back().Clones("VolleyShotA"), 1);
    EXPECT_EQ(at.back().Clones("VolleyShotB"), at.back().Clones("VolleyShotA"));
    EXPECT_GE(at.back().Clones("HelixShot"), 100);

    // The shuttle flyer turns where its direction of flight changes: first at "PointB" (the end
    // of the fast flight down to its height), then at "PointA" after the slow leg of about 8.3 s.
    std::vector<const char*> turnedAt;
    for (size_t f = 2; f + 1 < at.size(); ++f)
    {
        const Sample &a = at[f - 1]["ShuttleFlyer"], &b = at[f]["ShuttleFlyer"], &c = at[f + 1]["ShuttleFlyer"];
        const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
        if (lengths == 0.0 || (ux * vx + uy * vy) / lengths > 0.5)
            continue;
        const double toA = Distance(b, at[f]["PointA"]), toB = Distance(b, at[f]["PointB"]);
        EXPECT_LE(std::min(toA, toB), 0.01) << "turn at frame " << f << " (" << b.x << ", " << b.y << ")";
        turnedAt.push_back(toA < toB ? "PointA" : "PointB");
    }
    EXPECT_EQ(turnedAt, (std::vector<const char*>{"PointB", "PointA"}));

    // The swooping flyer takes off in the frame before it first rises, with the player just
    // within 40 (to a player's step, as scripts run before or after the player's move), and
    // climbs until it stands at the player's height plus 14 at the start of a frame.
    size_t rose = 0;
    for (size_t f = 2; f < at.size() && rose == 0; ++f)
        if (at[f]["SwoopingFlyer"].y > at[f - 1]["SwoopingFlyer"].y)
            rose = f;
    ASSERT_GT(rose, 2u);
    const size_t tookOff = rose - 1;
    EXPECT_LT(Distance(at[tookOff]["Player"], at[tookOff]["SwoopingFlyer"]), 40.0 + kPlayerStep);
    EXPECT_GE(Distance(at[tookOff - 1]["Player"], at[tookOff - 1]["SwoopingFlyer"]), 40.0 - kPlayerStep);
    size_t swooped = 0;
    for (size_t f = rose; f < at.size() && swooped == 0; ++f)
        if (at[f]["SwoopingFlyer"].x != at[f - 1]["SwoopingFlyer"].x)
            swooped = f;
    ASSERT_GT(swooped, rose);
    const double height = at[swooped - 1]["Player"].y + 14.0;
    const double climbEndStart = at[swooped - 1]["SwoopingFlyer"].y - kSwooperRiseStep;
    EXPECT_GE(climbEndStart, height - 1e-4);
    EXPECT_LT(climbEndStart, height + kSwooperRiseStep);
    EXPECT_LT(at[swooped]["SwoopingFlyer"].x, at[swooped - 1]["SwoopingFlyer"].x) << "it swoops toward -x, facing the player";
    EXPECT_FALSE(at.back()["SwoopingFlyer"].active) << "switched off once it left the screen while swooping";
    EXPECT_EQ(at.back().Clones("Dust"), 1);

    // The target pacer reaches the player's x, then paces between its walls, turning with its
    // probe inside one, and drops once a second.
    int pacerTurns = 0;
    for (size_t f = 2; f < at.size(); ++f)
    {
        const Sample &before = at[f - 1]["TargetPacer"], &now = at[f]["TargetPacer"];
        EXPECT_GE(now.x, 10.0) << f;
        EXPECT_LE(now.x, 50.0) << f;
        if (before.scaleX == now.scaleX)
            continue;
        ++pacerTurns;
        const double probe = now.x + (before.scaleX == 1.0 ? -4.0 : 4.0);
        EXPECT_LE(std::fabs(probe - (before.scaleX == 1.0 ? 10.0 : 45.0)), 1.0 + 0.4) << "turn at frame " << f;
    }
    EXPECT_GE(pacerTurns, 3);
    EXPECT_GE(at.back().Clones("PacerDrop"), 8);

    // The swaying floater switches its state every half sway (about 0.75 s) and sways about its x.
    int switches = 0;
    for (size_t f = 2; f < at.size(); ++f)
    {
        const int32_t before = at[f - 1]["SwayingFloater"].state, now = at[f]["SwayingFloater"].state;
        if (before != now && (now == TracedStateHash("FloaterSwayA") || now == TracedStateHash("FloaterSwayB")))
            ++switches;
        EXPECT_NEAR(at[f]["SwayingFloater"].x, 80.0, 12.0) << f;
    }
    EXPECT_GE(switches, 12);
}
} // namespace GameTests::ThirdEnemiesScene
