// The bosses end to end. The side-entry boss (tests/game/data/boss_side_entry.json): the boss
// with its Damageable (50 health, 2 s to die) between entry points at x 3600 and 3872, its
// minions, a seeded draw and a probe that wakes the boss at frame 5 and then takes 1 of its
// health every 0.4 s of game time. The waypoint boss (tests/game/data/boss_waypoint.json): 30
// health, 2 s to die, three waypoints, seven floor blocks "Block0" to "Block6"; the probe shows
// the hidden boss at frame 5 and takes 1 of its health every 0.5 s. The bosses' animation clips
// call their operations by their events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GamePlayerRun.h"

namespace GameTests::BossScene
{
namespace
{
class BossScenePlayer : public GamePlayerTest
{
};

constexpr double kLeftEntryX = 3600.0;
constexpr double kRightEntryX = 3872.0;
// One frame of walking at 128 units per second.
constexpr double kWalkStep = 128.0 * 0.02;
// A hit flash may have the boss half a unit aside.
constexpr double kFlashShift = 0.5 + 1e-3;
constexpr double kMaxHealth = 50.0;
constexpr double kDeathDuration = 2.0;
constexpr int kMaxFirstKindMinions = 5;

struct BossFrame
{
    bool present = false;
    double time = NAN, timeScale = NAN;
    double x = NAN, scaleX = NAN, health = NAN;
    int phase = -1;
    int minions = 0;
};

BossFrame BossFrameOf(const rapidjson::Document& frame)
{
    BossFrame f;
    f.time = frame["time"].GetDouble();
    f.timeScale = frame["timeScale"].GetDouble();
    const rapidjson::Value& clones = frame["clones"];
    if (clones.HasMember("Minion(Clone)"))
        f.minions = clones["Minion(Clone)"].GetInt();
    if (const rapidjson::Value* position = TracedMember(frame, "Boss", "position"))
    {
        f.present = true;
        f.x = (*position)["x"].GetDouble();
        f.scaleX = (*TracedMember(frame, "Boss", "scale"))["x"].GetDouble();
        f.health = TracedMember(frame, "Boss", "health")->GetDouble();
        f.phase = TracedMember(frame, "Boss", "bossPhase")->GetInt();
    }
    return f;
}
} // namespace

TEST_F(BossScenePlayer, TheBossEntersFromItsDrawnSideSummonsWithinLimitsAndIsBeatenInSlowMotion)
{
    const TracedRun r = BuildAndRun("boss_side_entry.json", 1500, "Boss");
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), 1500u);
    std::vector<BossFrame> at(1);
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(BossFrameOf(frame));

    // Every entry puts the boss at an entry point, one walking step in, facing the arena.
    int leftEntries = 0, rightEntries = 0;
    for (size_t f = 2; f < at.size() && at[f].present; ++f)
    {
        if (std::abs(at[f].x - at[f - 1].x) <= 20.0)
            continue;
        if (at[f].scaleX == 1.0)
        {
            EXPECT_NEAR(at[f].x, kLeftEntryX + kWalkStep, kFlashShift) << "frame " << f;
            ++leftEntries;
        }
        else
        {
            EXPECT_EQ(at[f].scaleX, -1.0) << "frame " << f;
            EXPECT_NEAR(at[f].x, kRightEntryX - kWalkStep, kFlashShift) << "frame " << f;
            ++rightEntries;
        }
    }
    EXPECT_GE(leftEntries, 2);
    EXPECT_GE(rightEntries, 2);

    // First-kind minions: never more than five, and the limit is reached.
    int mostMinions = 0;
    for (size_t f = 1; f < at.size(); ++f)
    {
        EXPECT_LE(at[f].minions, kMaxFirstKindMinions) << "frame " << f;
        mostMinions = std::max(mostMinions, at[f].minions);
    }
    EXPECT_EQ(mostMinions, kMaxFirstKindMinions);

    // The hit message comes before the health falls: the phase changes at the first hit that
    // starts below a third.
    double firstBelow = NAN;
    size_t phaseTwo = 0;
    for (size_t f = 1; f < at.size() && at[f].present; ++f)
    {
        if (std::isnan(firstBelow) && at[f].health < kMaxHealth * 0.33)
            firstBelow = at[f].health;
        if (phaseTwo == 0 && at[f].phase == 2)
            phaseTwo = f;
    }
    ASSERT_NE(phaseTwo, 0u);
    ASSERT_FALSE(std::isnan(firstBelow));
    EXPECT_EQ(at[phaseTwo].health, firstBelow - 1.0);
    EXPECT_EQ(at[phaseTwo - 1].health, firstBelow);
    EXPECT_EQ(at[phaseTwo - 1].phase, 0);

    // The defeat: a quarter time scale, then a rise every frame to 1 exactly, held there.
    size_t defeat = 0;
    for (size_t f = 1; f < at.size() && defeat == 0; ++f)
        if (at[f].timeScale != 1.0)
            defeat = f;
    ASSERT_NE(defeat, 0u);
    EXPECT_EQ(at[defeat].timeScale, 0.25);
    EXPECT_LE(at[defeat].health, 0.0);
    EXPECT_EQ(at[defeat].minions, 0) << "the defeat clears the minions";
    size_t recovered = 0;
    for (size_t f = defeat + 1; f < at.size() && recovered == 0; ++f)
    {
        const double before = at[f - 1].timeScale;
        if (before > 1.0)
        {
            EXPECT_EQ(at[f].timeScale, 1.0) << "frame " << f;
            recovered = f;
            continue;
        }
        // t + 2 t dt, with the frame time scaled by t.
        EXPECT_NEAR(at[f].timeScale, before + 2.0 * before * 0.02 * before, 1e-3 * before) << "frame " << f;
        EXPECT_GT(at[f].timeScale, before) << "frame " << f;
    }
    ASSERT_NE(recovered, 0u);
    for (size_t f = recovered; f < at.size(); ++f)
        EXPECT_EQ(at[f].timeScale, 1.0) << "frame " << f;

    // The boss stays through the recovery and leaves deathDuration of game time after its death.
    size_t gone = 0;
    for (size_t f = defeat; f < at.size() && gone == 0; ++f)
        if (!at[f].present)
            gone = f;
    ASSERT_NE(gone, 0u);
    EXPECT_GT(gone, recovered);
    EXPECT_GE(at[gone].time - at[defeat].time, kDeathDuration - 1e-4);
    EXPECT_LE(at[gone - 1].time - at[defeat].time, kDeathDuration + 1e-4);
    for (size_t f = gone; f < at.size(); ++f)
        EXPECT_FALSE(at[f].present) << "frame " << f;
}

namespace
{
constexpr double kWaypointBossHealth = 30.0;
constexpr int kWaypointCount = 3;
constexpr int kFloorBlocks = 7;
// The slam knocks a block out every 0.05 s; waits end on whole frames.
constexpr double kSlamPause = 0.05;
constexpr double kFrameTime = 0.02;

struct FlyingFrame
{
    bool present = false;
    double time = NAN, timeScale = NAN, health = NAN;
    int phase = -1, waypoint = -1;
    bool reward = false;
    bool blockActive[kFloorBlocks] = {};
};

FlyingFrame FlyingFrameOf(const rapidjson::Document& frame)
{
    FlyingFrame f;
    f.time = frame["time"].GetDouble();
    f.timeScale = frame["timeScale"].GetDouble();
    f.reward = frame["clones"].HasMember("Reward(Clone)");
    for (int b = 0; b < kFloorBlocks; ++b)
    {
        const std::string name = "Block" + std::to_string(b);
        f.blockActive[b] = TracedMember(frame, name.c_str(), "active")->GetBool();
    }
    if (const rapidjson::Value* health = TracedMember(frame, "Boss", "health"))
    {
        f.present = true;
        f.health = health->GetDouble();
        f.phase = TracedMember(frame, "Boss", "bossPhase")->GetInt();
        f.waypoint = TracedMember(frame, "Boss", "waypointIndex")->GetInt();
    }
    return f;
}

// The first frame whose health is below the share of the maximum, from the start.
size_t FirstFrameBelow(const std::vector<FlyingFrame>& at, double share)
{
    for (size_t f = 1; f < at.size() && at[f].present; ++f)
        if (at[f].health < kWaypointBossHealth * share)
            return f;
    return 0;
}

size_t FirstFrameInPhase(const std::vector<FlyingFrame>& at, int phase)
{
    for (size_t f = 1; f < at.size() && at[f].present; ++f)
        if (at[f].phase == phase)
            return f;
    return 0;
}
} // namespace

TEST_F(BossScenePlayer, TheWaypointBossFliesInOrderSlamsTheFloorChangesPhaseAndIsBeaten)
{
    const TracedRun r = BuildAndRun("boss_waypoint.json", 2000, "Boss,Block0,Block1,Block2,Block3,Block4,Block5,Block6");
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), 2000u);
    std::vector<FlyingFrame> at(1);
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(FlyingFrameOf(frame));

    // The waypoints in order from 1, wrapping after the last; phase changes keep the order.
    std::vector<int> visited;
    for (size_t f = 1; f < at.size() && at[f].present; ++f)
        if (at[f].waypoint != (visited.empty() ? 0 : visited.back()))
            visited.push_back(at[f].waypoint);
    ASSERT_GE(visited.size(), 4u);
    EXPECT_EQ(visited.front(), 1);
    for (size_t i = 1; i < visited.size(); ++i)
        EXPECT_EQ(visited[i], (visited[i - 1] + 1) % kWaypointCount) << "flight " << i;

    // The hit message comes before the damage: a phase begins at the hit after the health fell
    // below its share, not at the hit that took it there.
    for (const auto& [phase, share] : {std::pair{1, 0.66}, std::pair{2, 0.33}})
    {
        const size_t below = FirstFrameBelow(at, share);
        const size_t entered = FirstFrameInPhase(at, phase);
        ASSERT_NE(below, 0u) << "phase " << phase;
        ASSERT_NE(entered, 0u) << "phase " << phase;
        EXPECT_EQ(at[below].phase, phase - 1) << "phase " << phase;
        EXPECT_GT(entered, below) << "phase " << phase;
        EXPECT_EQ(at[entered - 1].health, at[below].health) << "phase " << phase << ": the very next hit";
        EXPECT_LT(at[entered].health, at[entered - 1].health) << "phase " << phase;
    }

    // The first slam knocks the blocks out in the order 5, 3, 1, 6, 4, 2, 0, one a pause apart.
    std::vector<std::pair<size_t, int>> knockedOut;
    for (size_t f = 2; f < at.size() && knockedOut.size() < size_t(kFloorBlocks); ++f)
        for (int b = 0; b < kFloorBlocks; ++b)
            if (at[f - 1].blockActive[b] && !at[f].blockActive[b])
                knockedOut.emplace_back(f, b);
    ASSERT_EQ(knockedOut.size(), size_t(kFloorBlocks));
    const int order[kFloorBlocks] = {5, 3, 1, 6, 4, 2, 0};
    for (int i = 0; i < kFloorBlocks; ++i)
    {
        EXPECT_EQ(knockedOut[i].second, order[i]) << "block " << i << " of the slam";
        if (i == 0)
            continue;
        const double gap = at[knockedOut[i].first].time - at[knockedOut[i - 1].first].time;
        EXPECT_NEAR(gap, kSlamPause, kFrameTime + 1e-4) << "block " << i << " of the slam";
    }

    // After the defeat the time scale comes back to 1 exactly and stays there; the boss leaves
    // and its reward stays.
    size_t defeat = 0;
    for (size_t f = 1; f < at.size() && defeat == 0; ++f)
        if (at[f].timeScale != 1.0)
            defeat = f;
    ASSERT_NE(defeat, 0u);
    EXPECT_LE(at[defeat].health, 0.0);
    EXPECT_TRUE(at[defeat].reward);
    EXPECT_FALSE(at[defeat - 1].reward);
    size_t recovered = 0;
    for (size_t f = defeat; f < at.size() && recovered == 0; ++f)
        if (at[f].timeScale == 1.0)
            recovered = f;
    ASSERT_NE(recovered, 0u);
    size_t gone = 0;
    for (size_t f = recovered; f < at.size(); ++f)
    {
        EXPECT_EQ(at[f].timeScale, 1.0) << "frame " << f;
        EXPECT_TRUE(at[f].reward) << "frame " << f;
        if (gone == 0 && !at[f].present)
            gone = f;
    }
    ASSERT_NE(gone, 0u);
    for (size_t f = gone; f < at.size(); ++f)
        EXPECT_FALSE(at[f].present) << "frame " << f;
}
} // namespace GameTests::BossScene
