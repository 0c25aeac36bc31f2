// The character controller end to end (tests/game/data/controller.json): ground whose top is
// at y 0, a wall whose face is at x 6, a one-way platform whose top is at y 2 over x 4 to 5.9,
// a trigger coin at (4, 0.5) on the walk, and the 1 x 1 kinematic player at (2.5, 1.5) with the
// controller, its trigger companion and its driver probe. "right" is held in frames 40 to 99 and
// "space" goes down at frame 110.
#include <gtest/gtest.h>

#include <cmath>

#include "GamePlayerRun.h"

namespace GameTests
{
namespace
{
class ControllerScenePlayer : public GamePlayerTest
{
};

struct Sample
{
    double x = NAN, y = NAN;
    bool grounded = false;
};

Sample PlayerAt(const rapidjson::Document& frame)
{
    Sample s;
    const rapidjson::Value* position = TracedMember(frame, "Player", "position");
    const rapidjson::Value* grounded = TracedMember(frame, "Player", "grounded");
    if (position != nullptr)
    {
        s.x = (*position)["x"].GetDouble();
        s.y = (*position)["y"].GetDouble();
    }
    s.grounded = grounded != nullptr && grounded->IsBool() && grounded->GetBool();
    return s;
}
} // namespace

TEST_F(ControllerScenePlayer, FallsWalksToTheWallAndJumpsOntoThePlatform)
{
    WriteFile("input.json", R"({"events": [
        {"frame": 40, "key": {"name": "right", "down": true}},
        {"frame": 100, "key": {"name": "right", "down": false}},
        {"frame": 110, "key": {"name": "space", "down": true}},
        {"frame": 111, "key": {"name": "space", "down": false}}]})");
    const TracedRun r = BuildAndRun("controller.json", 150, "Player,TriggerCompanion", {"-input-script", P("input.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), 150u);

    std::vector<Sample> at(1);
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(PlayerAt(frame));
    // Frame 1 has time 0; the fall takes 15 simulated frames at most.
    for (int f = 16; f < 110; ++f)
    {
        EXPECT_NEAR(at[size_t(f)].y, 0.5, 1e-4) << f;
        EXPECT_TRUE(at[size_t(f)].grounded) << f;
    }
    EXPECT_FALSE(at[1].grounded);
    // Walking right until the wall stops it with the player's side at x 6.
    EXPECT_NEAR(at[39].x, 2.5, 1e-4);
    EXPECT_GT(at[41].x, 2.5);
    for (int f = 100; f <= 150; ++f)
        EXPECT_NEAR(at[size_t(f)].x, 5.5, 1e-4) << f;
    // The jump rises above the platform's top, passing up through it, and lands on it.
    double highest = 0.0;
    for (int f = 110; f <= 150; ++f)
        highest = std::max(highest, at[size_t(f)].y);
    EXPECT_GT(highest, 2.5);
    EXPECT_FALSE(at[115].grounded);
    EXPECT_NEAR(at[150].y, 2.5, 1e-4);
    EXPECT_TRUE(at[150].grounded);
    int landed = 0;
    for (int f = 111; f <= 150 && landed == 0; ++f)
        if (at[size_t(f)].grounded)
            landed = f;
    EXPECT_GT(landed, 120);
    for (int f = landed; f <= 150; ++f)
        EXPECT_NEAR(at[size_t(f)].y, 2.5, 1e-4) << f;

    // The trigger companion goes with every move, so the coin on the way reaches the controller
    // once.
    for (size_t f = 1; f < r.frames.size(); ++f)
    {
        const rapidjson::Value* companion = TracedMember(r.frames[f], "TriggerCompanion", "position");
        ASSERT_NE(companion, nullptr) << f;
        EXPECT_NEAR((*companion)["x"].GetDouble(), at[f + 1].x, 1e-4) << f;
        EXPECT_NEAR((*companion)["y"].GetDouble(), at[f + 1].y, 1e-4) << f;
    }
    size_t entries = 0;
    for (size_t from = r.run.err.find("Trigger entered Coin"); from != std::string::npos; from = r.run.err.find("Trigger entered Coin", from + 1))
        ++entries;
    EXPECT_EQ(entries, 1u) << r.run.err;

    // The game's fields: the scripts of the player, the time scale and the active scene.
    const rapidjson::Document& last = r.frames.back();
    const rapidjson::Value* scripts = TracedMember(last, "Player", "scripts");
    ASSERT_NE(scripts, nullptr);
    ASSERT_TRUE(scripts->IsArray());
    ASSERT_EQ(scripts->Size(), 2u);
    EXPECT_STREQ((*scripts)[0]["class"].GetString(), "CharacterController2D");
    EXPECT_TRUE((*scripts)[0]["enabled"].GetBool());
    EXPECT_STREQ((*scripts)[1]["class"].GetString(), "ControllerDriverProbe");
    EXPECT_EQ(last["timeScale"].GetDouble(), 1.0);
    EXPECT_STREQ(last["scene"].GetString(), "Controller");
    EXPECT_EQ(last["clones"].MemberCount(), 0u);
}
} // namespace GameTests
