// The enemies of the later levels end to end on the null device (tests/game/data/
// enemies_b.json): the driven player walks right from x 0 at 30 units a second ("right" held
// from frame 10), with the main camera on it (orthographic size 40 on the 1334 x 750 screen:
// 71.15 to each side), and stops level with the pacing thrower. One of each enemy is named after
// its class and drawn as a 4 x 4 sprite; the scene seeds the engine's draws. The dropping
// walker walks between walls at x 150 and 175, the shooting walker between walls at 178 and
// 200 (each 2 wide), both with their probe 4 ahead; the leaper (x 40, facing -x) watches up to
// 21 ahead; the thrower throws with a throw time of 0.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "GamePlayerRun.h"

namespace GameTests::LaterEnemiesScene
{
namespace
{
// No picture is looked at, so nothing is drawn: the null device's cameras cull as a drawing
// device's do, and what becomes visible is told so alike.
using LaterEnemiesScenePlayer = GamePlayerTest;

constexpr int kFrames = 600;
constexpr int kReleaseFrame = 231;
constexpr double kHalfViewWidth = 40.0 * 1334.0 / 750.0;
constexpr double kHalfSprite = 2.0;
constexpr double kProbeAhead = 4.0;
constexpr double kWallHalfWidth = 1.0;
// The player's step a frame, and the most it and an enemy close on each other in one.
constexpr double kPlayerStep = 30.0 * 0.02;

using Sample = TracedPose;
using Frame = TracedFrame<Sample>;

const std::vector<const char*> kTraced = {"Player", "DroppingWalker", "ShootingWalker", "PacingThrower", "PopUpLeaper", "PatrolAttacker",
                                          "LoopingWalker"};

size_t FirstInState(const std::vector<Frame>& at, const char* name, const char* state)
{
    for (size_t f = 1; f < at.size(); ++f)
        if (at[f][name].state == TracedStateHash(state))
            return f;
    return 0;
}
} // namespace

TEST_F(LaterEnemiesScenePlayer, EachEnemyPatrolsWatchesOrKeepsItsDistance)
{
    WriteFile("input.json", R"({"events": [{"frame": 10, "key": {"name": "right", "down": true}},
                                          {"frame": )" + std::to_string(kReleaseFrame) +
                                R"(, "key": {"name": "right", "down": false}}]})");
    const TracedRun r = BuildAndRun("enemies_b.json", kFrames, TraceObjectList(kTraced), {"-input-script", P("input.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    const std::vector<Frame> at = TracedPosesByFrame(r, kTraced);

    // No NaN reaches the world: every traced position stays finite.
    for (size_t f = 1; f < at.size(); ++f)
        for (const char* name : kTraced)
        {
            const Sample& s = at[f][name];
            ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z)) << name << " frame " << f;
        }

    // The walkers turn when their probe (4 ahead, on the side they face) is inside a wall; the
    // shooting walker a little later, when its turn state's event comes.
    const struct
    {
        const char* name;
        double walls[2];
        double slack;
        int minTurns;
    } walkers[] = {{"DroppingWalker", {150.0, 175.0}, 0.01, 4}, {"ShootingWalker", {178.0, 200.0}, 1.2, 3}};
    TraceEachCase(walkers, [&](const auto& w) {
        int turns = 0;
        for (size_t f = 2; f < at.size(); ++f)
        {
            const double before = at[f - 1][w.name].scaleX;
            if ((before > 0.0) == (at[f][w.name].scaleX > 0.0))
                continue;
            ++turns;
            const double probe = at[f][w.name].x + (before == 1.0 ? -kProbeAhead : kProbeAhead);
            const double wall = w.walls[before == 1.0 ? 0 : 1];
            EXPECT_LE(std::fabs(probe - wall), kWallHalfWidth + w.slack) << "frame " << f;
        }
        EXPECT_GE(turns, w.minTurns);
    });
    EXPECT_GE(at.back().Clones("Bomb"), 3) << "the dropping walker drops every 2 s";
    EXPECT_GE(at.back().Clones("Bolt"), 2) << "the shooting walker's attacks shoot";

    // The leaper wakes when the player comes 20 to 21 in front of it, rises, then leaps.
    const size_t woke = FirstInState(at, "PopUpLeaper", "LeaperRise");
    ASSERT_NE(woke, 0u);
    const double ahead = at[woke]["PopUpLeaper"].x - at[woke]["Player"].x;
    EXPECT_GE(ahead, 20.0 - kPlayerStep);
    EXPECT_LE(ahead, 21.0 + 1e-3);
    const size_t leapt = FirstInState(at, "PopUpLeaper", "LeaperLeap");
    ASSERT_GT(leapt, woke);
    EXPECT_GT(at[leapt]["PopUpLeaper"].y, at[woke]["PopUpLeaper"].y + 3.0) << "it rose first";
    EXPECT_GE(at.back().Clones("LeftShot"), 1) << "the leap throws at the player";

    // The attacker attacks the player 65 in front of it and then stands for good.
    const size_t attacked = FirstInState(at, "PatrolAttacker", "AttackerAttack");
    ASSERT_NE(attacked, 0u);
    EXPECT_NEAR(at[attacked]["PatrolAttacker"].x - at[attacked]["Player"].x, 65.0, 0.7);
    for (size_t f = attacked; f < at.size(); ++f)
    {
        EXPECT_EQ(at[f]["PatrolAttacker"].state, TracedStateHash("AttackerAttack")) << f;
        EXPECT_EQ(at[f]["PatrolAttacker"].x, at[attacked]["PatrolAttacker"].x) << f;
    }

    // The player stops level with the pacing thrower; the thrower backs away to its range of 30
    // and keeps about that far, facing the player, throwing all the while.
    EXPECT_LE(std::fabs(at[kReleaseFrame]["PacingThrower"].x - at[kReleaseFrame]["Player"].x), 1.5);
    const double stood = at[kReleaseFrame + 1]["Player"].x;
    size_t ranged = 0;
    for (size_t f = kReleaseFrame; f < at.size() && ranged == 0; ++f)
        if (at[f]["PacingThrower"].x - stood >= 30.0)
            ranged = f;
    ASSERT_NE(ranged, 0u);
    EXPECT_LT(ranged, at.size() - 100) << "it has time to pace";
    for (size_t f = ranged; f < at.size(); ++f)
    {
        EXPECT_EQ(at[f]["Player"].x, stood) << f;
        const double d = at[f]["PacingThrower"].x - stood;
        EXPECT_GE(d, 25.0) << f;
        EXPECT_LE(d, 36.0) << f;
        EXPECT_EQ(at[f]["PacingThrower"].scaleX, 1.0) << f;
    }
    EXPECT_GT(at.back().Clones("Rock"), at[kReleaseFrame].Clones("Rock"));
    EXPECT_EQ(at.back().Clones("Shard"), 2 * at.back().Clones("Rock"));

    // The looping walker (start (150, 12), walking toward -x) comes back to its start, depth 0,
    // within 3 s of leaving the view, and is seen there again.
    int returns = 0;
    size_t left = 0;
    for (size_t f = 2; f < at.size(); ++f)
    {
        const Sample& w = at[f]["LoopingWalker"];
        const double viewLeft = at[f]["Player"].x - kHalfViewWidth;
        if (left == 0 && w.x + kHalfSprite < viewLeft)
            left = f;
        const bool atStart = w.x == 150.0 && w.y == 12.0 && w.z == 0.0;
        if (!atStart || at[f - 1]["LoopingWalker"].x == 150.0 || left == 0)
            continue;
        EXPECT_LE(f - left, size_t(3.0 / 0.02) + 2) << f;
        EXPECT_LE(150.0 - kHalfSprite, at[f]["Player"].x + kHalfViewWidth) << "back in view, frame " << f;
        ++returns;
        left = 0;
    }
    EXPECT_GE(returns, 1);
}
} // namespace GameTests::LaterEnemiesScene
