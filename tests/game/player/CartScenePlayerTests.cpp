// The rideable cart end to end (tests/game/data/cart.json): the player's level with the flow
// manager and the HUD's level manager, the player "Player" at (0, 1.5), and the cart "Cart" (50
// wide) at (0, 1000) running right at 250 units a second with a drop every second, up to its
// stop trigger at x 1400. A probe boards the player at frame 20 (its controller off first, as
// the player's own boarding does), starts the finale run at frame 300 and puts the rider out at
// (-700, 1.5) once the level is finished. The finale drives the cart back onto the lever (50
// wide) at x -500; a camera pull zone of radius 200 at (500, 1150) lies on the way. The follow
// camera keeps to whole units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GamePlayerRun.h"

namespace GameTests::CartScene
{
namespace
{
using CartScenePlayer = GamePlayerTest;

constexpr int kFrames = 900;
constexpr int kBoardFrame = 20;
constexpr int kFinaleFrame = 300;
// Fifty float steps of 0.02 sum to just under 1.0: the 51st reaches the interval.
constexpr int kDropFrames = 51;
constexpr double kLeverX = -500.0;
// The cart and the lever are 50 wide; the cart moves 5 a frame.
constexpr double kContactDistance = 50.0;
constexpr double kCartStep = 5.0;
constexpr double kExitX = -700.0;
constexpr double kExitY = 1.5;
constexpr double kZoneX = 500.0;
constexpr double kZoneRadius = 200.0;
constexpr double kZoneRise = 150.0;

const std::vector<const char*> kTraced = {"Player", "Cart", "Main Camera"};

bool Active(const rapidjson::Document& frame, const char* name)
{
    const rapidjson::Value* active = TracedMember(frame, name, "active");
    return active != nullptr && active->GetBool();
}

bool ControllerEnabled(const rapidjson::Document& frame)
{
    const rapidjson::Value* scripts = TracedMember(frame, "Player", "scripts");
    if (scripts == nullptr)
        return false;
    for (const auto& script : scripts->GetArray())
        if (std::string(script["class"].GetString()) == "PlayerController")
            return script["enabled"].GetBool();
    return false;
}

bool Finished(const rapidjson::Document& frame) { return frame.HasMember("levelFinished") && frame["levelFinished"].GetBool(); }
} // namespace

TEST_F(CartScenePlayer, TheRiderBoardsTheCartDropsEachSecondTheFinaleLeverEndsTheLevelAndTheRiderIsPutOut)
{
    const TracedRun r = BuildAndRun("cart.json", kFrames, "Player,Cart,Main Camera");
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    for (const std::string& line : r.problems)
        ADD_FAILURE() << line;
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    std::vector<TracedFrame<TracedPosition>> at;
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(TracedPositions(frame, kTraced));
    // Frame n is at[n - 1].
    auto F = [&](int frame) -> const TracedFrame<TracedPosition>& { return at[size_t(frame - 1)]; };
    auto Doc = [&](int frame) -> const rapidjson::Document& { return r.frames[size_t(frame - 1)]; };

    // The rider is taken in at the boarding frame and stays out of the scene.
    for (int frame = 1; frame < kBoardFrame; ++frame)
        ASSERT_TRUE(Active(Doc(frame), "Player")) << frame;
    for (int frame = kBoardFrame; frame <= kFrames; ++frame)
        ASSERT_FALSE(Active(Doc(frame), "Player")) << frame;

    // Drops come every 51 frames while the cart runs, out and back.
    std::vector<int> drops;
    for (int frame = 2; frame <= kFrames; ++frame)
        if (F(frame).Clones("Drop") > F(frame - 1).Clones("Drop"))
        {
            EXPECT_EQ(F(frame).Clones("Drop"), F(frame - 1).Clones("Drop") + 1) << frame;
            drops.push_back(frame);
        }
    ASSERT_GE(drops.size(), 5u);
    EXPECT_EQ(drops[0], kDropFrames);
    int stopped = 0;
    for (int frame = 2; frame < kFinaleFrame && stopped == 0; ++frame)
        if (F(frame)["Cart"].x == F(frame - 1)["Cart"].x)
            stopped = frame;
    ASSERT_GT(stopped, drops[0]);
    for (size_t i = 1; i < drops.size(); ++i)
        if (drops[i] < stopped)
        {
            EXPECT_EQ(drops[i] - drops[i - 1], kDropFrames) << drops[i];
        }
    // At rest the count is held; the finale's first drop comes 51 frames after it starts.
    for (int frame = stopped; frame <= kFinaleFrame; ++frame)
        ASSERT_EQ(F(frame).Clones("Drop"), F(stopped).Clones("Drop")) << frame;
    // The finale's count goes on from where the run left it.
    std::vector<int> finaleDrops;
    for (int drop : drops)
        if (drop > kFinaleFrame)
            finaleDrops.push_back(drop);
    ASSERT_GE(finaleDrops.size(), 5u);
    EXPECT_LE(finaleDrops[0] - kFinaleFrame, kDropFrames);
    for (size_t i = 1; i < finaleDrops.size(); ++i)
        EXPECT_EQ(finaleDrops[i] - finaleDrops[i - 1], kDropFrames) << finaleDrops[i];

    // The finale drives the cart back onto the lever, which finishes the level.
    int finished = 0;
    for (int frame = 1; frame <= kFrames && finished == 0; ++frame)
        if (Finished(Doc(frame)))
            finished = frame;
    ASSERT_GT(finished, kFinaleFrame);
    EXPECT_NEAR(F(finished)["Cart"].x, kLeverX + kContactDistance, kCartStep) << "the cart's edge meets the lever's";
    EXPECT_LT(F(finished)["Cart"].x, F(kFinaleFrame + 10)["Cart"].x);
    for (int frame = finished; frame <= kFrames; ++frame)
        ASSERT_TRUE(Finished(Doc(frame))) << frame;

    // Once the level is finished the rider is at the exit, still out of the scene, with its
    // controller on again.
    const int placed = finished + 1;
    EXPECT_FALSE(ControllerEnabled(Doc(finished - 1)));
    for (int frame = placed; frame <= kFrames; ++frame)
    {
        ASSERT_NEAR(F(frame)["Player"].x, kExitX, 1e-5) << frame;
        ASSERT_NEAR(F(frame)["Player"].y, kExitY, 1e-5) << frame;
        ASSERT_TRUE(ControllerEnabled(Doc(frame))) << frame;
    }

    // The camera follows the cart and is drawn up toward the zone's centre while the cart is
    // inside it; well away from the zone it holds its height (within 2 units).
    const double settled = F(kFinaleFrame)["Main Camera"].y;
    double insideRise = 0.0;
    for (int frame = kBoardFrame + 100; frame < finished; ++frame)
    {
        const double dx = F(frame)["Cart"].x - kZoneX;
        const double rise = F(frame)["Main Camera"].y - settled;
        if (std::sqrt(dx * dx + kZoneRise * kZoneRise) < kZoneRadius)
            insideRise = std::max(insideRise, rise);
        else if (std::fabs(dx) > 2.0 * kZoneRadius)
        {
            EXPECT_NEAR(rise, 0.0, 2.0) << frame;
        }
    }
    EXPECT_GT(insideRise, 10.0);
    EXPECT_LT(insideRise, kZoneRise);
}
} // namespace GameTests::CartScene
