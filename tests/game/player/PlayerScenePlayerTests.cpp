// The player controller end to end (tests/game/data/player.json): ground whose top is at y 0
// with a spring pad (bounce height 2) set into it over x 16 to 24, a wall and a one-way
// platform to the left, the level manager on "HUD" with its mixer snapshots, health bar and
// face, a flow manager
// with three start weapons, and the player at (0, 1.5) with the controller's defaults (a 0.5 s
// sprint delay, a 0.2 s entrance run). Keys: a jump at frame 40, "right" held for 60 frames
// from frame 100 (a sprint and a skid), a jump at 180, "right" for 60 frames from 240 onto
// the pad, which throws the player on over it, then "right" from 370 into a hazard ("Spikes",
// damage 2, at x 30) whose hurt clip ends 0.3 s later with the event that gives control back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GamePlayerRun.h"
#include "core/hash/CRC32.h"

namespace GameTests
{
namespace
{
class PlayerScenePlayer : public GamePlayerTest
{
};

int32_t PlayerSceneStateHash(const char* name) { return int32_t(ComputeCRC32(name, std::strlen(name))); }

struct PlayerSceneSample
{
    double x = NAN, y = NAN;
    bool grounded = false;
    int32_t state = 0;
    bool locked = false;
    double moveInput = NAN;
    int32_t health = 0;
    bool vulnerable = false;
};

PlayerSceneSample PlayerSceneAt(const rapidjson::Document& frame)
{
    PlayerSceneSample s;
    if (const rapidjson::Value* position = TracedMember(frame, "Player", "position"))
    {
        s.x = (*position)["x"].GetDouble();
        s.y = (*position)["y"].GetDouble();
    }
    const rapidjson::Value* grounded = TracedMember(frame, "Player", "grounded");
    s.grounded = grounded != nullptr && grounded->GetBool();
    if (const rapidjson::Value* state = TracedMember(frame, "Player", "state"))
        s.state = state->GetInt();
    if (const rapidjson::Value* player = TracedMember(frame, "Player", "player"))
    {
        s.locked = (*player)["inputLocked"].GetBool();
        s.moveInput = (*player)["moveInput"].GetDouble();
        s.health = (*player)["health"].GetInt();
        s.vulnerable = (*player)["vulnerable"].GetBool();
    }
    return s;
}
} // namespace

TEST_F(PlayerScenePlayer, LandsRunsSprintsSkidsJumpsAndBouncesOffThePad)
{
    WriteFile("run.json", R"({"events": [
        {"frame": 40, "key": {"name": "space", "down": true}},
        {"frame": 75, "key": {"name": "space", "down": false}},
        {"frame": 100, "key": {"name": "right", "down": true}},
        {"frame": 160, "key": {"name": "right", "down": false}},
        {"frame": 180, "key": {"name": "space", "down": true}},
        {"frame": 215, "key": {"name": "space", "down": false}},
        {"frame": 240, "key": {"name": "right", "down": true}},
        {"frame": 300, "key": {"name": "right", "down": false}},
        {"frame": 370, "key": {"name": "right", "down": true}},
        {"frame": 460, "key": {"name": "right", "down": false}}]})");
    const TracedRun r = BuildAndRun("player.json", 480, "Player", {"-input-script", P("run.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), 480u);
    std::vector<PlayerSceneSample> at(1);
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(PlayerSceneAt(frame));

    // The entrance run: locked from the start, input back 0.5 s later (frame 1 has time 0), on
    // the ground shortly after.
    EXPECT_TRUE(at[1].locked);
    EXPECT_FALSE(at[1].grounded);
    EXPECT_TRUE(at[24].locked);
    EXPECT_FALSE(at[25].locked);
    for (int f = 30; f < 40; ++f)
    {
        EXPECT_TRUE(at[size_t(f)].grounded) << f;
        EXPECT_NEAR(at[size_t(f)].y, 0.5, 1e-4) << f;
    }
    EXPECT_EQ(at[30].health, 16);

    // The plain jump: 2.88 above the standing height, within 0.1.
    double highest = 0.0;
    for (int f = 40; f < 100; ++f)
        highest = std::max(highest, at[size_t(f)].y);
    EXPECT_NEAR(highest - 0.5, 2.88, 0.1);

    // "right" held: 8 units a second (0.16 a frame) at most, then 12 once the sprint is on.
    double fastest = 0.0;
    int sprintFrom = 0;
    for (int f = 101; f <= 160; ++f)
    {
        const double step = at[size_t(f)].x - at[size_t(f - 1)].x;
        if (at[size_t(f)].moveInput == 1.5 && sprintFrom == 0)
            sprintFrom = f;
        if (sprintFrom == 0)
            fastest = std::max(fastest, step);
        EXPECT_LE(step, 0.24 + 1e-4) << f;
    }
    EXPECT_NEAR(fastest, 0.16, 1e-3);
    // The sprint starts 0.5 s into the run, within two frames.
    EXPECT_GE(sprintFrom, 124);
    EXPECT_LE(sprintFrom, 128);
    EXPECT_NEAR(at[150].x - at[145].x, 1.2, 1e-3);

    // The coins on the way: each adds its amount through the flow manager as it is touched.
    const auto coins = [&](int f) { return r.frames[size_t(f - 1)]["flow"]["coins"].GetInt(); };
    EXPECT_EQ(coins(100), 0);
    EXPECT_EQ(coins(160), 3);
    EXPECT_EQ(coins(480), 3);
    int firstCoin = 0;
    for (int f = 100; f <= 160 && firstCoin == 0; ++f)
        if (coins(f) == 1)
            firstCoin = f;
    EXPECT_NEAR(at[size_t(firstCoin)].x, 3.25, 0.25);

    // The pad: set into the ground, running onto it throws the player twice as high as a jump,
    // and the player lands past it, where nothing throws it again.
    int thrown = 0;
    for (int f = 241; f <= 300 && thrown == 0; ++f)
        if (!at[size_t(f)].grounded)
            thrown = f;
    ASSERT_GT(thrown, 0);
    EXPECT_GT(at[size_t(thrown)].x, 16.0);
    EXPECT_LT(at[size_t(thrown)].x, 24.0);
    highest = 0.0;
    for (int f = thrown; f <= 370; ++f)
        highest = std::max(highest, at[size_t(f)].y);
    EXPECT_NEAR(highest - 0.5, 5.83, 0.2);
    EXPECT_GT(at[340].x, 24.0);
    for (int f = 340; f <= 370; ++f)
        EXPECT_TRUE(at[size_t(f)].grounded) << f;

    // The hazard: 16 to 14, invulnerable and locked at the touch, control back at the end of
    // the 0.3 s hurt clip, and no second hit on leaving it.
    int touched = 0;
    for (int f = 370; f <= 480 && touched == 0; ++f)
        if (at[size_t(f)].health != 16)
            touched = f;
    ASSERT_GT(touched, 0);
    EXPECT_NEAR(at[size_t(touched)].x, 29.0, 0.5);
    EXPECT_EQ(at[size_t(touched)].health, 14);
    EXPECT_FALSE(at[size_t(touched)].vulnerable);
    EXPECT_TRUE(at[size_t(touched)].locked);
    EXPECT_EQ(at[size_t(touched)].state, PlayerSceneStateHash("Hurt"));
    int back = 0;
    for (int f = touched; f <= 480 && back == 0; ++f)
        if (!at[size_t(f)].locked && at[size_t(f)].vulnerable)
            back = f;
    ASSERT_GT(back, 0);
    EXPECT_NEAR(double(back - touched) * 0.02, 0.3, 0.041);
    for (int f = touched; f <= 480; ++f)
        EXPECT_EQ(at[size_t(f)].health, 14) << f;

    // The animator's states in the order they came, up to the hazard.
    std::vector<int32_t> states;
    for (size_t f = 1; f < size_t(touched); ++f)
        if (states.empty() || states.back() != at[f].state)
            states.push_back(at[f].state);
    std::vector<int32_t> expected;
    for (const char* name : {"Jump", "Idle", "Jump", "Idle", "Run", "SprintStart", "Skid", "Jump", "Idle", "Run",
                             "Jump", "Idle", "Run", "SprintStart"})
        expected.push_back(PlayerSceneStateHash(name));
    EXPECT_EQ(states, expected);
}
} // namespace GameTests
