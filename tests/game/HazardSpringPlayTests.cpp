// How hazards, knock-backs and spring pads feel to a player on the game's own Data: a run onto
// Level1's spring pad against a plain jump, a landing on Level1's spiked block with the direction
// held, and a fight in Level8's arena jumping at its gate, each played on the null device with
// 0.1 s frames, the camera's view (375 units high) checked all along.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "GamePlayerRun.h"
#include "GameRoutes.h"

namespace GameTests::HazardSpringPlay
{
namespace
{
// The player's box is 28.8 units square; the camera shows 187.5 units above and below its middle.
constexpr double kHalfPlayer = 14.4;
constexpr double kHalfViewHeight = 187.5;
// Level1: the floor's top, the spiked block's spikes over x 545.6 .. 574.4 (its solid base is
// 32 wide). The spring pad stands against the left wall, its reward coin high above it.
constexpr double kLevel1Floor = -128.0;
constexpr double kSpikesLeft = 545.6, kSpikesRight = 574.4;
// Level8: the arena gate's left face.
constexpr double kGateFace = 2444.0;

std::string Key(int frame, const char* scene, const char* name, bool down)
{
    return ",\n{\"frame\": " + std::to_string(frame) + ", \"scene\": \"" + scene + "\", \"key\": {\"name\": \"" + name +
           "\", \"down\": " + (down ? "true" : "false") + "}}";
}

// A press of `frames` frames.
std::string Press(int frame, const char* scene, const char* name, int frames)
{
    return Key(frame, scene, name, true) + Key(frame + frames, scene, name, false);
}


bool BoolMember(const rapidjson::Document& frame, const char* object, const char* member, const char* field)
{
    const rapidjson::Value* value = TracedMember(frame, object, member);
    return value != nullptr && value->HasMember(field) && (*value)[field].GetBool();
}

class HazardSpringPlay : public FreshDataHomeTest
{
protected:
    std::string WriteScript(const char* name, const std::string& events)
    {
        const std::string path = P(std::string(name) + ".json");
        std::ofstream(path) << "{\"events\": [\n" << events << "]}\n";
        return path;
    }
    static TracedPose Pose(const TracedRun& r, int frame, const char* object)
    {
        return TracedPoses(r.frames[size_t(frame - 1)], {object})[object];
    }
    static int Health(const TracedRun& r, int frame) { return TracedPlayerHealth(r.frames[size_t(frame - 1)]); }
    // The player stays inside the camera's view, above and below, in every frame from `from` on
    // that traces both.
    static void ExpectInView(const TracedRun& r, int from)
    {
        for (int f = from; f <= int(r.frames.size()); ++f)
        {
            const TracedPose player = Pose(r, f, "Player"), camera = Pose(r, f, "Main Camera");
            if (std::isnan(player.y) || std::isnan(camera.y))
                continue;
            ASSERT_LE(std::abs(player.y - camera.y), kHalfViewHeight - kHalfPlayer) << "frame " << f;
        }
    }
    // The highest the player's middle rises above its standing height in frames [from, to].
    static double Rise(const TracedRun& r, int from, int to)
    {
        double top = -1e9;
        for (int f = from; f <= to; ++f)
            top = std::max(top, Pose(r, f, "Player").y);
        return top - (kLevel1Floor + kHalfPlayer);
    }
};
} // namespace

// Standing and jumping with the jump held rises about the jump's 110 units; running left onto
// the spring pad throws the player up 2.2 times that (242), with no jump pressed, to the coin
// above the pad, and the pad plays its bounce. The camera keeps the player in view all the while
// (about 2.5 CPU seconds for this run, 2.5 for the hazard's run on the same Data).
TEST_F(HazardSpringPlay, Level1sSpringThrowsARunnerWellAboveAPlainJumpAndItsSpikesNeverDrainAHeldRun)
{
    const std::string spring = RouteToLevelEvents("Level1", true) + Press(30, "Level1", "space", 8) + Press(45, "Level1", "left", 20);
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, 400, "Player,Main Camera,Spring",
                                    {"-fixed-frame-time", "0.1", "-input-script", WriteScript("spring", spring)});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    const int start = FirstTracedFrameIn(r, "Level1", 1);
    ASSERT_NE(start, 0);
    ASSERT_LE(start + 80, int(r.frames.size()));
    ASSERT_NEAR(Pose(r, start + 28, "Player").y, kLevel1Floor + kHalfPlayer, 0.5) << "standing before the jump";
    const double plain = Rise(r, start + 30, start + 44);
    const double thrown = Rise(r, start + 45, start + 80);
    EXPECT_NEAR(plain, 105.0, 8.0);
    EXPECT_NEAR(thrown, 236.0, 12.0);
    EXPECT_GT(thrown, 2.0 * plain);
    bool bounced = false;
    for (int f = start + 45; f <= start + 80; ++f)
        bounced = bounced || Pose(r, f, "Spring").state == TracedStateHash("SpringBounce");
    EXPECT_TRUE(bounced);
    EXPECT_EQ(TracedFlowOf(r.frames[size_t(start + 80 - 1)]).coins, TracedFlowOf(r.frames[size_t(start - 1)]).coins + 1)
        << "the coin above the pad was not taken";
    ExpectInView(r, start);

    // Running right with a short hop lands the player on the spiked block: one hit
    // throws it back off the block, clear of the spikes, on the ground before control is back.
    // Right stays held: the player rests against the block's side, unhurt, until a jump takes
    // it over the block.
    const std::string hazard = RouteToLevelEvents("Level1", true) + Key(45, "Level1", "right", true) + Press(62, "Level1", "space", 1) +
                               Press(100, "Level1", "space", 4);
    const TracedRun h = RunAgain(r.build, 420, "Player,Main Camera", {"-fixed-frame-time", "0.1", "-input-script", WriteScript("hazard", hazard)});
    ASSERT_EQ(h.run.status, 0) << h.run.err;
    EXPECT_EQ(h.problems, std::vector<std::string>{});
    const int level = FirstTracedFrameIn(h, "Level1", 1);
    ASSERT_NE(level, 0);
    ASSERT_LE(level + 120, int(h.frames.size()));
    int hit = 0;
    for (int f = level; f <= level + 99 && hit == 0; ++f)
        if (Health(h, f) < 16)
            hit = f;
    ASSERT_NE(hit, 0) << "the spikes were not touched";
    const int afterHit = Health(h, hit);
    int control = 0;
    for (int f = hit; f <= level + 99 && control == 0; ++f)
        if (!BoolMember(h.frames[size_t(f - 1)], "Player", "player", "inputLocked"))
            control = f;
    ASSERT_NE(control, 0) << "control never came back";
    const TracedPose back = Pose(h, control, "Player");
    EXPECT_NEAR(back.y, kLevel1Floor + kHalfPlayer, 0.5) << "on the ground when control is back";
    EXPECT_TRUE(back.x + kHalfPlayer <= kSpikesLeft || back.x - kHalfPlayer >= kSpikesRight) << "at x " << back.x;
    for (int f = hit; f <= level + 99; ++f)
        ASSERT_EQ(Health(h, f), afterHit) << "frame " << f;
    EXPECT_GT(Pose(h, level + 120, "Player").x - kHalfPlayer, kSpikesRight) << "the jump did not cross the block";
    EXPECT_GT(Health(h, level + 120), 0);
    ExpectInView(h, level);
}

// In Level8's arena the player holds right at the gate and jumps every 0.8 s while the pulling
// boss fights it: the knock-backs of its hits never carry the player over or through the gate,
// and the camera keeps it in view (about 6 CPU seconds).
TEST_F(HazardSpringPlay, Level8sGateHoldsAPlayerKnockedBackAtIt)
{
    SavedProgress progress;
    progress.completedLevels = LevelsBefore("Level8");
    progress.coins = 20;
    progress.progressLevel = 8;
    ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), progress));
    // The win's way onto the arena's ledge (it lands there by its frame 311), then right held
    // with the jumps.
    constexpr int kOnTheLedge = 313, kUntil = 531;
    std::string events = RouteToLevelEvents("Level8", false) + LevelScriptEvents("win_level8.json", kOnTheLedge) +
                         Key(kOnTheLedge, "Level8", "right", true);
    for (int f = kOnTheLedge + 2; f < kUntil; f += 8)
        events += Press(f, "Level8", "space", 4);
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, 850, "Player,Main Camera,ArenaGate",
                                    {"-fixed-frame-time", "0.1", "-input-script", WriteScript("gate", events)});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    const int start = FirstTracedFrameIn(r, "Level8", 1);
    ASSERT_NE(start, 0);
    ASSERT_LE(start + kUntil, int(r.frames.size()));
    double farthest = -1e9;
    int hitsInArena = 0;
    for (int f = start + kOnTheLedge; f <= start + kUntil; ++f)
    {
        const TracedPose player = Pose(r, f, "Player");
        ASSERT_TRUE(Pose(r, f, "ArenaGate").active) << "the gate opened at frame " << f;
        farthest = std::max(farthest, player.x);
        hitsInArena += Health(r, f) < Health(r, f - 1) ? 1 : 0;
    }
    EXPECT_GE(hitsInArena, 3);
    EXPECT_GT(farthest + kHalfPlayer, kGateFace - 1.0) << "the player never reached the gate";
    EXPECT_LE(farthest + kHalfPlayer, kGateFace + 0.5);
    ExpectInView(r, start);
}
} // namespace GameTests::HazardSpringPlay
